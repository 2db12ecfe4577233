// The automatic colour decision for a source blit: whether the pixels the
// blit places hold a colour that is not neutral.
#include <algorithm>
#include <memory>

#include "draw/draw.h"
#include "image/image.h"
#include "job/doc_control.h"

namespace {

bool Chromatic(PDEV* pdev, ULONG color) {
  const BYTE c[3] = {BYTE(color), BYTE(color >> 8), BYTE(color >> 16)};  // blue, green, red
  return ClassifyColor(&pdev->dmJob, c) == COLOR_CHROMATIC;
}

// The first chromatic colour of the blit's pixels, or -1 (also when a
// work row cannot be had: the page then stays undecided).
int64_t FirstChromaticSourcePixel(PDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, const BLTINFO* bi, int bits) {
  BLTINFO plain = *bi;
  plain.rotate = 0;
  const DWORD w = DWORD(bi->source.right - bi->source.left), h = DWORD(bi->source.bottom - bi->source.top);
  plain.outWidth = w;
  std::unique_ptr<BYTE[]> row = AllocImageBuffer((uint64_t(w) * DWORD(bits) + 7) / 8 + 1);
  std::unique_ptr<BYTE[]> rgb = bits > 8 ? AllocImageBuffer(uint64_t(w) * 3) : nullptr;
  if (!row || (bits > 8 && !rgb)) return -1;
  const int kind = GetXlateKind(xlate, bits);
  for (DWORD k = 0; k < h; ++k) {
    FetchSourceRow(src, &plain, k, bits, row.get());
    if (bits > 8) {
      ConvertRowTo24(row.get(), rgb.get(), xlate, kind, bits, w);
      const int64_t at = FirstChromaticPixel(pdev, rgb.get(), w);
      if (at >= 0) {
        const BYTE* p = rgb.get() + 3 * at;
        return int64_t(p[0]) | int64_t(p[1]) << 8 | int64_t(p[2]) << 16;
      }
      continue;
    }
    for (DWORD x = 0; x < w; ++x) {
      const DWORD bit = x * DWORD(bits);
      const ULONG index = bits == 8 ? row[x] : (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      const ULONG c = XlateColor(xlate, index);
      if (Chromatic(pdev, c)) return int64_t(c);
    }
  }
  return -1;
}

// The palette's verdict: -1 all neutral, a chromatic colour when all are
// chromatic, -2 when only the pixels can tell.
int64_t PaletteVerdict(PDEV* pdev, XLATEOBJ* xlate, int bits) {
  const ULONG entries = xlate && (xlate->flXlate & XO_TABLE) ? xlate->cEntries : (1u << bits);
  if (entries == 0) return -1;
  ULONG chromatic = 0, first = 0;
  for (ULONG i = 0; i < entries; ++i) {
    const ULONG c = XlateColor(xlate, i);
    if (Chromatic(pdev, c) && chromatic++ == 0) first = c;
  }
  if (chromatic == 0) return -1;
  return chromatic == entries ? int64_t(first) : -2;
}

int64_t SourceColor(PDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, const BLTINFO* bi) {
  const int bits = BitsPerPixelOfFormat(src->iBitmapFormat);
  if (bits == 0) return -1;
  if (bits <= 8) {
    const uint64_t pixels = uint64_t(bi->source.right - bi->source.left) * uint64_t(bi->source.bottom - bi->source.top);
    const ULONG entries = xlate && (xlate->flXlate & XO_TABLE) ? xlate->cEntries : (1u << bits);
    if (entries < pixels) {
      const int64_t verdict = PaletteVerdict(pdev, xlate, bits);
      if (verdict != -2) return verdict;
    }
  }
  return FirstChromaticSourcePixel(pdev, src, xlate, bi, bits);
}

}  // namespace

int64_t FirstChromaticPixel(PDEV* pdev, const BYTE* bgr, uint64_t pixels) {
  for (uint64_t at = 0; at < pixels;) {
    const WORD piece = WORD(std::min<uint64_t>(pixels - at, 0x8000));
    if (ClassifyColorRun(&pdev->dmJob, bgr + 3 * at, piece, 0) != COLOR_NEUTRAL) {
      for (WORD i = 0; i < piece; ++i) {
        if (ClassifyColor(&pdev->dmJob, bgr + 3 * (at + i)) != COLOR_NEUTRAL) return int64_t(at + i);
      }
    }
    at += piece;
  }
  return -1;
}

bool ImageHasColor(PDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, const BLTINFO* bi) {
  // Once the page is decided, its images need no look.
  UpdateColorMode(pdev, FALSE);
  if (pdev->lColorDecision >= 0 || pdev->lPageColor != 0) return false;
  const int64_t color = SourceColor(pdev, src, xlate, bi);
  if (color < 0) return false;
  NoteDrawnColor(pdev, ULONG(color));
  return true;
}
