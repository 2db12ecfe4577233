// Painting as a user sees it happen: one property page of 40 controls
// painted whole into its picture, and one owner-drawn list of 200 items
// (each a framed colour swatch and its name, as the colour lists draw
// them) painted whole. Reports the time per picture.
#include <benchmark/benchmark.h>

#include <string>

#include "commctrl/commctrl.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "user/test_driver.h"
#include "user/window_picture.h"
#include "user/winuser.h"

namespace {

// Returns the created control's handle, and passes `id` through the menu-handle argument, which
// for a child window is its control id.
HWND Make(LPCWSTR cls, LPCWSTR text, DWORD style, int x, int y, int w, int h, HWND parent, int id) {
  return CreateWindowExW(0, cls, text, style | WS_CHILD | WS_VISIBLE, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Answers TRUE only to WM_INITDIALOG and FALSE to everything else, so the dialog's default
// handling does all of the drawing.
INT_PTR PageProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// A page of the size of the sheets' pages with 40 controls of every kind
// the pages use: labels, combo boxes, check boxes, radio buttons, edits
// with spins, lists, group boxes, buttons and a scroll bar.
HWND MakePage(HWND frame) {
  // Sized like the frame (378 by 354), so the page fills the picture taken of it.
  HWND page = CreateWindowExW(0, WC_DIALOG, u"", WS_CHILD | WS_VISIBLE, 0, 0, 378, 354, frame, nullptr, nullptr,
                              nullptr);
  SetWindowLongPtrW(page, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(PageProc));
  // Each control takes the next id. That gives 8 rows of 3, then the group box and 3 radios (28),
  // edit, spin, edit and list (32), scroll bar and rule (34), check box and label (36), 3 buttons
  // (39) and the note (40).
  int id = 1000;
  for (int row = 0; row < 8; ++row) {
    // Rows are 24 pixels apart, so the last row (row 7) starts at y 176, above the group box at
    // 200.
    const int y = 8 + row * 24;
    Make(WC_STATIC, u"A setting's &name:", SS_LEFT, 8, y + 3, 110, 14, page, id++);
    // For a combo box the height (120) is that of its dropped-down list, not of the closed
    // control.
    HWND combo = Make(WC_COMBOBOX, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 120, y, 140, 120, page, id++);
    for (const char16_t* s : {u"First choice", u"Second choice", u"Third"}) {
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    // The rows select the three strings in turn: rows 0, 3 and 6 show "First choice".
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(row % 3), 0);
    Make(WC_BUTTON, u"Option", BS_AUTOCHECKBOX | WS_TABSTOP, 270, y + 2, 90, 16, page, id++);
  }
  Make(WC_BUTTON, u"Layout", BS_GROUPBOX, 8, 200, 170, 70, page, id++);
  for (int k = 0; k < 3; ++k) {
    // WS_GROUP only on the first radio makes the three one group, so an auto radio clears the
    // other two.
    Make(WC_BUTTON, k == 0 ? u"Portrait" : k == 1 ? u"Landscape" : u"Rotated", BS_AUTORADIOBUTTON | (k ? 0 : WS_GROUP),
         16, 216 + k * 17, 150, 16, page, id++);
  }
  HWND copies = Make(WC_EDIT, u"12", WS_BORDER | ES_NUMBER | WS_TABSTOP, 190, 204, 50, 20, page, id++);
  HWND spin = Make(UPDOWN_CLASSW, u"", UDS_SETBUDDYINT, 240, 204, 16, 20, page, id++);
  // With UDS_SETBUDDYINT the spin keeps the edit's text at its position.
  SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(copies), 0);
  Make(WC_EDIT, u"Some typed text", WS_BORDER | WS_TABSTOP, 190, 230, 170, 20, page, id++);
  HWND list = Make(WC_LISTBOX, u"", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 190, 256, 170, 56, page, id++);
  for (int k = 0; k < 12; ++k) {
    // The suffix runs from A for k 0 to L for k 11.
    const std::u16string item = u"List item " + std::u16string(1, char16_t(u'A' + k));
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  Make(WC_SCROLLBAR, u"", SBS_HORZ, 8, 280, 170, 16, page, id++);
  Make(WC_STATIC, u"", SS_ETCHEDHORZ, 8, 304, 360, 2, page, id++);
  Make(WC_BUTTON, u"Zoom", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 250, 80, 16, page, id++);
  Make(WC_STATIC, u"%", SS_RIGHT, 90, 250, 20, 16, page, id++);
  int x = 8;
  for (const char16_t* s : {u"Options...", u"Defaults", u"Layout..."}) {
    Make(WC_BUTTON, s, BS_PUSHBUTTON | WS_TABSTOP, x, 320, 84, 24, page, id++);
    x += 90;
  }
  Make(WC_STATIC, u"A note that is long enough to break over two lines of the page.", SS_LEFT, 270, 320, 100, 30,
       page, id++);
  return page;
}

void BM_PaintPageOf40Controls(benchmark::State& state) {
  InitCommonControls();
  HWND frame = CreateWindowExW(0, WC_STATIC, u"", WS_POPUP | WS_VISIBLE, 0, 0, 378, 354, nullptr, nullptr, nullptr,
                               nullptr);
  HWND page = MakePage(frame);
  state.counters["controls"] = static_cast<double>(pxl::user::Children(page).size());
  pxl::user::WindowPicture picture;
  std::string error;
  for (auto _ : state) {
    // Invalidating the page and every child makes each iteration repaint everything; otherwise
    // only the first iteration would have work to do.
    RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (!pxl::user::DrawWindow(page, &picture, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(picture.rgb.data());
  }
  DestroyWindow(frame);
}
BENCHMARK(BM_PaintPageOf40Controls)->Unit(benchmark::kMillisecond);

const char16_t* const kNames[] = {u"Red", u"Green", u"Blue", u"Cyan", u"Magenta", u"Yellow", u"Black", u"White"};

// Draws an item as the colour lists do: the background, a framed swatch
// of the item's colour, its name.
INT_PTR SwatchProc(HWND, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_MEASUREITEM) {
    // Every row is 15 pixels high. The draw step reuses 15 to centre the text vertically.
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 15;
    return TRUE;
  }
  if (msg != WM_DRAWITEM) return FALSE;
  const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  const bool selected = (di->itemState & ODS_SELECTED) != 0;
  SetBkColor(di->hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(di->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // The list has no LBS_HASSTRINGS, so LB_ADDSTRING stores its lParam (a COLORREF) as item data.
  // The name comes from the index instead.
  const auto colour = static_cast<COLORREF>(di->itemData);
  // Names repeat every 8 items: item 10 is "Blue".
  const char16_t* name = kNames[di->itemID % 8];
  TEXTMETRICW tm{};
  GetTextMetricsW(di->hDC, &tm);
  // ETO_OPAQUE fills the whole row with the background colour while drawing the name, which starts
  // 19 pixels in, right of the swatch. With a 13-pixel font the top offset is (15 - 13) / 2 = 1.
  ExtTextOutW(di->hDC, di->rcItem.left + 19, di->rcItem.top + (15 - tm.tmHeight) / 2, ETO_OPAQUE, &di->rcItem, name,
              static_cast<UINT>(std::char_traits<char16_t>::length(name)), nullptr);
  HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
  HBRUSH swatch = CreateSolidBrush(colour);
  HGDIOBJ oldPen = SelectObject(di->hDC, pen), oldBrush = SelectObject(di->hDC, swatch);
  // The swatch is 12 pixels wide (3 to 15) and inset 2 pixels from the row's top and bottom.
  Rectangle(di->hDC, di->rcItem.left + 3, di->rcItem.top + 2, di->rcItem.left + 15, di->rcItem.bottom - 2);
  // The old pen and brush go back before the new ones are deleted, because objects still selected
  // into a DC must not be deleted.
  SelectObject(di->hDC, oldPen);
  SelectObject(di->hDC, oldBrush);
  DeleteObject(pen);
  DeleteObject(swatch);
  return TRUE;
}

void BM_PaintOwnerDrawnListOf200(benchmark::State& state) {
  // 3010 pixels hold the list's 3002, which is 200 rows of 15 plus border, so all 200 items are
  // painted.
  HWND dialog = CreateWindowExW(0, WC_DIALOG, u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 3010, nullptr, nullptr, nullptr,
                                nullptr);
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(SwatchProc));
  HWND list = Make(WC_LISTBOX, u"", LBS_OWNERDRAWFIXED | LBS_NOTIFY | WS_BORDER, 0, 0, 200, 3002, dialog, 1);
  // Item 1, for example, gets RGB(37, 91, 13).
  for (int i = 0; i < 200; ++i) SendMessageW(list, LB_ADDSTRING, 0, RGB(i * 37 % 256, i * 91 % 256, i * 13 % 256));
  // Selecting item 7 makes one row draw in the highlight colours.
  SendMessageW(list, LB_SETCURSEL, 7, 0);
  pxl::user::WindowPicture picture;
  std::string error;
  for (auto _ : state) {
    InvalidateRect(list, nullptr, TRUE);
    if (!pxl::user::DrawWindow(list, &picture, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(picture.rgb.data());
  }
  // The count is read after the loop, from the list itself.
  state.counters["items"] = static_cast<double>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  DestroyWindow(dialog);
}
BENCHMARK(BM_PaintOwnerDrawnListOf200)->Unit(benchmark::kMillisecond);

}  // namespace
