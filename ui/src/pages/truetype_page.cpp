// The TrueType page (dialog 4, template 502): TrueType fonts sent as
// bitmaps, or downloaded as outlines or replaced by the printer's fonts.

#include "pages/pages.h"

namespace {

const int kHandlingButtons[] = {1036, 1037};
const RADIOPARAMS kHandlingRadios{2, kHandlingButtons};

const BINDINGDEF kAsBitmaps[] = {B(337)};
const BINDINGDEF kHandling[] = {B(329)};

const CONTROLENTRY kTrueTypePage[] = {
    {1038, BIND(kAsBitmaps), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1036, BIND(kHandling), CTL_RADIO, nullptr, &kHandlingRadios, -1, -1, nullptr},
    {1037, BIND(kHandling), CTL_RADIO, nullptr, &kHandlingRadios, -1, -1, nullptr},
};

const DWORD kTrueTypeHelp[] = {
    1068, 24100, 1038, 24100, 1036, 24100, 1037, 24100, 1071, 24100, 1073, 24100,
    1314, 3102,  1380, 3102,  384,  3102,  1090, 9003,  0,
};

}  // namespace

const DIALOGDESC kTrueTypePageDesc{kTrueTypePage, Rows(kTrueTypePage), 14000, kTrueTypeHelp};
