// The rows of a source blit in output order at the converted size: the
// resolution reduction of high-colour bitmaps (a box average by a whole
// factor, or an interpolation by a factor in 1/256) and the mirroring of
// the rows in the output direction.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "image/image.h"
#include "model/item_ids.h"

namespace {

// Indexed by the target-resolution item value; ResolutionFactor turns any value above 2 into no
// reduction.
constexpr LONG kTargetDpi[] = {200, 300, 400};
// The largest whole reduction factor; 16 in 1/256 steps is the fixed-rate cap below.
constexpr LONG kMaxWholeFactor = 16;
constexpr LONG kMaxFixedRate = 4096;

bool Flag(PDEV* pdev, ITEMID id) { return PdevGetItemFlag(pdev, id) != 0; }

// Rounds up, e.g. CeilDiv(10, 4) is 3, so a part-filled last box still gets an output pixel.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

// One output row of the source, converted to 24 bits (blue, green, red).
void Fetch24(SURFOBJ* src, XLATEOBJ* xlate, const BLTINFO* bi, DWORD k, int bits, int kind, BYTE* fetched,
             BYTE* out) {
  FetchSourceRow(src, bi, k, bits, fetched);
  ConvertRowTo24(fetched, out, xlate, kind, bits, bi->outWidth);
}

// Box average: output row r covers the source rows of its box (the first
// box takes the rows left over), column c the columns [c f, (c + 1) f).
void AverageRows(SURFOBJ* src, XLATEOBJ* xlate, const BLTINFO* bi, int bits, int kind, BYTE* fetched, BYTE* row,
                 BYTE* image, uint64_t rowOut) {
  // Source rows are read once each, in order, with k counting them across all boxes; the 32-bit
  // sums cannot overflow, since a box holds at most 16 × 16 pixels of 255.
  const DWORD f = bi->resolutionFactor, W = bi->outWidth, H = bi->outHeight;
  const DWORD Wc = bi->convWidth, Hc = bi->convHeight;
  std::vector<uint32_t> sums(size_t(Wc) * 3);
  DWORD k = 0;
  for (DWORD r = 0; r < Hc; ++r) {
    // The first box takes what is left over. For example, H = 10 and f = 4 give Hc = 3, so the
    // boxes hold 2, 4 and 4 rows.
    const DWORD rows = r == 0 ? H - (Hc - 1) * f : f;
    std::fill(sums.begin(), sums.end(), 0);
    for (DWORD n = 0; n < rows; ++n, ++k) {
      Fetch24(src, xlate, bi, k, bits, kind, fetched, row);
      const BYTE* p = row;
      for (DWORD x = 0; x < W; ++x, p += 3) {
        uint32_t* s = &sums[size_t(x / f) * 3];
        s[0] += p[0], s[1] += p[1], s[2] += p[2];
      }
    }
    BYTE* out = image + r * rowOut;
    for (DWORD c = 0; c < Wc; ++c) {
      // The last column takes what is left over. For example, W = 10 and f = 4 give columns of 4,
      // 4 and 2, so each average divides by the pixels actually summed.
      const DWORD cols = c + 1 < Wc ? f : W - c * f;
      const uint32_t count = cols * rows;
      for (int ch = 0; ch < 3; ++ch) out[3 * c + DWORD(ch)] = BYTE(sums[3 * size_t(c) + size_t(ch)] / count);
    }
  }
}

// Interpolation by a factor f in 1/256: output row k mixes two neighbouring
// source rows, output column x two neighbouring source columns.
void InterpolateRows(SURFOBJ* src, XLATEOBJ* xlate, const BLTINFO* bi, int bits, int kind, BYTE* fetched,
                     BYTE* pair, BYTE* image, uint64_t rowOut) {
  const uint64_t f = bi->resolutionFactor;
  const LONG W = LONG(bi->outWidth), H = LONG(bi->outHeight);
  const DWORD Wc = bi->convWidth, Hc = bi->convHeight;
  BYTE* r0 = pair;
  BYTE* r1 = pair + size_t(W) * 3;
  for (DWORD k = 0; k < Hc; ++k) {
    // Rows are placed from the bottom: output row Hc - 1 has pos 0 and lands on source row H - 1.
    // For example, H = 6 and f = 384 give Hc = 4; output row 0 has pos 1152, so i = 4, a = 128, p0
    // = 1 and p1 = 0.
    const uint64_t pos = uint64_t(Hc - 1 - k) * f;
    const LONG i = LONG(std::min<uint64_t>(pos >> 8, uint64_t(H - 1)));
    const uint32_t a = uint32_t(pos & 0xFF);
    const LONG p0 = H - 1 - i;
    // At the top of the source there is no row above, so both rows are the same row and the mix
    // has no effect.
    const LONG p1 = H - 2 - i >= 0 ? H - 2 - i : p0;
    Fetch24(src, xlate, bi, DWORD(p0), bits, kind, fetched, r0);
    // Both neighbouring rows are fetched again for every output row; r0 and r1 are the two halves
    // of the work buffer.
    Fetch24(src, xlate, bi, DWORD(p1), bits, kind, fetched, r1);
    BYTE* out = image + k * rowOut;
    for (DWORD x = 0; x < Wc; ++x) {
      const uint64_t at = uint64_t(x) * f;
      const LONG c = LONG(std::min<uint64_t>(at >> 8, uint64_t(W - 1)));
      const LONG c1 = c + 1 < W ? c + 1 : c;
      const uint32_t b = uint32_t(at & 0xFF);
      for (int ch = 0; ch < 3; ++ch) {
        const uint32_t top = (256 - b) * r0[3 * c + ch] + b * r0[3 * c1 + ch];
        const uint32_t bottom = (256 - b) * r1[3 * c + ch] + b * r1[3 * c1 + ch];
        // Both weights add up to 256, so the result is at most 65536 × 255 / 65536 = 255.
        out[3 * x + DWORD(ch)] = BYTE(((256 - a) * top + a * bottom) / 65536);
      }
    }
  }
}

// Output rows of a turned source gathered at a time (FetchTurnedRows).
constexpr DWORD kTurnTileRows = 16;

}  // namespace

WORD ResolutionFactor(PDEV* pdev, const BLTINFO* bi, int outBits, BYTE rop3, CLIPOBJ* clip) {
  // Reduction applies only to 24-bit output with raster operation 0xCC, and only when the
  // conversion items are set.
  if (!Flag(pdev, kItemResolutionConversion) || outBits != 24 || rop3 != 0xCC) return 1;
  if (Flag(pdev, kItemNoConversionWithClip) && clip && clip->iDComplexity == DC_COMPLEX) return 1;
  if (!Flag(pdev, kItemResolutionReduction)) return 1;
  const WORD target = PdevGetItemValue(pdev, kItemImageTargetResolution);
  // A destination without width or height has no resolution to reduce to.
  if (target > 2 || bi->placeWidth <= 0 || bi->placeHeight <= 0) return 1;
  const int64_t xdpi = SHORT(PdevGetItemValue(pdev, kItemResolution));
  const int64_t ydpi = SHORT(PdevGetItemValue(pdev, kItemYResolution));
  // The source resolution along each axis. For example, xdpi 600 with 1200 pixels placed over 300
  // units gives 2400.
  const int64_t xs = xdpi * bi->outWidth / bi->placeWidth, ys = ydpi * bi->outHeight / bi->placeHeight;
  const int64_t most = std::max(xs, ys), dpi = kTargetDpi[target];
  // The ceiling of most / dpi, kept within 1 to 16. For example, 2400 against a 300 dpi target
  // gives 8, and any most up to dpi gives 1.
  if (!Flag(pdev, kItemFixedRateConversion)) return WORD(std::clamp<int64_t>((most - 1) / dpi + 1, 1, kMaxWholeFactor));
  // The factor in 1/256. For example, 2400 against 300 gives 2048, which is returned as 8; 450
  // against 300 gives 384, which is returned as it stands.
  const int64_t rate = std::min<int64_t>(most * 256 / dpi, kMaxFixedRate);
  if (rate <= 256) return 1;
  // A whole multiple averages boxes like the integer mode.
  return WORD(rate % 256 == 0 ? rate / 256 : rate);
}

void SetConvertedSize(BLTINFO* bi) {
  const DWORD f = bi->resolutionFactor;
  if (f <= 1) {
    bi->convWidth = bi->outWidth;
    bi->convHeight = bi->outHeight;
  } else if (IsInterpolatedFactor(WORD(f))) {
    // For example, 1000 pixels at f = 384 give 666; the result never drops below one pixel.
    bi->convWidth = DWORD(std::max<uint64_t>(1, uint64_t(bi->outWidth) * 256 / f));
    bi->convHeight = DWORD(std::max<uint64_t>(1, uint64_t(bi->outHeight) * 256 / f));
  } else {
    // For example, 1000 pixels at a whole factor of 3 give 334; this matches the part-filled last
    // box in AverageRows.
    bi->convWidth = DWORD(CeilDiv(bi->outWidth, f));
    bi->convHeight = DWORD(CeilDiv(bi->outHeight, f));
  }
}

std::unique_ptr<BYTE[]> BuildImageRows(SURFOBJ* src, XLATEOBJ* xlate, const BLTINFO* bi, int bits, int outBits,
                                       uint64_t* total) {
  // Output rows are packed with no padding beyond the last byte.
  const uint64_t rowOut = (uint64_t(bi->convWidth) * DWORD(outBits) + 7) / 8;
  *total = rowOut * bi->convHeight;
  const DWORD f = bi->resolutionFactor;
  const bool reduce = f > 1 && outBits == 24;
  // The fetch buffer is one byte larger than a source row.
  const uint64_t rowIn = (uint64_t(bi->outWidth) * DWORD(bits) + 7) / 8 + 1;
  // One 24-bit row is needed to sum boxes, and two (r0 and r1) to interpolate.
  const uint64_t work = reduce ? uint64_t(bi->outWidth) * 3 * (IsInterpolatedFactor(WORD(f)) ? 2 : 1) : 0;
  std::unique_ptr<BYTE[]> image = AllocImageBuffer(*total);
  std::unique_ptr<BYTE[]> fetched = AllocImageBuffer(rowIn);
  std::unique_ptr<BYTE[]> row = reduce ? AllocImageBuffer(work) : nullptr;
  // Any buffer that cannot be had makes the whole build return null, and *total is already set.
  if (!image || !fetched || (reduce && !row)) return nullptr;
  const int kind = GetXlateKind(xlate, bits);
  // An unreduced turned source with whole-byte pixels is gathered 16 output rows at a time rather
  // than column by column for each row.
  if (!reduce && bi->rotate && bits >= 8) {
    const size_t step = size_t(bits / 8);
    std::unique_ptr<BYTE[]> tile = AllocImageBuffer(uint64_t(kTurnTileRows) * bi->outWidth * step);
    if (!tile) return nullptr;
    for (DWORD k0 = 0; k0 < bi->outHeight; k0 += kTurnTileRows) {
      const DWORD n = std::min(kTurnTileRows, bi->outHeight - k0);
      FetchTurnedRows(src, bi, k0, n, bits, tile.get(), size_t(bi->outWidth) * step);
      for (DWORD r = 0; r < n; ++r) {
        const BYTE* in = tile.get() + size_t(r) * bi->outWidth * step;
        BYTE* out = image.get() + (k0 + r) * rowOut;
        if (outBits == 24) {
          ConvertRowTo24(in, out, xlate, kind, bits, bi->outWidth);
        } else {
          // At 1, 4 or 8 output bits the fetched bytes go out unchanged.
          std::memcpy(out, in, size_t(rowOut));
        }
      }
    }
  } else if (!reduce) {
    BYTE* out = image.get();
    for (DWORD k = 0; k < bi->outHeight; ++k, out += rowOut) {
      FetchSourceRow(src, bi, k, bits, fetched.get());
      if (outBits == 24) {
        ConvertRowTo24(fetched.get(), out, xlate, kind, bits, bi->outWidth);
      } else {
        std::memcpy(out, fetched.get(), size_t(rowOut));
      }
    }
  } else if (IsInterpolatedFactor(WORD(f))) {
    InterpolateRows(src, xlate, bi, bits, kind, fetched.get(), row.get(), image.get(), rowOut);
  } else {
    AverageRows(src, xlate, bi, bits, kind, fetched.get(), row.get(), image.get(), rowOut);
  }
  // For a turned image, mirrorY runs along the output row; mirroring is applied to the finished
  // rows at their converted width.
  if (bi->rotate ? bi->mirrorY : bi->mirrorX) {
    BYTE* out = image.get();
    for (DWORD k = 0; k < bi->convHeight; ++k, out += rowOut) MirrorRow(out, DWORD(rowOut), outBits, bi->convWidth);
  }
  return image;
}
