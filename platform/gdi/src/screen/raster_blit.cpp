// Bit-block transfers onto a raster DC, pixel by pixel as GDI defines
// them: the source is sampled at each destination pixel's centre
// (stretching and mirroring by the two rectangles), converted to the
// destination's colours, then pattern, source and destination meet in the
// ROP3 (the ROP4's foreground or background one by the mask's bit).
//
// The colour conversions are GDI's: a monochrome source gives the
// destination DC's text colour for 0 and background colour for 1; a colour
// source into a monochrome destination gives white where it equals the
// source DC's background colour and black elsewhere (how masks are made
// from a picture with a transparent colour); a DIB's colours go to the
// nearest of black and white.
#include <algorithm>
#include <cmath>
#include <optional>

#include "rop3.h"
#include "screen/raster.h"

namespace gdi::detail {
namespace {

// Reads source pixels in the destination's colours.
class SourceReader {
 public:
  SourceReader(const BlitSource& s, const DrawState& dest, bool destMono) : s_(s), destMono_(destMono) {
    if (s.bitmap) {
      const LogicalBitmap& bm = *s.bitmap;
      monoDevice_ = bm.bitCount == 1 && bm.colors.empty();
      if (monoDevice_) {
        palette_ = destMono ? std::vector<ULONG>{0, 0xFFFFFF}
                            : std::vector<ULONG>{ResolveColour(dest, dest.textColor, false),
                                                 ResolveColour(dest, dest.bkColor, false)};
      } else {
        palette_ = PaletteOf(bm);
      }
    }
    sourceBk_ = DeviceColor(s.bkColor);
  }
  ULONG At(LONG x, LONG y) const {
    ULONG c;
    if (s_.bitmap) {
      c = ColourAt(*s_.bitmap, palette_, x, y);
      if (monoDevice_ || !destMono_) return c;
    } else if (s_.dib) {
      c = s_.dib->At(x, y);
      if (!destMono_) return c;
      const ULONG gray = (((c >> 16) & 0xFF) * 77 + ((c >> 8) & 0xFF) * 151 + (c & 0xFF) * 28) >> 8;
      return gray >= 128 ? 0xFFFFFF : 0;
    } else {
      c = s_.surface->At(int(x), int(y)) & 0xFFFFFF;
      if (!destMono_) return c;
    }
    return c == sourceBk_ ? 0xFFFFFF : 0;
  }

 private:
  const BlitSource& s_;
  bool destMono_;
  bool monoDevice_ = false;
  std::vector<ULONG> palette_;
  ULONG sourceBk_ = 0xFFFFFF;
};

// The source pixel each destination column (or row) samples.
std::vector<LONG> Samples(LONG d0, LONG d1, LONG destStart, LONG destEnd, LONG srcStart, LONG srcEnd) {
  std::vector<LONG> out(static_cast<size_t>(std::max<LONG>(d1 - d0, 0)));
  const double dw = double(destEnd - destStart), sw = double(srcEnd - srcStart);
  for (LONG d = d0; d < d1; ++d) {
    const double t = (d + 0.5 - destStart) / dw;
    out[static_cast<size_t>(d - d0)] = LONG(std::floor(srcStart + t * sw));
  }
  return out;
}

bool MaskBit(const LogicalBitmap& mask, LONG x, LONG y) {
  if (x < 0 || y < 0 || x >= mask.width || y >= mask.height) return false;
  return (RowOf(mask, y)[x / 8] >> (7 - x % 8)) & 1;
}

}  // namespace

BOOL RasterBlit(RasterDc& dc, const RasterBlitArgs& a) {
  PixelTarget t(dc);
  if (!t.ok()) return FALSE;
  const POINT o = t.origin();
  const LONG dl = a.dest.left + o.x, dr = a.dest.right + o.x, dt = a.dest.top + o.y, db = a.dest.bottom + o.y;
  const RECTL bounds = t.clip().Bounds();
  const LONG x0 = std::max(std::min(dl, dr), bounds.left), x1 = std::min(std::max(dl, dr), bounds.right);
  const LONG y0 = std::max(std::min(dt, db), bounds.top), y1 = std::min(std::max(dt, db), bounds.bottom);
  if (x0 >= x1 || y0 >= y1) return TRUE;
  const BYTE fore = BYTE(a.rop4), back = BYTE(a.rop4 >> 8);
  const bool pattern = RopUsesPattern(fore) || RopUsesPattern(back);
  BrushPixels brush;
  const GdiObject* brushObject = FindObject(dc.draw.brush, ObjectKind::kBrush);
  if (pattern && brushObject) PixelsOfBrush(brushObject->brush, dc.draw, t.mono(), false, &brush);

  // A plain fill of one colour (FillRect's PatBlt): whole rows at a time.
  if (!a.source && !a.mask && fore == back && (fore == 0xF0 || fore == 0x00 || fore == 0xFF) && brush.w == 1 &&
      brush.h == 1) {
    const std::uint32_t colour = fore == 0xF0 ? brush.px[0] & 0xFFFFFF : fore == 0xFF ? 0xFFFFFF : 0;
    for (const RECTL& r : t.clip().rects()) {
      const LONG rx0 = std::max(r.left, x0), rx1 = std::min(r.right, x1);
      if (rx0 >= rx1) continue;
      for (LONG y = std::max(r.top, y0); y < std::min(r.bottom, y1); ++y) {
        std::fill_n(&t.At(int(rx0), int(y)), rx1 - rx0, colour);
      }
    }
    return TRUE;
  }
  std::vector<LONG> sx, sy;
  const LONG srcLeft = std::min(a.src.left, a.src.right), srcTop = std::min(a.src.top, a.src.bottom);
  if (a.source) {
    sx = Samples(x0, x1, dl, dr, a.src.left, a.src.right);
    sy = Samples(y0, y1, dt, db, a.src.top, a.src.bottom);
  }
  // A blit within one picture reads it as it was before the blit.
  std::vector<ULONG> snapshot;
  LONG snapLeft = 0, snapTop = 0, snapWidth = 0;
  const GdiObject* target = dc.IsSurface() ? nullptr : FindObject(dc.bitmap, ObjectKind::kBitmap);
  const bool same = a.source && ((a.source->surface && a.source->surface == dc.surface.get()) ||
                                 (a.source->bitmap && target && a.source->bitmap == &target->bitmap));
  std::optional<SourceReader> reader;
  if (a.source) reader.emplace(*a.source, dc.draw, t.mono());
  if (same) {
    snapLeft = std::max<LONG>(0, *std::min_element(sx.begin(), sx.end()));
    snapTop = std::max<LONG>(0, *std::min_element(sy.begin(), sy.end()));
    const LONG right = std::min<LONG>(a.source->width, *std::max_element(sx.begin(), sx.end()) + 1);
    const LONG bottom = std::min<LONG>(a.source->height, *std::max_element(sy.begin(), sy.end()) + 1);
    snapWidth = std::max<LONG>(0, right - snapLeft);
    for (LONG y = snapTop; y < bottom; ++y) {
      for (LONG x = snapLeft; x < right; ++x) snapshot.push_back(reader->At(x, y));
    }
  }
  for (const RECTL& r : t.clip().rects()) {
    const LONG ry0 = std::max(r.top, y0), ry1 = std::min(r.bottom, y1);
    const LONG rx0 = std::max(r.left, x0), rx1 = std::min(r.right, x1);
    for (LONG y = ry0; y < ry1; ++y) {
      const LONG srcY = a.source ? sy[static_cast<size_t>(y - y0)] : 0;
      if (a.source && (srcY < 0 || srcY >= a.source->height)) continue;
      for (LONG x = rx0; x < rx1; ++x) {
        ULONG s = 0;
        LONG maskX = a.maskPoint.x + (x - x0), maskY = a.maskPoint.y + (y - y0);
        if (a.source) {
          const LONG srcX = sx[static_cast<size_t>(x - x0)];
          if (srcX < 0 || srcX >= a.source->width) continue;
          s = same ? snapshot[static_cast<size_t>(srcY - snapTop) * snapWidth + (srcX - snapLeft)] : reader->At(srcX, srcY);
          maskX = a.maskPoint.x + (srcX - srcLeft);
          maskY = a.maskPoint.y + (srcY - srcTop);
        }
        const BYTE rop = a.mask == nullptr || MaskBit(*a.mask, maskX, maskY) ? fore : back;
        std::uint32_t& d = t.At(int(x), int(y));
        d = Rop3(rop, brush.At(int(x - o.x), int(y - o.y)), s, d);
      }
    }
  }
  return TRUE;
}

}  // namespace gdi::detail
