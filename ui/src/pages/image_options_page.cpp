// The image options page of the nested colour sheet (dialog 16, template
// 504): how text, graphics and images are prepared for the printer, the JPEG
// quality of images, the resolution, resolution enhancement and toner saving.

#include "pages/pages.h"

namespace {

// Marks a control in the help table below that gets no help topic.
constexpr DWORD kNoHelp = 0xFFFFFFFF;

// Each binding here names one item, so every control on this page reads and writes a single
// setting and never switches bindings as the image page's correction rows do.
const BINDINGDEF kDraftImages[] = {B(512)};
const BINDINGDEF kOneBitOutput[] = {B(513)};
const BINDINGDEF kFineEdges[] = {B(515)};
const BINDINGDEF kJpegQuality[] = {B(544)};
const BINDINGDEF kResolution[] = {B(14)};
const BINDINGDEF kGrayTextBlack[] = {B(318)};
const BINDINGDEF kGrayGraphicsBlack[] = {B(321)};
const BINDINGDEF kThinLines[] = {B(433)};
const BINDINGDEF kGradation[] = {B(434)};
const BINDINGDEF kImageEnhancement[] = {B(323)};
const BINDINGDEF kIntegerScaling[] = {B(437)};
const BINDINGDEF kResolutionEnhancement[] = {B(427)};
const BINDINGDEF kTonerSaving[] = {B(327)};

// Check rows give -1 for both numbers after their parameters; the two combo rows name their label
// control there (1827, 12731), which the help table gives the same topic as its combo.
const CONTROLENTRY kImageOptionsPage[] = {
    {1823, BIND(kDraftImages), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1824, BIND(kOneBitOutput), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1826, BIND(kFineEdges), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1828, BIND(kJpegQuality), CTL_COMBO, nullptr, &kDefaultListParams, 1827, 434, nullptr},
    {12732, BIND(kResolution), CTL_COMBO, nullptr, &kDefaultListParams, 12731, 12349, nullptr},
    {1165, BIND(kGrayTextBlack), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1033, BIND(kGrayGraphicsBlack), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {12725, BIND(kThinLines), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {12726, BIND(kGradation), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1034, BIND(kImageEnhancement), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {12730, BIND(kIntegerScaling), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1041, BIND(kResolutionEnhancement), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1044, BIND(kTonerSaving), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
};

// Pairs of control and help topic, ended by a single 0. Some controls appear only here, not among
// the rows; 1090, the defaults button as on the image page, takes topic 9003.
const DWORD kImageOptionsHelp[] = {
    1166, 23800, 1165, 23800, 1167, 23820, 1033, 23820, 12726, 23820, 12725, 23820, 1168, 23840,
    1034, 23840, 12730, 23840, 1827, 23840, 1828, 23840, 1041, 23800, 1044, 23800, 12731, 23800,
    12732, 23800, 1847, 23800, 1824, 23800, 1826, 23800, 1823, 23800, 1090, 9003, 1344, kNoHelp,
    384, kNoHelp, 1346, kNoHelp, 0,
};

}  // namespace

// Rows counts the table's entries, so adding a control needs only a new row.
const DIALOGDESC kImageOptionsPageDesc{kImageOptionsPage, Rows(kImageOptionsPage), 13800, kImageOptionsHelp};
