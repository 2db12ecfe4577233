// The image page (dialog 1, template 505): colour mode, print quality, the
// colour correction with the setting it works with, image adjustment, and
// the four buttons that open the colour sheet on each of its pages.

#include "commctrl/prsht.h"
#include "pages/pages.h"
#include "pictures/pictures.h"

namespace {

constexpr ITEMID kColourCorrection = 333, kIcmIntent = 23, kColourPreset = 277, kEmptyBinding = 0x800B;
constexpr ITEMID kJobType = 413, kGrayscaleAll = 1063;
constexpr LONG kFax = 1;
constexpr int kDefaultsButton = 1090;

// The setting that goes with a colour correction: the presets (2), the
// colour matching's rendering intent (3), none for the others.
ITEMID CorrectionPartner(LONG correction) {
  return correction == 2 ? kColourPreset : correction == 3 ? kIcmIntent : kEmptyBinding;
}

// Makes the row's binding of `item` its current one; a row without that
// binding keeps the one it has.
bool SelectBinding(CONTROLROW* row, ITEMID item) {
  for (int b = 0; b < row->bindingCount; ++b) {
    if (row->bindings[b].item != item) continue;
    SetCurrentBinding(row, b);
    return true;
  }
  return false;
}

// The rows of the colour correction follow it: list 1224 shows the choices
// of the setting that goes with the correction, or nothing (its label
// emptied) when no setting does. Combo 1093 binds the correction alone and
// so keeps its one binding.
LRESULT CorrectionBindingHook(PAGECALL* call, UINT, WPARAM, LPARAM, CONTROLROW* row, DWORD) {
  if (call == nullptr) return 1;
  SelectBinding(row, CorrectionPartner(ReadNumber(kColourCorrection, call->pdm, call->ppd)));
  return 1;
}
const CONTROLHOOK kCorrectionBinding{HOOK_REFRESH | HOOK_NOTIFY, 0, CorrectionBindingHook, 0};
const HOOKRECORD kCorrectionBindingHook{0, &kCorrectionBinding};

// The page's defaults button is usable while the job is not a fax and the
// printer does not print everything in gray.
LRESULT JobTypeEnableHook(PAGECALL* call, UINT, WPARAM, LPARAM, CONTROLROW*, DWORD) {
  if (call == nullptr) return 1;
  const bool enabled = ReadNumber(kJobType, call->pdm, call->ppd) != kFax &&
                       ReadNumber(kGrayscaleAll, call->pdm, call->ppd) != 1;
  EnableWindow(GetDlgItem(call->window, kDefaultsButton), enabled ? TRUE : FALSE);
  return 1;
}
const CONTROLHOOK kJobTypeEnable{HOOK_REFRESH | HOOK_NOTIFY, 0, JobTypeEnableHook, 0};
const HOOKRECORD kJobTypeEnableHook{0, &kJobTypeEnable};

bool IsSetActive(LPARAM lParam) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  return hdr != nullptr && hdr->code == PSN_SETACTIVE;
}

// Edit 1086 shows the value the colour correction works with: the
// correction itself (1 and 4), the preset (2) or the rendering intent (3);
// nothing for any other correction. It only shows: nothing typed or left in
// it is written.
LRESULT CorrectionValueProc(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr || !(message == UM_REFRESH || (message == WM_NOTIFY && IsSetActive(lParam)))) return 0;
  const LONG correction = ReadNumber(kColourCorrection, call->pdm, call->ppd);
  const ITEMID shown = correction == 1 || correction == 4 ? kColourCorrection : CorrectionPartner(correction);
  if (shown == kEmptyBinding || !SelectBinding(row, shown)) {
    SetDlgItemTextW(call->window, row->entry->id, u"");
    return 0;
  }
  return EditCtlProc(call, UM_REFRESH, 0, 0, row);
}

// The colour sheet: its pages in order; each button starts it on its own.
const NESTEDPAGEDESC kColourSheet[] = {
    {506, ColorAdjustPageProc, 15, -1, 0},
    {512, ColorBalancePageProc, -1, -1, 0},
    {507, IcmPageProc, -1, -1, 0},
    {504, ImageOptionsPageProc, 16, -1, 0},
};
constexpr int kColourSheetPages = static_cast<int>(sizeof kColourSheet / sizeof kColourSheet[0]);
const BUTTONPARAMS kOpenColourAdjustment{BUTTON_NESTED, kColourSheet, kColourSheetPages, 506};
const BUTTONPARAMS kOpenColourBalance{BUTTON_NESTED, kColourSheet, kColourSheetPages, 512};
const BUTTONPARAMS kOpenColourMatching{BUTTON_NESTED, kColourSheet, kColourSheetPages, 507};
const BUTTONPARAMS kOpenImageOptions{BUTTON_NESTED, kColourSheet, kColourSheetPages, 504};

const BINDINGDEF kColourMode[] = {B(275)};
const BINDINGDEF kNeutralTolerance[] = {B(516)};
const BINDINGDEF kImageAdjustment[] = {B(322)};
const BINDINGDEF kPrintQuality[] = {B(276)};
const BINDINGDEF kCorrection[] = {B(kColourCorrection)};
const BINDINGDEF kCorrectionPartner[] = {Shown(kEmptyBinding), B(kIcmIntent), B(kColourPreset)};
const BINDINGDEF kCorrectionValue[] = {B(kColourCorrection), B(kIcmIntent), B(kColourPreset)};

const CONTROLENTRY kImagePage[] = {
    {1079, BIND(kColourMode), CTL_COMBO, nullptr, &kDefaultListParams, 1075, 470, nullptr},
    {1842, BIND(kNeutralTolerance), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1961, BIND(kImageAdjustment), CTL_LIST, nullptr, &kDefaultListParams, 1960, 401, nullptr},
    {1080, BIND(kPrintQuality), CTL_COMBO, nullptr, &kDefaultListParams, 1077, 450, nullptr},
    {1093, BIND(kCorrection), CTL_COMBO, nullptr, &kDefaultListParams, 1082, 12783, &kCorrectionBindingHook},
    {1224, BIND(kCorrectionPartner), CTL_LIST, nullptr, &kDefaultListParams, 1084, 439, &kCorrectionBindingHook},
    {1086, BIND(kCorrectionValue), CTL_EDIT, CorrectionValueProc, nullptr, -1, -1, &kJobTypeEnableHook},
    {1087, 0, nullptr, CTL_BUTTON, nullptr, &kOpenColourAdjustment, -1, -1, &kKeepEnabled},
    {1091, 0, nullptr, CTL_BUTTON, nullptr, &kOpenColourBalance, -1, -1, &kKeepEnabled},
    {1088, 0, nullptr, CTL_BUTTON, nullptr, &kOpenColourMatching, -1, -1, &kKeepEnabled},
    {1089, 0, nullptr, CTL_BUTTON, nullptr, &kOpenImageOptions, -1, -1, &kKeepEnabled},
    {1285, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, nullptr},
    {1830, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, nullptr},
};

// The context help of the page's controls. The pairs of 1084 and 1224 are
// pointed at the topic of the current correction when help is asked for.
const DWORD kImageHelp[] = {
    1285, 2107,  1329, 2108,  1342, 2108,  1086, 2108,  1075, 23100, 1079, 23100, 1801, 2103,
    1960, 23400, 1961, 23400, 1830, 23400, 1842, 23100, 1825, 2112,  1084, 23320, 1224, 23320,
    1971, 2104,  1800, 2104,  1087, 23500, 1088, 23700, 1089, 23800, 1090, 9003,  1077, 23200,
    1080, 23200, 1082, 23300, 1093, 23300, 1091, 23600, 0,
};

}  // namespace

const DIALOGDESC kImagePageDesc{kImagePage, Rows(kImagePage), 13000, kImageHelp};
