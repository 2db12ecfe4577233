// The paper options dialog (dialog 24, template 519): landscape pages
// turned, the orientation of 2-sided pages and the image extension.

#include "pages/pages.h"
#include "pictures/pictures.h"

namespace {

const BINDINGDEF kTurnLandscape[] = {B(260)};
const BINDINGDEF kDuplexSide[] = {B(335)};
// The image extension is shown but never checked against the rules.
const BINDINGDEF kImageExtension[] = {Shown(432)};

// The three side radios share this list, forming one set over item 335.
const int kSideButtons[] = {1336, 1337, 1338};
const RADIOPARAMS kSideRadios{3, kSideButtons};

const CONTROLENTRY kPaperOptionsDlg[] = {
    {1186, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, &kKeepEnabled},
    {1333, BIND(kTurnLandscape), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1336, BIND(kDuplexSide), CTL_RADIO, nullptr, &kSideRadios, -1, -1, nullptr},
    {1337, BIND(kDuplexSide), CTL_RADIO, nullptr, &kSideRadios, -1, -1, nullptr},
    {1338, BIND(kDuplexSide), CTL_RADIO, nullptr, &kSideRadios, -1, -1, nullptr},
    {12701, BIND(kImageExtension), CTL_EDIT, nullptr, nullptr, -1, -1, nullptr},
};

// These are pairs of control id and help id, ended by 0. Ids 1339, 1092, 1091, 1090 and 1341 are
// not rows of this table.
const DWORD kPaperOptionsHelp[] = {1186, 1604,  1339, 21400, 1336, 21400, 1337, 21400, 1338, 21400, 1333, 21400,
                                   1092, 9001,  1091, 9002,  1090, 9003,  1341, 9004,  0,    0};

}  // namespace

// Rows() takes the row count from the array itself.
const DIALOGDESC kPaperOptionsDlgDesc{kPaperOptionsDlg, Rows(kPaperOptionsDlg), 11400, kPaperOptionsHelp};
