// What a user types into the sheets of the sample printer is kept or
// refused with a word: every edit and up-down control of every page and
// dialog either is disabled, or takes a value in its range and writes it,
// and refuses one outside it with the range message and writes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "controls/controls.h"
#include "kernel/clock.h"
#include "model/items.h"
#include "printed_job.h"
#include "sheet_walker.h"
#include "testing/state_dir.h"
#include "ui/pxlui.h"
#include "ui_fixture.h"
#include "user/test_driver.h"

namespace typednumbers {
namespace {

constexpr char16_t kSample[] = u"Typed Sample";

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::u16string Shown(LONG value, WORD decimals, bool isSigned) {
  std::u16string text;
  const ITEMVALUE v = ItemLong(value);
  FormatEditValue(&text, decimals, isSigned ? TRUE : FALSE, ITEMTYPE_I32, &v);
  return text;
}

// A row of a page's table as the walk meets it.
struct Row {
  HWND window;
  int dialog;
  CONTROLROW* row;
  const std::string& where;
  HWND control() const { return GetDlgItem(window, row->entry->id); }
  ITEMBINDING* binding() const { return CurrentBinding(row); }
  const EDITPARAMS& edit() const {
    static const EDITPARAMS kNoParams{EDIT_NUMBER};
    const auto* p = static_cast<const EDITPARAMS*>(row->entry->params);
    return p != nullptr ? *p : kNoParams;
  }
  bool number() const { return (edit().flags & EDIT_NUMBER) != 0 && binding()->type != ITEMTYPE_WTEXT; }
  // An edit's text of a stored number.
  std::u16string shown(LONG stored) const {
    const EDITPARAMS& p = edit();
    const ITEMID item = binding()->item;
    const bool shift = item == 269 || item == 270;  // lengths shown in tenths of a millimetre here
    return Shown(stored / scale(), shift ? 1 : p.decimals, (p.flags & EDIT_SIGNED) != 0);
  }
  // What the edit shows, as a number: the hour and the minute of a delayed
  // print show two digits (but while the user is typing in them).
  std::u16string showsNow() const {
    std::u16string text = pxl::user::WindowText(control());
    const ITEMID item = binding()->item;
    if ((item == 435 || item == 436) && text.size() == 2 && text[0] == u'0') text.erase(0, 1);
    return text;
  }
  LONG scale() const { return (edit().flags & EDIT_TENTHS) != 0 ? 10 : 1; }
};

// The settings of the row's window.
LONG Stored(const Row& r) { return kindstest::Number(r.window, r.binding()->item); }
std::u16string StoredText(const Row& r) {
  SHEETCONTEXT* c = kindstest::ContextOf(r.window);
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  if (GetItemValue(r.binding()->item, c->pdm, c->ppd, &type, &size, &v) != ITEM_OK || type != ITEMTYPE_WTEXT ||
      v.psz == nullptr)
    return u"";
  return v.psz;
}

class TypedNumbersTest : public kindstest::KindsTest {
 protected:
  void SetUp() override {
    KindsTest::SetUp();
    InitCommonControls();
    sample_ = AddPrinter(kSample, pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
  }
  void TearDown() override {
    pxl::commctrl::ClearPropertySheetScripts();
    pxl::user::ClearDialogScripts();
    KindsTest::TearDown();
  }

  // Types the text over the edit's and leaves it for the next control, as
  // a user tabs on (a refused value may bring the focus back).
  void TypeAndLeave(const Row& r, const std::u16string& text) {
    ASSERT_TRUE(pxl::user::Retype(r.window, r.row->entry->id, text)) << r.where << ": " << pxl::user::LastRefusal();
    HWND next = GetNextDlgTabItem(r.window, r.control(), FALSE);
    ASSERT_TRUE(next != nullptr && next != r.control()) << r.where << ": nothing to tab on to";
    pxl::user::Focus(r.window, GetDlgCtrlID(next));
  }

  // A number: one in its range is written, one past either end
  // brings the message that gives the range and writes nothing.
  void CheckNumber(const Row& r) {
    LONG low = 0, high = 0;
    ASSERT_TRUE(BindingRange(r.binding(), &low, &high)) << r.where;
    const ITEMID item = r.binding()->item;
    const LONG scale = r.scale();
    const bool isSigned = (r.edit().flags & EDIT_SIGNED) != 0;
    // A step above the lowest (the watermark's size must let its text fit
    // on the page).
    LONG middle = low + scale;
    if (middle == Stored(r)) middle += scale;
    const size_t before = boxes_.size();
    TypeAndLeave(r, r.shown(middle));
    EXPECT_EQ(Stored(r), middle) << r.where << ": a value in range is not written";
    EXPECT_EQ(boxes_.size(), before) << r.where << ": a value in range brought a box"
                                     << (boxes_.size() > before ? ": " + Narrow(boxes_.back().text) : "");
    // A shift length one step past its end is taken as that end.
    const LONG step = scale * (item == 269 || item == 270 ? 2 : 1);
    std::vector<LONG> outside{high + step};
    if (isSigned || low - step >= 0) outside.push_back(low - step);
    for (LONG past : outside) {
      const size_t boxes = boxes_.size();
      const std::u16string typed = r.shown(past);
      TypeAndLeave(r, typed);
      EXPECT_EQ(Stored(r), middle) << r.where << ": " << Narrow(typed) << " was written";
      ASSERT_GT(boxes_.size(), boxes) << r.where << ": " << Narrow(typed) << " was refused without a word";
      EXPECT_EQ(boxes_.size(), boxes + 1) << r.where << ": " << Narrow(typed) << " brought more than one box";
      const std::u16string& message = boxes_[boxes].text;
      EXPECT_NE(message.find(Shown(high / scale, (item == 269 || item == 270) ? 1 : r.edit().decimals, false)),
                std::u16string::npos)
          << r.where << ": " << Narrow(message);
      EXPECT_EQ(r.showsNow(), r.shown(middle)) << r.where << ": the edit does not show what is kept";
    }
  }

  // A text: as long a text as the setting takes is written; a character
  // past that length is not taken.
  void CheckText(const Row& r) {
    LONG low = 0, high = 0;
    ASSERT_TRUE(BindingRange(r.binding(), &low, &high)) << r.where;
    std::u16string text;
    for (LONG n = 0; n < high; ++n) text.push_back(static_cast<char16_t>(u'1' + n % 9));
    TypeAndLeave(r, text);
    EXPECT_EQ(StoredText(r), text) << r.where;
    TypeAndLeave(r, text + u"9");
    EXPECT_EQ(StoredText(r), text) << r.where << ": a text longer than its setting takes";
  }

  // An up-down: a step up and one down, each within the range and shown in
  // its edit. An up-down in whole units of a setting kept in tenths starts
  // on a whole unit.
  void CheckSpin(const Row& r, const Row* buddy) {
    LONG low = 0, high = 0;
    ASSERT_TRUE(BindingRange(r.binding(), &low, &high)) << r.where;
    const auto* spin = static_cast<const SPINPARAMS*>(r.row->entry->params);
    const LONG step = spin != nullptr && (spin->flags & SPIN_TENTHS) != 0 ? 10 : 1;
    if (buddy != nullptr && Stored(r) % step != 0) TypeAndLeave(*buddy, buddy->shown(Stored(r) / step * step));
    const LONG start = Stored(r);
    ASSERT_TRUE(pxl::user::Spin(r.window, r.row->entry->id, +1)) << r.where << ": " << pxl::user::LastRefusal();
    const LONG up = Stored(r);
    EXPECT_TRUE(up >= low && up <= high) << r.where << ": " << up;
    EXPECT_TRUE(up > start || start == high) << r.where << ": the step up went from " << start << " to " << up;
    ASSERT_TRUE(pxl::user::Spin(r.window, r.row->entry->id, -1)) << r.where;
    EXPECT_EQ(Stored(r), start) << r.where << ": the step down does not go back";
    if (buddy != nullptr) {
      EXPECT_EQ(buddy->showsNow(), buddy->shown(start)) << r.where << ": the edit beside the up-down";
    }
  }

  HANDLE sample_ = nullptr;
};

// What the walk did with a row: by template and control id.
enum class Done { Disabled, ShowsOnly, Number, Text, Spin };
const char* Name(Done d) {
  switch (d) {
    case Done::Disabled: return "disabled";
    case Done::ShowsOnly: return "shows only";
    case Done::Number: return "number";
    case Done::Text: return "text";
    case Done::Spin: return "up-down";
  }
  return "";
}

TEST_F(TypedNumbersTest, EveryEditAndUpDownWritesWhatItTakesAndTellsWhatItRefuses) {
  std::map<std::pair<int, int>, std::set<Done>> done;
  std::set<int> met;
  auto visit = [&](HWND window, int templateId, const std::string& where, HWND) {
    const auto found = sheetwalk::kDialogOfTemplate.find(templateId);
    if (found == sheetwalk::kDialogOfTemplate.end()) return;
    met.insert(templateId);
    int count = 0;
    CONTROLROW* rows = DialogRows(PageContext(window), found->second, &count);
    for (int i = 0; i < count; ++i) {
      CONTROLROW* row = &rows[i];
      const int kind = row->entry->kind;
      if ((kind != CTL_EDIT && kind != CTL_SPIN) || row->entry->bindingCount == 0) continue;
      const Row r{window, found->second, row, where + ", control " + std::to_string(row->entry->id)};
      HWND control = r.control();
      if (control == nullptr || r.binding() == nullptr) continue;
      // An up-down shown while its edit is typed in: the user goes there.
      const CONTROLROW* buddyRow = nullptr;
      for (int k = 0; kind == CTL_SPIN && k < count; ++k) {
        ITEMBINDING* theirs = CurrentBinding(&rows[k]);
        if (rows[k].entry->kind == CTL_EDIT && theirs != nullptr && theirs->item == r.binding()->item) buddyRow = &rows[k];
      }
      HWND buddyEdit = buddyRow != nullptr ? GetDlgItem(window, buddyRow->entry->id) : nullptr;
      if (!IsWindowVisible(control) && buddyEdit != nullptr && IsWindowVisible(buddyEdit) && IsWindowEnabled(buddyEdit))
        pxl::user::Focus(window, buddyRow->entry->id);
      if (!IsWindowVisible(control)) continue;
      auto& mine = done[{templateId, row->entry->id}];
      const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
      if (!IsWindowEnabled(control)) {
        mine.insert(Done::Disabled);
      } else if (kind == CTL_EDIT && (style & ES_READONLY) != 0) {
        mine.insert(Done::ShowsOnly);
      } else if (mine.count(Done::Number) + mine.count(Done::Text) + mine.count(Done::Spin) == 0) {
        if (kind == CTL_SPIN) {
          const Row buddy{window, found->second, const_cast<CONTROLROW*>(buddyRow), r.where};
          CheckSpin(r, buddyRow != nullptr ? &buddy : nullptr);
          mine.insert(Done::Spin);
        } else if (r.number()) {
          CheckNumber(r);
          mine.insert(Done::Number);
        } else {
          CheckText(r);
          mine.insert(Done::Text);
        }
      }
    }
  };
  sheetwalk::Walker walker("sample model", visit);
  sheetwalk::WalkBothSheets(walker, sample_, kSample);

  // Every edit and up-down with a setting, of every page and dialog the
  // walk met, was met shown, but for those that show only with a choice the
  // sample model does not offer: the job's own name (no job-name choice,
  // item 429), the host name (no host mode, item 1067) and the job client's
  // request text (no client request, item 1061).
  const std::set<std::pair<int, int>> kNeverShown{{12360, 12366}, {12400, 12410}, {501, 1498}, {501, 1347}};
  for (int templateId : met) {
    const DIALOGDESC* table = sheetwalk::TableOf(templateId);
    for (int i = 0; i < table->count; ++i) {
      const CONTROLENTRY& e = table->table[i];
      if ((e.kind != CTL_EDIT && e.kind != CTL_SPIN) || e.bindingCount == 0) continue;
      const bool shown = done.count({templateId, e.id}) != 0;
      EXPECT_EQ(shown, kNeverShown.count({templateId, e.id}) == 0)
          << "template " << templateId << ", control " << e.id << (shown ? " was shown" : " was never shown");
    }
  }
  // Up-downs and edits that take numbers were met enabled.
  for (Done d : {Done::Number, Done::Spin, Done::Text, Done::ShowsOnly}) {
    EXPECT_TRUE(std::any_of(done.begin(), done.end(), [d](const auto& row) { return row.second.count(d) != 0; }))
        << "no " << Name(d) << " was met";
  }
}

// The delayed print as a user sets it up: the job type chosen on the paper
// page, 23:45 typed into its dialog, OK in both; the printed job carries
// that time, today while it is still to come and tomorrow once it has
// passed.
TEST_F(TypedNumbersTest, ADelayedPrintPrintsAtTheTimeTypedInTheSheet) {
  struct Case {
    SYSTEMTIME now;
    const char* printsAt;
  } cases[] = {
      {{2024, 12, 2, 31, 20, 0, 0, 0}, "2024:12:31:23:45"},
      {{2024, 12, 2, 31, 23, 50, 0, 0}, "2025:01:01:23:45"},
  };
  for (const Case& c : cases) {
    pxl::FreezeClock(c.now, 0);
    bool typed = false;
    pxl::user::ScriptDialog(12400, [&](HWND dialog) {
      EXPECT_TRUE(pxl::user::Retype(dialog, 12402, u"23")) << pxl::user::LastRefusal();
      EXPECT_TRUE(pxl::user::Retype(dialog, 12403, u"45")) << pxl::user::LastRefusal();
      EXPECT_TRUE(pxl::user::Click(dialog, 1092)) << "OK";
      typed = true;
    });
    std::vector<BYTE> out;
    ASSERT_EQ(RunSheet(sample_, kSample, &out, 0, [&](HWND frame, HWND page) {
                const std::vector<std::u16string> lines = pxl::user::ItemTexts(GetDlgItem(page, 12001));
                const auto line = std::find(lines.begin(), lines.end(), u"Delayed Print");
                ASSERT_NE(line, lines.end());
                ASSERT_TRUE(pxl::user::Choose(page, 12001, static_cast<int>(line - lines.begin())));
                EXPECT_TRUE(typed);
                pxl::commctrl::PressButton(frame, PSBTN_OK);
              }),
              IDOK);
    pxl::user::ClearDialogScripts();
    const auto job = uitest::PrintOnePage(kSample, out, state_.path() + "/delayed.prn");
    EXPECT_EQ(job.header.JobAttr("@PRTM"), c.printsAt) << job.header.Dump();
  }
  pxl::UseRealClock();
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace typednumbers
