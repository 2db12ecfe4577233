// Default handlers of the control kinds that choose among options: the combo
// box listing the options of its current setting, and the check box of a
// yes/no setting.

#include <string>

#include "commctrl/prsht.h"
#include "constraints/constraint_engine.h"
#include "controls/controls.h"
#include "user/winuser.h"

const HOOKRECORD kKeepEnabled = {1, nullptr};
const LISTPARAMS kDefaultListParams = {1, 0, 0, 4};

namespace {

bool IsRefresh(UINT message, LPARAM lParam) {
  if (message == UM_REFRESH || message == UM_BEFORERESTORE) return true;
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  return message == WM_NOTIFY && hdr != nullptr && hdr->code == PSN_SETACTIVE;
}

// The option's text up to its first line feed (the rest describes it).
std::u16string LineText(const OPTIONLIST* list, WORD n) {
  LPCWSTR text = GetOptionText(list, n);
  std::u16string line = text != nullptr ? text : u"";
  size_t lf = line.find(u'\n');
  return lf == std::u16string::npos ? line : line.substr(0, lf);
}

// Writes option n of the row's current binding; the page refreshes after a
// change and the control redraws from the settings otherwise.
void ApplyOption(PAGECALL* call, CONTROLROW* row, WORD n, void (*redraw)(PAGECALL*, CONTROLROW*)) {
  ITEMBINDING* binding = CurrentBinding(row);
  const OPTIONENTRY* e = binding != nullptr ? GetOptionEntry(binding->list, n) : nullptr;
  if (e == nullptr) return;
  WORD* changed = nullptr;
  int r = ApplyChange(call, binding, e->type, &e->value, &changed);
  if (r == CHANGE_DONE) NotifySettingsChanged(row, changed, call);
  else if (r == CHANGE_REFUSED) redraw(call, row);
}

void FillCombo(PAGECALL* call, CONTROLROW* row) {
  HWND combo = GetDlgItem(call->window, row->entry->id);
  if (combo == nullptr) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  OPTIONLIST* list = CurrentOptionList(row);
  if (list == nullptr) {
    EnableWindow(combo, FALSE);
    return;
  }
  if (call->changesAllowed) EnableByItemState(call->window, row, nullptr);
  const int current = CurrentOptionIndex(row);
  int selected = -1;
  for (WORD n = 0; n < GetOptionCount(list); ++n) {
    if (OptionVerdict(list, n) == RESOLVE_WARN) continue;  // not available with the other settings
    std::u16string line = LineText(list, n);
    LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (at == CB_ERR || at == CB_ERRSPACE) return;
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), n);
    if (n == current) selected = static_cast<int>(at);
  }
  if (selected >= 0) {
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    return;
  }
  // The stored value is not among the available choices: the first one is
  // taken as if the user had chosen it. The refresh or redraw that follows
  // takes nothing more, so a refused first choice cannot start this again.
  if (SendMessageW(combo, CB_GETCOUNT, 0, 0) <= 0) return;
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  static bool taking = false;
  if (call->changesAllowed && !taking) {
    taking = true;
    ApplyOption(call, row, static_cast<WORD>(SendMessageW(combo, CB_GETITEMDATA, 0, 0)), FillCombo);
    taking = false;
  }
}

void DrawCheck(PAGECALL* call, CONTROLROW* row) {
  ITEMBINDING* b = CurrentBinding(row);
  HWND box = GetDlgItem(call->window, row->entry->id);
  if (b == nullptr || box == nullptr) return;
  SendMessageW(box, BM_SETCHECK, ReadValueAsInt(b->type, &b->value) == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
  if (row->entry->id != 1801) EnableByItemState(call->window, row, nullptr);
}

}  // namespace

LRESULT ComboCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;  // the sheet's end: nothing of the window is left to touch
  if (IsRefresh(message, lParam)) {
    FillCombo(call, row);
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_SELENDOK) {
    HWND combo = GetDlgItem(call->window, row->entry->id);
    LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR) return 0;
    ApplyOption(call, row, static_cast<WORD>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)),
                FillCombo);
  }
  return 0;
}

LRESULT CheckCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr) return 0;
  if (IsRefresh(message, lParam)) {
    DrawCheck(call, row);
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    ITEMBINDING* b = CurrentBinding(row);
    if (b == nullptr) return 0;
    HWND box = GetDlgItem(call->window, row->entry->id);
    ITEMVALUE v = ItemDword(SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
    WORD* changed = nullptr;
    int r = ApplyChange(call, b, ITEMTYPE_BOOL, &v, &changed);
    if (r == CHANGE_DONE) NotifySettingsChanged(row, changed, call);
    else DrawCheck(call, row);
  }
  return 0;
}

CONTROLPROC DefaultKindHandler(int kind) {
  // The kinds whose handlers are built; the others have none yet and their
  // rows are skipped by the dispatcher.
  static const struct {
    int kind;
    CONTROLPROC handler;
  } kKinds[] = {{CTL_COMBO, ComboCtlProc}, {CTL_CHECK, CheckCtlProc}, {CTL_NONE, nullptr}};
  for (const auto& k : kKinds)
    if (k.kind == kind) return k.handler;
  return nullptr;
}
