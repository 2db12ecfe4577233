// The blank sides dialog (dialog 19, template 1802): whether the sides a
// paper cannot be printed on stay blank. How the output paper suits that
// (PaperFitClass) disables the choice and gives the description.

#include "pages/pages.h"
#include "pictures/pictures.h"

namespace {

constexpr DWORD kNoHelp = 0xFFFFFFFF;

const BINDINGDEF kBlankSide[] = {B(397)};
const BINDINGDEF kSlipSheets[] = {B(273)};

// 1803 stands for 0, 1804 for 1.
const int kBlankButtons[] = {1803, 1804};
const RADIOPARAMS kBlankRadios{2, kBlankButtons};
const DESCPARAMS kOwnText{-1};

const CONTROLENTRY kBlankSidesDlg[] = {
    {1804, BIND(kBlankSide), CTL_RADIO, nullptr, &kBlankRadios, -1, -1, nullptr},
    {1803, BIND(kBlankSide), CTL_RADIO, nullptr, &kBlankRadios, -1, -1, nullptr},
    {3002, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, &kKeepEnabled},
    {1496, BIND(kSlipSheets), CTL_DESCRIPTION, nullptr, &kOwnText, -1, -1, nullptr},
};

const DWORD kBlankSidesHelp[] = {1844, 1401,    1804, 1401,    1803, 1401,    3002, 1402,    1092, 9001,
                                 1091, 9002,    1090, 9003,    1341, 9004,    1496, kNoHelp, 1381, kNoHelp,
                                 384,  kNoHelp, 1382, kNoHelp, 1387, kNoHelp, 0,    0};

}  // namespace

const DIALOGDESC kBlankSidesDlgDesc{kBlankSidesDlg, Rows(kBlankSidesDlg), 1400, kBlankSidesHelp};
