// The blits that take a DC as their source (BitBlt, StretchBlt, MaskBlt)
// and the bitmaps of a DC's format. Onto a raster DC (screen, window or
// memory DC) the raster draws them; onto a printer DC they reach the
// driver's bit-block entries with an engine bitmap over the source's bits
// and a translation from its colours, as StretchDIBits does.
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "dc_internal.h"
#include "dc_objects.h"
#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "gdi/engine.h"
#include "gdi/engine_draw.h"
#include "gdi/engine_objects.h"
#include "handle_table.h"
#include "kernel/last_error.h"
#include "rop3.h"
#include "screen/raster.h"
#include "win/errors.h"

namespace gdi::detail {
namespace {

// A DIB header with colour table describing a bitmap's bits as they lie;
// a monochrome bitmap of the device takes the colours of the DC it is drawn
// on (text colour for 0, background for 1).
std::vector<BYTE> DibHeaderOf(const LogicalBitmap& bm, const DrawState& colours) {
  std::vector<ULONG> table = bm.bitCount <= 8 ? PaletteOf(bm) : std::vector<ULONG>{};
  if (bm.bitCount == 1 && bm.colors.empty()) table = {DeviceColor(colours.textColor), DeviceColor(colours.bkColor)};
  std::vector<BYTE> out(sizeof(BITMAPINFOHEADER) + std::max<size_t>(table.size(), 1) * sizeof(RGBQUAD));
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = bm.width;
  h.biHeight = bm.bottomUp ? bm.height : -bm.height;
  h.biPlanes = 1;
  h.biBitCount = WORD(bm.bitCount);
  h.biCompression = BI_RGB;
  h.biClrUsed = DWORD(table.size());
  std::memcpy(out.data(), &h, sizeof h);
  for (size_t i = 0; i < table.size(); ++i) {
    const RGBQUAD q{BYTE(table[i]), BYTE(table[i] >> 8), BYTE(table[i] >> 16), 0};
    std::memcpy(out.data() + sizeof h + i * sizeof q, &q, sizeof q);
  }
  return out;
}

// A 32-bit top-down DIB header over a surface's pixels.
std::vector<BYTE> DibHeaderOf(const Surface& s) {
  std::vector<BYTE> out(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD));
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = s.width();
  h.biHeight = -s.height();
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  std::memcpy(out.data(), &h, sizeof h);
  return out;
}

// Every blit of the front end that takes a DC as source: the destination
// and source rectangles in each DC's logical units, an optional mask, and
// the ROP4. A raster destination is drawn by the raster; a printer's goes
// to its driver with an engine bitmap over the source's bits.
BOOL Blit(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc, int hSrc,
          HBITMAP hbmMask, int xMask, int yMask, ROP4 rop4) {
  AnyDc dest = FindAnyDc(hdcDest);
  if (!dest) return FALSE;
  const bool needsSource = RopUsesSource(BYTE(rop4)) || RopUsesSource(BYTE(rop4 >> 8));
  const GdiObject* mask = nullptr;
  if (hbmMask) {
    mask = FindObject(hbmMask, ObjectKind::kBitmap);
    if (mask == nullptr || mask->bitmap.bitCount != 1) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  if (wDest == 0 || hDest == 0 || (needsSource && (wSrc == 0 || hSrc == 0))) return TRUE;
  RasterDc* source = needsSource ? FindRasterDc(hdcSrc) : nullptr;
  const GdiObject* bitmap = source && !source->IsSurface() ? FindObject(source->bitmap, ObjectKind::kBitmap) : nullptr;
  if (needsSource && bitmap == nullptr && !(source && source->IsSurface())) {
    // A printer's surface has no bits to read back.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECTL srcRect{};
  if (source) {
    srcRect = DeviceRectOf(source->draw, xSrc, ySrc, wSrc, hSrc);
    if (source->IsSurface()) {
      srcRect = {srcRect.left + source->origin.x, srcRect.top + source->origin.y, srcRect.right + source->origin.x,
                 srcRect.bottom + source->origin.y};
    }
  }
  const RECTL destRect = DeviceRectOf(*dest.state, xDest, yDest, wDest, hDest);

  if (dest.raster) {
    BlitSource pixels;
    RasterBlitArgs args;
    args.dest = destRect;
    args.rop4 = rop4;
    if (source) {
      pixels.bkColor = source->draw.bkColor;
      if (bitmap) {
        pixels.bitmap = &bitmap->bitmap;
        pixels.width = bitmap->bitmap.width;
        pixels.height = bitmap->bitmap.height;
      } else {
        pixels.surface = source->surface.get();
        pixels.width = pixels.surface->width();
        pixels.height = pixels.surface->height();
      }
      args.source = &pixels;
      args.src = srcRect;
    }
    if (mask) {
      args.mask = &mask->bitmap;
      args.maskPoint = {xMask, yMask};
    }
    return RasterBlit(*dest.raster, args);
  }

  Dc& dc = *dest.printer;
  BlitObjects objects;
  BlitRequest blit;
  blit.rop4 = rop4;
  blit.sameSizeBitBlt = true;
  if (mask) {
    HBITMAP surface = EngCreateBitmap(SIZEL{mask->bitmap.width, mask->bitmap.height}, 0, BMF_1BPP,
                                      mask->bitmap.bottomUp ? 0 : BMF_TOPDOWN,
                                      const_cast<BYTE*>(mask->bitmap.bits.data()));
    if (surface == nullptr) return FALSE;
    objects.maskBitmap = reinterpret_cast<HSURF>(surface);
    objects.mask = EngLockSurface(objects.maskBitmap);
    blit.mask = objects.mask;
    blit.maskPoint = {xMask, yMask};
  }
  if (source) {
    const std::vector<BYTE> header = bitmap ? DibHeaderOf(bitmap->bitmap, dc.draw) : DibHeaderOf(*source->surface);
    const void* bits = bitmap ? static_cast<const void*>(bitmap->bitmap.bits.data()) : source->surface->pixels();
    if (!MakeDibSource(reinterpret_cast<const BITMAPINFO*>(header.data()), bits, &objects)) return FALSE;
    blit.src = objects.src;
    blit.xlate = objects.xlate;
    blit.srcRect = srcRect;
  }
  blit.dest = destRect;
  objects.clip = CreateClip(ClipOf(dc), SurfaceRectOf(dc));
  if (ClipRegion(objects.clip)->empty()) return TRUE;
  blit.clip = objects.clip;
  return DeviceBlit(dc, blit);
}

}  // namespace
}  // namespace gdi::detail

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  if (gdi::detail::RasterDc* m = gdi::detail::FindRasterDc(hdc)) {
    if (m->IsSurface()) return gdi::detail::MakeBitmap(cx, cy, 32, {}, false);
    const gdi::detail::GdiObject* selected = gdi::detail::FindObject(m->bitmap, gdi::detail::ObjectKind::kBitmap);
    if (selected == nullptr) return nullptr;
    return gdi::detail::MakeBitmap(cx, cy, selected->bitmap.bitCount, selected->bitmap.colors, false);
  }
  if (hdc && gdi::detail::FindDc(hdc) == nullptr) return nullptr;
  return gdi::detail::MakeBitmap(cx, cy, 24, {}, false);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD) {
  if (ppvBits) *ppvBits = nullptr;
  const WORD depth = pbmi ? pbmi->bmiHeader.biBitCount : 0;
  if (!gdi::detail::ValidDibHeader(pbmi) || pbmi->bmiHeader.biCompression != BI_RGB || usage != DIB_RGB_COLORS ||
      hSection != nullptr || (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = pbmi->bmiHeader;
  std::vector<ULONG> colors;
  if (h.biBitCount <= 8) {
    const DWORD max = 1u << h.biBitCount;
    const DWORD n = h.biClrUsed == 0 ? max : std::min(h.biClrUsed, max);
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(pbmi) + h.biSize);
    for (DWORD i = 0; i < n; ++i) colors.push_back(ULONG(table[i].rgbRed) << 16 | ULONG(table[i].rgbGreen) << 8 | table[i].rgbBlue);
  }
  HBITMAP bm = gdi::detail::MakeBitmap(h.biWidth, std::abs(h.biHeight), h.biBitCount, std::move(colors), h.biHeight > 0);
  if (bm == nullptr) return nullptr;
  gdi::detail::LogicalBitmap& made = gdi::detail::FindObject(bm, gdi::detail::ObjectKind::kBitmap)->bitmap;
  made.dibSection = true;
  if (ppvBits) *ppvBits = made.bits.data();
  return bm;
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  const BYTE rop3 = BYTE(rop >> 16);
  return gdi::detail::Blit(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, nullptr, 0, 0, ROP4(rop3) << 8 | rop3);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
  const BYTE rop3 = BYTE(rop >> 16);
  return gdi::detail::Blit(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, nullptr, 0, 0,
                           ROP4(rop3) << 8 | rop3);
}

BOOL MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
             HBITMAP hbmMask, int xMask, int yMask, DWORD rop) {
  const BYTE fore = BYTE(rop >> 16), back = BYTE(rop >> 24);
  if (hbmMask == nullptr) return BitBlt(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, rop);
  return gdi::detail::Blit(hdcDest, xDest, yDest, width, height, hdcSrc, xSrc, ySrc, width, height, hbmMask, xMask,
                           yMask, ROP4(back) << 8 | fore);
}
