// Source blits as images: every source format and orientation, mirroring,
// quarter turns and clipping of the source, read back from the decoded
// stream as the colours a printer would place.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "image/image.h"
#include "image_fixture.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PXL_HEAP_PEAK 1
#include <atomic>
#include <cstddef>

// The sanitizer runtime's allocator statistics and allocation hooks.
extern "C" {
size_t __sanitizer_get_current_allocated_bytes();
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#endif

namespace rendertest {
namespace {

#ifdef PXL_HEAP_PEAK
// The most the heap held at once while one lives, beyond what it held when
// it began: the allocator's count of allocated bytes, read after every
// allocation (the hooks stay installed; they read nothing while no
// HeapPeak lives).
class HeapPeak {
 public:
  HeapPeak() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    EXPECT_TRUE(installed);
    start_ = __sanitizer_get_current_allocated_bytes();
    peak_ = start_;
    tracking_ = true;
  }
  ~HeapPeak() { tracking_ = false; }
  HeapPeak(const HeapPeak&) = delete;
  HeapPeak& operator=(const HeapPeak&) = delete;
  size_t Growth() const { return peak_ - start_; }

 private:
  static void OnMalloc(const volatile void*, size_t) {
    if (!tracking_) return;
    const size_t now = __sanitizer_get_current_allocated_bytes();
    size_t was = peak_;
    while (now > was && !peak_.compare_exchange_weak(was, now)) {
    }
  }
  static void OnFree(const volatile void*) {}

  static inline std::atomic<bool> tracking_{false};
  static inline std::atomic<size_t> peak_{0};
  size_t start_ = 0;
};
#endif


// A palette of distinct colours for the indexed formats.
std::vector<ULONG> Palette(int entries) {
  std::vector<ULONG> p;
  for (int i = 0; i < entries; ++i) p.push_back(ULONG((i * 53 + 17) & 0xFF) << 16 | ULONG((i * 91 + 5) & 0xFF) << 8 | ULONG((i * 29 + 200) & 0xFF));
  return p;
}

// A pixel value of the format at (x, y): varied in every channel.
ULONG Value(ULONG format, LONG x, LONG y) {
  switch (format) {
    case BMF_1BPP: return ULONG((x + y) % 3 == 0);
    case BMF_4BPP: return ULONG((x * 3 + y * 5) % 16);
    case BMF_8BPP: return ULONG((x * 7 + y * 11) % 256);
    case BMF_16BPP: return ULONG(((x * 3) & 31) << 11 | ((y * 5) & 63) << 5 | ((x + y) & 31));
    default: return ULONG((x * 9) & 0xFF) << 16 | ULONG((y * 13) & 0xFF) << 8 | ULONG((x * y + 7) & 0xFF) |
                    (format == BMF_32BPP ? 0xAB000000u : 0);
  }
}

struct Case {
  ULONG format;
  bool topDown;
  bool mirrorX;
  bool mirrorY;
  bool rotate;
  bool rle;
};

std::string Name(const Case& c) {
  return "bmf" + std::to_string(c.format) + (c.topDown ? " topdown" : " bottomup") + (c.mirrorX ? " mirrorx" : "") +
         (c.mirrorY ? " mirrory" : "") + (c.rotate ? " rotated" : "") + (c.rle ? " rle" : " raw");
}

TEST_F(ImageTest, EveryFormatAndOrientationPlacesTheSourcePixels) {
  // A part of the bitmap inside it, the whole of a taller one (its first
  // and last columns read, turned rows of several steps of four), and a
  // part whose turned rows are one pixel longer than steps of four.
  struct Region {
    LONG w, h, sx, sy, cw, ch;
  };
  for (const Region& part : {Region{13, 7, 2, 1, 9, 5}, Region{10, 11, 0, 0, 10, 11}, Region{14, 13, 1, 0, 12, 13}}) {
    const LONG w = part.w, h = part.h, sx = part.sx, sy = part.sy, cw = part.cw, ch = part.ch;
    SCOPED_TRACE(testing::Message() << "part " << cw << "x" << ch << " of " << w << "x" << h);
    std::vector<Case> cases;
    for (ULONG f : {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP}) {
      for (bool td : {true, false}) {
        for (int m = 0; m < 4; ++m) {
          for (bool rot : {false, true}) {
            if (rot && f <= BMF_8BPP) continue;
            cases.push_back({f, td, (m & 1) != 0, (m & 2) != 0, rot, (m + td) % 2 == 0});
          }
        }
      }
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(Name(c));
      SetItem(pdev(), kItemRle, c.rle);
      SetItem(pdev(), kItemJpegQuality, 0);
      SetItem(pdev(), kItemRotateAlways, c.rotate);
      SURFOBJ* src = Bitmap(c.format, w, h, c.topDown, [&](LONG x, LONG y) { return Value(c.format, x, y); });
      XLATEOBJ* xlo = c.format <= BMF_8BPP ? Xlate(gdi::XlateKind::kTable, Palette(1 << BitsPerPixelOfFormat(c.format)))
                      : c.format == BMF_16BPP ? Xlate(gdi::XlateKind::k565)
                                              : Xlate(gdi::XlateKind::kIdentity);
      RECTL dest{100, 200, 100 + cw, 200 + ch};
      if (c.mirrorX) std::swap(dest.left, dest.right);
      if (c.mirrorY) std::swap(dest.top, dest.bottom);
      RECTL srcRect{sx, sy, sx + cw, sy + ch};
      ASSERT_TRUE(DrvStretchBlt(&device_, src, nullptr, nullptr, xlo, nullptr, nullptr, &dest, &srcRect, nullptr, 0));
      xl::Stream s = Page();
      xl::Operators ops = s.Pages().at(0).body;
      DecodedImage img = DecodeImage(ops);
      ASSERT_NE(img.begin, nullptr);
      const int64_t ow = c.rotate ? ch : cw, oh = c.rotate ? cw : ch;
      ASSERT_EQ(img.width, ow);
      ASSERT_EQ(img.height, oh);
      EXPECT_EQ(img.begin->Ints("DestinationSize"), (std::vector<int64_t>{c.rotate ? ch : cw, c.rotate ? cw : ch}));
      EXPECT_EQ(ops.Count("SetPageRotation"), c.rotate ? 2u : 0u);
      // RLE goes out only where it is shorter than the raw block.
      for (const auto* b : img.blocks) EXPECT_LE(b->Enum("CompressMode"), c.rle ? 1 : 0);
      ASSERT_EQ(img.colors.size(), size_t(ow * oh));
      bool same = true;
      for (int64_t k = 0; k < oh && same; ++k) {
        for (int64_t j = 0; j < ow && same; ++j) {
          LONG x, y;
          if (!c.rotate) {
            x = LONG(c.mirrorX ? sx + cw - 1 - j : sx + j);
            y = LONG(c.mirrorY ? sy + ch - 1 - k : sy + k);
          } else {
            // Row k is a source column read from the bottom up.
            x = LONG(c.mirrorX ? sx + cw - 1 - k : sx + k);
            y = LONG(c.mirrorY ? sy + j : sy + ch - 1 - j);
          }
          const uint32_t want = XLATEOBJ_iXlate(xlo, Value(c.format, x, y)) & 0xFFFFFF;
          same = img.At(j, k) == want;
          EXPECT_EQ(img.At(j, k), want) << "output " << j << "," << k << " source " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(ImageTest, SourceBeyondTheBitmapIsCutOrDrawsNothing) {
  SetItem(pdev(), kItemRle, 0);
  SetItem(pdev(), kItemJpegQuality, 0);
  SURFOBJ* src = Bitmap(BMF_24BPP, 100, 10, true, [](LONG x, LONG) { return ULONG(x) << 16 | 0x0102; });
  RECTL dest{0, 0, 100, 10};
  POINTL from{-10, 0};
  ASSERT_TRUE(DrvBitBlt(&device_, src, nullptr, nullptr, nullptr, &dest, &from, nullptr, nullptr, nullptr, 0xCCCC));
  {
    xl::Stream s = Page();
    DecodedImage img = DecodeImage(s.Pages().at(0).body);
    ASSERT_EQ(img.width, 90);
    EXPECT_EQ(img.begin->Ints("DestinationSize"), (std::vector<int64_t>{100, 10}));
    EXPECT_EQ(img.At(0, 0), 0x000102u);  // column 0 of the source
  }
  // A destination without area draws nothing either.
  for (RECTL flat : {RECTL{10, 10, 10, 50}, RECTL{10, 10, 60, 10}}) {
    RECTL srcRect{0, 0, 100, 10};
    ASSERT_TRUE(DrvStretchBlt(&device_, src, nullptr, nullptr, nullptr, nullptr, nullptr, &flat, &srcRect, nullptr, 0));
    xl::Stream s = Page();
    EXPECT_EQ(s.Pages().at(0).body.Count("BeginImage"), 0u);
  }
  // A source point beyond the bitmap leaves nothing to draw: no image, TRUE.
  for (POINTL beyond : {POINTL{100, 0}, POINTL{0, 10}, POINTL{5000, 5000}, POINTL{-200, 0}}) {
    ASSERT_TRUE(DrvBitBlt(&device_, src, nullptr, nullptr, nullptr, &dest, &beyond, nullptr, nullptr, nullptr, 0xCCCC));
    xl::Stream s = Page();
    EXPECT_EQ(s.Pages().at(0).body.Count("BeginImage"), 0u) << beyond.x << "," << beyond.y;
  }
}

TEST_F(ImageTest, FillsWithoutSourceAndTheNoOperation) {
  RECTL dest{10, 20, 110, 220};
  ASSERT_TRUE(DrvBitBlt(&device_, nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
  {
    xl::Stream s = Page();
    xl::Operators ops = s.Pages().at(0).body;
    EXPECT_EQ(ops.Get("SetBrushSource").Int("GrayLevel"), 255);
    EXPECT_EQ(ops.Get("Rectangle").Ints("BoundingBox"), (std::vector<int64_t>{10, 20, 110, 220}));
  }
  ASSERT_TRUE(DrvBitBlt(&device_, nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, nullptr, nullptr, 0x0000));
  {
    xl::Stream s = Page();
    EXPECT_EQ(s.Pages().at(0).body.Get("SetBrushSource").Int("GrayLevel"), 0);
  }
  ASSERT_TRUE(DrvBitBlt(&device_, nullptr, nullptr, nullptr, nullptr, &dest, nullptr, nullptr, nullptr, nullptr, 0xAAAA));
  xl::Stream s = Page();
  EXPECT_TRUE(s.Pages().at(0).body.empty()) << s.Dump();
}

BRUSHOBJ* SolidBrush(ULONG color) {
  gdi::BrushSpec spec;
  spec.solidColor = color;
  return gdi::CreateBrush(spec, nullptr, nullptr);
}

TEST_F(ImageTest, BlackAndWhiteSourceThroughABrushIsAMaskImage) {
  SetItem(pdev(), kItemRle, 0);
  SURFOBJ* src = Bitmap(BMF_1BPP, 20, 3, true, [](LONG x, LONG y) { return ULONG((x + y) % 2); });
  XLATEOBJ* bw = Xlate(gdi::XlateKind::kTable, {0x000000, 0xFFFFFF});
  BRUSHOBJ* red = SolidBrush(0x0000FF);
  RECTL dest{0, 0, 40, 6};
  POINTL origin{0, 0};
  ASSERT_TRUE(DrvBitBlt(&device_, src, nullptr, nullptr, bw, &dest, &origin, nullptr, red, nullptr, 0xB8B8));
  {
    xl::Stream s = Page();
    xl::Operators ops = s.Pages().at(0).body;
    const xl::Operator& begin = ops.Get("BeginImage");
    EXPECT_EQ(begin.Enum("ColorMapping"), 1);
    EXPECT_EQ(begin.Enum("ColorDepth"), 0);
    EXPECT_EQ(begin.Ints("DestinationSize"), (std::vector<int64_t>{40, 6}));
    EXPECT_EQ(ops.Get("SetROP").Int("ROP3"), 0xB8);
    DecodedImage img = DecodeImage(ops);
    EXPECT_EQ(img.At(0, 0), 0x000000u);
    EXPECT_EQ(img.At(1, 0), 0xFFFFFFu);
  }
  // The same with 0xCC is an ordinary indexed image of the two colours.
  ASSERT_TRUE(DrvBitBlt(&device_, src, nullptr, nullptr, bw, &dest, &origin, nullptr, red, nullptr, 0xCCCC));
  xl::Stream s = Page();
  EXPECT_EQ(s.Pages().at(0).body.Get("SetROP").Int("ROP3"), 0xCC);
  gdi::DeleteBrush(red);
}

// Under 0xB8 and 0xE2 with a solid brush a source of black and white alone,
// at any depth, is a one-bit mask (white where the source is white); one
// colour pixel anywhere in a row, past the first two, makes it an ordinary
// image of its own depth.
TEST_F(ImageTest, OnlyABlackAndWhiteSourceOfAnyDepthIsAMask) {
  SetItem(pdev(), kItemRle, 0);
  SetItem(pdev(), kItemJpegQuality, 0);
  struct Depth {
    ULONG format;
    gdi::XlateKind kind;
    ULONG black, white, colour;
  };
  const Depth depths[] = {
      {BMF_1BPP, gdi::XlateKind::kTable, 0, 1, 1},  // two entries: no third colour
      {BMF_4BPP, gdi::XlateKind::kTable, 0, 1, 2},
      {BMF_8BPP, gdi::XlateKind::kTable, 0, 1, 2},
      {BMF_16BPP, gdi::XlateKind::k565, 0x0000, 0xFFFF, 0xF800},
      {BMF_24BPP, gdi::XlateKind::kIdentity, 0x000000, 0xFFFFFF, 0x0000FF},
      {BMF_32BPP, gdi::XlateKind::kIdentity, 0x000000, 0xFFFFFF, 0x0000FF},
  };
  const LONG w = 12, h = 2;
  BRUSHOBJ* red = SolidBrush(0x0000FF);
  for (const Depth& d : depths) {
    for (bool colourPixel : {false, true}) {
      if (colourPixel && d.format == BMF_1BPP) continue;
      for (ROP4 rop : {ROP4(0xB8B8), ROP4(0xE2E2)}) {
        SCOPED_TRACE("bmf" + std::to_string(d.format) + (colourPixel ? " colour at x=9" : " black and white") +
                     " rop " + std::to_string(rop & 0xFF));
        auto value = [&](LONG x, LONG y) { return colourPixel && x == 9 && y == 1 ? d.colour : x % 3 ? d.white : d.black; };
        SURFOBJ* src = Bitmap(d.format, w, h, true, value);
        XLATEOBJ* xlo = Xlate(d.kind, d.format <= BMF_8BPP ? std::vector<ULONG>{0x000000, 0xFFFFFF, 0x0000FF} : std::vector<ULONG>{});
        RECTL dest{0, 0, w, h};
        POINTL origin{0, 0};
        ASSERT_TRUE(DrvBitBlt(&device_, src, nullptr, nullptr, xlo, &dest, &origin, nullptr, red, nullptr, rop));
        xl::Stream s = Page();
        xl::Operators ops = s.Pages().at(0).body;
        DecodedImage img = DecodeImage(ops);
        ASSERT_NE(img.begin, nullptr);
        const bool mask = img.begin->Enum("ColorMapping") == 1 && img.begin->Enum("ColorDepth") == 0;
        EXPECT_EQ(mask, !colourPixel || d.format == BMF_1BPP);
        ASSERT_EQ(img.colors.size(), size_t(w * h));
        for (LONG y = 0; y < h; ++y) {
          for (LONG x = 0; x < w; ++x) {
            const uint32_t want = XLATEOBJ_iXlate(xlo, value(x, y)) & 0xFFFFFF;
            EXPECT_EQ(img.At(x, y), want) << x << "," << y;
          }
        }
      }
    }
  }
  gdi::DeleteBrush(red);
}

// Two operands in the printer; a mask (four operands) through the engine,
// which hands its computed bitmap back to the driver.
TEST_F(ImageTest, RasterOperationsOfTwoAndFourOperands) {
  SetItem(pdev(), kItemRle, 1);
  SetItem(pdev(), kItemJpegQuality, 0);
  SURFOBJ* src = Bitmap(BMF_24BPP, 16, 4, true, [](LONG x, LONG y) { return ULONG(x * 16) << 16 | ULONG(y * 60) << 8 | 0x33; });
  SURFOBJ* mask = Bitmap(BMF_1BPP, 16, 4, true, [](LONG x, LONG) { return ULONG(x < 8); });
  RECTL dest{50, 50, 66, 54};
  POINTL origin{0, 0};
  ASSERT_TRUE(DrvBitBlt(&device_, src, nullptr, nullptr, nullptr, &dest, &origin, nullptr, nullptr, nullptr, 0x6666));
  {
    xl::Stream s = Page();
    EXPECT_EQ(s.Pages().at(0).body.Get("SetROP").Int("ROP3"), 0x66);
  }
  gdi::SetDeviceCopyBits(hdev_, DrvCopyBits);
  XLATEOBJ* xlo = Xlate(gdi::XlateKind::kSwapRedBlue);
  gdi::ResetDrawingCallCounts();
  ASSERT_TRUE(DrvBitBlt(&device_, src, mask, nullptr, xlo, &dest, &origin, &origin, nullptr, nullptr, 0x66CC));
  EXPECT_EQ(gdi::DrawingCallCounts().xlates, 16u * 4u);  // one translation per source pixel
  xl::Stream s = Page();
  DecodedImage img = DecodeImage(s.Pages().at(0).body);
  ASSERT_EQ(img.width, 16);
  for (LONG y = 0; y < 4; ++y) {
    for (LONG x = 0; x < 16; ++x) {
      const uint32_t source = 0x330000u | uint32_t(y * 60) << 8 | uint32_t(x * 16);  // red and blue exchanged
      // Foreground (mask 1): the source; background: source xor the white page.
      EXPECT_EQ(img.At(x, y), x < 8 ? source : (source ^ 0xFFFFFF)) << x << "," << y;
    }
  }
  gdi::SetDeviceCopyBits(hdev_, nullptr);
}

TEST_F(ImageTest, LargeImagesAreSentInBlocks) {
  SetItem(pdev(), kItemRle, 0);
  SetItem(pdev(), kItemJpegQuality, 0);
  SURFOBJ* src = Bitmap(BMF_24BPP, 100, 1200, true, [](LONG x, LONG y) { return ULONG(x ^ y) & 0xFFFFFF; });
  RECTL dest{0, 0, 100, 1200};
  POINTL origin{0, 0};
  ASSERT_TRUE(DrvBitBlt(&device_, src, nullptr, nullptr, nullptr, &dest, &origin, nullptr, nullptr, nullptr, 0xCCCC));
  xl::Stream s = Page();
  xl::Operators ops = s.Pages().at(0).body;
  ASSERT_EQ(ops.Count("ReadImage"), 2u);
  EXPECT_EQ(ops.Get("ReadImage", 0).Int("BlockHeight"), 1166);
  EXPECT_EQ(ops.Get("ReadImage", 1).Int("StartLine"), 1166);
  EXPECT_EQ(ops.Get("ReadImage", 1).Int("BlockHeight"), 34);
}

// The rows of an image are made block by block as they are written; the
// colour space still depends on every pixel: a single colour pixel in the
// very last row keeps the whole image RGB, an image of grays alone is gray.
// Every pixel of every block arrives, with and without RLE (rows of 301
// pixels carry pad bytes; even in gray the image takes two blocks).
TEST_F(ImageTest, ImagesOfSeveralBlocksKeepEveryPixelAndTheColourSpace) {
  constexpr LONG w = 301, h = 1170;
  struct BlockCase {
    const char* what;
    bool colourPixel;
    bool rle;
    int64_t space;  // 1 gray, 2 RGB
  };
  const BlockCase cases[] = {
      {"grays, raw", false, false, 1},
      {"grays, RLE", false, true, 1},
      {"one colour pixel at the end, raw", true, false, 2},
      {"one colour pixel at the end, RLE", true, true, 2},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetGsCache(&pdev()->gs);  // every case states its colour space
    SetItem(pdev(), kItemRle, c.rle);
    SetItem(pdev(), kItemJpegQuality, 0);
    auto value = [&](LONG x, LONG y) -> ULONG {
      if (c.colourPixel && x == w - 1 && y == h - 1) return 0x123456;
      return ULONG((x * 7 + y * 3) & 0xFF) * 0x010101u;
    };
    SURFOBJ* src = Bitmap(BMF_24BPP, w, h, false, value);
    RECTL dest{0, 0, w, h};
    POINTL origin{0, 0};
    ASSERT_TRUE(DrvBitBlt(&device_, src, nullptr, nullptr, Xlate(gdi::XlateKind::kIdentity), &dest, &origin, nullptr,
                          nullptr, nullptr, 0xCCCC));
    xl::Stream s = Page();
    xl::Operators ops = s.Pages().at(0).body;
    // RGB, the colour space a page starts with, needs no SetColorSpace.
    const size_t spaces = ops.Count("SetColorSpace");
    EXPECT_EQ(spaces ? ops.Get("SetColorSpace", spaces - 1).Enum("ColorSpace") : 2, c.space);
    DecodedImage img = DecodeImage(ops);
    ASSERT_GE(img.blocks.size(), 2u);
    ASSERT_EQ(img.colors.size(), size_t(w * h));
    size_t wrong = 0;
    for (LONG y = 0; y < h; ++y) {
      for (LONG x = 0; x < w; ++x) wrong += img.At(x, y) != value(x, y);
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// Every pixel goes through the translation object at most once, whatever
// was read to decide the colour space first: a 16-bit image of another
// translation than the two packings makes one call per pixel, gray or with
// its first colour in the last row; 16-bit images of a packing and
// untranslated and byte-exchanged 24-bit images make none beyond the
// kind's probe (a few calls, whatever the image's size).
TEST_F(ImageTest, EveryPixelIsTranslatedOnce) {
  constexpr LONG w = 40, h = 30;
  constexpr size_t kProbe = 64;
  struct CountCase {
    const char* what;
    ULONG format;
    gdi::XlateKind kind;
    bool colourAtEnd;
    bool perPixel;
  };
  const CountCase cases[] = {
      {"16 bits 5-5-5, gray", BMF_16BPP, gdi::XlateKind::k555, false, false},
      {"16 bits 5-5-5, colour in the last row", BMF_16BPP, gdi::XlateKind::k555, true, false},
      {"16 bits 5-6-5, colour in the last row", BMF_16BPP, gdi::XlateKind::k565, true, false},
      {"16 bits, another translation, gray", BMF_16BPP, gdi::XlateKind::kSwapRedBlue, false, true},
      {"16 bits, another translation, colour in the last row", BMF_16BPP, gdi::XlateKind::kSwapRedBlue, true, true},
      {"24 bits untranslated", BMF_24BPP, gdi::XlateKind::kIdentity, true, false},
      {"24 bits, red and blue exchanged", BMF_24BPP, gdi::XlateKind::kSwapRedBlue, true, false},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetItem(pdev(), kItemRle, 1);
    SetItem(pdev(), kItemJpegQuality, 0);
    SURFOBJ* src = Bitmap(c.format, w, h, true, [&](LONG x, LONG y) -> ULONG {
      const bool colour = c.colourAtEnd && y == h - 1 && x == w / 2;
      if (c.format == BMF_16BPP) {
        const ULONG g = ULONG(x + y) & 31;
        return (colour ? 7 : g) << 10 | g << 5 | g;  // 5-5-5
      }
      return colour ? 0x123456 : ULONG((x * 5 + y) & 0xFF) * 0x010101u;
    });
    XLATEOBJ* xlo = Xlate(c.kind);
    RECTL dest{0, 0, w, h};
    POINTL origin{0, 0};
    gdi::ResetDrawingCallCounts();
    ASSERT_TRUE(DrvBitBlt(&device_, src, nullptr, nullptr, xlo, &dest, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    const size_t calls = gdi::DrawingCallCounts().xlates, pixels = size_t(w * h);
    if (c.perPixel) {
      EXPECT_GE(calls, pixels);
      EXPECT_LE(calls, pixels + kProbe);
    } else {
      EXPECT_LE(calls, kProbe);
    }
    Page();
  }
}

// Every pixel of a source prints as its translation gives it, however the
// source is read: each 16-bit value under either packing and under another
// translation, 24- and 32-bit pixels as they are and exchanged, in colour
// and in grays, upright and turned (a turned source is read many output
// rows at a time: more rows than one such pass takes, and not a multiple
// of it), mirrored either way.
TEST_F(ImageTest, EverySourcePixelPrintsAsItsTranslationGivesIt) {
  constexpr LONG w = 260, h = 253;  // more pixels than 16-bit values
  struct PixelCase {
    const char* what;
    ULONG format;
    gdi::XlateKind kind;
    bool gray;
  };
  const PixelCase cases[] = {
      {"16 bits 5-5-5", BMF_16BPP, gdi::XlateKind::k555, false},
      {"16 bits 5-6-5", BMF_16BPP, gdi::XlateKind::k565, false},
      {"16 bits, another translation", BMF_16BPP, gdi::XlateKind::kSwapRedBlue, false},
      {"16 bits 5-5-5, grays", BMF_16BPP, gdi::XlateKind::k555, true},
      {"24 bits", BMF_24BPP, gdi::XlateKind::kIdentity, false},
      {"24 bits, exchanged", BMF_24BPP, gdi::XlateKind::kSwapRedBlue, false},
      {"24 bits, grays", BMF_24BPP, gdi::XlateKind::kIdentity, true},
      {"32 bits", BMF_32BPP, gdi::XlateKind::kIdentity, false},
  };
  struct Way {
    const char* what;
    bool rotate, mirrorX, mirrorY;
  };
  const Way ways[] = {{"upright", false, false, false},   {"upright, mirrored", false, true, true},
                      {"turned", true, false, false},     {"turned, mirrored across", true, true, false},
                      {"turned, mirrored down", true, false, true}};
  for (const PixelCase& c : cases) {
    auto value = [&](LONG x, LONG y) -> ULONG {
      const ULONG n = ULONG(y * w + x);
      if (c.format == BMF_16BPP) return c.gray ? (n & 31) * 0x0421u : n & 0xFFFF;
      const ULONG v = n * 2654435761u;
      return c.gray ? (v >> 24) * 0x010101u : (v >> 8) | (c.format == BMF_32BPP ? 0xCD000000u : 0);
    };
    SURFOBJ* src = Bitmap(c.format, w, h, false, value);
    XLATEOBJ* xlo = Xlate(c.kind);
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(c.what) + ", " + way.what);
      ResetGsCache(&pdev()->gs);
      SetItem(pdev(), kItemRle, 0);
      SetItem(pdev(), kItemJpegQuality, 0);
      SetItem(pdev(), kItemRotateAlways, way.rotate);
      RECTL dest{10, 20, 10 + w, 20 + h};
      if (way.mirrorX) std::swap(dest.left, dest.right);
      if (way.mirrorY) std::swap(dest.top, dest.bottom);
      RECTL srcRect{0, 0, w, h};
      ASSERT_TRUE(DrvStretchBlt(&device_, src, nullptr, nullptr, xlo, nullptr, nullptr, &dest, &srcRect, nullptr, 0));
      xl::Stream s = Page();
      DecodedImage img = DecodeImage(s.Pages().at(0).body);
      const int64_t ow = way.rotate ? h : w, oh = way.rotate ? w : h;
      ASSERT_EQ(img.width, ow);
      ASSERT_EQ(img.height, oh);
      ASSERT_EQ(img.colors.size(), size_t(ow * oh));
      size_t wrong = 0;
      for (int64_t k = 0; k < oh; ++k) {
        for (int64_t j = 0; j < ow; ++j) {
          LONG x, y;
          if (!way.rotate) {
            x = LONG(way.mirrorX ? w - 1 - j : j);
            y = LONG(way.mirrorY ? h - 1 - k : k);
          } else {
            x = LONG(way.mirrorX ? w - 1 - k : k);
            y = LONG(way.mirrorY ? j : h - 1 - j);
          }
          wrong += img.At(j, k) != (XLATEOBJ_iXlate(xlo, value(x, y)) & 0xFFFFFF);
        }
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
}

// An image wider or taller than 65535 device pixels, or of a source with
// more pixels than that a side, cannot be one image of the stream: it is
// cut to the part the clip and the page show, and that part prints at its
// true size where it lies (100 device pixels a source pixel below).
TEST_F(ImageTest, ImagesOverSixteenBitsPrintTheirVisiblePartAtTrueSize) {
  SetItem(pdev(), kItemRle, 0);
  SetItem(pdev(), kItemJpegQuality, 0);
  const LONG page = PageSurfaceRect(pdev()).right;
  struct HugeCase {
    const char* what;
    LONG srcWidth, srcHeight;
    RECTL dest;  // mirrored when right < left
    RECTL clip;  // empty: none
    LONG firstX, firstY;  // the source pixel drawn at the image's top left
    int64_t columns, rows;
    int64_t x, y, width, height;  // where the image is placed, and its size on the page
    bool clipKept;
  };
  const HugeCase cases[] = {
      {"9600 points wide under a clip", 800, 10, {0, 100, 80000, 110}, {1050, 100, 1950, 110}, 10, 0, 10, 10, 1000,
       100, 1000, 10, true},
      {"the same, mirrored", 800, 10, {80000, 100, 0, 110}, {1050, 100, 1950, 110}, 789, 0, 10, 10, 1000, 100, 1000,
       10, true},
      {"9600 points tall under a clip", 10, 800, {100, 0, 110, 80000}, {100, 1000, 110, 2000}, 0, 10, 10, 10, 100,
       1000, 10, 1000, false},
      {"a source of 70000 pixels a row, half of it on the page", 70000, 2, {-35000, 100, 35000, 102}, {}, 35000, 0,
       page, 2, 0, 100, page, 2, false},
  };
  auto value = [](LONG x, LONG y) { return ULONG(x % 251) << 16 | ULONG(y % 251) << 8 | 0x40; };
  for (const HugeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ResetGsCache(&pdev()->gs);
    SURFOBJ* src = Bitmap(BMF_24BPP, c.srcWidth, c.srcHeight, true, value);
    const bool clipped = c.clip.right > c.clip.left;
    CLIPOBJ* clip = clipped ? gdi::CreateClip(gdi::Region::FromRect(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom),
                                              RECTL{0, 0, 4960, 7016})
                            : nullptr;
    RECTL dest = c.dest;
    RECTL srcRect{0, 0, c.srcWidth, c.srcHeight};
    ASSERT_TRUE(DrvStretchBlt(&device_, src, nullptr, clip, nullptr, nullptr, nullptr, &dest, &srcRect, nullptr, 0));
    if (clip) gdi::DeleteClip(clip);
    xl::Stream s = Page();
    xl::Operators ops = s.Pages().at(0).body;
    DecodedImage img = DecodeImage(ops);
    ASSERT_NE(img.begin, nullptr);
    EXPECT_EQ(img.width, c.columns);
    EXPECT_EQ(img.height, c.rows);
    EXPECT_EQ(img.begin->Ints("DestinationSize"), (std::vector<int64_t>{c.width, c.height}));
    EXPECT_EQ(ops.Get("SetCursor").Ints("Point"), (std::vector<int64_t>{c.x, c.y}));
    EXPECT_EQ(ops.Count("SetClipRectangle"), c.clipKept ? 1u : 0u);
    ASSERT_EQ(img.colors.size(), size_t(img.width * img.height));
    size_t wrong = 0;
    for (int64_t k = 0; k < img.height; ++k) {
      for (int64_t i = 0; i < img.width; ++i) {
        const LONG x = LONG(c.dest.right < c.dest.left ? c.firstX - i : c.firstX + i), y = LONG(c.firstY + k);
        wrong += img.At(i, k) != value(x, y);
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
  // Nothing of it under the clip: nothing is drawn.
  SURFOBJ* src = Bitmap(BMF_24BPP, 800, 10, true, value);
  CLIPOBJ* clip = gdi::CreateClip(gdi::Region::FromRect(1000, 200, 2000, 300), RECTL{0, 0, 4960, 7016});
  RECTL dest{0, 100, 80000, 110}, srcRect{0, 0, 800, 10};
  EXPECT_TRUE(DrvStretchBlt(&device_, src, nullptr, clip, nullptr, nullptr, nullptr, &dest, &srcRect, nullptr, 0));
  gdi::DeleteClip(clip);
  xl::Stream s = Page();
  EXPECT_EQ(s.Pages().at(0).body.Count("BeginImage"), 0u);
}

// A neutral picture goes out in the gray colour space, which needs every
// pixel seen before the first block is written; it is not held again for
// that: untranslated pixels are read where they lie, translated ones kept
// at one byte a pixel. What the heap grows by while it prints (the most it
// held at once, from the sanitizer's allocator) stays below the share of
// the picture's 24-bit size each case names.
TEST_F(ImageTest, ANeutralPictureIsNotHeldAgainToDecideItsColourSpace) {
#ifndef PXL_HEAP_PEAK
  GTEST_SKIP() << "the heap's high-water mark comes from the sanitizer's allocator";
#else
  constexpr LONG w = 1500, h = 1000;
  struct PeakCase {
    const char* what;
    ULONG format;
    bool translated;
    double most;  // of w x h x 3 bytes
  };
  const PeakCase cases[] = {
      {"24 bits, untranslated", BMF_24BPP, false, 0.15},
      {"16 bits, every pixel translated", BMF_16BPP, true, 0.5},
  };
  for (const PeakCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetItem(pdev(), kItemRle, 0);
    SetItem(pdev(), kItemJpegQuality, 0);
    SURFOBJ* src = Bitmap(c.format, w, h, true, [&](LONG x, LONG y) -> ULONG {
      const ULONG g = ULONG(x + y);
      return c.format == BMF_16BPP ? (g & 31) << 10 | (g & 31) << 5 | (g & 31) : (g & 0xFF) * 0x010101u;
    });
    XLATEOBJ* xlo = c.translated ? Xlate(gdi::XlateKind::k555) : nullptr;
    RECTL dest{0, 0, w, h};
    POINTL origin{0, 0};
    HeapPeak peak;
    ASSERT_TRUE(DrvBitBlt(&device_, src, nullptr, nullptr, xlo, &dest, &origin, nullptr, nullptr, nullptr, 0xCCCC));
    const double grown = double(peak.Growth()) / (double(w) * h * 3);
    xl::Stream s = Page();
    xl::Operators ops = s.Pages().at(0).body;
    EXPECT_EQ(ops.Get("SetColorSpace", ops.Count("SetColorSpace") - 1).Enum("ColorSpace"), 1);  // gray
    EXPECT_LT(grown, c.most);
  }
#endif
}

// An image too large to be held whole (4 GB or more) is refused before
// anything of it is written: no open image is left behind.
TEST_F(ImageTest, AnImageTooLargeForMemoryWritesNoImage) {
  std::vector<BYTE> row(60000 * 3, 0x40);
  SURFOBJ huge{};
  huge.sizlBitmap = SIZEL{60000, 60000};
  huge.iBitmapFormat = BMF_24BPP;
  huge.iType = STYPE_BITMAP;
  huge.pvScan0 = row.data();
  huge.lDelta = 0;  // every row is the same memory
  RECTL dest{0, 0, 60000, 60000};
  POINTL origin{0, 0};
  EXPECT_FALSE(DrvBitBlt(&device_, &huge, nullptr, nullptr, nullptr, &dest, &origin, nullptr, nullptr, nullptr, 0xCCCC));
  xl::Stream s = Page();
  EXPECT_EQ(s.Pages().at(0).body.Count("BeginImage"), 0u);
}

}  // namespace
}  // namespace rendertest
