// Brushes and colours through the front end: solid gray and colour, each
// hatch, patterns of each depth, transparency and raster operations.
#include <cstring>

#include "draw/draw.h"
#include "draw/draw_fixture.h"

namespace rendertest {
namespace {

// The operator that sets the brush before the page's nth Rectangle.
const xl::Operator* BrushBefore(const xl::Operators& ops, const char* name, size_t nth = 0) {
  // Walks the operators in order, remembering the latest SetBrushSource; on reaching the nth
  // operator called name it returns that remembered setter, which is nullptr when no brush was set
  // before it. Because seen only advances on a name match, nth counts matching operators only, and
  // fewer than nth + 1 matches also give nullptr.
  const xl::Operator* last = nullptr;
  size_t seen = 0;
  for (const auto& op : ops) {
    if (op.name == "SetBrushSource") last = &op;
    if (op.name == name && seen++ == nth) return last;
  }
  return nullptr;
}

TEST_F(DrawTest, SolidBrushesGiveGrayOrRgbColours) {
  const struct {
    WORD colourMode;  // 1 grayscale, 2 colour
    COLORREF colour;
    const char* attr;
    std::vector<int64_t> value;
  } cases[] = {
      {2, RGB(200, 30, 40), "RGBColor", {200, 30, 40}},
      {2, RGB(128, 128, 128), "RGBColor", {128, 128, 128}},
      {1, RGB(200, 30, 40), "GrayLevel", {(77 * 200 + 151 * 30 + 28 * 40) / 256}},
      {1, RGB(255, 255, 255), "GrayLevel", {255}},
  };
  for (const auto& c : cases) {
    DRVDEVMODE dm = Defaults();
    // Item 275 takes the case's colour mode before the DC is made, so each case gets a fresh
    // document.
    SetItem(&dm, 275, c.colourMode);
    Begin(&dm);
    Use(CreateSolidBrush(c.colour));
    // The null pen leaves the brush as the only source, which the NullPen check below relies on.
    SelectObject(hdc_, GetStockObject(NULL_PEN));
    EXPECT_TRUE(::Rectangle(hdc_, 100, 100, 300, 200));
    xl::Operators ops = FinishPage();
    const xl::Operator* brush = BrushBefore(ops, "Rectangle");
    ASSERT_NE(brush, nullptr) << ops.Dump();
    EXPECT_EQ(brush->Attr(c.attr).Ints(), c.value) << ops.Dump();
    // The page starts in RGB: only gray changes the colour space.
    EXPECT_EQ(ops.Count("SetColorSpace"), c.colourMode == 1 ? 1u : 0u) << ops.Dump();
    // The bounding box comes out unchanged, so the page's units match the device coordinates used
    // here.
    EXPECT_EQ(Box(ops.Get("Rectangle")), (std::vector<int64_t>{100, 100, 300, 200}));
    EXPECT_EQ(ops.Get("SetPenSource").Enum("NullPen"), 0);
  }
}

TEST_F(DrawTest, GraphicsBlackAndNeutralOptionsInGrayscale) {
  // Black graphics: everything but white prints black.
  DRVDEVMODE dm = Defaults();
  SetItem(&dm, 275, 1);
  // Item 321 is set together with grayscale: the near-white 250 still comes out 0.
  SetItem(&dm, 321, 1);
  Begin(&dm);
  SelectObject(hdc_, GetStockObject(NULL_PEN));
  Use(CreateSolidBrush(RGB(250, 250, 250)));
  ::Rectangle(hdc_, 0, 0, 50, 50);
  xl::Operators ops = FinishPage();
  EXPECT_EQ(BrushBefore(ops, "Rectangle")->Int("GrayLevel"), 0);
}

TEST_F(DrawTest, HatchBrushesAreOneBitPatternsOfTheirLines) {
  // Covers the six standard hatch styles, one document each.
  for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
    Begin();
    SelectObject(hdc_, GetStockObject(NULL_PEN));
    Use(CreateHatchBrush(hatch, RGB(0, 0, 255)));
    ::Rectangle(hdc_, 0, 0, 400, 400);
    xl::Operators ops = FinishPage();
    const xl::Operator& begin = ops.Get("BeginRastPattern");
    // A hatch is a 16 x 16 one-bit bitmap whose rows are padded to 32 bits, which gives the 64
    // bytes checked below.
    EXPECT_EQ(begin.Int("SourceWidth"), 16);
    EXPECT_EQ(begin.Enum("ColorDepth"), 0);    // e1Bit
    EXPECT_EQ(begin.Enum("ColorMapping"), 1);  // eIndexedPixel
    // Four device pixels a pattern pixel at 1200 dpi.
    EXPECT_EQ(begin.Attr("DestinationSize").Ints(), (std::vector<int64_t>{16 * Resolution() * 4 / 1200, 16 * Resolution() * 4 / 1200}));
    const xl::Operator& palette = ops.Get("SetColorSpace");
    // Opaque: the hatch colour for the 0 bits, the white background for 1.
    EXPECT_EQ(palette.Attr("PaletteData").Ints(), (std::vector<int64_t>{0, 0, 255, 255, 255, 255}));
    const std::vector<uint8_t>& bits = *ops.Get("ReadRastPattern").data;
    ASSERT_EQ(bits.size(), 64u);
    const BYTE* expected = HatchBitmap(ULONG(hatch));
    EXPECT_TRUE(std::equal(bits.begin(), bits.end(), expected)) << hatch;
    // The rectangle's brush refers to pattern 0, the one just defined.
    EXPECT_EQ(BrushBefore(ops, "Rectangle")->Int("PatternSelectID"), 0);
  }
  // The bitmaps themselves: horizontal rows 7 and 8, the down diagonal.
  const BYTE* h = HatchBitmap(HS_HORIZONTAL);
  // Row 7 starts at byte 28: its 0 bits carry the hatch colour, while row 6 is all 1 bits, the
  // background.
  EXPECT_EQ(h[7 * 4], 0x00);
  EXPECT_EQ(h[6 * 4], 0xFF);
  const BYTE* d = HatchBitmap(HS_FDIAGONAL);
  EXPECT_EQ(d[0], 0x3F);      // row 0: columns 0 and 1
  EXPECT_EQ(d[15 * 4 + 1], 0xFE);  // row 15: columns 15 and 0
  // 0x7F clears only the top bit, column 0; 0xFE at byte 61 clears only the low bit, column 15.
  EXPECT_EQ(d[15 * 4], 0x7F);
}

TEST_F(DrawTest, TransparentHatchPairsItsColourWithWhite) {
  const struct {
    WORD colourMode;
    COLORREF colour;
    std::vector<int64_t> palette;
  } cases[] = {
      {2, RGB(10, 20, 30), {10, 20, 30, 255, 255, 255}},
      {2, RGB(255, 255, 255), {254, 254, 254, 255, 255, 255}},
      {1, RGB(255, 255, 255), {254, 255}},
  };
  for (const auto& c : cases) {
    DRVDEVMODE dm = Defaults();
    SetItem(&dm, 275, c.colourMode);
    Begin(&dm);
    SetBkMode(hdc_, TRANSPARENT);
    SelectObject(hdc_, GetStockObject(NULL_PEN));
    Use(CreateHatchBrush(HS_CROSS, c.colour));
    ::Rectangle(hdc_, 0, 0, 400, 400);
    xl::Operators ops = FinishPage();
    // Value 1 for both modes is what background mode TRANSPARENT produces.
    EXPECT_EQ(ops.Get("SetPaintTxMode").Enum("TxMode"), 1) << ops.Dump();
    EXPECT_EQ(ops.Get("SetSourceTxMode").Enum("TxMode"), 1);
    // A white hatch goes out as 254 so that it stays distinct from the white background entry; in
    // grayscale each entry is a single byte.
    EXPECT_EQ(ops.Get("SetColorSpace").Attr("PaletteData").Ints(), c.palette);
  }
}

// A packed DIB of the given depth: a two-colour checkerboard w x h.
std::vector<BYTE> CheckerDib(int bpp, int w, int h, std::vector<RGBQUAD> colours) {
  // Bits per row are rounded up to whole 32-bit words and then turned into bytes: 8 pixels give 4
  // bytes at 1 bpp and (192 + 31) / 32 * 4 = 24 bytes at 24 bpp.
  const int stride = (w * bpp + 31) / 32 * 4;
  // The vector starts zeroed, which the OR-ing of index bits below depends on.
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + colours.size() * 4 + size_t(stride) * h);
  auto* head = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  *head = {sizeof(BITMAPINFOHEADER), w, -h, 1, WORD(bpp), BI_RGB, 0, 0, 0, DWORD(colours.size()), 0};
  if (!colours.empty()) std::memcpy(dib.data() + sizeof(BITMAPINFOHEADER), colours.data(), colours.size() * 4);
  BYTE* bits = dib.data() + sizeof(BITMAPINFOHEADER) + colours.size() * 4;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Pixel (0, 0) has index 0, and the index alternates along rows and columns.
      const int index = (x + y) % 2;
      BYTE* row = bits + y * stride;
      switch (bpp) {
        // At 1 bpp the leftmost pixel takes the byte's top bit; at 4 bpp it takes the high nibble.
        case 1: row[x / 8] |= BYTE(index << (7 - x % 8)); break;
        case 4: row[x / 2] |= BYTE(index << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = BYTE(index); break;
        case 24: {
          // Index-0 pixels take colours[0] and index-1 pixels are black, so with an empty table
          // every pixel is black.
          const RGBQUAD& q = colours.empty() ? RGBQUAD{} : colours[0];
          row[3 * x] = index ? 0 : q.rgbBlue;
          row[3 * x + 1] = index ? 0 : q.rgbGreen;
          row[3 * x + 2] = index ? 0 : q.rgbRed;
          break;
        }
      }
    }
  }
  return dib;
}

TEST_F(DrawTest, PatternBrushesOfEachDepth) {
  // RGBQUAD holds blue, green, red: the first entry is red and the second is blue.
  const std::vector<RGBQUAD> colours = {{0, 0, 255, 0}, {255, 0, 0, 0}};  // red, blue
  const struct {
    int bpp;
    int64_t mapping, depth, paletteBytes, dataBytes;
  } cases[] = {
      {1, 1, 0, 6, 4 * 8},
      {4, 1, 1, 48, 4 * 8},
      {8, 1, 2, 768, 8 * 8},
      {24, 0, 2, 0, 8 * 8 * 3},
  };
  for (const auto& c : cases) {
    Begin();
    SelectObject(hdc_, GetStockObject(NULL_PEN));
    // The 24-bit pattern alternates red with black.
    std::vector<BYTE> dib = CheckerDib(c.bpp, 8, 8, c.bpp == 24 ? std::vector<RGBQUAD>{{0, 0, 255, 0}} : colours);
    Use(CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS));
    ::Rectangle(hdc_, 0, 0, 400, 400);
    xl::Operators ops = FinishPage();
    const xl::Operator& begin = ops.Get("BeginRastPattern");
    EXPECT_EQ(begin.Enum("ColorMapping"), c.mapping) << c.bpp;
    EXPECT_EQ(begin.Enum("ColorDepth"), c.depth) << c.bpp;
    // An 8-pixel pattern at 8 device pixels a pattern pixel: 8 * 600 * 8 / 1200 = 32.
    EXPECT_EQ(begin.Attr("DestinationSize").Ints(), (std::vector<int64_t>{8 * Resolution() * 8 / 1200, 8 * Resolution() * 8 / 1200}));
    EXPECT_EQ(ops.Count("SetColorSpace"), c.paletteBytes > 0 ? 1u : 0u);
    if (c.paletteBytes > 0) {
      const xl::Operator& space = ops.Get("SetColorSpace");
      EXPECT_EQ(int64_t(space.Attr("PaletteData").size()), c.paletteBytes) << c.bpp;
      EXPECT_EQ(space.Attr("PaletteData").Ints()[0], 255);  // red first
      // Byte 5 is the blue component of entry 1, the blue colour.
      EXPECT_EQ(space.Attr("PaletteData").Ints()[5], 255);  // then blue
    }
    EXPECT_EQ(ops.Get("ReadRastPattern").data->size(), size_t(c.dataBytes)) << c.bpp;
  }
}

TEST_F(DrawTest, UniformPatternsGoOutAsSolidColours) {
  // A one-bit pattern whose two colours are the same, and a 24-bit pattern
  // of one colour: no raster pattern, a solid brush.
  for (int bpp : {1, 24}) {
    Begin();
    SelectObject(hdc_, GetStockObject(NULL_PEN));
    // The 1-bit pattern gets the same green twice; the 24-bit pattern gets an empty table, which
    // makes every pixel black.
    std::vector<BYTE> dib = bpp == 1 ? CheckerDib(1, 8, 8, {{0, 128, 0, 0}, {0, 128, 0, 0}}) : CheckerDib(24, 8, 8, {});
    Use(CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS));
    ::Rectangle(hdc_, 0, 0, 400, 400);
    xl::Operators ops = FinishPage();
    EXPECT_EQ(ops.Count("BeginRastPattern"), 0u) << ops.Dump();
    if (bpp == 1) {
      // The colour is only checked for the 1-bit case.
      EXPECT_EQ(BrushBefore(ops, "Rectangle")->Attr("RGBColor").Ints(), (std::vector<int64_t>{0, 128, 0}));
    }
  }
}

TEST_F(DrawTest, MonochromeBitmapBrushTakesTheTextAndBackgroundColours) {
  Begin();
  // CreateBitmap rows are WORD-aligned, so each 8-pixel row takes two bytes with the second one
  // unused.
  const BYTE rows[16] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};  // two-byte rows
  HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
  // Kept in owned_ so that TearDown deletes the bitmap along with the brush.
  owned_.push_back(bm);
  Use(CreatePatternBrush(bm));
  SetTextColor(hdc_, RGB(0, 0, 128));
  SetBkColor(hdc_, RGB(255, 255, 0));
  SelectObject(hdc_, GetStockObject(NULL_PEN));
  ::Rectangle(hdc_, 0, 0, 400, 400);
  xl::Operators ops = FinishPage();
  // The palette holds the text colour at index 0 and the background colour at index 1.
  EXPECT_EQ(ops.Get("SetColorSpace").Attr("PaletteData").Ints(), (std::vector<int64_t>{0, 0, 128, 255, 255, 0}));
}

TEST_F(DrawTest, RasterOperationsOfPensAndBrushes) {
  Begin();
  // R2_XORPEN is set on the DC before any shape is drawn, so the SetROP values checked below come
  // from it.
  SetROP2(hdc_, R2_XORPEN);
  Use(CreateSolidBrush(RGB(1, 2, 3)));
  ::Rectangle(hdc_, 0, 0, 100, 100);  // stroked and filled: pen first
  SelectObject(hdc_, GetStockObject(NULL_PEN));
  ::Rectangle(hdc_, 200, 0, 300, 100);
  xl::Operators ops = FinishPage();
  std::vector<int64_t> rops;
  for (const auto* op : ops.FindAll("SetROP")) rops.push_back(op->Int("ROP3"));
  // The pen keeps only a few codes and writes 0xF0 for XOR; the brush 0x5A.
  EXPECT_EQ(rops, (std::vector<int64_t>{0xF0, 0x5A})) << ops.Dump();
  // Each byte of a MIX maps to its own ROP3 byte: R2_COPYPEN (13) gives 0xF0, R2_NOP (11) gives
  // 0xAA and R2_WHITE (16) gives 0xFF.
  EXPECT_EQ(MixToRop3(0x0B0D), 0xAAF0u);
  EXPECT_EQ(MixToRop3(0x0D0D), 0xF0F0u);
  EXPECT_EQ(MixToRop3(0x1010), 0xFFFFu);
}

TEST_F(DrawTest, TheCacheDropsARepeatedBrushAndSendsItAgainOnTheNextPage) {
  Begin();
  SelectObject(hdc_, GetStockObject(NULL_PEN));
  // The same solid colour twice gives one SetBrushSource; the hatch brush adds the second.
  Use(CreateSolidBrush(RGB(9, 99, 199)));
  ::Rectangle(hdc_, 0, 0, 10, 10);
  ::Rectangle(hdc_, 20, 0, 30, 10);
  Use(CreateHatchBrush(HS_VERTICAL, RGB(9, 99, 199)));
  ::Rectangle(hdc_, 40, 0, 50, 10);
  ::Rectangle(hdc_, 60, 0, 70, 10);
  NextPage();
  ::Rectangle(hdc_, 40, 0, 50, 10);
  Finish();
  // The sample printer prints the last page first.
  xl::Operators first = Page(1), second = Page(0);
  EXPECT_EQ(first.Count("Rectangle"), 4u) << job_.xl.Dump();
  EXPECT_EQ(first.Count("SetBrushSource"), 2u) << first.Dump();
  EXPECT_EQ(first.Count("BeginRastPattern"), 1u);
  EXPECT_EQ(first.Count("SetPenSource"), 1u);
  // The pattern is defined again on the new page, while its realization is reused.
  EXPECT_EQ(second.Count("BeginRastPattern"), 1u);
  EXPECT_EQ(second.Count("SetPenSource"), 1u);
  // The hatch brush was realized by the driver once for its three shapes.
  EXPECT_EQ(gdi::DrawingCallCounts().realizations, 1u);
}

}  // namespace
}  // namespace rendertest
