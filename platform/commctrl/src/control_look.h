// What the common controls share in how they look and talk to their
// parents: the font, the border, a vertical scroll bar over a run of rows,
// and WM_NOTIFY to the parent.
#pragma once

#include <string>

#include "user/winuser.h"

namespace pxl::commctrl {

// The control's font (WM_SETFONT), or the dialog font.
HFONT FontOf(HWND control);
// The height of a row of text in that font, with `padding` pixels.
int RowHeight(HWND control, int padding);
// The client area inside the control's border.
RECT InsideBorder(HWND control);
// Copies a text into a caller's buffer of `capacity` characters, cut to fit
// with its terminator; the characters copied.
LRESULT CopyText(const std::u16string& text, LPWSTR out, int capacity);
// Draws the control's border (a sunken edge with WS_EX_CLIENTEDGE, a line
// with WS_BORDER) and answers the rectangle inside it.
RECT DrawBorder(HDC hdc, HWND control, RECT r);
// A vertical scroll bar in `bar` for `count` rows of which `shown` fit,
// `first` at the top.
void DrawRowScrollBar(HDC hdc, const RECT& bar, int first, int count, int shown, bool disabled);
inline constexpr int kScrollBarWidth = 17;
// The new top row after a WM_VSCROLL code, kept within 0..count-shown.
int ScrolledTop(WORD code, int pos, int top, int count, int shown);
// Sends the notification to the control's parent, filling in the control
// as its sender; the parent's answer.
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code);
// The pointer's position in a mouse message's lParam.
inline POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
               static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
}

}  // namespace pxl::commctrl
