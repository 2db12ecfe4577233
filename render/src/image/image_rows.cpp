// Reading a source bitmap in output order and converting its pixels.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "gdi/engine_draw.h"
#include "image/image.h"

int BitsPerPixelOfFormat(ULONG format) {
  static constexpr int kBits[] = {0, 1, 4, 8, 16, 24, 32};
  return format >= 1 && format <= 6 ? kBits[format] : 0;
}

ULONG XlateColor(XLATEOBJ* xlate, ULONG index) {
  if (xlate == nullptr || (xlate->flXlate & XO_TRIVIAL)) return index & 0xFFFFFF;
  if ((xlate->flXlate & XO_TABLE) && xlate->pulXlate != nullptr) {
    return index < xlate->cEntries ? xlate->pulXlate[index] & 0xFFFFFF : 0;
  }
  return XLATEOBJ_iXlate(xlate, index) & 0xFFFFFF;
}

namespace {

// A 16-bit pixel's colour as the translation of five bits each (red, green,
// blue from the top; the top bit unused) or of five, six and five gives it:
// each channel widened to eight bits by repeating its top bits below them.
ULONG Packed16Colour(ULONG p, bool green6) {
  const ULONG r = green6 ? p >> 11 & 0x1F : p >> 10 & 0x1F, b = p & 0x1F;
  const ULONG g = green6 ? p >> 5 & 0x3F : p >> 5 & 0x1F;
  const ULONG g8 = green6 ? (g << 2 | g >> 4) : (g << 3 | g >> 2);
  return (r << 3 | r >> 2) << 16 | g8 << 8 | (b << 3 | b >> 2);
}

// Whether the translation of a 16-bit source is one of the two packings:
// every pixel bit's colour is its colour under the packing. A channel's
// widened bits are its bits shifted, in places that do not meet, so a
// pixel's colour is its bits' colours together, and the sixteen bits are
// the whole of the translation.
int Packed16Kind(XLATEOBJ* xlate) {
  for (int kind : {XLATE_555, XLATE_565}) {
    bool same = true;
    for (ULONG bit = 1; bit < 0x10000 && same; bit <<= 1) {
      same = (XLATEOBJ_iXlate(xlate, bit) & 0xFFFFFF) == Packed16Colour(bit, kind == XLATE_565);
    }
    if (same) return kind;
  }
  return 0;
}

// The colours of a packing's 16-bit pixels by byte: a pixel's colour is
// its low byte's entry and its high byte's together.
struct Packed16Table {
  std::array<ULONG, 256> low, high;
};

Packed16Table MakePacked16Table(bool green6) {
  Packed16Table table;
  for (ULONG b = 0; b < 256; ++b) {
    table.low[b] = Packed16Colour(b, green6);
    table.high[b] = Packed16Colour(b << 8, green6);
  }
  return table;
}

const Packed16Table& Packed16Tables(int kind) {
  static const Packed16Table t555 = MakePacked16Table(false), t565 = MakePacked16Table(true);
  return kind & XLATE_565 ? t565 : t555;
}

}  // namespace

int GetXlateKind(XLATEOBJ* xlate, int bits) {
  if (bits <= 15) return 0;
  if (xlate == nullptr || (xlate->flXlate & XO_TRIVIAL)) return bits == 32 ? XLATE_FIRST3 | XLATE_CONVERT : 0;
  if (bits == 16) return XLATE_CONVERT | Packed16Kind(xlate);
  const ULONG b = XLATEOBJ_iXlate(xlate, 0xFF), g = XLATEOBJ_iXlate(xlate, 0xFF00),
              r = XLATEOBJ_iXlate(xlate, 0xFF0000);
  const bool identity = b == 0xFF && g == 0xFF00 && r == 0xFF0000;
  const bool swapped = b == 0xFF0000 && g == 0xFF00 && r == 0xFF;
  if (identity) return bits == 24 ? XLATE_CONVERT : XLATE_FIRST3 | XLATE_CONVERT;
  if (swapped) return XLATE_REVERSE | XLATE_CONVERT;
  return XLATE_CONVERT;
}

namespace {

inline ULONG ReadPixel(const BYTE* p, int bytes) {
  ULONG v = p[0] | ULONG(p[1]) << 8;
  if (bytes >= 3) v |= ULONG(p[2]) << 16;
  if (bytes == 4) v |= ULONG(p[3]) << 24;
  return v;
}

}  // namespace

void ConvertRowTo24(const BYTE* src, BYTE* out, XLATEOBJ* xlate, int kind, int bits, DWORD count) {
  // The kind and format are the same for every pixel of the row: one loop
  // per case, each doing what the per-pixel choice would have done.
  const bool trivial = xlate == nullptr || (xlate->flXlate & XO_TRIVIAL);
  if (bits == 24 && trivial && !(kind & XLATE_REVERSE)) {
    std::memcpy(out, src, size_t(count) * 3);
    return;
  }
  if (bits != 16 && (kind & XLATE_REVERSE)) {
    if (bits == 24) {
      ReverseBgr(src, out, count);
    } else {
      for (DWORD i = 0; i < count; ++i, src += 4, out += 3) out[0] = src[2], out[1] = src[1], out[2] = src[0];
    }
    return;
  }
  if (bits == 32 && (kind & XLATE_FIRST3)) {
    for (DWORD i = 0; i < count; ++i, src += 4, out += 3) out[0] = src[0], out[1] = src[1], out[2] = src[2];
    return;
  }
  if (bits == 16 && (kind & (XLATE_555 | XLATE_565))) {
    const Packed16Table& table = Packed16Tables(kind);
    for (DWORD i = 0; i < count; ++i, src += 2, out += 3) {
      const ULONG c = table.low[src[0]] | table.high[src[1]];
      out[0] = BYTE(c);
      out[1] = BYTE(c >> 8);
      out[2] = BYTE(c >> 16);
    }
    return;
  }
  // Every other pixel goes through the translation: its table, or one
  // call each.
  const int step = bits / 8;
  for (DWORD i = 0; i < count; ++i, src += step, out += 3) {
    const ULONG c = XlateColor(xlate, ReadPixel(src, step));
    out[0] = BYTE(c);
    out[1] = BYTE(c >> 8);
    out[2] = BYTE(c >> 16);
  }
}

namespace {

// The exchange for the pixels from `i` on, one at a time.
void ReverseBgrFrom(const BYTE* src, BYTE* out, DWORD i, DWORD pixels) {
  src += size_t(i) * 3;
  out += size_t(i) * 3;
  for (; i < pixels; ++i, src += 3, out += 3) {
    const BYTE b = src[0];
    out[0] = src[2];
    out[1] = src[1];
    out[2] = b;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Five pixels per byte shuffle; the sixteenth byte (the next pixel's
// first) is stored as it was read, so the exchange also works in place.
// Reads stay inside the row: a step is taken only while six pixels remain.
__attribute__((target("ssse3"))) void ReverseBgrShuffle(const BYTE* src, BYTE* out, DWORD pixels) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  DWORD i = 0;
  for (; i + 6 <= pixels; i += 5) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(i) * 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(i) * 3), _mm_shuffle_epi8(v, order));
  }
  ReverseBgrFrom(src, out, i, pixels);
}

bool HasByteShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace

void ReverseBgr(const BYTE* src, BYTE* out, DWORD pixels) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (HasByteShuffle()) return ReverseBgrShuffle(src, out, pixels);
#endif
  ReverseBgrPortable(src, out, pixels);
}

void ReverseBgrPortable(const BYTE* src, BYTE* out, DWORD pixels) {
  DWORD i = 0;
  // Four pixels (twelve bytes) at a time through three words; the same
  // bytes as the loop for the rest. Works in place.
  for (; i + 4 <= pixels; i += 4, src += 12, out += 12) {
    uint32_t a, b, c;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + 4, 4);
    std::memcpy(&c, src + 8, 4);
    // Bytes (low first): a = B0 G0 R0 B1, b = G1 R1 B2 G2, c = R2 B3 G3 R3.
    const uint32_t x = (a >> 16 & 0xFF) | (a & 0xFF00) | (a & 0xFF) << 16 | (b >> 8 & 0xFF) << 24;
    const uint32_t y = (b & 0xFF) | (a >> 24) << 8 | (c & 0xFF) << 16 | (b >> 24) << 24;
    const uint32_t z = (b >> 16 & 0xFF) | (c >> 24) << 8 | (c & 0xFF0000) | (c >> 8 & 0xFF) << 24;
    std::memcpy(out, &x, 4);
    std::memcpy(out + 4, &y, 4);
    std::memcpy(out + 8, &z, 4);
  }
  ReverseBgrFrom(src - size_t(i) * 3, out - size_t(i) * 3, i, pixels);
}

ULONG RowPixel(const BYTE* row, DWORD i, int bits) {
  if (bits < 8) {
    const DWORD bit = i * DWORD(bits);
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
  }
  const BYTE* p = row + size_t(i) * size_t(bits / 8);
  if (bits == 8) return p[0];
  return bits == 32 ? ReadPixel(p, 3) : ReadPixel(p, bits / 8);
}

void MakeWhiteMaskRow(const BYTE* src, BYTE* out, XLATEOBJ* xlate, int bits, DWORD count) {
  std::memset(out, 0, (count + 7) / 8);
  for (DWORD i = 0; i < count; ++i) {
    if (XlateColor(xlate, RowPixel(src, i, bits)) == 0xFFFFFF) out[i / 8] |= BYTE(0x80 >> (i % 8));
  }
}

void ShiftRowLeft(BYTE* row, DWORD bytes, int bits) {
  if (bits == 0 || bytes == 0) return;
  // The last byte takes zero bits from beyond the row.
  for (DWORD i = 0; i + 1 < bytes; ++i) row[i] = BYTE(row[i] << bits | row[i + 1] >> (8 - bits));
  row[bytes - 1] = BYTE(row[bytes - 1] << bits);
}

namespace {

const std::array<BYTE, 256>& BitReversal() {
  static const std::array<BYTE, 256> table = [] {
    std::array<BYTE, 256> t{};
    for (int i = 0; i < 256; ++i) {
      BYTE r = 0;
      for (int b = 0; b < 8; ++b) r |= BYTE(((i >> b) & 1) << (7 - b));
      t[size_t(i)] = r;
    }
    return t;
  }();
  return table;
}

}  // namespace

void MirrorRow(BYTE* row, DWORD bytes, int bits, DWORD pixels) {
  if (bits >= 8) {
    const size_t step = size_t(bits / 8);
    BYTE* a = row;
    BYTE* b = row + (size_t(pixels) - 1) * step;
    for (; pixels > 1 && a < b; a += step, b -= step) std::swap_ranges(a, a + step, b);
    return;
  }
  const DWORD used = DWORD((uint64_t(pixels) * DWORD(bits) + 7) / 8);
  bytes = std::min(bytes, used);
  std::reverse(row, row + bytes);
  if (bits == 1) {
    const auto& rev = BitReversal();
    for (DWORD i = 0; i < bytes; ++i) row[i] = rev[row[i]];
  } else {
    for (DWORD i = 0; i < bytes; ++i) row[i] = BYTE(row[i] << 4 | row[i] >> 4);
  }
  // The pixels now end at the row's last bit: align them to bit 0.
  ShiftRowLeft(row, bytes, int(bytes * 8 - pixels * DWORD(bits)));
}

LONG SourceRowForOutputRow(const BLTINFO* bi, DWORD k) {
  if (bi->rotate) return bi->mirrorX ? bi->source.right - 1 - LONG(k) : bi->source.left + LONG(k);
  return bi->mirrorY ? bi->source.bottom - 1 - LONG(k) : bi->source.top + LONG(k);
}

namespace {

// Output rows of a turned blit, `step` bytes a pixel: output pixel j of a
// row is the pixel of source row bottom - 1 - j in the row's column, the
// columns of consecutive rows one apart (`next` pixels: 1 or -1). A fixed
// step copies each pixel without a call; Reverse exchanges the first and
// third bytes of three-byte pixels on the way.
template <size_t Step, bool Reverse = false>
void GatherTurned(const BYTE* scan0, ptrdiff_t delta, LONG bottom, LONG column, ptrdiff_t next, DWORD count,
                  DWORD width, BYTE* out, size_t stride) {
  for (DWORD j = 0; j < width; ++j) {
    const BYTE* p = scan0 + ptrdiff_t(bottom - 1 - LONG(j)) * delta + ptrdiff_t(column) * ptrdiff_t(Step);
    // Source rows lie far apart (a page or more): the row read a few steps
    // on is asked for now.
    if (j + 8 < width) __builtin_prefetch(p - 8 * delta);
    BYTE* o = out + size_t(j) * Step;
    for (DWORD i = 0; i < count; ++i, p += next * ptrdiff_t(Step), o += stride) {
      if constexpr (Reverse) {
        const BYTE first = p[0], second = p[1], third = p[2];
        o[0] = third, o[1] = second, o[2] = first;
      } else {
        std::memcpy(o, p, Step);
      }
    }
  }
}

}  // namespace

void FetchTurnedRows(SURFOBJ* src, const BLTINFO* bi, DWORD first, DWORD count, int bits, BYTE* out, size_t stride,
                     bool reverse) {
  if (count == 0) return;
  const auto* scan0 = static_cast<const BYTE*>(src->pvScan0);
  const LONG column = SourceRowForOutputRow(bi, first);
  const ptrdiff_t next = bi->mirrorX ? -1 : 1;
  const LONG bottom = bi->source.bottom;
  const DWORD width = bi->outWidth;
  switch (bits / 8) {
    case 1: return GatherTurned<1>(scan0, src->lDelta, bottom, column, next, count, width, out, stride);
    case 2: return GatherTurned<2>(scan0, src->lDelta, bottom, column, next, count, width, out, stride);
    case 3:
      if (reverse) return GatherTurned<3, true>(scan0, src->lDelta, bottom, column, next, count, width, out, stride);
      return GatherTurned<3>(scan0, src->lDelta, bottom, column, next, count, width, out, stride);
    case 4: return GatherTurned<4>(scan0, src->lDelta, bottom, column, next, count, width, out, stride);
    default: return;  // packed pixels are never turned
  }
}

void FetchSourceRow(SURFOBJ* src, const BLTINFO* bi, DWORD k, int bits, BYTE* out) {
  if (bi->rotate) {
    // Output row k is source column `at`, read from the bottom row up.
    FetchTurnedRows(src, bi, k, 1, bits, out, 0);
    return;
  }
  const auto* scan0 = static_cast<const BYTE*>(src->pvScan0);
  const LONG at = SourceRowForOutputRow(bi, k);
  const BYTE* row = scan0 + ptrdiff_t(at) * src->lDelta;
  const uint64_t firstBit = uint64_t(bi->source.left) * DWORD(bits);
  const uint64_t endBit = firstBit + uint64_t(bi->outWidth) * DWORD(bits);
  const size_t first = size_t(firstBit / 8);
  const size_t count = size_t((endBit + 7) / 8) - first;
  std::memcpy(out, row + first, count);
  ShiftRowLeft(out, DWORD(count), int(firstBit % 8));
}

void ConvertOutputRow(const BYTE* fetched, XLATEOBJ* xlate, const BLTINFO* bi, int bits, int outBits, int kind,
                      BYTE* out) {
  const DWORD width = bi->outWidth;
  const size_t rowOut = size_t((uint64_t(width) * DWORD(outBits) + 7) / 8);
  if (outBits == 24) {
    ConvertRowTo24(fetched, out, xlate, kind, bits, width);
  } else {
    std::memcpy(out, fetched, rowOut);
  }
  if (bi->rotate ? bi->mirrorY : bi->mirrorX) MirrorRow(out, DWORD(rowOut), outBits, width);
}

void BuildOutputRow(SURFOBJ* src, XLATEOBJ* xlate, const BLTINFO* bi, int bits, int outBits, int kind, DWORD k,
                    BYTE* scratch, BYTE* out) {
  if (outBits == 24 && bits >= 16 && !bi->rotate) {
    // Whole-byte pixels of an upright source: converted where they lie,
    // without the copy into a row buffer first.
    const BYTE* row = static_cast<const BYTE*>(src->pvScan0) + ptrdiff_t(SourceRowForOutputRow(bi, k)) * src->lDelta +
                      size_t(bi->source.left) * size_t(bits / 8);
    ConvertOutputRow(row, xlate, bi, bits, outBits, kind, out);
    return;
  }
  FetchSourceRow(src, bi, k, bits, scratch);
  ConvertOutputRow(scratch, xlate, bi, bits, outBits, kind, out);
}
