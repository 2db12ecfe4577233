// What the image emission decides before it writes a pixel: whether a
// high-colour source turns by a quarter turn, how far its resolution is
// reduced, and whether it holds colour for an automatic-colour page.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gdi/region.h"
#include "image/image.h"
#include "image_fixture.h"
#include "job/doc_control.h"
#include "model/modeldb.h"

namespace rendertest {
namespace {


// Each row sets the three rotation switches, the layout, the paper id, the orientation and the nup
// value, and gives the bit depth passed to DecideRotation with the expected answer. "Always" turns
// a 24-bit source even when rotation is not allowed, but not an 8-bit one. In the A4 rows, a
// nonzero nup reverses the result of the same paper and orientation without it.
TEST_F(ImageTest, RotationFollowsTheSettingsThePaperAndTheOrientation) {
  struct Case {
    const char* name;
    bool always, allowed, wide;
    WORD layout, paper;
    SHORT orientation;
    WORD nup;
    int bits;
    bool rotate;
  };
  const Case cases[] = {
      {"always", true, false, false, 0, 999, 1, 0, 24, true},
      {"always, but indexed", true, true, false, 0, 9, 1, 0, 8, false},
      {"not allowed", false, false, false, 0, 9, 1, 0, 24, false},
      {"columns and rows layout", false, true, false, 1, 9, 1, 0, 24, false},
      {"A4 portrait", false, true, false, 0, 9, 1, 0, 32, true},
      {"A4 landscape", false, true, false, 0, 9, 2, 0, 24, false},
      {"A4 portrait, turned sheet", false, true, false, 0, 9, 1, 2, 24, false},
      {"A4 landscape, turned sheet", false, true, false, 0, 9, 2, 16, 16, true},
      {"A3 portrait", false, true, false, 0, 8, 1, 0, 24, false},
      {"A3 landscape", false, true, false, 0, 8, 2, 0, 24, true},
      {"Letter portrait", false, true, false, 0, 1, 1, 0, 24, true},
      {"Legal landscape", false, true, false, 0, 5, 2, 4, 24, true},
      {"a paper of neither feed", false, true, false, 0, 7, 2, 0, 24, false},
      {"wide set: paper 7 landscape", false, true, true, 0, 7, 2, 0, 24, true},
      {"wide set: A3 portrait", false, true, true, 0, 8, 1, 0, 24, false},
      {"wide set: A4 portrait, turned sheet", false, true, true, 0, 9, 1, 1, 24, true},
      {"wide set: landscape, turned sheet", false, true, true, 0, 9, 2, 15, 24, false},
      {"wide set: a paper outside it", false, true, true, 0, 4, 2, 0, 24, false},
  };
  // The sheet's paper record is swapped for a local one, so each case needs to set only its id;
  // the PDEV's own record is put back once the loop ends.
  PDEV* p = pdev();
  MODELREC* owned = p->sheetPaper.pPaperRecord;
  MODELREC paper{};
  p->sheetPaper.pPaperRecord = &paper;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetItem(p, kItemRotateAlways, c.always);
    SetItem(p, kItemBitmapRotation, c.allowed);
    SetItem(p, kItemRotationWidePapers, c.wide);
    SetItem(p, kItemLayout, c.layout);
    SetItem(p, kItemOrientation, WORD(c.orientation));
    SetItem(p, kItemNup, c.nup);
    paper.id = c.paper;
    // Every other setting is rewritten on each pass, so no case inherits a value from the one
    // before.
    EXPECT_EQ(DecideRotation(p, c.bits), c.rotate);
  }
  p->sheetPaper.pPaperRecord = owned;
}

// A 24-bit pixel of the source at (x, y), red high.
uint32_t Pixel(LONG x, LONG y) { return uint32_t(x * 2) << 16 | uint32_t(y * 4) << 8 | uint32_t((x * 3 + y) & 0xFF); }

// The box average the printer should receive: boxes of f columns from the
// left (the last takes what is left) and of f rows with the rows left over
// in the first box, then mirrored when asked.
std::vector<uint32_t> Averaged(LONG w, LONG h, LONG f, bool mirror) {
  // Output size by ceiling division: w = 100, h = 60, f = 7 gives 15 columns and 9 rows.
  const LONG cw = (w + f - 1) / f, ch = (h + f - 1) / f;
  std::vector<uint32_t> out;
  LONG y0 = 0;
  for (LONG r = 0; r < ch; ++r) {
    // The first row box absorbs the leftover rows: 60 - 8 * 7 = 4 rows, with 7 rows in each later
    // box.
    const LONG rows = r == 0 ? h - (ch - 1) * f : f;
    std::vector<uint32_t> row;
    for (LONG c = 0; c < cw; ++c) {
      // The last column box takes what remains: 100 - 14 * 7 = 2 columns.
      const LONG cols = c + 1 < cw ? f : w - c * f;
      uint32_t sum[3] = {};
      for (LONG y = y0; y < y0 + rows; ++y) {
        for (LONG x = c * f; x < c * f + cols; ++x) {
          for (int k = 0; k < 3; ++k) sum[k] += (Pixel(x, y) >> (8 * k)) & 0xFF;
        }
      }
      uint32_t v = 0;
      // Each channel is averaged separately and truncated, channel k sitting at bits 8k.
      for (int k = 0; k < 3; ++k) v |= (sum[k] / uint32_t(rows * cols)) << (8 * k);
      row.push_back(v);
    }
    // Boxes are formed from the source's left edge, and only the finished row is reversed.
    if (mirror) std::reverse(row.begin(), row.end());
    out.insert(out.end(), row.begin(), row.end());
    y0 += rows;
  }
  return out;
}

// Raw blocks from a 600 dpi device, and the reduction settings.
void SetReduction(PDEV* p, bool conversion, bool reduction, bool fixedRate, WORD target) {
  // RLE and JPEG are turned off because DecodeImage decodes only uncompressed and PackBits blocks,
  // and these cases compare pixels.
  SetItem(p, kItemRle, 0);
  SetItem(p, kItemJpegQuality, 0);
  SetItem(p, kItemResolution, 600);
  SetItem(p, kItemYResolution, 600);
  SetItem(p, kItemResolutionConversion, conversion);
  SetItem(p, kItemResolutionReduction, reduction);
  SetItem(p, kItemFixedRateConversion, fixedRate);
  SetItem(p, kItemImageTargetResolution, target);
}

// The source is 100 x 60 and the device 600 dpi. The destination, scaled to the target resolution,
// sets how many pixels are needed. For example, at 300 dpi a 50 x 30 destination needs 25 x 15, so
// boxes of 4 are averaged. At 200 dpi a 100 x 60 destination gives factor 3 and ceil(100 / 3) x
// ceil(60 / 3) = 34 x 20. Fixed-rate cases that are not whole multiples are resampled rather than
// box-averaged.
TEST_F(ImageTest, ResolutionReductionOfHighColourSources) {
  const LONG w = 100, h = 60;
  struct Case {
    const char* name;
    bool conversion, reduction, fixedRate;
    WORD target;  // 0 200, 1 300, 2 400 dpi
    RECTL dest;
    ULONG format;
    BYTE rop3;      // 0xCC through DrvStretchBlt, others through DrvBitBlt
    LONG width, height;  // sent
    LONG average;   // the box factor when averaged, 0 otherwise
  };
  const Case cases[] = {
      {"reduction off", true, false, false, 1, {0, 0, 50, 30}, BMF_24BPP, 0xCC, 100, 60, 0},
      {"conversion off", false, true, false, 1, {0, 0, 50, 30}, BMF_24BPP, 0xCC, 100, 60, 0},
      {"whole factor 4", true, true, false, 1, {0, 0, 50, 30}, BMF_24BPP, 0xCC, 25, 15, 4},
      {"whole factor 3 with remainders", true, true, false, 0, {0, 0, 100, 60}, BMF_24BPP, 0xCC, 34, 20, 3},
      {"whole factor 7, rows left over on top", true, true, false, 0, {0, 0, 43, 26}, BMF_24BPP, 0xCC, 15, 9, 7},
      {"mirrored", true, true, false, 0, {100, 0, 0, 60}, BMF_24BPP, 0xCC, 34, 20, 3},
      {"32 bits", true, true, false, 1, {0, 0, 50, 30}, BMF_32BPP, 0xCC, 25, 15, 4},
      {"already low enough", true, true, false, 2, {0, 0, 200, 120}, BMF_24BPP, 0xCC, 100, 60, 0},
      {"fixed rate, whole multiple", true, true, true, 1, {0, 0, 50, 30}, BMF_24BPP, 0xCC, 25, 15, 4},
      {"fixed rate, fraction", true, true, true, 1, {0, 0, 80, 48}, BMF_24BPP, 0xCC, 40, 24, 0},
      {"fixed rate to 400 dpi", true, true, true, 2, {0, 0, 100, 60}, BMF_24BPP, 0xCC, 66, 40, 0},
      {"fixed rate at the target", true, true, true, 1, {0, 0, 200, 120}, BMF_24BPP, 0xCC, 100, 60, 0},
      {"indexed", true, true, false, 0, {0, 0, 50, 30}, BMF_8BPP, 0xCC, 100, 60, 0},
      {"copy through DrvBitBlt", true, true, false, 0, {0, 0, 100, 60}, BMF_24BPP, 0xCD, 34, 20, 3},
      {"another raster operation", true, true, false, 0, {0, 0, 100, 60}, BMF_24BPP, 0x66, 100, 60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetReduction(pdev(), c.conversion, c.reduction, c.fixedRate, c.target);
    // An 8-bit source stores its x as the index, and every table entry maps to one colour. The
    // direct formats carry Pixel values through an identity translation.
    SURFOBJ* src = Bitmap(c.format, w, h, false, [&](LONG x, LONG y) { return c.format == BMF_8BPP ? ULONG(x) : Pixel(x, y); });
    XLATEOBJ* xlo = c.format == BMF_8BPP ? Xlate(gdi::XlateKind::kTable, std::vector<ULONG>(256, 0x123456))
                                         : Xlate(gdi::XlateKind::kIdentity);
    RECTL dest = c.dest;
    POINTL origin{0, 0};
    RECTL from{0, 0, w, h};
    if (c.rop3 == 0xCC) {
      ASSERT_TRUE(DrvStretchBlt(&device_, src, nullptr, nullptr, xlo, nullptr, nullptr, &dest, &from, nullptr, 0));
    } else {
      // 0xCD copies the source (or the destination): still a copy for the
      // printer, but only 0xCC is reduced.
      const ROP4 rop = c.rop3 == 0xCD ? 0xCCCC : ROP4(c.rop3) << 8 | c.rop3;
      ASSERT_TRUE(DrvBitBlt(&device_, src, nullptr, nullptr, xlo, &dest, &origin, nullptr, nullptr, nullptr, rop));
    }
    // Page also rebuilds device_, so the next case starts on a fresh surface.
    xl::Stream s = Page();
    DecodedImage img = DecodeImage(s.Pages().at(0).body);
    ASSERT_NE(img.begin, nullptr);
    EXPECT_EQ(img.width, c.width);
    EXPECT_EQ(img.height, c.height);
    // DestinationSize holds the extent without sign, so the mirrored destination {100, 0, 0, 60}
    // still expects 100 x 60.
    const LONG dw = std::abs(c.dest.right - c.dest.left), dh = std::abs(c.dest.bottom - c.dest.top);
    EXPECT_EQ(img.begin->Ints("DestinationSize"), (std::vector<int64_t>{dw, dh}));
    if (c.average) {
      // A destination whose right edge lies left of its left edge is the mirrored case, and
      // Averaged flips each row to match.
      EXPECT_EQ(img.colors, Averaged(w, h, c.average, c.dest.right < c.dest.left));
    } else if (c.width == w && c.format != BMF_8BPP) {
      EXPECT_EQ(img.At(7, 5), Pixel(7, 5));
    }
  }
}

TEST_F(ImageTest, UnderAComplexClipTheResolutionIsKeptWhenTheSettingsSaySo) {
  const RECTL surface{0, 0, 4960, 7016};
  // Two separate rectangles joined give a region that is not one rectangle, which the next line
  // confirms is DC_COMPLEX.
  CLIPOBJ* complex = gdi::CreateClip(gdi::Region::Combine(gdi::Region::FromRect(0, 0, 20, 30),
                                                          gdi::Region::FromRect(30, 0, 50, 30), gdi::Region::Op::kOr),
                                     surface);
  ASSERT_EQ(complex->iDComplexity, DC_COMPLEX);
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept under a complex clip" : "reduced under any clip");
    SetReduction(pdev(), true, true, false, 1);
    // With the setting on, the full 100 columns are sent. With it off, the clip changes nothing,
    // and the reduction to 25 matches the whole-factor-4 case.
    SetItem(pdev(), kItemNoConversionWithClip, keep);
    SURFOBJ* src = Bitmap(BMF_24BPP, 100, 60, true, [](LONG x, LONG y) { return Pixel(x, y); });
    RECTL dest{0, 0, 50, 30}, from{0, 0, 100, 60};
    ASSERT_TRUE(DrvStretchBlt(&device_, src, nullptr, complex, nullptr, nullptr, nullptr, &dest, &from, nullptr, 0));
    xl::Stream s = Page();
    EXPECT_EQ(DecodeImage(s.Pages().at(0).body).width, keep ? 100 : 25);
  }
  gdi::DeleteClip(complex);
}

TEST_F(ImageTest, InterpolationMixesNeighbouringPixels) {
  // Fixed rate from 600 to 400 dpi shrinks 9 x 6 to 6 x 4.
  SetReduction(pdev(), true, true, true, 2);  // 400 dpi from 600: factor 1.5
  // Columns alternate between two levels; rows are alike.
  SURFOBJ* src = Bitmap(BMF_24BPP, 9, 6, true, [](LONG x, LONG) { return x % 2 ? 0x00C850u : 0x006420u; });
  RECTL dest{0, 0, 9, 6}, from{0, 0, 9, 6};
  ASSERT_TRUE(DrvStretchBlt(&device_, src, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &from, nullptr, 0));
  xl::Stream s = Page();
  DecodedImage img = DecodeImage(s.Pages().at(0).body);
  ASSERT_EQ(img.width, 6);
  ASSERT_EQ(img.height, 4);
  // Output column x starts at source column 1.5 x: a whole column keeps its
  // level, a half column takes the mean of its two.
  const uint32_t low = 0x006420u, high = 0x00C850u, mid = 0x009638u;
  // Source columns 0, 1.5, 3, 4.5, 6 and 7.5 fall on even, half, odd, half, even and half
  // positions. The mean of each channel gives mid: (0x64 + 0xC8) / 2 = 0x96 and (0x20 + 0x50) / 2
  // = 0x38.
  const uint32_t want[6] = {low, mid, high, mid, low, mid};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(img.At(x, y), want[x]) << x << "," << y;
  }
}

// The rows show that only palette entries a pixel actually uses count. A red entry that no pixel
// selects leaves the page neutral, while one pixel of colour in a direct source is enough to turn
// it.
TEST_F(ImageTest, AnAutomaticColourPageTurnsColourOnlyForAColourSource) {
  const ULONG gray = 0x808080, red = 0x0000FF, blue = 0xFF0000, black = 0;
  struct Case {
    const char* name;
    ULONG format;
    LONG w, h;
    std::vector<ULONG> palette;  // empty for the direct formats
    ULONG (*value)(LONG x, LONG y);
    bool color;
  };
  const Case cases[] = {
      {"a gray palette", BMF_1BPP, 8, 8, {gray, black}, [](LONG x, LONG) { return ULONG(x % 2); }, false},
      {"a colour palette", BMF_1BPP, 8, 8, {red, blue}, [](LONG, LONG) { return 0u; }, true},
      {"a mixed palette, neutral pixels", BMF_1BPP, 8, 8, {black, red}, [](LONG, LONG) { return 0u; }, false},
      {"a mixed palette, a colour pixel", BMF_4BPP, 8, 8, {black, gray, red},
       [](LONG x, LONG y) { return ULONG(x == 5 && y == 7 ? 2 : x % 2); }, true},
      {"more entries than pixels", BMF_8BPP, 2, 2, std::vector<ULONG>(256, red),
       [](LONG, LONG) { return 0u; }, false},
      {"an empty palette", BMF_8BPP, 4, 4, {}, [](LONG, LONG) { return 0u; }, false},
      {"gray true colour", BMF_24BPP, 6, 3, {}, [](LONG x, LONG) { return ULONG(x * 40) * 0x010101u; }, false},
      {"one colour pixel", BMF_24BPP, 6, 3, {}, [](LONG x, LONG y) { return x == 5 && y == 2 ? 0x102030u : 0u; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetItem(pdev(), kItemColorMode, 2);
    SetItem(pdev(), kItemAutoColor, 1);
    // The colour decision and the page flag are reset on each pass, or a colour found in one case
    // would carry into the next.
    pdev()->lColorDecision = COLOR_UNDECIDED;
    pdev()->lPageColor = 0;
    std::vector<ULONG> palette = c.palette;
    // The 256 entries are all red except entry 0, the only one the pixels use, which becomes gray.
    // This checks that unused entries are not scanned.
    if (c.name == std::string("more entries than pixels")) palette[0] = gray;  // the only entry used
    SURFOBJ* src = Bitmap(c.format, c.w, c.h, true, c.value);
    // BMF_1BPP through BMF_8BPP are the indexed formats and take the table; the 24-bit sources use
    // the identity translation.
    XLATEOBJ* xlo = c.format <= BMF_8BPP ? Xlate(gdi::XlateKind::kTable, palette) : Xlate(gdi::XlateKind::kIdentity);
    RECTL dest{10, 10, 10 + c.w, 10 + c.h}, from{0, 0, c.w, c.h};
    ASSERT_TRUE(DrvStretchBlt(&device_, src, nullptr, nullptr, xlo, nullptr, nullptr, &dest, &from, nullptr, 0));
    EXPECT_EQ(pdev()->lPageColor, c.color ? 1 : 0);
    // The page is flushed between cases so each drawing is judged on its own page.
    Page();
  }
}

}  // namespace
}  // namespace rendertest
