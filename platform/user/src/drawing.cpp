// The window system's drawing calls, made of GDI calls as Windows makes
// them (so they draw on any DC, a printer's too): the system colours and
// their brushes, rectangle fills and frames, edges, focus rectangles,
// formatted text and icons.
#include <algorithm>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_state.h"
#include "gdi/dc_text.h"
#include "gdi/screen.h"
#include "kernel/last_error.h"
#include "user/resources.h"
#include "window_state.h"

namespace pxl::user {
namespace {

// The system colours: one fixed table, so that pictures are the same on
// every machine.
constexpr COLORREF kSysColors[31] = {
    RGB(0xC8, 0xC8, 0xC8),  // COLOR_SCROLLBAR
    RGB(0x00, 0x00, 0x00),  // COLOR_BACKGROUND
    RGB(0x2E, 0x5A, 0x94),  // COLOR_ACTIVECAPTION
    RGB(0xBF, 0xCD, 0xDB),  // COLOR_INACTIVECAPTION
    RGB(0xF0, 0xF0, 0xF0),  // COLOR_MENU
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_WINDOW
    RGB(0x50, 0x50, 0x50),  // COLOR_WINDOWFRAME
    RGB(0x00, 0x00, 0x00),  // COLOR_MENUTEXT
    RGB(0x00, 0x00, 0x00),  // COLOR_WINDOWTEXT
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_CAPTIONTEXT
    RGB(0xB4, 0xB4, 0xB4),  // COLOR_ACTIVEBORDER
    RGB(0xF4, 0xF7, 0xFC),  // COLOR_INACTIVEBORDER
    RGB(0xAB, 0xAB, 0xAB),  // COLOR_APPWORKSPACE
    RGB(0x33, 0x66, 0xCC),  // COLOR_HIGHLIGHT
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_HIGHLIGHTTEXT
    RGB(0xF0, 0xF0, 0xF0),  // COLOR_BTNFACE
    RGB(0xA0, 0xA0, 0xA0),  // COLOR_BTNSHADOW
    RGB(0x6D, 0x6D, 0x6D),  // COLOR_GRAYTEXT
    RGB(0x00, 0x00, 0x00),  // COLOR_BTNTEXT
    RGB(0x00, 0x00, 0x00),  // COLOR_INACTIVECAPTIONTEXT
    RGB(0xFF, 0xFF, 0xFF),  // COLOR_BTNHIGHLIGHT
    RGB(0x69, 0x69, 0x69),  // COLOR_3DDKSHADOW
    RGB(0xE3, 0xE3, 0xE3),  // COLOR_3DLIGHT
    RGB(0x00, 0x00, 0x00),  // COLOR_INFOTEXT
    RGB(0xFF, 0xFF, 0xE1),  // COLOR_INFOBK
    RGB(0xB5, 0xB5, 0xB5),  // (25, unused)
    RGB(0x00, 0x66, 0xCC),  // COLOR_HOTLIGHT
    RGB(0xB9, 0xD1, 0xEA),  // COLOR_GRADIENTACTIVECAPTION
    RGB(0xD7, 0xE4, 0xF2),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(0x33, 0x99, 0xFF),  // COLOR_MENUHILIGHT
    RGB(0xF0, 0xF0, 0xF0),  // COLOR_MENUBAR
};

// A brush argument: a brush, or a system colour index + 1.
HBRUSH BrushOf(HBRUSH b) {
  // Values 1 to 31 are a COLOR_ index plus one. For example, (HBRUSH)(COLOR_BTNFACE+1) = 16 gives
  // index 15, the face brush. Every other value, null included, passes through unchanged.
  const auto value = reinterpret_cast<ULONG_PTR>(b);
  if (value > 0 && value <= 31) return GetSysColorBrush(static_cast<int>(value) - 1);
  return b;
}

// Paints with PatBlt using the given brush and then restores the DC's previous brush. An empty or
// negative size returns TRUE without drawing. A failed select returns FALSE.
BOOL Pattern(HDC hdc, HBRUSH brush, int x, int y, int w, int h, DWORD rop) {
  if (w <= 0 || h <= 0) return TRUE;
  HGDIOBJ old = SelectObject(hdc, brush);
  if (!old) return FALSE;
  const BOOL ok = PatBlt(hdc, x, y, w, h, rop);
  SelectObject(hdc, old);
  return ok;
}

// One side of an edge: its top and left lines in one colour, its bottom
// and right ones in another.
void Bevel(HDC hdc, RECT& r, UINT flags, int topLeft, int bottomRight) {
  // Each line is one pixel thick and lies inside r. The bottom and right lines are drawn last, so
  // they own the two corners they share with the top and left lines.
  HBRUSH tl = GetSysColorBrush(topLeft), br = GetSysColorBrush(bottomRight);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (flags & BF_TOP) Pattern(hdc, tl, r.left, r.top, w, 1, PATCOPY);
  if (flags & BF_LEFT) Pattern(hdc, tl, r.left, r.top, 1, h, PATCOPY);
  if (flags & BF_BOTTOM) Pattern(hdc, br, r.left, r.bottom - 1, w, 1, PATCOPY);
  if (flags & BF_RIGHT) Pattern(hdc, br, r.right - 1, r.top, 1, h, PATCOPY);
  // r shrinks by one pixel on each drawn side, so the next Bevel call draws just inside this one.
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

// ---- DrawTextW ----------------------------------------------------------------

struct Line {
  // Shown text with every "&" prefix removed.
  std::u16string text;  // as shown (prefixes taken out)
  // Index into text; -1 when no character is marked.
  int underline = -1;   // the character a prefix marks
};

// Takes the "&" prefixes out; the marked character is remembered.
Line WithoutPrefixes(const std::u16string& raw, bool prefixes) {
  // "&&" becomes one '&', and "&F" shows F and marks it. A trailing '&' stays, and the last mark
  // wins. Example: "Save &As" gives "Save As" with underline 5.
  Line line;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (prefixes && raw[i] == u'&' && i + 1 < raw.size()) {
      ++i;
      if (raw[i] != u'&') line.underline = static_cast<int>(line.text.size());
    }
    line.text.push_back(raw[i]);
  }
  return line;
}

int Width(HDC hdc, const std::u16string& text) {
  SIZE size{};
  GetTextExtentPoint32W(hdc, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

// Each tab becomes spaces up to the next column that is a multiple of stop, counted in characters,
// not pixels. DT_TABSTOP takes stop from bits 8 to 15 of format, and a stop of 0 acts as 1.
// Example: "ab\tc" with stop 8 gives "ab", six spaces, then "c".
std::u16string ExpandTabs(const std::u16string& text, UINT format, int averageWidth) {
  if (!(format & DT_EXPANDTABS) || text.find(u'\t') == std::u16string::npos) return text;
  const int stop = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
  std::u16string out;
  for (char16_t c : text) {
    if (c != u'\t') {
      out.push_back(c);
      continue;
    }
    do out.push_back(u' ');
    while (static_cast<int>(out.size()) % std::max(stop, 1) != 0);
  }
  (void)averageWidth;
  return out;
}

// The text cut into lines: at line ends, and with DT_WORDBREAK between
// words where the next word would pass `width`.
std::vector<std::u16string> Lines(HDC hdc, const std::u16string& text, UINT format, int width) {
  std::vector<std::u16string> paragraphs;
  // On a single line, CR and LF become spaces.
  if (format & DT_SINGLELINE) {
    std::u16string one;
    for (char16_t c : text) one.push_back(c == u'\r' || c == u'\n' ? u' ' : c);
    paragraphs.push_back(one);
  } else {
    std::u16string current;
    for (size_t i = 0; i < text.size(); ++i) {
      // CR, LF and CRLF each end a paragraph, so text ending in a break gives an empty last line.
      if (text[i] == u'\r' || text[i] == u'\n') {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        paragraphs.push_back(current);
        current.clear();
      } else {
        current.push_back(text[i]);
      }
    }
    paragraphs.push_back(current);
  }
  if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) return paragraphs;
  const bool prefixes = !(format & DT_NOPREFIX);
  std::vector<std::u16string> lines;
  for (const std::u16string& p : paragraphs) {
    size_t start = 0;
    while (true) {
      // The longest run of whole words that fits; one word at least.
      size_t end = start, fitted = std::u16string::npos;
      while (end <= p.size()) {
        size_t next = p.find(u' ', end);
        if (next == std::u16string::npos) next = p.size();
        const std::u16string candidate = p.substr(start, next - start);
        // Width is measured with prefixes removed, as the line will be shown. Example: with width
        // 100, "aa bb" measuring 90 and "aa bb cc" measuring 130, the first line is "aa bb" and
        // the next starts at "cc".
        if (Width(hdc, WithoutPrefixes(candidate, prefixes).text) > width && fitted != std::u16string::npos) break;
        fitted = next;
        if (next == p.size()) break;
        end = next + 1;
      }
      if (fitted == std::u16string::npos) fitted = p.size();
      lines.push_back(p.substr(start, fitted - start));
      start = fitted;
      while (start < p.size() && p[start] == u' ') ++start;
      if (start >= p.size()) break;
    }
  }
  return lines;
}

// The line cut so that it and "..." fit in `width`.
std::u16string WithEllipsis(HDC hdc, const std::u16string& text, int width) {
  if (Width(hdc, text) <= width) return text;
  const std::u16string dots = u"...";
  int fit = 0;
  std::vector<INT> extents(text.size() + 1);
  SIZE size{};
  const int room = std::max(0, width - Width(hdc, dots));
  GetTextExtentExPointW(hdc, text.data(), static_cast<int>(text.size()), room, &fit, extents.data(), &size);
  return text.substr(0, static_cast<size_t>(fit)) + dots;
}

}  // namespace
}  // namespace pxl::user

using namespace pxl::user;

// An index outside the table gives 0, which is black.
DWORD GetSysColor(int index) { return index >= 0 && index < 31 ? kSysColors[index] : 0; }

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= 31) return nullptr;
  // Both calls read the same table, so brush and colour always agree.
  return gdi::StockSolidBrush(kSysColors[index]);
}

// Takes a brush or a COLOR_ index plus one. A null rect or brush returns 0, and an empty rect
// returns nonzero without drawing.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  HBRUSH b = BrushOf(brush);
  if (!rect || !b) return 0;
  return Pattern(hdc, b, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, PATCOPY);
}

// The four lines lie inside the rect. Example: {0,0,10,5} paints rows 0 and 4 and columns 0 and 9.
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  HBRUSH b = BrushOf(brush);
  if (!rect || !b) return 0;
  const RECT& r = *rect;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return 1;
  Pattern(hdc, b, r.left, r.top, w, 1, PATCOPY);
  Pattern(hdc, b, r.left, r.bottom - 1, w, 1, PATCOPY);
  Pattern(hdc, b, r.left, r.top, 1, h, PATCOPY);
  return Pattern(hdc, b, r.right - 1, r.top, 1, h, PATCOPY);
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  if (!rect) return FALSE;
  // DSTINVERT flips the destination, so a second call with the same rect restores it.
  return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
  if (!rect) return FALSE;
  // Every other pixel of the frame inverted: white dots on black in a
  // pattern that inverts where it is white.
  struct {
    BITMAPINFOHEADER head;
    DWORD pixels[8 * 8];
  } dots{};
  // The negative height makes the 8 x 8 bitmap top-down. PATINVERT XORs, so white pixels flip the
  // screen and black ones leave it, and drawing the same rect twice erases the frame.
  dots.head = {sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) dots.pixels[y * 8 + x] = (x + y) % 2 == 0 ? 0xFFFFFF : 0;
  }
  HBRUSH brush = CreateDIBPatternBrushPt(&dots, DIB_RGB_COLORS);
  const RECT& r = *rect;
  const int w = r.right - r.left, h = r.bottom - r.top;
  BOOL ok = FALSE;
  if (brush && w > 0 && h > 0) {
    Pattern(hdc, brush, r.left, r.top, w, 1, PATINVERT);
    if (h > 1) Pattern(hdc, brush, r.left, r.bottom - 1, w, 1, PATINVERT);
    if (h > 2) {
      // The sides start at top + 1 and span h - 2, so no corner pixel is inverted twice.
      Pattern(hdc, brush, r.left, r.top + 1, 1, h - 2, PATINVERT);
      if (w > 1) Pattern(hdc, brush, r.right - 1, r.top + 1, 1, h - 2, PATINVERT);
    }
    ok = TRUE;
  }
  if (brush) DeleteObject(brush);
  return ok;
}

// Draws the outer bevel, then the inner one, each shrinking r. BF_MIDDLE fills what is left, and
// BF_ADJUST writes that rectangle back. Example: EDGE_RAISED with BF_RECT|BF_ADJUST on {0,0,20,20}
// leaves {2,2,18,18}.
BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
  if (!rect) return FALSE;
  RECT r = *rect;
  const UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  if (flags & BF_MONO) {
    if (outer || inner) Bevel(hdc, r, flags, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
  } else if (flags & BF_FLAT) {
    if (outer) Bevel(hdc, r, flags, COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    if (inner) Bevel(hdc, r, flags, COLOR_BTNFACE, COLOR_BTNFACE);
  } else {
    // The whole outer value is compared, so an edge with both outer bits set draws no outer line.
    if (outer == BDR_RAISEDOUTER) Bevel(hdc, r, flags, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    if (outer == BDR_SUNKENOUTER) Bevel(hdc, r, flags, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    if (inner == BDR_RAISEDINNER) Bevel(hdc, r, flags, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    if (inner == BDR_SUNKENINNER) Bevel(hdc, r, flags, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  }
  if (flags & BF_MIDDLE) FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

// Splits the text into lines, removes prefixes and adds ellipses, then either measures
// (DT_CALCRECT) or draws each line. Returns the height of the text, or 0 on a bad argument or
// failed metrics. A negative count means the text ends at its terminator.
int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  if (!rect || (!text && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string all;
  if (text) all = count < 0 ? std::u16string(text) : std::u16string(text, static_cast<size_t>(count));
  TEXTMETRICW tm{};
  if (!GetTextMetricsW(hdc, &tm)) return 0;
  const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  const bool prefixes = !(format & DT_NOPREFIX);
  const int width = rect->right - rect->left;
  std::vector<Line> lines;
  for (const std::u16string& raw : Lines(hdc, ExpandTabs(all, format, tm.tmAveCharWidth), format, width)) {
    Line line = WithoutPrefixes(raw, prefixes);
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
      line.text = WithEllipsis(hdc, line.text, width);
      // A prefix mark on any of the last three characters is dropped, as that is where the dots go
      // when a line is cut.
      if (line.underline >= static_cast<int>(line.text.size()) - 3) line.underline = -1;
    }
    lines.push_back(line);
  }
  const bool single = (format & DT_SINGLELINE) != 0;
  const int height = lineHeight * static_cast<int>(lines.size());
  int top = rect->top;
  // Vertical centring and bottom alignment apply only with DT_SINGLELINE. Example: top 0, bottom
  // 30 and lineHeight 16 give top 7.
  if (single && (format & DT_VCENTER)) top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
  if (single && (format & DT_BOTTOM)) top = rect->bottom - lineHeight;
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, Width(hdc, l.text));
    // One line: the rectangle ends at its last character; several keep
    // the width unless a line is wider.
    if (lines.size() <= 1 || widest > width || !(format & DT_WORDBREAK)) {
      if (format & DT_CENTER) {
        rect->left = rect->left + (width - widest) / 2;
      } else if (format & DT_RIGHT) {
        rect->left = rect->right - widest;
      }
      rect->right = rect->left + widest;
    }
    rect->bottom = rect->top + height;
    return height;
  }
  // Text keeps to the rectangle unless DT_NOCLIP.
  int saved = 0;
  if (!(format & DT_NOCLIP)) {
    // SaveDC and RestoreDC undo the clip. A failed save leaves saved at 0, so nothing is restored.
    saved = SaveDC(hdc);
    IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
  }
  // Forcing TA_LEFT | TA_TOP makes x and y the top-left of each line; the caller's alignment is
  // restored after the loop.
  const UINT align = SetTextAlign(hdc, TA_LEFT | TA_TOP);
  int y = top;
  for (const Line& l : lines) {
    const int w = Width(hdc, l.text);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (width - w) / 2;
    if (format & DT_RIGHT) x = rect->right - w;
    TextOutW(hdc, x, y, l.text.data(), static_cast<int>(l.text.size()));
    if (l.underline >= 0 && !(format & DT_HIDEPREFIX)) {
      const int before = Width(hdc, l.text.substr(0, static_cast<size_t>(l.underline)));
      const int under = Width(hdc, l.text.substr(static_cast<size_t>(l.underline), 1));
      HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(hdc));
      HGDIOBJ old = SelectObject(hdc, pen);
      // The underline sits one pixel below the baseline, as wide as the marked character, in the
      // current text colour.
      MoveToEx(hdc, x + before, y + tm.tmAscent + 1, nullptr);
      LineTo(hdc, x + before + under, y + tm.tmAscent + 1);
      SelectObject(hdc, old);
      DeleteObject(pen);
    }
    y += lineHeight;
  }
  SetTextAlign(hdc, align);
  if (saved) RestoreDC(hdc, saved);
  // Gives the distance from the rect's top to the bottom of the line. The example above gives 7 +
  // 16 = 23.
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) return top - rect->top + lineHeight;
  return height;
}

// A cx or cy of 0 means the icon's own size, and flags without an image or mask bit mean both.
// With both bits, the mask is ANDed and then the colour XORed, so mask-1 pixels keep the
// destination and mask-0 pixels take the colour. A single bit copies that bitmap plainly. The step
// and brush arguments are ignored.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT flags) {
  HBITMAP colour = nullptr, mask = nullptr;
  int width = 0, height = 0;
  if (!IconBitmaps(icon, &colour, &mask, &width, &height)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (cx == 0) cx = width;
  if (cy == 0) cy = height;
  if ((flags & DI_NORMAL) == 0) flags |= DI_NORMAL;
  HDC source = CreateCompatibleDC(hdc);
  // Fails before any DC colour is changed.
  if (!source) return FALSE;
  // The mask takes its colours from the destination: 1 white, 0 black.
  const COLORREF text = SetTextColor(hdc, RGB(0, 0, 0)), back = SetBkColor(hdc, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(source, mask);
  BOOL ok = TRUE;
  if (flags & DI_MASK) ok = StretchBlt(hdc, x, y, cx, cy, source, 0, 0, width, height, (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
  SelectObject(source, colour);
  if (ok && (flags & DI_IMAGE)) {
    ok = StretchBlt(hdc, x, y, cx, cy, source, 0, 0, width, height, (flags & DI_MASK) ? SRCINVERT : SRCCOPY);
  }
  SelectObject(source, old);
  // The destination's text and background colours are put back for the caller.
  SetTextColor(hdc, text);
  SetBkColor(hdc, back);
  DeleteDC(source);
  return ok;
}

// Draws at the icon's own size with mask and image.
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

namespace pxl::user {
namespace {

// Centres a filled arrow in r, sized a quarter of the shorter side but at least 2. Example: a 16 x
// 16 rect at the origin gives a down arrow at (4,6), (12,6), (8,11). The default case covers
// DFCS_SCROLLDOWN and any other value.
void Triangle(HDC hdc, const RECT& r, UINT direction, COLORREF colour) {
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const int size = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  POINT p[3];
  switch (direction) {
    case DFCS_SCROLLUP: p[0] = {cx - size, cy + size / 2}, p[1] = {cx + size, cy + size / 2}, p[2] = {cx, cy - size / 2 - 1}; break;
    case DFCS_SCROLLLEFT: p[0] = {cx + size / 2, cy - size}, p[1] = {cx + size / 2, cy + size}, p[2] = {cx - size / 2 - 1, cy}; break;
    case DFCS_SCROLLRIGHT: p[0] = {cx - size / 2, cy - size}, p[1] = {cx - size / 2, cy + size}, p[2] = {cx + size / 2 + 1, cy}; break;
    default: p[0] = {cx - size, cy - size / 2}, p[1] = {cx + size, cy - size / 2}, p[2] = {cx, cy + size / 2 + 1}; break;
  }
  // Pen and brush share the colour, so the outline matches the fill.
  HBRUSH brush = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = SelectObject(hdc, brush), oldPen = SelectObject(hdc, pen);
  Polygon(hdc, p, 3);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

}  // namespace
}  // namespace pxl::user

// Draws scroll arrows and buttons; any other type returns FALSE. rect itself is never changed.
// DFCS_INACTIVE switches the ink to the grey text colour.
BOOL DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state) {
  if (!rect) return FALSE;
  RECT r = *rect;
  const bool inactive = (state & DFCS_INACTIVE) != 0, pushed = (state & DFCS_PUSHED) != 0;
  const COLORREF ink = GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  if (type == DFC_SCROLL) {
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // A pushed arrow gets one sunken line instead of a raised edge, and its arrow moves one pixel
    // down and right.
    DrawEdge(hdc, &r, pushed ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT | ((state & DFCS_FLAT) ? BF_FLAT : 0));
    RECT arrow = r;
    if (pushed) OffsetRect(&arrow, 1, 1);
    // The low four bits pick the direction, and a combo box arrow points down.
    Triangle(hdc, arrow, (state & 0xF) == DFCS_SCROLLCOMBOBOX ? DFCS_SCROLLDOWN : (state & 0xF), ink);
    return TRUE;
  }
  if (type != DFC_BUTTON) return FALSE;
  // A push button gets only its face and edge, no caption.
  if (state & DFCS_BUTTONPUSH) {
    FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(hdc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | ((state & DFCS_FLAT) ? BF_FLAT : 0));
    return TRUE;
  }
  // Radio and check boxes use the window colour, or the face colour when inactive or pushed.
  const COLORREF face = GetSysColor(inactive || pushed ? COLOR_BTNFACE : COLOR_WINDOW);
  // The circle is outlined in the shadow colour. Example: a 13-pixel box gives an inset of max(3,
  // 4) = 4, so the dot spans 4 to 10.
  if (state & DFCS_BUTTONRADIO) {
    HBRUSH brush = CreateSolidBrush(face);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ oldBrush = SelectObject(hdc, brush), oldPen = SelectObject(hdc, pen);
    Ellipse(hdc, r.left, r.top, r.right, r.bottom);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
    if (state & DFCS_CHECKED) {
      const int inset = std::max(3, (r.right - r.left) / 3);
      HBRUSH dot = CreateSolidBrush(ink);
      HGDIOBJ old = SelectObject(hdc, dot);
      HGDIOBJ oldNull = SelectObject(hdc, GetStockObject(NULL_PEN));
      Ellipse(hdc, r.left + inset, r.top + inset, r.right - inset + 1, r.bottom - inset + 1);
      SelectObject(hdc, old);
      SelectObject(hdc, oldNull);
      DeleteObject(dot);
    }
    return TRUE;
  }
  // A check box.
  HBRUSH back = CreateSolidBrush(face);
  FillRect(hdc, &r, back);
  DeleteObject(back);
  DrawEdge(hdc, &r, EDGE_SUNKEN, BF_RECT | ((state & DFCS_FLAT) ? BF_FLAT : 0));
  if (state & DFCS_CHECKED) {
    // A tick three pixels thick.
    const int x = r.left + (r.right - r.left) / 2 - 4, y = r.top + (r.bottom - r.top) / 2 - 1;
    // A checked three-state box draws its tick in the shadow colour.
    HPEN pen = CreatePen(PS_SOLID, 1, (state & DFCS_BUTTON3STATE) ? GetSysColor(COLOR_BTNSHADOW) : ink);
    HGDIOBJ old = SelectObject(hdc, pen);
    for (int k = 0; k < 3; ++k) {
      // Each pass draws the same tick one pixel lower. Example: a 13-pixel box at the origin gives
      // x 2 and y 5, so the first pass runs through (2,5), (4,7) and (9,2).
      const POINT tick[3] = {{x, y + k}, {x + 2, y + 2 + k}, {x + 7, y - 3 + k}};
      Polyline(hdc, tick, 3);
    }
    SelectObject(hdc, old);
    DeleteObject(pen);
  }
  return TRUE;
}
