// Bitmap bits through DIBs, device bitmaps made from DIBs, single pixels,
// and the descriptions of objects.
#include <algorithm>
#include <cstring>

#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "kernel/last_error.h"
#include "screen/raster.h"
#include "win/errors.h"

namespace gdi::detail {
namespace {

// The bit count of bitmaps compatible with a DC: the screen's for no DC,
// a window's or the screen's DC; the selected bitmap's for a memory DC; 24
// for a printer.
bool CompatibleDepth(HDC hdc, UINT* bits, std::vector<ULONG>* colours) {
  // Cleared first, so every successful path except a memory DC reports no colour table, and a
  // failure leaves it empty too.
  colours->clear();
  if (hdc == nullptr) {
    *bits = 32;
    return true;
  }
  // A raster DC that draws on a surface reports 32 bits, the same as no DC at all.
  if (RasterDc* r = FindRasterDc(hdc)) {
    if (r->IsSurface()) {
      *bits = 32;
      return true;
    }
    // A memory DC takes the depth and colour table of its selected bitmap; if that handle no
    // longer names a bitmap, the whole call fails.
    const GdiObject* bm = FindObject(r->bitmap, ObjectKind::kBitmap);
    if (bm == nullptr) return false;
    *bits = bm->bitmap.bitCount;
    *colours = bm->bitmap.colors;
    return true;
  }
  // Any other known DC gets 24 bits; a handle that names no DC fails.
  if (FindDc(hdc) == nullptr) return false;
  *bits = 24;
  return true;
}

// A header for rows start to start + lines of a DIB of the given header.
bool PartHeader(const BITMAPINFO* bmi, UINT lines, std::vector<BYTE>* out) {
  // The count becomes the signed biHeight, so it has to fit in a positive LONG.
  if (!ValidDibHeader(bmi) || lines == 0 || lines > 0x7FFFFFFF) return false;
  const BITMAPINFOHEADER& full = bmi->bmiHeader;
  const size_t table = ColourTableBytes(full);
  // The buffer is zero-filled and holds a plain header, the caller's colour table or bit fields,
  // and one more RGBQUAD of zeros.
  out->assign(sizeof(BITMAPINFOHEADER) + table + sizeof(RGBQUAD), 0);
  BITMAPINFOHEADER part = full;
  // The copy below reads the table from after the caller's biSize, which may be a larger header,
  // but writes it right after a plain one; biSize has to say the same.
  part.biSize = sizeof(BITMAPINFOHEADER);
  // The sign is kept, so a top-down DIB stays top-down: a full biHeight of -100 with 10 lines
  // gives -10.
  part.biHeight = full.biHeight < 0 ? -LONG(lines) : LONG(lines);
  std::memcpy(out->data(), &part, sizeof part);
  std::memcpy(out->data() + sizeof part, reinterpret_cast<const BYTE*>(bmi) + full.biSize, table);
  return true;
}

}  // namespace
}  // namespace gdi::detail

using gdi::detail::FindObject;
using gdi::detail::GdiObject;
using gdi::detail::LogicalBitmap;
using gdi::detail::ObjectKind;

// Returns the number of rows stored; the DC is not used. The DibReader sees only the cLines rows
// the caller passed, through a header cut to that height.
int SetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, const void* lpBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  GdiObject* object = FindObject(hbm, ObjectKind::kBitmap);
  if (object == nullptr) return 0;
  std::vector<BYTE> header;
  if (lpBits == nullptr || ColorUse != DIB_RGB_COLORS || !gdi::detail::PartHeader(lpbmi, cLines, &header)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto* part = reinterpret_cast<const BITMAPINFO*>(header.data());
  gdi::detail::DibReader dib(part, lpBits);
  if (!dib.ok()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LogicalBitmap& bm = object->bitmap;
  // Each DIB colour is mapped to the nearest entry of this palette when the bitmap is indexed.
  const std::vector<ULONG> palette = gdi::detail::PaletteOf(bm);
  // The full height and the row order come from the caller's header, not from the cut one, because
  // start counts rows of the whole DIB.
  const LONG full = std::abs(lpbmi->bmiHeader.biHeight);
  const bool bottomUp = lpbmi->bmiHeader.biHeight > 0;
  const LONG width = std::min(bm.width, dib.width());
  int set = 0;
  for (LONG r = 0; r < LONG(cLines); ++r) {
    // Row r of the part is row start + r of the DIB, counted in the DIB's order.
    const LONG dibRow = LONG(start) + r;
    // In a bottom-up DIB of 100 rows, DIB row 0 is the bottom, so fromTop is 99.
    const LONG fromTop = bottomUp ? full - 1 - dibRow : dibRow;
    // Rows that fall outside the bitmap or past the DIB are skipped and not counted.
    if (fromTop < 0 || fromTop >= bm.height || dibRow >= full) continue;
    // The reader counts from the top of the part, and in a bottom-up part the first row passed is
    // its bottom: with 10 lines, r = 0 reads part row 9.
    const LONG partRow = bottomUp ? LONG(cLines) - 1 - r : r;
    for (LONG x = 0; x < width; ++x) gdi::detail::StoreColour(bm, palette, x, fromTop, dib.At(x, partRow));
    ++set;
  }
  return set;
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit, const void* pjBits,
                       const BITMAPINFO* pbmi, UINT iUsage) {
  // This default is always overwritten by CompatibleDepth before it is used.
  UINT bits = 32;
  std::vector<ULONG> colours;
  if (pbmih == nullptr || pbmih->biWidth <= 0 || pbmih->biHeight == 0 ||
      !gdi::detail::CompatibleDepth(hdc, &bits, &colours)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The new bitmap takes the depth of the DC, not of the DIB; only its size comes from pbmih.
  HBITMAP bm = gdi::detail::MakeBitmap(pbmih->biWidth, std::abs(pbmih->biHeight), bits, colours, false);
  // Without CBM_INIT, bits or a BITMAPINFO, the bitmap is returned as MakeBitmap made it.
  if (bm == nullptr || !(flInit & CBM_INIT) || pjBits == nullptr || pbmi == nullptr) return bm;
  // The row count comes from pbmi, which may differ from pbmih's height.
  const UINT lines = UINT(std::abs(pbmi->bmiHeader.biHeight));
  // SetDIBits returns 0 when it stores no row as well as on error; either way the new bitmap is
  // deleted.
  if (SetDIBits(hdc, bm, 0, lines, pjBits, pbmi, iUsage) == 0) {
    DeleteObject(bm);
    return nullptr;
  }
  return bm;
}

// Returns the number of rows written, or 1 when only the header (and colour table) is filled in.
int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits, BITMAPINFO* lpbmi, UINT usage) {
  GdiObject* object = FindObject(hbm, ObjectKind::kBitmap);
  if (object == nullptr || lpbmi == nullptr || usage != DIB_RGB_COLORS ||
      lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LogicalBitmap& bm = object->bitmap;
  BITMAPINFOHEADER& h = lpbmi->bmiHeader;
  // A null buffer with biBitCount 0 asks only for the bitmap's own size and depth.
  if (lpvBits == nullptr && h.biBitCount == 0) {
    // The bitmap's own description.
    h.biWidth = bm.width;
    h.biHeight = bm.height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bm.bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(gdi::detail::StrideOf(bm)) * DWORD(bm.height);
    h.biClrUsed = 0;
    return 1;
  }
  const WORD depth = h.biBitCount;
  const bool indexed = depth <= 8;
  // Accepted depths are 24, 32, or the bitmap's own indexed depth, so indexed rows can be copied
  // byte for byte: a 4-bit request on an 8-bit bitmap fails.
  if ((depth != 24 && depth != 32 && !(indexed && depth == bm.bitCount)) || h.biCompression != BI_RGB ||
      h.biWidth <= 0 || h.biHeight == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::vector<ULONG> palette = gdi::detail::PaletteOf(bm);
  if (indexed) {
    // The colour table is written right after the caller's header, each 0xRRGGBB entry as blue,
    // green, red.
    auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(lpbmi) + h.biSize);
    for (size_t i = 0; i < palette.size(); ++i) {
      table[i] = {BYTE(palette[i]), BYTE(palette[i] >> 8), BYTE(palette[i] >> 16), 0};
    }
    h.biClrUsed = DWORD(palette.size());
  }
  const LONG full = std::abs(h.biHeight);
  const bool bottomUp = h.biHeight > 0;
  // Rows are padded to four bytes: width 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes.
  const size_t stride = (size_t(h.biWidth) * depth + 31) / 32 * 4;
  h.biSizeImage = DWORD(stride * size_t(full));
  // A null buffer with a depth set returns after filling the table and biSizeImage.
  if (lpvBits == nullptr) return 1;
  auto* out = static_cast<BYTE*>(lpvBits);
  int copied = 0;
  for (UINT r = 0; r < cLines; ++r) {
    const LONG dibRow = LONG(start + r);
    if (dibRow >= full) break;
    const LONG fromTop = bottomUp ? full - 1 - dibRow : dibRow;
    // Output row r holds DIB row start + r, in the DIB's own order.
    BYTE* row = out + size_t(r) * stride;
    // Zeroing leaves the padding, the fourth byte of 32-bit pixels, columns past the bitmap's
    // width and rows past its height at zero.
    std::memset(row, 0, stride);
    if (fromTop < bm.height) {
      if (indexed) {
        // Same depth is guaranteed above, so the rows are copied as bytes, up to the shorter of
        // the two strides.
        std::memcpy(row, gdi::detail::RowOf(bm, fromTop), std::min<size_t>(stride, size_t(gdi::detail::StrideOf(bm))));
      } else {
        for (LONG x = 0; x < std::min(bm.width, h.biWidth); ++x) {
          const ULONG c = gdi::detail::ColourAt(bm, palette, x, fromTop);
          // Pixels are 3 or 4 bytes apart, and each is written as blue, green, red.
          BYTE* p = row + size_t(x) * (depth / 8);
          p[0] = BYTE(c), p[1] = BYTE(c >> 8), p[2] = BYTE(c >> 16);
        }
      }
    }
    // Rows below the bitmap's height are still counted, as zero-filled rows.
    ++copied;
  }
  return copied;
}

namespace {

// The pixel of a raster DC at a logical point: where it lies in the
// bitmap or surface, when the DC may draw there.
bool PixelOf(HDC hdc, int x, int y, gdi::detail::RasterDc** dc, POINT* at) {
  *dc = gdi::detail::FindRasterDc(hdc);
  if (*dc == nullptr) return false;
  POINT p{x, y};
  // The clip test is done in device coordinates; the DC's origin is added after it, to index the
  // bitmap or surface.
  LPtoDP(hdc, &p, 1);
  if (!gdi::detail::RasterClip(**dc).Contains(p.x, p.y)) return false;
  *at = {p.x + (*dc)->origin.x, p.y + (*dc)->origin.y};
  return true;
}

}  // namespace

COLORREF GetPixel(HDC hdc, int x, int y) {
  gdi::detail::RasterDc* dc = nullptr;
  POINT at{};
  if (!PixelOf(hdc, x, y, &dc, &at)) return CLR_INVALID;
  ULONG c = 0;
  if (dc->IsSurface()) {
    // The top byte of a surface pixel is dropped.
    c = dc->surface->At(at.x, at.y) & 0xFFFFFF;
  } else {
    const GdiObject* bm = FindObject(dc->bitmap, ObjectKind::kBitmap);
    if (bm == nullptr) return CLR_INVALID;
    c = gdi::detail::ColourAt(bm->bitmap, gdi::detail::PaletteOf(bm->bitmap), at.x, at.y);
  }
  // The device colour 0xRRGGBB is turned back into a COLORREF, whose red is in its low byte.
  return RGB(c >> 16, c >> 8, c);
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  gdi::detail::RasterDc* dc = nullptr;
  POINT at{};
  if (!PixelOf(hdc, x, y, &dc, &at)) return CLR_INVALID;
  if (dc->IsSurface()) {
    // Surface rows are width() pixels apart.
    dc->surface->pixels()[size_t(at.y) * dc->surface->width() + at.x] = gdi::detail::ResolveColour(dc->draw, color, false);
  } else {
    GdiObject* bm = FindObject(dc->bitmap, ObjectKind::kBitmap);
    if (bm == nullptr) return CLR_INVALID;
    const std::vector<ULONG> palette = gdi::detail::PaletteOf(bm->bitmap);
    // A one-bit bitmap without a colour table is drawn as black and white, so ResolveColour
    // thresholds the colour.
    const bool mono = bm->bitmap.bitCount == 1 && bm->bitmap.colors.empty();
    gdi::detail::StoreColour(bm->bitmap, palette, at.x, at.y, gdi::detail::ResolveColour(dc->draw, color, mono));
  }
  // The pixel is read back, so the result is the colour actually stored after palette matching or
  // the black-and-white threshold.
  return GetPixel(hdc, x, y);
}

int GetObjectW(HANDLE h, int c, LPVOID pv) {
  const GdiObject* object = FindObject(h);
  if (object == nullptr) return 0;
  // A null buffer asks for the size; a buffer that is too small fails with
  // ERROR_INSUFFICIENT_BUFFER.
  auto put = [&](const void* data, int size) {
    if (pv == nullptr) return size;
    if (c < size) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(pv, data, size_t(size));
    return size;
  };
  switch (object->kind) {
    case ObjectKind::kBitmap: {
      const LogicalBitmap& bm = object->bitmap;
      DIBSECTION ds{};
      ds.dsBm.bmWidth = bm.width;
      ds.dsBm.bmHeight = bm.height;
      // Device bitmaps' rows are counted in words, DIB sections' in double words.
      ds.dsBm.bmWidthBytes = bm.dibSection ? gdi::detail::StrideOf(bm) : LONG((bm.width * bm.bitCount + 15) / 16 * 2);
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = WORD(bm.bitCount);
      ds.dsBm.bmBits = bm.dibSection ? const_cast<BYTE*>(bm.bits.data()) : nullptr;
      // A full DIBSECTION goes out only for a DIB section and only when the buffer holds one or
      // the size is being asked; otherwise just the BITMAP part.
      if (bm.dibSection && (pv == nullptr || c >= int(sizeof(DIBSECTION)))) {
        ds.dsBmih = {sizeof(BITMAPINFOHEADER), bm.width, bm.bottomUp ? bm.height : -bm.height, 1,
                     WORD(bm.bitCount), BI_RGB, DWORD(gdi::detail::StrideOf(bm)) * DWORD(bm.height),
                     0, 0, DWORD(bm.colors.size()), 0};
        return put(&ds, int(sizeof ds));
      }
      return put(&ds.dsBm, int(sizeof(BITMAP)));
    }
    case ObjectKind::kPen: {
      // The pen's width goes in the x of the POINT; y stays 0.
      const LOGPEN pen{object->pen.style, {LONG(object->pen.width), 0}, object->pen.brush.lbColor};
      return put(&pen, int(sizeof pen));
    }
    case ObjectKind::kBrush: {
      const LOGBRUSH brush{object->brush.style, object->brush.color, ULONG_PTR(object->brush.hatch)};
      return put(&brush, int(sizeof brush));
    }
    case ObjectKind::kFont: return put(&object->font, int(sizeof(LOGFONTW)));
    case ObjectKind::kPalette: {
      // For a palette, the object is its entry count as a WORD.
      const WORD n = WORD(object->palette.size());
      return put(&n, int(sizeof n));
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

DWORD GetObjectType(HGDIOBJ h) {
  // DCs are checked before objects: a raster DC on a surface is a plain DC, one on a bitmap is a
  // memory DC.
  if (gdi::detail::RasterDc* dc = gdi::detail::FindRasterDc(static_cast<HDC>(h))) return dc->IsSurface() ? OBJ_DC : OBJ_MEMDC;
  if (gdi::detail::FindDc(static_cast<HDC>(h))) return OBJ_DC;
  const GdiObject* object = FindObject(h);
  if (object == nullptr) return 0;
  switch (object->kind) {
    // A geometric pen reports as an extended pen.
    case ObjectKind::kPen: return object->pen.geometric ? OBJ_EXTPEN : OBJ_PEN;
    case ObjectKind::kBrush: return OBJ_BRUSH;
    case ObjectKind::kBitmap: return OBJ_BITMAP;
    case ObjectKind::kRegion: return OBJ_REGION;
    case ObjectKind::kFont: return OBJ_FONT;
    case ObjectKind::kPalette: return OBJ_PAL;
  }
  // Any other kind reports 0, as an unknown handle does.
  return 0;
}
