// Band merging and the image adjustment: the bands of one picture are held
// back, analysed together by the adjustment library and printed adjusted
// at the next other drawing; the grouping of bands, the library's call
// order, and what happens when the library or the memory budget says no.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "gdi/region.h"
#include "image/image.h"
#include "image_fixture.h"
#include "kernel/module.h"
#include "pxlaux/image_adjust.h"

namespace rendertest {
namespace {


// The stand-in's own record of the calls it was given.
class AdjustLibrary {
 public:
  // The u"" prefix joins the library name into a UTF-16 literal for LoadLibraryW. Reset runs at
  // once so the call record starts empty; tests compare whole logs, and a leftover line from an
  // earlier test would break them.
  AdjustLibrary() : lib_(LoadLibraryW(u"" PXLAUX_LIBRARY)) {
    EXPECT_NE(lib_, nullptr);
    Reset();
  }
  // Pairs with the LoadLibraryW in the constructor, dropping this object's reference to the
  // module.
  ~AdjustLibrary() { FreeLibrary(lib_); }
  void Reset() { reinterpret_cast<PFN_PXLAUXRESET>(GetProcAddress(lib_, kPxlAuxReset))(); }
  // Makes the nth call of the export with that ordinal fail. With nth 1 the first such call fails,
  // so in the apply test the first band prints unadjusted.
  void Fail(WORD ordinal, DWORD nth) {
    reinterpret_cast<PFN_PXLAUXFAILCALL>(GetProcAddress(lib_, kPxlAuxFailCall))(ordinal, nth);
  }
  // The record is one line per call, such as "open", "mode 3", "analyze 8x4", "prepare", "apply
  // 8x4", "close".
  std::string Calls() { return PxlAuxCallLog(reinterpret_cast<PFN_PXLAUXCALLS>(GetProcAddress(lib_, kPxlAuxCalls))); }
  // The bands analysed per batch, in order.
  std::vector<int> Batches() {
    // Each "mode" line opens a batch, and each "analyze" after it counts one band. For "open mode
    // 3 analyze analyze prepare …" the result is {2}; "open", "prepare", "apply" and "close" count
    // nothing.
    std::vector<int> batches;
    std::istringstream in(Calls());
    for (std::string line; std::getline(in, line);) {
      // rfind(prefix, 0) == 0 is a starts-with test.
      if (line.rfind("mode", 0) == 0) batches.push_back(0);
      // An "analyze" before any "mode" is ignored rather than counted into a batch that does not
      // exist.
      if (line.rfind("analyze", 0) == 0 && !batches.empty()) ++batches.back();
    }
    return batches;
  }

 private:
  HMODULE lib_;
};

class BandMergeTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    // Adjustment mode 3 in colour mode 2 is the setting under which bands are queued; most tests
    // rely on it.
    Configure(3);
  }
  void Configure(WORD mode, WORD colorMode = 2) {
    SetItem(pdev(), kItemRle, 1);
    SetItem(pdev(), kItemJpegQuality, 0);
    SetItem(pdev(), kItemColorMode, colorMode);
    SetItem(pdev(), kItemImageAdjustMode, mode);
  }
  // A gray 24-bit band whose rows run through the given levels.
  SURFOBJ* GrayBand(LONG w, LONG h, BYTE low, BYTE high) {
    return Bitmap(BMF_24BPP, w, h, true, [=](LONG, LONG y) {
      // The level runs linearly from low on row 0 to high on the last row. For h 4, low 50, high
      // 80 the rows are 50, 60, 70, 80. A one-row band takes low, which avoids dividing by zero.
      // Multiplying by 0x010101 copies the level into all three channels, giving gray.
      const ULONG v = h > 1 ? low + ULONG(high - low) * ULONG(y) / ULONG(h - 1) : low;
      return v * 0x010101u;
    });
  }
  BOOL Stretch(SURFOBJ* src, RECTL dest, CLIPOBJ* clip = nullptr) {
    // The whole source maps onto dest, so a band of the same size as dest is not scaled.
    RECTL from{0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
    return DrvStretchBlt(&device_, src, nullptr, clip, nullptr, nullptr, nullptr, &dest, &from, nullptr, 0);
  }
  BOOL Copy(SURFOBJ* src, RECTL dest) {
    POINTL origin{0, 0};
    // ROP4 0xCCCC copies the source.
    return DrvBitBlt(&device_, src, nullptr, nullptr, nullptr, &dest, &origin, nullptr, nullptr, nullptr, 0xCCCC);
  }
  // Another drawing: a white fill.
  BOOL Fill() {
    RECTL r{0, 0, 1, 1};
    // ROP4 0xFFFF paints white with no source. It is a drawing other than a band, so it flushes
    // the queue.
    return DrvBitBlt(&device_, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, nullptr, nullptr, 0xFFFF);
  }
  AdjustLibrary aux_;
};

TEST_F(BandMergeTest, BandsOfOnePicturePrintTogetherAdjustedAtTheNextDrawing) {
  // Three bands of one gray picture: together they run from 50 to 150.
  SURFOBJ* a = GrayBand(8, 4, 50, 80);
  SURFOBJ* b = GrayBand(8, 4, 90, 120);
  SURFOBJ* c = GrayBand(8, 4, 130, 150);
  for (int band = 0; band < 3; ++band) {
    // The bands are stacked 4 rows apart from y 100, as the parts of one picture would be.
    ASSERT_TRUE(Stretch(band == 0 ? a : band == 1 ? b : c, RECTL{100, 100 + 4 * band, 108, 104 + 4 * band}));
  }
  EXPECT_EQ(QueuedImageCount(pdev()), 3u);
  // Queuing alone calls nothing in the library; all the work waits for the flush.
  EXPECT_EQ(aux_.Calls(), "");
  ASSERT_TRUE(Fill());
  EXPECT_EQ(QueuedImageCount(pdev()), 0u);
  // All bands are analysed before prepare, and prepare runs before any apply; the adjustment is
  // computed over the batch, not per band.
  EXPECT_EQ(aux_.Calls(),
            "open\nmode 3\nanalyze 8x4\nanalyze 8x4\nanalyze 8x4\nprepare\n"
            "apply 8x4\napply 8x4\napply 8x4\nclose\n");
  // A second picture on the same PDEV: the library's handle is used again.
  aux_.Reset();
  ASSERT_TRUE(Stretch(a, RECTL{0, 0, 8, 4}));
  ASSERT_TRUE(Fill());
  EXPECT_EQ(aux_.Calls(), "mode 3\nanalyze 8x4\nprepare\napply 8x4\nclose\n");

  xl::Stream s = Page();
  xl::Operators ops = s.Pages().at(0).body;
  ASSERT_EQ(ops.Count("BeginImage"), 4u);
  // The bands print in order, before the fill that sent them, stretched to
  // the batch's range (mode 3 leaves 1 % at each end outside it).
  const DecodedImage first = DecodeImage(ops, 0), last = DecodeImage(ops, 2);
  EXPECT_LT(ops.Get("BeginImage", 2).offset, ops.Get("Rectangle", 0).offset);
  // 50, the darkest level of the batch, becomes black, and 150, its lightest (last row of band c),
  // becomes white.
  EXPECT_EQ(first.At(0, 0), 0x000000u);
  EXPECT_EQ(last.At(0, 3), 0xFFFFFFu);
  EXPECT_EQ(first.begin->Ints("DestinationSize"), (std::vector<int64_t>{8, 4}));
  // The third band is placed at its own destination top, y 108.
  EXPECT_EQ(ops.Get("SetCursor", 2).Ints("Point"), (std::vector<int64_t>{100, 108}));
}

TEST_F(BandMergeTest, WhichBandsFormOneBatch) {
  struct Band {
    char call;  // 's' DrvStretchBlt, 'b' DrvBitBlt
    LONG w, h;
    ULONG format;
  };
  struct Case {
    const char* name;
    WORD mode;
    WORD colorMode;
    std::vector<Band> bands;
    std::vector<int> batches;
  };
  // A band joins the batch while its width or height matches a band already in it, and the call
  // and format match too. In "back to the first width", the 8x5 band matches only the first band's
  // width, yet it joins. A 24-bit band after an indexed one starts a new batch.
  const Case cases[] = {
      {"equal widths", 3, 2, {{'s', 8, 4, BMF_24BPP}, {'s', 8, 6, BMF_24BPP}, {'s', 8, 2, BMF_24BPP}}, {3}},
      {"equal heights", 3, 2, {{'s', 8, 4, BMF_24BPP}, {'s', 6, 4, BMF_24BPP}}, {2}},
      {"back to the first width", 3, 2, {{'s', 8, 4, BMF_24BPP}, {'s', 6, 4, BMF_24BPP}, {'s', 8, 5, BMF_24BPP}}, {3}},
      {"neither width nor height goes on", 3, 2, {{'s', 8, 4, BMF_24BPP}, {'s', 8, 3, BMF_24BPP}, {'s', 5, 2, BMF_24BPP}},
       {2, 1}},
      {"another call", 3, 2, {{'s', 8, 4, BMF_24BPP}, {'b', 8, 4, BMF_24BPP}}, {1, 1}},
      {"another format", 3, 2, {{'s', 8, 4, BMF_24BPP}, {'s', 8, 4, BMF_32BPP}}, {1, 1}},
      {"an indexed band between", 3, 2, {{'s', 8, 4, BMF_24BPP}, {'s', 8, 4, BMF_8BPP}, {'s', 8, 4, BMF_24BPP}},
       {1, 1}},
      {"adjustment off", 0, 2, {{'s', 8, 4, BMF_24BPP}, {'s', 8, 4, BMF_24BPP}}, {}},
      {"grayscale", 3, 1, {{'s', 8, 4, BMF_24BPP}, {'s', 8, 4, BMF_24BPP}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(c.mode, c.colorMode);
    aux_.Reset();
    LONG y = 0;
    for (const Band& band : c.bands) {
      SURFOBJ* src = Bitmap(band.format, band.w, band.h, true, [](LONG x, LONG yy) { return ULONG(x * 20 + yy * 3); });
      // The 8-bit band needs a colour table; the others go through untranslated.
      XLATEOBJ* xlo = band.format == BMF_8BPP ? Xlate(gdi::XlateKind::kTable, std::vector<ULONG>(256, 0x808080))
                                              : Xlate(gdi::XlateKind::kIdentity);
      RECTL dest{0, y, band.w, y + band.h};
      RECTL from{0, 0, band.w, band.h};
      POINTL origin{0, 0};
      ASSERT_TRUE(band.call == 's'
                      ? DrvStretchBlt(&device_, src, nullptr, nullptr, xlo, nullptr, nullptr, &dest, &from, nullptr, 0)
                      : DrvBitBlt(&device_, src, nullptr, nullptr, xlo, &dest, &origin, nullptr, nullptr, nullptr,
                                  0xCCCC));
      // Adjustment mode 0 or colour mode 1 sends each band at once, so the library is never called
      // and the batches are empty.
      if (c.mode == 0 || c.colorMode == 1) {
        EXPECT_EQ(QueuedImageCount(pdev()), 0u);  // sent at once
      }
      y += band.h;
    }
    ASSERT_TRUE(Fill());
    EXPECT_EQ(aux_.Batches(), c.batches);
    xl::Stream s = Page();
    // However the bands are grouped, each one prints exactly once.
    EXPECT_EQ(s.Pages().at(0).body.Count("BeginImage"), c.bands.size());
  }
}

TEST_F(BandMergeTest, AnImageTheLibraryFailsOnPrintsUnadjustedAndTheRestGoOn) {
  SURFOBJ* a = GrayBand(4, 2, 50, 100);
  SURFOBJ* b = GrayBand(4, 2, 100, 150);
  ASSERT_TRUE(Stretch(a, RECTL{0, 0, 4, 2}));
  ASSERT_TRUE(Stretch(b, RECTL{0, 2, 4, 4}));
  // The failure is armed before Fill because the library is only called when the queue is flushed.
  aux_.Fail(kImgAdjApplyOrdinal, 1);
  ASSERT_TRUE(Fill());
  xl::Stream s = Page();
  xl::Operators ops = s.Pages().at(0).body;
  ASSERT_EQ(ops.Count("BeginImage"), 2u) << ops.Dump();
  // Band a row 0 keeps level 50. Band b row 1 is 150, the batch maximum, so it is white once
  // adjusted.
  EXPECT_EQ(DecodeImage(ops, 0).At(0, 0), 50u * 0x010101u);  // as it was
  EXPECT_EQ(DecodeImage(ops, 1).At(0, 1), 0xFFFFFFu);        // adjusted
}

TEST_F(BandMergeTest, WithoutTheLibrarysConsentTheBandsPrintUnadjusted) {
  struct Case {
    const char* name;
    WORD ordinal;
    const char* calls;
  };
  // A refused open ends the sequence without close. A refused mode or prepare still closes the
  // library.
  const Case cases[] = {
      {"data file refused", kImgAdjOpenOrdinal, "open\n"},
      {"mode refused", kImgAdjSetModeOrdinal, "open\nmode 3\nclose\n"},
      {"analysis refused", kImgAdjPrepareOrdinal, "open\nmode 3\nanalyze 4x2\nanalyze 4x2\nprepare\nclose\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SURFOBJ* a = GrayBand(4, 2, 50, 100);
    ASSERT_TRUE(Stretch(a, RECTL{0, 0, 4, 2}));
    ASSERT_TRUE(Stretch(a, RECTL{0, 2, 4, 4}));
    // Clears the previous case's log, so Calls() holds only this flush.
    aux_.Reset();
    aux_.Fail(c.ordinal, 1);
    ASSERT_TRUE(Fill());
    EXPECT_EQ(aux_.Calls(), c.calls);
    xl::Stream s = Page();  // a new PDEV: the library is opened again
    xl::Operators ops = s.Pages().at(0).body;
    ASSERT_EQ(ops.Count("BeginImage"), 2u);
    // Band row 1 is level 100 and stays 100, unadjusted.
    EXPECT_EQ(DecodeImage(ops, 1).At(0, 1), 100u * 0x010101u);
    // The new PDEV from Page needs the same items for the next case.
    Configure(3);
  }
}

TEST_F(BandMergeTest, BandsKeepTheirClipsAndAComplexClipIsSentOnce) {
  SURFOBJ* band = GrayBand(8, 4, 60, 90);
  const RECTL surface{0, 0, 4960, 7016};
  // One rectangle clip, and one clip built from two separate rectangles, which makes it complex.
  CLIPOBJ* rect = gdi::CreateClip(gdi::Region::FromRect(0, 0, 6, 100), surface);
  CLIPOBJ* complex = gdi::CreateClip(gdi::Region::Combine(gdi::Region::FromRect(0, 0, 3, 100),
                                                          gdi::Region::FromRect(5, 0, 8, 100), gdi::Region::Op::kOr),
                                     surface);
  ASSERT_EQ(complex->iDComplexity, DC_COMPLEX);
  ASSERT_TRUE(Stretch(band, RECTL{0, 0, 8, 4}, rect));
  ASSERT_TRUE(Stretch(band, RECTL{0, 4, 8, 8}, complex));
  ASSERT_TRUE(Stretch(band, RECTL{0, 8, 8, 12}, complex));
  // The clips are deleted before the flush, so queued bands must print with clips held from when
  // they were queued.
  gdi::DeleteClip(rect);
  gdi::DeleteClip(complex);
  ASSERT_TRUE(Fill());
  xl::Stream s = Page();
  xl::Operators ops = s.Pages().at(0).body;
  ASSERT_EQ(ops.Count("BeginImage"), 3u);
  ASSERT_EQ(ops.Count("SetClipRectangle"), 1u);
  EXPECT_EQ(ops.Get("SetClipRectangle").Ints("BoundingBox"), (std::vector<int64_t>{0, 0, 6, 100}));
  EXPECT_LT(ops.Get("SetClipRectangle", 0).offset, ops.Get("BeginImage", 0).offset);
  // The second and third bands share the complex clip, so it is sent once, before the second
  // image.
  EXPECT_EQ(ops.Count("SetClipReplace"), 1u);
  EXPECT_LT(ops.Get("SetClipReplace", 0).offset, ops.Get("BeginImage", 1).offset);
}

// A full-page picture in bands at a high resolution would hold hundreds of
// megabytes; the queue sends what it holds once it reaches its budget.
TEST_F(BandMergeTest, TheQueueIsSentWhenItReachesItsBudget) {
  // 2048 × 2048 × 3 bytes is 12,582,912 bytes.
  const LONG w = 2048, h = 2048;  // 12 MiB converted
  std::vector<BYTE> row(size_t(w) * 3);
  std::fill(row.begin(), row.end(), BYTE(0x60));
  SURFOBJ band{};
  band.sizlBitmap = SIZEL{w, h};
  band.iBitmapFormat = BMF_24BPP;
  band.iType = STYPE_BITMAP;
  band.pvScan0 = row.data();
  // A delta of 0 makes one row buffer serve every row, so the test needs only 6 KiB of source.
  band.lDelta = 0;  // every row is the same memory
  const uint64_t bandBytes = uint64_t(w) * h * 3;
  // Ceiling division gives the fewest bands whose total bytes reach the budget.
  const size_t fit = size_t((kImageQueueBudget + bandBytes - 1) / bandBytes);  // bands that reach the budget
  for (size_t i = 0; i < fit; ++i) {
    ASSERT_TRUE(Stretch(&band, RECTL{0, LONG(i) * h, w, LONG(i + 1) * h}));
    EXPECT_LE(QueuedImageBytes(pdev()), kImageQueueBudget);
  }
  // The band that reached the budget sent the whole queue, itself included.
  EXPECT_EQ(QueuedImageCount(pdev()), 0u);
  ASSERT_TRUE(Stretch(&band, RECTL{0, LONG(fit) * h, w, LONG(fit + 1) * h}));
  EXPECT_EQ(QueuedImageCount(pdev()), 1u);
  ASSERT_TRUE(Fill());
  // The fit bands form one batch, and the band after them starts a new one.
  EXPECT_EQ(aux_.Batches(), (std::vector<int>{int(fit), 1}));
  xl::Stream s = Page();
  EXPECT_EQ(s.Pages().at(0).body.Count("BeginImage"), fit + 1);
}

TEST_F(BandMergeTest, BandsStillQueuedAtTheEndOfTheJobAreFreed) {
  SURFOBJ* band = GrayBand(8, 4, 60, 90);
  ASSERT_TRUE(Stretch(band, RECTL{0, 0, 8, 4}));
  ASSERT_EQ(QueuedImageCount(pdev()), 1u);
  // Counted after the band is queued, so the drop below shows its copy being freed.
  const long before = pxl::GlobalBlocksLive();
  Page();  // the PDEV ends without a page end
  EXPECT_LT(pxl::GlobalBlocksLive(), before);
}

}  // namespace
}  // namespace rendertest
