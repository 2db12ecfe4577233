// The slip sheets dialog (dialog 14, template 509): slip sheets between
// the pages, their kind and the tray they come from.

#include "pages/pages.h"

namespace {

const BINDINGDEF kSlipTray[] = {B(274)};
const BINDINGDEF kSlipSheets[] = {B(273)};
const BINDINGDEF kSlipKind[] = {B(396)};

const int kKindButtons[] = {1651, 1652};
const RADIOPARAMS kKindRadios{2, kKindButtons};

const CONTROLENTRY kSlipSheetsDlg[] = {
    {1210, BIND(kSlipTray), CTL_COMBO, nullptr, &kDefaultListParams, -1, -1, nullptr},
    {1209, BIND(kSlipTray), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {1211, BIND(kSlipSheets), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1651, BIND(kSlipKind), CTL_RADIO, nullptr, &kKindRadios, -1, -1, nullptr},
    {1652, BIND(kSlipKind), CTL_RADIO, nullptr, &kKindRadios, -1, -1, nullptr},
};

const DWORD kSlipSheetsHelp[] = {1211, 22200, 1651, 1202, 1652, 1202, 1209, 1203, 1210, 1203,
                                 1092, 9001,  1091, 9002, 1090, 9003, 1341, 9004, 0,    0};

}  // namespace

const DIALOGDESC kSlipSheetsDlgDesc{kSlipSheetsDlg, Rows(kSlipSheetsDlg), 1200, kSlipSheetsHelp};
