/*
 * Helpers the common controls share for measuring, drawing and notifying. Each call reads the
 * control's font, styles and client area afresh, so nothing is kept between calls. InsideBorder
 * and DrawBorder follow the same border rule, 2 pixels for WS_EX_CLIENTEDGE, otherwise 1 for
 * WS_BORDER, so what is measured matches what is drawn. DrawRowScrollBar and ScrolledTop share one
 * model of a run of `count` rows, `shown` of which fit, starting at `first` or `top`.
 */
#include "control_look.h"

#include <algorithm>

#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"

namespace pxl::commctrl {

// A control that answers WM_GETFONT with null gets the stock DEFAULT_GUI_FONT.
HFONT FontOf(HWND control) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Without a DC the metrics stay zero and the height falls back to the 13-pixel floor. A font 16
// pixels high with padding 3 gives 19.
int RowHeight(HWND control, int padding) {
  TEXTMETRICW tm{};
  if (HDC hdc = GetDC(control)) {
    HGDIOBJ old = SelectObject(hdc, FontOf(control));
    GetTextMetricsW(hdc, &tm);
    SelectObject(hdc, old);
    ReleaseDC(control, hdc);
  }
  return std::max<int>(tm.tmHeight, 13) + padding;
}

RECT InsideBorder(HWND control) {
  RECT r;
  GetClientRect(control, &r);
  const int border = (GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 2
                     : (GetWindowLongW(control, GWL_STYLE) & WS_BORDER)      ? 1
                                                                            : 0;
  InflateRect(&r, -border, -border);
  return r;
}

LRESULT CopyText(const std::u16string& text, LPWSTR out, int capacity) {
  // A null buffer or a capacity of 0 or less copies nothing. Capacity 5 with "abcdefg" copies
  // "abcd" and answers 4.
  if (out == nullptr || capacity <= 0) return 0;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(capacity - 1));
  text.copy(out, n);
  out[n] = u'\0';
  return static_cast<LRESULT>(n);
}

RECT DrawBorder(HDC hdc, HWND control, RECT r) {
  if (GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
    DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  } else if (GetWindowLongW(control, GWL_STYLE) & WS_BORDER) {
    FrameRect(hdc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&r, -1, -1);
  }
  return r;
}

void DrawRowScrollBar(HDC hdc, const RECT& bar, int first, int count, int shown, bool disabled) {
  FillRect(hdc, &bar, GetSysColorBrush(COLOR_SCROLLBAR));
  // Each arrow is square, but never taller than half the bar, so both arrows fit in a short bar.
  const int arrow = std::min<int>(bar.right - bar.left, (bar.bottom - bar.top) / 2);
  RECT up{bar.left, bar.top, bar.right, bar.top + arrow};
  RECT down{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
  const UINT inactive = disabled ? DFCS_INACTIVE : 0;
  DrawFrameControl(hdc, &up, DFC_SCROLL, DFCS_SCROLLUP | inactive);
  DrawFrameControl(hdc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | inactive);
  const int track = static_cast<int>(bar.bottom - bar.top) - 2 * arrow;
  // No thumb is drawn when the bar is disabled, when the track is under 8 pixels, or when every
  // row fits.
  if (disabled || track < 8 || count <= shown || count <= 0) return;
  // The thumb is proportional, with a minimum of 8. With track 200, shown 10 and count 40 the
  // thumb is 50 and room is 150. With first 15 out of a maximum of 30, the offset is 75.
  const int thumb = std::clamp(track * shown / count, 8, track);
  const int room = track - thumb;
  const int offset = count > shown ? room * first / (count - shown) : 0;
  RECT knob{bar.left, bar.top + arrow + offset, bar.right, bar.top + arrow + offset + thumb};
  DrawFrameControl(hdc, &knob, DFC_BUTTON, DFCS_BUTTONPUSH);
}

// SB_BOTTOM sets top to count and relies on the clamp: count 40 with shown 10 gives 30. Codes not
// listed only clamp the current top.
int ScrolledTop(WORD code, int pos, int top, int count, int shown) {
  switch (code) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= std::max(shown, 1); break;
    case SB_PAGEDOWN: top += std::max(shown, 1); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: top = pos; break;
    case SB_TOP: top = 0; break;
    case SB_BOTTOM: top = count; break;
    default: break;
  }
  return std::clamp(top, 0, std::max(count - shown, 0));
}

LRESULT NotifyParent(HWND control, NMHDR* header, UINT code) {
  // The caller's structure is sent by pointer, so anything the parent writes into it can be seen
  // after the call. Without a parent the answer is 0.
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  header->code = code;
  HWND parent = GetParent(control);
  if (!parent) return 0;
  return SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

}  // namespace pxl::commctrl
