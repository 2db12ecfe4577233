// The four bit-block entry points: raster operations the printer cannot
// express go back to the engine, fills without a source become Rectangle
// operators, and source blits become images.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "draw/draw.h"
#include "gdi/engine.h"
#include "gdi/engine_draw.h"
#include "image/image.h"
#include "kernel/last_error.h"
#include "model/item_ids.h"
#include "pclxl/pclxl_codes.h"
#include "pclxl/pclxl_operators.h"
#include "render/driver.h"

namespace {

PDEV* StartBlit(SURFOBJ* dest, const void* rect) {
  PDEV* pdev = dest && rect ? PdevFromSurface(dest) : nullptr;
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return PdevWriteFailed(pdev) ? nullptr : pdev;
}

// Raster operations that read the pattern (every code but those of the
// source and destination alone).
bool UsesPattern(BYTE rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }

bool IsPatternFill(BYTE rop3) {
  switch (rop3) {
    case 0x05: case 0x0A: case 0x0F: case 0x50: case 0x55: case 0x5A: case 0x5F:
    case 0xA0: case 0xA5: case 0xAF: case 0xF0: case 0xF5: case 0xFA:
      return true;
    default:
      return false;
  }
}

int RectangleFill(PDEV* pdev, CLIPOBJ* clip, const RECTL* dest) {
  RECTL r;
  NormalizeRect(&r, dest->left, dest->top, dest->right, dest->bottom);
  if (clip && clip->iDComplexity == DC_RECT && !RectInside(r, clip->rclBounds)) {
    if (!SelectClip(pdev, nullptr, &r)) return 0;
    if (!CutToClipRect(&r, clip->rclBounds)) return 1;
  } else if (!SelectClip(pdev, clip, &r)) {
    return 0;
  }
  return xl_Rectangle(pdev, r.left, r.top, r.right, r.bottom) == 0;
}

int SolidFill(PDEV* pdev, CLIPOBJ* clip, const RECTL* dest, BYTE level) {
  FlushPendingGraphics(pdev);
  if (xl_SetColorSpace(pdev, xl::eGray) != 0 || xl_SetBrushGray(pdev, level) != 0 ||
      xl_SetFillMode(pdev, BYTE(1)) != 0 || xl_SetPenNull(pdev) != 0 || xl_SetROP(pdev, 0xF0) != 0 ||
      xl_SetPatternTxMode(pdev, 0) != 0 || xl_SetSourceTxMode(pdev, 0) != 0) {
    return 0;
  }
  return RectangleFill(pdev, clip, dest);
}

int PatternFill(PDEV* pdev, CLIPOBJ* clip, const RECTL* dest, BRUSHOBJ* brush, POINTL* origin, ROP4 rop4) {
  FlushPendingGraphics(pdev);
  POINTL zero{0, 0};
  if (!SelectBrush(pdev, TARGET_BRUSH, origin ? origin : &zero, brush, rop4) || xl_SetPenNull(pdev) != 0 ||
      xl_SetFillMode(pdev, BYTE(1)) != 0) {
    return 0;
  }
  return RectangleFill(pdev, clip, dest);
}

// The most one image carries on a side: in source pixels and on the page.
constexpr int64_t kImageSideMax = 0xFFFF;

bool FitsOneImage(const BLTINFO& bi) {
  const RECTL& s = bi.source;
  const RECTL& d = bi.dest;
  return int64_t(s.right) - s.left <= kImageSideMax && int64_t(s.bottom) - s.top <= kImageSideMax &&
         int64_t(d.right) - d.left <= kImageSideMax && int64_t(d.bottom) - d.top <= kImageSideMax;
}

// (a x b + add) / c of non-negative values, the product in 128 bits.
int64_t MulDiv(int64_t a, int64_t b, int64_t add, int64_t c) { return int64_t((__int128(a) * b + add) / c); }

// One axis of a blit: the source's [*s0, *s1) drawn over the page's
// [*d0, *d1) (its first pixel at the far end when mirrored), cut to the
// source pixels whose place on the page meets [v0, v1) and placed where
// they lie, at the image's own scale (their edges rounded as image blocks
// place their rows). false when no source pixel meets it.
bool CutAxisToVisible(LONG* s0, LONG* s1, LONG* d0, LONG* d1, bool mirrored, LONG v0, LONG v1) {
  const int64_t S = int64_t(*s1) - *s0, D = int64_t(*d1) - *d0;
  int64_t u0 = std::max<int64_t>(v0, *d0) - *d0, u1 = std::min<int64_t>(v1, *d1) - *d0;
  if (S <= 0 || D <= 0 || u0 >= u1) return false;
  if (mirrored) std::tie(u0, u1) = std::pair(D - u1, D - u0);
  // Source pixel j covers [j x D / S, (j + 1) x D / S) of the page.
  const int64_t j0 = MulDiv(u0, S, 0, D), j1 = MulDiv(u1, S, D - 1, D);
  int64_t e0 = MulDiv(j0, D, S / 2, S), e1 = MulDiv(j1, D, S / 2, S);
  if (mirrored) std::tie(e0, e1) = std::pair(D - e1, D - e0);
  *s1 = LONG(*s0 + j1);
  *s0 = LONG(*s0 + j0);
  *d1 = LONG(*d0 + e1);
  *d0 = LONG(*d0 + e0);
  return true;
}

// Where the page shows anything of a drawing: the device surface, cut to
// the clip's bounds.
RECTL VisibleArea(PDEV* pdev, CLIPOBJ* clip) {
  RECTL v = PageSurfaceRect(pdev);
  if (clip && clip->iDComplexity != DC_TRIVIAL && !CutToClipRect(&v, clip->rclBounds)) v = {0, 0, 0, 0};
  return v;
}

// A blit larger than one image carries is cut to the part the visible
// area shows, at its true size on the page; what lies outside is never
// seen. false when nothing of it is visible.
bool CutToVisible(PDEV* pdev, CLIPOBJ* clip, BLTINFO* bi) {
  const RECTL v = VisibleArea(pdev, clip);
  RECTL& s = bi->source;
  RECTL& d = bi->dest;
  if (!CutAxisToVisible(&s.left, &s.right, &d.left, &d.right, bi->mirrorX != 0, v.left, v.right) ||
      !CutAxisToVisible(&s.top, &s.bottom, &d.top, &d.bottom, bi->mirrorY != 0, v.top, v.bottom)) {
    return false;
  }
  PlaceBlt(bi);
  return true;
}

// The fill or image of one raster operation on equal foreground and
// background.
BOOL Blit(PDEV* pdev, LONG kind, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL* dest,
          const RECTL* srcRect, POINTL* srcPoint, BRUSHOBJ* brush, POINTL* brushOrigin, BYTE rop3, ROP4 brushRop) {
  // A destination without area covers no pixel (and would give no scale).
  if (dest->left == dest->right || dest->top == dest->bottom) return TRUE;
  if (rop3 == 0x00 || rop3 == 0xFF) return SolidFill(pdev, clip, dest, rop3);
  if (IsPatternFill(rop3)) return PatternFill(pdev, clip, dest, brush, brushOrigin, brushRop);
  if (rop3 == 0xAA) {
    FlushPendingGraphics(pdev);
    return TRUE;
  }
  BandMergeTest(pdev, src, rop3, kind, dest);
  if (src == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BLTINFO bi{};
  ComputeBltInfo(pdev, src, srcRect, dest, &bi);
  return EmitBltImage(pdev, clip, src, mask, srcPoint, xlate, brush, brushOrigin, rop3, &bi) ? TRUE : FALSE;
}

}  // namespace

void ComputeBltInfo(PDEV* pdev, SURFOBJ* src, const RECTL* srcRect, const RECTL* dest, BLTINFO* bi) {
  *bi = BLTINFO{};
  bi->mirrorX = dest->right < dest->left;
  bi->mirrorY = dest->bottom < dest->top;
  NormalizeRect(&bi->dest, dest->left, dest->top, dest->right, dest->bottom);
  NormalizeRect(&bi->source, srcRect->left, srcRect->top, srcRect->right, srcRect->bottom);
  bi->resolutionFactor = 1;
  const int bits = src ? BitsPerPixelOfFormat(src->iBitmapFormat) : 0;
  bi->rotate = DecideRotation(pdev, bits) ? 1 : 0;
  PlaceBlt(bi);
}

void PlaceBlt(BLTINFO* bi) {
  const LONG w = bi->source.right - bi->source.left, h = bi->source.bottom - bi->source.top;
  bi->outWidth = DWORD(bi->rotate ? h : w);
  bi->outHeight = DWORD(bi->rotate ? w : h);
  const RECTL& d = bi->dest;
  if (bi->rotate) {
    bi->placeLeft = -d.bottom, bi->placeTop = d.left, bi->placeRight = -d.top, bi->placeBottom = d.right;
    bi->placeWidth = d.bottom - d.top, bi->placeHeight = d.right - d.left;
  } else {
    bi->placeLeft = d.left, bi->placeTop = d.top, bi->placeRight = d.right, bi->placeBottom = d.bottom;
    bi->placeWidth = d.right - d.left, bi->placeHeight = d.bottom - d.top;
  }
}

int EmitBltImage(PDEV* pdev, CLIPOBJ* clip, SURFOBJ* src, SURFOBJ*, POINTL*, XLATEOBJ* xlate,
                 BRUSHOBJ* brush, POINTL* brushOrigin, BYTE rop3, BLTINFO* bi) {
  const int bits = BitsPerPixelOfFormat(src->iBitmapFormat);
  if (bits == 0 || src->pvScan0 == nullptr || (xlate == nullptr && bits != 24)) return 0;
  // The source is cut to its surface; what is left may be nothing at all.
  RECTL& s = bi->source;
  const LONG cutLeft = std::max<LONG>(0, -s.left), cutTop = std::max<LONG>(0, -s.top);
  s.left += cutLeft, s.top += cutTop;
  s.right = std::min<LONG>(s.right, src->sizlBitmap.cx);
  s.bottom = std::min<LONG>(s.bottom, src->sizlBitmap.cy);
  if (s.right <= s.left || s.bottom <= s.top) return 1;
  if (!FitsOneImage(*bi) && !CutToVisible(pdev, clip, bi)) return 1;
  const DWORD w = DWORD(s.right - s.left), h = DWORD(s.bottom - s.top);
  bi->outWidth = bi->rotate ? h : w;
  bi->outHeight = bi->rotate ? w : h;

  if (pdev->bMergeThisBlit) {
    if (QueueImage(pdev, src, xlate, bi, clip)) return 1;
    if (!FlushMergedBands(pdev)) return 0;
  }
  POINTL zero{0, 0};
  const ROP4 rop4 = ROP4(rop3) << 8 | rop3;
  const bool pattern = UsesPattern(rop3);
  if (!SelectBrush(pdev, TARGET_BRUSH, brushOrigin ? brushOrigin : &zero, pattern ? brush : nullptr, rop4)) {
    return 0;
  }
  pdev->bGrayBrushCompatible = 1;
  if (pattern && brush && brush->iSolidColor == BRUSHOBJ_NOT_SOLID && pdev->gs.brush.patternColorSpace != xl::eGray) {
    pdev->bGrayBrushCompatible = 0;
  }
  bool maskImage = false;
  if (!PdevGetItemFlag(pdev, kItemNoMaskImages) && (rop3 == 0xB8 || rop3 == 0xE2) && brush &&
      brush->iSolidColor != BRUSHOBJ_NOT_SOLID) {
    maskImage = true;
    if (bits == 1) {
      for (ULONG i = 0; i < 2 && maskImage; ++i) {
        const ULONG c = XlateColor(xlate, i);
        maskImage = c == 0 || c == 0xFFFFFF;
      }
    } else {
      BLTINFO plain = *bi;
      plain.rotate = 0;
      plain.outWidth = w;
      std::vector<BYTE> row(size_t((uint64_t(w) * DWORD(bits) + 7) / 8 + 1));
      for (DWORD k = 0; k < h && maskImage; ++k) {
        FetchSourceRow(src, &plain, k, bits, row.data());
        for (DWORD x = 0; x < w && maskImage; ++x) {
          const ULONG c = XlateColor(xlate, RowPixel(row.data(), x, bits));
          maskImage = c == 0 || c == 0xFFFFFF;
        }
      }
    }
  }
  if (!SelectClip(pdev, clip, &bi->dest)) return 0;
  if (maskImage) {
    BLTINFO plain = *bi;
    plain.rotate = 0;
    plain.outWidth = w;
    plain.outHeight = h;
    return EmitMaskImage(pdev, src, xlate, brush, rop3, &plain);
  }
  ImageHasColor(pdev, src, xlate, bi);
  return EmitImage(pdev, src, xlate, rop3, bi, clip);
}

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  PDEV* pdev = StartBlit(psoTrg, prclTrg);
  if (pdev == nullptr) return FALSE;
  BYTE rop3 = BYTE(rop4);
  ROP4 brushRop = ROP4(rop3) << 8 | rop3;
  if (BYTE(rop4 >> 8) != rop3) {
    if ((rop4 & 0xFFFF) == 0xAAF0 && psoMask == nullptr) {
      rop3 = 0xF0;
      brushRop = 0xAAF0;
    } else {
      FlushPendingGraphics(pdev);
      return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    }
  }
  RECTL srcRect = *prclTrg;
  if (pptlSrc) {
    const LONG w = std::abs(prclTrg->right - prclTrg->left), h = std::abs(prclTrg->bottom - prclTrg->top);
    srcRect = {pptlSrc->x, pptlSrc->y, pptlSrc->x + w, pptlSrc->y + h};
  }
  return Blit(pdev, BLT_KIND_BITBLT, psoSrc, psoMask, pco, pxlo, prclTrg, &srcRect, pptlSrc, pbo, pptlBrush, rop3,
              brushRop);
}

BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc) {
  if (psoSrc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (psoSrc->iType != STYPE_BITMAP) {
    // The device has no bits to read back: what is copied from it is white.
    if (psoDest == nullptr || prclDest == nullptr || PdevFromSurface(psoSrc) == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
  }
  PDEV* pdev = StartBlit(psoDest, prclDest);
  if (pdev == nullptr) return FALSE;
  if (psoDest->iType != STYPE_DEVICE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const LONG w = std::abs(prclDest->right - prclDest->left), h = std::abs(prclDest->bottom - prclDest->top);
  const POINTL origin = pptlSrc ? *pptlSrc : POINTL{0, 0};
  const RECTL srcRect{origin.x, origin.y, origin.x + w, origin.y + h};
  return Blit(pdev, BLT_KIND_COPYBITS, psoSrc, nullptr, pco, pxlo, prclDest, &srcRect, pptlSrc, nullptr, nullptr, 0xCC,
              0xCCCC);
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*, ULONG) {
  PDEV* pdev = prclSrc ? StartBlit(psoDest, prclDest) : StartBlit(nullptr, nullptr);
  if (pdev == nullptr) return FALSE;
  return Blit(pdev, BLT_KIND_STRETCHBLT, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, nullptr, nullptr, nullptr, 0xCC,
              0xCCCC);
}

BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  PDEV* pdev = prclSrc ? StartBlit(psoDest, prclDest) : StartBlit(nullptr, nullptr);
  if (pdev == nullptr) return FALSE;
  const BYTE rop3 = BYTE(rop4);
  if (BYTE(rop4 >> 8) != rop3) {
    FlushPendingGraphics(pdev);
    return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                            iMode, pbo, rop4);
  }
  return Blit(pdev, BLT_KIND_STRETCHBLTROP, psoSrc, psoMask, pco, pxlo, prclDest, prclSrc, nullptr, pbo, nullptr, rop3,
              ROP4(rop3) << 8 | rop3);
}
