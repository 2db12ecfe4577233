// The output page (dialog 2, template 12010): finishing, the separator
// sheet, the front cover and slip sheets, the image shift dialog, and an
// explanation of the control that has the focus.

#include <string>

#include "pages/page_rules.h"
#include "pages/pages.h"
#include "pictures/pictures.h"
#include "user/winuser.h"

namespace {

constexpr ITEMID kJobType = 413, kSeparatorSheet = 414;
constexpr LONG kFaxJob = 1;
constexpr int kExplanationEdit = 12034, kExplanationFrame = 12033, kDefaultsButton = 1090;
constexpr int kExplanationLimit = 128;
constexpr UINT IDS_EXPLAIN_OTHER = 12051;

// The explanation of each control; every other control has the page's.
struct EXPLANATION {
  int control;
  UINT text;
};
constexpr EXPLANATION kExplanations[] = {
    {1211, 12047},  {12012, 12040}, {12014, 12041}, {12018, 12042}, {12020, 12043},
    {12022, 12044}, {12028, 12046}, {12030, 12049}, {12032, 12050}, {12037, 12045},
};

// The page's control that has the focus (or holds the window that has it),
// 0 when the focus is elsewhere.
int FocusedControl(HWND page) {
  for (HWND w = GetFocus(); w != nullptr; w = GetParent(w))
    if (GetParent(w) == page) return GetDlgCtrlID(w);
  return 0;
}

void ShowExplanation(HWND page) {
  HWND edit = GetDlgItem(page, kExplanationEdit);
  if (edit == nullptr) return;
  const int focused = FocusedControl(page);
  UINT id = IDS_EXPLAIN_OTHER;
  for (const EXPLANATION& e : kExplanations)
    if (e.control == focused) id = e.text;
  const std::u16string text = ResourceText(id, kExplanationLimit);
  // Rewritten only when it changes: writing an edit's text is itself a
  // command of the page.
  WCHAR shown[kExplanationLimit + 2] = {};
  GetWindowTextW(edit, shown, kExplanationLimit + 2);
  if (text != shown) SetWindowTextW(edit, text.c_str());
}

// The explanation edit's own handler: it shows no setting, only the text.
LRESULT ExplanationProc(PAGECALL* call, UINT message, WPARAM, LPARAM, CONTROLROW*) {
  if (call != nullptr && (message == WM_INITDIALOG || message == UM_REFRESH || message == UM_BEFORERESTORE))
    ShowExplanation(call->window);
  return 0;
}

// A fax job is not finished: the explanation, its frame and the page's
// defaults button are usable only for the other job types.
LRESULT JobTypeEnableHook(PAGECALL* call, UINT, WPARAM, LPARAM, CONTROLROW*, DWORD) {
  if (call == nullptr) return 1;
  const BOOL enable = call->changesAllowed && ReadNumber(kJobType, call->pdm, call->ppd) != kFaxJob ? TRUE : FALSE;
  for (int id : {kExplanationEdit, kExplanationFrame, kDefaultsButton}) EnableWindow(GetDlgItem(call->window, id), enable);
  return 1;
}

// The separator sheet's title matters only with a separator sheet.
LRESULT SeparatorTitleHook(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row, DWORD) {
  const bool shown = call != nullptr && ReadNumber(kSeparatorSheet, call->pdm, call->ppd) != 0;
  return FollowRowVisibility(call, message, wParam, lParam, row, shown);
}

const CONTROLHOOK kJobTypeEnable{HOOK_REFRESH | HOOK_NOTIFY, 0, JobTypeEnableHook, 0};
const HOOKRECORD kJobTypeEnableRecord{0, &kJobTypeEnable};
const CONTROLHOOK kSeparatorTitle{HOOK_REFRESH | HOOK_NOTIFY, 0, SeparatorTitleHook, 0};
const HOOKRECORD kSeparatorTitleRecord{0, &kSeparatorTitle};

const SUBDIALOGDESC kImageShiftDialog{508, ImageShiftDlgProc, 17, -1};
const BUTTONPARAMS kImageShiftButton{BUTTON_SUBDIALOG, &kImageShiftDialog, 1};
// The title is written as it is typed, and may be emptied.
const EDITPARAMS kTitleEdit{EDIT_LIVE};

const BINDINGDEF kCollate[] = {B(334)};
const BINDINGDEF kJobOffset[] = {B(406)};
const BINDINGDEF kStaple[] = {B(407)};
const BINDINGDEF kSeparator[] = {B(kSeparatorSheet)};
const BINDINGDEF kOutputSetting[] = {B(426)};
const BINDINGDEF kFrontCover[] = {B(408)};
const BINDINGDEF kCoverTray[] = {B(409)};
const BINDINGDEF kSlipSheets[] = {B(273)};
const BINDINGDEF kSlipTray[] = {B(274)};
const BINDINGDEF kSlipKind[] = {B(396)};
const BINDINGDEF kSeparatorTitleText[] = {B(415)};
const BINDINGDEF kExplained[] = {Shown(406)};

const CONTROLENTRY kOutputPage[] = {
    {1031, BIND(kCollate), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1002, 0, nullptr, CTL_BUTTON, nullptr, &kImageShiftButton, -1, -1, &kKeepEnabled},
    {12012, BIND(kJobOffset), CTL_COMBO, nullptr, &kDefaultListParams, 12011, 12341, nullptr},
    {12014, BIND(kStaple), CTL_COMBO, nullptr, &kDefaultListParams, 12013, 12342, nullptr},
    {12018, BIND(kSeparator), CTL_COMBO, nullptr, &kDefaultListParams, 12017, 12343, nullptr},
    {12022, BIND(kOutputSetting), CTL_COMBO, nullptr, &kDefaultListParams, 12021, 12344, nullptr},
    {12037, BIND(kFrontCover), CTL_COMBO, nullptr, &kDefaultListParams, 12036, 12348, nullptr},
    {12028, BIND(kCoverTray), CTL_COMBO, nullptr, &kDefaultListParams, 12027, 12345, nullptr},
    {1211, BIND(kSlipSheets), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {12030, BIND(kSlipTray), CTL_COMBO, nullptr, &kDefaultListParams, 12029, 12346, nullptr},
    {12032, BIND(kSlipKind), CTL_COMBO, nullptr, &kDefaultListParams, 12031, 12347, nullptr},
    {1186, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, &kKeepEnabled},
    {12020, BIND(kSeparatorTitleText), CTL_EDIT, nullptr, &kTitleEdit, 12019, -1, &kSeparatorTitleRecord},
    {kExplanationEdit, BIND(kExplained), CTL_EDIT, ExplanationProc, nullptr, -1, -1, &kJobTypeEnableRecord},
    {1187, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, &kKeepEnabled},
};

const DWORD kOutputHelp[] = {12036, 22100, 12037, 22100, 12027, 22100, 12028, 22100, 1211,  22200,
                             12029, 22200, 12030, 22200, 12011, 22300, 12012, 22300, 1031,  22400,
                             12013, 22500, 12014, 22500, 1002,  22600, 1090,  9003,  0};

}  // namespace

const DIALOGDESC kOutputPageDesc{kOutputPage, Rows(kOutputPage), 12000, kOutputHelp};

INT_PTR OutputPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const INT_PTR answer = CommonPageProc(window, message, wParam, lParam, 2);
  // Every command of the page (a control taking the focus, a choice made)
  // may have moved the focus; the explanation's own text changes are not.
  const WORD code = HIWORD(wParam);
  if (message == WM_COMMAND && !(LOWORD(wParam) == kExplanationEdit && (code == EN_CHANGE || code == EN_UPDATE)))
    ShowExplanation(window);
  return answer;
}
