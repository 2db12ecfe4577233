// The image shift dialog (dialog 17, template 508): the binding edge, the
// margins of front and back pages in millimetres or inches with their
// ranges, and reducing the page instead of shifting it.

#include <string>

#include "commctrl/prsht.h"
#include "model/defaults.h"
#include "pages/page_rules.h"
#include "pages/pages.h"
#include "pictures/pictures.h"
#include "user/winuser.h"

namespace {

constexpr ITEMID kBindingEdge = 268, kFrontMargin = 269, kBackMargin = 270, kShiftUnit = 382;
constexpr LONG kInches = 1;
constexpr int kFrontRange = 1207, kBackRange = 1386, kUnitFrame = 1600;
constexpr UINT IDS_RANGE_SEPARATOR = 284, IDS_MILLIMETRES = 12801, IDS_INCHES = 12802;

bool IsRefresh(UINT message, LPARAM lParam) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  return message == UM_REFRESH || message == UM_BEFORERESTORE ||
         (message == WM_NOTIFY && hdr != nullptr && hdr->code == PSN_SETACTIVE);
}

bool Inches(const PAGECALL* call) { return ReadNumber(kShiftUnit, call->pdm, call->ppd) == kInches; }

UINT UnitText(const PAGECALL* call) { return Inches(call) ? IDS_INCHES : IDS_MILLIMETRES; }

// The range of the front margin (tenths of a millimetre) in the unit shown:
// "[10.0-30.0 mm]" or "[0.39-1.18 in]"; empty when the model gives none.
std::u16string MarginRangeText(PAGECALL* call) {
  ITEMBINDING margin{};
  margin.item = kFrontMargin;
  margin.list = SheetOptionList(PageContext(call->window), kFrontMargin);
  LONG low = 0, high = 0;
  if (GetOptionListKind(margin.list) != LISTKIND_RANGE || !BindingRange(&margin, &low, &high)) return u"";
  if (!Inches(call)) return FixedRangeText(low, high, 1, ResourceText(IDS_RANGE_SEPARATOR), ResourceText(IDS_MILLIMETRES));
  return FixedRangeText(MicronsToInchHundredths(low * 100), MicronsToInchHundredths(high * 100), 2,
                        ResourceText(IDS_RANGE_SEPARATOR), ResourceText(IDS_INCHES));
}

// Labels 1207 and 1386: the margins' range. Both matter only with a binding
// edge; the back pages' (1386) only when there are back pages.
LRESULT MarginRangeProc(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr || !IsRefresh(message, lParam)) return 0;
  const int id = row->entry->id;
  SetDlgItemTextW(call->window, id, MarginRangeText(call).c_str());
  const bool edge = ReadNumber(kBindingEdge, call->pdm, call->ppd) != 0;
  const bool backPages = call->pdm->dm.dmDuplex != DMDUP_SIMPLEX;
  const BOOL enable = call->changesAllowed && edge && (id == kFrontRange || backPages) ? TRUE : FALSE;
  EnableWindow(GetDlgItem(call->window, id), enable);
  if (id == kFrontRange) EnableWindow(GetDlgItem(call->window, kUnitFrame), enable);
  return 0;
}

// Labels 1208 and 1209: the unit beside each margin.
LRESULT UnitLabelProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call != nullptr && IsRefresh(message, lParam))
    SetDlgItemTextW(call->window, row->entry->id, ResourceText(UnitText(call)).c_str());
  return LabelCtlProc(call, message, wParam, lParam, row);
}

const int kUnitButtons[] = {1601, 1602};
const RADIOPARAMS kUnitRadios{2, kUnitButtons};
// The margins take a point and the places of the unit shown.
const EDITPARAMS kMarginEdit{EDIT_NUMBER | EDIT_DECIMAL | EDIT_WITH_SPIN, 1, 6};

const BINDINGDEF kEdge[] = {B(kBindingEdge)};
const BINDINGDEF kReduce[] = {B(271)};
const BINDINGDEF kUnit[] = {B(kShiftUnit)};
const BINDINGDEF kFront[] = {B(kFrontMargin)};
const BINDINGDEF kBack[] = {B(kBackMargin)};
const BINDINGDEF kPaperChecks[] = {B(334), B(263), B(7), B(16), B(267), B(260), B(275), B(335), B(273)};

const CONTROLENTRY kImageShiftDialog[] = {
    {1006, BIND(kEdge), CTL_COMBO, nullptr, &kDefaultListParams, -1, -1, nullptr},
    {1201, BIND(kReduce), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1601, BIND(kUnit), CTL_RADIO, nullptr, &kUnitRadios, -1, -1, nullptr},
    {1602, BIND(kUnit), CTL_RADIO, nullptr, &kUnitRadios, -1, -1, nullptr},
    {12140, BIND(kFront), CTL_EDIT, nullptr, &kMarginEdit, 1202, 456, nullptr},
    {12141, BIND(kBack), CTL_EDIT, nullptr, &kMarginEdit, 1203, 457, nullptr},
    {1029, BIND(kFront), CTL_SPIN, nullptr, nullptr, -1, -1, nullptr},
    {1206, BIND(kBack), CTL_SPIN, nullptr, nullptr, -1, -1, nullptr},
    {1208, BIND(kFront), CTL_LABEL, UnitLabelProc, nullptr, -1, -1, nullptr},
    {1209, BIND(kBack), CTL_LABEL, UnitLabelProc, nullptr, -1, -1, nullptr},
    {1199, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, nullptr},
    {1205, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, nullptr},
    {kFrontRange, 0, nullptr, CTL_NONE, MarginRangeProc, nullptr, -1, -1, nullptr},
    {kBackRange, 0, nullptr, CTL_NONE, MarginRangeProc, nullptr, -1, -1, nullptr},
    {-1, BIND(kPaperChecks), CTL_NONE, nullptr, nullptr, -1, -1, nullptr},
};

const DWORD kImageShiftHelp[] = {1199, 1504,  1205,  1504,  1200, 22600, 1006, 22600, 1201, 22600, 1600,
                                 22600, 1601, 22600, 1602,  22600, 1202, 22600, 12140, 22600, 1029, 22600,
                                 1208, 22600, 1203, 22600,  12141, 22600, 1206, 22600, 1209, 22600, 1207,
                                 22600, 1386, 22600, 1092,  9001,  1091, 9002, 1090, 9003, 1341, 9004, 0};

}  // namespace

const DIALOGDESC kImageShiftDlgDesc{kImageShiftDialog, Rows(kImageShiftDialog), 12600, kImageShiftHelp};
