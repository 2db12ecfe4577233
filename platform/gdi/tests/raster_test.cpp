// The raster under memory, window and screen DCs, read back pixel by pixel:
// shapes cover GDI's pixels, brushes, ROP2s, clipping and mapping hold,
// blits make a transparent picture, palettes give their colours, text
// draws where it measures (and turned by an escapement), and every handle
// kind is counted and refused once gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_state.h"
#include "gdi/dc_text.h"
#include "gdi/screen.h"
#include "kernel/last_error.h"
#include "win/errors.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory DC over a white 32-bit DIB section, its pixels read directly.
class Canvas {
 public:
  // Builds a top-down 32-bit DIB section (the negative height puts row 0 at the top) and selects
  // it into a new memory DC. The bits pointer is kept so At() can read what dc() drew without any
  // GDI call.
  Canvas(int w, int h) : w_(w), h_(h) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<DWORD*>(bits);
    // Every pixel starts as 0xFFFFFF, which At() reads as kWhite. Ink() and the expected pictures
    // treat white as untouched, so this fill has to come before any drawing.
    std::fill(bits_, bits_ + w * h, 0xFFFFFF);
    dc_ = CreateCompatibleDC(nullptr);
    // The DC's previous bitmap is kept so the destructor can select it back, taking the section
    // out of the DC before it is deleted.
    old_ = SelectObject(dc_, bitmap_);
  }
  // Undoes the constructor in reverse order so the counts RasterTest::TearDown compares return to
  // where they started.
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }
  // A DIB pixel is stored as 0x00RRGGBB, but a COLORREF keeps red in its low byte, so the bytes
  // are swapped. For example, 0x00FF0000 in the bits reads back as kRed. Rows are w_ DWORDs with
  // no padding. x and y are not range-checked.
  COLORREF At(int x, int y) const {
    const DWORD c = bits_[y * w_ + x];
    return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
  }
  // The box holding every pixel that is not white; empty when none is.
  RECT Ink() const {
    // Starts inverted, so the first inked pixel sets all four sides. A lone black pixel at (3, 4)
    // gives {3, 4, 4, 5}. With no ink, left stays greater than right.
    RECT r{w_, h_, 0, 0};
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        if (At(x, y) == kWhite) continue;
        r = {std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
             std::max<LONG>(r.bottom, y + 1)};
      }
    }
    return r;
  }
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) n += At(x, y) == c;
    }
    return n;
  }
  int w() const { return w_; }
  int h() const { return h_; }

 private:
  int w_, h_;
  HBITMAP bitmap_ = nullptr;
  DWORD* bits_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// Selects an object for one scope and deletes it after.
class Using {
 public:
  // old_ is declared after dc_ and object_, so it is initialised last, from the SelectObject that
  // puts object into dc. The object is owned from here on. A Using must be declared after the
  // Canvas it draws on, so that it is destroyed first.
  Using(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
  ~Using() {
    SelectObject(dc_, old_);
    DeleteObject(object_);
  }

 private:
  HDC dc_;
  HGDIOBJ object_, old_;
};

class RasterTest : public ::testing::Test {
 protected:
  // Takes a snapshot of the live object, memory DC and surface DC counts. TearDown expects them
  // unchanged, so a test must release everything it makes before it returns.
  void SetUp() override {
    objects_ = gdi::LiveGdiObjects();
    memory_ = gdi::LiveMemoryDcs();
    surfaces_ = gdi::LiveSurfaceDcs();
  }
  void TearDown() override {
    EXPECT_EQ(gdi::LiveGdiObjects(), objects_) << "objects left behind";
    EXPECT_EQ(gdi::LiveMemoryDcs(), memory_);
    EXPECT_EQ(gdi::LiveSurfaceDcs(), surfaces_);
  }
  size_t objects_ = 0, memory_ = 0, surfaces_ = 0;
};

// what labels the case in failure traces, draw paints on a fresh white 10 x 10 canvas, and pixel
// gives each pixel's expected colour afterwards.
struct ShapeCase {
  const char* what;
  std::function<void(HDC)> draw;
  std::function<COLORREF(int x, int y)> pixel;
};

TEST_F(RasterTest, ShapesCoverGdisPixels) {
  // Half-open box: l and t are inside, r and b are not, matching how GDI leaves out a rectangle's
  // right and bottom edges.
  auto inside = [](int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; };
  const ShapeCase cases[] = {
      {"a rectangle: its pen on the edge pixels, its brush inside, right and bottom edges left out",
       [](HDC dc) {
         Using brush(dc, CreateSolidBrush(kRed));
         // With the DC's default one-pixel black pen, (2, 2, 8, 6) puts pen on x 2..7, y 2..5 and
         // brush on x 3..6, y 3..4.
         Rectangle(dc, 2, 2, 8, 6);
       },
       [&](int x, int y) {
         if (!inside(x, y, 2, 2, 8, 6)) return kWhite;
         return inside(x, y, 3, 3, 7, 5) ? kRed : kBlack;
       }},
      {"with no pen the fill alone, one pixel smaller",
       [](HDC dc) {
         Using brush(dc, CreateSolidBrush(kBlue));
         // With no pen the fill covers x 2..6 and y 2..4.
         SelectObject(dc, GetStockObject(NULL_PEN));
         Rectangle(dc, 2, 2, 8, 6);
         SelectObject(dc, GetStockObject(BLACK_PEN));
       },
       [&](int x, int y) { return inside(x, y, 2, 2, 7, 5) ? kBlue : kWhite; }},
      {"a line leaves out its last pixel",
       [](HDC dc) {
         // (1, 1) to (6, 1) paints x 1..5. The next segment starts at the current position (6, 1)
         // and paints x 6, y 1..3, leaving (6, 4) white.
         MoveToEx(dc, 1, 1, nullptr);
         LineTo(dc, 6, 1);
         LineTo(dc, 6, 4);
       },
       [&](int x, int y) { return (y == 1 && x >= 1 && x < 6) || (x == 6 && y >= 1 && y < 4) ? kBlack : kWhite; }},
      {"a hatch: its lines in the brush colour, the background colour between (opaque)",
       [](HDC dc) {
         // The expected picture has the hatch line on the last row of every eight (y % 8 == 7).
         // Every other pixel is the background colour, because the background mode is left opaque.
         Using brush(dc, CreateHatchBrush(HS_HORIZONTAL, kRed));
         SetBkColor(dc, kBlue);
         PatBlt(dc, 0, 0, 10, 10, PATCOPY);
         SetBkColor(dc, kWhite);
       },
       [](int, int y) { return y % 8 == 7 ? kRed : kBlue; }},
      {"a monochrome pattern takes the text colour for 0, the background for 1",
       [](HDC dc) {
         // A monochrome bitmap row is padded to two bytes, and its high bit is the leftmost pixel,
         // so 0x80 sets pixel 0 and 0x40 sets pixel 1.
         const BYTE rows[2][2] = {{0x80, 0}, {0x40, 0}};  // 1 0 / 0 1
         HBITMAP two = CreateBitmap(2, 2, 1, 1, rows);
         Using brush(dc, CreatePatternBrush(two));
         // The bitmap is deleted as soon as the brush exists, keeping the object count even. The
         // expected pattern relies on the brush still drawing it.
         DeleteObject(two);
         // Bit 0 takes this text colour and bit 1 the background colour (white). So (0, 0), whose
         // bit is 1, stays white, and (1, 0) turns red.
         SetTextColor(dc, kRed);
         PatBlt(dc, 0, 0, 10, 10, PATCOPY);
         SetTextColor(dc, kBlack);
       },
       [](int x, int y) { return (x + y) % 2 == 0 ? kWhite : kRed; }},
      {"R2_XORPEN twice gives the picture back",
       [](HDC dc) {
         Using brush(dc, CreateSolidBrush(kRed));
         // Red fill with a black edge over 0..4. The two XOR rectangles overlap it from (2, 2) and
         // cancel each other, leaving this picture.
         Rectangle(dc, 0, 0, 5, 5);
         SetROP2(dc, R2_XORPEN);
         Rectangle(dc, 2, 2, 9, 9);
         Rectangle(dc, 2, 2, 9, 9);
         SetROP2(dc, R2_COPYPEN);
       },
       [&](int x, int y) {
         if (!inside(x, y, 0, 0, 5, 5)) return kWhite;
         return inside(x, y, 1, 1, 4, 4) ? kRed : kBlack;
       }},
  };
  // Each case gets its own canvas. ASSERT_EQ stops at the first wrong pixel and streams its
  // coordinates.
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas canvas(10, 10);
    c.draw(canvas.dc());
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) ASSERT_EQ(canvas.At(x, y), c.pixel(x, y)) << x << "," << y;
    }
  }
}

TEST_F(RasterTest, CurvesAndPolygonsFillByTheirRules) {
  Canvas ellipse(21, 21);
  {
    Using brush(ellipse.dc(), CreateSolidBrush(kRed));
    Ellipse(ellipse.dc(), 0, 0, 21, 21);
  }
  EXPECT_EQ(ellipse.At(10, 10), kRed);
  // The pen's outline reaches the box's top row at the centre column. The ink's rightmost column
  // is 20, so Ink().right is 21.
  EXPECT_EQ(ellipse.At(10, 0), kBlack) << "the pen at the top of the circle";
  EXPECT_EQ(ellipse.At(1, 1), kWhite) << "a corner is outside";
  EXPECT_EQ(ellipse.Ink().right, 21);

  // A five-pointed star drawn in one stroke: its middle is inside once
  // more under the winding rule than under the alternate one.
  const POINT star[5] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  // Under ALTERNATE a point is filled when a ray from it crosses an odd number of edges. The
  // star's centre is crossed twice, so it stays white. Under WINDING the outline winds around the
  // centre twice, a non-zero count, so it is filled. The tip at (10, 3) is crossed once and is
  // filled either way.
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas c(21, 21);
    // Declared after the canvas, so each iteration selects the old brush back before the canvas
    // deletes its DC.
    Using brush(c.dc(), CreateSolidBrush(kBlue));
    SelectObject(c.dc(), GetStockObject(NULL_PEN));
    SetPolyFillMode(c.dc(), mode);
    Polygon(c.dc(), star, 5);
    SelectObject(c.dc(), GetStockObject(BLACK_PEN));
    EXPECT_EQ(c.At(10, 10), mode == WINDING ? kBlue : kWhite) << mode;
    EXPECT_EQ(c.At(10, 3), kBlue) << "a point of the star";
  }

  // A path: its figures filled together.
  Canvas path(10, 10);
  Using brush(path.dc(), CreateSolidBrush(kRed));
  BeginPath(path.dc());
  // Between BeginPath and EndPath the rectangles only add figures and paint nothing. FillPath
  // fills both at once.
  Rectangle(path.dc(), 1, 1, 5, 5);
  Rectangle(path.dc(), 6, 6, 9, 9);
  EndPath(path.dc());
  ASSERT_TRUE(FillPath(path.dc()));
  EXPECT_EQ(path.At(2, 2), kRed);
  EXPECT_EQ(path.At(7, 7), kRed);
  EXPECT_EQ(path.At(5, 5), kWhite);
  // FillPath uses up the path, so a second call has nothing to fill.
  EXPECT_FALSE(FillPath(path.dc())) << "the path was used";
}

TEST_F(RasterTest, ClipsSavedStatesAndMappingHold) {
  Canvas c(20, 20);
  HDC dc = c.dc();
  HBRUSH red = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(dc, red);
  // SelectClipRgn keeps its own copy of the region, so clip can be deleted at once while the clip
  // stays 5..9.
  HRGN clip = CreateRectRgn(5, 5, 10, 10);
  ASSERT_EQ(SelectClipRgn(dc, clip), SIMPLEREGION);
  DeleteObject(clip);
  // Saved states are numbered from 1. This one holds the red brush and the plain square clip.
  const int level = SaveDC(dc);
  ASSERT_EQ(level, 1);
  // Cutting (5, 5, 7, 7) from the square leaves an L shape, a complex region whose box still ends
  // at 10.
  ExcludeClipRect(dc, 5, 5, 7, 7);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 10);
  // -1 restores the latest save, bringing back the red brush and the full square clip, and pops
  // it.
  ASSERT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), red) << "the brush comes back";
  PatBlt(dc, 0, 0, 20, 20, PATCOPY);
  EXPECT_EQ(c.Ink().left, 5);
  EXPECT_EQ(c.Ink().right, 10);
  EXPECT_EQ(c.At(5, 5), kRed) << "the excluded corner came back with the restore";
  // Fails because the restore above used up the only saved state.
  EXPECT_FALSE(RestoreDC(dc, 1)) << "nothing saved any more";
  SelectClipRgn(dc, nullptr);

  // The viewport's origin moves what is drawn; an anisotropic mapping
  // scales it.
  Canvas mapped(20, 20);
  HDC m = mapped.dc();
  SelectObject(m, GetStockObject(BLACK_BRUSH));
  // With window extent (1, 1), viewport extent (2, 3) and origin (4, 1), device x is 4 + 2x and
  // device y is 1 + 3y. The logical box x 1..4, y 1..3 becomes device x 6..12, y 4..10. The
  // inverse maps (12, 10) back to ((12 - 4) / 2, (10 - 1) / 3) = (4, 3).
  SetMapMode(m, MM_ANISOTROPIC);
  SetWindowExtEx(m, 1, 1, nullptr);
  SetViewportExtEx(m, 2, 3, nullptr);
  SetViewportOrgEx(m, 4, 1, nullptr);
  PatBlt(m, 1, 1, 3, 2, PATCOPY);
  EXPECT_EQ(mapped.Ink().left, 6);
  EXPECT_EQ(mapped.Ink().top, 4);
  EXPECT_EQ(mapped.Ink().right, 12);
  EXPECT_EQ(mapped.Ink().bottom, 10);
  POINT p{12, 10};
  DPtoLP(m, &p, 1);
  EXPECT_EQ(p.x, 4);
  EXPECT_EQ(p.y, 3);
  SelectObject(dc, old);
  DeleteObject(red);
}

TEST_F(RasterTest, MasksMakeAPictureTransparent) {
  // A 2 x 2 picture with one magenta pixel, over a face-coloured buffer, as
  // the settings pictures are drawn: a mask from the magenta, then the
  // picture through it.
  const COLORREF face = RGB(240, 240, 240), magenta = RGB(255, 0, 255);
  Canvas picture(2, 2), buffer(2, 2);
  SetPixel(picture.dc(), 0, 0, magenta);
  SetPixel(picture.dc(), 1, 0, kRed);
  SetPixel(picture.dc(), 0, 1, kBlue);
  SetPixel(picture.dc(), 1, 1, kBlack);
  {
    Using brush(buffer.dc(), CreateSolidBrush(face));
    PatBlt(buffer.dc(), 0, 0, 2, 2, PATCOPY);
  }
  // Created with no bits; the first blit below writes all four pixels.
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, nullptr);
  HDC maskDc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(maskDc, mask);
  // In a colour-to-monochrome blit, source pixels equal to the source DC's background colour
  // become 1 and all others 0. The mask is therefore 1 only at the magenta pixel.
  SetBkColor(picture.dc(), magenta);
  ASSERT_TRUE(BitBlt(maskDc, 0, 0, 2, 2, picture.dc(), 0, 0, SRCCOPY));
  // First XOR: the buffer becomes face ^ picture. SRCAND then maps mask 1 to the buffer DC's
  // default white, keeping the pixel, and mask 0 to its default black, clearing it. The second XOR
  // gives (face ^ magenta) ^ magenta = face at the mask pixel, and 0 ^ picture = picture
  // elsewhere.
  ASSERT_TRUE(BitBlt(buffer.dc(), 0, 0, 2, 2, picture.dc(), 0, 0, SRCINVERT));
  ASSERT_TRUE(BitBlt(buffer.dc(), 0, 0, 2, 2, maskDc, 0, 0, SRCAND));
  ASSERT_TRUE(BitBlt(buffer.dc(), 0, 0, 2, 2, picture.dc(), 0, 0, SRCINVERT));
  EXPECT_EQ(buffer.At(0, 0), face) << "the magenta pixel shows the background";
  EXPECT_EQ(buffer.At(1, 0), kRed);
  EXPECT_EQ(buffer.At(0, 1), kBlue);
  EXPECT_EQ(buffer.At(1, 1), kBlack);
  SelectObject(maskDc, old);
  DeleteDC(maskDc);
  DeleteObject(mask);

  // A DIB stretched into the DC, and its rows given from the bottom.
  Canvas c(4, 4);
  // RGBQUAD holds blue, green, red in that order, so colour 0 is red and colour 1 is blue. Each
  // 1-bit row fills one DWORD, whose first byte on a little-endian host is the value shown.
  struct {
    BITMAPINFOHEADER head;
    RGBQUAD colours[2];
    DWORD rows[2];
  } dib{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 1, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 255, 0}, {255, 0, 0, 0}}, {0x40, 0x80}};
  // Bottom-up: the first row given (0 1) is the bottom one.
  ASSERT_EQ(StretchDIBits(c.dc(), 0, 0, 4, 4, 0, 0, 2, 2, dib.rows, reinterpret_cast<BITMAPINFO*>(&dib),
                          DIB_RGB_COLORS, SRCCOPY),
            2);
  // Each source pixel covers 2 x 2. The top row is the second one given (1 0): blue, then red. The
  // bottom row is red, then blue.
  EXPECT_EQ(c.At(0, 0), kBlue);
  EXPECT_EQ(c.At(3, 1), kRed);
  EXPECT_EQ(c.At(0, 3), kRed);
  EXPECT_EQ(c.At(3, 3), kBlue);
}

TEST_F(RasterTest, PalettesGiveTheirColours) {
  struct {
    WORD version, count;
    PALETTEENTRY entries[2];
  } lp{0x300, 2, {{10, 20, 30, 0}, {200, 100, 50, PC_NOCOLLAPSE}}};
  // 0x300 is the LOGPALETTE version GDI accepts. The 0x200 below is refused, so nothing is created
  // or counted.
  HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(gdi::LiveGdiObjects(), objects_ + 1) << "palettes are counted";
  Canvas c(4, 1);
  HPALETTE old = SelectPalette(c.dc(), palette, FALSE);
  // A fresh DC holds the stock default palette. It is selected back before the palette is deleted.
  EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
  EXPECT_EQ(RealizePalette(c.dc()), 2u);
  // Index 1 draws entry 1's colour. PALETTERGB(1, 2, 3) is expected exactly on this 32-bit canvas,
  // not snapped to an entry.
  SetPixel(c.dc(), 0, 0, PALETTEINDEX(1));
  SetPixel(c.dc(), 1, 0, PALETTERGB(1, 2, 3));
  {
    Using brush(c.dc(), CreateSolidBrush(PALETTEINDEX(0)));
    PatBlt(c.dc(), 2, 0, 2, 1, PATCOPY);
  }
  EXPECT_EQ(c.At(0, 0), RGB(200, 100, 50));
  EXPECT_EQ(c.At(1, 0), RGB(1, 2, 3));
  EXPECT_EQ(c.At(3, 0), RGB(10, 20, 30));
  PALETTEENTRY e[2]{};
  EXPECT_EQ(GetPaletteEntries(palette, 0, 2, e), 2u);
  EXPECT_EQ(e[1].peFlags, PC_NOCOLLAPSE);
  // (190, 110, 40) is 10 off per channel from entry 1 and far from entry 0, so 1 is nearest.
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(190, 110, 40)), 1u);
  SelectPalette(c.dc(), old, FALSE);
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_EQ(GetPaletteEntries(palette, 0, 2, e), 0u) << "a deleted palette is refused";
  lp.version = 0x200;
  EXPECT_EQ(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp)), nullptr);
}

// A negative height asks for that character height in pixels, and escapement is in tenths of a
// degree. The zeroed LOGFONTW keeps the copied face NUL-terminated while it is shorter than
// LF_FACESIZE. The caller owns the font.
HFONT Font(LONG height, LONG escapement = 0, LONG weight = FW_NORMAL) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfEscapement = escapement;
  lf.lfWeight = weight;
  const std::u16string face = u"DejaVu Sans";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

TEST_F(RasterTest, TextDrawsWhereItMeasures) {
  Canvas c(200, 60);
  Using font(c.dc(), Font(-16));
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GE(tm.tmHeight, 16);
  EXPECT_GT(tm.tmAveCharWidth, 4);
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(c.dc(), u"Hello", 5, &size));
  EXPECT_EQ(size.cy, tm.tmHeight);
  WCHAR face[LF_FACESIZE]{};
  // 11 characters plus the terminating NUL.
  EXPECT_EQ(GetTextFaceW(c.dc(), LF_FACESIZE, face), 12);
  EXPECT_EQ(std::u16string(face), u"DejaVu Sans");
  SetBkMode(c.dc(), TRANSPARENT);
  // Transparent mode leaves the cell's background alone, so Ink() sees only glyph pixels.
  ASSERT_TRUE(TextOutW(c.dc(), 10, 20, u"Hello", 5));
  const RECT ink = c.Ink();
  // The ink lies in the text's cell, and spans most of its width.
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + size.cx + 1);
  // The last glyph's ink may stop up to three pixels short of the measured end.
  EXPECT_GE(ink.right, 10 + size.cx - 3);
  EXPECT_GE(ink.top, 20);
  EXPECT_LE(ink.bottom, 20 + tm.tmHeight);
  EXPECT_GT(ink.bottom - ink.top, tm.tmAscent / 2);
  // Each prefix's extent grows with it, and the last is the whole.
  INT dx[5]{};
  int fit = 0;
  // size.cx / 2 is read before the call overwrites size with the whole extent. fit receives how
  // many leading characters fit within it, and dx[i] the width of the first i + 1.
  ASSERT_TRUE(GetTextExtentExPointW(c.dc(), u"Hello", 5, size.cx / 2, &fit, dx, &size));
  EXPECT_EQ(dx[4], size.cx);
  EXPECT_TRUE(std::is_sorted(dx, dx + 5));
  EXPECT_GT(fit, 0);
  EXPECT_LT(fit, 5);
  // fit > 0 above keeps this index in range.
  EXPECT_LE(dx[fit - 1], size.cx / 2);

  // Right alignment ends the text at the point; an opaque rectangle fills
  // with the background colour and clips.
  Canvas right(200, 60);
  Using font2(right.dc(), Font(-16));
  // With TA_RIGHT the given x is where the text ends.
  SetTextAlign(right.dc(), TA_RIGHT | TA_TOP);
  SetBkMode(right.dc(), TRANSPARENT);
  TextOutW(right.dc(), 150, 5, u"Hello", 5);
  EXPECT_LE(right.Ink().right, 151);
  EXPECT_GE(right.Ink().left, 150 - size.cx - 1);
  Canvas box(200, 60);
  Using font3(box.dc(), Font(-16));
  SetBkColor(box.dc(), kBlue);
  const RECT r{10, 10, 30, 40};
  // ETO_OPAQUE fills r with the background blue and ETO_CLIPPED keeps glyphs inside it, so the ink
  // spans x 10..29. (29, 39) is r's last pixel.
  ExtTextOutW(box.dc(), 10, 10, ETO_OPAQUE | ETO_CLIPPED, &r, u"Hello", 5, nullptr);
  EXPECT_EQ(box.Ink().left, 10);
  EXPECT_EQ(box.Ink().right, 30) << "the text stays in the rectangle";
  EXPECT_EQ(box.At(29, 39), kBlue);
}

TEST_F(RasterTest, ARotatedFontDrawsTurned) {
  struct Turn {
    LONG escapement;
    bool tall;        // the ink taller than wide
    bool above;       // drawn above the point (up the page)
  } turns[] = {{0, false, false}, {900, true, true}, {2700, true, false}};
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.escapement);
    Canvas c(200, 200);
    Using font(c.dc(), Font(-20, t.escapement));
    SetBkMode(c.dc(), TRANSPARENT);
    TextOutW(c.dc(), 100, 100, u"Turned", 6);
    const RECT ink = c.Ink();
    ASSERT_LT(ink.left, ink.right);
    EXPECT_EQ(ink.bottom - ink.top > ink.right - ink.left, t.tall);
    if (t.escapement) {
      // One row of slack below the point's row 100.
      EXPECT_EQ(ink.bottom <= 101, t.above);
    }
  }
  // In a path, a font's glyphs are outlines that fill like any figure.
  Canvas c(200, 60);
  Using font(c.dc(), Font(-30, 0, FW_BOLD));
  Using brush(c.dc(), CreateSolidBrush(kRed));
  BeginPath(c.dc());
  TextOutW(c.dc(), 5, 5, u"Ink", 3);
  EndPath(c.dc());
  // In a path the glyphs only add outlines, and nothing is painted until FillPath.
  EXPECT_EQ(c.Count(kRed), 0) << "nothing drawn before the fill";
  ASSERT_TRUE(FillPath(c.dc()));
  EXPECT_GT(c.Count(kRed), 100);
}

TEST_F(RasterTest, BitmapsKeepTheirFormatsAndBits) {
  // A 4-colour DIB made a device bitmap of the screen's format.
  struct {
    // Index 0 is red, 1 green, 2 blue, 3 white. Each 8-bit row holds two pixels padded to four
    // bytes.
    BITMAPINFOHEADER head;
    RGBQUAD colours[4];
    BYTE rows[2][4];
  } dib{{sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 4, 0},
        {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}},
        {{0, 1, 0, 0}, {2, 3, 0, 0}}};
  HBITMAP bm = CreateDIBitmap(nullptr, &dib.head, CBM_INIT, dib.rows, reinterpret_cast<BITMAPINFO*>(&dib),
                              DIB_RGB_COLORS);
  ASSERT_NE(bm, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(bm, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmBitsPixel, 32);
  EXPECT_EQ(info.bmBits, nullptr) << "a device bitmap's bits are not the caller's";
  BITMAPINFO out{};
  // A 24-bit top-down copy: each 6-byte row is padded to 8, pixels in blue, green, red byte order.
  out.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BYTE bits[2][8]{};
  ASSERT_EQ(GetDIBits(nullptr, bm, 0, 2, bits, &out, DIB_RGB_COLORS), 2);
  // Top-down now: the top row is the DIB's second (blue, white).
  EXPECT_EQ(bits[0][0], 255);
  EXPECT_EQ(bits[0][3] + bits[0][4] + bits[0][5], 3 * 255);
  EXPECT_EQ(bits[1][2], 255) << "red";
  EXPECT_EQ(bits[1][4], 255) << "green";
  DeleteObject(bm);

  // Bitmaps compatible with a fresh memory DC are monochrome, as GDI has
  // them; with the screen 32 bits.
  HDC memory = CreateCompatibleDC(nullptr);
  // A new memory DC holds a 1 x 1 monochrome bitmap, so a bitmap compatible with it is 1 bit per
  // pixel. Its device caps still describe the screen.
  HBITMAP mono = CreateCompatibleBitmap(memory, 8, 8);
  GetObjectW(mono, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(memory, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(memory, TECHNOLOGY), int(DT_RASDISPLAY));
  DeleteObject(mono);
  DeleteDC(memory);
}

TEST_F(RasterTest, SurfaceDcsDrawOnTheirVisiblePartAndAreCounted) {
  auto surface = std::make_shared<gdi::Surface>(20, 10);
  const gdi::Region visible = gdi::Region::Combine(gdi::Region::FromRect(0, 0, 6, 6), gdi::Region::FromRect(2, 2, 4, 4),
                                                   gdi::Region::Op::kDiff);
  // The DC's (0, 0) lands on surface (10, 2). It may draw on the square 0..5 minus the hole 2..3.
  HDC dc = gdi::CreateSurfaceDc(surface, POINT{10, 2}, visible);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(gdi::LiveSurfaceDcs(), surfaces_ + 1);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  // Only visible pixels turn black. Device (5, 5) maps to (15, 7) inside. (6, 5) maps to (16, 7),
  // past the square. (-1, 0) maps to (9, 2). (2, 2) maps to (12, 4), in the hole.
  PatBlt(dc, -5, -5, 30, 30, PATCOPY);
  // The top byte of a surface pixel is masked off, so only the colour is compared.
  auto at = [&](int x, int y) { return surface->At(x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(10, 2), 0u) << "device (0, 0) at the origin";
  EXPECT_EQ(at(15, 7), 0u);
  EXPECT_EQ(at(16, 7), 0xFFFFFFu) << "outside the visible part";
  EXPECT_EQ(at(9, 2), 0xFFFFFFu);
  EXPECT_EQ(at(12, 4), 0xFFFFFFu) << "the hole in it";
  // A paint's update region narrows it further.
  ASSERT_TRUE(gdi::LimitSurfaceDc(dc, gdi::Region::FromRect(0, 0, 1, 1)));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  PatBlt(dc, 0, 0, 6, 6, PATCOPY);
  EXPECT_EQ(at(10, 2), 0xFFFFFFu);
  EXPECT_EQ(at(11, 2), 0u);
  // Device (3, 3) is in the hole and outside the update region.
  EXPECT_EQ(GetPixel(dc, 3, 3), CLR_INVALID) << "not a pixel it may draw";
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_FALSE(DeleteDC(dc)) << "a window's DC is released, not deleted";
  EXPECT_TRUE(gdi::DeleteSurfaceDc(dc));
  EXPECT_FALSE(gdi::DeleteSurfaceDc(dc));
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), nullptr) << "a released DC is refused";
  EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, PATCOPY));
  EXPECT_EQ(gdi::LiveSurfaceDcs(), surfaces_);
  // Handles are never given out twice, whatever the kind.
  HDC again = gdi::CreateSurfaceDc(surface, POINT{0, 0}, visible);
  HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
  EXPECT_NE(again, dc);
  EXPECT_NE(static_cast<HGDIOBJ>(bitmap), static_cast<HGDIOBJ>(dc));
  DeleteObject(bitmap);
  HBITMAP next = CreateBitmap(2, 2, 1, 32, nullptr);
  EXPECT_NE(next, bitmap);
  EXPECT_EQ(GetObjectW(bitmap, 0, nullptr), 0) << "the deleted one stays refused";
  DeleteObject(next);
  gdi::DeleteSurfaceDc(again);
}

}  // namespace
