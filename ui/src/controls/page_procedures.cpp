// The common procedure of the sheets' pages: binds a page's table when it
// opens, checks and refreshes it when it is shown, writes the labels, and
// commits or restores the working settings on apply and cancel.

#include <string>

#include "commctrl/prsht.h"
#include "compstui/compstui.h"
#include "constraints/constraint_engine.h"
#include "controls/controls.h"
#include "model/custom_forms.h"
#include "model/defaults.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user/winuser.h"

namespace {

constexpr int kNoLabel = 1327;  // the copies edit's label keeps its template text

std::u16string Upper(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

// The label of a setting: its name with the accelerator of the resource
// string marked in it, or the name, the string and a colon.
std::u16string LabelText(const std::u16string& name, int secondId) {
  WCHAR accel[16] = {};
  if (secondId != -1 && LoadStringW(ResourceLibrary(), static_cast<UINT>(secondId), accel, 16) > 0) {
    std::u16string a = accel;
    size_t amp = a.find(u'&');
    if (amp != std::u16string::npos && amp + 1 < a.size()) {
      std::u16string key = Upper(a.substr(amp + 1, 1));
      size_t k = Upper(name).find(key);
      if (k != std::u16string::npos) return name.substr(0, k) + u"&" + name.substr(k) + u":";
      return name + a + u":";
    }
  }
  return name + u":";
}

void DisableReadOnly(PAGECALL* call, CONTROLROW* rows, int count) {
  for (int i = 0; i < count; ++i) {
    const CONTROLENTRY* e = rows[i].entry;
    if (e->id == -1 || (e->hook != nullptr && e->hook->keepEnabled == 1)) continue;
    EnableWindow(GetDlgItem(call->window, e->id), FALSE);
    if (e->labelId != -1) EnableWindow(GetDlgItem(call->window, e->labelId), FALSE);
  }
}

LRESULT Notify(PAGECALL* call, const NMHDR* hdr, LPARAM lParam) {
  SHEETCONTEXT* context = PageContext(call->window);
  BOOL* done = SnapshotDoneFlag(call->window);
  int count = 0;
  CONTROLROW* rows = DialogRows(context, call->dialog, &count);
  switch (hdr->code) {
    case PSN_SETACTIVE: DispatchPageMessage(call, WM_NOTIFY, 0, lParam, 1); return 0;
    case PSN_KILLACTIVE: {
      LRESULT stay = DispatchControlMessage(call, WM_NOTIFY, 0, lParam, rows, count, 0);
      SetWindowLongPtrW(call->window, DWLP_MSGRESULT, stay == 1 ? TRUE : FALSE);
      if (stay == 1) DispatchPageMessage(call, WM_NOTIFY, 0, lParam, 1);
      return TRUE;
    }
    case PSN_RESET:
      if (done != nullptr && !*done && RestoreSnapshot(call, GetCurrentSnapshot(call))) *done = TRUE;
      DispatchControlMessage(call, UM_BEFORERESTORE, 0, 0, rows, count, 0);
      DispatchControlMessage(call, WM_NOTIFY, 0, lParam, rows, count, 0);
      return 0;
    case PSN_APPLY: {
      UISTATE* ui = context->ui;
      bool ok = true;
      if (done != nullptr && !*done) {
        ok = ResolvePaperSize(ui->model, call->pdm, call->ppd, ui->printer) &&
             SyncTrueTypeOption(call->pdm, call->ppd, 329) && SyncCollate(call->pdm, call->ppd, 334);
        if (ok) {
          UpdateAdjustMask(call->pdm, call->ppd);
          SyncPaperSource(call->pdm, call->ppd);
          SyncIcmMethod(call->pdm, call->ppd);
          ok = CommitSnapshot(call, GetCurrentSnapshot(call));
        }
        if (ok) {
          *done = TRUE;
          ui->applied = TRUE;
        }
      }
      LONG_PTR r = ok ? ui->pfnComPropSheet(ui->hComPropSheet, CPSFUNC_SET_RESULT,
                                            reinterpret_cast<LPARAM>(ui->pages[0]), CPSUI_OK)
                      : 0;
      DispatchControlMessage(call, WM_NOTIFY, 0, lParam, rows, count, 0);
      // A result the sheet cannot take (a failed save) keeps the sheet open.
      SetWindowLongPtrW(call->window, DWLP_MSGRESULT, r > 0 ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
      return TRUE;
    }
    default: return DispatchControlMessage(call, WM_NOTIFY, 0, lParam, rows, count, 0);
  }
}

}  // namespace

void UpdateControlLabels(HWND window, CONTROLROW* rows, int count) {
  SHEETCONTEXT* context = PageContext(window);
  if (context == nullptr) return;
  const BOOL allowed = context->ui->changesAllowed;
  for (int i = 0; rows != nullptr && i < count; ++i) {
    const CONTROLENTRY* e = rows[i].entry;
    if (e->labelId == -1 || e->labelId == kNoLabel || rows[i].bindingCount == 0) continue;
    HWND label = GetDlgItem(window, e->labelId);
    if (label == nullptr) continue;
    OPTIONLIST* list = CurrentOptionList(&rows[i]);
    if (list != nullptr && list->text != nullptr && list->text[0] != u'\0') {
      std::u16string text = LabelText(list->text, e->secondId);
      if (text.size() < 256) SetWindowTextW(label, text.c_str());
    } else if (list == nullptr) {
      ITEMBINDING* b = CurrentBinding(&rows[i]);
      if (b != nullptr && b->item == 0x800B) SetWindowTextW(label, u"");
    }
    bool keep = e->hook != nullptr && e->hook->keepEnabled == 1;
    bool enable = allowed ? ListVerdict(list) != RESOLVE_WARN : keep;
    EnableWindow(label, enable ? TRUE : FALSE);
  }
}

LRESULT DispatchPageMessage(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, int phase) {
  if (BOOL* done = SnapshotDoneFlag(call->window)) *done = FALSE;
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  if (rows == nullptr) return 0;
  if (phase == 1) {
    ReadBindings(call->window, rows, count);
    UpdateCurrentBindings(rows, count);
    // A pass that fails leaves the controls as they are.
    if (!ConstraintPass(call->window, nullptr, rows, count, 1, nullptr)) return 0;
    UpdateCurrentBindings(rows, count);
  }
  LRESULT r = DispatchControlMessage(call, message, wParam, lParam, rows, count, 0);
  UpdateControlLabels(call->window, rows, count);
  if (!call->changesAllowed) DisableReadOnly(call, rows, count);
  return r;
}

INT_PTR CommonPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialog) {
  if (message == WM_INITDIALOG) {
    const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    if (psp == nullptr) return FALSE;
    SetWindowLongPtrW(window, DWLP_USER, psp->lParam);
  }
  PAGECALL call;
  if (!InitPageCall(&call, window, dialog)) return FALSE;
  switch (message) {
    case WM_INITDIALOG: {
      if (BOOL* done = SnapshotDoneFlag(window)) *done = FALSE;
      DRVDEVMODE* pdm = nullptr;
      PRINTERDATA* ppd = nullptr;
      GetWorkingSettings(window, &pdm, &ppd);
      if (BindListsIfNeeded(&call) < 0) return FALSE;
      int count = 0;
      CONTROLROW* rows = DialogRows(PageContext(window), dialog, &count);
      DispatchControlMessage(&call, WM_INITDIALOG, wParam, lParam, rows, count, 0);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr == nullptr) return FALSE;
      return Notify(&call, hdr, lParam);
    }
    case WM_COMMAND: {
      int count = 0;
      CONTROLROW* rows = DialogRows(PageContext(window), dialog, &count);
      CONTROLROW* row = FindControlRow(rows, count, LOWORD(wParam));
      if (row == nullptr) return FALSE;
      CONTROLPROC handler = row->entry->handler != nullptr ? row->entry->handler : DefaultKindHandler(row->entry->kind);
      return handler != nullptr ? handler(&call, message, wParam, lParam, row) : FALSE;
    }
    default: return FALSE;
  }
}

#define PAGE_PROC(name, dialog)                                              \
  INT_PTR name(HWND window, UINT message, WPARAM wParam, LPARAM lParam) { \
    return CommonPageProc(window, message, wParam, lParam, dialog);       \
  }
PAGE_PROC(PaperPageProc, 0)
PAGE_PROC(ImagePageProc, 1)
PAGE_PROC(OutputPageProc, 2)
PAGE_PROC(WatermarkPageProc, 3)
PAGE_PROC(TrueTypePageProc, 4)
PAGE_PROC(DeviceSetupPageProc, 6)
PAGE_PROC(OptionsPageProc, 7)
PAGE_PROC(MonitorPageProc, 8)
PAGE_PROC(UserSettingsPageProc, 9)
PAGE_PROC(AboutPageProc, 25)
#undef PAGE_PROC
