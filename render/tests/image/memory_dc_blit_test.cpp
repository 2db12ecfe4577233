// Bitmaps in memory DCs blitted to the printer: BitBlt, StretchBlt and
// MaskBlt reach the driver with the selected bitmap as source and its
// palette as translation; blits into a memory DC are computed by the engine
// on the bitmap, and the printer receives what they made.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "draw/draw_fixture.h"
#include "image_fixture.h"

namespace rendertest {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// A DIB section of 4 x 2 pixels, 8 bits with four colours: pixel (x, y)
// has colour (x + y) % 4 of red, green, blue, white. A positive height is
// bottom-up in memory, as GDI keeps it.
HBITMAP PaletteSection(HDC memory, bool bottomUp) {
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 4 * sizeof(RGBQUAD));
  BITMAPINFOHEADER h{sizeof h, 4, bottomUp ? 2 : -2, 1, 8, BI_RGB, 0, 0, 0, 4, 0};
  const RGBQUAD colours[4] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
  std::memcpy(info.data(), &h, sizeof h);
  std::memcpy(info.data() + sizeof h, colours, sizeof colours);
  void* bits = nullptr;
  HBITMAP bm = CreateDIBSection(memory, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits,
                                nullptr, 0);
  EXPECT_NE(bm, nullptr);
  auto* rows = static_cast<BYTE*>(bits);
  for (int y = 0; y < 2; ++y) {
    BYTE* row = rows + 4 * (bottomUp ? 1 - y : y);
    for (int x = 0; x < 4; ++x) row[x] = BYTE((x + y) % 4);
  }
  return bm;
}

uint32_t PaletteColour(int x, int y) {
  static constexpr uint32_t kColours[] = {kRed, kGreen, kBlue, kWhite};
  return kColours[(x + y) % 4];
}

class MemoryDcBlitTest : public DrawTest {
 public:
  void Own(HGDIOBJ h) { owned_.push_back(h); }

 protected:
  // The printer DC of a page that keeps high-colour pictures upright (the
  // sample printer turns them on its A4 portrait).
  HDC BeginUpright(DRVDEVMODE dm) {
    SetItem(&dm, kItemBitmapRotation, 0);
    return Begin(&dm);
  }
  HDC BeginUpright() { return BeginUpright(Defaults()); }
  HDC Memory() {
    memory_ = CreateCompatibleDC(hdc_);
    EXPECT_NE(memory_, nullptr);
    return memory_;
  }
  HBITMAP Select(HBITMAP bm) {
    HGDIOBJ old = SelectObject(memory_, bm);
    EXPECT_NE(old, nullptr);
    if (!first_) first_ = old;
    owned_.push_back(bm);
    return bm;
  }
  // Ends the memory DC and the objects made for it.
  void Release() {
    if (memory_) {
      if (first_) SelectObject(memory_, first_);
      EXPECT_TRUE(DeleteDC(memory_));
    }
    for (HGDIOBJ h : owned_) EXPECT_TRUE(DeleteObject(h));
    owned_.clear();
    memory_ = nullptr;
    first_ = nullptr;
  }
  void TearDown() override {
    Release();
    DrawTest::TearDown();
  }

  HDC memory_ = nullptr;
  HGDIOBJ first_ = nullptr;
};

// One blit from the memory DC to the printer, and the image the printer
// receives: its size, place and pixels.
struct BlitCase {
  const char* what;
  bool bottomUp;
  std::function<BOOL(HDC printer, HDC memory, MemoryDcBlitTest& t)> blit;
  std::vector<int64_t> destination;  // DestinationSize
  std::vector<int64_t> cursor;       // SetCursor before the image
  int64_t mapping;                   // ColorMapping: 0 direct, 1 indexed
  int64_t width;                     // SourceWidth (the height is the bitmap's, 2)
  std::function<uint32_t(int x, int y)> pixel;
};

TEST_F(MemoryDcBlitTest, BlitsReachTheDriverWithTheSelectedBitmap) {
  const BlitCase cases[] = {
      {"BitBlt copy, same size: the palette goes with the image", true,
       [](HDC p, HDC m, MemoryDcBlitTest&) { return BitBlt(p, 100, 50, 4, 2, m, 0, 0, SRCCOPY); },
       {4, 2}, {100, 50}, 1, 4, PaletteColour},
      {"StretchBlt in halftone mode, mirrored left to right", false,
       [](HDC p, HDC m, MemoryDcBlitTest&) {
         SetStretchBltMode(p, HALFTONE);
         return StretchBlt(p, 240, 30, -40, 20, m, 0, 0, 4, 2, SRCCOPY);
       },
       {40, 20}, {200, 30}, 1, 4, [](int x, int y) { return PaletteColour(3 - x, y); }},
      {"StretchBlt of the right half only", true,
       [](HDC p, HDC m, MemoryDcBlitTest&) { return StretchBlt(p, 10, 10, 20, 20, m, 2, 0, 2, 2, SRCCOPY); },
       {20, 20}, {10, 10}, 1, 2, [](int x, int y) { return PaletteColour(x + 2, y); }},
      {"a fill computed by the engine in the memory DC first", true,
       [](HDC p, HDC m, MemoryDcBlitTest&) {
         // Column 0 of the bitmap made white: the palette's index of white.
         return PatBlt(m, 0, 0, 1, 2, WHITENESS) && BitBlt(p, 0, 0, 4, 2, m, 0, 0, SRCCOPY);
       },
       {4, 2}, {0, 0}, 1, 4, [](int x, int y) { return x == 0 ? kWhite : PaletteColour(x, y); }},
      {"MaskBlt: copy where the mask is 1, inverted page where it is 0", true,
       [](HDC p, HDC m, MemoryDcBlitTest& t) {
         const BYTE rows[2][2] = {{0xA0, 0}, {0x50, 0}};  // 1 0 1 0 / 0 1 0 1
         HBITMAP mask = CreateBitmap(4, 2, 1, 1, rows);
         t.Own(mask);
         return MaskBlt(p, 300, 300, 4, 2, m, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, DSTINVERT));
       },
       {4, 2}, {300, 300}, 0, 4, [](int x, int y) { return (x + y) % 2 == 0 ? PaletteColour(x, y) : 0u; }},
  };
  for (const BlitCase& c : cases) {
    SCOPED_TRACE(c.what);
    DRVDEVMODE dm = Defaults();
    SetItem(&dm, kItemRle, 0);
    HDC printer = BeginUpright(dm);
    HDC memory = Memory();
    Select(PaletteSection(memory, c.bottomUp));
    ASSERT_TRUE(c.blit(printer, memory, *this));
    xl::Operators ops = FinishPage();
    DecodedImage img = DecodeImage(ops);
    ASSERT_NE(img.begin, nullptr) << ops.Dump();
    EXPECT_EQ(img.begin->Ints("DestinationSize"), c.destination);
    EXPECT_EQ(ops.Get("SetCursor").Ints("Point"), c.cursor);
    EXPECT_EQ(img.begin->Enum("ColorMapping"), c.mapping);
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, 2);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < c.width; ++x) EXPECT_EQ(img.At(x, y), c.pixel(x, y)) << x << "," << y;
    }
    Release();
  }
}

// A mask's transparent part (background ROP: the destination) leaves the
// page as it is: the engine's result goes out clipped to the mask.
TEST_F(MemoryDcBlitTest, AMaskedBlitKeepsThePageWhereTheMaskIsClear) {
  HDC printer = BeginUpright();
  HDC memory = Memory();
  Select(PaletteSection(memory, true));
  const BYTE rows[2][2] = {{0xC0, 0}, {0xC0, 0}};  // the left two columns
  HBITMAP mask = CreateBitmap(4, 2, 1, 1, rows);
  owned_.push_back(mask);
  ASSERT_TRUE(MaskBlt(printer, 40, 40, 4, 2, memory, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
  xl::Operators ops = FinishPage();
  DecodedImage img = DecodeImage(ops);
  ASSERT_NE(img.begin, nullptr);
  EXPECT_EQ(img.At(0, 0), kRed);
  EXPECT_EQ(img.At(1, 1), kBlue);
  // The clip before the image holds the two drawn columns only.
  bool clipped = false;
  for (const auto& op : ops) {
    if (op.name == "BeginImage") break;
    if (op.name == "SetClipRectangle" || op.name == "SetClipReplace") clipped = true;
  }
  EXPECT_TRUE(clipped) << ops.Dump();
}

// A monochrome bitmap takes the printer DC's text colour for 0 and its
// background colour for 1.
TEST_F(MemoryDcBlitTest, AMonochromeBitmapTakesTheColoursOfTheDestination) {
  HDC printer = BeginUpright();
  HDC memory = Memory();
  const BYTE rows[1][2] = {{0x50, 0}};  // 0 1 0 1
  Select(CreateBitmap(4, 1, 1, 1, rows));
  SetTextColor(printer, RGB(0, 0, 255));
  SetBkColor(printer, RGB(255, 255, 0));
  ASSERT_TRUE(BitBlt(printer, 0, 0, 4, 1, memory, 0, 0, SRCCOPY));
  DecodedImage img = DecodeImage(FinishPage());
  ASSERT_EQ(img.width, 4);
  EXPECT_EQ(img.At(0, 0), kBlue);
  EXPECT_EQ(img.At(1, 0), 0xFFFF00u);
  EXPECT_EQ(img.At(2, 0), kBlue);
}

// What the front end refuses: a printer DC as source (its surface cannot be
// read back), and a mask that is not one bit deep.
TEST_F(MemoryDcBlitTest, RefusesSourcesAndMasksItCannotUse) {
  HDC printer = BeginUpright();
  HDC memory = Memory();
  Select(PaletteSection(memory, true));
  EXPECT_FALSE(BitBlt(printer, 0, 0, 4, 2, printer, 0, 0, SRCCOPY));
  HBITMAP deep = CreateCompatibleBitmap(printer, 4, 2);
  owned_.push_back(deep);
  EXPECT_FALSE(MaskBlt(printer, 0, 0, 4, 2, memory, 0, 0, deep, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029)));
  EXPECT_TRUE(BitBlt(printer, 0, 0, 0, 2, memory, 0, 0, SRCCOPY)) << "nothing to draw is no failure";
  xl::Operators ops = FinishPage();
  EXPECT_EQ(ops.Count("BeginImage"), 0u);
}

}  // namespace
}  // namespace rendertest
