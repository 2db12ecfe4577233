// Pixels of the front end's bitmaps in every format they come in (1, 4, 8,
// 16, 24 and 32 bits, top-down or bottom-up), read and written as device
// colours (0xRRGGBB), and a reader of the bits of a DIB a caller gives.
#pragma once

#include <cstdint>
#include <vector>

#include "dc_objects.h"
#include "win/wingdi.h"

namespace gdi::detail {

// The colours of a bitmap's pixel values (8 bits or fewer): its own colour
// table, or for a bitmap of the device's own black and white (one bit) or a
// gray ramp.
std::vector<ULONG> PaletteOf(const LogicalBitmap& bm);

LONG StrideOf(const LogicalBitmap& bm);
BYTE* RowOf(LogicalBitmap& bm, LONG y);
const BYTE* RowOf(const LogicalBitmap& bm, LONG y);

// A pixel as a device colour; the palette is PaletteOf(bm).
ULONG ColourAt(const LogicalBitmap& bm, const std::vector<ULONG>& palette, LONG x, LONG y);
// Stores a colour: an indexed bitmap takes the nearest entry of its palette.
void StoreColour(LogicalBitmap& bm, const std::vector<ULONG>& palette, LONG x, LONG y, ULONG c);
unsigned NearestIndex(const std::vector<ULONG>& palette, ULONG c);

// A device-independent bitmap's pixels as the caller gives them: the header
// (checked by ValidDibHeader) with its colour table or bit fields, and the
// bits, whose rows are padded to four bytes.
class DibReader {
 public:
  DibReader(const BITMAPINFO* bmi, const void* bits);
  // False for a layout it cannot read (bit fields other than 5-5-5, 5-6-5
  // and 8-8-8).
  bool ok() const { return ok_; }
  LONG width() const { return width_; }
  LONG height() const { return height_; }
  // Row y counted from the top of the picture.
  ULONG At(LONG x, LONG y) const;
  UINT bitCount() const { return bitCount_; }
  const std::vector<ULONG>& palette() const { return palette_; }

 private:
  const BYTE* bits_;
  LONG width_ = 0, height_ = 0, stride_ = 0;
  UINT bitCount_ = 0;
  bool bottomUp_ = true;
  bool ok_ = false;
  bool is565_ = false;
  std::vector<ULONG> palette_;
};

// The size in bytes of a DIB's colour table (or bit fields) after its header.
size_t ColourTableBytes(const BITMAPINFOHEADER& h);

}  // namespace gdi::detail
