// The watermark drawn with GDI. The text is filled as a path (its glyphs'
// outlines) with a brush of the colour, so the printer gets a filled shape
// whose raster operation and see-through pattern apply as to any fill; the
// frame is a pen's line around it.
#include "watermarks/stamp_paint.h"

#include <cmath>
#include <string>

#include "gdi/dc.h"
#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_state.h"
#include "gdi/dc_text.h"
#include "gdi/font_enum.h"
#include "kernel/mul_div.h"
#include "user/winuser.h"

namespace {

// This is pi/180. It turns the record's angle in degrees into the radians that sin and cos take.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// The variants of a family in the system's order: the first is kept, and a
// later one takes its place when it is lighter, less turned, or plainer
// (upright, not underlined, not struck out) where the kept one is not.
struct Variants {
  // `kept` is the variant chosen so far, and `found` stays false until the first variant is
  // reported.
  LOGFONTW kept{};
  bool found = false;
};

// This is the EnumFontFamiliesW callback. The tests are joined by "or", so a later variant
// replaces the kept one as soon as any one test favours it. Returning 1 lets the enumeration go on
// through every variant.
int KeepLightest(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  auto* v = reinterpret_cast<Variants*>(data);
  const LOGFONTW& k = v->kept;
  if (!v->found || font->lfWeight < k.lfWeight || font->lfEscapement < k.lfEscapement ||
      (font->lfItalic == 0 && k.lfItalic != 0) || (font->lfUnderline == 0 && k.lfUnderline != 0) ||
      (font->lfStrikeOut == 0 && k.lfStrikeOut != 0)) {
    v->kept = *font;
    v->found = true;
  }
  return 1;
}

int TextLength(const STAMPRECORD& record) {
  // The count stops at the NUL, but at most at STAMP_TEXT_CHARS - 1, so a field without a NUL
  // still gives a bounded length.
  int n = 0;
  while (n < STAMP_TEXT_CHARS - 1 && record.text[n] != u'\0') ++n;
  return n;
}

struct Rgb {
  int r, g, b;
};
// A COLORREF holds red in its low byte, then green, then blue.
Rgb Components(COLORREF c) { return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)}; }
COLORREF Colour(const Rgb& c) { return RGB(BYTE(c.r), BYTE(c.g), BYTE(c.b)); }
// The weights 85, 86 and 85 out of 256 are near a third each. Example: white gives (510*85 +
// 255*86) >> 8 = 65280 >> 8 = 255.
int Grey(const Rgb& c) { return ((c.r + c.b) * 85 + c.g * 86) >> 8; }

// The fill colour and the frame's colour of a watermark.
struct StampColours {
  // This is both the brush colour and the text colour.
  COLORREF fill;
  COLORREF frame;
  // These are the components of the fill. In the preview they become the one entry of the palette
  // that PaintStamp selects.
  Rgb paletteEntry;
};
StampColours ColoursOf(const STAMPRECORD& record, int mode, bool grey) {
  const Rgb drawn = Components(record.colour);
  Rgb c = drawn;
  if (grey) c.r = c.g = c.b = Grey(drawn);
  // For printing, fill and frame share the plain (or grey) colour, and see-through is left to the
  // raster operation or the printer's pattern. Only the preview lightens the colour, e.g. (255, 0,
  // 0) becomes (255, 128, 128).
  if (mode != STAMP_MODE_PREVIEW) return {Colour(c), Colour(c), c};
  // The screen shows see-through as halfway to white.
  if (record.transparent != 0) c = {128 + c.r / 2, 128 + c.g / 2, 128 + c.b / 2};
  Rgb frame = c;
  // A see-through grey frame is the weighted grey of the halved components, plus 128 from the
  // 32768 added before the shift. Black gives 128 and white gives 255.
  if (record.transparent != 0 && grey) {
    const int v = ((drawn.r / 2) * 85 + (drawn.g / 2) * 86 + (drawn.b / 2) * 85 + 32768) >> 8;
    frame = {v, v, v};
  }
  // PALETTERGB makes GDI match these colours against the selected palette, which PaintStamp fills
  // with this colour for the preview.
  return {PALETTERGB(BYTE(c.r), BYTE(c.g), BYTE(c.b)), PALETTERGB(BYTE(frame.r), BYTE(frame.g), BYTE(frame.b)), c};
}

// One copy of the watermark with its text centred at (cx, cy).
void PaintCopy(HDC dc, const STAMPRECORD& record, int length, int cx, int cy, int w, int h, int t, double a,
               HPEN pen, int mode) {
  // The text is aligned TA_CENTER | TA_TOP, so its reference point is the top middle of the line.
  // Stepping half the height from the centre along the turned up-direction puts the line's middle
  // at (cx, cy). At angle 0 this gives x = cx, y = cy - h/2.
  const int x = cx - static_cast<int>(std::sin(a) * (h / 2));
  const int y = cy - static_cast<int>(std::cos(a) * (h / 2));
  // R2_MASKPEN ANDs the colour with what lies under it, so the page shows through the fill. In
  // STAMP_MODE_PRINT the fill is copied as it is.
  const int oldRop = SetROP2(dc, record.transparent != 0 && mode != STAMP_MODE_PRINT ? R2_MASKPEN : R2_COPYPEN);
  // WINDING fills overlapping glyph contours whole instead of leaving holes where they cross.
  const int oldFill = SetPolyFillMode(dc, WINDING);
  // The text is recorded as a path and not drawn. FillPath then fills the outlines with the
  // selected brush and ends the path.
  BeginPath(dc);
  TextOutW(dc, x, y, record.text, length);
  EndPath(dc);
  FillPath(dc);
  if (record.frame == STAMP_FRAME_SQUARE || record.frame == STAMP_FRAME_CIRCLE) {
    // The null brush leaves the inside of the frame unpainted, so only the pen's outline is drawn
    // over the text.
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    if (record.frame == STAMP_FRAME_SQUARE) {
      // The box is 6/5 of the text's width and height plus the pen width; the integer division
      // comes first. Example: w=100, h=50, t=6 gives hw=63, hh=33.
      const double hw = (w * 6 / 5 + t) / 2.0, hh = (h * 6 / 5 + t) / 2.0;
      const double corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
      POINT points[4];
      for (int i = 0; i < 4; ++i) {
        const double px = corners[i][0], py = corners[i][1];
        // Each corner is turned by `a` about the centre. The y part is negated because device y
        // grows downward, so a positive angle turns the frame counterclockwise on the page, as the
        // escapement turns the text.
        points[i] = {cx + static_cast<LONG>(std::lround(px * std::cos(a) - py * std::sin(a))),
                     cy + static_cast<LONG>(std::lround(-(py * std::cos(a) + px * std::sin(a))))};
      }
      Polygon(dc, points, 4);
    } else {
      // The diameter is the text's diagonal plus two pen widths. Example: w=100, h=50, t=6 gives
      // 111 + 12 = 123.
      const int d = static_cast<int>(std::sqrt(double(w) * w + double(h) * h)) + 2 * t;
      // Right and bottom are computed as left plus d, so an odd d keeps its full size.
      Ellipse(dc, cx - d / 2, cy - d / 2, cx - d / 2 + d, cy - d / 2 + d);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
  }
  // The fill mode and raster operation are put back so the caller's DC keeps its state.
  SetPolyFillMode(dc, oldFill);
  SetROP2(dc, oldRop);
}

}  // namespace

bool UsableGeometry(const PAGEGEOMETRY& page) {
  // All four values must be above zero so that dividing by width, height or either resolution is
  // defined.
  return page.width > 0 && page.height > 0 && page.xdpi > 0 && page.ydpi > 0;
}

LONG StampEscapement(SHORT angle) {
  LONG a = angle;
  // Example: -90 becomes 270, giving 2700; 725 becomes 5, giving 50.
  if (a < 0) a += 360;
  if (a >= 360) a %= 360;
  return a * 10;
}

namespace {

int NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) {
  *reinterpret_cast<bool*>(data) = true;
  // Returning 0 stops the enumeration at the first variant, because only the flag is wanted.
  return 0;
}

}  // namespace

std::u16string DrawnStampFace(HDC dc, const WCHAR* face) {
  if (face == nullptr || face[0] == u'\0') return {};
  // NoteFamily is called, and sets `found`, only when the DC has at least one variant of the
  // family.
  auto installed = [dc](const WCHAR* family) {
    bool found = false;
    EnumFontFamiliesW(dc, family, NoteFamily, reinterpret_cast<LPARAM>(&found));
    return found;
  };
  if (installed(face)) return face;
  // A face the system has a stand-in for (an installed face of the same
  // metrics) is drawn in it; any other face is not installed.
  for (const std::u16string& standIn : gdi::StandInFamilies(face))
    if (installed(standIn.c_str())) return standIn;
  return {};
}

bool ChooseStampFont(HDC dc, const STAMPRECORD& record, LOGFONTW* font) {
  STAMPRECORD r = record;
  // The texts are terminated on a copy so that the face is read within its field.
  TerminateStampTexts(&r);
  const std::u16string face = DrawnStampFace(dc, r.face);
  if (face.empty()) return false;
  Variants variants;
  EnumFontFamiliesW(dc, face.c_str(), KeepLightest, reinterpret_cast<LPARAM>(&variants));
  if (!variants.found) return false;
  LOGFONTW f = variants.kept;
  if ((r.style & STAMP_ITALIC) != 0) f.lfItalic = 1;
  // Example: bold lifts a weight of 400 to 700, and a weight of 800 to the cap of 1000.
  if ((r.style & STAMP_BOLD) != 0) f.lfWeight = f.lfWeight + 300 > 1000 ? 1000 : f.lfWeight + 300;
  f.lfEscapement = StampEscapement(r.angle);
  // The orientation equals the escapement, so each glyph turns with its line.
  f.lfOrientation = f.lfEscapement;
  // `size` is in tenths of a point (720 to the inch). The negative height asks for the character
  // height. Example: 480 at 600 dpi gives -400.
  f.lfHeight = -MulDiv(r.size, GetDeviceCaps(dc, LOGPIXELSY), 720);
  f.lfWidth = 0;
  *font = f;
  return true;
}

void PaintStamp(HDC dc, const STAMPRECORD& original, SIZE page, RECT* out, int mode, bool grey) {
  // `out` is emptied first, so every early return leaves an empty box.
  if (out != nullptr) SetRectEmpty(out);
  STAMPRECORD record = original;
  TerminateStampTexts(&record);
  const int length = TextLength(record);
  LOGFONTW logical{};
  if (length == 0 || record.size == 0 || !ChooseStampFont(dc, record, &logical)) return;
  // PaintCopy's placement depends on this alignment.
  const UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_TOP);
  const StampColours colours = ColoursOf(record, mode, grey);
  HPALETTE palette = nullptr, oldPalette = nullptr;
  // Only the preview gets a palette. It has one entry flagged PC_NOCOLLAPSE for the drawn colour,
  // and is realized before the brush and pen are made.
  if (mode == STAMP_MODE_PREVIEW) {
    LOGPALETTE one{0x300, 1, {{BYTE(colours.paletteEntry.r), BYTE(colours.paletteEntry.g),
                               BYTE(colours.paletteEntry.b), PC_NOCOLLAPSE}}};
    palette = CreatePalette(&one);
    if (palette != nullptr) {
      oldPalette = SelectPalette(dc, palette, FALSE);
      RealizePalette(dc);
    }
  }
  HFONT font = CreateFontIndirectW(&logical);
  HBRUSH brush = CreateSolidBrush(colours.fill);
  const int em = MulDiv(record.size, GetDeviceCaps(dc, LOGPIXELSY), 720);
  // The frame's pen is 6% of the em, or 7% for bold. Example: an em of 400 gives t=24, or 28 when
  // bold.
  const int t = em * ((record.style & STAMP_BOLD) != 0 ? 7 : 6) / 100;
  HPEN pen = CreatePen(PS_SOLID, t, colours.frame);
  // If any object could not be made, nothing is drawn and `out` stays empty. The objects that were
  // made are still freed below.
  if (font != nullptr && brush != nullptr && pen != nullptr) {
    HGDIOBJ oldFont = SelectObject(dc, font);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const COLORREF oldText = SetTextColor(dc, colours.fill);
    RECT measured{0, 0, 0, 0};
    // DT_CALCRECT only measures. It gives the unturned width and height of the text.
    DrawTextW(dc, record.text, length, &measured, DT_CALCRECT | DT_NOCLIP);
    const int w = measured.right - measured.left, h = measured.bottom - measured.top;
    const double a = record.angle * kRadiansPerDegree;
    // The absolute sine and cosine give the upright box around the turned rectangle. Example:
    // w=300, h=100 at 90 degrees gives W=100, H=300.
    const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    int W = 0, H = 0;
    if (record.frame == STAMP_FRAME_CIRCLE) {
      // For a circle the box is a square: the diagonal plus 3t.
      W = H = static_cast<int>(std::sqrt(double(w) * w + double(h) * h)) + 3 * t;
    } else {
      const double wp = record.frame == STAMP_FRAME_SQUARE ? 2 * t + w * 6 / 5 : w;
      const double hp = record.frame == STAMP_FRAME_SQUARE ? 2 * t + h * 6 / 5 : h;
      W = static_cast<int>(wp * c + hp * s);
      H = static_cast<int>(wp * s + hp * c);
    }
    POINT centre{page.cx / 2, page.cy / 2};
    if (record.fourCorners != 0) {
      // Each copy's centre is W/2 and H/2 in from its corner, so each copy's box touches two edges
      // of the page.
      const POINT corners[4] = {{W / 2, H / 2},
                                {W / 2 + page.cx - W, H / 2},
                                {W / 2, H / 2 + page.cy - H},
                                {W / 2 + page.cx - W, H / 2 + page.cy - H}};
      for (const POINT& at : corners) PaintCopy(dc, record, length, at.x, at.y, w, h, t, a, pen, mode);
    } else {
      // Offsets are in tenths of a millimetre (254 to the inch), and +127 rounds. Example: offsetX
      // 254 at 600 dpi gives 600 dots to the right.
      const int ox = (GetDeviceCaps(dc, LOGPIXELSX) * record.offsetX + 127) / 254;
      // The sign is reversed because device y grows downward, so a positive offsetY moves the
      // watermark up. Example: -254 at 600 dpi gives 600 dots down.
      const int oy = (127 - GetDeviceCaps(dc, LOGPIXELSY) * record.offsetY) / 254;
      centre = {page.cx / 2 + ox, page.cy / 2 + oy};
      PaintCopy(dc, record, length, centre.x, centre.y, w, h, t, a, pen, mode);
    }
    // With four corners, `centre` is still the page's middle, so the box is reported there.
    if (out != nullptr) *out = RECT{centre.x - W / 2, centre.y - H / 2, centre.x - W / 2 + W, centre.y - H / 2 + H};
    SetTextColor(dc, oldText);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
  }
  if (pen != nullptr) DeleteObject(pen);
  if (brush != nullptr) DeleteObject(brush);
  if (font != nullptr) DeleteObject(font);
  if (palette != nullptr) {
    // The palette is deselected before it is deleted.
    SelectPalette(dc, oldPalette, FALSE);
    DeleteObject(palette);
  }
  SetTextAlign(dc, oldAlign);
}

int DrawStampPreview(HDC dc, const STAMPRECORD& record, const RECT& page, RECT* out, const PAGEGEOMETRY& geometry,
                     bool grey) {
  if (out != nullptr) SetRectEmpty(out);
  if (record.text[0] == u'\0' || record.size == 0) return 1;
  RECT draw = page;
  // The 1-pixel inset keeps the watermark off the page's black outline.
  InflateRect(&draw, -1, -1);
  const int rw = draw.right - draw.left, rh = draw.bottom - draw.top;
  // A page without a size or a resolution shows its outline only.
  if (!UsableGeometry(geometry) || rw <= 0 || rh <= 0) return 1;
  const int saved = SaveDC(dc);
  // MM_ANISOTROPIC lets the page's logical size map onto the miniature with separate x and y
  // scales.
  if (SetMapMode(dc, MM_ANISOTROPIC) == 0) {
    RestoreDC(dc, saved);
    return 0;
  }
  // These are the page's size at the preview DC's resolution, so the fonts PaintStamp sizes from
  // LOGPIXELSY keep their share of the page. Example: 4960 dots at 600 dpi on a 96-dpi DC gives
  // 794.
  const int ex = MulDiv(geometry.width, GetDeviceCaps(dc, LOGPIXELSX), geometry.xdpi);
  const int ey = MulDiv(geometry.height, GetDeviceCaps(dc, LOGPIXELSY), geometry.ydpi);
  if (ex <= 0 || ey <= 0) {
    RestoreDC(dc, saved);
    return 1;
  }
  SetWindowExtEx(dc, ex, ey, nullptr);
  SetWindowOrgEx(dc, ex / rw / 2, ey / rh / 2, nullptr);
  SetViewportOrgEx(dc, draw.left, draw.top, nullptr);
  SetViewportExtEx(dc, rw, rh, nullptr);
  HRGN clip = CreateRectRgn(draw.left, draw.top, draw.right, draw.bottom);
  // RGN_AND intersects with the clip already set, so the watermark is cut at the miniature page's
  // edge.
  ExtSelectClipRgn(dc, clip, RGN_AND);
  DeleteObject(clip);
  SetBkMode(dc, TRANSPARENT);
  RECT box{};
  PaintStamp(dc, record, SIZE{ex, ey}, &box, STAMP_MODE_PREVIEW, grey);
  // PaintStamp's box is in logical units. It is converted to pixels here, while the mapping is
  // still set and before RestoreDC.
  if (out != nullptr && !IsRectEmpty(&box)) {
    POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
    LPtoDP(dc, corners, 2);
    *out = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  RestoreDC(dc, saved);
  return 1;
}

LONG MeasureStampText(HDC dc, const STAMPRECORD& original, const RECT& page, const PAGEGEOMETRY& geometry) {
  STAMPRECORD record = original;
  TerminateStampTexts(&record);
  const int length = TextLength(record);
  const int rw = page.right - page.left, rh = page.bottom - page.top;
  if (length == 0 || record.size == 0 || !UsableGeometry(geometry) || rw <= 0 || rh <= 0) return 0;
  const int saved = SaveDC(dc);
  if (SetMapMode(dc, MM_ANISOTROPIC) == 0) {
    RestoreDC(dc, saved);
    return -1;
  }
  SetWindowExtEx(dc, MulDiv(geometry.width, GetDeviceCaps(dc, LOGPIXELSX), geometry.xdpi),
                 MulDiv(geometry.height, GetDeviceCaps(dc, LOGPIXELSY), geometry.ydpi), nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, page.left, page.top, nullptr);
  SetViewportExtEx(dc, rw, rh, nullptr);
  LONG width = 0;
  LOGFONTW logical{};
  if (ChooseStampFont(dc, record, &logical)) {
    HFONT font = CreateFontIndirectW(&logical);
    if (font == nullptr) {
      width = -1;
    } else {
      HGDIOBJ old = SelectObject(dc, font);
      RECT measured{0, 0, 0, 0};
      DrawTextW(dc, record.text, length, &measured, DT_CALCRECT | DT_NOCLIP);
      // Logical units stand for the page at the DC's resolution, so dividing by LOGPIXELSX gives
      // inches. Example: 960 units at 96 dpi gives 6000.
      width = MulDiv(measured.right - measured.left, 600, GetDeviceCaps(dc, LOGPIXELSX));
      SelectObject(dc, old);
      DeleteObject(font);
    }
  }
  RestoreDC(dc, saved);
  // A font that cannot be created, or a width over 30000, gives -1.
  return width > 30000 || width < 0 ? -1 : width;
}
