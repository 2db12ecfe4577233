// PackBits (the RLE compression of PCL XL), the Y/Cb/Cr planes of the
// vendor mode and the size of the ReadImage blocks.
#include <algorithm>
#include <cstring>

#include "image/image.h"

DWORD PackBitsEncode(BYTE* out, const BYTE* in, DWORD count) {
  DWORD written = 0;
  DWORD i = 0;
  while (i < count) {
    // A repeat run: two or more equal bytes, at most 127.
    DWORD run = 1;
    while (i + run < count && run < 127 && in[i + run] == in[i]) ++run;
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
    DWORD n = 1;
    while (i + n < count && n < 127 && !(i + n + 1 < count && in[i + n] == in[i + n + 1])) ++n;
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
