// Brushes as the raster lays them: a solid colour, or a small picture
// repeated from the DC's brush origin (hatches are 8 x 8).
#include <algorithm>

#include "screen/raster.h"

namespace gdi::detail {
namespace {

// 8 x 8 hatches, one row a byte (bit 7 the left pixel).
constexpr BYTE kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// Sets the alpha byte to 0xFF and keeps the low 24 bits, so 0x00123456 becomes 0xFF123456. A pixel
// with alpha 0 is then only ever a hatch background that is not drawn.
std::uint32_t Opaque(ULONG rgb) { return 0xFF000000u | (rgb & 0xFFFFFF); }

}  // namespace

// Starts all 64 pixels as the background: the DC's background colour, opaque, or 0 when the
// background is transparent. It then paints the set bits of each row byte in `colour`. For
// HS_VERTICAL, row byte 0x08 has bit 3 set, and 7 - x == 3 gives x = 4, so column 4 is drawn in
// every row.
BrushPixels HatchPixels(int hatch, ULONG colour, const DrawState& s, bool mono, bool transparentBack) {
  BrushPixels out;
  out.w = out.h = 8;
  out.org = s.brushOrg;
  out.px.assign(64, transparentBack ? 0 : Opaque(ResolveColour(s, s.bkColor, mono)));
  // Out-of-range hatch numbers are clamped rather than rejected: 9 draws HS_DIAGCROSS and -1 draws
  // HS_HORIZONTAL.
  const BYTE* rows = kHatches[std::clamp(hatch, 0, 5)];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if ((rows[y] >> (7 - x)) & 1) out.px[static_cast<size_t>(y) * 8 + x] = Opaque(colour);
    }
  }
  return out;
}

// Resets `out` to the 1 x 1 opaque black default with the DC's brush origin, so each case only
// fills in what differs. A pattern bitmap with no pixels returns false, just as a null or unknown
// style does.
bool PixelsOfBrush(const LogicalBrush& b, const DrawState& s, bool mono, bool transparentBack, BrushPixels* out) {
  *out = BrushPixels{};
  out->org = s.brushOrg;
  switch (b.style) {
    case BS_SOLID: out->px[0] = Opaque(ResolveColour(s, b.color, mono)); return true;
    // Assigns the whole result, origin included; HatchPixels takes the same brushOrg.
    case BS_HATCHED: *out = HatchPixels(b.hatch, ResolveColour(s, b.color, mono), s, mono, transparentBack); return true;
    case BS_PATTERN:
    case BS_DIBPATTERNPT: {
      const LogicalBitmap& bm = b.pattern;
      if (bm.width <= 0 || bm.height <= 0) return false;
      // A monochrome pattern maps bit 0 to the text colour and bit 1 to the background colour.
      // Otherwise the brush's own colour table wins over the bitmap's palette.
      const std::vector<ULONG> palette =
          b.monochrome ? std::vector<ULONG>{ResolveColour(s, s.textColor, mono), ResolveColour(s, s.bkColor, mono)}
          : !b.colors.empty() ? b.colors
                              : PaletteOf(bm);
      out->w = bm.width;
      out->h = bm.height;
      out->px.resize(static_cast<size_t>(out->w) * out->h);
      for (LONG y = 0; y < bm.height; ++y) {
        for (LONG x = 0; x < bm.width; ++x) {
          ULONG c = ColourAt(bm, palette, x, y);
          // RGB() takes byte arguments, so this turns a 0x00RRGGBB pixel back into a COLORREF
          // before it is reduced to black or white for a monochrome target.
          if (mono) c = ResolveColour(s, RGB(c >> 16, c >> 8, c), true);
          out->px[static_cast<size_t>(y) * out->w + x] = Opaque(c);
        }
      }
      return true;
    }
    default: return false;
  }
}

// A 1 x 1 brush becomes a solid colour and its alpha is ignored. Larger brushes are copied row by
// row, because cairo's stride can exceed w * 4. The surface is flushed before the raw writes and
// marked dirty after them, as cairo requires. The pixels are either fully opaque or exactly 0,
// which are both valid premultiplied ARGB32. The pattern keeps its own reference, so the surface
// can be released at once. The translation maps device (org.x, org.y) to px[0]; with org (3, 5),
// device (3, 5) samples the pattern's top-left pixel.
cairo_pattern_t* PatternOf(const BrushPixels& b) {
  if (b.w == 1 && b.h == 1) {
    const ULONG c = b.px[0];
    return cairo_pattern_create_rgb(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
  }
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.w, b.h);
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < b.h; ++y) {
    std::copy_n(b.px.data() + static_cast<size_t>(y) * b.w, b.w, reinterpret_cast<std::uint32_t*>(data + y * stride));
  }
  cairo_surface_mark_dirty(image);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
  cairo_surface_destroy(image);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, -b.org.x, -b.org.y);
  cairo_pattern_set_matrix(pattern, &m);
  return pattern;
}

// Takes a 0x00RRGGBB value, not a COLORREF; the colour is always opaque.
cairo_pattern_t* SolidPattern(ULONG c) {
  return cairo_pattern_create_rgb(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

}  // namespace gdi::detail
