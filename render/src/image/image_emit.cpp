// A source blit as an image: the rows in output order, converted to the
// stream's colour space, then written in blocks; and the one-bit mask image
// of the mask-like raster operations.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "colour/colour_match.h"
#include "draw/draw.h"
#include "image/image.h"
#include "image/image_adjust.h"
#include "model/conversions.h"
#include "model/item_ids.h"
#include "pclxl/pclxl_codes.h"
#include "pclxl/pclxl_operators.h"

namespace {

constexpr DWORD kAdjustImages = 0x4;

bool Flag(PDEV* pdev, ITEMID id) { return PdevGetItemFlag(pdev, id) != 0; }

bool Grayscale(PDEV* pdev) { return PdevGetItemValue(pdev, kItemColorMode) == 1; }

// Colour mode 2 with a near-neutral tolerance keeps images in RGB.
bool KeepRgb(PDEV* pdev) {
  return PdevGetItemValue(pdev, kItemColorMode) == 2 && Flag(pdev, kItemNeutralTolerance);
}

// Wraps a rotated image in SetPageRotation 90 and 270.
struct RotationFrame {
  PDEV* pdev;
  BLTINFO* bi;
  ~RotationFrame() {
    if (bi->rotationEmitted) {
      xl_SetPageRotation(pdev, 270);
      bi->rotationEmitted = 0;
    }
  }
};

int StartImage(PDEV* pdev, BLTINFO* bi) {
  if (bi->rotate) {
    if (xl_SetPageRotation(pdev, 90) != 0) return 0;
    bi->rotationEmitted = 1;
  }
  return xl_SetCursor(pdev, bi->placeLeft, bi->placeTop) == 0;
}

bool AllNeutral(const BYTE* px, uint64_t pixels) {
  for (uint64_t i = 0; i < pixels; ++i, px += 3) {
    if (px[0] != px[1] || px[1] != px[2]) return false;
  }
  return true;
}

// Whether 24-bit rows change on their way out: image colour matching or the
// image colour balance (both row by row).
bool RowsAdjusted(PDEV* pdev) {
  return (PdevGetItemValue(pdev, kItemColorMatchMode) != 0 && pdev->pImageColorMatch != nullptr) ||
         ((PdevGetItem32(pdev, kItemAdjustMask) & kAdjustImages) && pdev->pImageMatrix != nullptr);
}

// The rows of a source blit, made block by block as they are written: at
// 24 bits (colour matched, then in stream order: red, green, blue or one
// gray byte) or at the source's own 1, 4 or 8 bits. The colour space needs
// every pixel first: untranslated pixels that keep their colours are read
// for it where they lie; other pixels are translated (and colour matched)
// once, and the rows read are kept for the blocks: each neutral row as one
// byte a pixel (its common value is all it holds), and the first row with a
// colour pixel whole. A neutral image is thus held at a third of its size,
// and never whole at 24 bits.
class BlitRows {
 public:
  BlitRows(PDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, const BLTINFO* bi, int bits, int outBits)
      : pdev_(pdev), src_(src), xlate_(xlate), bi_(bi), bits_(bits), outBits_(outBits),
        kind_(GetXlateKind(xlate, bits)),
        // Untranslated 24- and 32-bit pixels that keep their colours can be
        // read straight into stream order (red first) in one pass.
        directRgb_((bits == 24 || bits == 32) && (xlate == nullptr || (xlate->flXlate & XO_TRIVIAL)) &&
                   !RowsAdjusted(pdev)),
        scratch_(AllocImageBuffer((uint64_t(bi->outWidth) * DWORD(bits) + 7) / 8 + 1)),
        line_(AllocImageBuffer(Row24Bytes() + 1)) {}
  // The row buffers were had, and the image is one that could be held
  // whole: under 4 GB at its output bits, the bound every image keeps
  // whether its rows are made at once or block by block.
  bool ok() const {
    const uint64_t bytes = (uint64_t(bi_->outWidth) * DWORD(outBits_) + 7) / 8 * bi_->outHeight;
    return scratch_ && line_ && bytes < (uint64_t(1) << 32);
  }

  // Whether every pixel is neutral, read no further than the first row
  // with a colour pixel. 0 when the memory for the rows kept cannot be had
  // (the space for all of them is reserved, but only what is written takes
  // memory).
  int EveryPixelNeutral(bool* neutral) {
    if (directRgb_) {
      *neutral = SourceNeutral();
      return 1;
    }
    const DWORD w = bi_->outWidth;
    grays_ = AllocImageBuffer(uint64_t(w) * bi_->outHeight);
    if (!grays_) return 0;
    *neutral = true;
    for (BYTE* gray = grays_.get(); grayRows_ < bi_->outHeight; gray += w) {
      Row24(grayRows_, line_.get());
      if (!AllNeutral(line_.get(), w)) {
        colourRow_ = AllocImageBuffer(Row24Bytes());
        if (!colourRow_) return 0;
        std::memcpy(colourRow_.get(), line_.get(), size_t(Row24Bytes()));
        *neutral = false;
        return 1;
      }
      for (DWORD i = 0; i < w; ++i) gray[i] = line_[3 * size_t(i)];
      ++grayRows_;
    }
    return 1;
  }

  ImageRowProducer Producer(bool gray) const {
    return [this, gray](DWORD first, DWORD count, BYTE* out, size_t stride) {
      if (!gray && directRgb_ && bits_ == 24 && bi_->rotate) {
        TurnedRows(first, count, out, stride);
        return;
      }
      for (DWORD k = first; k < first + count; ++k, out += stride) Row(k, gray, out);
    };
  }

 private:
  uint64_t Row24Bytes() const { return uint64_t(bi_->outWidth) * 3; }

  // Whether every pixel of an untranslated 24- or 32-bit source is
  // neutral, read in place (order and turn do not matter).
  bool SourceNeutral() const {
    const RECTL& s = bi_->source;
    const size_t step = size_t(bits_ / 8);
    for (LONG y = s.top; y < s.bottom; ++y) {
      const BYTE* p = static_cast<const BYTE*>(src_->pvScan0) + ptrdiff_t(y) * src_->lDelta + size_t(s.left) * step;
      for (LONG x = s.left; x < s.right; ++x, p += step) {
        if (p[0] != p[1] || p[1] != p[2]) return false;
      }
    }
    return true;
  }

  // Source row k of a turned blit (whole-byte pixels), as FetchSourceRow
  // fetches it, from rows gathered kTurnedRows at a time: every pass over
  // the source rows, far apart, reads more of each. Null when the rows
  // ahead cannot be had.
  static constexpr DWORD kTurnedRows = 64;
  const BYTE* TurnedSourceRow(DWORD k) const {
    const size_t rowBytes = size_t(bi_->outWidth) * size_t(bits_ / 8);
    if (!turned_ || k < turnedFirst_ || k >= turnedFirst_ + turnedCount_) {
      if (!turned_) turned_ = AllocImageBuffer(uint64_t(std::min(kTurnedRows, bi_->outHeight)) * rowBytes);
      if (!turned_) return nullptr;
      turnedFirst_ = k;
      turnedCount_ = std::min(kTurnedRows, bi_->outHeight - k);
      FetchTurnedRows(src_, bi_, turnedFirst_, turnedCount_, bits_, turned_.get(), rowBytes);
    }
    return turned_.get() + size_t(k - turnedFirst_) * rowBytes;
  }

  // Output row k at `outBits` (BuildOutputRow's), a turned source's from
  // the rows gathered ahead.
  void Build(DWORD k, int outBits, int kind, BYTE* out) const {
    if (bi_->rotate && bits_ >= 8) {
      if (const BYTE* row = TurnedSourceRow(k)) {
        ConvertOutputRow(row, xlate_, bi_, bits_, outBits, kind, out);
        return;
      }
    }
    BuildOutputRow(src_, xlate_, bi_, bits_, outBits, kind, k, scratch_.get(), out);
  }

  // Untranslated 24-bit pixels of a turned source, in stream order. A
  // block of many rows is gathered straight into place, red first; one of
  // few rows (a long source column each) comes from the rows gathered
  // ahead.
  void TurnedRows(DWORD first, DWORD count, BYTE* out, size_t stride) const {
    const DWORD w = bi_->outWidth;
    const size_t rowBytes = size_t(Row24Bytes());
    auto finish = [&](BYTE* row) {
      if (bi_->mirrorY) MirrorRow(row, DWORD(rowBytes), 24, w);
    };
    if (count >= kTurnedRows) {
      FetchTurnedRows(src_, bi_, first, count, bits_, out, stride, true);
      for (DWORD k = 0; k < count; ++k, out += stride) finish(out);
      return;
    }
    for (DWORD k = first; k < first + count; ++k, out += stride) {
      if (const BYTE* row = TurnedSourceRow(k)) {
        ReverseBgr(row, out, w);
      } else {
        FetchTurnedRows(src_, bi_, k, 1, bits_, out, stride);
        ReverseBgr(out, out, w);
      }
      finish(out);
    }
  }

  // Output row k at 24 bits, blue, green, red, adjusted.
  void Row24(DWORD k, BYTE* out) const {
    Build(k, 24, kind_, out);
    AdjustImageRows(pdev_, out, bi_->outWidth, 1);
  }

  void Row(DWORD k, bool gray, BYTE* out) const {
    const DWORD w = bi_->outWidth;
    if (outBits_ != 24) {
      Build(k, outBits_, kind_, out);
      return;
    }
    if (k < grayRows_) {
      // A neutral row: its gray is its common value in either gray form.
      const BYTE* g = grays_.get() + size_t(k) * w;
      if (gray) {
        std::memcpy(out, g, w);
      } else {
        for (DWORD i = 0; i < w; ++i) out[3 * size_t(i)] = out[3 * size_t(i) + 1] = out[3 * size_t(i) + 2] = g[i];
      }
      return;
    }
    const BYTE* bgr = line_.get();
    if (k == grayRows_ && colourRow_) {
      bgr = colourRow_.get();
    } else if (!gray && directRgb_) {
      Build(k, 24, kind_ ^ XLATE_REVERSE, out);
      return;
    } else {
      Row24(k, line_.get());
    }
    if (!gray) {
      ReverseBgr(bgr, out, w);
    } else if (PdevGetItemValue(pdev_, kItemColorMode) == 1) {
      for (DWORD i = 0; i < w; ++i, bgr += 3) out[i] = BYTE((77 * bgr[2] + 151 * bgr[1] + 28 * bgr[0]) / 256);
    } else {
      for (DWORD i = 0; i < w; ++i, bgr += 3) out[i] = bgr[0];
    }
  }

  PDEV* pdev_;
  SURFOBJ* src_;
  XLATEOBJ* xlate_;
  const BLTINFO* bi_;
  int bits_, outBits_, kind_;
  bool directRgb_;
  std::unique_ptr<BYTE[]> scratch_, line_;
  std::unique_ptr<BYTE[]> grays_;      // rows 0 to grayRows_ - 1, neutral, one byte a pixel
  DWORD grayRows_ = 0;
  std::unique_ptr<BYTE[]> colourRow_;  // row grayRows_, the first with a colour pixel, 24 bits
  // Turned rows gathered ahead: rows turnedFirst_ on, turnedCount_ of them.
  mutable std::unique_ptr<BYTE[]> turned_;
  mutable DWORD turnedFirst_ = 0, turnedCount_ = 0;
};

}  // namespace

int EmitDirectImage(PDEV* pdev, const BLTINFO* bi, BYTE* rows, bool grayCompatible) {
  const uint64_t pixels = uint64_t(bi->convWidth) * bi->convHeight;
  AdjustImageRows(pdev, rows, bi->convWidth, bi->convHeight);
  const bool gray = Grayscale(pdev) || (grayCompatible && !KeepRgb(pdev) && AllNeutral(rows, pixels));
  const IMAGEPARAMS ip{0, BYTE(gray ? xl::eGray : xl::eRGB), 2};
  BYTE* p = rows;
  if (gray && Grayscale(pdev)) {
    for (uint64_t i = 0; i < pixels; ++i) p[i] = BYTE((77 * p[3 * i + 2] + 151 * p[3 * i + 1] + 28 * p[3 * i]) / 256);
  } else if (gray) {
    for (uint64_t i = 0; i < pixels; ++i) p[i] = p[3 * i];
  } else {
    for (uint64_t i = 0; i < pixels; ++i) std::swap(p[3 * i], p[3 * i + 2]);
  }
  return EmitImageRows(pdev, &ip, 0, nullptr, bi->convWidth, bi->convHeight, DWORD(bi->placeWidth),
                       DWORD(bi->placeHeight), rows, gray ? pixels : pixels * 3);
}

int EmitPlacedImage(PDEV* pdev, BLTINFO* bi, BYTE* rows) {
  RotationFrame frame{pdev, bi};
  return StartImage(pdev, bi) && EmitDirectImage(pdev, bi, rows, true);
}

int EmitImage(PDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, BYTE rop3, BLTINFO* bi, CLIPOBJ* clip) {
  RotationFrame frame{pdev, bi};
  if (!StartImage(pdev, bi)) return 0;
  if (src == nullptr) return 1;
  const int bits = BitsPerPixelOfFormat(src->iBitmapFormat);
  if (bits == 0) return 0;
  const int outBits = bits <= 8 ? bits : 24;
  bi->resolutionFactor = ResolutionFactor(pdev, bi, outBits, rop3, clip);
  SetConvertedSize(bi);
  // Rows are made block by block as they are written, unless the image is
  // reduced or the image-adjustment library takes it whole.
  const bool streamed = bi->resolutionFactor == 1 && !pdev->bImageAdjustUsable;
  std::unique_ptr<BYTE[]> rows;
  uint64_t total = 0;
  std::optional<BlitRows> blit;
  if (streamed) {
    blit.emplace(pdev, src, xlate, bi, bits, outBits);
    if (!blit->ok()) return 0;
    if (outBits == 24) {
      bool allNeutral = true;
      if (!blit->EveryPixelNeutral(&allNeutral)) return 0;
      const bool gray = Grayscale(pdev) || (pdev->bGrayBrushCompatible && !KeepRgb(pdev) && allNeutral);
      const IMAGEPARAMS ip{0, BYTE(gray ? xl::eGray : xl::eRGB), 2};
      return EmitImageRowsFrom(pdev, &ip, 0, nullptr, bi->convWidth, bi->convHeight, DWORD(bi->placeWidth),
                               DWORD(bi->placeHeight), blit->Producer(gray));
    }
  } else {
    rows = BuildImageRows(src, xlate, bi, bits, outBits, &total);
    if (!rows) return 0;
    if (outBits == 24) return EmitDirectImage(pdev, bi, rows.get(), pdev->bGrayBrushCompatible != 0);
  }
  const DWORD entries = 1u << bits;
  BYTE palette[256 * 3];
  bool neutral = true;
  for (DWORD i = 0; i < entries; ++i) {
    const ULONG c = XlateColor(xlate, i);
    BYTE* e = palette + 3 * i;
    e[0] = BYTE(c), e[1] = BYTE(c >> 8), e[2] = BYTE(c >> 16);  // blue, green, red
  }
  if (PdevGetItemValue(pdev, kItemColorMatchMode) != 0 && pdev->pColorMatch != nullptr) {
    MatchColors(static_cast<const COLORMATCH*>(pdev->pColorMatch), palette, palette, entries);
  }
  if ((PdevGetItem32(pdev, kItemAdjustMask) & kAdjustImages) && pdev->pImageMatrix != nullptr) {
    ApplyColorMatrix(static_cast<const COLORMATRIX*>(pdev->pImageMatrix), palette, palette, LONG(entries));
  }
  for (DWORD i = 0; i < entries && neutral; ++i) {
    const BYTE* e = palette + 3 * i;
    neutral = e[0] == e[1] && e[1] == e[2];
  }
  const bool gray = Grayscale(pdev) || (pdev->bGrayBrushCompatible && !KeepRgb(pdev) && neutral);
  if (gray) {
    for (DWORD i = 0; i < entries; ++i) {
      const BYTE* e = palette + 3 * i;
      palette[i] = Grayscale(pdev) ? BYTE((77 * e[2] + 151 * e[1] + 28 * e[0]) / 256) : e[0];
    }
  } else {
    for (DWORD i = 0; i < entries; ++i) std::swap(palette[3 * i], palette[3 * i + 2]);
  }
  const WORD paletteLength = WORD(entries * (gray ? 1 : 3));
  const IMAGEPARAMS ip{1, BYTE(gray ? xl::eGray : xl::eRGB), BYTE(bits == 1 ? 0 : bits == 4 ? 1 : 2)};
  if (streamed) {
    return EmitImageRowsFrom(pdev, &ip, paletteLength, palette, bi->convWidth, bi->convHeight,
                             DWORD(bi->placeWidth), DWORD(bi->placeHeight), blit->Producer(gray));
  }
  return EmitImageRows(pdev, &ip, paletteLength, palette, bi->convWidth, bi->convHeight, DWORD(bi->placeWidth),
                       DWORD(bi->placeHeight), rows.get(), total);
}

int EmitMaskImage(PDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, BRUSHOBJ*, BYTE, BLTINFO* bi) {
  if (xl_SetCursor(pdev, bi->dest.left, bi->dest.top) != 0) return 0;
  const int bits = BitsPerPixelOfFormat(src->iBitmapFormat);
  BYTE e0 = 0, e1 = 255;
  if (bits == 1) {
    e0 = XlateColor(xlate, 0) == 0xFFFFFF ? 255 : 0;
    e1 = XlateColor(xlate, 1) == 0xFFFFFF ? 255 : 0;
  }
  const bool gray = pdev->bGrayBrushCompatible != 0;
  const BYTE palette[6] = {e0, gray ? e1 : e0, e0, e1, e1, e1};
  const BYTE rgbPalette[6] = {e0, e0, e0, e1, e1, e1};
  const uint64_t rowOut = (uint64_t(bi->outWidth) + 7) / 8;
  const uint64_t total = rowOut * bi->outHeight;
  std::unique_ptr<BYTE[]> rows = AllocImageBuffer(total);
  std::unique_ptr<BYTE[]> row = AllocImageBuffer((uint64_t(bi->outWidth) * DWORD(bits) + 7) / 8 + 1);
  if (!rows || !row) return 0;
  BLTINFO plain = *bi;
  plain.rotate = 0;
  BYTE* out = rows.get();
  for (DWORD k = 0; k < bi->outHeight; ++k, out += rowOut) {
    FetchSourceRow(src, &plain, k, bits, row.get());
    if (bits == 1) {
      std::memcpy(out, row.get(), size_t(rowOut));
    } else {
      MakeWhiteMaskRow(row.get(), out, xlate, bits, bi->outWidth);
    }
    if (bi->mirrorX) MirrorRow(out, DWORD(rowOut), 1, bi->outWidth);
  }
  const IMAGEPARAMS ip{1, BYTE(gray ? xl::eGray : xl::eRGB), 0};
  return EmitImageRows(pdev, &ip, WORD(gray ? 2 : 6), gray ? palette : rgbPalette, bi->outWidth,
                       bi->outHeight, DWORD(bi->dest.right - bi->dest.left),
                       DWORD(bi->dest.bottom - bi->dest.top), rows.get(), total);
}
