// PackBits (the RLE compression of PCL XL), the Y/Cb/Cr planes of the
// vendor mode and the size of the ReadImage blocks.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/image.h"

namespace {

// Where a row has pairs of equal bytes, found a word of 64 positions at a
// time: bit b of word w is set when in[64w + b] equals the byte after it.
// PackBits' runs follow from the pairs alone: a repeat run is a pair and
// the pairs that continue it, a literal run ends before the next pair.
class Pairs {
 public:
  Pairs(const BYTE* in, DWORD count) : in_(in), count_(count) {}

  bool At(DWORD q) { return (Word(q / 64) >> (q % 64)) & 1; }

  // The first pair at `from` or after, before `end`; `end` when none.
  DWORD First(DWORD from, DWORD end) {
    if (from >= end) return end;
    DWORD w = from / 64;
    uint64_t m = Word(w) & ~uint64_t(0) << (from % 64);
    while (m == 0) {
      if (++w >= (end + 63) / 64) return end;
      m = Word(w);
    }
    return std::min(w * 64 + DWORD(std::countr_zero(m)), end);
  }

  // How many pairs follow one another from `from` on, at most `limit`.
  DWORD Following(DWORD from, DWORD limit) {
    DWORD n = 0;
    for (DWORD q = from; n < limit;) {
      const uint64_t ones = ~(Word(q / 64) >> (q % 64));
      const DWORD run = ones == 0 ? 64 - q % 64 : DWORD(std::countr_zero(ones));
      n += run;
      if (run < 64 - q % 64) break;
      q += run;
    }
    return std::min(n, limit);
  }

 private:
  uint64_t Word(DWORD w) {
    if (w != word_) {
      word_ = w;
      bits_ = Compute(w * 64);
    }
    return bits_;
  }

  uint64_t Compute(DWORD at) const {
#if defined(__SSE2__)
    // Sixteen pairs a step, where the byte after the last of the 64 is in
    // the row.
    if (at + 65 <= count_) {
      auto sixteen = [&](DWORD q) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in_ + q));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in_ + q + 1));
        return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))));
      };
      return sixteen(at) | sixteen(at + 16) << 16 | sixteen(at + 32) << 32 | sixteen(at + 48) << 48;
    }
#endif
    uint64_t bits = 0;
    for (DWORD q = at; q < at + 64 && q + 1 < count_; ++q) bits |= uint64_t(in_[q] == in_[q + 1]) << (q - at);
    return bits;
  }

  const BYTE* in_;
  DWORD count_;
  DWORD word_ = ~DWORD(0);
  uint64_t bits_ = 0;
};

}  // namespace

DWORD PackBitsEncode(BYTE* out, const BYTE* in, DWORD count) {
  Pairs pairs(in, count);
  DWORD written = 0;
  DWORD i = 0;
  while (i < count) {
    const DWORD limit = std::min<DWORD>(127, count - i);
    // A repeat run: two or more equal bytes, at most 127.
    if (limit >= 2 && pairs.At(i)) {
      const DWORD run = 1 + pairs.Following(i, limit - 1);
      if (out) {
        out[written] = BYTE(1 - int(run));
        out[written + 1] = in[i];
      }
      written += 2;
      i += run;
      continue;
    }
    // A literal run, ended before a pair of equal bytes.
    const DWORD n = pairs.First(i + 1, i + limit) - i;
    if (out) {
      out[written] = BYTE(n - 1);
      std::memcpy(out + written + 1, in + i, n);
    }
    written += n + 1;
    i += n;
  }
  return written;
}

namespace {

// For each set of places in a three-byte pixel (bit p for place p) and each
// place a step of sixteen bytes starts at: 0xFF at the bytes of those places.
struct PlaceMasks {
  alignas(16) BYTE bytes[8][3][16];
  constexpr PlaceMasks() : bytes() {
    for (unsigned places = 0; places < 8; ++places) {
      for (unsigned phase = 0; phase < 3; ++phase) {
        for (unsigned k = 0; k < 16; ++k) bytes[places][phase][k] = (places >> ((phase + k) % 3)) & 1 ? 0xFF : 0;
      }
    }
  }
};
constexpr PlaceMasks kPlaceMasks;

}  // namespace

uint64_t CountEqualBytes(const BYTE* a, const BYTE* b, DWORD n, unsigned places) {
  places &= 7;
  uint64_t total = 0;
  DWORD x = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step, the equal ones counted in bytes of a counter
  // (each takes at most 255 steps before it is added up), the places kept
  // by one of three masks as the steps move through the pixels.
  const __m128i zero = _mm_setzero_si128();
  DWORD phase = 0;
  while (x + 16 <= n) {
    __m128i counts = zero;
    for (int steps = 0; steps < 255 && x + 16 <= n; ++steps, x += 16) {
      const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(kPlaceMasks.bytes[places][phase]));
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
      counts = _mm_sub_epi8(counts, _mm_and_si128(_mm_cmpeq_epi8(va, vb), keep));
      phase = phase == 2 ? 0 : phase + 1;
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    total += uint64_t(_mm_cvtsi128_si32(sums)) + uint64_t(_mm_extract_epi16(sums, 4));
  }
  // The bytes left (fewer than sixteen) as the last sixteen, those already
  // counted masked off.
  if (x < n && n >= 16) {
    alignas(16) static constexpr BYTE kFrom[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                                   0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const DWORD last = n - 16;
    const __m128i keep = _mm_and_si128(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kPlaceMasks.bytes[places][last % 3])),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFrom + 16 - (x - last))));
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + last));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + last));
    const __m128i sums = _mm_sad_epu8(_mm_sub_epi8(zero, _mm_and_si128(_mm_cmpeq_epi8(va, vb), keep)), zero);
    total += uint64_t(_mm_cvtsi128_si32(sums)) + uint64_t(_mm_extract_epi16(sums, 4));
    x = n;
  }
#endif
  for (DWORD place = x % 3; x < n; ++x, place = place == 2 ? 0 : place + 1) {
    total += ((places >> place) & 1) && a[x] == b[x];
  }
  return total;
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
