// The colour adjustment page of the nested colour sheet (dialog 15,
// template 506): whether text, graphics and images are adjusted apart, which
// of them is being adjusted, and two sets of three adjustments, each an
// edit, a scroll bar and the labels at the bar's two ends.

#include "pages/pages.h"
#include "pictures/pictures.h"

namespace {

constexpr ITEMID kAdjustApart = 330, kAdjustedKind = 278;
constexpr int kCommonSet = 3;  // the binding of the adjustment shared by every kind of object

// Every adjustment row binds the four sets of one adjustment: text,
// graphics, images (the kinds of item 278) and the set shared by all of
// them. The row shows the shared set while the kinds are adjusted together,
// else the set of the kind chosen.
LRESULT AdjustmentBindingHook(PAGECALL* call, UINT, WPARAM, LPARAM, CONTROLROW* row, DWORD) {
  if (call == nullptr) return 1;
  const LONG kind = ReadNumber(kAdjustedKind, call->pdm, call->ppd);
  const bool apart = ReadNumber(kAdjustApart, call->pdm, call->ppd) != 0;
  SetCurrentBinding(row, apart && kind >= 0 && kind < kCommonSet ? static_cast<int>(kind) : kCommonSet);
  return 1;
}
const CONTROLHOOK kAdjustmentBinding{HOOK_REFRESH | HOOK_NOTIFY, 0, AdjustmentBindingHook, 0};
const HOOKRECORD kAdjustmentBindingHook{0, &kAdjustmentBinding};

const int kApartButtons[] = {1311, 1317};
const RADIOPARAMS kApartRadios{2, kApartButtons};
const EDITPARAMS kAdjustmentEdit{EDIT_NUMBER | EDIT_SIGNED, 0, 3};
const SCROLLPARAMS kAdjustmentBar{1, 0, 5};

const BINDINGDEF kApart[] = {B(kAdjustApart)};
const BINDINGDEF kKind[] = {B(kAdjustedKind)};
// First set: brightness, saturation, contrast.
const BINDINGDEF kBrightness[] = {B(281), B(282), B(283), B(284)};
const BINDINGDEF kSaturation[] = {B(285), B(286), B(287), B(288)};
const BINDINGDEF kContrast[] = {B(289), B(290), B(291), B(292)};
// Second set: the shifts of red, green and blue.
const BINDINGDEF kRed[] = {B(384), B(385), B(386), B(387)};
const BINDINGDEF kGreen[] = {B(388), B(389), B(390), B(391)};
const BINDINGDEF kBlue[] = {B(392), B(393), B(394), B(395)};

// The rows of one adjustment: its edit, its scroll bar (with the label of
// the adjustment's name) and the labels at the bar's two ends.
template <size_t N>
constexpr CONTROLENTRY AdjustEdit(int id, const BINDINGDEF (&items)[N]) {
  return {id, static_cast<int>(N), items, CTL_EDIT, nullptr, &kAdjustmentEdit, -1, -1, &kAdjustmentBindingHook};
}
template <size_t N>
constexpr CONTROLENTRY AdjustBar(int id, const BINDINGDEF (&items)[N], int label, int accelerator) {
  return {id, static_cast<int>(N), items, CTL_SCROLL, nullptr, &kAdjustmentBar, label, accelerator, &kAdjustmentBindingHook};
}
template <size_t N>
constexpr CONTROLENTRY AdjustLabel(int id, const BINDINGDEF (&items)[N]) {
  return {id, static_cast<int>(N), items, CTL_LABEL, nullptr, nullptr, -1, -1, &kAdjustmentBindingHook};
}

const CONTROLENTRY kColourAdjustPage[] = {
    {1311, BIND(kApart), CTL_RADIO, nullptr, &kApartRadios, -1, -1, nullptr},
    {1317, BIND(kApart), CTL_RADIO, nullptr, &kApartRadios, -1, -1, nullptr},
    {1098, BIND(kKind), CTL_LIST, nullptr, &kDefaultListParams, -1, -1, nullptr},
    AdjustEdit(1094, kBrightness),
    AdjustEdit(1099, kSaturation),
    AdjustEdit(1103, kContrast),
    AdjustBar(1097, kBrightness, 1173, 444),
    AdjustBar(1101, kSaturation, 1106, 445),
    AdjustBar(1104, kContrast, 1107, 446),
    AdjustEdit(1095, kRed),
    AdjustEdit(1112, kGreen),
    AdjustEdit(1116, kBlue),
    AdjustBar(1117, kRed, 1174, 447),
    AdjustBar(1111, kGreen, 1110, 448),
    AdjustBar(1115, kBlue, 1114, 449),
    AdjustLabel(1153, kRed),
    AdjustLabel(1154, kGreen),
    AdjustLabel(1156, kBlue),
    AdjustLabel(1152, kRed),
    AdjustLabel(1155, kGreen),
    AdjustLabel(1157, kBlue),
    AdjustLabel(1147, kBrightness),
    AdjustLabel(1149, kSaturation),
    AdjustLabel(1151, kContrast),
    AdjustLabel(1146, kBrightness),
    AdjustLabel(1148, kSaturation),
    AdjustLabel(1150, kContrast),
    {1282, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, &kKeepEnabled},
};

const DWORD kColourAdjustHelp[] = {
    1282, 2205,  1317, 23500, 1311, 23500, 1098, 23500, 1100, 23500, 1173, 23500, 1146, 23500,
    1097, 23500, 1147, 23500, 1094, 23500, 1102, 23500, 1106, 23500, 1148, 23500, 1101, 23500,
    1149, 23500, 1099, 23500, 1105, 23500, 1107, 23500, 1150, 23500, 1104, 23500, 1151, 23500,
    1103, 23500, 1845, 23500, 1118, 2202,  1174, 2202,  1152, 2202,  1153, 2202,  1117, 2202,
    1095, 2202,  1119, 2202,  1110, 2202,  1110, 2202,  1110, 2202,  1111, 2202,  1112, 2202,
    1120, 2202,  1114, 2202,  1114, 2202,  1114, 2202,  1115, 2202,  1116, 2202,  1846, 2202,
    1090, 9003,  0,
};

}  // namespace

const DIALOGDESC kColourAdjustPageDesc{kColourAdjustPage, Rows(kColourAdjustPage), 13500, kColourAdjustHelp};
