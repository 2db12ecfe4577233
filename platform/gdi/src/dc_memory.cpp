// Memory device contexts and the blits that read them: a memory DC holds a
// selected bitmap; BitBlt, StretchBlt and MaskBlt from it to a printer DC
// reach the driver's bit-block entries with an engine bitmap over the
// bitmap's bits and a translation from its colours, as StretchDIBits does;
// blits into a memory DC are computed by the engine's raster operations on
// a 24-bit picture of the bitmap.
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
#include "win/errors.h"

namespace gdi::detail {
namespace {

auto& MemoryDcs() { return TableOf<MemoryDc>(); }

ULONG FormatOf(UINT bitCount) {
  switch (bitCount) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    default: return BMF_32BPP;
  }
}

// The colours of a bitmap's pixel values (8 bits or fewer): its own colour
// table; for a monochrome bitmap of the device the colours of the DC it is
// drawn on (text colour for 0, background for 1), or black and white when
// none is given; for deeper bitmaps of the device a gray ramp.
std::vector<ULONG> PaletteOf(const LogicalBitmap& bm, const DrawState* colours) {
  if (!bm.colors.empty()) return bm.colors;
  if (bm.bitCount == 1 && colours) return {DeviceColor(colours->textColor), DeviceColor(colours->bkColor)};
  const unsigned n = 1u << bm.bitCount;
  std::vector<ULONG> ramp(n);
  for (unsigned i = 0; i < n; ++i) ramp[i] = (i * 255 / (n - 1)) * 0x010101u;
  return ramp;
}

// A DIB header with colour table describing the bitmap's bits as they lie.
std::vector<BYTE> DibHeaderOf(const LogicalBitmap& bm, const DrawState* colours) {
  const std::vector<ULONG> table = bm.bitCount <= 8 ? PaletteOf(bm, colours) : std::vector<ULONG>{};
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

LONG Stride(const LogicalBitmap& bm) { return BitmapStride(FormatOf(bm.bitCount), bm.width); }

BYTE* RowOf(LogicalBitmap& bm, LONG y) {
  return bm.bits.data() + size_t(bm.bottomUp ? bm.height - 1 - y : y) * size_t(Stride(bm));
}

// A pixel of the bitmap as a device colour (0xRRGGBB).
ULONG ColourAt(LogicalBitmap& bm, const std::vector<ULONG>& palette, LONG x, LONG y) {
  const BYTE* row = RowOf(bm, y);
  switch (bm.bitCount) {
    case 1: case 4: case 8: {
      const unsigned bit = unsigned(x) * bm.bitCount;
      const unsigned v = (row[bit / 8] >> (8 - bm.bitCount - bit % 8)) & ((1u << bm.bitCount) - 1);
      return v < palette.size() ? palette[v] : 0;
    }
    case 16: {
      const unsigned v = row[2 * x] | unsigned(row[2 * x + 1]) << 8;
      auto wide = [](unsigned five) { return (five << 3) | (five >> 2); };
      return wide((v >> 10) & 31) << 16 | wide((v >> 5) & 31) << 8 | wide(v & 31);
    }
    default: {
      const BYTE* p = row + size_t(x) * (bm.bitCount / 8);
      return ULONG(p[2]) << 16 | ULONG(p[1]) << 8 | p[0];
    }
  }
}

unsigned Nearest(const std::vector<ULONG>& palette, ULONG c) {
  unsigned best = 0;
  long bestDistance = -1;
  for (unsigned i = 0; i < palette.size(); ++i) {
    const long dr = long((c >> 16) & 0xFF) - long((palette[i] >> 16) & 0xFF);
    const long dg = long((c >> 8) & 0xFF) - long((palette[i] >> 8) & 0xFF);
    const long db = long(c & 0xFF) - long(palette[i] & 0xFF);
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
  }
  return best;
}

void StoreColour(LogicalBitmap& bm, const std::vector<ULONG>& palette, LONG x, LONG y, ULONG c) {
  BYTE* row = RowOf(bm, y);
  switch (bm.bitCount) {
    case 1: case 4: case 8: {
      const unsigned bit = unsigned(x) * bm.bitCount;
      const int shift = 8 - int(bm.bitCount) - int(bit % 8);
      const BYTE mask = BYTE(((1u << bm.bitCount) - 1) << shift);
      row[bit / 8] = BYTE((row[bit / 8] & ~mask) | ((Nearest(palette, c) << shift) & mask));
      return;
    }
    case 16: {
      const unsigned v = ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31);
      row[2 * x] = BYTE(v);
      row[2 * x + 1] = BYTE(v >> 8);
      return;
    }
    default: {
      BYTE* p = row + size_t(x) * (bm.bitCount / 8);
      p[0] = BYTE(c), p[1] = BYTE(c >> 8), p[2] = BYTE(c >> 16);
      if (bm.bitCount == 32) p[3] = 0;
    }
  }
}

// A blit into a memory DC's bitmap, by the engine. A 24-bit bitmap is drawn
// on in place; any other is drawn on as a 24-bit copy whose changed pixels
// are stored back in the bitmap's format.
BOOL EngineBlit(MemoryDc& m, const BlitRequest& blit) {
  GdiObject* target = FindObject(m.bitmap, ObjectKind::kBitmap);
  if (target == nullptr) return FALSE;
  LogicalBitmap& bm = target->bitmap;
  const bool direct = bm.bitCount == 24;
  const std::vector<ULONG> palette = bm.bitCount <= 8 ? PaletteOf(bm, nullptr) : std::vector<ULONG>{};
  std::vector<BYTE> work;
  const LONG workStride = BitmapStride(BMF_24BPP, bm.width);
  if (!direct) {
    try {
      work.assign(size_t(workStride) * size_t(bm.height), 0);
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    for (LONG y = 0; y < bm.height; ++y) {
      BYTE* row = work.data() + size_t(y) * size_t(workStride);
      for (LONG x = 0; x < bm.width; ++x) {
        const ULONG c = ColourAt(bm, palette, x, y);
        row[3 * x] = BYTE(c), row[3 * x + 1] = BYTE(c >> 8), row[3 * x + 2] = BYTE(c >> 16);
      }
    }
  }
  HBITMAP surface = EngCreateBitmap(SIZEL{bm.width, bm.height}, 0, BMF_24BPP,
                                    direct && bm.bottomUp ? 0 : BMF_TOPDOWN, direct ? bm.bits.data() : work.data());
  if (surface == nullptr) return FALSE;
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(surface));
  const GdiObject* brush = FindObject(m.draw.brush, ObjectKind::kBrush);
  BRUSHOBJ* bo = brush ? EngineBrushOf(brush->brush, m.draw, so) : nullptr;
  CLIPOBJ* clip = CreateClip(Region::FromRect(0, 0, bm.width, bm.height), RECTL{0, 0, bm.width, bm.height});
  RECTL dest = blit.dest;
  RECTL srcRect = blit.srcRect;
  POINTL maskPoint = blit.maskPoint;
  POINTL origin{0, 0};
  const BOOL ok = blit.src ? EngStretchBltROP(so, blit.src, blit.mask, clip, blit.xlate, nullptr, nullptr, &dest, &srcRect,
                                              &maskPoint, ULONG(m.draw.stretchMode), bo, blit.rop4)
                           : EngBitBlt(so, nullptr, blit.mask, clip, nullptr, &dest, nullptr, &maskPoint, bo, &origin,
                                       blit.rop4);
  if (bo) DeleteBrush(bo);
  DeleteClip(clip);
  EngUnlockSurface(so);
  EngDeleteSurface(reinterpret_cast<HSURF>(surface));
  if (ok && !direct) {
    const LONG left = std::max<LONG>(0, std::min(dest.left, dest.right));
    const LONG right = std::min<LONG>(bm.width, std::max(dest.left, dest.right));
    const LONG top = std::max<LONG>(0, std::min(dest.top, dest.bottom));
    const LONG bottom = std::min<LONG>(bm.height, std::max(dest.top, dest.bottom));
    for (LONG y = top; y < bottom; ++y) {
      const BYTE* row = work.data() + size_t(y) * size_t(workStride);
      for (LONG x = left; x < right; ++x) {
        StoreColour(bm, palette, x, y, ULONG(row[3 * x + 2]) << 16 | ULONG(row[3 * x + 1]) << 8 | row[3 * x]);
      }
    }
  }
  return ok;
}

bool UsesSource(BYTE rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }

// Every blit of the front end that takes a DC as source: the destination
// and source rectangles in each DC's logical units, an optional mask, and
// the ROP4.
BOOL Blit(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc, int hSrc,
          HBITMAP hbmMask, int xMask, int yMask, ROP4 rop4) {
  Dc* dc = nullptr;
  MemoryDc* memory = FindMemoryDc(hdcDest);
  if (memory == nullptr && (dc = FindDc(hdcDest)) == nullptr) return FALSE;
  DrawState* destState = AnyDrawState(hdcDest);
  const bool needsSource = UsesSource(BYTE(rop4)) || UsesSource(BYTE(rop4 >> 8));
  std::vector<BYTE> sourceCopy;  // outlives the engine bitmap over it
  BlitObjects objects;
  BlitRequest blit;
  blit.rop4 = rop4;
  blit.sameSizeBitBlt = true;
  if (hbmMask) {
    GdiObject* mask = FindObject(hbmMask, ObjectKind::kBitmap);
    if (mask == nullptr || mask->bitmap.bitCount != 1) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    HBITMAP surface = EngCreateBitmap(SIZEL{mask->bitmap.width, mask->bitmap.height}, 0, BMF_1BPP,
                                      mask->bitmap.bottomUp ? 0 : BMF_TOPDOWN, mask->bitmap.bits.data());
    if (surface == nullptr) return FALSE;
    objects.maskBitmap = reinterpret_cast<HSURF>(surface);
    objects.mask = EngLockSurface(objects.maskBitmap);
    blit.mask = objects.mask;
    blit.maskPoint = {xMask, yMask};
  }
  if (wDest == 0 || hDest == 0 || (needsSource && (wSrc == 0 || hSrc == 0))) return TRUE;
  if (needsSource) {
    MemoryDc* source = FindMemoryDc(hdcSrc);
    GdiObject* bitmap = source ? FindObject(source->bitmap, ObjectKind::kBitmap) : nullptr;
    if (bitmap == nullptr) {
      // A printer's surface has no bits to read back.
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const std::vector<BYTE> header = DibHeaderOf(bitmap->bitmap, destState);
    // A blit within one bitmap reads it as it was before the blit.
    const BYTE* bits = bitmap->bitmap.bits.data();
    if (memory && memory->bitmap == source->bitmap) {
      sourceCopy = bitmap->bitmap.bits;
      bits = sourceCopy.data();
    }
    if (!MakeDibSource(reinterpret_cast<const BITMAPINFO*>(header.data()), bits, &objects)) return FALSE;
    blit.src = objects.src;
    blit.xlate = objects.xlate;
    blit.srcRect = DeviceRectOf(source->draw, xSrc, ySrc, wSrc, hSrc);
  }
  blit.dest = DeviceRectOf(*destState, xDest, yDest, wDest, hDest);
  if (memory) return EngineBlit(*memory, blit);
  objects.clip = CreateClip(ClipOf(*dc), SurfaceRectOf(*dc));
  if (ClipRegion(objects.clip)->empty()) return TRUE;
  blit.clip = objects.clip;
  return DeviceBlit(*dc, blit);
}

}  // namespace

MemoryDc* FindMemoryDc(HDC hdc) { return hdc ? MemoryDcs().Find(hdc) : nullptr; }

bool DeleteMemoryDc(HDC hdc) {
  std::unique_ptr<MemoryDc> m = MemoryDcs().Remove(hdc);
  if (m == nullptr) return false;
  ReleaseDrawState(m->draw);
  // The bitmap it held may be deleted now.
  if (GdiObject* held = FindObject(m->bitmap, ObjectKind::kBitmap)) held->bitmap.selected = false;
  return true;
}

HGDIOBJ SelectIntoMemoryDc(MemoryDc& m, HGDIOBJ h) {
  GdiObject* object = FindObject(h);
  if (object == nullptr) return nullptr;
  DrawState& s = m.draw;
  switch (object->kind) {
    case ObjectKind::kBitmap: {
      // A bitmap is selected into one DC at a time (the stock one into any).
      if (object->bitmap.selected && h != m.bitmap && !object->stock) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      if (GdiObject* old = FindObject(m.bitmap, ObjectKind::kBitmap)) old->bitmap.selected = false;
      object->bitmap.selected = !object->stock;
      return std::exchange(m.bitmap, static_cast<HBITMAP>(h));
    }
    case ObjectKind::kBrush:
      if (s.brush == nullptr) s.brush = static_cast<HBRUSH>(StockBrush());
      return std::exchange(s.brush, static_cast<HBRUSH>(h));
    case ObjectKind::kPen:
      if (s.pen == nullptr) s.pen = static_cast<HPEN>(StockPen());
      return std::exchange(s.pen, static_cast<HPEN>(h));
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

}  // namespace gdi::detail

HDC CreateCompatibleDC(HDC hdc) {
  if (hdc && gdi::detail::FindMemoryDc(hdc) == nullptr && gdi::detail::FindDc(hdc) == nullptr) return nullptr;
  auto m = std::make_unique<gdi::detail::MemoryDc>();
  m->bitmap = static_cast<HBITMAP>(gdi::detail::StockBitmap());
  return gdi::detail::MemoryDcs().Add<HDC>(std::move(m));
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  if (gdi::detail::MemoryDc* m = gdi::detail::FindMemoryDc(hdc)) {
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
  if (bm && ppvBits) *ppvBits = gdi::detail::FindObject(bm, gdi::detail::ObjectKind::kBitmap)->bitmap.bits.data();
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
