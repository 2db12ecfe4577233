// The conflict dialog: list A shows the new value and the settings it
// conflicts with, list B the settings that OK changes along (current and new
// value). OK answers 0 only when there is something to change along; every
// dialog keeps its own row tables.

#include <cstring>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "constraints/conflict_messages.h"
#include "kernel/global_memory.h"
#include "model/conversions.h"
#include "user/winuser.h"

namespace {

// Resource ids of the dialog template and its two list views; the string ids for their column
// titles follow.
constexpr WORD IDD_CONFLICT = 532;
constexpr int IDC_CONFLICTS = 533;
constexpr int IDC_CHANGES = 534;
constexpr UINT IDS_CONFLICT_COLUMNS[] = {1819, 1820};
constexpr UINT IDS_CHANGE_COLUMNS[] = {1821, 1822, 1823};
// Pairs of control id and help context id ending in 0, 0, the table form WinHelpW takes for
// HELP_WM_HELP and HELP_CONTEXTMENU.
constexpr DWORD kHelpIds[] = {IDC_CONFLICTS, 1301, IDC_CHANGES, 1302, IDOK, 1303, IDCANCEL, 1304, 0, 0};

// Each list holds at most 20 rows; AddRow drops any beyond that without notice.
constexpr int kRows = 20;
constexpr std::size_t kRowChars = 128;  // 127 characters and the terminator

// In list A only name and first are used, for the setting and its value; in list B first holds the
// new value and second the current one.
struct CONFLICTROW {
  WCHAR name[kRowChars];
  WCHAR first[kRowChars];
  WCHAR second[kRowChars];
};
struct ROWTABLE {
  int count;
  CONFLICTROW rows[kRows];
};

// What one dialog works on, and its row tables.
struct ConflictDialog {
  // Lives on ShowConflictDialog's stack for the whole modal loop; the dialog procedure reaches it
  // through DWLP_USER.
  HMODULE resources;
  MODELDB* model;
  DRVDEVMODE* pdm;
  PRINTERDATA* ppd;
  ITEMID item;
  WORD type;
  const ITEMVALUE* value;
  const CONSTRAINTRESULT* result;
  ROWTABLE* conflicts;  // list A
  ROWTABLE* changes;    // list B
};

// Longer text is cut to 127 characters, and the copy is always terminated.
void CopyCut(WCHAR* out, const std::u16string& text) {
  const std::size_t n = std::min(text.size(), kRowChars - 1);
  std::memcpy(out, text.data(), n * sizeof(WCHAR));
  out[n] = u'\0';
}

void AddRow(ROWTABLE* table, const std::u16string& name, const std::u16string& first,
            const std::u16string& second) {
  if (table->count >= kRows) return;
  CONFLICTROW& row = table->rows[table->count++];
  CopyCut(row.name, name);
  CopyCut(row.first, first);
  CopyCut(row.second, second);
}

// Rows match only when all three columns match exactly.
bool SameRow(const CONFLICTROW& a, const CONFLICTROW& b) {
  auto same = [](const WCHAR* x, const WCHAR* y) { return std::u16string_view(x) == std::u16string_view(y); };
  return same(a.name, b.name) && same(a.first, b.first) && same(a.second, b.second);
}

// Nulling both pointers lets this run twice, in the dialog procedure and again in
// ShowConflictDialog, without freeing anything twice.
void FreeTables(ConflictDialog* d) {
  if (d->conflicts != nullptr) GlobalFree(d->conflicts);
  if (d->changes != nullptr) GlobalFree(d->changes);
  d->conflicts = d->changes = nullptr;
}

// List A starts with the setting being changed and its proposed value, then each conflicting
// setting with its stored value; settings whose stored value can't be read are left out. List B
// gets one row per assignment the result shows, with the assigned value and the stored one, which
// stays empty when it can't be read.
void FillTables(ConflictDialog* d) {
  MessageSettings s{d->resources, d->model, d->pdm, d->ppd};
  // With condition flags set, conflicting values are formatted with the same first argument as the
  // proposed value.
  const bool range = d->result->conditionFlags != 0;
  std::u16string name, value;
  ItemValueText(false, s, &name, d->item, nullptr);
  ItemValueText(true, s, &value, d->item, d->value);
  AddRow(d->conflicts, name, value, u"");
  std::vector<ITEMID> items;
  CollectConflictItems(s, d->item, d->result, nullptr, &items);
  for (ITEMID id : items) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE stored{};
    if (GetItemValue(id, d->pdm, d->ppd, &type, &size, &stored) != ITEM_OK) continue;
    ItemValueText(false, s, &name, id, nullptr);
    ItemValueText(range, s, &value, id, &stored);
    AddRow(d->conflicts, name, value, u"");
  }
  ForEachShownAssignment(d->model, d->result, [&](ITEMID id, ITEMVALUE assigned) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE stored{};
    std::u16string now, next;
    ItemValueText(false, s, &name, id, nullptr);
    ItemValueText(false, s, &next, id, &assigned);
    if (GetItemValue(id, d->pdm, d->ppd, &type, &size, &stored) == ITEM_OK) ItemValueText(false, s, &now, id, &stored);
    AddRow(d->changes, name, next, now);
  });
  // Rows that repeat an earlier one go.
  ROWTABLE* b = d->changes;
  // An in-place pass that keeps the first of each set of equal rows, in order: rows X, Y, X leave
  // X, Y and a count of 2. Only list B is cleaned this way.
  int kept = 0;
  for (int i = 0; i < b->count; ++i) {
    bool repeat = false;
    for (int j = 0; j < kept && !repeat; ++j) repeat = SameRow(b->rows[j], b->rows[i]);
    if (!repeat) b->rows[kept++] = b->rows[i];
  }
  b->count = kept;
}

void AddColumns(HWND list, HMODULE resources, const UINT* titles, int count) {
  RECT r{};
  GetWindowRect(list, &r);
  // A twentieth of the width stays free and the rest is split evenly: a 400-pixel list gives three
  // columns of 126.
  const int w = r.right - r.left;
  for (int i = 0; i < count; ++i) {
    std::u16string title;
    // The list view takes the text during the send below, while title is still alive.
    LoadResourceText(resources, titles[i], &title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = (w - w / 20) / count;
    column.pszText = title.data();
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
}

void AddListRow(HWND list, int index, const WCHAR* first, const WCHAR* second, const WCHAR* third) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<LPWSTR>(first);
  // Sub-items go to the index the list actually used; if insertion fails the whole row is dropped,
  // and a null text leaves that column empty.
  const int at = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (at < 0) return;
  const WCHAR* subitems[] = {second, third};
  for (int sub = 1; sub <= 2; ++sub) {
    if (subitems[sub - 1] == nullptr) continue;
    item.iSubItem = sub;
    item.pszText = const_cast<LPWSTR>(subitems[sub - 1]);
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item));
  }
}

void InitDialog(HWND dialog, ConflictDialog* d) {
  // GPTR memory comes zeroed, so both row counts start at 0.
  d->conflicts = static_cast<ROWTABLE*>(GlobalAlloc(GPTR, sizeof(ROWTABLE)));
  d->changes = static_cast<ROWTABLE*>(GlobalAlloc(GPTR, sizeof(ROWTABLE)));
  if (d->conflicts == nullptr || d->changes == nullptr) {
    FreeTables(d);  // nothing to show: the dialog ends as Cancel
    return;
  }
  // The tables are filled before any column or row goes in, since both lists are built from them.
  FillTables(d);
  HWND conflicts = GetDlgItem(dialog, IDC_CONFLICTS), changes = GetDlgItem(dialog, IDC_CHANGES);
  AddColumns(conflicts, d->resources, IDS_CONFLICT_COLUMNS, 2);
  AddColumns(changes, d->resources, IDS_CHANGE_COLUMNS, 3);
  // List B shows the current value before the new one.
  for (int i = 0; i < d->changes->count; ++i) {
    const CONFLICTROW& row = d->changes->rows[i];
    AddListRow(changes, i, row.name, row.second, row.first);
  }
  for (int i = 0; i < d->conflicts->count; ++i) {
    const CONFLICTROW& row = d->conflicts->rows[i];
    AddListRow(conflicts, i, row.name, row.first, nullptr);
  }
}

ConflictDialog* DialogOf(HWND dialog) {
  return reinterpret_cast<ConflictDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

INT_PTR ConflictDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* d = reinterpret_cast<ConflictDialog*>(lParam);
      // Stored before InitDialog so that every later message finds the same ConflictDialog.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      InitDialog(dialog, d);
      // TRUE lets the dialog manager set the default focus.
      return TRUE;
    }
    case WM_HELP: {
      ConflictDialog* d = DialogOf(dialog);
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (d == nullptr || info == nullptr) return FALSE;
      WCHAR path[260];
      GetHelpFilePath(d->pdm, path);
      // Help for the control that was clicked, looked up through kHelpIds.
      WinHelpW(static_cast<HWND>(info->hItemHandle), path, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(kHelpIds));
      return TRUE;
    }
    case WM_CONTEXTMENU: {
      ConflictDialog* d = DialogOf(dialog);
      if (d == nullptr) return FALSE;
      WCHAR path[260];
      GetHelpFilePath(d->pdm, path);
      // wParam is the window that was right-clicked.
      WinHelpW(reinterpret_cast<HWND>(wParam), path, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(kHelpIds));
      return TRUE;
    }
    case WM_COMMAND: {
      const WORD command = LOWORD(wParam);
      // Commands other than these three leave the dialog open.
      if (command != IDOK && command != IDCANCEL && command != 5) return FALSE;
      ConflictDialog* d = DialogOf(dialog);
      // Decided before FreeTables releases the table whose count it reads; OK with nothing to
      // change along ends as Cancel.
      const bool accept = d != nullptr && command == IDOK && d->changes != nullptr && d->changes->count > 0;
      if (d != nullptr) FreeTables(d);
      EndDialog(dialog, accept ? IDOK : IDCANCEL);
      return TRUE;
    }
    default: return FALSE;
  }
}

}  // namespace

int ShowConflictDialog(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item, WORD type,
                       const ITEMVALUE* value, const CONSTRAINTRESULT* result) {
  // Missing inputs give 1, the same answer as Cancel, and no dialog is shown.
  if (model == nullptr || pdm == nullptr || ppd == nullptr || result == nullptr) return 1;
  ConflictDialog d{MessageResources(owner), model, pdm, ppd, item, type, value, result, nullptr, nullptr};
  INT_PTR answer = DialogBoxParamW(d.resources, MAKEINTRESOURCEW(IDD_CONFLICT), owner, ConflictDlgProc,
                                   reinterpret_cast<LPARAM>(&d));
  FreeTables(&d);  // a dialog ended without a command still gives its tables back
  // Cancel, command 5, a failed DialogBoxParamW and OK with an empty list B all give 1.
  return answer == IDOK ? 0 : 1;
}
