// Change markers and their tooltips: the marker table, the test whether a
// setting counts as changed from the model's default, the marker windows
// (children of their pages, kept in the sheet's UISTATE) and the text of the
// tips that list a control's changed settings.

#include "controls/change_marks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "constraints/message_format.h"
#include "gdi/dc_draw.h"
#include "model/custom_forms.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user/winuser.h"
#include "win/winspool.h"

namespace {

constexpr UINT IDS_OPEN = 282, IDS_CLOSE = 283;
// The names of the colour profiles, settings of the driver's own that a
// model does not name.
constexpr UINT IDS_TEXT_PROFILE = 383, IDS_IMAGE_PROFILE = 384;
constexpr ITEMID kTextProfile = 315, kImageProfile = 314;
constexpr int kMarkMargin = 2;   // pixels around the control
constexpr int kTipChars = 80;    // the tooltip's text buffer, its terminator included
constexpr int kMaxItems = 30;

struct CHANGEMARK {
  int control;
  int dialog;
  ITEMID items[kMaxItems];  // ended by 0
};

// Rows in table order; the index of a row is its place in the sheet's
// UISTATE::changeMarks.
const CHANGEMARK kChangeMarks[CHANGE_MARK_ROWS] = {
    {12428, 0, {432}},
    {1004, 0, {341}},
    {1002, 2, {268}},
    {1087, 1, {284, 281, 282, 283, 288, 285, 286, 287, 292, 289, 290, 291, 387, 384, 385, 386, 391, 388, 389, 390,
               395, 392, 393, 394}},
    {1088, 1, {308, 309, 310, 315}},
    {1089, 1, {513, 512, 515, 544}},
    {1065, 6, {1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1043, 1044, 1045, 1046, 1047}},
    {12150, 7, {1093}},
    {1003, 0, {335, 260}},
};

// The controls of pages 0 and 1 whose tip lists their changed settings.
struct TIPCONTROL {
  int dialog;
  int control;
};
constexpr TIPCONTROL kTipControls[] = {{0, 12428}, {0, 1004}, {1, 1087}, {1, 1088}, {1, 1089}};

int MarkRow(int control) {
  for (int i = 0; i < CHANGE_MARK_ROWS; ++i)
    if (kChangeMarks[i].control == control) return i;
  return -1;
}

bool HasTip(int dialog, int control) {
  return std::any_of(std::begin(kTipControls), std::end(kTipControls),
                     [&](const TIPCONTROL& t) { return t.dialog == dialog && t.control == control; });
}

// The page's dialog index as the marker table knows it: the page whose
// window holds that control. Only pages with markers have tips.
int DialogOfPage(HWND page, int control) {
  const int row = MarkRow(control);
  return row >= 0 && GetDlgItem(page, control) != nullptr ? kChangeMarks[row].dialog : -1;
}

bool IsRefresh(UINT message, LPARAM lParam) {
  const auto* hdr = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
  return message == UM_REFRESH || (hdr != nullptr && hdr->code == PSN_SETACTIVE);
}

std::u16string Resource(UINT id) {
  WCHAR text[128] = {};
  LoadStringW(ResourceLibrary(), id, text, 128);
  return text;
}

std::u16string FirstLine(const WCHAR* text) {
  std::u16string line = text != nullptr ? text : u"";
  return line.substr(0, line.find(u'\n'));
}

// ---- Whether a setting counts as changed ------------------------------------------

bool InRange(ITEMID item, ITEMID low, ITEMID high) { return item >= low && item <= high; }
int CustomSizeOf(ITEMID item) { return (item - 1033) % 5 + 1; }

// Custom sizes 1-5: the size (0.1 mm) of the spooler form of the size's
// name; the width is item 1033-1037, the length 1038-1042.
bool CustomFormSize(HWND page, ITEMID item, SIZEL* size) {
  UISTATE* ui = PageUiState(page);
  MODELDB* model = PageModel(page);
  const int k = CustomSizeOf(item);
  LPCWSTR name = model != nullptr ? GetCustomSizeName(model, k) : nullptr;
  if (ui == nullptr || name == nullptr) return false;
  DWORD needed = 0;
  GetDriverForm(ui->printer, name, 1, nullptr, 0, &needed, model);
  if (needed < sizeof(FORM_INFO_1W)) return false;
  std::vector<BYTE> form(needed);
  if (!GetDriverForm(ui->printer, name, 1, form.data(), needed, &needed, model)) return false;
  const auto* info = reinterpret_cast<const FORM_INFO_1W*>(form.data());
  *size = SIZEL{info->Size.cx / 100, info->Size.cy / 100};
  return true;
}

// A custom size still as the printer was installed with it, or as the
// custom size dialog's defaults make it, is not changed.
bool IsStartingCustomSize(MODELDB* model, int k, const SIZEL& size) {
  const auto same = [&](const SIZEL& start) { return start.cx == size.cx && start.cy == size.cy; };
  return same(InstalledCustomSize(k)) || same(DefaultCustomSize(model, k));
}

// Values compared as the item holds them: texts as texts, 16-bit items by
// their 16 bits, others by 32.
bool SameValue(ITEMID item, WORD typeA, const ITEMVALUE& a, WORD typeB, const ITEMVALUE& b) {
  if (typeA == ITEMTYPE_WTEXT || typeB == ITEMTYPE_WTEXT)
    return typeA == typeB && CompareItemValues(ITEMTYPE_WTEXT, &a, &b) == COMPARE_EQUAL;
  const ITEMDEF* def = LookupItem(item);
  const bool narrow = def != nullptr && (def->type == ITEMTYPE_I16 || def->type == ITEMTYPE_U16);
  const auto bits = [&](WORD type, const ITEMVALUE& v) {
    const auto n = static_cast<DWORD>(ReadValueAsInt(type, &v));
    return narrow ? (n & 0xFFFFu) : n;
  };
  return bits(typeA, a) == bits(typeB, b);
}


// Settings whose difference does not count while another setting makes
// them unused.
bool IsUnused(ITEMID item, const DRVDEVMODE* pdm, const PRINTERDATA* ppd) {
  const LONG adjust = ReadNumber(330, pdm, ppd);
  const bool grey = ReadNumber(275, pdm, ppd) == 1;
  if (InRange(item, 281, 283) || InRange(item, 289, 291)) return adjust == 0;
  if (InRange(item, 285, 287) || InRange(item, 384, 386) || InRange(item, 388, 390) || InRange(item, 392, 394))
    return grey || adjust == 0;
  if (item == 284 || item == 292) return adjust == 1;
  if (item == 288 || item == 387 || item == 391 || item == 395) return grey || adjust == 1;
  if (InRange(item, 308, 310) || item == 314 || item == 315) return ReadNumber(308, pdm, ppd) == 0;
  if (item == 335) return ReadNumber(263, pdm, ppd) == 0;
  if (item == 1093) return ReadNumber(1093, pdm, ppd) == 0;
  return false;
}

// ---- Tip texts ----------------------------------------------------------------------

bool IsDecimalItem(ITEMID item) {
  return item == 12 || InRange(item, 281, 292) || item == 332 || item == 342 || item == 343 ||
         InRange(item, 384, 395) || item == 420;
}

struct TIPTEXT {
  HWND page;
  MODELDB* model;
  const DRVDEVMODE* pdm;
  const PRINTERDATA* ppd;
  std::u16string open, close;
  std::u16string text;
};

// The model's text of an item (no value) or of one of its values, up to its
// first line feed; empty when it has none.
std::u16string ModelText(const TIPTEXT& t, ITEMID item, const ITEMVALUE* value) {
  if (t.model == nullptr) return u"";
  WCHAR* text = nullptr;
  std::u16string out;
  if (GetModelString(&t.model->named, &t.model->linked, item, value, &text) == MODEL_OK && text != nullptr)
    out = FirstLine(text);
  FreeModelMemory(text);
  return out;
}

std::u16string NameOf(const TIPTEXT& t, ITEMID item) {
  std::u16string name = ModelText(t, item, nullptr);
  if (name.empty() && item == kTextProfile) name = Resource(IDS_TEXT_PROFILE);
  if (name.empty() && item == kImageProfile) name = Resource(IDS_IMAGE_PROFILE);
  return name.empty() ? u"\n" : name;
}

// The file's name, after the path's last separator.
std::u16string FileName(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string ValueOf(const TIPTEXT& t, ITEMID item) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  std::u16string text;
  if (GetItemValue(item, t.pdm, t.ppd, &type, &size, &value) == ITEM_OK) {
    if (IsDecimalItem(item)) FormatValueText(false, &text, 1, type, &value);
    else if (item == 269 || item == 270 || item == 423) FormatValueText(false, &text, 10, type, &value);
    // A profile by its file's name, as the colour matching page shows it.
    else if ((item == kTextProfile || item == kImageProfile) && type == ITEMTYPE_WTEXT && value.psz != nullptr)
      text = FileName(value.psz);
    else text = ModelText(t, item, &value);
  }
  return text.empty() ? u"-" : text;
}

// " (value)" after what came before.
void AppendValue(TIPTEXT* t, ITEMID item) { t->text += t->open + ValueOf(*t, item) + t->close; }
// " (name: value)": a setting that follows the one the line starts with.
void AppendNamed(TIPTEXT* t, ITEMID item) {
  t->text += t->open + NameOf(*t, item) + u": " + ValueOf(*t, item) + t->close;
}

// The colour-adjustment group (text, graphics, images) of an item, or 0.
UINT ColourGroup(ITEMID item) {
  ITEMID base = 0;
  if (InRange(item, 281, 292)) base = 281;
  else if (InRange(item, 384, 395)) base = 384;
  if (base == 0 || (item - base) % 4 == 3) return 0;
  return 1679 + static_cast<UINT>((item - base) % 4);
}

void AppendItem(TIPTEXT* t, ITEMID item) {
  if (const UINT group = ColourGroup(item)) {
    t->text += Resource(group);
    AppendNamed(t, item);
    return;
  }
  switch (item) {
    case 268:
      t->text += ValueOf(*t, 268);
      for (ITEMID follower : {ITEMID{271}, ITEMID{269}, ITEMID{270}})
        if (follower != 270 || ReadNumber(16, t->pdm, t->ppd) != 1) AppendNamed(t, follower);
      return;
    case 273:
      t->text += ValueOf(*t, 396);
      AppendValue(t, 274);
      return;
    case 341: {
      t->text += ValueOf(*t, 341);
      const LONG layout = ReadNumber(341, t->pdm, t->ppd);
      std::vector<ITEMID> details;
      if (layout == 1) details = {342, 343, 344, 345};
      else if (layout == 2) details = {352};
      else if (layout == 3) details = {416, 417};
      else if (layout == 4) details = {418, 419, 420, 421, 422, 423};
      for (ITEMID d : details) AppendValue(t, d);
      return;
    }
    default:
      t->text += NameOf(*t, item);
      AppendValue(t, item);
      return;
  }
}

HWND MarkWindow(UISTATE* ui, int row) {
  HWND& mark = ui->changeMarks[row];
  if (mark != nullptr && !IsWindow(mark)) mark = nullptr;
  return mark;
}

}  // namespace

int IsItemChanged(HWND page, ITEMID item) {
  SHEETCONTEXT* c = PageContext(page);
  MODELDB* model = PageModel(page);
  if (c == nullptr || model == nullptr) return 0;
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE current{};
  if (InRange(item, 1033, 1042)) {
    SIZEL formSize{};
    if (!CustomFormSize(page, item, &formSize)) return 0;
    if (IsStartingCustomSize(model, CustomSizeOf(item), formSize)) return ITEM_UNCHANGED;
    type = ITEMTYPE_I32;
    current = ItemLong(item < 1038 ? formSize.cx : formSize.cy);
  } else if (GetItemValue(item, c->pdm, c->ppd, &type, &size, &current) != ITEM_OK) {
    return 0;
  }
  WORD defaultType = 0;
  LONG defaultSize = 0;
  ITEMVALUE fallback{};
  if (GetItemDefault(model, item, &defaultType, &defaultSize, &fallback) != DEFAULT_OK) return 0;
  const bool same = SameValue(item, type, current, defaultType, fallback);
  FreeItemDefault(item, fallback, defaultType);
  if (same || IsUnused(item, c->pdm, c->ppd)) return ITEM_UNCHANGED;
  return ITEM_CHANGED;
}

bool IsControlChanged(HWND page, int control) {
  const int row = MarkRow(control);
  if (row < 0) return false;
  for (const ITEMID* item = kChangeMarks[row].items; *item != 0; ++item)
    if (IsItemChanged(page, *item) == ITEM_CHANGED) return true;
  return false;
}

void BuildChangeTip(HWND page, int control, NMTTDISPINFOW* request) {
  request->szText[0] = u'\0';
  request->lpszText = request->szText;
  SHEETCONTEXT* c = PageContext(page);
  const int row = MarkRow(control);
  if (c == nullptr || row < 0) return;
  TIPTEXT t{page, PageModel(page), c->pdm, c->ppd, Resource(IDS_OPEN), Resource(IDS_CLOSE), {}};
  // Each changed setting on a line of its own.
  for (const ITEMID* item = kChangeMarks[row].items; *item != 0; ++item) {
    if (IsItemChanged(page, *item) != ITEM_CHANGED) continue;
    if (!t.text.empty()) t.text += u"\n";
    AppendItem(&t, *item);
  }
  const size_t n = std::min<size_t>(t.text.size(), kTipChars - 1);
  std::copy(t.text.begin(), t.text.begin() + static_cast<std::ptrdiff_t>(n), request->szText);
  request->szText[n] = u'\0';
}

void AnswerChangeTip(HWND page, NMTTDISPINFOW* request) {
  if (request == nullptr) return;
  const HWND tool = (request->uFlags & TTF_IDISHWND) != 0 ? reinterpret_cast<HWND>(request->hdr.idFrom) : nullptr;
  const int control = tool != nullptr && GetParent(tool) == page ? GetDlgCtrlID(tool) : 0;
  const int dialog = DialogOfPage(page, control);
  if (dialog >= 0 && HasTip(dialog, control) && IsControlChanged(page, control)) {
    BuildChangeTip(page, control, request);
    return;
  }
  request->szText[0] = u'\0';
  request->lpszText = request->szText;
}

bool PlaceChangeTip(HWND page, const NMHDR* shown) {
  if (shown == nullptr || shown->hwndFrom == nullptr) return false;
  RECT tip{}, area{};
  if (!GetWindowRect(shown->hwndFrom, &tip) || !GetWindowRect(page, &area) || tip.right <= area.right) return false;
  const LONG left = std::max(area.left, tip.left - (tip.right - area.right));
  MoveWindow(shown->hwndFrom, left, tip.top, tip.right - tip.left, tip.bottom - tip.top, TRUE);
  return true;
}

void CreateChangeMarks(HWND page, int dialog) {
  UISTATE* ui = PageUiState(page);
  if (ui == nullptr) return;
  for (int i = 0; i < CHANGE_MARK_ROWS; ++i) {
    const CHANGEMARK& m = kChangeMarks[i];
    HWND control = GetDlgItem(page, m.control);
    RECT r{};
    if (m.dialog != dialog || MarkWindow(ui, i) != nullptr || control == nullptr || !GetWindowRect(control, &r))
      continue;
    // The control's place in the page's client area, and the margin around.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    InflateRect(&r, kMarkMargin, kMarkMargin);
    ui->changeMarks[i] = CreateWindowExW(0, u"static", u"\n\n\n", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, r.left, r.top,
                                         r.right - r.left, r.bottom - r.top, page, nullptr, nullptr, nullptr);
  }
}

void InvalidateChangeMark(HWND window, int control) {
  UISTATE* ui = PageUiState(window);
  const int row = MarkRow(control);
  if (ui == nullptr || row < 0) return;
  if (HWND mark = MarkWindow(ui, row)) InvalidateRect(mark, nullptr, TRUE);
}

void DestroyChangeMarks(HWND page) {
  UISTATE* ui = PageUiState(page);
  if (ui == nullptr) return;
  for (int i = 0; i < CHANGE_MARK_ROWS; ++i) {
    HWND mark = MarkWindow(ui, i);
    if (mark == nullptr || GetParent(mark) != page) continue;
    DestroyWindow(mark);
    ui->changeMarks[i] = nullptr;
  }
}

void CreateChangeTips(HWND page, int dialog) {
  InitCommonControls();
  HWND tip = nullptr;
  for (const TIPCONTROL& t : kTipControls) {
    HWND control = GetDlgItem(page, t.control);
    if (t.dialog != dialog || control == nullptr) continue;
    if (tip == nullptr) {
      tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, page, nullptr, nullptr, nullptr);
      if (tip == nullptr) return;
      SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 500);
      // A tip of several lines, or a long one, wraps within the page, its
      // text inside the page's margins.
      constexpr LONG kMarginUnits = 7;
      RECT area{}, margin{0, 0, kMarginUnits, 0};
      GetClientRect(page, &area);
      MapDialogRect(page, &margin);
      SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, std::max<LONG>(area.right - area.left - 2 * margin.right, 1));
    }
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = page;
    info.uId = reinterpret_cast<UINT_PTR>(control);
    info.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
}

bool DrawChangeMark(HWND page, const DRAWITEMSTRUCT* draw) {
  UISTATE* ui = PageUiState(page);
  if (ui == nullptr || draw == nullptr || draw->CtlType != ODT_STATIC || draw->hwndItem == nullptr) return false;
  int row = -1;
  for (int i = 0; i < CHANGE_MARK_ROWS && row < 0; ++i)
    if (MarkWindow(ui, i) == draw->hwndItem) row = i;
  if (row < 0) return false;
  HBRUSH brush = GetSysColorBrush(IsControlChanged(page, kChangeMarks[row].control) ? COLOR_HIGHLIGHT : COLOR_3DFACE);
  // Only the margin: the control beneath shows through the middle.
  const RECT& r = draw->rcItem;
  const RECT sides[4] = {{r.left, r.top, r.right, r.top + kMarkMargin},
                         {r.left, r.bottom - kMarkMargin, r.right, r.bottom},
                         {r.left, r.top, r.left + kMarkMargin, r.bottom},
                         {r.right - kMarkMargin, r.top, r.right, r.bottom}};
  for (const RECT& side : sides) FillRect(draw->hDC, &side, brush);
  return true;
}

LRESULT RefreshChangeMarks(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW*, DWORD userData) {
  if (call == nullptr || !IsRefresh(message, lParam)) return 1;
  for (const WORD control : {LOWORD(userData), HIWORD(userData)})
    if (control != 0) InvalidateChangeMark(call->window, control);
  return 1;
}
