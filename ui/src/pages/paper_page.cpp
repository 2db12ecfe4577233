// The paper page (dialog 0, template 101): its control table in dispatch
// order, its help pairs and the rules of single controls: the zoom that
// follows the paper and output sizes, the zoom range, the dimensions of the
// custom sizes in the paper combos, the version button, the job types'
// buttons and what the fax job type disables.

#include <algorithm>
#include <cstdio>
#include <string>

#include "commctrl/prsht.h"
#include "constraints/constraint_engine.h"
#include "controls/change_marks.h"
#include "kernel/global_memory.h"
#include "model/custom_forms.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "pages/pages.h"
#include "pictures/pictures.h"
#include "printer_query/printer_query.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user/winuser.h"

namespace {

constexpr ITEMID kPaperSizeItem = 8, kOutputSizeItem = 261, kManualZoomItem = 262, kZoomItem = 332;
constexpr ITEMID kSlipSheetsItem = 273, kJobTypeItem = 413;
constexpr ITEMID kCustomWidthItem = 1033, kCustomLengthItem = 1038;
constexpr LONG kFirstCustomSize = 262, kLastCustomSize = 266, kSameAsPaper = 267, kFaxJob = 1;
constexpr UINT IDS_RANGE_SEPARATOR = 284, IDS_SIZE_SEPARATOR = 5010, IDS_MILLIMETRES = 12801;
constexpr int kPaperSizeCombo = 1006, kOutputSizeCombo = 1008;
constexpr int kLayoutButton = 1004, kLayoutNote = 12005, kCopiesLabel = 1327;
constexpr DWORD kNoHelp = 0xFFFFFFFF;

const NMHDR* Notification(UINT message, LPARAM lParam) {
  return message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
}

// The page is shown, or a change refreshes it.
bool IsRefresh(UINT message, LPARAM lParam) {
  const NMHDR* hdr = Notification(message, lParam);
  return message == UM_REFRESH || (hdr != nullptr && hdr->code == PSN_SETACTIVE);
}

std::u16string Number(LONG n) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(n));
  return std::u16string(digits, digits + (length > 0 ? length : 0));
}

std::u16string Resource(UINT id) {
  WCHAR text[64] = {};
  LoadStringW(ResourceLibrary(), id, text, 64);
  return text;
}

std::u16string FirstLine(LPCWSTR text) {
  std::u16string line = text != nullptr ? text : u"";
  return line.substr(0, line.find(u'\n'));
}

bool IsCustomSize(LONG paper) { return paper >= kFirstCustomSize && paper <= kLastCustomSize; }

// ---- Zoom -------------------------------------------------------------------

// The papers of the zoom table: their series and size step.
struct TABLEPAPER {
  LONG paper;  // the paper code of items 8 and 261
  char series;
  int step;
};
constexpr TABLEPAPER kTablePapers[] = {{8, 'A', 3}, {9, 'A', 4}, {11, 'A', 5}, {12, 'B', 4}, {13, 'B', 5}};
// Percent by the series of paper and output (A to A or B to B, A to B, B to
// A) and the step of the paper less that of the output, -2 to 2.
constexpr LONG kZoomTable[3][5] = {{50, 70, 100, 141, 200}, {61, 86, 122, 173, 243}, {40, 58, 81, 115, 163}};

const TABLEPAPER* TablePaper(LONG paper) {
  for (const TABLEPAPER& p : kTablePapers)
    if (p.paper == paper) return &p;
  return nullptr;
}

bool TableZoom(LONG paper, LONG output, LONG* zoom) {
  const TABLEPAPER* from = TablePaper(paper);
  const TABLEPAPER* to = TablePaper(output);
  if (from == nullptr || to == nullptr) return false;
  const int row = from->series == to->series ? 0 : from->series == 'A' ? 1 : 2;
  *zoom = kZoomTable[row][from->step - to->step + 2];
  return true;
}

// The printable size of a paper of item 8 or 261: the model paper's size, or
// a custom size's stored size, less the margins of its paper record. It may
// come out 0 or less. False when the model has no paper record for it.
bool UsableSize(MODELDB* model, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, ITEMID item, LONG paper, LONG* width,
                LONG* length) {
  const ITEMVALUE value =
      item == kPaperSizeItem ? ItemShort(static_cast<SHORT>(paper)) : ItemWord(static_cast<WORD>(paper));
  MODELREC* record = nullptr;
  int error = 0;
  if (!ReadPaperRecordForValue(model, item, &value, &record, &error) || record == nullptr) return false;
  const MODELPAIR* size = GetPaperRecordSize(record);
  const MODELPAIR* margins = GetPaperRecordMargins(record);
  bool ok = size != nullptr && margins != nullptr;
  if (ok) {
    LONG w = size->a, l = size->b;
    if (IsCustomSize(paper)) {
      const auto k = static_cast<ITEMID>(paper - kFirstCustomSize);
      w = ReadNumber(static_cast<ITEMID>(kCustomWidthItem + k), pdm, ppd, &ok);
      l = ReadNumber(static_cast<ITEMID>(kCustomLengthItem + k), pdm, ppd, &ok);
    }
    *width = w - margins[0].a - margins[1].a;
    *length = l - margins[0].b - margins[1].b;
  }
  FreePaperRecord(&record);
  return ok;
}

// The zoom that fits the paper onto the output paper; false when the sizes
// give none (the output is the paper itself, or a size cannot be read or has
// no printable width or length).
bool ComputedZoom(MODELDB* model, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, LONG* zoom) {
  const LONG paper = ReadNumber(kPaperSizeItem, pdm, ppd);
  const LONG output = ReadNumber(kOutputSizeItem, pdm, ppd);
  if (TableZoom(paper, output, zoom)) return true;
  if (output == kSameAsPaper) return false;
  LONG paperWidth = 0, paperLength = 0, outputWidth = 0, outputLength = 0;
  if (!UsableSize(model, pdm, ppd, kPaperSizeItem, paper, &paperWidth, &paperLength) ||
      !UsableSize(model, pdm, ppd, kOutputSizeItem, output, &outputWidth, &outputLength))
    return false;
  // Margins as large as the paper, or a custom size of 0, leave nothing to
  // divide by.
  if (paperWidth <= 0 || paperLength <= 0 || outputWidth <= 0 || outputLength <= 0) return false;
  *zoom = std::min(outputWidth * 100 / paperWidth, outputLength * 100 / paperLength);
  return true;
}

bool DefaultZoom(MODELDB* model, LONG* zoom) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  if (GetItemDefault(model, kZoomItem, &type, &size, &value) != DEFAULT_OK) return false;
  *zoom = ReadValueAsInt(type, &value);
  FreeItemDefault(kZoomItem, value, type);
  return true;
}

// The zoom edit is the user's while the manual zoom is on: turning it on
// starts it at the model's zoom. Otherwise it is read-only and shows the
// zoom that fits the paper onto the output paper.
void ApplyZoomRule(PAGECALL* call, CONTROLROW* row) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE manual{};
  if (GetItemValue(kManualZoomItem, call->pdm, call->ppd, &type, &size, &manual) != ITEM_OK ||
      type != ITEMTYPE_BOOL)
    return;
  HWND edit = GetDlgItem(call->window, row->entry->id);
  ITEMBINDING* zoom = CurrentBinding(row);
  MODELDB* model = PageModel(call->window);
  if (edit == nullptr || zoom == nullptr || model == nullptr) return;
  const bool wasReadOnly = (static_cast<DWORD>(GetWindowLongW(edit, GWL_STYLE)) & ES_READONLY) != 0;
  LONG value = 0;
  if (ReadValueAsInt(type, &manual) == 1) {
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
    if (!wasReadOnly || !DefaultZoom(model, &value)) return;
  } else {
    SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    if (!ComputedZoom(model, call->pdm, call->ppd, &value) && !DefaultZoom(model, &value)) return;
  }
  // A sheet that allows no changes shows the zoom as it is.
  if (!call->changesAllowed) return;
  // A computed zoom the printer does not take becomes the nearest it takes.
  LONG low = 0, high = 0;
  if (GetOptionListKind(zoom->list) == LISTKIND_RANGE && BindingRange(zoom, &low, &high) && low <= high)
    value = std::clamp(value, low, high);
  const ITEMVALUE v = ItemLong(value);
  WORD* changed = nullptr;
  // The edit then shows what was written.
  if (ApplyChange(call, zoom, ITEMTYPE_I32, &v, &changed) == CHANGE_DONE) ReadBindings(call->window, row, 1);
  FreeItemIdList(changed);
}

LRESULT ZoomEditProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call != nullptr && IsRefresh(message, lParam)) ApplyZoomRule(call, row);
  return EditCtlProc(call, message, wParam, lParam, row);
}

// "[low-high %]" of a zoom the model gives as a range, else nothing.
std::u16string ZoomRangeText(PAGECALL* call) {
  const OPTIONLIST* list = SheetOptionList(PageContext(call->window), kZoomItem);
  const WORD kind = GetOptionListKind(list);
  if ((kind != LISTKIND_RANGE && kind != LISTKIND_TEXT) || GetOptionCount(list) < 2) return u"";
  const OPTIONENTRY* low = GetOptionEntry(list, 0);
  const OPTIONENTRY* high = GetOptionEntry(list, 1);
  return u"[" + Number(ReadValueAsInt(low->type, &low->value)) + Resource(IDS_RANGE_SEPARATOR) +
         Number(ReadValueAsInt(high->type, &high->value)) + u" %]";
}

LRESULT ZoomRangeProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call != nullptr && IsRefresh(message, lParam))
    SetDlgItemTextW(call->window, row->entry->id, ZoomRangeText(call).c_str());
  return LabelCtlProc(call, message, wParam, lParam, row);
}

// ---- Custom sizes in the paper combos -----------------------------------------

// While the page is shown the custom sizes of the paper combos read
// "name (width x length mm)" with their stored dimensions. The lines are the
// sheet's own (UISTATE table 0 for the paper, 1 for the output paper); the
// option lists, which other pages and sheets share, keep the model's texts.
int CustomSizeTable(const CONTROLROW* row) {
  return row->entry->id == kPaperSizeCombo ? 0 : row->entry->id == kOutputSizeCombo ? 1 : -1;
}

void DropCustomSizeLines(UISTATE* ui, int table) {
  for (LPWSTR& line : ui->customSizeLines[table]) {
    if (line != nullptr) GlobalFree(line);
    line = nullptr;
  }
}

void KeepCustomSizeLines(PAGECALL* call, CONTROLROW* row, UISTATE* ui, int table) {
  DropCustomSizeLines(ui, table);
  const OPTIONLIST* list = CurrentOptionList(row);
  for (WORD n = 0; n < GetOptionCount(list); ++n) {
    const OPTIONENTRY* e = GetOptionEntry(list, n);
    const LONG paper = ReadValueAsInt(e->type, &e->value);
    PAPERMATCH match{};
    if (!IsCustomSize(paper) || !MatchPaperToForm(static_cast<SHORT>(paper), call->ppd, &match)) continue;
    const std::u16string name = match.name != nullptr && match.name[0] != u'\0' ? match.name : FirstLine(e->text);
    const std::u16string line = name + u" (" + Number(static_cast<WORD>(match.width) / 10) +
                                Resource(IDS_SIZE_SEPARATOR) + Number(static_cast<WORD>(match.length) / 10) +
                                Resource(IDS_MILLIMETRES) + u")";
    FreePaperMatch(&match);
    auto* kept = static_cast<LPWSTR>(GlobalAlloc(GMEM_FIXED, (line.size() + 1) * sizeof(WCHAR)));
    if (kept == nullptr) continue;
    std::copy(line.c_str(), line.c_str() + line.size() + 1, kept);
    ui->customSizeLines[table][paper - kFirstCustomSize] = kept;
  }
}

bool CustomSizeLine(PAGECALL* call, CONTROLROW* row, const OPTIONENTRY* option, std::u16string* line) {
  UISTATE* ui = PageUiState(call->window);
  const int table = CustomSizeTable(row);
  const LONG paper = ReadValueAsInt(option->type, &option->value);
  if (ui == nullptr || table < 0 || !IsCustomSize(paper)) return false;
  LPCWSTR kept = ui->customSizeLines[table][paper - kFirstCustomSize];
  if (kept == nullptr) return false;
  *line = kept;
  return true;
}

LRESULT CustomSizeComboProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  const NMHDR* hdr = Notification(message, lParam);
  UISTATE* ui = call != nullptr ? PageUiState(call->window) : nullptr;
  const int table = CustomSizeTable(row);
  if (hdr != nullptr && ui != nullptr && table >= 0) {
    if (hdr->code == PSN_SETACTIVE) KeepCustomSizeLines(call, row, ui, table);
    else if (hdr->code == PSN_KILLACTIVE || hdr->code == PSN_RESET || hdr->code == PSN_APPLY)
      DropCustomSizeLines(ui, table);
  }
  return ComboCtlProc(call, message, wParam, lParam, row);
}

// ---- Buttons ------------------------------------------------------------------

const SUBDIALOGDESC kVersionDlg{510, VersionDlgProc, 12, -1};
const SUBDIALOGDESC kVersionMonitorDlg{511, Version2DlgProc, 13, -1};
const SUBDIALOGDESC kPaperOptionsDlg{519, PaperOptionsDlgProc, 24, -1};
const SUBDIALOGDESC kLayoutDlg{408, LayoutDlgProc, 18, -1};
const SUBDIALOGDESC kSlipSheetsDlg{509, OutputOptionsDlgProc, 14, -1};
const SUBDIALOGDESC kCoverDlg{12420, CoverDlgProc, 23, -1};
// The debug-flags dialog has its own procedure and no control table.
const SUBDIALOGDESC kDebugDlg{531, DebugFlagsDlgProc, -1, -1};

const BUTTONPARAMS kVersionButton{BUTTON_SUBDIALOG, &kVersionDlg, 1};
const BUTTONPARAMS kVersionMonitorButton{BUTTON_SUBDIALOG, &kVersionMonitorDlg, 1};
const BUTTONPARAMS kPaperOptionsButton{BUTTON_SUBDIALOG, &kPaperOptionsDlg, 1};
const BUTTONPARAMS kLayoutButtonParams{BUTTON_SUBDIALOG, &kLayoutDlg, 1};
const BUTTONPARAMS kSlipSheetsButton{BUTTON_SUBDIALOG, &kSlipSheetsDlg, 1};
const BUTTONPARAMS kCoverButton{BUTTON_SUBDIALOG, &kCoverDlg, 1};
const BUTTONPARAMS kDebugButton{BUTTON_SUBDIALOG, &kDebugDlg, 1};
const BUTTONPARAMS kPlainButton{BUTTON_PLAIN};

// The version dialog names the document monitor too when its page is shown.
LRESULT VersionButtonProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
    return ButtonCtlProc(call, message, wParam, lParam, row);
  const UISTATE* ui = PageUiState(call->window);
  const BUTTONPARAMS* open = ui != nullptr && ui->monitorPage == 1 ? &kVersionMonitorButton : &kVersionButton;
  return OpenDialogFor(call, open) != 0 ? 0 : 1;
}

// Buttons 12002-12004 open the settings of job types 2-4: each is there only
// while its job type is chosen.
LRESULT ShowForJobType(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW* row, DWORD jobType) {
  if (call == nullptr || !IsRefresh(message, lParam)) return 1;
  const bool shown = ReadNumber(kJobTypeItem, call->pdm, call->ppd) == static_cast<LONG>(jobType);
  HWND button = GetDlgItem(call->window, row->entry->id);
  ShowWindow(button, shown ? SW_SHOW : SW_HIDE);
  EnableWindow(button, shown && call->changesAllowed ? TRUE : FALSE);
  return 1;
}
const CONTROLHOOK kJobType2Hook{HOOK_REFRESH | HOOK_NOTIFY, 0, ShowForJobType, 2};
const CONTROLHOOK kJobType3Hook{HOOK_REFRESH | HOOK_NOTIFY, 0, ShowForJobType, 3};
const CONTROLHOOK kJobType4Hook{HOOK_REFRESH | HOOK_NOTIFY, 0, ShowForJobType, 4};
const HOOKRECORD kJobType2{0, &kJobType2Hook};
const HOOKRECORD kJobType3{0, &kJobType3Hook};
const HOOKRECORD kJobType4{0, &kJobType4Hook};

// A fax has no page layout and no copies: the layout button and the copies'
// label are disabled while the job type is fax; the label also while slip
// sheets are on.
LRESULT JobTypeEnable(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW* row, DWORD) {
  if (call == nullptr || !IsRefresh(message, lParam)) return 1;
  const bool enabled = call->changesAllowed && ReadNumber(kJobTypeItem, call->pdm, call->ppd) != kFaxJob;
  const bool slipSheets = ReadNumber(kSlipSheetsItem, call->pdm, call->ppd) != 0;
  EnableWindow(GetDlgItem(call->window, row->entry->id), enabled ? TRUE : FALSE);
  if (row->entry->labelId != -1) EnableWindow(GetDlgItem(call->window, row->entry->labelId), enabled ? TRUE : FALSE);
  EnableWindow(GetDlgItem(call->window, kLayoutNote), enabled ? TRUE : FALSE);
  EnableWindow(GetDlgItem(call->window, kCopiesLabel), enabled && !slipSheets ? TRUE : FALSE);
  return 1;
}
const CONTROLHOOK kJobTypeEnableHook{HOOK_REFRESH | HOOK_NOTIFY, 0, JobTypeEnable, 0};
const HOOKRECORD kJobTypeEnable{0, &kJobTypeEnableHook};

// The combos whose settings other buttons' markers count: the image shift
// (1002) follows the orientation, the duplex and the pages per sheet, the
// page layout (1004) the pages per sheet, the slip sheets (1001) the binding.
const CONTROLHOOK kMarkShiftAndLayoutHook{HOOK_REFRESH | HOOK_NOTIFY, 0, RefreshChangeMarks, MarksOf(1002, 1004)};
const CONTROLHOOK kMarkShiftHook{HOOK_REFRESH | HOOK_NOTIFY, 0, RefreshChangeMarks, MarksOf(1002)};
const CONTROLHOOK kMarkSlipSheetsHook{HOOK_REFRESH | HOOK_NOTIFY, 0, RefreshChangeMarks, MarksOf(1001)};
const HOOKRECORD kMarkShiftAndLayout{0, &kMarkShiftAndLayoutHook};
const HOOKRECORD kMarkShift{0, &kMarkShiftHook};
const HOOKRECORD kMarkSlipSheets{0, &kMarkSlipSheetsHook};

// ---- The table ------------------------------------------------------------------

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
const LISTPARAMS kCustomSizeList{1, 0, 0, 4, CustomSizeLine};

const CONTROLENTRY kPaperPage[] = {
    {1184, BIND(kZoomOn), CTL_CHECK, nullptr, nullptr, 1184, 424, nullptr},
    {1010, BIND(kZoom), CTL_EDIT, ZoomEditProc, nullptr, -1, -1, nullptr},
    {1177, BIND(kZoomOn), CTL_LABEL, ZoomRangeProc, nullptr, -1, -1, nullptr},
    {1185, BIND(kZoomOn), CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {1011, BIND(kCopies), CTL_EDIT, nullptr, &kCopiesEdit, 1327, -1, nullptr},
    {1029, BIND(kCopies), CTL_SPIN, nullptr, nullptr, -1, -1, nullptr},
    {1006, BIND(kPaperSize), CTL_COMBO, CustomSizeComboProc, &kCustomSizeList, 1174, 425, nullptr},
    {1008, BIND(kOutputSize), CTL_COMBO, CustomSizeComboProc, &kCustomSizeList, 1175, 426, nullptr},
    {1007, BIND(kPagesPerSheet), CTL_COMBO, nullptr, &kDefaultListParams, 1176, 427, &kMarkShiftAndLayout},
    {1495, BIND(kFitToPage), CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {1009, BIND(kOrientation), CTL_COMBO, nullptr, &kDefaultListParams, 1178, 428, &kMarkShift},
    {1012, BIND(kDuplex), CTL_COMBO, nullptr, &kDefaultListParams, 1179, 429, &kMarkShift},
    {1013, BIND(kOutputBin), CTL_COMBO, nullptr, &kDefaultListParams, 1180, 430, nullptr},
    {1015, BIND(kPaperType), CTL_COMBO, nullptr, &kDefaultListParams, 1181, 431, nullptr},
    {1016, BIND(kInputTray), CTL_COMBO, nullptr, &kDefaultListParams, 1182, 432, nullptr},
    {1017, BIND(kBinding), CTL_COMBO, nullptr, &kDefaultListParams, 1183, 433, &kMarkSlipSheets},
    {1000, 0, nullptr, CTL_BUTTON, VersionButtonProc, &kVersionButton, -1, -1, &kKeepEnabled},
    {1003, 0, nullptr, CTL_BUTTON, nullptr, &kPaperOptionsButton, 1003, -1, &kKeepEnabled},
    {kLayoutButton, 0, nullptr, CTL_BUTTON, nullptr, &kLayoutButtonParams, -1, -1, &kJobTypeEnable},
    {1001, 0, nullptr, CTL_BUTTON, nullptr, &kSlipSheetsButton, -1, -1, &kKeepEnabled},
    {1482, 0, nullptr, CTL_PICTURE, PageBitmapHandler, nullptr, -1, -1, nullptr},
    {1187, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, &kKeepEnabled},
    {1186, 0, nullptr, CTL_NONE, PictureControlHandler, nullptr, -1, -1, &kKeepEnabled},
    {-1, BIND(kPaperChecks), CTL_NONE, nullptr, nullptr, -1, -1, nullptr},
    {1079, BIND(kColourMode), CTL_COMBO, nullptr, &kDefaultListParams, 1075, 470, nullptr},
    {12001, BIND(kJobType), CTL_COMBO, nullptr, &kDefaultListParams, 12000, 12340, nullptr},
    {12002, 0, nullptr, CTL_BUTTON, nullptr, &kPlainButton, -1, -1, &kJobType2},
    {12003, 0, nullptr, CTL_BUTTON, nullptr, &kPlainButton, -1, -1, &kJobType3},
    {12004, 0, nullptr, CTL_BUTTON, nullptr, &kPlainButton, -1, -1, &kJobType4},
    {12428, 0, nullptr, CTL_BUTTON, nullptr, &kCoverButton, -1, -1, &kKeepEnabled},
    {12155, 0, nullptr, CTL_BUTTON, PrinterQueryButtonProc, &kPlainButton, -1, -1, nullptr},
    {1653, 0, nullptr, CTL_BUTTON, nullptr, &kDebugButton, -1, -1, &kKeepEnabled},
};

const DWORD kPaperHelp[] = {
    1186,  1117,  1187,  1118,  1650,  1117,  1327,  21150, 1011,  21150, 1029, 21150, 1174,  21200, 1006,  21200,
    1175,  21250, 1008,  21250, 1184,  21300, 1177,  21300, 1010,  21300, 1185, 21300, 1176,  21500, 1007,  21500,
    1178,  21350, 1009,  21350, 1179,  21550, 1012,  21550, 1180,  21600, 1013, 21600, 1031,  22400, 1182,  21650,
    1016,  21650, 1183,  21700, 1017,  21700, 1495,  21450, 1075,  21050, 1079, 21050, 1840,  1120,  1001,  1114,
    1002,  22600, 1004,  21800, 1000,  1116,  1090,  9003,  1482,  kNoHelp, 12000, 21100, 12001, 21100, 12002, 21102,
    12003, 21104, 12004, 21106, 1003,  21400, 12155, 21750, 12428, 21900, 0,     0,
};

}  // namespace

const DIALOGDESC kPaperPageDesc{kPaperPage, Rows(kPaperPage), 11000, kPaperHelp};
