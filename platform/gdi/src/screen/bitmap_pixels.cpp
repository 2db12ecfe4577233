/*
 * Reads and writes single pixels as 0xRRGGBB values. For a LogicalBitmap, RowOf finds a row from
 * the engine's stride (flipping bottom-up images), ColourAt reads a pixel, and StoreColour writes
 * one, using the nearest palette entry for indexed formats. PaletteOf gives a grey ramp when the
 * bitmap has no colours. DibReader reads a BITMAPINFO once, keeping its size, stride, palette and
 * 16-bit layout for At, and marks in ok_ whether it can read that layout.
 */
#include "screen/bitmap_pixels.h"

#include <algorithm>
#include <cstdlib>

#include "gdi/engine_objects.h"

namespace gdi::detail {
namespace {

// Any bit count not listed is treated as 32 bits per pixel.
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

// Widens 5 bits to 8 by repeating the top bits: 31 gives 255, 16 gives 132.
ULONG Wide5(unsigned five) { return (five << 3) | (five >> 2); }

ULONG From555(unsigned v) { return Wide5((v >> 10) & 31) << 16 | Wide5((v >> 5) & 31) << 8 | Wide5(v & 31); }

// Green has 6 bits here, so 63 widens to 255.
ULONG From565(unsigned v) {
  const unsigned g = (v >> 5) & 63;
  return Wide5((v >> 11) & 31) << 16 | ULONG((g << 2) | (g >> 4)) << 8 | Wide5(v & 31);
}

}  // namespace

std::vector<ULONG> PaletteOf(const LogicalBitmap& bm) {
  if (!bm.colors.empty()) return bm.colors;
  if (bm.bitCount > 8) return {};
  const unsigned n = 1u << bm.bitCount;
  std::vector<ULONG> ramp(n);
  // Runs from black to white, for example 4 bits give steps of 17, so entry 1 is 0x111111; with 1
  // bit the entries are 0 and 0xFFFFFF.
  for (unsigned i = 0; i < n; ++i) ramp[i] = (i * 255 / (n - 1)) * 0x010101u;
  return ramp;
}

LONG StrideOf(const LogicalBitmap& bm) { return BitmapStride(FormatOf(bm.bitCount), bm.width); }

// In a bottom-up image, row y is stored at height - 1 - y.
BYTE* RowOf(LogicalBitmap& bm, LONG y) {
  return bm.bits.data() + size_t(bm.bottomUp ? bm.height - 1 - y : y) * size_t(StrideOf(bm));
}

const BYTE* RowOf(const LogicalBitmap& bm, LONG y) {
  return bm.bits.data() + size_t(bm.bottomUp ? bm.height - 1 - y : y) * size_t(StrideOf(bm));
}

ULONG ColourAt(const LogicalBitmap& bm, const std::vector<ULONG>& palette, LONG x, LONG y) {
  const BYTE* row = RowOf(bm, y);
  switch (bm.bitCount) {
    case 1: case 4: case 8: {
      const unsigned bit = unsigned(x) * bm.bitCount;
      // The leftmost pixel sits in the high bits: at 4 bits x 3 starts at bit 12, in byte 1 with
      // shift 0. An index past the palette reads as black.
      const unsigned v = (row[bit / 8] >> (8 - bm.bitCount - bit % 8)) & ((1u << bm.bitCount) - 1);
      return v < palette.size() ? palette[v] : 0;
    }
    // 16-bit logical bitmaps are always read as 5-5-5.
    case 16: return From555(row[2 * x] | unsigned(row[2 * x + 1]) << 8);
    default: {
      const BYTE* p = row + size_t(x) * (bm.bitCount / 8);
      return ULONG(p[2]) << 16 | ULONG(p[1]) << 8 | p[0];
    }
  }
}

// Takes the entry with the least squared RGB distance. The lowest index wins a tie, the search
// stops at an exact match, and an empty palette gives 0.
unsigned NearestIndex(const std::vector<ULONG>& palette, ULONG c) {
  unsigned best = 0;
  long bestDistance = -1;
  for (unsigned i = 0; i < palette.size(); ++i) {
    const long dr = long((c >> 16) & 0xFF) - long((palette[i] >> 16) & 0xFF);
    const long dg = long((c >> 8) & 0xFF) - long((palette[i] >> 8) & 0xFF);
    const long db = long(c & 0xFF) - long(palette[i] & 0xFF);
    const long distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) best = i, bestDistance = distance;
    if (distance == 0) break;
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
      row[bit / 8] = BYTE((row[bit / 8] & ~mask) | ((NearestIndex(palette, c) << shift) & mask));
      return;
    }
    case 16: {
      // Keeps the top 5 bits of each channel, in 5-5-5 order.
      const unsigned v = ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31);
      row[2 * x] = BYTE(v);
      row[2 * x + 1] = BYTE(v >> 8);
      return;
    }
    default: {
      BYTE* p = row + size_t(x) * (bm.bitCount / 8);
      p[0] = BYTE(c), p[1] = BYTE(c >> 8), p[2] = BYTE(c >> 16);
      // The fourth byte of a 32-bit pixel is written as 0.
      if (bm.bitCount == 32) p[3] = 0;
    }
  }
}

// Indexed formats take biClrUsed entries capped at 2^bits, or the full 2^bits when it is 0, so 8
// bits with biClrUsed 16 give 64 bytes. Bitfields take three masks; anything else has no table.
size_t ColourTableBytes(const BITMAPINFOHEADER& h) {
  if (h.biBitCount <= 8) {
    const DWORD max = 1u << h.biBitCount;
    return size_t(h.biClrUsed ? std::min<DWORD>(h.biClrUsed, max) : max) * sizeof(RGBQUAD);
  }
  return h.biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0;
}

DibReader::DibReader(const BITMAPINFO* bmi, const void* bits) : bits_(static_cast<const BYTE*>(bits)) {
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  width_ = h.biWidth;
  height_ = std::abs(h.biHeight);
  bottomUp_ = h.biHeight > 0;
  bitCount_ = h.biBitCount;
  // Rows are padded to 32 bits: width 10 at 24 bits is 240 bits, which gives 32 bytes.
  stride_ = LONG((static_cast<unsigned long long>(h.biWidth) * h.biBitCount + 31) / 32 * 4);
  // The colour table or masks follow a header of biSize bytes.
  const BYTE* table = reinterpret_cast<const BYTE*>(bmi) + h.biSize;
  switch (bitCount_) {
    case 1: case 4: case 8: {
      const size_t n = ColourTableBytes(h) / sizeof(RGBQUAD);
      for (size_t i = 0; i < n; ++i) {
        const BYTE* q = table + i * sizeof(RGBQUAD);
        palette_.push_back(ULONG(q[2]) << 16 | ULONG(q[1]) << 8 | q[0]);
      }
      ok_ = true;
      break;
    }
    case 16:
      if (h.biCompression == BI_BITFIELDS) {
        const auto* masks = reinterpret_cast<const DWORD*>(table);
        // Only 5-6-5 and 5-5-5 masks are readable at 16 bits.
        is565_ = masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F;
        ok_ = is565_ || (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F);
      } else {
        ok_ = true;
      }
      break;
    // 24-bit data is readable only uncompressed, and 32-bit bitfields only as 0xFF0000, 0xFF00,
    // 0xFF.
    case 24: ok_ = h.biCompression == BI_RGB; break;
    case 32:
      if (h.biCompression == BI_BITFIELDS) {
        const auto* masks = reinterpret_cast<const DWORD*>(table);
        ok_ = masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF;
      } else {
        ok_ = true;
      }
      break;
    default: ok_ = false;
  }
}

ULONG DibReader::At(LONG x, LONG y) const {
  // Flips bottom-up rows just as RowOf does, but with the DIB's own 32-bit-padded stride.
  const BYTE* row = bits_ + size_t(bottomUp_ ? height_ - 1 - y : y) * size_t(stride_);
  switch (bitCount_) {
    case 1: case 4: case 8: {
      const unsigned bit = unsigned(x) * bitCount_;
      const unsigned v = (row[bit / 8] >> (8 - bitCount_ - bit % 8)) & ((1u << bitCount_) - 1);
      return v < palette_.size() ? palette_[v] : 0;
    }
    case 16: {
      const unsigned v = row[2 * x] | unsigned(row[2 * x + 1]) << 8;
      return is565_ ? From565(v) : From555(v);
    }
    default: {
      const BYTE* p = row + size_t(x) * (bitCount_ / 8);
      return ULONG(p[2]) << 16 | ULONG(p[1]) << 8 | p[0];
    }
  }
}

}  // namespace gdi::detail
