// The paper page (dialog 0, template 101): its control table in dispatch
// order.

#include "pages/pages.h"

namespace {

// ---- Dialog 0: the paper page ---------------------------------------------

const BINDINGDEF kZoomOn[] = {B(262)};
const BINDINGDEF kZoom[] = {B(332)};
const BINDINGDEF kCopies[] = {B(12)};
const BINDINGDEF kPaperSize[] = {B(8)};
const BINDINGDEF kOutputSize[] = {B(261)};
const BINDINGDEF kPagesPerSheet[] = {B(263)};
const BINDINGDEF kFitToPage[] = {B(259)};
const BINDINGDEF kOrientation[] = {B(7)};
const BINDINGDEF kDuplex[] = {B(16)};
const BINDINGDEF kOutputBin[] = {B(265)};
const BINDINGDEF kPaperType[] = {B(266)};
const BINDINGDEF kInputTray[] = {B(264)};
const BINDINGDEF kBinding[] = {B(267)};
const BINDINGDEF kPaperChecks[] = {B(334), B(263), B(7), B(16), B(267), B(260), B(275), B(335), B(273)};
const BINDINGDEF kColourMode[] = {B(275)};
const BINDINGDEF kJobType[] = {B(413)};

// Copies are written while the user types them.
const EDITPARAMS kCopiesEdit{EDIT_NUMBER | EDIT_LIVE, 0, 3};

const CONTROLENTRY kPaperPage[] = {
    {1184, BIND(kZoomOn), CTL_CHECK, nullptr, nullptr, 1184, 424, nullptr},
    {1010, BIND(kZoom), CTL_EDIT, nullptr, nullptr, -1, -1, nullptr},
    {1177, BIND(kZoomOn), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {1185, BIND(kZoomOn), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {1011, BIND(kCopies), CTL_EDIT, nullptr, &kCopiesEdit, 1327, -1, nullptr},
    {1029, BIND(kCopies), CTL_SPIN, nullptr, nullptr, -1, -1, nullptr},
    {1006, BIND(kPaperSize), CTL_COMBO, nullptr, &kDefaultListParams, 1174, 425, nullptr},
    {1008, BIND(kOutputSize), CTL_COMBO, nullptr, &kDefaultListParams, 1175, 426, nullptr},
    {1007, BIND(kPagesPerSheet), CTL_COMBO, nullptr, &kDefaultListParams, 1176, 427, nullptr},
    {1495, BIND(kFitToPage), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1009, BIND(kOrientation), CTL_COMBO, nullptr, &kDefaultListParams, 1178, 428, nullptr},
    {1012, BIND(kDuplex), CTL_COMBO, nullptr, &kDefaultListParams, 1179, 429, nullptr},
    {1013, BIND(kOutputBin), CTL_COMBO, nullptr, &kDefaultListParams, 1180, 430, nullptr},
    {1015, BIND(kPaperType), CTL_COMBO, nullptr, &kDefaultListParams, 1181, 431, nullptr},
    {1016, BIND(kInputTray), CTL_COMBO, nullptr, &kDefaultListParams, 1182, 432, nullptr},
    {1017, BIND(kBinding), CTL_COMBO, nullptr, &kDefaultListParams, 1183, 433, nullptr},
    {1000, 0, nullptr, CTL_BUTTON, nullptr, nullptr, -1, -1, &kKeepEnabled},
    {1003, 0, nullptr, CTL_BUTTON, nullptr, nullptr, 1003, -1, &kKeepEnabled},
    {1004, 0, nullptr, CTL_BUTTON, nullptr, nullptr, -1, -1, nullptr},
    {1001, 0, nullptr, CTL_BUTTON, nullptr, nullptr, -1, -1, &kKeepEnabled},
    {1482, 0, nullptr, CTL_PICTURE, nullptr, nullptr, -1, -1, nullptr},
    {1187, 0, nullptr, CTL_NONE, nullptr, nullptr, -1, -1, &kKeepEnabled},
    {1186, 0, nullptr, CTL_NONE, nullptr, nullptr, -1, -1, &kKeepEnabled},
    {-1, BIND(kPaperChecks), CTL_NONE, nullptr, nullptr, -1, -1, nullptr},
    {1079, BIND(kColourMode), CTL_COMBO, nullptr, &kDefaultListParams, 1075, 470, nullptr},
    {12001, BIND(kJobType), CTL_COMBO, nullptr, &kDefaultListParams, 12000, 12340, nullptr},
    {12002, 0, nullptr, CTL_BUTTON, nullptr, nullptr, -1, -1, nullptr},
    {12003, 0, nullptr, CTL_BUTTON, nullptr, nullptr, -1, -1, nullptr},
    {12004, 0, nullptr, CTL_BUTTON, nullptr, nullptr, -1, -1, nullptr},
    {12428, 0, nullptr, CTL_BUTTON, nullptr, nullptr, -1, -1, &kKeepEnabled},
    {12155, 0, nullptr, CTL_BUTTON, nullptr, nullptr, -1, -1, nullptr},
    {1653, 0, nullptr, CTL_BUTTON, nullptr, nullptr, -1, -1, &kKeepEnabled},
};

}  // namespace

const DIALOGDESC kPaperPageDesc{kPaperPage, Rows(kPaperPage), 11000};
