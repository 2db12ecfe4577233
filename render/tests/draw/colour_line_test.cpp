// The colour, line and brush rules on their own: the neutral test, the
// gray and black options, miter limits and dash units, the pen transform,
// and the realization the engine keeps for a brush.
#include <cmath>

#include "draw/draw.h"
#include "encoder_fixture.h"
#include "gdi/engine_draw.h"
#include "gdi/engine_objects.h"
#include "gdi/engine_state.h"
#include "model/item_ids.h"

namespace rendertest {
namespace {

namespace xl = pxltest::pclxl;

using DrawRules = EncoderTest;

TEST_F(DrawRules, NeutralColoursWithAndWithoutTheTolerance) {
  const struct {
    BYTE b, g, r;
    int strict, tolerant;
  } cases[] = {
      {195, 205, 200, COLOR_CHROMATIC, COLOR_CHROMATIC},  // sum 600, tolerance 6: 585 < 594
      {199, 201, 200, COLOR_CHROMATIC, COLOR_NEUTRAL},    // 597 >= 594, 603 <= 606
      {100, 100, 100, COLOR_NEUTRAL, COLOR_NEUTRAL},
      {10, 14, 12, COLOR_CHROMATIC, COLOR_NEUTRAL},       // small sums take 15
      {0, 20, 10, COLOR_CHROMATIC, COLOR_CHROMATIC},
  };
  for (int tolerant = 0; tolerant < 2; ++tolerant) {
    // The tolerance is on for the second pass only, so each case is checked both strict and
    // tolerant.
    SetItem(pdev(), kItemNeutralTolerance, WORD(tolerant));
    for (const auto& c : cases) {
      const BYTE bgr[3] = {c.b, c.g, c.r};
      EXPECT_EQ(ClassifyColor(&pdev()->dmJob, bgr), tolerant ? c.tolerant : c.strict)
          << int(c.r) << "," << int(c.g) << "," << int(c.b) << " tolerant " << tolerant;
    }
  }
  // Null arguments give -1 rather than a class.
  EXPECT_EQ(ClassifyColor(nullptr, nullptr), -1);
  SetItem(pdev(), kItemNeutralTolerance, 0);
  // Two gray pixels and then a chromatic one: the run call over two pixels sees only grays, while
  // the buffer of three reaches (1, 2, 3).
  const BYTE run[9] = {5, 5, 5, 7, 7, 7, 1, 2, 3};
  EXPECT_EQ(ClassifyColorRun(&pdev()->dmJob, run, 2, 0), COLOR_NEUTRAL);
  EXPECT_EQ(ClassifyColorBuffer(&pdev()->dmJob, run, 3), COLOR_CHROMATIC);
}

TEST_F(DrawRules, GrayOptionsOfTextAndGraphics) {
  SetItem(pdev(), kItemColorMode, 1);
  const struct {
    ITEMID option;
    int objectClass;
    BYTE in[3];
    BYTE gray;
  } cases[] = {
      {kItemGraphicsBlack, CLASS_GRAPHICS, {250, 250, 250}, 0},
      {kItemGraphicsBlack, CLASS_GRAPHICS, {255, 255, 255}, 255},
      {kItemTextBlack, CLASS_TEXT, {10, 200, 30}, 0},
      {kItemTextBlack, CLASS_GRAPHICS, {10, 200, 30}, BYTE((77 * 30 + 151 * 200 + 28 * 10) / 256)},
  };
  for (const auto& c : cases) {
    SetItem(pdev(), c.option, 1);
    BYTE px[3] = {c.in[0], c.in[1], c.in[2]};
    DWORD bytes = 0;
    // Gray output packs one byte per pixel into the start of px.
    EXPECT_EQ(ConvertColorsForDevice(pdev(), px, 1, 1, &bytes, c.objectClass), CONVERTED_GRAY);
    EXPECT_EQ(bytes, 1u);
    EXPECT_EQ(px[0], c.gray) << c.option;
    // The option is cleared so it does not affect the next case.
    SetItem(pdev(), c.option, 0);
  }
  // Neutral graphics leave as gray even in colour mode; RGB leaves red first.
  SetItem(pdev(), kItemColorMode, 2);
  SetItem(pdev(), kItemGraphicsNeutralGray, 1);
  BYTE gray[3] = {77, 77, 77}, colour[3] = {1, 2, 3};
  DWORD bytes = 0;
  EXPECT_EQ(ConvertColorsForStream(pdev(), gray, 1, 1, &bytes, CLASS_GRAPHICS), CONVERTED_GRAY);
  EXPECT_EQ(gray[0], 77);
  // RGB output reverses the BGR bytes in place.
  EXPECT_EQ(ConvertColorsForStream(pdev(), colour, 1, 1, &bytes, CLASS_GRAPHICS), CONVERTED_RGB);
  EXPECT_EQ(colour[0], 3);
  EXPECT_EQ(colour[2], 1);
}

TEST_F(DrawRules, MiterLimitsAndCosmeticDashUnits) {
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 1;
  LINEATTRS la{};
  la.elWidth.l = 1;
  la.eMiterLimit = 0.5f;
  la.cstyle = 2;
  la.pstyle = style;
  la.elStyleState.l = 2;
  la.fl = LA_STARTGAP;
  // The same attributes are selected twice, so two SetMiterLimit operators are expected.
  ASSERT_TRUE(SelectLineAttributes(pdev(), &la));
  // Item 0 between the two selections turns the second limit from the integer 1 into the real 1.0;
  // a limit of 0.5 comes out as 1 either way.
  SetItem(pdev(), kItemStandardCompatible, 0);
  ASSERT_TRUE(SelectLineAttributes(pdev(), &la));
  const xl::Stream stream = DecodeAsPage();
  const auto pages = stream.Pages();
  xl::Operators ops = pages.at(0).body;
  auto limits = ops.FindAll("SetMiterLimit");
  ASSERT_EQ(limits.size(), 2u) << ops.Dump();
  EXPECT_TRUE(limits[0]->Attr("MiterLength").is_integer());
  EXPECT_EQ(limits[0]->Int("MiterLength"), 1);
  EXPECT_FALSE(limits[1]->Attr("MiterLength").is_integer());
  EXPECT_EQ(limits[1]->Real("MiterLength"), 1.0);
  // At 600 dpi a style unit is 16 x 600 / 1200 = 8 pixels; a style that
  // starts with its gap moves the last element first and adds it to the
  // offset.
  const xl::Operator& dash = ops.Get("SetLineDash");
  // The style {3, 1} in 8-pixel units is {24, 8}; with the gap first it becomes {8, 24}.
  EXPECT_EQ(dash.Ints("LineDashStyle"), (std::vector<int64_t>{8, 24}));
  // A style state of 2 units is 16 pixels, plus the 8 of the moved gap.
  EXPECT_EQ(dash.Int("DashOffset"), 2 * 8 + 8);
}

TEST_F(DrawRules, PenTransformsGiveAQuarterTurnAndScales) {
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.elWidth.e = 4.0f;
  const struct {
    XFORML m;
    SHORT angle;
    FLOAT sx, sy;
  } cases[] = {
      {{1, 0, 0, 1, 9, 9}, 0, 1, 1},       {{3, 0, 0, 2, 0, 0}, 0, 3, 2},
      {{-2, 0, 0, -3, 0, 0}, 180, 2, 3},   {{0, 2, -3, 0, 0, 0}, 90, 2, 3},
      {{0, -2, 3, 0, 0, 0}, 270, 2, 3},    {{3, 4, -4, 3, 0, 0}, 0, 5, 5},
  };
  // A quarter turn sets the angle and swaps the scales onto the pen's axes; a rotation that is not
  // a quarter turn, like {3, 4, -4, 3}, keeps angle 0 with scales of sqrt(9 + 16) = 5.
  for (const auto& c : cases) {
    XFORMOBJ* xo = gdi::CreateXform(c.m);
    // Starting from -1 shows that the call writes the angle.
    SHORT angle = -1;
    FLOAT sx = 0, sy = 0;
    GetPenTransform(&la, xo, &angle, &sx, &sy);
    EXPECT_EQ(angle, c.angle) << c.m.eM11 << " " << c.m.eM12;
    EXPECT_NEAR(sx, c.sx, 1e-4);
    EXPECT_NEAR(sy, c.sy, 1e-4);
    gdi::DeleteXform(xo);
  }
  la.elWidth.e = 0.5f;  // a thin solid pen keeps the page's scale
  XFORMOBJ* xo = gdi::CreateXform({5, 0, 0, 5, 0, 0});
  SHORT angle;
  FLOAT sx, sy;
  GetPenTransform(&la, xo, &angle, &sx, &sy);
  EXPECT_EQ(sx, 1.0f);
  gdi::DeleteXform(xo);
}

TEST_F(DrawRules, RealizationKeepsBitsAndPalettesOrRefusesTheBrush) {
  SURFOBJ target{};
  target.dhpdev = reinterpret_cast<DHPDEV>(pdev());
  // A 2 x 2 pattern of 32-bit pixels, translated and stored as three bytes.
  gdi::BrushSpec spec;
  spec.format = BMF_32BPP;
  spec.size = {2, 2};
  spec.bits = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0};
  spec.xlateKind = gdi::XlateKind::kSwapRedBlue;
  // gdi::CreateBrush calls DrvRealizeBrush for the target, whose dhpdev must be the test's PDEV.
  BRUSHOBJ* bo = gdi::CreateBrush(spec, DrvRealizeBrush, &target);
  auto* rb = static_cast<REALBRUSH*>(BRUSHOBJ_pvGetRbrush(bo));
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->format, 5u);
  EXPECT_EQ(rb->flags & BMF_TOPDOWN, BMF_TOPDOWN);
  EXPECT_EQ(rb->paletteCount, 0u);
  const BYTE* bits = RealBrushBits(rb);
  // Each 32-bit pixel loses its fourth byte and has red and blue swapped: 1, 2, 3 becomes 3, 2, 1.
  EXPECT_EQ(std::vector<BYTE>(bits, bits + 6), (std::vector<BYTE>{3, 2, 1, 6, 5, 4}));
  gdi::DeleteBrush(bo);

  // A one-bit pattern keeps its rows and copies the table.
  spec = {};
  spec.format = BMF_1BPP;
  spec.size = {8, 2};
  spec.bits = {0xF0, 0, 0, 0, 0x0F, 0, 0, 0};
  spec.xlateTable = {0x112233, 0x445566};
  bo = gdi::CreateBrush(spec, DrvRealizeBrush, &target);
  rb = static_cast<REALBRUSH*>(BRUSHOBJ_pvGetRbrush(bo));
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->format, 1u);
  // Each 8-pixel row is padded to 4 bytes, so byte 4 is the second row.
  EXPECT_EQ(RealBrushBits(rb)[4], 0x0F);
  EXPECT_EQ(rb->paletteCount, 2u);
  EXPECT_EQ(RealBrushPalette(rb)[1], 0x445566u);
  gdi::DeleteBrush(bo);

  // Missing arguments, an invalid PDEV, an unknown format.
  SetLastError(0);
  BRUSHOBJ plain{};
  SURFOBJ pattern{};
  pattern.iBitmapFormat = BMF_JPEG;
  pattern.sizlBitmap = {1, 1};
  XLATEOBJ* xlo = gdi::CreateXlate(gdi::XlateKind::kIdentity);
  // A null translation fails with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(DrvRealizeBrush(&plain, &target, &pattern, nullptr, nullptr, HS_DDI_MAX));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SURFOBJ stranger{};
  SetLastError(0);
  // A surface without the PDEV fails the same way.
  EXPECT_FALSE(DrvRealizeBrush(&plain, &stranger, &pattern, nullptr, xlo, HS_DDI_MAX));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  // An unknown format fails but sets no error.
  EXPECT_FALSE(DrvRealizeBrush(&plain, &target, &pattern, nullptr, xlo, HS_DDI_MAX));
  EXPECT_EQ(GetLastError(), 0u);
  gdi::DeleteXlate(xlo);
  // Every brush and translation made here must be freed by now.
  EXPECT_EQ(gdi::LiveDrawingObjects(), gdi::DrawingCounts{});
}

}  // namespace
}  // namespace rendertest
