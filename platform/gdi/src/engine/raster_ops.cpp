// The engine's own bit-block transfers: every three-operand raster
// operation, and four-operand ones through a mask, computed on 24-bit
// pixels. A device surface has no bits: its destination reads as white and
// the result goes back to the device's driver as a 24-bit bitmap.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gdi/engine.h"
#include "gdi/engine_draw.h"
#include "gdi/engine_objects.h"
#include "gdi/engine_state.h"
#include "kernel/last_error.h"
#include "rop3.h"
#include "win/errors.h"

namespace {

using gdi::detail::Rop3;

int BitsOf(ULONG format) {
  static constexpr int kBits[] = {0, 1, 4, 8, 16, 24, 32};
  return format >= 1 && format <= 6 ? kBits[format] : 0;
}

// The raw pixel value at (x, y) of a surface with bits.
ULONG PixelValue(const SURFOBJ* so, LONG x, LONG y) {
  const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + static_cast<ptrdiff_t>(y) * so->lDelta;
  const int bits = BitsOf(so->iBitmapFormat);
  if (bits < 8) {
    const unsigned bit = static_cast<unsigned>(x) * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
  }
  const BYTE* p = row + static_cast<size_t>(x) * (bits / 8);
  ULONG v = 0;
  for (int b = 0; b < bits / 8; ++b) v |= ULONG(p[b]) << (8 * b);
  return v;
}

void StorePixel(SURFOBJ* so, LONG x, LONG y, ULONG v) {
  RECTL r{x, y, x + 1, y + 1};
  EngEraseSurface(so, &r, v);
}

ULONG Translate(XLATEOBJ* xlo, ULONG v) {
  if (xlo == nullptr || (xlo->flXlate & XO_TRIVIAL)) return v & 0xFFFFFF;
  return XLATEOBJ_iXlate(xlo, v) & 0xFFFFFF;
}

// The colour of the brush at device pixel (x, y).
ULONG BrushColor(BRUSHOBJ* pbo, const POINTL& origin, LONG x, LONG y) {
  if (pbo == nullptr) return 0;
  if (pbo->iSolidColor != BRUSHOBJ_NOT_SOLID) return pbo->iSolidColor & 0xFFFFFF;
  const gdi::BrushSpec* spec = gdi::BrushSource(pbo);
  if (spec == nullptr || spec->size.cx <= 0 || spec->size.cy <= 0 || spec->bits.empty()) return 0;
  const LONG w = spec->size.cx, h = spec->size.cy;
  const LONG px = ((x - origin.x) % w + w) % w, py = ((y - origin.y) % h + h) % h;
  SURFOBJ pattern{};
  pattern.sizlBitmap = spec->size;
  pattern.iBitmapFormat = spec->format;
  pattern.lDelta = gdi::BitmapStride(spec->format, w);
  pattern.pvScan0 = const_cast<BYTE*>(spec->bits.data());
  if (static_cast<size_t>(pattern.lDelta) * h > spec->bits.size() || BitsOf(spec->format) == 0) return 0;
  const ULONG v = PixelValue(&pattern, px, py);
  if (!spec->xlateTable.empty()) return v < spec->xlateTable.size() ? spec->xlateTable[v] & 0xFFFFFF : 0;
  return v & 0xFFFFFF;
}

// The pixels a blit drew on a device, row by row, as rectangles: runs of
// each row, a rectangle growing down while the rows below repeat its runs.
class DrawnPixels {
 public:
  void StartRow() { runs_.clear(); }
  void Add(LONG x) {
    ++count_;
    if (!runs_.empty() && runs_.back().second == x) {
      ++runs_.back().second;
    } else {
      runs_.push_back({x, x + 1});
    }
  }
  void EndRow(LONG y) {
    if (runs_ == open_runs_ && !open_.empty()) {
      for (size_t i : open_) rects_[i].bottom = y + 1;
      return;
    }
    open_.clear();
    for (const auto& r : runs_) {
      open_.push_back(rects_.size());
      rects_.push_back({r.first, y, r.second, y + 1});
    }
    open_runs_ = runs_;
  }
  long long count() const { return count_; }
  gdi::Region Region() const {
    std::vector<std::vector<POINT>> polygons;
    for (const RECTL& r : rects_) {
      polygons.push_back({{r.left * 16, r.top * 16}, {r.right * 16, r.top * 16}, {r.right * 16, r.bottom * 16},
                          {r.left * 16, r.bottom * 16}});
    }
    return gdi::Region::FromPolygons(polygons, true);
  }

 private:
  long long count_ = 0;
  std::vector<std::pair<LONG, LONG>> runs_, open_runs_;
  std::vector<size_t> open_;
  std::vector<RECTL> rects_;
};

struct BlitArgs {
  SURFOBJ* trg;
  SURFOBJ* src;
  SURFOBJ* mask;
  CLIPOBJ* clip;
  XLATEOBJ* xlate;
  RECTL dest;           // normalised
  RECTL srcRect;        // the source rectangle mapped onto dest
  bool stretch;
  POINTL maskPoint;
  BRUSHOBJ* brush;
  POINTL brushOrigin;
  ROP4 rop4;
};

bool InClip(CLIPOBJ* pco, LONG x, LONG y) {
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) return true;
  if (x < pco->rclBounds.left || x >= pco->rclBounds.right || y < pco->rclBounds.top || y >= pco->rclBounds.bottom) {
    return false;
  }
  if (pco->iDComplexity == DC_RECT) return true;
  const gdi::Region* region = gdi::ClipRegion(pco);
  if (region == nullptr) return true;
  return std::any_of(region->rects().begin(), region->rects().end(), [&](const RECTL& r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  });
}

BOOL Run(const BlitArgs& a) {
  const LONG w = a.dest.right - a.dest.left, h = a.dest.bottom - a.dest.top;
  if (w <= 0 || h <= 0) return TRUE;
  const bool device = a.trg->iType != STYPE_BITMAP || a.trg->pvScan0 == nullptr;
  PFN_DrvCopyBits copyBits = device ? gdi::DeviceCopyBits(a.trg->hdev) : nullptr;
  if (device && copyBits == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const BYTE fore = BYTE(a.rop4), back = BYTE(a.rop4 >> 8);
  const LONG sw = a.srcRect.right - a.srcRect.left, sh = a.srcRect.bottom - a.srcRect.top;
  // The result as a top-down 24-bit bitmap of the destination rectangle.
  HBITMAP result = device ? EngCreateBitmap(SIZEL{w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr) : nullptr;
  SURFOBJ* out = result ? EngLockSurface(reinterpret_cast<HSURF>(result)) : nullptr;
  if (device && out == nullptr) {
    if (result) EngDeleteSurface(reinterpret_cast<HSURF>(result));
    return FALSE;
  }
  // On a device, pixels whose operation is the destination itself (ROP3
  // 0xAA: a mask's transparent part) are not sent: the result goes out
  // through a clip of the pixels drawn, so the page keeps what it holds
  // there instead of the white the device's bits read as.
  DrawnPixels drawn;
  for (LONG y = 0; y < h; ++y) {
    drawn.StartRow();
    for (LONG x = 0; x < w; ++x) {
      const LONG dx = a.dest.left + x, dy = a.dest.top + y;
      ULONG d = 0xFFFFFF;
      if (!device) {
        if (dx < 0 || dy < 0 || dx >= a.trg->sizlBitmap.cx || dy >= a.trg->sizlBitmap.cy || !InClip(a.clip, dx, dy)) continue;
        d = Translate(nullptr, PixelValue(a.trg, dx, dy));
      }
      // The source pixel under this one; the mask lies over the source, so
      // it is stretched with it.
      const LONG ox = a.stretch ? LONG(static_cast<long long>(x) * sw / w) : x;
      const LONG oy = a.stretch ? LONG(static_cast<long long>(y) * sh / h) : y;
      ULONG s = 0;
      if (a.src) {
        const LONG sx = a.srcRect.left + ox, sy = a.srcRect.top + oy;
        if (sx >= 0 && sy >= 0 && sx < a.src->sizlBitmap.cx && sy < a.src->sizlBitmap.cy && a.src->pvScan0) {
          s = Translate(a.xlate, PixelValue(a.src, sx, sy));
        }
      }
      bool foreground = true;
      if (a.mask && a.mask->pvScan0) {
        const LONG mx = a.maskPoint.x + ox, my = a.maskPoint.y + oy;
        foreground = mx >= 0 && my >= 0 && mx < a.mask->sizlBitmap.cx && my < a.mask->sizlBitmap.cy &&
                     PixelValue(a.mask, mx, my) != 0;
      }
      const BYTE rop = foreground ? fore : back;
      const ULONG p = BrushColor(a.brush, a.brushOrigin, dx, dy);
      const ULONG v = Rop3(rop, p, s, d);
      if (device) {
        // A pixel left to the page still holds what the page reads as
        // (white), should the printer's clip reach a pixel past its edge.
        StorePixel(out, x, y, v);
        if (rop != 0xAA) drawn.Add(dx);
      } else {
        StorePixel(a.trg, dx, dy, v);
      }
    }
    drawn.EndRow(a.dest.top + y);
  }
  BOOL ok = TRUE;
  if (device) {
    POINTL zero{0, 0};
    RECTL dest = a.dest;
    const long long area = static_cast<long long>(w) * h;
    CLIPOBJ* clip = a.clip;
    CLIPOBJ* cut = nullptr;
    const bool partly = drawn.count() != area && drawn.count() > 0;
    if (partly) {
      const RECTL surface{0, 0, a.trg->sizlBitmap.cx, a.trg->sizlBitmap.cy};
      const gdi::Region* given = a.clip && a.clip->iDComplexity != DC_TRIVIAL ? gdi::ClipRegion(a.clip) : nullptr;
      gdi::Region within = given ? *given
                           : a.clip && a.clip->iDComplexity == DC_RECT
                               ? gdi::Region::FromRect(a.clip->rclBounds.left, a.clip->rclBounds.top,
                                                       a.clip->rclBounds.right, a.clip->rclBounds.bottom)
                               : gdi::Region::FromRect(surface.left, surface.top, surface.right, surface.bottom);
      clip = cut = gdi::CreateClip(gdi::Region::Combine(within, drawn.Region(), gdi::Region::Op::kAnd), surface);
    }
    ok = drawn.count() == 0 || ((!partly || cut != nullptr) && copyBits(a.trg, out, clip, nullptr, &dest, &zero));
    if (cut) gdi::DeleteClip(cut);
    EngUnlockSurface(out);
    EngDeleteSurface(reinterpret_cast<HSURF>(result));
  }
  return ok;
}

RECTL Normal(const RECTL& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

}  // namespace

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  if (psoTrg == nullptr || prclTrg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BlitArgs a{};
  a.trg = psoTrg, a.src = psoSrc, a.mask = psoMask, a.clip = pco, a.xlate = pxlo;
  a.dest = Normal(*prclTrg);
  const POINTL s = pptlSrc ? *pptlSrc : POINTL{0, 0};
  a.srcRect = {s.x, s.y, s.x + (a.dest.right - a.dest.left), s.y + (a.dest.bottom - a.dest.top)};
  a.maskPoint = pptlMask ? *pptlMask : POINTL{0, 0};
  a.brush = pbo;
  a.brushOrigin = pptlBrush ? *pptlBrush : POINTL{0, 0};
  a.rop4 = rop4;
  return Run(a);
}

BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG,
                      BRUSHOBJ* pbo, ROP4 rop4) {
  if (psoDest == nullptr || prclDest == nullptr || (psoSrc && prclSrc == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BlitArgs a{};
  a.trg = psoDest, a.src = psoSrc, a.mask = psoMask, a.clip = pco, a.xlate = pxlo;
  a.dest = Normal(*prclDest);
  a.srcRect = prclSrc ? Normal(*prclSrc) : a.dest;
  a.stretch = true;
  a.maskPoint = pptlMask ? *pptlMask : POINTL{0, 0};
  a.brush = pbo;
  a.rop4 = rop4;
  return Run(a);
}

BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc) {
  if (psoSrc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return EngBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr, 0xCCCC);
}
