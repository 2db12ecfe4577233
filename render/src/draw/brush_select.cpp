// Brushes and pens: the realization the engine keeps for a pattern or hatch
// brush, and the selection of a solid colour, a two-colour pattern (hatches,
// one-bit patterns, the watermark's see-through pattern) or a bitmap
// pattern as the pen's or the brush's source.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "draw/draw.h"
#include "gdi/engine_draw.h"
#include "job/doc_control.h"
#include "kernel/last_error.h"
#include "model/conversions.h"
#include "model/item_ids.h"
#include "pclxl/pclxl_paint.h"
#include "render/driver.h"

namespace {

// Turns the engine's brushes into pen or brush sources for the stream. DrvRealizeBrush stores a
// pattern's bits and a translated palette in the realization the engine keeps. SelectBrush later
// reads that realization, sets the rop and the transparency modes, and sends one of three things:
// a solid colour, a one-bit pattern with a two-entry palette (hatches and one-bit bitmaps), or an
// indexed or direct bitmap pattern. Drawn colours are noted so that a chromatic pattern can turn
// the page to colour, and a pattern that shows only one colour is sent as a solid colour instead.
constexpr BYTE eDirectPixel = 0;
constexpr BYTE eIndexedPixel = 1;
constexpr BYTE e1Bit = 0;
constexpr BYTE e4Bit = 1;
constexpr BYTE e8Bit = 2;
constexpr BYTE eTempPattern = 0;
constexpr BYTE eOpaque = 0;
constexpr BYTE eTransparent = 1;

// Transparency choice that SelectBrush derives from the background rop; these values are only
// compared locally and are never sent.
constexpr int MODE_OPAQUE = 1;
constexpr int MODE_TRANSPARENT = 2;

// Hatch indices below this count use the built-in bitmaps; KIND_SOLID marks a brush with no
// realization and is never below it.
constexpr ULONG HATCH_KINDS = 6;
constexpr ULONG KIND_SOLID = 0xFFFFFFFF;
// Storage formats of a realization. One-bit patterns go out as two-colour patterns and 4- and
// 8-bit ones as indexed bitmaps, while 16, 24 and 32 bits are all kept as three bytes per pixel
// under RB_24BIT.
constexpr DWORD RB_1BIT = 1;
constexpr DWORD RB_4BIT = 2;
constexpr DWORD RB_8BIT = 3;
constexpr DWORD RB_24BIT = 5;

// Mix i is looked up as entry i modulo 16, so a mix of 16 reads entry 0.
constexpr BYTE kMixToRop[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};

// The inverse of the table: the first entry equal to rop gives its index, and index 0 is reported
// as 16 to match the lookup above. A rop absent from the table gives R2_COPYPEN.
int RopToMix(BYTE rop) {
  for (int i = 0; i < 16; ++i) {
    if (kMixToRop[i] == rop) return i == 0 ? 16 : i;
  }
  return R2_COPYPEN;
}

// The six hatch bitmaps: lines of 0 bits two pixels wide on 1 bits.
struct HatchTable {
  // Each of the six bitmaps is 16 rows of 4 bytes. The first two bytes of a row hold the 16 pixels
  // and the other two stay 0xFF as padding, so rows keep the 32-bit alignment the pattern code
  // expects.
  BYTE rows[HATCH_KINDS][16 * 4];
  HatchTable() {
    // Every bit starts at 1 and the loops below only clear bits, so a pixel on no line keeps the
    // background bit.
    std::memset(rows, 0xFF, sizeof rows);
    auto clear = [&](int h, int r, int c) { rows[h][r * 4 + c / 8] &= BYTE(~(0x80 >> (c % 8))); };
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) {
        const bool horizontal = r == 7 || r == 8;
        const bool vertical = c == 7 || c == 8;
        // Two adjacent diagonals make each line two pixels wide. For row 0, the down line clears
        // columns 0 and 1 and the up line clears columns 15 and 0, because the modulo wraps 16
        // back to 0.
        const bool down = c == r || c == (r + 1) % 16;
        const bool up = c == 15 - r || c == (16 - r) % 16;
        if (horizontal) clear(0, r, c);
        if (vertical) clear(1, r, c);
        if (down) clear(2, r, c);
        if (up) clear(3, r, c);
        if (horizontal || vertical) clear(4, r, c);
        if (down || up) clear(5, r, c);
      }
    }
  }
};
// Built once at static initialization and afterwards only read, through HatchBitmap.
const HatchTable kHatches;

// An 8x8 one-bit pattern in rows of 4 bytes, of which only the first byte of each row holds
// pixels; SelectStampPattern sends it in transparent mode.
constexpr BYTE kStampRows[8 * 4] = {0xBB, 0, 0, 0, 0xBB, 0, 0, 0, 0xEE, 0, 0, 0, 0xEE, 0, 0, 0,
                                    0xBB, 0, 0, 0, 0xBB, 0, 0, 0, 0xEE, 0, 0, 0, 0xEE, 0, 0, 0};

enum class PatternUse { kHatch, kOther };

// Device pixels per pattern pixel at 1200 dpi.
LONG PatternUnit(PDEV* pdev, PatternUse use) {
  // The two item flags pick a column: neither gives 0, only large gives 1, only small gives 2 and
  // both give 3. With only small set, a hatch pixel covers 6 device pixels at 1200 dpi and a pixel
  // of any other pattern covers 12.
  const bool large = PdevGetItemFlag(pdev, kItemLargePatterns) != 0;
  const bool small = PdevGetItemFlag(pdev, kItemSmallPatterns) != 0;
  const int column = large && small ? 3 : small ? 2 : large ? 1 : 0;
  static constexpr LONG kHatch[] = {4, 3, 6, 8};
  static constexpr LONG kOther[] = {8, 6, 12, 16};
  return use == PatternUse::kHatch ? kHatch[column] : kOther[column];
}

// A pattern's size on the page: computed in 64 bits and held to 16.
WORD DestinationSize(PDEV* pdev, DWORD pixels, LONG unit) {
  // Example: an 8-pixel pattern at resolution 600 with unit 12 gives 8*600*12/1200 = 48. The
  // 64-bit product keeps large sizes from wrapping, and the clamp raises a zero result to 1 and
  // holds anything over 0xFFFF at 0xFFFF.
  const LONGLONG size = LONGLONG(pixels) * PdevGetItemValue(pdev, kItemResolution) * unit / 1200;
  return WORD(std::clamp<LONGLONG>(size, 1, 0xFFFF));
}

// Pattern and source transparency are always set to the same mode.
void SetTxModes(PDEV* pdev, BYTE mode) {
  xl_SetPatternTxMode(pdev, mode);
  xl_SetSourceTxMode(pdev, mode);
}

// Solid selections are always opaque, so a transparent mode left by an earlier pattern does not
// carry over.
int SelectSolid(PDEV* pdev, int target, ULONG color) {
  SetTxModes(pdev, eOpaque);
  return SelectSolidColor(pdev, color, target, CLASS_GRAPHICS);
}

// Marks the page as colour only while no fixed colour decision exists and the page is still
// monochrome, so EnsurePageOpen runs once, for the first chromatic pattern.
void PromotePage(PDEV* pdev) {
  UpdateColorMode(pdev, FALSE);
  if (pdev->lColorDecision >= 0 || pdev->lPageColor != 0) return;
  pdev->lPageColor = 1;
  EnsurePageOpen(pdev);
}

// Each pattern is sent as temporary, uncompressed pattern 0, which the next one replaces. The
// origin keeps only its low 16 bits, read as signed. Returns 1 when the pen or brush call reports
// 0.
int EmitPattern(PDEV* pdev, int target, XLPATTERN* p, const POINTL* origin) {
  p->patternId = 0;
  p->persistence = eTempPattern;
  p->compressMode = 0;
  p->originX = origin ? SHORT(origin->x & 0xFFFF) : 0;
  p->originY = origin ? SHORT(origin->y & 0xFFFF) : 0;
  return (target == TARGET_PEN ? xl_SelectPenPattern(pdev, p) : xl_SelectBrushPattern(pdev, p)) == 0;
}

bool BitAt(const BYTE* bits, DWORD stride, DWORD x, DWORD y) {
  return (bits[y * stride + x / 8] & (0x80 >> (x % 8))) != 0;
}

// 1 when every pixel inside the width has the first pixel's bit, with it.
bool UniformBits(const BYTE* bits, DWORD width, DWORD height, bool* bit) {
  // Rows are padded to 32 bits, so even an 8-pixel row takes 4 bytes. Only pixels inside width are
  // compared, so padding bits never break uniformity.
  const DWORD stride = (width + 31) / 32 * 4;
  *bit = BitAt(bits, stride, 0, 0);
  for (DWORD y = 0; y < height; ++y) {
    for (DWORD x = 0; x < width; ++x) {
      if (BitAt(bits, stride, x, y) != *bit) return false;
    }
  }
  return true;
}

// Bits of 0 take c0 and bits of 1 take c1, as palette indices 0 and 1. A pattern that shows one
// colour is sent as a solid colour. In transparent mode, a pattern whose bits are all 1 becomes a
// null pen or brush, since nothing would show.
int TwoColorPatternFor(PDEV* pdev, int target, int mode, ULONG c0, ULONG c1, const POINTL* origin, DWORD width,
                       DWORD height, const BYTE* bits, LONG unit) {
  if (mode == MODE_OPAQUE && c0 == c1) return SelectSolid(pdev, target, c0);
  bool bit = false;
  if (UniformBits(bits, width, height, &bit)) {
    if (mode == MODE_OPAQUE) return SelectSolid(pdev, target, bit ? c1 : c0);
    if (!bit) return SelectSolid(pdev, target, c0);
    SetTxModes(pdev, eOpaque);
    return (target == TARGET_PEN ? xl_SetPenNull(pdev) : xl_SetBrushNull(pdev)) == 0;
  }
  // Only colours that will appear are noted: in transparent mode index 1 is the white entry built
  // below, so c1 is not noted.
  NoteDrawnColor(pdev, c0);
  if (mode == MODE_OPAQUE) NoteDrawnColor(pdev, c1);
  SetTxModes(pdev, mode == MODE_TRANSPARENT ? eTransparent : eOpaque);
  // Colours are laid out low byte first, the order the conversion reads; ConvertColorsForStream
  // puts RGB results red first in place.
  BYTE px[6] = {BYTE(c0), BYTE(c0 >> 8), BYTE(c0 >> 16), BYTE(c1), BYTE(c1 >> 8), BYTE(c1 >> 16)};
  DWORD bytes = 0;
  BYTE palette[6];
  WORD paletteLength;
  int kind;
  if (mode == MODE_TRANSPARENT) {
    // Transparent mode converts c0 alone and makes index 1 white. A converted c0 that is itself
    // white becomes 254 so the two entries never match.
    kind = ConvertColorsForStream(pdev, px, 1, 1, &bytes, CLASS_GRAPHICS);
    if (kind == CONVERTED_GRAY) {
      palette[0] = px[0] == 255 ? 254 : px[0];
      palette[1] = 255;
      paletteLength = 2;
    } else {
      const bool white = px[0] == 255 && px[1] == 255 && px[2] == 255;
      for (int i = 0; i < 3; ++i) palette[i] = white ? 254 : px[i];
      std::memset(palette + 3, 255, 3);
      paletteLength = 6;
    }
  } else {
    // Opaque mode converts both colours as a 2x1 image; bytes comes back as 2 for gray or 6 for
    // RGB, and that is the palette length sent.
    kind = ConvertColorsForStream(pdev, px, 2, 1, &bytes, CLASS_GRAPHICS);
    paletteLength = WORD(bytes);
    std::memcpy(palette, px, bytes);
  }
  // Any other conversion result fails the selection without sending a pattern.
  if (kind != CONVERTED_GRAY && kind != CONVERTED_RGB) return 0;
  XLPATTERN p{};
  p.colorSpace = kind == CONVERTED_GRAY ? xl::eGray : xl::eRGB;
  p.paletteDepth = e8Bit;
  p.paletteLength = paletteLength;
  p.palette = palette;
  p.colorMapping = eIndexedPixel;
  p.colorDepth = e1Bit;
  p.width = WORD(width);
  p.height = WORD(height);
  p.destWidth = DestinationSize(pdev, width, unit);
  p.destHeight = DestinationSize(pdev, height, unit);
  // The bits are sent straight from the caller's buffer with the same 32-bit row padding
  // UniformBits assumed; a 16x16 hatch gives (16+31)/32*4*16 = 64 bytes.
  p.padBytes = 4;
  p.dataLength = (width + 31) / 32 * 4 * height;
  p.data = bits;
  return EmitPattern(pdev, target, &p, origin);
}

// For TARGET_BOTH the pen and the brush are each selected, both are always tried, and success
// needs both.
int SelectTwoColorPattern(PDEV* pdev, int target, int mode, ULONG c0, ULONG c1, const POINTL* origin, DWORD width,
                          DWORD height, const BYTE* bits, LONG unit) {
  if (target == TARGET_BOTH) {
    int pen = TwoColorPatternFor(pdev, TARGET_PEN, mode, c0, c1, origin, width, height, bits, unit);
    int brush = TwoColorPatternFor(pdev, TARGET_BRUSH, mode, c0, c1, origin, width, height, bits, unit);
    return pen && brush;
  }
  return TwoColorPatternFor(pdev, target, mode, c0, c1, origin, width, height, bits, unit);
}

// Tells whether any pixel is chromatic under the job's neutral test. Direct pixels are classified
// in runs of at most 0xFFFF because the run length is a WORD.
bool PatternHasColor(PDEV* pdev, REALBRUSH* rb) {
  const DWORD pixels = rb->width * rb->height;
  const BYTE* bits = RealBrushBits(rb);
  if (rb->format == RB_24BIT) {
    for (DWORD done = 0; done < pixels;) {
      WORD run = WORD(std::min<DWORD>(pixels - done, 0xFFFF));
      if (ClassifyColorRun(&pdev->dmJob, bits + 3 * done, run, 0) != COLOR_NEUTRAL) return true;
      done += run;
    }
    return false;
  }
  // Indexed pixels read the palette capped at 256 entries; an index past the stored entries counts
  // as colour 0.
  const DWORD* palette = RealBrushPalette(rb);
  const DWORD count = std::min<DWORD>(rb->paletteCount, 256);
  auto chromatic = [&](DWORD index) {
    const ULONG c = index < count ? palette[index] : 0;
    const BYTE bgr[3] = {BYTE(c), BYTE(c >> 8), BYTE(c >> 16)};
    return ClassifyColor(&pdev->dmJob, bgr) != COLOR_NEUTRAL;
  };
  // When the palette has fewer entries than the pattern has pixels, classifying the palette first
  // can settle the answer. No chromatic entry means no colour and every entry chromatic means
  // colour; only a mixed palette falls through to the pixel scan.
  if (count < pixels) {
    DWORD colored = 0;
    for (DWORD i = 0; i < count; ++i) colored += chromatic(i);
    if (colored == 0) return false;
    if (colored == count) return true;
  }
  // Indexed rows are 32-bit aligned, so a 3-pixel 4-bit row takes (12+31)/32*4 = 4 bytes. In 4-bit
  // rows the even pixel is the high nibble.
  const DWORD stride = (rb->width * (rb->format == RB_4BIT ? 4 : 8) + 31) / 32 * 4;
  for (DWORD y = 0; y < rb->height; ++y) {
    const BYTE* row = bits + y * stride;
    for (DWORD x = 0; x < rb->width; ++x) {
      DWORD index = rb->format == RB_4BIT ? (x % 2 ? row[x / 2] & 0xF : row[x / 2] >> 4) : row[x];
      if (chromatic(index)) return true;
    }
  }
  return false;
}

// Sends an indexed or direct bitmap pattern. It falls back to a solid colour when every palette
// entry has one value or every direct pixel is the same.
int BitmapPatternFor(PDEV* pdev, int target, const POINTL* origin, REALBRUSH* rb) {
  SetTxModes(pdev, eOpaque);
  const BYTE* bits = RealBrushBits(rb);
  const DWORD pixels = rb->width * rb->height;
  const bool indexed = rb->format != RB_24BIT;
  const DWORD* palette = RealBrushPalette(rb);
  const DWORD count = std::min<DWORD>(rb->paletteCount, 256);
  if (indexed && count > 0 && std::all_of(palette, palette + count, [&](DWORD c) { return c == palette[0]; })) {
    return SelectSolid(pdev, target, palette[0]);
  }
  if (!indexed && pixels > 0) {
    bool uniform = true;
    for (DWORD i = 1; i < pixels && uniform; ++i) uniform = std::memcmp(bits, bits + 3 * i, 3) == 0;
    // Direct pixels are stored blue, green, red, so the solid colour is rebuilt low byte first.
    if (uniform) return SelectSolid(pdev, target, ULONG(bits[0]) | ULONG(bits[1]) << 8 | ULONG(bits[2]) << 16);
  }
  UpdateColorMode(pdev, FALSE);
  // The chromatic scan runs only while it could still change the page, which skips the pixel walk
  // once a decision exists or the page is already colour.
  if (pdev->lColorDecision < 0 && pdev->lPageColor == 0 && PatternHasColor(pdev, rb)) PromotePage(pdev);

  XLPATTERN p{};
  p.width = WORD(rb->width);
  p.height = WORD(rb->height);
  const LONG unit = PatternUnit(pdev, PatternUse::kOther);
  p.destWidth = DestinationSize(pdev, rb->width, unit);
  p.destHeight = DestinationSize(pdev, rb->height, unit);
  DWORD bytes = 0;
  int kind;
  BYTE* work;
  if (indexed) {
    // 768 bytes hold 256 three-byte entries, the largest palette. The palette is converted in this
    // scratch buffer so the realization's palette stays as it is for later selections.
    work = static_cast<BYTE*>(AllocLocked(768));
    if (work == nullptr) return 0;
    for (DWORD i = 0; i < count; ++i) {
      work[3 * i] = BYTE(palette[i]);
      work[3 * i + 1] = BYTE(palette[i] >> 8);
      work[3 * i + 2] = BYTE(palette[i] >> 16);
    }
    const WORD entries = rb->format == RB_4BIT ? 16 : 256;
    kind = ConvertColorsForStream(pdev, work, entries, 1, &bytes, CLASS_GRAPHICS);
    p.paletteDepth = e8Bit;
    p.paletteLength = WORD(bytes);
    p.palette = work;
    p.colorMapping = eIndexedPixel;
    p.colorDepth = rb->format == RB_4BIT ? e4Bit : e8Bit;
    p.padBytes = 4;
    // Row bytes are rounded up to 4: a 10-pixel 4-bit row takes (10+7)/8*4 = 8 bytes and a
    // 10-pixel 8-bit row (10+3)/4*4 = 12, the same stride DrvRealizeBrush stored.
    p.dataLength = (rb->format == RB_4BIT ? (rb->width + 7) / 8 : (rb->width + 3) / 4) * 4 * rb->height;
    p.data = bits;
  } else {
    // Direct pixels are copied because the conversion rewrites them in place and the realization
    // is reused by later selections. The stored rows are unpadded three-byte pixels, hence the pad
    // of 1.
    work = static_cast<BYTE*>(AllocLocked(SIZE_T(pixels) * 3));
    if (work == nullptr) return 0;
    std::memcpy(work, bits, SIZE_T(pixels) * 3);
    kind = ConvertColorsForStream(pdev, work, WORD(rb->width), WORD(rb->height), &bytes, CLASS_GRAPHICS);
    p.colorMapping = eDirectPixel;
    p.colorDepth = e8Bit;
    p.padBytes = 1;
    p.dataLength = bytes;
    p.data = work;
  }
  int ok = 0;
  if (kind == CONVERTED_GRAY || kind == CONVERTED_RGB) {
    p.colorSpace = kind == CONVERTED_GRAY ? xl::eGray : xl::eRGB;
    ok = EmitPattern(pdev, target, &p, origin);
  }
  // The scratch buffer is freed whether or not the conversion or the send succeeded.
  FreeLocked(work);
  return ok;
}

int SelectBitmapPattern(PDEV* pdev, int target, const POINTL* origin, REALBRUSH* rb) {
  if (target == TARGET_BOTH) {
    int pen = BitmapPatternFor(pdev, TARGET_PEN, origin, rb);
    int brush = BitmapPatternFor(pdev, TARGET_BRUSH, origin, rb);
    return pen && brush;
  }
  return BitmapPatternFor(pdev, target, origin, rb);
}

// Bits per pixel kept in the realization, 0 for a format it cannot hold.
DWORD StoredFormat(ULONG bmf) {
  switch (bmf) {
    case BMF_1BPP: return RB_1BIT;
    case BMF_4BPP: return RB_4BIT;
    case BMF_8BPP: return RB_8BIT;
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP: return RB_24BIT;
    default: return 0;
  }
}

// Bits per source pixel, indexed by bitmap format number; a number past the table gives 0.
DWORD SourceBits(ULONG bmf) {
  static constexpr DWORD kBits[] = {0, 1, 4, 8, 16, 24, 32};
  return bmf < std::size(kBits) ? kBits[bmf] : 0;
}

}  // namespace

// Null for any hatch index outside the six built-in bitmaps.
const BYTE* HatchBitmap(ULONG hatch) { return hatch < HATCH_KINDS ? kHatches.rows[hatch] : nullptr; }

// The low byte of the mix gives the low byte of the result and the next byte gives the high byte,
// each reduced modulo 16 before the table lookup.
ROP4 MixToRop3(MIX mix) {
  return ROP4(kMixToRop[((mix >> 8) & 0xFF) % 16]) << 8 | kMixToRop[(mix & 0xFF) % 16];
}

// Builds one allocation from the engine: the header, then the pattern bits at REALBRUSH_BITS, then
// the palette at palettePos. Hatches store no bits, only the palette, since their bitmaps are
// built in.
BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo,
                     ULONG iHatch) {
  if (pbo == nullptr || psoTarget == nullptr || psoPattern == nullptr || pxlo == nullptr ||
      PdevFromSurface(psoTarget) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool hatch = iHatch < HATCH_KINDS;
  const LONG width = psoPattern->sizlBitmap.cx, height = psoPattern->sizlBitmap.cy;
  DWORD format = 0;
  DWORD bitsSize = 0;
  if (!hatch) {
    format = StoredFormat(psoPattern->iBitmapFormat);
    // A pattern states its size in 16 bits: a larger one cannot be sent
    // without its data disagreeing with the size it claims.
    if (format == 0 || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return FALSE;
    // Space is reserved at the stored depth with 32-bit row padding. An 8x8 8-bit pattern takes
    // (64+31)/32*4*8 = 64 bytes, and a 3x2 24-bit pattern takes (72+31)/32*4*2 = 24.
    const DWORD kept = format == RB_24BIT ? 24 : SourceBits(psoPattern->iBitmapFormat);
    bitsSize = DWORD((LONGLONG(width) * kept + 31) / 32 * 4 * height);
  }
  // The palette of the translation table; hatches and one-bit patterns read
  // entries 0 and 1, which the translation gives when the table is short.
  const bool table = (pxlo->flXlate & XO_TABLE) && pxlo->pulXlate != nullptr;
  DWORD entries = table ? pxlo->cEntries : 0;
  const bool twoColors = hatch || format == RB_1BIT;
  // Two-colour patterns always get at least two entries, so SelectBrush can read entries 0 and 1.
  if (twoColors && entries < 2) entries = 2;
  const DWORD size = bitsSize + REALBRUSH_BITS + 4 * entries;
  auto* rb = static_cast<REALBRUSH*>(BRUSHOBJ_pvAllocRbrush(pbo, size));
  if (rb == nullptr) return FALSE;
  rb->paletteCount = entries;
  rb->palettePos = REALBRUSH_BITS + bitsSize;
  rb->hatch = iHatch;
  DWORD* palette = RealBrushPalette(rb);
  const DWORD given = table ? pxlo->cEntries : 0;
  // Entries past the table come from the translation when there is no table and the translation is
  // not trivial; otherwise entry 0 becomes black and every later entry white.
  for (DWORD i = 0; i < entries; ++i) {
    if (i < given) {
      palette[i] = pxlo->pulXlate[i];
    } else if (!table && !(pxlo->flXlate & XO_TRIVIAL)) {
      palette[i] = XLATEOBJ_iXlate(pxlo, i);
    } else {
      palette[i] = i == 0 ? 0x000000 : 0xFFFFFF;
    }
  }
  if (!hatch) {
    rb->width = DWORD(width);
    rb->height = DWORD(height);
    rb->format = format;
    // Rows are walked from pvScan0 by lDelta, which visits them top row first whatever the source
    // order, so the copy is marked top-down.
    rb->flags = psoPattern->fjBitmap | BMF_TOPDOWN;
    BYTE* out = RealBrushBits(rb);
    const auto* row = static_cast<const BYTE*>(psoPattern->pvScan0);
    const ULONG bmf = psoPattern->iBitmapFormat;
    const DWORD rowBytes = DWORD((LONGLONG(width) * SourceBits(bmf) + 31) / 32 * 4);
    for (LONG y = 0; y < height; ++y, row += psoPattern->lDelta) {
      if (format != RB_24BIT) {
        // Indexed rows keep the source's padded layout; 24-bit rows are copied without padding, as
        // width*3 bytes.
        std::memcpy(out, row, rowBytes);
        out += rowBytes;
      } else if (bmf == BMF_24BPP) {
        std::memcpy(out, row, size_t(width) * 3);
        out += size_t(width) * 3;
      } else {
        // 16- and 32-bit pixels are read low byte first, translated to a colour, and stored low
        // byte first like the 24-bit case.
        for (LONG x = 0; x < width; ++x) {
          ULONG pixel = bmf == BMF_16BPP ? ULONG(row[2 * x] | row[2 * x + 1] << 8)
                                         : ULONG(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 |
                                                 ULONG(row[4 * x + 3]) << 24);
          ULONG c = XLATEOBJ_iXlate(pxlo, pixel);
          *out++ = BYTE(c);
          *out++ = BYTE(c >> 8);
          *out++ = BYTE(c >> 16);
        }
      }
    }
  }
  // The realization is kept on the brush object so that SelectBrush can fetch it with
  // BRUSHOBJ_pvGetRbrush.
  pbo->pvRbrush = rb;
  return TRUE;
}

// The stamp's 0 bits take the colour and its 1 bits white, sent in transparent mode.
int SelectStampPattern(PDEV* pdev, int target, ULONG color, const POINTL* origin) {
  // The unit grows on pages scaled below a quarter; the placement keeps no
  // scale yet, so the unit of other patterns stands.
  return SelectTwoColorPattern(pdev, target, MODE_TRANSPARENT, color, 0xFFFFFF, origin, 8, 8, kStampRows,
                               PatternUnit(pdev, PatternUse::kOther));
}

// Sets the rop, then the pen or brush source. Returns 0 when a non-solid brush has no realization
// or a send fails, and 1 otherwise. A null brush only sets opaque modes.
int SelectBrush(PDEV* pdev, int target, const POINTL* origin, BRUSHOBJ* brush, ROP4 rop4) {
  ULONG kind = KIND_SOLID;
  REALBRUSH* rb = nullptr;
  if (brush != nullptr && brush->iSolidColor == BRUSHOBJ_NOT_SOLID) {
    rb = static_cast<REALBRUSH*>(BRUSHOBJ_pvGetRbrush(brush));
    if (rb == nullptr) return 0;
    kind = rb->hatch;
  }
  // A background rop that maps to R2_NOP leaves the pattern's gaps unpainted, so those bits are
  // sent transparent.
  const int mode = RopToMix(BYTE(rop4 >> 8)) == R2_NOP ? MODE_TRANSPARENT : MODE_OPAQUE;
  BYTE rop = BYTE(rop4);
  if (target == TARGET_PEN && rop != 0xA0 && rop != 0xAA && rop != 0xF0 && rop != 0xFA) rop = 0xF0;
  xl_SetROP(pdev, rop);
  if (kind < HATCH_KINDS) {
    const DWORD* palette = RealBrushPalette(rb);
    // Hatch lines are 0 bits, so they take palette entry 1 and the background of 1 bits takes
    // entry 0.
    return SelectTwoColorPattern(pdev, target, mode, palette[1], palette[0], origin, 16, 16, HatchBitmap(kind),
                                 PatternUnit(pdev, PatternUse::kHatch));
  }
  if (rb == nullptr) {
    SetTxModes(pdev, eOpaque);
    return brush ? SelectSolidColor(pdev, brush->iSolidColor, target, CLASS_GRAPHICS) : 1;
  }
  // One-bit bitmaps map 0 bits to entry 0 and 1 bits to entry 1, the reverse of the hatch call
  // above.
  if (rb->format == RB_1BIT) {
    const DWORD* palette = RealBrushPalette(rb);
    return SelectTwoColorPattern(pdev, target, mode, palette[0], palette[1], origin, rb->width, rb->height,
                                 RealBrushBits(rb), PatternUnit(pdev, PatternUse::kOther));
  }
  return SelectBitmapPattern(pdev, target, origin, rb);
}
