// Device-independent bitmaps drawn through the front end: placement in
// device pixels, bottom-up rows, colour tables, mirroring, the ROP with the
// DC's brush, and headers the front end refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/draw_fixture.h"
#include "image_fixture.h"

namespace rendertest {
namespace {


// A DIB of `bits` per pixel with a colour table of `colors` entries.
struct Dib {
  std::vector<BYTE> header;
  std::vector<BYTE> bits;
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
};

Dib MakeDib(int w, int h, WORD bits, std::vector<RGBQUAD> colors, BYTE (*value)(int x, int row)) {
  Dib d;
  BITMAPINFOHEADER bh{};
  bh.biSize = sizeof bh;
  bh.biWidth = w;
  bh.biHeight = h;
  bh.biPlanes = 1;
  bh.biBitCount = bits;
  bh.biClrUsed = DWORD(colors.size());
  d.header.resize(sizeof bh + colors.size() * sizeof(RGBQUAD));
  std::memcpy(d.header.data(), &bh, sizeof bh);
  if (!colors.empty()) std::memcpy(d.header.data() + sizeof bh, colors.data(), colors.size() * sizeof(RGBQUAD));
  const size_t stride = (size_t(w) * bits + 31) / 32 * 4;
  d.bits.assign(stride * size_t(std::abs(h)), 0);
  for (int r = 0; r < std::abs(h); ++r) {
    for (size_t b = 0; b < stride; ++b) d.bits[size_t(r) * stride + b] = value(int(b), r);
  }
  return d;
}

class FrontEndBlitTest : public DrawTest {};

TEST_F(FrontEndBlitTest, BottomUpPaletteBitmapIsPlacedAndColoured) {
  DRVDEVMODE dm = Defaults();
  SetItem(&dm, kItemRle, 0);
  HDC hdc = Begin(&dm);
  // 8 bits: four colours; memory row r is the bitmap's row (3 - r) from the top.
  Dib dib = MakeDib(4, 4, 8, {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}},
                    [](int x, int r) { return BYTE((x + r) % 4); });
  ASSERT_EQ(StretchDIBits(hdc, 100, 50, 40, 20, 0, 0, 4, 4, dib.bits.data(), dib.info(), DIB_RGB_COLORS, SRCCOPY), 4);
  xl::Operators ops = FinishPage();
  DecodedImage img = DecodeImage(ops);
  ASSERT_EQ(img.width, 4);
  EXPECT_EQ(img.begin->Enum("ColorMapping"), 1);
  EXPECT_EQ(img.begin->Ints("DestinationSize"), (std::vector<int64_t>{40, 20}));
  EXPECT_EQ(ops.Get("SetCursor").Ints("Point"), (std::vector<int64_t>{100, 50}));
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(img.At(x, y), colours[(x + 3 - y) % 4]) << x << "," << y;
  }
}

TEST_F(FrontEndBlitTest, MirroredTrueColourAndPatternFills) {
  DRVDEVMODE dm = Defaults();
  SetItem(&dm, kItemRle, 1);
  SetItem(&dm, kItemBitmapRotation, 0);  // kept upright, to see the mirroring alone
  HDC hdc = Begin(&dm);
  Dib dib = MakeDib(2, -1, 24, {}, [](int b, int) { return BYTE(b < 3 ? 0x10 * (b + 1) : 0xA0 + b); });
  ASSERT_EQ(StretchDIBits(hdc, 20, 0, -20, 10, 0, 0, 2, 1, dib.bits.data(), dib.info(), DIB_RGB_COLORS, SRCCOPY), 1);
  ASSERT_TRUE(PatBlt(hdc, 0, 0, 30, 30, BLACKNESS));
  ASSERT_FALSE(PatBlt(hdc, 0, 0, 30, 30, SRCCOPY));
  xl::Operators ops = FinishPage();
  DecodedImage img = DecodeImage(ops);
  ASSERT_EQ(img.width, 2);
  EXPECT_EQ(img.At(0, 0), 0xA5A4A3u);  // the right pixel first: mirrored
  EXPECT_EQ(img.At(1, 0), 0x302010u);
  EXPECT_EQ(ops.Get("SetBrushSource").Int("GrayLevel"), 0);
  EXPECT_EQ(ops.Count("Rectangle"), 1u);
}

// A picture that an application sends in bands, with the image adjustment
// on: the bands print together, before the drawing that follows them, with
// the levels of the whole picture.
TEST_F(FrontEndBlitTest, BandsOfAPicturePrintTogetherBeforeTheNextDrawing) {
  DRVDEVMODE dm = Defaults();
  SetItem(&dm, kItemRle, 1);
  SetItem(&dm, kItemColorMode, 2);
  SetItem(&dm, kItemImageAdjustMode, 1);  // the sample's levels: the whole range, stretched fully
  SetItem(&dm, kItemBitmapRotation, 0);
  HDC hdc = Begin(&dm);
  // Bands of 40 x 10 of a picture whose red runs from 40 to 200 down it.
  for (int band = 0; band < 3; ++band) {
    Dib dib = MakeDib(40, -10, 24, {}, [](int, int) { return BYTE(90); });
    for (int r = 0; r < 10; ++r) {
      for (int x = 0; x < 40; ++x) dib.bits[size_t(r) * 120 + 3 * x + 2] = BYTE(40 + (band * 10 + r) * 160 / 29);
    }
    ASSERT_EQ(StretchDIBits(hdc, 100, 200 + 10 * band, 40, 10, 0, 0, 40, 10, dib.bits.data(), dib.info(),
                            DIB_RGB_COLORS, SRCCOPY),
              10);
  }
  ::Rectangle(hdc, 300, 300, 400, 400);
  xl::Operators ops = FinishPage();
  ASSERT_EQ(ops.Count("BeginImage"), 3u);
  EXPECT_LT(ops.Get("EndImage", 2).offset, ops.Get("Rectangle").offset);
  const DecodedImage top = DecodeImage(ops, 0), bottom = DecodeImage(ops, 2);
  // The picture's lightness runs from 74 to 123: the darkest red goes to
  // none, the lightest to full, and the green and blue of 90 to 83.
  EXPECT_EQ(top.At(0, 0), 0x005353u);
  EXPECT_EQ(bottom.At(0, 9), 0xFF5353u);
}

// With the sample's settings, a high-colour picture is sent turned on the
// papers fed along their length when the page runs the same way.
TEST_F(FrontEndBlitTest, HighColourPicturesTurnByThePaperAndTheOrientation) {
  struct Case {
    const char* name;
    WORD paper;  // DMPAPER code
    WORD orientation;
    WORD bits;
    bool turned;
  };
  const Case cases[] = {
      {"A4 portrait", 9, 1, 24, true},
      {"A4 landscape", 9, 2, 24, false},
      {"A3 portrait", 8, 1, 24, false},
      {"A3 landscape", 8, 2, 24, true},
      {"A4 portrait, indexed", 9, 1, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DRVDEVMODE dm = Defaults();
    SetItem(&dm, 8, c.paper);
    SetItem(&dm, kItemOrientation, c.orientation);
    HDC hdc = Begin(&dm);
    std::vector<RGBQUAD> gray;
    for (int i = 0; i < 256; ++i) gray.push_back({BYTE(i), BYTE(i), BYTE(i), 0});
    Dib dib = MakeDib(6, 4, c.bits, c.bits == 8 ? gray : std::vector<RGBQUAD>{},
                      [](int b, int r) { return BYTE(b * 20 + r * 3); });
    ASSERT_EQ(StretchDIBits(hdc, 100, 100, 60, 40, 0, 0, 6, 4, dib.bits.data(), dib.info(), DIB_RGB_COLORS, SRCCOPY),
              4);
    xl::Operators ops = FinishPage();
    const xl::Operator& begin = ops.Get("BeginImage");
    EXPECT_EQ(begin.Int("SourceWidth"), c.turned ? 4 : 6);
    EXPECT_EQ(begin.Ints("DestinationSize"), (std::vector<int64_t>{c.turned ? 40 : 60, c.turned ? 60 : 40}));
    // The page sets its own rotation first; a turned image is framed by a
    // quarter turn and its undoing.
    std::vector<int64_t> angles;
    for (const xl::Operator* r : ops.FindAll("SetPageRotation")) angles.push_back(r->Int("PageAngle"));
    ASSERT_FALSE(angles.empty());
    angles.erase(angles.begin());
    EXPECT_EQ(angles, c.turned ? (std::vector<int64_t>{90, 270}) : std::vector<int64_t>{});
  }
}

TEST_F(FrontEndBlitTest, HeadersTheFrontEndRefuses) {
  HDC hdc = Begin();
  Dib good = MakeDib(4, 4, 8, {{0, 0, 0, 0}}, [](int, int) { return BYTE(0); });
  struct Bad {
    const char* what;
    void (*spoil)(BITMAPINFOHEADER*);
  };
  const Bad bad[] = {
      {"no width", [](BITMAPINFOHEADER* h) { h->biWidth = 0; }},
      {"negative width", [](BITMAPINFOHEADER* h) { h->biWidth = -4; }},
      {"no height", [](BITMAPINFOHEADER* h) { h->biHeight = 0; }},
      {"two planes", [](BITMAPINFOHEADER* h) { h->biPlanes = 2; }},
      {"7 bits", [](BITMAPINFOHEADER* h) { h->biBitCount = 7; }},
      {"compressed", [](BITMAPINFOHEADER* h) { h->biCompression = 1; }},
      {"short header", [](BITMAPINFOHEADER* h) { h->biSize = 12; }},
      {"rows past 2 GB", [](BITMAPINFOHEADER* h) { h->biWidth = 0x7FFFFFFF; }},
  };
  for (const Bad& b : bad) {
    Dib d = good;
    b.spoil(reinterpret_cast<BITMAPINFOHEADER*>(d.header.data()));
    EXPECT_EQ(StretchDIBits(hdc, 0, 0, 4, 4, 0, 0, 4, 4, d.bits.data(), d.info(), DIB_RGB_COLORS, SRCCOPY), 0) << b.what;
  }
  EXPECT_EQ(StretchDIBits(hdc, 0, 0, 4, 4, 0, 0, 4, 4, nullptr, good.info(), DIB_RGB_COLORS, SRCCOPY), 0);
  xl::Operators ops = FinishPage();
  EXPECT_EQ(ops.Count("BeginImage"), 0u);
}

}  // namespace
}  // namespace rendertest
