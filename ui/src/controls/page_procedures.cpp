// The common procedures of the sheets' pages, of the nested colour sheet's
// pages and of the modal sub-dialogs: binding a table when it opens, the
// check and refresh when it is shown, the labels of its controls, commit and
// restore of the settings on apply and cancel, help, and the warnings that
// wait for the next page shown.

#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "compstui/compstui.h"
#include "constraints/conflict_messages.h"
#include "constraints/constraint_engine.h"
#include "controls/change_marks.h"
#include "controls/controls.h"
#include "kernel/global_memory.h"
#include "model/custom_forms.h"
#include "model/defaults.h"
#include "model/identity_values.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user/winuser.h"
#include "watermarks/stamps.h"
#include "win/winspool.h"

namespace {

// UpdateControlLabels skips any row whose label id is this value, as it skips rows with no label
// (-1).
constexpr int kNoLabel = 1327;  // the copies edit's label follows its own rule
// When a row has no current option list and its current binding names this item,
// UpdateControlLabels clears the label's text.
constexpr ITEMID kEmptyBinding = 0x800B;
constexpr UINT IDS_CAPTION = 265, IDS_DEFAULT_USER = 12804;
constexpr UINT HELP_CONTEXT = 0x0001;
// StartTable copies the kDefaultSource value into kPaperSource before conforming the settings. The
// output bin list is the one rebuilt for dialog 0.
constexpr ITEMID kDefaultSource = 13, kPaperSource = 264, kOutputBin = 265;
// Bits of the printer data's dwOptions that Apply publishes as duplex and stapling support.
constexpr DWORD kDuplexBit = 1u << 6, kStaplerBit = 1u << 4;

// Page and Nested receive a PROPSHEETPAGEW at WM_INITDIALOG; Dialog receives the context itself.
// Nested commits and restores on every apply and cancel and tells its opener's sheet of the
// change; Page and Dialog share the guarded path.
enum class Flavour { Page, Nested, Dialog };

// Controls outside a dialog's table that a sheet without permission disables.
struct READONLYLIST {
  // Dialog index compared with PAGECALL::dialog.
  int dialog;
  // Plain control ids, disabled without their labels and without the keepEnabled check that table
  // rows get.
  std::vector<int> ids;
};
// DisableReadOnly disables every id of each entry whose dialog matches. Dialogs 18 and 24 list the
// same two controls.
const READONLYLIST kReadOnly[] = {
    {1, {1342}},        {2, {12033}},       {3, {1314, 1068}}, {5, {12072}},  {6, {1057, 1058}},
    {16, {1166, 1167, 1168}}, {17, {1200}}, {18, {1335, 1339}}, {20, {12371}}, {21, {12387}},
    {22, {12411}},      {23, {12425}},      {24, {1335, 1339}}, {25, {1213}},
};

// Shifts ASCII a–z and Latin-1 0xE0–0xFE, except 0xF7, down by 0x20; e.g. 0xE9 becomes 0xC9. Other
// characters pass through, so the accelerator search ignores case only within these ranges.
std::u16string Upper(std::u16string s) {
  for (char16_t& c : s)
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 0x20);
  return s;
}

// The label of a setting: its name with the accelerator of the resource
// string marked in it; the name, the string and a colon when the name lacks
// the accelerator's letter; the name and a colon when the string has no
// accelerator.
std::u16string LabelText(const std::u16string& name, int secondId) {
  // LoadStringW truncates the resource string to 15 characters plus the terminator.
  WCHAR accel[16] = {};
  if (secondId == -1 || LoadStringW(ResourceLibrary(), static_cast<UINT>(secondId), accel, 16) <= 0)
    return name + u":";
  const std::u16string a = accel;
  const size_t amp = a.find(u'&');
  if (amp == std::u16string::npos) return name + u":";
  // An '&' at the end of the string has no letter after it, so the code falls through to name +
  // string + colon.
  if (amp + 1 < a.size()) {
    // Example: name "Paper size" and string "&Size" give letter "S", found at index 6 of "PAPER
    // SIZE", so the result is "Paper &size:". The first occurrence of the letter wins.
    const size_t k = Upper(name).find(Upper(a.substr(amp + 1, 1)));
    if (k != std::u16string::npos) return name.substr(0, k) + u"&" + name.substr(k) + u":";
  }
  // Example: name "Tray" and string "&Bin" give "Tray&Bin:", because TRAY has no B.
  return name + a + u":";
}

// Only a hook whose keepEnabled is exactly 1 counts; a null hook never does.
bool KeepsEnabled(const CONTROLENTRY* e) { return e->hook != nullptr && e->hook->keepEnabled == 1; }

// Disables the rows' controls and labels, then the common buttons, then the dialog's extra ids
// from kReadOnly. Entries with id -1, or that KeepsEnabled, are skipped.
void DisableReadOnly(PAGECALL* call, CONTROLROW* rows, int count) {
  auto disable = [&](const CONTROLENTRY* e) {
    if (e->id == -1 || KeepsEnabled(e)) return;
    EnableWindow(GetDlgItem(call->window, e->id), FALSE);
    if (e->labelId != -1) EnableWindow(GetDlgItem(call->window, e->labelId), FALSE);
  };
  for (int i = 0; i < count; ++i) disable(rows[i].entry);
  for (int i = 0; i < kCommonButtonCount; ++i) disable(&kCommonButtons[i]);
  for (const READONLYLIST& r : kReadOnly)
    if (r.dialog == call->dialog)
      for (int id : r.ids) EnableWindow(GetDlgItem(call->window, id), FALSE);
}

// The user's own values of the device page: the job user (or the default
// name), the user and login passwords (empty when none is stored).
void LoadUserValues(SHEETCONTEXT* context) {
  // If no user name is stored for the printer, item 1027 gets the resource's default user name
  // instead.
  if (!LoadIdentityValue(context->printerName, u"\\USERNAME", false, 1027, context->ppd)) {
    WCHAR name[64] = {};
    LoadStringW(ResourceLibrary(), IDS_DEFAULT_USER, name, 64);
    ITEMVALUE v = ItemText(name);
    SetItemValueChecked(1027, context->pdm, context->ppd, -1, ITEMTYPE_WTEXT, &v);
  }
  // A password with no stored value is set to empty text, so the item never keeps an earlier
  // value.
  const ITEMVALUE empty = ItemText(u"");
  if (!LoadIdentityValue(context->printerName, u"\\USERPASSWORD", true, 1119, context->ppd))
    SetItemValueChecked(1119, context->pdm, context->ppd, -1, ITEMTYPE_WTEXT, &empty);
  if (!LoadIdentityValue(context->printerName, u"\\LOGINPASSWORD", true, 1118, context->ppd))
    SetItemValueChecked(1118, context->pdm, context->ppd, -1, ITEMTYPE_WTEXT, &empty);
}

// The installed options and the output bins depend on the printer's
// current configuration: their lists are built again from it.
void RebuildConfigurationLists(PAGECALL* call) {
  // Dialog 7 rebuilds items 769 to 798 (30 lists), then 801, then 800. Dialog 0 rebuilds only the
  // output bins. Any other dialog is left alone.
  SHEETCONTEXT* context = PageContext(call->window);
  if (call->dialog == 7) {
    for (ITEMID item = 769; item <= 798; ++item) RebuildSheetOptionList(context, item);
    RebuildSheetOptionList(context, 801);
    RebuildSheetOptionList(context, 800);
  } else if (call->dialog == 0) {
    RebuildSheetOptionList(context, kOutputBin);
  }
}

// Page start, steps shared by pages and dialogs: the settings conformed to
// the model, the table bound, WM_INITDIALOG to the rows.
LRESULT StartTable(PAGECALL* call, WPARAM wParam, LPARAM lParam) {
  // Clearing the flag lets the next apply or cancel commit or restore once again.
  SHEETCONTEXT* context = PageContext(call->window);
  if (BOOL* done = SnapshotDoneFlag(call->window)) *done = FALSE;
  SheetImage(call->window, IMAGE_ICON_OFF);
  DRVDEVMODE* pdm = nullptr;
  PRINTERDATA* ppd = nullptr;
  GetWorkingSettings(call->window, &pdm, &ppd);
  // The paper source must take the default source before the settings are conformed, so the
  // conformed value is the one written back into dmDefaultSource below.
  WriteNumber(kPaperSource, call->pdm, call->ppd, ReadNumber(kDefaultSource, call->pdm, call->ppd));
  UISTATE* ui = context->ui;
  LPWSTR text = nullptr;
  // Warning slot 0 gets the conform text only when settings changed; otherwise the slot is set to
  // null. Either way the text is freed here.
  if (ConformSettingsToModel(TRUE, PageModule(call->window), ui->printer, ui->model, pdm, ppd, &text) ==
      APPLY_CHANGED)
    SetPendingWarning(ui, 0, text);
  else
    SetPendingWarning(ui, 0, nullptr);
  if (text != nullptr) GlobalFree(text);
  // Taken after conforming, so a source the model changed reaches dmDefaultSource.
  pdm->dm.dmDefaultSource = static_cast<SHORT>(ReadNumber(kPaperSource, call->pdm, call->ppd));
  SyncIcmMethod(pdm, ppd);
  // The watermark page starts the machine's store of watermarks with the
  // default set when the printer's model has none yet.
  if (call->dialog == 3) WriteDefaultStamps(call->window);
  CreateChangeMarks(call->window, call->dialog);
  if (call->dialog == 7) RebuildConfigurationLists(call);
  // A negative binding result ends the start with FALSE, and the rows never see WM_INITDIALOG.
  if (BindListsIfNeeded(call) < 0) return FALSE;
  if (call->dialog == 0) {
    OPTIONLIST* bins = SheetOptionList(context, kOutputBin);
    // The bin count is read only after binding, from the list rebuilt for dialog 0.
    if (bins != nullptr) ui->outputBinCount = GetOptionCount(bins);
  }
  int count = 0;
  CONTROLROW* rows = DialogRows(context, call->dialog, &count);
  return DispatchControlMessage(call, WM_INITDIALOG, wParam, lParam, rows, count, TRUE);
}

// Both pending warnings, once each.
void ShowPendingWarnings(HWND window) {
  // Each slot is cleared before its box shows, so a UM_SHOWWARNINGS handled during the modal box
  // finds nothing to repeat. The text is freed after the user closes the box.
  UISTATE* ui = PageUiState(window);
  if (ui == nullptr) return;
  WCHAR caption[128] = {};
  LoadStringW(PageModule(window), IDS_CAPTION, caption, 128);
  for (LPWSTR& text : ui->warnings) {
    LPWSTR shown = text;
    text = nullptr;
    if (shown == nullptr) continue;
    MessageBoxW(window, shown, caption, MB_ICONWARNING);
    GlobalFree(shown);
  }
}

// The row of a control: the dialog's table first, then the common buttons.
LRESULT ToRow(PAGECALL* call, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  // The dialog's table is searched first, so a table row shadows a common button with the same id.
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  CONTROLROW* row = FindControlRow(rows, count, id);
  // The temporary row lives only for this call. Its current of -1 marks that there is no current
  // binding.
  CONTROLROW common{};
  if (row == nullptr) {
    for (int i = 0; i < kCommonButtonCount && row == nullptr; ++i) {
      if (kCommonButtons[i].id != id) continue;
      common.entry = &kCommonButtons[i];
      common.current = -1;
      row = &common;
    }
  }
  if (row == nullptr) return FALSE;
  // A row without its own handler uses its kind's default. With neither, the message gets FALSE.
  CONTROLPROC handler = row->entry->handler != nullptr ? row->entry->handler : DefaultKindHandler(row->entry->kind);
  return handler != nullptr ? handler(call, message, wParam, lParam, row) : FALSE;
}

// Nested pages commit at most once per snapshot, then send PSM_CHANGED to the opener's sheet and
// always answer PSNRET_NOERROR. Other pages run the checks below, commit, and answer by the
// sheet's result.
LRESULT Apply(PAGECALL* call, Flavour flavour, LPARAM lParam) {
  SHEETCONTEXT* context = PageContext(call->window);
  UISTATE* ui = context->ui;
  BOOL* done = SnapshotDoneFlag(call->window);
  int count = 0;
  CONTROLROW* rows = DialogRows(context, call->dialog, &count);
  if (flavour == Flavour::Nested) {
    // The flag is set only when the commit succeeds, so a failed commit is tried again on the next
    // apply.
    if (done != nullptr && !*done && CommitSnapshot(call, GetCurrentSnapshot(call))) *done = TRUE;
    if (HWND opener = context->subParent)
      SendMessageW(GetParent(opener), PSM_CHANGED, reinterpret_cast<WPARAM>(opener), 0);
    SetWindowLongPtrW(call->window, DWLP_MSGRESULT, PSNRET_NOERROR);
    DispatchControlMessage(call, WM_NOTIFY, 0, lParam, rows, count, 0);
    return TRUE;
  }
  bool ok = true;
  if (done != nullptr && !*done) {
    // The && chain stops at the first failing step. Later syncs and the commit are skipped, and
    // done stays FALSE for a retry.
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
  LONG_PTR r = 0;
  // r stays 0 when a step failed, there is no callback, or there are no pages. That answer keeps
  // the sheet open.
  if (ok && ui->pfnComPropSheet != nullptr && ui->pageCount > 0)
    r = ui->pfnComPropSheet(ui->hComPropSheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(ui->pages[0]), CPSUI_OK);
  if (ok && ui->deviceSheet && ui->changesAllowed) {
    // What directory services learn of the printer.
    BYTE duplex = (call->ppd->dwOptions & kDuplexBit) != 0 ? 1 : 0;
    BYTE stapling = (call->ppd->dwOptions & kStaplerBit) != 0 ? 1 : 0;
    SetPrinterDataExW(ui->printer, u"DsDriver", u"printDuplexSupported", REG_BINARY, &duplex, 1);
    SetPrinterDataExW(ui->printer, u"DsDriver", u"printStaplingSupported", REG_BINARY, &stapling, 1);
  }
  // Any nonzero answer from the controls also keeps the sheet open, even when r is positive.
  const LRESULT controls = DispatchControlMessage(call, WM_NOTIFY, 0, lParam, rows, count, 0);
  // A result the sheet cannot take (a failed save) keeps the sheet open.
  SetWindowLongPtrW(call->window, DWLP_MSGRESULT,
                    r > 0 && controls == 0 ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
  return TRUE;
}

// Nested pages restore on every cancel. The others restore only while the flag is clear, and set
// it on success. UM_BEFORERESTORE always reaches the rows before the PSN_RESET notification.
LRESULT Reset(PAGECALL* call, Flavour flavour, LPARAM lParam) {
  SHEETCONTEXT* context = PageContext(call->window);
  BOOL* done = SnapshotDoneFlag(call->window);
  int count = 0;
  CONTROLROW* rows = DialogRows(context, call->dialog, &count);
  if (flavour == Flavour::Nested) {
    RestoreSnapshot(call, GetCurrentSnapshot(call));
  } else if (done != nullptr && !*done && RestoreSnapshot(call, GetCurrentSnapshot(call))) {
    *done = TRUE;
  }
  DispatchControlMessage(call, UM_BEFORERESTORE, 0, 0, rows, count, 0);
  DispatchControlMessage(call, WM_NOTIFY, 0, lParam, rows, count, 0);
  return 0;
}

// When lists had to be bound (result 1), the configuration lists are rebuilt and a PSN_SETACTIVE
// is replayed in phase 1. The rows are then fetched again, since binding can replace the table.
LRESULT Notify(PAGECALL* call, Flavour flavour, LPARAM lParam) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr == nullptr) return FALSE;
  SHEETCONTEXT* context = PageContext(call->window);
  int count = 0;
  CONTROLROW* rows = DialogRows(context, call->dialog, &count);
  // Keeps the sender's window and id but carries PSN_SETACTIVE, for the refreshes replayed below.
  NMHDR shown{hdr->hwndFrom, hdr->idFrom, PSN_SETACTIVE};
  if (BindListsIfNeeded(call) == 1) {
    RebuildConfigurationLists(call);
    DispatchPageMessage(call, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown), 1);
    rows = DialogRows(context, call->dialog, &count);
  }
  switch (hdr->code) {
    case TTN_GETDISPINFOW:
      AnswerChangeTip(call->window, reinterpret_cast<NMTTDISPINFOW*>(lParam));
      return TRUE;
    case TTN_SHOW:
      SetWindowLongPtrW(call->window, DWLP_MSGRESULT, PlaceChangeTip(call->window, hdr) ? TRUE : FALSE);
      return TRUE;
    case PSN_HELP: ShowPageHelp(call->window, WM_NOTIFY, 0, lParam, call->dialog); return TRUE;
    case PSN_RESET: return Reset(call, flavour, lParam);
    case PSN_APPLY: return Apply(call, flavour, lParam);
    case PSN_KILLACTIVE: {
      const LRESULT stay = DispatchControlMessage(call, WM_NOTIFY, 0, lParam, rows, count, 0);
      // A control answering 1 keeps the page active: TRUE refuses the switch, and the page is
      // refreshed as if shown again.
      SetWindowLongPtrW(call->window, DWLP_MSGRESULT, stay == 1 ? TRUE : FALSE);
      if (stay == 1) DispatchPageMessage(call, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown), 1);
      return TRUE;
    }
    case PSN_SETACTIVE:
      // Phase 1 rereads the settings and runs the constraint pass before the rows see the
      // notification.
      DispatchPageMessage(call, WM_NOTIFY, 0, lParam, 1);
      // The warnings wait for a page the user sees.
      if (context->ui->warnings[0] != nullptr || context->ui->warnings[1] != nullptr)
        PostMessageW(call->window, UM_SHOWWARNINGS, 0, 0);
      // 0 accepts the activation.
      SetWindowLongPtrW(call->window, DWLP_MSGRESULT, 0);
      return TRUE;
    default:
      // FALSE leaves the notification to default processing after the rows have seen it.
      DispatchControlMessage(call, WM_NOTIFY, 0, lParam, rows, count, 0);
      return FALSE;
  }
}

// Everything but the start and the notifications: paint, owner-draw,
// keyboard and scrolling to their rows, commands to the row of their
// control.
INT_PTR OtherMessage(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_PAINT returns FALSE so the dialog's own painting still happens after the rows draw.
  switch (message) {
    case WM_PAINT: {
      int count = 0;
      CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
      DispatchControlMessage(call, WM_PAINT, wParam, lParam, rows, count, 0);
      return FALSE;
    }
    case WM_DRAWITEM:
      // Change marks are drawn first; any other owner-drawn control goes to its row.
      if (DrawChangeMark(call->window, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      return ToRow(call, static_cast<int>(wParam), message, wParam, lParam);
    case WM_MEASUREITEM: return ToRow(call, static_cast<int>(wParam), message, wParam, lParam);
    case WM_VKEYTOITEM: {
      const LRESULT r = ToRow(call, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), message, wParam, lParam);
      // A row answering 0 is turned into -1, which tells the list box to take its default action
      // for the key.
      return r == 0 ? -1 : r;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: return ToRow(call, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), message, wParam, lParam);
    case WM_COMMAND: {
      // The time separator passes the focus on to the minute (or back to the
      // hour with Shift+Tab).
      if (LOWORD(wParam) == 12404 && HIWORD(wParam) == EN_SETFOCUS) {
        // The high bit of GetKeyState means the key is down. Shift and Tab held together send the
        // focus back to 12402.
        const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0 && (GetKeyState(VK_TAB) & 0x8000) != 0;
        HWND to = GetDlgItem(call->window, back ? 12402 : 12403);
        SetFocus(to);
        // Selects the whole text of the field that receives the focus.
        SendMessageW(to, EM_SETSEL, 0, -1);
        return TRUE;
      }
      // Same rebind and replayed PSN_SETACTIVE as in Notify. Here the header names the page's
      // parent.
      if (BindListsIfNeeded(call) == 1) {
        RebuildConfigurationLists(call);
        NMHDR shown{call->parent, 0, PSN_SETACTIVE};
        DispatchPageMessage(call, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown), 1);
      }
      // The row's answer is dropped; every command reports TRUE.
      ToRow(call, LOWORD(wParam), message, wParam, lParam);
      return TRUE;
    }
    // Anything else (a sub-dialog's notifications among them) goes to the
    // row of the control the low word of wParam names.
    default: return ToRow(call, LOWORD(wParam), message, wParam, lParam);
  }
}

// The help pairs of a dialog for one request: dialogs 1 and 6 point some
// entries at the topic of their current choice.
std::vector<DWORD> HelpPairs(HWND window, int dialog) {
  // Copied from the bound table or, failing that, the static one, up to the first pair whose
  // control id is 0.
  std::vector<DWORD> pairs;
  const DIALOGDESC* desc = BoundDialogTable(PageContext(window), dialog);
  if (desc == nullptr) desc = DialogTable(dialog);
  for (const DWORD* p = desc != nullptr ? desc->helpPairs : nullptr; p != nullptr && p[0] != 0; p += 2) {
    pairs.push_back(p[0]);
    pairs.push_back(p[1]);
  }
  PAGECALL call;
  InitPageCall(&call, window, dialog);
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    // Example: item 333 holding 3 gives topic 23340, 1 or 4 gives 9001, any other value gives
    // 23320.
    if (dialog == 1 && (pairs[i] == 1084 || pairs[i] == 1224)) {
      const LONG correction = ReadNumber(333, call.pdm, call.ppd);
      pairs[i + 1] = correction == 4 || correction == 1 ? 9001 : correction == 3 ? 23340 : 23320;
    }
    if (dialog == 6 && (pairs[i] == 1298 || pairs[i] == 1061)) {
      static const DWORD kTopics[] = {27100, 27900, 27200, 27300, 27400, 27500, 27600};
      // Example: selection 2 of list 1032 gives 27200. No selection (LB_ERR, -1) or a line past 6
      // gives 27100.
      const LRESULT line = SendDlgItemMessageW(window, 1032, LB_GETCURSEL, 0, 0);
      pairs[i + 1] = line >= 0 && line <= 6 ? kTopics[line] : 27100;
    }
  }
  // WinHelp reads the pairs up to a pair of zeros.
  pairs.push_back(0);
  pairs.push_back(0);
  return pairs;
}

// Pages, nested pages and dialogs all pass through here. WM_INITDIALOG stores the context; every
// message then builds a PAGECALL and goes to a handler by message and flavour.
INT_PTR CommonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialog, Flavour flavour) {
  if (message == WM_INITDIALOG) {
    // A dialog's lParam is the context. A page's is its PROPSHEETPAGEW, whose own lParam holds the
    // context.
    LPARAM context = lParam;
    if (flavour != Flavour::Dialog) {
      const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      if (psp == nullptr) return FALSE;
      context = psp->lParam;
    }
    // Without a context nothing is stored, and InitPageCall below decides whether the message goes
    // on.
    if (context == 0) return FALSE;
    // The user values are loaded before the table starts, so the rows read them at WM_INITDIALOG.
    if (dialog == 6) LoadUserValues(reinterpret_cast<SHEETCONTEXT*>(context));
    // Stored before InitPageCall and PageContext run below.
    SetWindowLongPtrW(window, DWLP_USER, context);
  }
  PAGECALL call;
  if (!InitPageCall(&call, window, dialog)) return FALSE;
  SHEETCONTEXT* context = PageContext(window);
  // A sub-dialog belongs to the page that opened it.
  if (flavour == Flavour::Dialog && context->subParent != nullptr) call.parent = context->subParent;
  // A negative dialog index handles notifications only.
  if (dialog < 0) {
    if (message == WM_NOTIFY) return Notify(&call, flavour, lParam);
    return FALSE;
  }
  switch (message) {
    case WM_HELP:
    case WM_CONTEXTMENU: return ShowPageHelp(window, message, wParam, lParam, dialog);
    case WM_DESTROY:
      // Change marks are destroyed only for Page; the other flavours skip the call.
      if (flavour == Flavour::Page) DestroyChangeMarks(window);
      return TRUE;
    case WM_ERASEBKGND:
      // Returns FALSE so the default erase still runs. Posting again is harmless, since
      // ShowPendingWarnings finds cleared slots.
      if (context->ui->warnings[0] != nullptr || context->ui->warnings[1] != nullptr)
        PostMessageW(window, UM_SHOWWARNINGS, 0, 0);
      return FALSE;
    // A dialog's notifications go to the row of the control named by the low word of wParam; pages
    // get the sheet handling.
    case WM_NOTIFY: return flavour == Flavour::Dialog ? OtherMessage(&call, message, wParam, lParam)
                                                     : Notify(&call, flavour, lParam);
    case UM_SHOWWARNINGS: ShowPendingWarnings(window); return TRUE;
    case WM_INITDIALOG: {
      // For pages, the answer decides whether the dialog manager sets the default focus.
      const LRESULT answer = StartTable(&call, wParam, lParam);
      if (flavour == Flavour::Page) CreateChangeTips(window, dialog);
      if (flavour != Flavour::Dialog) return answer;
      // A modal dialog gets no PSN_SETACTIVE, so one is replayed in phase 1 to read settings and
      // apply constraints.
      NMHDR shown{window, 0, PSN_SETACTIVE};
      DispatchPageMessage(&call, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown), 1);
      // Dialog 22's one-character separator field shows ':' and passes the focus on (see
      // WM_COMMAND).
      if (dialog == 22) {
        SendDlgItemMessageW(window, 12404, EM_LIMITTEXT, 1, 0);
        SetDlgItemTextW(window, 12404, u":");
      }
      if (dialog == 20) {
        // At most four characters. The field is filled from item 431 only when that item holds
        // wide text.
        SendDlgItemMessageW(window, 12370, EM_LIMITTEXT, 4, 0);
        WORD type = 0;
        LONG size = 0;
        ITEMVALUE code{};
        if (GetItemValue(431, call.pdm, call.ppd, &type, &size, &code) == ITEM_OK && type == ITEMTYPE_WTEXT)
          SetDlgItemTextW(window, 12370, code.psz);
      }
      if (dialog == 19) {
        // Fit classes 1, 2 and 4 disable five controls. A nonzero item 273 disables two of them as
        // well.
        const int fit = PaperFitClass(window, call.pdm, call.ppd);
        if (fit == 1 || fit == 2 || fit == 4)
          for (int id : {1844, 1803, 1804, 1091, 1090}) EnableWindow(GetDlgItem(window, id), FALSE);
        if (ReadNumber(273, call.pdm, call.ppd) != 0)
          for (int id : {1091, 1090}) EnableWindow(GetDlgItem(window, id), FALSE);
      }
      return answer;
    }
    default: return OtherMessage(&call, message, wParam, lParam);
  }
}

}  // namespace

// Only rows with a label (not -1 and not kNoLabel) and at least one binding are updated. The text
// is the first line of the current list's name, marked with the accelerator by LabelText. Texts of
// 256 or more characters are not set.
void UpdateControlLabels(HWND window, CONTROLROW* rows, int count) {
  SHEETCONTEXT* context = PageContext(window);
  if (context == nullptr) return;
  const BOOL allowed = context->ui->changesAllowed;
  for (int i = 0; rows != nullptr && i < count; ++i) {
    const CONTROLENTRY* e = rows[i].entry;
    // Rows are skipped before any text or enabling is changed, so their labels stay as the
    // template left them.
    if (e->labelId == -1 || e->labelId == kNoLabel || rows[i].bindingCount == 0) continue;
    HWND label = GetDlgItem(window, e->labelId);
    if (label == nullptr) continue;
    OPTIONLIST* list = CurrentOptionList(&rows[i]);
    if (list != nullptr && list->text != nullptr && list->text[0] != u'\0') {
      std::u16string name = list->text;
      const size_t lf = name.find(u'\n');
      // Only the text before the first line feed becomes the label.
      if (lf != std::u16string::npos) name.resize(lf);
      const std::u16string text = LabelText(name, e->secondId);
      if (text.size() < 256) SetWindowTextW(label, text.c_str());
    } else if (list == nullptr) {
      const ITEMBINDING* b = CurrentBinding(&rows[i]);
      if (b != nullptr && b->item == kEmptyBinding) SetWindowTextW(label, u"");
    }
    // A setting without choices here cannot be used: nor can its label
    // (which may be the control itself, as a check box's text is). Nor can
    // the label of a control that a page's rule has hidden.
    HWND control = GetDlgItem(window, e->id);
    const bool hidden = control != nullptr && (GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) == 0;
    // Example: on a sheet that allows changes, a visible control whose list verdict is not
    // RESOLVE_WARN has its label enabled. On a read-only sheet, only rows that KeepsEnabled keep
    // their label.
    const bool enable =
        !hidden && (allowed ? list != nullptr && ListVerdict(list) != RESOLVE_WARN : KeepsEnabled(e));
    EnableWindow(label, enable ? TRUE : FALSE);
  }
}

// Each dispatch clears the snapshot flag first, so the next apply or cancel commits or restores
// again. It returns 0 without dispatching when the dialog has no rows.
LRESULT DispatchPageMessage(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, int phase) {
  if (BOOL* done = SnapshotDoneFlag(call->window)) *done = FALSE;
  SHEETCONTEXT* context = PageContext(call->window);
  int count = 0;
  CONTROLROW* rows = DialogRows(context, call->dialog, &count);
  if (rows == nullptr) return 0;
  for (int i = 0; i < count; ++i)
    for (int b = 0; b < rows[i].bindingCount; ++b) {
      OPTIONLIST* list = rows[i].bindings[b].list;
      // Constraint states are attached once, to each list that lacks them.
      if (list != nullptr && list->constraint == nullptr) AttachListConstraintStates(list);
    }
  if (phase == 1) {
    UISTATE* ui = context->ui;
    // Conforming runs only when both warning slots are empty, so a pending warning is never
    // replaced.
    if (ui->warnings[0] == nullptr && ui->warnings[1] == nullptr) {
      LPWSTR text = nullptr;
      if (ConformSettingsToModel(FALSE, PageModule(call->window), ui->printer, ui->model, call->pdm, call->ppd,
                                 &text) == APPLY_CHANGED)
        SetPendingWarning(ui, 0, text);
      if (text != nullptr) GlobalFree(text);
    }
    ReadBindings(call->window, rows, count);
    // Current bindings are recomputed both before and after the constraint pass, because the pass
    // can change what the rows hold.
    UpdateCurrentBindings(rows, count);
    // A pass that fails leaves the controls as they are.
    if (!ConstraintPass(call->window, nullptr, rows, count, 1, nullptr)) return 0;
    UpdateCurrentBindings(rows, count);
  }
  const LRESULT r = DispatchControlMessage(call, message, wParam, lParam, rows, count, 0);
  UpdateControlLabels(call->window, rows, count);
  // Read-only disabling runs after the labels are updated, so it overrides their enabling.
  if (!call->changesAllowed) DisableReadOnly(call, rows, count);
  return r;
}

void HelpFilePath(const DRVDEVMODE* pdm, WCHAR out[260]) {
  // Zero-filling first leaves an empty path when GetHelpFilePath writes nothing; ShowPageHelp then
  // returns FALSE.
  for (int i = 0; i < 260; ++i) out[i] = u'\0';
  GetHelpFilePath(pdm, out);
}

BOOL ShowPageHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialog) {
  SHEETCONTEXT* context = PageContext(window);
  const DIALOGDESC* desc = BoundDialogTable(context, dialog);
  if (desc == nullptr) desc = DialogTable(dialog);
  if (context == nullptr || desc == nullptr) return FALSE;
  UISTATE* ui = context->ui;
  // The path is looked up once per UI state. An empty result is remembered, so help stays off
  // afterwards.
  if (!ui->helpLocated) {
    HelpFilePath(context->pdm, ui->helpFile);
    ui->helpLocated = TRUE;
  }
  if (ui->helpFile[0] == u'\0') return FALSE;
  // PSN_HELP opens the dialog's own topic, and a zero helpId gives FALSE. WM_HELP and
  // WM_CONTEXTMENU use the control pairs built for this request.
  if (message == WM_NOTIFY) {
    if (desc->helpId == 0) return FALSE;
    WinHelpW(window, ui->helpFile, HELP_CONTEXT, desc->helpId);
    return TRUE;
  }
  std::vector<DWORD> pairs = HelpPairs(window, dialog);
  // The vector outlives both WinHelpW calls below, which read the pairs through this pointer.
  const auto data = reinterpret_cast<ULONG_PTR>(pairs.data());
  if (message == WM_HELP) {
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    if (info == nullptr) return FALSE;
    WinHelpW(static_cast<HWND>(info->hItemHandle), ui->helpFile, HELP_WM_HELP, data);
    return TRUE;
  }
  if (message == WM_CONTEXTMENU) {
    WinHelpW(reinterpret_cast<HWND>(wParam), ui->helpFile, HELP_CONTEXTMENU, data);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CommonPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialog) {
  return CommonProcedure(window, message, wParam, lParam, dialog, Flavour::Page);
}

INT_PTR CommonDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialog) {
  return CommonProcedure(window, message, wParam, lParam, dialog, Flavour::Dialog);
}

INT_PTR NestedPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialog) {
  return CommonProcedure(window, message, wParam, lParam, dialog, Flavour::Nested);
}

INT_PTR PaperPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The hidden debug button shows for its gesture; it starts as its
  // template has it.
  if (message == WM_LBUTTONDBLCLK && RevealDebugButton(window, wParam, lParam)) return TRUE;
  return CommonPageProc(window, message, wParam, lParam, 0);
}

// The version dialogs decide at their start whether the debug button shows.
INT_PTR VersionDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // ShowDebugButton sees every message, after the common procedure has handled it.
  const INT_PTR answer = CommonDlgProc(window, message, wParam, lParam, 12);
  ShowDebugButton(window, message, wParam, lParam);
  return answer;
}

INT_PTR Version2DlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const INT_PTR answer = CommonDlgProc(window, message, wParam, lParam, 13);
  ShowDebugButton(window, message, wParam, lParam);
  return answer;
}

INT_PTR WatermarkPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Cursors are freed before the common teardown and loaded after the table has started.
  if (message == WM_DESTROY) FreeWatermarkCursors(window);
  const INT_PTR answer = CommonPageProc(window, message, wParam, lParam, 3);
  if (message == WM_INITDIALOG) LoadWatermarkCursors(window);
  return answer;
}

// Each procedure hands its dialog index to its common procedure (the output
// page has its own, in its page's file).
#define DIALOG_INDEX_PROC(name, common, dialog)                           \
  INT_PTR name(HWND window, UINT message, WPARAM wParam, LPARAM lParam) { \
    return common(window, message, wParam, lParam, dialog);               \
  }
// Nested pages 15 and 16 use the commit and restore rules of Flavour::Nested. Dialogs 14 and 17 to
// 24 take their context directly from WM_INITDIALOG.
DIALOG_INDEX_PROC(ImagePageProc, CommonPageProc, 1)
DIALOG_INDEX_PROC(TrueTypePageProc, CommonPageProc, 4)
DIALOG_INDEX_PROC(DeviceSetupPageProc, CommonPageProc, 6)
DIALOG_INDEX_PROC(OptionsPageProc, CommonPageProc, 7)
DIALOG_INDEX_PROC(MonitorPageProc, CommonPageProc, 8)
DIALOG_INDEX_PROC(UserSettingsPageProc, CommonPageProc, 9)
DIALOG_INDEX_PROC(AboutPageProc, CommonPageProc, 25)
DIALOG_INDEX_PROC(ColorAdjustPageProc, NestedPageProc, 15)
DIALOG_INDEX_PROC(ImageOptionsPageProc, NestedPageProc, 16)
DIALOG_INDEX_PROC(OutputOptionsDlgProc, CommonDlgProc, 14)
DIALOG_INDEX_PROC(ImageShiftDlgProc, CommonDlgProc, 17)
DIALOG_INDEX_PROC(LayoutDlgProc, CommonDlgProc, 18)
DIALOG_INDEX_PROC(BlankSideDlgProc, CommonDlgProc, 19)
DIALOG_INDEX_PROC(JobOptionDlgProc, CommonDlgProc, 20)
DIALOG_INDEX_PROC(JobOption2DlgProc, CommonDlgProc, 21)
DIALOG_INDEX_PROC(JobOption3DlgProc, CommonDlgProc, 22)
DIALOG_INDEX_PROC(CoverDlgProc, CommonDlgProc, 23)
DIALOG_INDEX_PROC(PaperOptionsDlgProc, CommonDlgProc, 24)
#undef DIALOG_INDEX_PROC
