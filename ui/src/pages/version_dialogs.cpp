// The version dialogs (12, template 510; 13, template 511 when the
// monitor page is shown) and the about page (25, template 12709): the
// driver's version, the model's name and the about text.

#include <cstdio>
#include <string>

#include "commctrl/prsht.h"
#include "model/drvdevmode.h"
#include "pages/pages.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user/winuser.h"

namespace {

// Read as wide text for the monitor version dialog's model label.
constexpr ITEMID kModelNameItem = 258;
constexpr UINT IDS_ABOUT = 10000;
// The buffer holds one more character for the terminator; `LoadStringW` cuts off longer text.
constexpr int kAboutChars = 100;
constexpr UINT IDS_WEB_PAGE = 1839;

// The texts are written when the dialog opens and whenever it is shown.
bool IsStart(UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) return true;
  // `lParam` is read as a notify header only for `WM_NOTIFY`.
  const auto* hdr = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
  return hdr != nullptr && hdr->code == PSN_SETACTIVE;
}

// "major.minor.build" of the driver's version word.
LRESULT VersionTextProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call != nullptr && IsStart(message, lParam)) {
    char text[16];
    // The version word keeps the major number in bits 12 to 15, the minor in bits 8 to 11 and the
    // build in the low byte. For example, 0x1203 gives "1.2.3". The longest text, "15.15.255",
    // fits in 16 bytes.
    const int length = std::snprintf(text, sizeof text, "%d.%d.%d", (DRIVER_VERSION >> 12) & 0xF,
                                     (DRIVER_VERSION >> 8) & 0xF, DRIVER_VERSION & 0xFF);
    // The ASCII digits are widened one by one into UTF-16; a failed format gives an empty text.
    SetDlgItemTextW(call->window, row->entry->id, std::u16string(text, text + (length > 0 ? length : 0)).c_str());
  }
  // The label's usual procedure still runs for every message after the text is set.
  return LabelCtlProc(call, message, wParam, lParam, row);
}

LRESULT ModelNameProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call != nullptr && IsStart(message, lParam)) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE name{};
    // The label is left empty unless the item is read with status `ITEM_OK`, is of wide-text type
    // and has a text pointer.
    const bool read = GetItemValue(kModelNameItem, call->pdm, call->ppd, &type, &size, &name) == ITEM_OK &&
                      type == ITEMTYPE_WTEXT && name.psz != nullptr;
    SetDlgItemTextW(call->window, row->entry->id, read ? name.psz : u"");
  }
  return LabelCtlProc(call, message, wParam, lParam, row);
}

// The about text of the resource library, at most 100 characters.
LRESULT AboutText(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW* row, DWORD) {
  // Returns 1 whether or not it writes the text.
  if (call == nullptr || !IsStart(message, lParam)) return 1;
  WCHAR text[kAboutChars + 1] = {};
  LoadStringW(ResourceLibrary(), IDS_ABOUT, text, kAboutChars + 1);
  SetDlgItemTextW(call->window, row->entry->id, text);
  return 1;
}
const CONTROLHOOK kAboutTextHook{HOOK_NOTIFY, HOOK_SETACTIVE, AboutText, 0};
const HOOKRECORD kAboutTextKept{1, &kAboutTextHook};

// The debug-flags dialog has its own procedure and no control table.
const SUBDIALOGDESC kDebugDlg{531, DebugFlagsDlgProc, -1, -1};
// The debug button opens dialog 531 as a subdialog.
const BUTTONPARAMS kDebugButton{BUTTON_SUBDIALOG, &kDebugDlg, 1};
const BUTTONPARAMS kWebPageButton{BUTTON_SHELL, nullptr, IDS_WEB_PAGE};

// These items are bound through the `CTL_NONE` row with id -1 in the version tables, which is tied
// to no visible control.
const BINDINGDEF kPaperChecks[] = {B(334), B(263), B(7), B(16), B(267), B(260), B(275), B(335), B(273)};

const CONTROLENTRY kVersion[] = {
    {1653, 0, nullptr, CTL_BUTTON, nullptr, &kDebugButton, -1, -1, &kKeepEnabled},
    {1214, 0, nullptr, CTL_LABEL, VersionTextProc, nullptr, -1, -1, &kKeepEnabled},
    {1218, 0, nullptr, CTL_LABEL, nullptr, nullptr, -1, -1, &kAboutTextKept},
    {1217, 0, nullptr, CTL_PICTURE, nullptr, nullptr, -1, -1, &kKeepEnabled},
    {-1, BIND(kPaperChecks), CTL_NONE, nullptr, nullptr, -1, -1, nullptr},
};

// This table adds the model name at 1843 and uses other control ids than `kVersion` for the
// version and about text.
const CONTROLENTRY kVersionMonitor[] = {
    {1653, 0, nullptr, CTL_BUTTON, nullptr, &kDebugButton, -1, -1, &kKeepEnabled},
    {1843, 0, nullptr, CTL_LABEL, ModelNameProc, nullptr, -1, -1, &kKeepEnabled},
    {1220, 0, nullptr, CTL_LABEL, VersionTextProc, nullptr, -1, -1, &kKeepEnabled},
    {1223, 0, nullptr, CTL_LABEL, nullptr, nullptr, -1, -1, &kAboutTextKept},
    {-1, BIND(kPaperChecks), CTL_NONE, nullptr, nullptr, -1, -1, nullptr},
};

// The about page has the web page button and no debug button.
const CONTROLENTRY kAbout[] = {
    {1214, 0, nullptr, CTL_LABEL, VersionTextProc, nullptr, -1, -1, &kKeepEnabled},
    {1218, 0, nullptr, CTL_LABEL, nullptr, nullptr, -1, -1, &kAboutTextKept},
    {1217, 0, nullptr, CTL_PICTURE, nullptr, nullptr, -1, -1, &kKeepEnabled},
    {1840, 0, nullptr, CTL_BUTTON, nullptr, &kWebPageButton, -1, -1, &kKeepEnabled},
};

const DWORD kAboutHelp[] = {1213, 10500, 1219, 10500, 1214, 10500, 1216, 10500, 1218, 10500, 1840, 10500, 0, 0};

}  // namespace

// The two version dialogs get 0 as their last field and no help table, unlike the about page.
const DIALOGDESC kVersionDlgDesc{kVersion, Rows(kVersion), 0};
const DIALOGDESC kVersionMonitorDlgDesc{kVersionMonitor, Rows(kVersionMonitor), 0};
const DIALOGDESC kAboutPageDesc{kAbout, Rows(kAbout), 10500, kAboutHelp};
