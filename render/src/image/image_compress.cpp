// PackBits (the RLE compression of PCL XL), the Y/Cb/Cr planes of the
// vendor mode and the size of the ReadImage blocks.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "image/image.h"

namespace {

inline uint64_t Load64(const BYTE* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The zero bytes of x flagged by their top bit. Bytes above a zero byte may
// be flagged too, those below never: the lowest flag is the first zero.
inline uint64_t ZeroBytes(uint64_t x) {
  return (x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull;
}

// Rows are scanned eight bytes at a time where the machine keeps the first
// byte lowest in a word; elsewhere byte by byte.
constexpr bool kWordScan = std::endian::native == std::endian::little;

// How many of the `limit` bytes at `in` equal the first (at least 1).
DWORD RepeatLength(const BYTE* in, DWORD limit) {
  DWORD n = 1;
  if constexpr (kWordScan) {
    const uint64_t pattern = 0x0101010101010101ull * in[0];
    for (; n + 8 <= limit; n += 8) {
      const uint64_t diff = Load64(in + n) ^ pattern;
      if (diff != 0) return n + DWORD(std::countr_zero(diff) / 8);
    }
  }
  while (n < limit && in[n] == in[0]) ++n;
  return n;
}

// Length of the literal run at `i`: it ends before the next pair of equal
// bytes, after `limit` bytes, or at the end of the input.
DWORD LiteralLength(const BYTE* in, DWORD i, DWORD count, DWORD limit) {
  const DWORD end = i + limit;
  DWORD q = i + 1;  // a pair may start here
  if constexpr (kWordScan) {
    for (; q < end && q + 8 < count; q += 8) {
      const uint64_t equal = ZeroBytes(Load64(in + q) ^ Load64(in + q + 1));
      if (equal != 0) return std::min(q + DWORD(std::countr_zero(equal) / 8), end) - i;
    }
  }
  for (; q < end && q + 1 < count; ++q) {
    if (in[q] == in[q + 1]) return q - i;
  }
  return limit;
}

}  // namespace

DWORD PackBitsEncode(BYTE* out, const BYTE* in, DWORD count) {
  DWORD written = 0;
  DWORD i = 0;
  while (i < count) {
    const DWORD limit = std::min<DWORD>(127, count - i);
    // A repeat run: two or more equal bytes, at most 127.
    const DWORD run = limit >= 2 && in[i + 1] == in[i] ? RepeatLength(in + i, limit) : 1;
    if (run >= 2) {
      if (out) {
        out[written] = BYTE(1 - int(run));
        out[written + 1] = in[i];
      }
      written += 2;
      i += run;
      continue;
    }
    // A literal run, ended before a pair of equal bytes.
    const DWORD n = LiteralLength(in, i, count, limit);
    if (out) {
      out[written] = BYTE(n - 1);
      std::memcpy(out + written + 1, in + i, n);
    }
    written += n + 1;
    i += n;
  }
  return written;
}

void RowToYccPlanes(const BYTE* rgb, BYTE* planes, DWORD pixels) {
  BYTE* y = planes;
  BYTE* cb = planes + pixels;
  BYTE* cr = planes + 2 * size_t(pixels);
  auto chroma = [](int v) { return BYTE(std::min(v + 2, 255) & ~3); };
  for (DWORD i = 0; i < pixels; ++i, rgb += 3) {
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    y[i] = BYTE((77 * r + 150 * g + 29 * b) / 256);
    cb[i] = chroma((128 * b - 43 * r - 85 * g) / 256 + 128);
    cr[i] = chroma((128 * r - 107 * g - 21 * b) / 256 + 128);
  }
}

uint64_t ImageBlockBytes(uint64_t total, uint64_t rowBytes, bool jpeg) {
  if (rowBytes == 0 || total == 0) return 0;
  if (total <= kImageBlockBytes) return total;
  uint64_t block = kImageBlockBytes;
  // Each JPEG block is a stream of its own: avoid a small last block, but
  // never go below one row (the loop then ends).
  if (jpeg) {
    while (total % block < kJpegMinLastBlock && total % block != 0) {
      const uint64_t next = block * 95 / 100;
      if (next < rowBytes || next == block) break;
      block = next;
    }
  }
  return std::max(block, rowBytes);
}
