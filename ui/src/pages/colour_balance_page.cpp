// The colour balance page of the colour sheet (template 512): for each of
// the four printing colours a level from 1 to 7 in each of three density
// ranges, shown as a row of seven swatches a range that fill up to the
// level in the colour's shade for the range.
//
// A colour's levels are one word: range r in byte r, the level k as bit
// k - 1 (the renderer's balance lines read the same bits). The page has no
// control table: it reads and writes the sheet's working settings itself
// and tells the sheet of each change.

#include "commctrl/prsht.h"
#include "gdi/dc_draw.h"
#include "pages/own_dialogs.h"

namespace {

constexpr ITEMID kColourMode = 275, kBalanceColour = 294, kBalanceOn = 295;
constexpr LONG kGrayscale = 1;
constexpr int kBalanceCheck = 1227, kColourList = 1228, kDefaults = 1090;
// The scroll bars of ranges 0, 1, 2, then their labels: enabled together.
constexpr int kRangeBars[] = {1257, 1258, 1259};
constexpr int kRangeControls[] = {1257, 1258, 1259, 1260, 1261, 1262};
constexpr int kRanges = 3, kLevels = 7, kColours = 4;

constexpr DWORD kHelpTopic = 13600;
constexpr DWORD kHelp[] = {
    1227, 23600, 1228, 23600, 1229, 23600, 1230, 23600, 1231, 23600, 1232, 23600, 1233, 23600, 1234, 23600,
    1235, 23600, 1236, 23600, 1237, 23600, 1238, 23600, 1239, 23600, 1240, 23600, 1241, 23600, 1242, 23600,
    1257, 23600, 1260, 23600, 1243, 23600, 1244, 23600, 1245, 23600, 1246, 23600, 1247, 23600, 1248, 23600,
    1249, 23600, 1258, 23600, 1261, 23600, 1250, 23600, 1251, 23600, 1252, 23600, 1253, 23600, 1254, 23600,
    1255, 23600, 1256, 23600, 1259, 23600, 1262, 23600, 1090, 9003, 0, 0};

// The shade of a colour in each range: colours 1 to 3 are cyan, magenta and
// yellow, colour 0 is black.
constexpr COLORREF kShades[kColours][kRanges] = {
    {0x787878, 0x464646, 0x000000},
    {0xF9F9A4, 0xFFFF00, 0xCDCD30},
    {0xF9A4F9, 0xFF00FF, 0xCD1ECD},
    {0xA4F9F9, 0x00FFFF, 0x30CDCD},
};

// The swatch of level k (1-7) in range r: range 0 runs from 1242 (level 1)
// down to 1236, range 1 from 1249, range 2 from 1256.
int SwatchId(int range, int level) { return 1243 + 7 * range - level; }
bool IsSwatch(int id) { return id >= SwatchId(0, kLevels) && id <= SwatchId(kRanges - 1, 1); }
int RangeOfSwatch(int id) { return (id - SwatchId(0, kLevels)) / kLevels; }
int LevelOfSwatch(int id) { return SwatchId(RangeOfSwatch(id), 0) - id; }

// The setting that holds range r of colour c: colours 1, 2, 3 from 296, 299
// and 302 on, colour 0 from 305 on.
ITEMID RangeItem(int colour, int range) {
  return static_cast<ITEMID>((colour == 0 ? 305 : 296 + 3 * (colour - 1)) + range);
}

LONG Get(const PAGECALL& c, ITEMID item) { return ReadNumber(item, c.pdm, c.ppd); }
void Set(const PAGECALL& c, ITEMID item, LONG value) { WriteNumber(item, c.pdm, c.ppd, value); }

DWORD ColourWord(const PAGECALL& c, int colour) {
  DWORD word = 0;
  for (int r = 0; r < kRanges; ++r) word |= static_cast<DWORD>(Get(c, RangeItem(colour, r)));
  return word;
}

// The level of a range: the position of the byte's lowest set bit (0 when
// none), never more than the seven swatches hold.
int LevelOfRange(DWORD word, int range) {
  const DWORD byte = (word >> (8 * range)) & 0xFF;
  for (int bit = 0; bit < 8; ++bit)
    if ((byte & (1u << bit)) != 0) return bit + 1 < kLevels ? bit + 1 : kLevels;
  return 0;
}
DWORD LevelBit(int range, int level) { return 1u << (8 * range + level - 1); }

// One step up (SB_LINEUP) or down, held within 1..7.
int StepBalanceLevel(int level, int step) {
  const int next = level + step;
  return next < 1 ? 1 : next > kLevels ? kLevels : next;
}

bool BalanceOn(const PAGECALL& c) { return Get(c, kBalanceOn) != 0; }
bool Grayscale(const PAGECALL& c) { return Get(c, kColourMode) == kGrayscale; }

// The colour whose levels are shown and changed, or -1 when none is: the
// balance is off, the sheet takes no changes, or the setting names no
// colour the list offers.
int ShownColour(const PAGECALL& c) {
  if (!c.changesAllowed || !BalanceOn(c)) return -1;
  const LONG colour = Get(c, kBalanceColour);
  const LRESULT lines = SendDlgItemMessageW(c.window, kColourList, LB_GETCOUNT, 0, 0);
  return colour >= 0 && colour < kColours && colour < lines ? static_cast<int>(colour) : -1;
}

void PaintBalanceRange(const PAGECALL& c, int range) {
  const BOOL on = ShownColour(c) >= 0 ? TRUE : FALSE;
  for (int id : kRangeControls) EnableWindow(GetDlgItem(c.window, id), on);
  for (int level = 1; level <= kLevels; ++level) InvalidateRect(GetDlgItem(c.window, SwatchId(range, level)), nullptr, TRUE);
}

void PaintRanges(const PAGECALL& c) {
  for (int r = 0; r < kRanges; ++r) PaintBalanceRange(c, r);
}

// A swatch: its frame, and inside it the shade when its level is reached.
void DrawSwatch(const PAGECALL& c, const DRAWITEMSTRUCT* item) {
  const int range = RangeOfSwatch(static_cast<int>(item->CtlID));
  const int colour = ShownColour(c);
  const bool filled = colour >= 0 && LevelOfSwatch(static_cast<int>(item->CtlID)) <= LevelOfRange(ColourWord(c, colour), range);
  RECT r = item->rcItem;
  FrameRect(item->hDC, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  InflateRect(&r, -1, -1);
  if (!filled) {
    FillRect(item->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  HBRUSH shade = CreateSolidBrush(kShades[colour][range]);
  FillRect(item->hDC, &r, shade);
  DeleteObject(shade);
}

// The colour list shows the setting's colour while the balance can be
// changed; in grayscale that is black.
void ShowColourSelection(const PAGECALL& c) {
  HWND list = GetDlgItem(c.window, kColourList);
  const LONG colour = Grayscale(c) ? 0 : Get(c, kBalanceColour);
  const LRESULT lines = SendMessageW(list, LB_GETCOUNT, 0, 0);
  if (c.changesAllowed && BalanceOn(c) && colour < lines) {
    EnableWindow(list, TRUE);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(colour), 0);
    if (Get(c, kBalanceColour) != colour) Set(c, kBalanceColour, colour);
  } else {
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    EnableWindow(list, FALSE);
  }
}

void ShowPage(const PAGECALL& c) {
  CheckDlgButton(c.window, kBalanceCheck, BalanceOn(c) ? BST_CHECKED : BST_UNCHECKED);
  for (int id : {kBalanceCheck, kColourList, kDefaults}) EnableWindow(GetDlgItem(c.window, id), c.changesAllowed);
  HWND list = GetDlgItem(c.window, kColourList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const bool grayscale = Grayscale(c);
  for (const MODELCHOICE& choice : ModelChoices(PageModel(c.window), kBalanceColour)) {
    if (grayscale && choice.value != 0) continue;
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.text.c_str()));
  }
  ShowColourSelection(c);
  PaintRanges(c);
}

void ResetColorBalance(const PAGECALL& c) {
  MODELDB* model = PageModel(c.window);
  for (ITEMID item : {kBalanceOn, kBalanceColour}) {
    LONG value = 0;
    ModelDefaultNumber(model, item, &value);
    Set(c, item, value);
  }
  for (int colour = 0; colour < kColours; ++colour) {
    for (int r = 0; r < kRanges; ++r) {
      LONG value = static_cast<LONG>(LevelBit(r, 4));
      ModelDefaultNumber(model, RangeItem(colour, r), &value);
      Set(c, RangeItem(colour, r), value);
    }
  }
  ShowPage(c);
}

// A scroll bar's step of its range's level; true when it changed the level.
bool StepRange(const PAGECALL& c, int bar, WORD code) {
  SetFocus(GetDlgItem(c.window, kBalanceCheck));
  int range = -1;
  for (int r = 0; r < kRanges; ++r)
    if (kRangeBars[r] == bar) range = r;
  const int colour = ShownColour(c);
  if (range < 0 || colour < 0 || (code != SB_LINEUP && code != SB_LINEDOWN)) return false;
  const int level = StepBalanceLevel(LevelOfRange(ColourWord(c, colour), range), code == SB_LINEUP ? 1 : -1);
  Set(c, RangeItem(colour, range), static_cast<LONG>(LevelBit(range, level)));
  PaintBalanceRange(c, range);
  return true;
}

bool Command(const PAGECALL& c, int id, WORD code) {
  if (id == kBalanceCheck && code == BN_CLICKED) {
    Set(c, kBalanceOn, IsDlgButtonChecked(c.window, kBalanceCheck) == BST_CHECKED ? 1 : 0);
    ShowColourSelection(c);
    PaintRanges(c);
    return true;
  }
  if (id == kColourList && code == LBN_SELCHANGE) {
    const LRESULT line = SendDlgItemMessageW(c.window, kColourList, LB_GETCURSEL, 0, 0);
    if (line >= 0) Set(c, kBalanceColour, Grayscale(c) ? 0 : static_cast<LONG>(line));
    PaintRanges(c);
    return true;
  }
  if (id == kDefaults && code == BN_CLICKED) {
    ResetColorBalance(c);
    return true;
  }
  return false;
}

}  // namespace

INT_PTR ColorBalancePageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  constexpr int kNoTable = -1;
  PAGECALL c;
  switch (message) {
    case WM_INITDIALOG:
      NestedPageProc(window, message, wParam, lParam, kNoTable);
      if (InitPageCall(&c, window, kNoTable)) ShowPage(c);
      return TRUE;
    case WM_NOTIFY: {
      if (NotifyCode(lParam) == PSN_HELP) return ShowOwnHelp(window, message, wParam, lParam, kHelp, kHelpTopic);
      const INT_PTR answer = NestedPageProc(window, message, wParam, lParam, kNoTable);
      if (NotifyCode(lParam) == PSN_SETACTIVE && InitPageCall(&c, window, kNoTable)) ShowPage(c);
      return answer;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return ShowOwnHelp(window, message, wParam, lParam, kHelp, kHelpTopic);
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item == nullptr || !IsSwatch(static_cast<int>(item->CtlID)) || !InitPageCall(&c, window, kNoTable))
        return FALSE;
      DrawSwatch(c, item);
      return TRUE;
    }
    case WM_VSCROLL:
      if (!InitPageCall(&c, window, kNoTable) ||
          !StepRange(c, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), LOWORD(wParam)))
        return FALSE;
      TellSheetChanged(window);
      return TRUE;
    case WM_COMMAND:
      if (!InitPageCall(&c, window, kNoTable) || !Command(c, LOWORD(wParam), HIWORD(wParam))) return FALSE;
      TellSheetChanged(window);
      return TRUE;
    default: return FALSE;
  }
}
