// The installable options page (dialog 7, template 503): list 1046 names
// the printer's installable options with an on or off icon each; a
// double-click or Space on a line flips that option. While the options are
// the ones read from the printer, labels 12151 and 12152 say so and give the
// printer's address.

#include <string>

#include "pages/pages.h"
#include "pictures/pictures.h"
#include "printer_query/printer_query.h"

namespace {

constexpr ITEMID kReadFromPrinter = 1093, kPrinterAddress = 1094;

// ---- Own handlers and hooks ------------------------------------------------

// Labels 12151 and 12152 are shown while the options are the printer's;
// 12152 (user data 1) then shows the printer's address.
LRESULT ShowWhileReadFromPrinter(PAGECALL* call, UINT, WPARAM, LPARAM, CONTROLROW* row, DWORD withAddress) {
  const bool shown = ReadNumber(kReadFromPrinter, call->pdm, call->ppd) == 1;
  HWND label = GetDlgItem(call->window, row->entry->id);
  if (shown && withAddress != 0) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE address{};
    const bool ok = GetItemValue(kPrinterAddress, call->pdm, call->ppd, &type, &size, &address) == ITEM_OK &&
                    type == ITEMTYPE_WTEXT && address.psz != nullptr;
    SetWindowTextW(label, ok ? address.psz : u"");
  }
  ShowWindow(label, shown ? SW_SHOW : SW_HIDE);
  return shown ? 1 : 0;
}

const CONTROLHOOK kReadNote{HOOK_REFRESH | HOOK_NOTIFY, 0, ShowWhileReadFromPrinter, 0};
const CONTROLHOOK kReadAddress{HOOK_REFRESH | HOOK_NOTIFY, 0, ShowWhileReadFromPrinter, 1};
const HOOKRECORD kReadNoteRecord{0, &kReadNote};
const HOOKRECORD kReadAddressRecord{0, &kReadAddress};

// ---- Dialog 7: the installable options page -----------------------------------

const BINDINGDEF kInstalledOptions[] = {
    B(769), B(770), B(771), B(772), B(773), B(774), B(775), B(776), B(777), B(778), B(779),
    B(780), B(781), B(782), B(783), B(784), B(785), B(786), B(787), B(788), B(789), B(790),
    B(791), B(792), B(793), B(794), B(795), B(796), B(797), B(798), B(801), B(800),
};
const BINDINGDEF kOption1097[] = {B(1097)};
const BINDINGDEF kReadFromPrinterItem[] = {B(kReadFromPrinter)};
const BINDINGDEF kPrinterAddressItem[] = {B(kPrinterAddress)};

// One line per option, its name beside its on or off icon.
const LISTPARAMS kOptionLines{2, LINE_NAME, 0, PICTURE_ICON};
// The address may be empty: it is written as it is typed.
const EDITPARAMS kAddressEdit{EDIT_LIVE};

const CONTROLENTRY kOptionsPage[] = {
    {1046, BIND(kInstalledOptions), CTL_LIST, nullptr, &kOptionLines, -1, -1, nullptr},
    {-1, 0, nullptr, CTL_NONE, nullptr, nullptr, 1050, -1, nullptr},
    {1310, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, nullptr},
    {12157, BIND(kOption1097), CTL_COMBO, nullptr, &kDefaultListParams, 12156, 12158, nullptr},
    {12150, 0, nullptr, CTL_BUTTON, PrinterQueryButtonProc, nullptr, -1, -1, nullptr},
    {12153, BIND(kReadFromPrinterItem), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {12154, BIND(kPrinterAddressItem), CTL_EDIT, nullptr, &kAddressEdit, -1, -1, nullptr},
    {12151, 0, nullptr, CTL_LABEL, nullptr, nullptr, -1, -1, &kReadNoteRecord},
    {12152, 0, nullptr, CTL_LABEL, nullptr, nullptr, -1, -1, &kReadAddressRecord},
    {12155, 0, nullptr, CTL_BUTTON, PrinterQueryButtonProc, nullptr, -1, -1, nullptr},
};

const DWORD kOptionsPageHelp[] = {
    1050, 25100, 1046, 25100, 12157, 25300, 12156, 25300, 12150, 25200, 1310, 6102, 1330, 6102, 1090, 9003, 0, 0,
};

}  // namespace

const DIALOGDESC kOptionsPageDesc{kOptionsPage, Rows(kOptionsPage), 15000, kOptionsPageHelp};
