// Brushes at their edges: short colour tables, patterns alike in their
// bytes but not in their size, patterns too wide for 16-bit sizes, and
// selections that cannot get their memory.
#include <cstring>

#include "draw/draw.h"
#include "draw/draw_fixture.h"
#include "kernel/global_memory.h"

namespace rendertest {
namespace {

// A one-bit packed DIB, top-down, of the given rows and colour table.
std::vector<BYTE> OneBitDib(int w, int h, const std::vector<RGBQUAD>& colours, BYTE fill) {
  const int stride = (w + 31) / 32 * 4;
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + colours.size() * 4 + size_t(stride) * h, fill);
  auto* head = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  *head = {sizeof(BITMAPINFOHEADER), w, -h, 1, 1, BI_RGB, 0, 0, 0, DWORD(colours.size()), 0};
  std::memcpy(dib.data() + sizeof(BITMAPINFOHEADER), colours.data(), colours.size() * 4);
  return dib;
}

TEST_F(DrawTest, AOneBitBrushWithAShortColourTableTakesWhiteForTheMissingEntry) {
  Begin();
  SelectObject(hdc_, GetStockObject(NULL_PEN));
  std::vector<BYTE> dib = OneBitDib(8, 8, {{0, 0, 200, 0}}, 0x0F);
  Use(CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS));
  ::Rectangle(hdc_, 0, 0, 100, 100);
  xl::Operators ops = FinishPage();
  EXPECT_EQ(ops.Get("SetColorSpace").Attr("PaletteData").Ints(), (std::vector<int64_t>{200, 0, 0, 255, 255, 255}));
}

TEST_F(DrawTest, PatternsOfTheSameBytesAtAnotherSizeAreDefinedAgain) {
  Begin();
  SelectObject(hdc_, GetStockObject(NULL_PEN));
  const std::vector<RGBQUAD> colours = {{0, 0, 255, 0}, {255, 0, 0, 0}};
  // 8 and 16 pixels wide: both rows are four bytes, the data is the same.
  std::vector<BYTE> narrow = OneBitDib(8, 8, colours, 0x5A);
  std::vector<BYTE> wide = OneBitDib(16, 8, colours, 0x5A);
  Use(CreateDIBPatternBrushPt(narrow.data(), DIB_RGB_COLORS));
  ::Rectangle(hdc_, 0, 0, 100, 100);
  Use(CreateDIBPatternBrushPt(wide.data(), DIB_RGB_COLORS));
  ::Rectangle(hdc_, 200, 0, 300, 100);
  Use(CreateDIBPatternBrushPt(wide.data(), DIB_RGB_COLORS));
  ::Rectangle(hdc_, 400, 0, 500, 100);  // this one is current already
  xl::Operators ops = FinishPage();
  auto patterns = ops.FindAll("BeginRastPattern");
  ASSERT_EQ(patterns.size(), 2u) << ops.Dump();
  EXPECT_EQ(patterns[0]->Int("SourceWidth"), 8);
  EXPECT_EQ(patterns[1]->Int("SourceWidth"), 16);
}

// A pattern's size on the page is the pattern unit's, not the
// application's; a tile longer than 65535 device pixels a side is defined
// 65535 long there: every pixel of the pattern is still in the tile, drawn
// that much smaller along that side.
TEST_F(DrawTest, PatternSizesOnThePageAreHeldTo16Bits) {
  Begin();
  SelectObject(hdc_, GetStockObject(NULL_PEN));
  // 16400 pixels at eight device pixels each (600 dpi): 65600 pixels wide.
  std::vector<BYTE> dib = OneBitDib(16400, 2, {{0, 0, 0, 0}, {255, 255, 255, 0}}, 0x33);
  Use(CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS));
  ::Rectangle(hdc_, 0, 0, 100, 100);
  xl::Operators ops = FinishPage();
  EXPECT_EQ(ops.Get("BeginRastPattern").Attr("DestinationSize").Ints(), (std::vector<int64_t>{65535, 2 * 8 * Resolution() / 1200}));
}

// A pattern whose own size does not fit the 16 bits the stream gives it is
// refused: cut to 16 bits, its data would not match the size it claims.
TEST_F(DrawTest, APatternWiderThanSixteenBitsIsRefused) {
  Begin();
  SelectObject(hdc_, GetStockObject(NULL_PEN));
  std::vector<BYTE> dib = OneBitDib(70000, 2, {{0, 0, 0, 0}, {255, 255, 255, 0}}, 0x33);
  Use(CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS));
  EXPECT_FALSE(::Rectangle(hdc_, 0, 0, 100, 100));
  xl::Operators ops = FinishPage();
  EXPECT_EQ(ops.Count("BeginRastPattern"), 0u) << ops.Dump();
}

TEST_F(DrawTest, ABrushThatCannotBeSelectedFailsTheDrawing) {
  Begin();
  SelectObject(hdc_, GetStockObject(NULL_PEN));
  // A 24-bit pattern needs a work copy of its pixels.
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 4 * 4 * 3);
  auto* head = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  *head = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  for (size_t i = sizeof(BITMAPINFOHEADER); i < dib.size(); ++i) dib[i] = BYTE(i * 37);
  Use(CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS));
  pxl::FailNextGlobalAlloc();
  EXPECT_FALSE(::Rectangle(hdc_, 0, 0, 100, 100));
  EXPECT_TRUE(::Rectangle(hdc_, 200, 0, 300, 100));
  xl::Operators ops = FinishPage();
  // Only the second is drawn, in its own pattern.
  ASSERT_EQ(ops.Count("Rectangle"), 1u) << ops.Dump();
  EXPECT_EQ(Box(ops.Get("Rectangle"))[0], 200);
  EXPECT_EQ(ops.Count("BeginRastPattern"), 1u);
}

}  // namespace
}  // namespace rendertest
