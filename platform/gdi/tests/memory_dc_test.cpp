// Memory DCs and the blits the raster computes into their bitmaps: formats
// converted through the source's colours and to the target's palette, raster
// operations over what the bitmap holds, stretching, and masks laid over
// the source.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "kernel/last_error.h"
#include "win/errors.h"

namespace {

// A DIB section: its handle and bits; 24-bit rows are blue, green, red.
struct Section {
  HBITMAP bitmap = nullptr;
  BYTE* bits = nullptr;
  int stride = 0;
  int height = 0;
  bool bottomUp = false;
  BYTE* Row(int y) const { return bits + size_t(bottomUp ? height - 1 - y : y) * size_t(stride); }
  COLORREF At(int x, int y) const {
    const BYTE* p = Row(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
  }
  void Set(int x, int y, COLORREF c) {
    BYTE* p = Row(y) + 3 * x;
    p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
  }
};

Section MakeSection(int w, int h, WORD bits, std::vector<RGBQUAD> colours = {}, bool bottomUp = false) {
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + std::max<size_t>(colours.size(), 1) * sizeof(RGBQUAD));
  BITMAPINFOHEADER head{sizeof head, w, bottomUp ? h : -h, 1, bits, BI_RGB, 0, 0, 0, DWORD(colours.size()), 0};
  std::memcpy(info.data(), &head, sizeof head);
  if (!colours.empty()) std::memcpy(info.data() + sizeof head, colours.data(), colours.size() * sizeof(RGBQUAD));
  Section s;
  void* p = nullptr;
  s.bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &p, nullptr, 0);
  EXPECT_NE(s.bitmap, nullptr);
  s.bits = static_cast<BYTE*>(p);
  s.stride = (w * bits + 31) / 32 * 4;
  s.height = h;
  s.bottomUp = bottomUp;
  return s;
}

// Red, green, blue and white.
const std::vector<RGBQUAD> kFour = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
constexpr COLORREF kFourColours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};

class MemoryDcTest : public ::testing::Test {
 public:
  void SetUp() override { objects_ = gdi::LiveGdiObjects(); }
  void TearDown() override {
    for (auto& [dc, old] : dcs_) {
      SelectObject(dc, old);
      EXPECT_TRUE(DeleteDC(dc));
    }
    for (HGDIOBJ h : made_) EXPECT_TRUE(DeleteObject(h));
    EXPECT_EQ(gdi::LiveGdiObjects(), objects_);
  }
  // A memory DC holding the bitmap.
  HDC Holding(HBITMAP bm) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_NE(dc, nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    EXPECT_NE(old, nullptr);
    dcs_.push_back({dc, old});
    made_.push_back(bm);
    return dc;
  }
  // A 4 x 2 palette source: pixel (x, y) has colour (x + y) % 4.
  HDC PaletteSource() {
    Section s = MakeSection(4, 2, 8, kFour);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) s.Row(y)[x] = BYTE((x + y) % 4);
    }
    return Holding(s.bitmap);
  }

  std::vector<std::pair<HDC, HGDIOBJ>> dcs_;
  std::vector<HGDIOBJ> made_;
  size_t objects_ = 0;
};

// One blit into a 24-bit target (top-down or bottom-up), filled with gray
// first, and the pixels it must hold.
struct TargetCase {
  const char* what;
  bool bottomUp;
  std::function<BOOL(HDC target, MemoryDcTest& t)> blit;
  std::function<COLORREF(int x, int y)> pixel;
};

constexpr COLORREF kGray = RGB(0x40, 0x40, 0x40);

TEST_F(MemoryDcTest, BlitsAreComputedIntoTheBitmap) {
  const TargetCase cases[] = {
      {"copy of a palette source: its colours", false,
       [](HDC t, MemoryDcTest& f) { return BitBlt(t, 1, 1, 4, 2, f.PaletteSource(), 0, 0, SRCCOPY); },
       [](int x, int y) { return x >= 1 && x < 5 && y >= 1 && y < 3 ? kFourColours[(x - 1 + y - 1) % 4] : kGray; }},
      {"xor of the source over the gray", true,
       [](HDC t, MemoryDcTest& f) { return BitBlt(t, 0, 0, 4, 2, f.PaletteSource(), 0, 0, SRCINVERT); },
       [](int x, int y) {
         if (x >= 4 || y >= 2) return kGray;
         const COLORREF c = kFourColours[(x + y) % 4];
         return RGB(GetRValue(c) ^ 0x40, GetGValue(c) ^ 0x40, GetBValue(c) ^ 0x40);
       }},
      {"stretched twice as wide and high", false,
       [](HDC t, MemoryDcTest& f) { return StretchBlt(t, 0, 0, 8, 4, f.PaletteSource(), 0, 0, 4, 2, SRCCOPY); },
       [](int x, int y) { return kFourColours[(x / 2 + y / 2) % 4]; }},
      {"a fill with the DC's brush", false,
       [](HDC t, MemoryDcTest&) {
         HBRUSH b = CreateSolidBrush(RGB(10, 20, 30));
         HGDIOBJ old = SelectObject(t, b);
         const BOOL ok = PatBlt(t, 2, 0, 2, 4, PATCOPY);
         SelectObject(t, old);
         DeleteObject(b);
         return ok;
       },
       [](int x, int) { return x >= 2 && x < 4 ? RGB(10, 20, 30) : kGray; }},
      {"within the bitmap itself, overlapping: read as it was", false,
       [](HDC t, MemoryDcTest& f) {
         BitBlt(t, 0, 0, 4, 2, f.PaletteSource(), 0, 0, SRCCOPY);
         return BitBlt(t, 1, 0, 4, 2, t, 0, 0, SRCCOPY);
       },
       [](int x, int y) {
         if (y >= 2 || x >= 5) return kGray;
         return x == 0 ? kFourColours[y % 4] : kFourColours[(x - 1 + y) % 4];
       }},
      {"a mask: the source where it is 1, the bitmap kept where it is 0", false,
       [](HDC t, MemoryDcTest& f) {
         const BYTE rows[2][2] = {{0x90, 0}, {0x60, 0}};  // 1 0 0 1 / 0 1 1 0
         HBITMAP mask = CreateBitmap(4, 2, 1, 1, rows);
         f.made_.push_back(mask);
         return MaskBlt(t, 0, 0, 4, 2, f.PaletteSource(), 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029));
       },
       [](int x, int y) {
         const bool on = y == 0 ? (x == 0 || x == 3) : (x == 1 || x == 2);
         return on && y < 2 ? kFourColours[(x + y) % 4] : kGray;
       }},
      {"a mask stretched with its source (the source DC mapped at half scale)", false,
       [](HDC t, MemoryDcTest& f) {
         const BYTE rows[2][2] = {{0x80, 0}, {0x10, 0}};  // 1 0 0 0 / 0 0 0 1
         HBITMAP mask = CreateBitmap(4, 2, 1, 1, rows);
         f.made_.push_back(mask);
         HDC source = f.PaletteSource();
         SetMapMode(source, MM_ANISOTROPIC);
         SetWindowExtEx(source, 2, 2, nullptr);
         SetViewportExtEx(source, 1, 1, nullptr);
         // 8 x 4 logical units of the target are 4 x 2 source pixels.
         return MaskBlt(t, 0, 0, 8, 4, source, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029));
       },
       [](int x, int y) {
         const int sx = x / 2, sy = y / 2;
         const bool on = (sx == 0 && sy == 0) || (sx == 3 && sy == 1);
         return on ? kFourColours[(sx + sy) % 4] : kGray;
       }},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.what);
    Section target = MakeSection(8, 4, 24, {}, c.bottomUp);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) target.Set(x, y, kGray);
    }
    HDC dc = Holding(target.bitmap);
    ASSERT_TRUE(c.blit(dc, *this));
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) EXPECT_EQ(target.At(x, y), c.pixel(x, y)) << x << "," << y;
    }
  }
}

TEST_F(MemoryDcTest, PaletteTargetsTakeTheNearestColourOfTheirPalette) {
  // A 4-bit target of the four colours, filled with index 3 (white).
  Section target = MakeSection(4, 1, 4, kFour);
  std::memset(target.bits, 0x33, 2);
  HDC dc = Holding(target.bitmap);
  Section source = MakeSection(4, 1, 24);
  const COLORREF near[] = {RGB(200, 30, 30), RGB(20, 220, 40), RGB(40, 40, 180), RGB(230, 230, 230)};
  for (int x = 0; x < 4; ++x) source.Set(x, 0, near[x]);
  HDC from = Holding(source.bitmap);
  ASSERT_TRUE(BitBlt(dc, 0, 0, 3, 1, from, 0, 0, SRCCOPY));
  EXPECT_EQ(target.bits[0], 0x01);  // red, green
  EXPECT_EQ(target.bits[1], 0x23);  // blue, and white left alone
  // Into a monochrome bitmap of the DC's own a colour source gives white
  // where it is the source DC's background colour, black elsewhere: how a
  // mask is made from a picture's transparent colour.
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateCompatibleBitmap(mono, 4, 1);
  ASSERT_NE(bm, nullptr);
  DeleteDC(mono);
  HDC monoDc = Holding(bm);
  SetBkColor(from, near[1]);
  ASSERT_TRUE(BitBlt(monoDc, 0, 0, 4, 1, from, 0, 0, SRCCOPY));
  // Read back through a 24-bit section: 0 takes the text colour (black),
  // 1 the background (white).
  Section check = MakeSection(4, 1, 24);
  HDC checkDc = Holding(check.bitmap);
  ASSERT_TRUE(BitBlt(checkDc, 0, 0, 4, 1, monoDc, 0, 0, SRCCOPY));
  const COLORREF expected[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0)};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(check.At(x, 0), expected[x]) << x;
}

TEST_F(MemoryDcTest, LifecycleAndRefusals) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);

  HRGN region = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(SelectObject(dc, region), reinterpret_cast<HGDIOBJ>(SIMPLEREGION)) << "a copy of it clips";
  DeleteObject(region);
  EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY)) << "a source is needed";
  // A bitmap is in one DC at a time and cannot be deleted while it is.
  HBITMAP bm = CreateCompatibleBitmap(nullptr, 2, 2);
  HGDIOBJ initial = SelectObject(dc, bm);
  ASSERT_NE(initial, nullptr);
  EXPECT_FALSE(DeleteObject(bm));
  EXPECT_TRUE(DeleteObject(initial)) << "a stock object: kept";
  HDC other = CreateCompatibleDC(dc);
  EXPECT_EQ(SelectObject(other, bm), nullptr);
  EXPECT_TRUE(DeleteDC(other));
  EXPECT_EQ(SelectObject(dc, initial), bm);
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(gdi::LiveGdiObjects(), objects_);
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(CreateCompatibleDC(reinterpret_cast<HDC>(&region)), nullptr);

  // Section headers it does not take.
  struct Bad {
    const char* what;
    void (*spoil)(BITMAPINFOHEADER*);
  };
  const Bad bad[] = {
      {"bit fields", [](BITMAPINFOHEADER* h) { h->biCompression = BI_BITFIELDS; }},
      {"no width", [](BITMAPINFOHEADER* h) { h->biWidth = 0; }},
      {"7 bits", [](BITMAPINFOHEADER* h) { h->biBitCount = 7; }},
      {"rows past 2 GB", [](BITMAPINFOHEADER* h) { h->biWidth = 0x7FFFFFFF; }},
  };
  for (const Bad& b : bad) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    b.spoil(&info.bmiHeader);
    void* bits = &info;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << b.what;
    EXPECT_EQ(bits, nullptr) << b.what;
  }
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, reinterpret_cast<HANDLE>(1), 0), nullptr)
      << "no file mappings";
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 4), nullptr);
  // Bits past 2 GB are refused, not attempted.
  EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0x7FFFFFFF, 2), nullptr);
  EXPECT_EQ(gdi::LiveGdiObjects(), objects_);
}

}  // namespace
