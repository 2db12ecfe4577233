// The control framework on small fixture tables: which rows and hooks a
// message reaches and what the page answers, the watermark page's selective
// refresh, and how a row picks its current binding and option.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "commctrl/prsht.h"
#include "constraints/constraint_engine.h"
#include "controls/controls.h"
#include "user/winuser.h"

namespace {

// One log entry: the row's id, the message, and whether the row's hook (true) or its handler
// (false) was called.
struct Call {
  int id;
  UINT message;
  bool hook;
};
// Written in call order by Record, AnswerId and Hook, and read through Reached. Each case clears
// it before dispatching.
std::vector<Call> g_log;
// What Hook answers. In the dispatch cases, an answer of 0 keeps that hook's row from reaching its
// handler, and SetUp puts it back to 1.
LRESULT g_hookAnswer = 1;

LRESULT Record(PAGECALL*, UINT message, WPARAM, LPARAM, CONTROLROW* row) {
  g_log.push_back({row->entry->id, message, false});
  return 0;
}
// Answers its row's id: shows which row's answer the page got.
LRESULT AnswerId(PAGECALL*, UINT message, WPARAM, LPARAM, CONTROLROW* row) {
  g_log.push_back({row->entry->id, message, false});
  return row->entry->id;
}
LRESULT Hook(PAGECALL*, UINT message, WPARAM, LPARAM, CONTROLROW* row, DWORD) {
  g_log.push_back({row->entry->id, message, true});
  return g_hookAnswer;
}

// Per the cases below, kAnyNotify is asked on UM_REFRESH and on every notification. kKillOnly
// lacks HOOK_REFRESH and names only HOOK_KILLACTIVE, so it sees kill-active alone.
const CONTROLHOOK kAnyNotify = {HOOK_REFRESH | HOOK_NOTIFY, 0, Hook, 0};
const CONTROLHOOK kKillOnly = {HOOK_NOTIFY, HOOK_KILLACTIVE, Hook, 0};
const HOOKRECORD kHookAny = {0, &kAnyNotify};
const HOOKRECORD kHookKill = {0, &kKillOnly};

// Rows built as a sheet binds them, over a constant table.
struct Page {
  // Two passes over the table: the first sums every row's bindingCount so `bindings` is sized
  // once, and the second hands each row a pointer into it. The pointers stay valid only because
  // `bindings` is never resized afterwards. For kTwo followed by kOne, the rows get &bindings[0]
  // and &bindings[2], and every binding starts with option -1.
  explicit Page(const CONTROLENTRY* table, int count) {
    size_t total = 0;
    for (int i = 0; i < count; ++i) total += static_cast<size_t>(table[i].bindingCount);
    bindings.resize(total);
    size_t next = 0;
    for (int i = 0; i < count; ++i) {
      // A row with no bindings gets nullptr rather than &bindings[next], since next may already
      // equal the vector's size. The row's second field starts at -1, which the accessor test
      // reads back as no current binding.
      CONTROLROW row{&table[i], -1, table[i].bindingCount, table[i].bindingCount ? &bindings[next] : nullptr};
      for (int b = 0; b < table[i].bindingCount; ++b) {
        bindings[next].item = table[i].bindings[b].item;
        bindings[next].phaseMask = table[i].bindings[b].phaseMask;
        bindings[next++].option = -1;
      }
      rows.push_back(row);
    }
  }
  // The rows point into `bindings`, so both are only usable while this Page lives.
  std::vector<CONTROLROW> rows;
  std::vector<ITEMBINDING> bindings;
};

const BINDINGDEF kOne[] = {{369, PHASE_BOTH}};
const BINDINGDEF kOther[] = {{358, PHASE_BOTH}};
const BINDINGDEF kTwo[] = {{275, PHASE_BOTH}, {333, PHASE_BOTH}};

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_hookAnswer = 1;
  }
  // Ids in call order, keeping only hook calls (true) or only handler calls (false).
  std::vector<int> Reached(bool hooks) const {
    std::vector<int> ids;
    for (const Call& c : g_log)
      if (c.hook == hooks) ids.push_back(c.id);
    return ids;
  }
};

// Row 4 appears in neither list in any case: with no handler of its own or of its kind, even its
// kAnyNotify hook is not asked.
TEST_F(DispatchTest, HooksSeeOnlyTheirClassesAndCanHoldBackTheirRow) {
  const CONTROLENTRY table[] = {
      {1, 0, nullptr, CTL_NONE, Record, nullptr, -1, -1, &kHookAny},
      {2, 0, nullptr, CTL_NONE, Record, nullptr, -1, -1, &kHookKill},
      {3, 0, nullptr, CTL_NONE, Record, nullptr, -1, -1, nullptr},
      // Neither an own handler nor a kind handler: skipped, hook included.
      {4, 0, nullptr, CTL_PICTURE, nullptr, nullptr, -1, -1, &kHookAny},
  };
  // Only the NMHDR code differs between these two; it decides which notify-masked hooks are asked.
  NMHDR setActive{nullptr, 0, PSN_SETACTIVE};
  NMHDR killActive{nullptr, 0, PSN_KILLACTIVE};
  struct Case {
    const char* what;
    UINT message;
    LPARAM lParam;
    LRESULT hookAnswer;
    std::vector<int> hooks;
    std::vector<int> handlers;
  } cases[] = {
      {"refresh reaches the hook without a notify mask", UM_REFRESH, 0, 1, {1}, {1, 2, 3}},
      {"a command reaches no hook", WM_COMMAND, 0, 1, {}, {1, 2, 3}},
      {"set-active: the kill-only hook is not asked", WM_NOTIFY, reinterpret_cast<LPARAM>(&setActive), 1, {1},
       {1, 2, 3}},
      {"kill-active reaches both hooks", WM_NOTIFY, reinterpret_cast<LPARAM>(&killActive), 1, {1, 2}, {1, 2, 3}},
      {"a hook answering 0 holds back only its own row", WM_NOTIFY, reinterpret_cast<LPARAM>(&killActive), 0,
       {1, 2}, {3}},
      {"paint goes to every handler and no hook", WM_PAINT, 0, 0, {}, {1, 2, 3}},
  };
  // Each case gets a fresh Page and log, and sets the hook answer before dispatching with a
  // default answer of 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_log.clear();
    g_hookAnswer = c.hookAnswer;
    Page page(table, 4);
    PAGECALL call{};
    // Dialog 0 keeps the watermark page's selective refresh out of these cases.
    call.dialog = 0;
    DispatchControlMessage(&call, c.message, 0, c.lParam, page.rows.data(), 4, 0);
    EXPECT_EQ(Reached(true), c.hooks);
    EXPECT_EQ(Reached(false), c.handlers);
  }
}

// Row ids 0,5,0,7,0 make each answer visible. With default 0 the answers differing from it are 5
// and 7, and the last one, 7, wins.
TEST_F(DispatchTest, ThePageGetsTheLastAnswerThatDiffersFromTheDefault) {
  const CONTROLENTRY table[] = {
      {0, 0, nullptr, CTL_NONE, AnswerId, nullptr, -1, -1, nullptr},
      {5, 0, nullptr, CTL_NONE, AnswerId, nullptr, -1, -1, nullptr},
      {0, 0, nullptr, CTL_NONE, AnswerId, nullptr, -1, -1, nullptr},
      {7, 0, nullptr, CTL_NONE, AnswerId, nullptr, -1, -1, nullptr},
      {0, 0, nullptr, CTL_NONE, AnswerId, nullptr, -1, -1, nullptr},
  };
  Page page(table, 5);
  PAGECALL call{};
  EXPECT_EQ(DispatchControlMessage(&call, WM_COMMAND, 0, 0, page.rows.data(), 5, 0), 7);
  EXPECT_EQ(DispatchControlMessage(&call, WM_COMMAND, 0, 0, page.rows.data(), 1, 0), 0) << "all at the default";
  // Against a default of 7 the last row's 0 is the last answer that differs.
  EXPECT_EQ(DispatchControlMessage(&call, WM_COMMAND, 0, 0, page.rows.data(), 5, 7), 0);
  // Over the first four rows, row four's 7 equals the default, so the 0 from the third row is the
  // last differing answer.
  EXPECT_EQ(DispatchControlMessage(&call, WM_COMMAND, 0, 0, page.rows.data(), 4, 7), 0);
  EXPECT_EQ(DispatchControlMessage(&call, WM_COMMAND, 0, 0, page.rows.data() + 1, 3, 0), 7);
}

// On dialog 3 with a cause and a list, a row is refreshed when it is bound to a listed item and is
// not the causing control. With list {369}, rows 10 and 11 qualify, 10 caused the change, 12 is
// bound to 358 and 13 to nothing, leaving {11}.
TEST_F(DispatchTest, TheWatermarkPageRefreshesOnlyRowsBoundToAChangedItem) {
  const CONTROLENTRY table[] = {
      {10, 1, kOne, CTL_NONE, Record, nullptr, -1, -1, nullptr},
      {11, 1, kOne, CTL_NONE, Record, nullptr, -1, -1, nullptr},
      {12, 1, kOther, CTL_NONE, Record, nullptr, -1, -1, nullptr},
      {13, 0, nullptr, CTL_NONE, Record, nullptr, -1, -1, nullptr},
  };
  // Item lists end at a 0 entry; `empty` holds only that terminator.
  WORD changed[] = {369, 0};
  WORD empty[] = {0};
  struct Case {
    const char* what;
    int dialog;
    WPARAM cause;
    const WORD* list;
    std::vector<int> reached;
  } cases[] = {
      {"rows bound to the item, not the causing one", 3, 10, changed, {11}},
      {"an empty list reaches no row", 3, 10, empty, {}},
      {"no causing control: every row", 3, 0, changed, {10, 11, 12, 13}},
      {"no list: every row", 3, 10, nullptr, {10, 11, 12, 13}},
      {"other pages: every row", 0, 10, changed, {10, 11, 12, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_log.clear();
    Page page(table, 4);
    PAGECALL call{};
    call.dialog = c.dialog;
    // wParam carries the causing control's id and lParam the item list.
    DispatchControlMessage(&call, UM_REFRESH, c.cause, reinterpret_cast<LPARAM>(c.list), page.rows.data(), 4, 0);
    EXPECT_EQ(Reached(false), c.reached);
  }
}

// A fixed list of i16 values whose list-level verdict is `mode`.
struct FakeList {
  // `verdict` is owned here and freed by the destructor. list.entries points into `entries`, so
  // any binding given &list must not outlive this object.
  FakeList(std::vector<SHORT> values, WORD mode) {
    entries.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      entries[i].type = ITEMTYPE_I16;
      entries[i].value = ItemShort(values[i]);
    }
    verdict = CreateConstraintResult();
    verdict->mode = mode;
    list.kind = LISTKIND_FIXED;
    list.count = static_cast<WORD>(values.size());
    list.entries = entries.data();
    list.constraint = verdict;
  }
  ~FakeList() { FreeConstraintResult(verdict); }
  std::vector<OPTIONENTRY> entries;
  CONSTRAINTRESULT* verdict;
  OPTIONLIST list{};
};

// Binding 0's list {1,2} holds the value 2 at index 1; binding 1's value 9 is not among {3,4}, so
// its option stays -1. Once the first list's verdict is RESOLVE_WARN, the updates leave the second
// binding current.
TEST(CurrentBindingTest, ARowMovesToItsNextAvailableBinding) {
  const CONTROLENTRY table[] = {{20, 2, kTwo, CTL_COMBO, nullptr, nullptr, -1, -1, nullptr}};
  FakeList first({1, 2}, RESOLVE_SILENT), second({3, 4}, RESOLVE_SILENT);
  Page page(table, 1);
  CONTROLROW* row = &page.rows[0];
  row->bindings[0].list = &first.list;
  row->bindings[1].list = &second.list;
  row->bindings[0].type = row->bindings[1].type = ITEMTYPE_I16;
  row->bindings[0].value = ItemShort(2);
  row->bindings[1].value = ItemShort(9);
  UpdateCurrentBindings(row, 1);
  EXPECT_EQ(row->current, 0);
  EXPECT_EQ(CurrentOptionIndex(row), 1);
  EXPECT_EQ(row->bindings[1].option, -1) << "a value that is not an option";
  first.verdict->mode = RESOLVE_WARN;  // the first item became unavailable
  UpdateCurrentBindings(row, 1);
  UpdateCurrentBindings(row, 1);
  EXPECT_EQ(row->current, 1);
  EXPECT_EQ(CurrentOptionList(row), &second.list);
}

// Even RESOLVE_REFUSE does not move a row that has no other binding to go to.
TEST(CurrentBindingTest, ASingleBindingStaysCurrentWhateverItsVerdict) {
  const CONTROLENTRY table[] = {{21, 1, kOne, CTL_COMBO, nullptr, nullptr, -1, -1, nullptr}};
  FakeList list({1}, RESOLVE_REFUSE);
  Page page(table, 1);
  page.rows[0].bindings[0].list = &list.list;
  UpdateCurrentBindings(page.rows.data(), 1);
  EXPECT_EQ(page.rows[0].current, 0);
}

// kTwo gives two bindings, so -1 and 2 fall outside the row. SetCurrentBinding(row, 5) is ignored
// and the earlier 1 remains.
TEST(CurrentBindingTest, AccessorsRefuseIndexesOutsideTheRow) {
  const CONTROLENTRY table[] = {{22, 2, kTwo, CTL_COMBO, nullptr, nullptr, -1, -1, nullptr}};
  Page page(table, 1);
  CONTROLROW* row = &page.rows[0];
  EXPECT_EQ(GetBinding(row, -1), nullptr);
  EXPECT_EQ(GetBinding(row, 2), nullptr);
  EXPECT_EQ(CurrentBinding(row), nullptr);
  EXPECT_EQ(CurrentOptionIndex(row), -1);
  SetCurrentBinding(row, 1);
  SetCurrentBinding(row, 5);
  EXPECT_EQ(row->current, 1);
  EXPECT_EQ(FindControlRow(page.rows.data(), 1, 22), row);
  EXPECT_EQ(FindControlRow(page.rows.data(), 1, 23), nullptr);
  FakeList list({4, 8, 8}, RESOLVE_SILENT);
  ITEMVALUE eight = ItemShort(8);
  // In {4,8,8} the first match wins, so the result is index 1 rather than 2.
  EXPECT_EQ(FindOptionIndex(&list.list, &eight, ITEMTYPE_I16, 3), 1);
  EXPECT_EQ(FindOptionIndex(&list.list, &eight, ITEMTYPE_I16, 1), -1) << "only the first `count` options";
  EXPECT_EQ(FindOptionIndex(&list.list, &eight, ITEMTYPE_U32, 3), -1) << "another value type";
}

// These asserts check that the dialog array's pointers are const, along with the dialogs, their
// tables and their bindings.
TEST(ControlTablesTest, TheTablesAreConstantData) {
  // What a sheet changes lives in the sheet: the shared tables cannot be written.
  static_assert(std::is_const_v<std::remove_reference_t<decltype(kDialogs[0])>>);
  static_assert(std::is_const_v<std::remove_pointer_t<std::remove_reference_t<decltype(kDialogs[0])>>>);
  static_assert(std::is_const_v<std::remove_pointer_t<decltype(kDialogs[0]->table)>>);
  static_assert(std::is_const_v<std::remove_pointer_t<decltype(kDialogs[0]->table->bindings)>>);
  EXPECT_EQ(DialogTable(0)->count, 32);
  EXPECT_EQ(DialogTable(DIALOG_COUNT), nullptr);
  // The array has an entry at DIALOG_COUNT whose table is null, and DialogTable answers nullptr
  // for that index.
  EXPECT_EQ(kDialogs[DIALOG_COUNT]->table, nullptr);
}

}  // namespace
