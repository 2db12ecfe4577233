// The one check of the packed device-independent bitmaps the pictures draw,
// above all those from outside the driver (the model files): a bitmap is
// drawn only when its header, colour table and rows lie within the block
// that holds it, so a damaged or hostile header can never make the drawing
// read past the block.

#include <cstring>

#include "gdi/dc_bitmaps.h"
#include "pictures/pictures.h"

bool CheckPackedDib(const BYTE* block, DWORD size, CHECKEDDIB* out) {
  if (block == nullptr || out == nullptr || size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, block, sizeof h);
  const WORD depth = h.biBitCount;
  if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == static_cast<LONG>(0x80000000u) || h.biPlanes != 1 || h.biCompression != BI_RGB ||
      (depth != 1 && depth != 4 && depth != 8 && depth != 24))
    return false;
  const unsigned long long possible = depth <= 8 ? 1ull << depth : 256ull;
  if (h.biClrUsed > possible) return false;
  const unsigned long long entries = h.biClrUsed != 0 ? h.biClrUsed : depth <= 8 ? possible : 0;
  const unsigned long long stride = (static_cast<unsigned long long>(h.biWidth) * depth + 31) / 32 * 4;
  const unsigned long long rows = h.biHeight < 0 ? 0ull - static_cast<unsigned long long>(h.biHeight)
                                                 : static_cast<unsigned long long>(h.biHeight);
  const unsigned long long tableEnd = static_cast<unsigned long long>(h.biSize) + entries * sizeof(RGBQUAD);
  if (tableEnd > size || stride * rows > size - tableEnd) return false;
  *out = CHECKEDDIB{};
  out->header = h;
  out->header.biSize = sizeof(BITMAPINFOHEADER);
  out->header.biClrUsed = static_cast<DWORD>(entries);
  out->tableEntries = static_cast<DWORD>(entries);
  if (entries != 0) std::memcpy(out->table, block + h.biSize, static_cast<size_t>(entries) * sizeof(RGBQUAD));
  out->bits = block + tableEnd;
  return true;
}

HBITMAP DeviceBitmapOf(HDC dc, const CHECKEDDIB* dib) {
  if (dib == nullptr) return nullptr;
  // The header and table, laid out as one BITMAPINFO: the drawing reads
  // the copy, never the block's own header.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD table[256];
  } info;
  info.header = dib->header;
  std::memcpy(info.table, dib->table, sizeof info.table);
  return CreateDIBitmap(dc, &info.header, CBM_INIT, dib->bits, reinterpret_cast<const BITMAPINFO*>(&info),
                        DIB_RGB_COLORS);
}
