// Push buttons and what they open: modal sub-dialogs and nested sheets on
// the next level of the snapshot stack, OK and Cancel of those dialogs,
// restoring the defaults of a dialog's settings, help and the shell.

#include <algorithm>
#include <vector>

#include "commctrl/prsht.h"
#include "constraints/constraint_engine.h"
#include "controls/change_marks.h"
#include "controls/controls.h"
#include "kernel/global_memory.h"
#include "model/defaults.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user/shellapi.h"
#include "user/winuser.h"

namespace {

constexpr UINT IDS_NESTED_CAPTION = 76;
constexpr WORD kTopLevel = 2;  // the snapshot stack has levels 0 to 2

const BUTTONPARAMS kOk{BUTTON_OK};
const BUTTONPARAMS kCancel{BUTTON_CANCEL};
const BUTTONPARAMS kDefaults{BUTTON_DEFAULTS};
const BUTTONPARAMS kHelp{BUTTON_HELP};

NMHDR Notification(PAGECALL* call, UINT code) { return NMHDR{call->parent, 0, code}; }

// Sends a notification to the rows of the call's table; the controls'
// combined answer.
LRESULT NotifyRows(PAGECALL* call, UINT code) {
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  NMHDR hdr = Notification(call, code);
  return DispatchControlMessage(call, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr), rows, count, 0);
}

// The item of a button that must be allowed before its dialog opens: 1 the
// rules refused it after a warning, 0 a failure, -1 go on.
int CheckBeforeOpening(PAGECALL* call, ITEMID item) {
  MODELDB* model = PageModel(call->window);
  CONSTRAINTRESULT* result = CreateConstraintResult();
  if (model == nullptr || result == nullptr) {
    FreeConstraintResult(result);
    return 0;
  }
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE stored{};
  int answer = -1;
  if (GetItemValue(item, call->pdm, call->ppd, &type, &size, &stored) != ITEM_OK ||
      CheckItemChange(PHASE_INTERACTIVE, model, call->pdm, call->ppd, nullptr, item, type, &stored, result, nullptr) !=
          CHECK_DONE) {
    answer = 0;
  } else {
    WORD* changed = nullptr;
    const int r = ApplyItemChange(call->window, model, call->pdm, call->ppd, item, type, nullptr, &changed, result);
    FreeItemIdList(changed);
    if (r == APPLY_WARNED) answer = 1;
    else if (r == APPLY_FAILED) answer = 0;
  }
  FreeConstraintResult(result);
  return answer;
}

// The shell opens the text of a resource string of the page's library (a
// web page's address); whether it did.
bool OpenShellString(PAGECALL* call, int stringId) {
  WCHAR text[1024] = {};
  if (stringId <= 0 || LoadStringW(PageModule(call->window), static_cast<UINT>(stringId), text, 1024) <= 0) return false;
  const HINSTANCE opened = ShellExecuteW(call->window, u"open", text, u"", u"", SW_SHOW);
  return reinterpret_cast<INT_PTR>(opened) > 32;
}

INT_PTR RunNestedSheet(PAGECALL* call, SHEETCONTEXT* context, const BUTTONPARAMS* params) {
  const auto* pages = static_cast<const NESTEDPAGEDESC*>(params->descriptor);
  std::vector<PROPSHEETPAGEW> records(static_cast<size_t>(params->count));
  UINT start = 0;
  HMODULE module = PageModule(call->window);
  for (int i = 0; i < params->count; ++i) {
    PROPSHEETPAGEW& p = records[static_cast<size_t>(i)];
    p.dwSize = sizeof(PROPSHEETPAGEW);
    p.dwFlags = PSP_HASHELP;
    p.hInstance = module;
    p.pszTemplate = MAKEINTRESOURCEW(pages[i].templateId);
    p.pfnDlgProc = pages[i].procedure;
    p.lParam = reinterpret_cast<LPARAM>(context);
    if (pages[i].templateId == params->startTemplate) start = static_cast<UINT>(i);
  }
  WCHAR caption[257] = {};
  LoadStringW(module, IDS_NESTED_CAPTION, caption, 257);
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = call->window;
  header.hInstance = module;
  header.pszCaption = caption;
  header.nPages = static_cast<UINT>(records.size());
  header.nStartPage = start;
  header.ppsp = records.data();
  const INT_PTR r = PropertySheetW(&header);
  if (BOOL* done = SnapshotDoneFlag(call->window)) *done = FALSE;
  return r == 1 ? IDOK : r == 0 ? IDCANCEL : 0;
}

}  // namespace

const CONTROLENTRY kCommonButtons[] = {
    {1092, 0, nullptr, CTL_BUTTON, nullptr, &kOk, -1, -1, &kKeepEnabled},
    {1091, 0, nullptr, CTL_BUTTON, nullptr, &kCancel, -1, -1, &kKeepEnabled},
    {IDCANCEL, 0, nullptr, CTL_BUTTON, nullptr, &kCancel, -1, -1, &kKeepEnabled},
    {1090, 0, nullptr, CTL_BUTTON, nullptr, &kDefaults, -1, -1, nullptr},
    {1341, 0, nullptr, CTL_BUTTON, nullptr, &kHelp, -1, -1, &kKeepEnabled},
};
const int kCommonButtonCount = static_cast<int>(sizeof kCommonButtons / sizeof kCommonButtons[0]);

INT_PTR OpenDialogFor(PAGECALL* call, const BUTTONPARAMS* params) {
  SHEETCONTEXT* context = PageContext(call->window);
  if (context == nullptr || params == nullptr || params->descriptor == nullptr || params->count <= 0) return 0;
  if (params->checkFlag != 0) {
    const int checked = CheckBeforeOpening(call, params->checkItem);
    if (checked >= 0) return checked;
  }
  // The dialog works on the next level of the stack: its Cancel goes back to
  // what was there when it opened. There is no level above the top one.
  if (context->snapshot >= kTopLevel) return 0;
  ++context->snapshot;
  const WORD level = context->snapshot;
  if (!CommitSnapshot(call, GetCurrentSnapshot(call))) {
    --context->snapshot;
    return 0;
  }
  // A control of the page that refuses to be left keeps the page.
  if (NotifyRows(call, PSN_KILLACTIVE) == 1) {
    --context->snapshot;
    return 0;
  }
  const HWND opener = context->subParent;
  context->subParent = call->window;
  INT_PTR result = 0;
  if (params->action == BUTTON_NESTED) {
    result = RunNestedSheet(call, context, params);
  } else {
    const auto* d = static_cast<const SUBDIALOGDESC*>(params->descriptor);
    result = DialogBoxParamW(PageModule(call->window), MAKEINTRESOURCEW(d->templateId), call->window, d->procedure,
                             reinterpret_cast<LPARAM>(context));
    if (result < 0) result = 0;
  }
  context->subParent = opener;
  if (context->snapshot == level) --context->snapshot;
  NMHDR shown = Notification(call, PSN_SETACTIVE);
  DispatchPageMessage(call, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown), 1);
  return result;
}

INT_PTR OpenSubDialog(PAGECALL* call, CONTROLROW* row) {
  return OpenDialogFor(call, static_cast<const BUTTONPARAMS*>(row->entry->params));
}

BOOL EndOfDialog(PAGECALL* call, int action) {
  SHEETCONTEXT* context = PageContext(call->window);
  if (context == nullptr) return FALSE;
  int count = 0;
  CONTROLROW* rows = DialogRows(context, call->dialog, &count);
  if (action == BUTTON_CANCEL) {
    // Cancel goes back whatever the controls hold: nothing of it is kept.
    DispatchControlMessage(call, UM_BEFORERESTORE, 0, 0, rows, count, 0);
    RestoreSnapshot(call, GetCurrentSnapshot(call));
    EndDialog(call->window, IDCANCEL);
    return TRUE;
  }
  if (NotifyRows(call, PSN_KILLACTIVE) == 1) return FALSE;
  if (HWND opener = context->subParent)
    SendMessageW(GetParent(opener), PSM_CHANGED, reinterpret_cast<WPARAM>(opener), 0);
  EndDialog(call->window, IDOK);
  return TRUE;
}

BOOL RestoreDefaults(CONTROLROW*, PAGECALL* call) {
  SHEETCONTEXT* context = PageContext(call->window);
  MODELDB* model = PageModel(call->window);
  if (context == nullptr || model == nullptr) return FALSE;
  int count = 0;
  CONTROLROW* rows = DialogRows(context, call->dialog, &count);
  SNAPSHOT* backup = AllocSnapshot();
  if (backup == nullptr || !CommitSnapshot(call, backup)) {
    if (backup != nullptr) GlobalFree(backup);
    return FALSE;
  }
  auto giveUp = [&]() {
    RestoreSnapshot(call, backup);
    GlobalFree(backup);
    return FALSE;
  };
  std::vector<WORD> bound;
  for (int i = 0; i < count; ++i) {
    if (rows[i].entry->id == -1) continue;
    for (int b = 0; b < rows[i].bindingCount; ++b) {
      const ITEMID item = rows[i].bindings[b].item;
      if (item == ITEM_NONE || LookupItem(item) == nullptr) continue;
      if (!ResetItemToDefault(model, call->pdm, item, call->ppd)) return giveUp();
      bound.push_back(item);
      if (item == 269 || item == 270) {
        const ITEMID fine = item == 269 ? 398 : 399;
        if (!ResetItemToDefault(model, call->pdm, fine, call->ppd)) return giveUp();
        bound.push_back(fine);
      }
    }
  }
  // The defaults must go with each other: an item the rules refuse is reset
  // (once more) and the check made again. The same item refused twice, or
  // more rounds than there are items, gives up.
  std::vector<WORD> offending;
  ITEMID item = 0;
  for (int round = 0;; ++round) {
    if (round > ITEMENTRY_COUNT + 2) return giveUp();
    const int v = ValidateSettingsAgainstLists(PageModule(call->window), model, call->pdm, call->ppd, call->window,
                                               nullptr, &item);
    if (v == VALIDATE_ALL_VALID) break;
    if (v == 4) {
      if (!RecheckPage(call)) return giveUp();
      continue;
    }
    if (v != VALIDATE_RESOLVE || !ResetItemToDefault(model, call->pdm, item, call->ppd)) return giveUp();
    offending.push_back(item);
  }
  if (!offending.empty()) {
    const int answer = ConfirmItemChanges(call->window, model, call->pdm, call->ppd, offending.data(),
                                          static_cast<WORD>(offending.size()));
    if (answer == 8) return giveUp();
    if (answer != 0) {
      GlobalFree(backup);
      return FALSE;
    }
  }
  GlobalFree(backup);
  // What each page completes of its defaults.
  const bool grayAll = ReadNumber(1063, call->pdm, call->ppd) == 1;
  switch (call->dialog) {
    case 0:
      if (grayAll) WriteNumber(275, call->pdm, call->ppd, 1);
      SetFaxReserve(call->window, 0, grayAll ? 1 : 2);
      break;
    case 1:
      SetFaxReserve(call->window, 1, 2);
      SetFaxReserve(call->window, 2, 0);
      break;
    case 6: call->ppd->dwOptions &= ~(1u << 24); break;
    case 7:
      if (grayAll) call->ppd->dwOptions |= 1u << 24;
      break;
    case 20: SetDlgItemTextW(call->window, 12370, u""); break;
    default: break;
  }
  std::vector<WORD> all = offending;
  for (WORD id : bound)
    if (std::find(all.begin(), all.end(), id) == all.end()) all.push_back(id);
  auto* changed = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED, (all.size() + 1) * sizeof(WORD)));
  if (changed == nullptr) return FALSE;
  std::copy(all.begin(), all.end(), changed);
  changed[all.size()] = 0;
  return NotifySettingsChanged(nullptr, changed, call);
}

namespace {

// The markers of the buttons whose dialogs a page's defaults reset.
void RefreshMarksAfterDefaults(PAGECALL* call) {
  static const struct {
    int dialog;
    int controls[4];
  } kMarked[] = {{0, {1001, 1004, 12428, 1003}}, {1, {1087, 1088, 1089}}, {2, {1002}}, {6, {1065}}, {7, {12150}}};
  for (const auto& page : kMarked) {
    if (page.dialog != call->dialog) continue;
    for (int control : page.controls)
      if (control != 0) InvalidateChangeMark(call->window, control);
    InvalidateRect(call->window, nullptr, TRUE);
  }
}

// What a button's dialog changed shows on its marker (the page layout's
// on the image shift's too).
void RefreshMarksAfterButton(PAGECALL* call, int id) {
  if ((id >= 1001 && id <= 1004) || id == 1065 || (id >= 1087 && id <= 1089) || id == 12150 || id == 12428)
    InvalidateChangeMark(call->window, id);
  if (id == 1004) InvalidateChangeMark(call->window, 1002);
}

LRESULT RunButton(PAGECALL* call, CONTROLROW* row, const BUTTONPARAMS* params, int action) {
  switch (action) {
    case BUTTON_PLAIN: {
      // The job types' buttons open their dialogs.
      static const SUBDIALOGDESC kJobDialogs[] = {
          {12360, JobOptionDlgProc, 20, -1}, {12380, JobOption2DlgProc, 21, -1}, {12400, JobOption3DlgProc, 22, -1}};
      const int id = row->entry->id;
      if (id < 12002 || id > 12004) return 0;
      const BUTTONPARAMS open{BUTTON_SUBDIALOG, &kJobDialogs[id - 12002], 1};
      const INT_PTR r = OpenDialogFor(call, &open);
      NotifySettingsChanged(row, nullptr, call);
      return r != 0 ? 0 : 1;
    }
    case BUTTON_OK:
    case BUTTON_CANCEL: return EndOfDialog(call, action) ? 0 : 1;
    case BUTTON_DEFAULTS: {
      if (call->dialog == 0) call->pdm->dm.dmDefaultSource = 7;  // automatic selection
      const BOOL restored = RestoreDefaults(row, call);
      RefreshMarksAfterDefaults(call);
      return restored ? 0 : 1;
    }
    case BUTTON_SUBDIALOG:
    case BUTTON_NESTED: return OpenSubDialog(call, row) != 0 ? 0 : 1;
    case BUTTON_SHELL: return OpenShellString(call, params->count) ? 0 : 1;
    case BUTTON_HELP: {
      NMHDR help = Notification(call, PSN_HELP);
      return ShowPageHelp(call->window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&help), call->dialog) ? 0 : 1;
    }
    default: return 1;
  }
}

}  // namespace

LRESULT ButtonCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM, CONTROLROW* row) {
  if (call == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  const auto* params = static_cast<const BUTTONPARAMS*>(row->entry->params);
  const int action = params != nullptr ? params->action : BUTTON_PLAIN;
  const LRESULT answer = RunButton(call, row, params, action);
  // An OK or Cancel has ended the dialog: there is nothing of it to mark.
  if (action != BUTTON_OK && action != BUTTON_CANCEL) RefreshMarksAfterButton(call, row->entry->id);
  return answer;
}
