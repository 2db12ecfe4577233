// The cover dialog (dialog 23, template 12420).

#include "pages/pages.h"
#include "pictures/pictures.h"

namespace {

const BINDINGDEF kCover[] = {B(432)};
const BINDINGDEF kCoverShown[] = {Shown(432)};

// Both radio buttons bind item 432 and share this button list, so choosing one sets that item for
// the pair.
const int kCoverButtons[] = {12423, 12424};
const RADIOPARAMS kCoverRadios{2, kCoverButtons};

const CONTROLENTRY kCoverDlg[] = {
    {12423, BIND(kCover), CTL_RADIO, nullptr, &kCoverRadios, -1, -1, nullptr},
    {12424, BIND(kCover), CTL_RADIO, nullptr, &kCoverRadios, -1, -1, nullptr},
    {12427, BIND(kCoverShown), CTL_EDIT, nullptr, nullptr, -1, -1, nullptr},
    {12422, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, nullptr},
};

// Control and help-topic pairs, ended by a zero pair; the three listed controls share topic 21900.
const DWORD kCoverHelp[] = {12423, 21900, 12424, 21900, 12425, 21900, 0, 0};

}  // namespace

const DIALOGDESC kCoverDlgDesc{kCoverDlg, Rows(kCoverDlg), 11900, kCoverHelp};
