// The downloaded-font list through direct driver calls with the engine's
// font objects: code tables that would overflow send the font afresh, and
// a failed glyph download leaves no code behind that names a missing glyph.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "text/glyph_text_fixture.h"
#include "text/text.h"

namespace rendertest {
namespace {

namespace xl = pxltest::pclxl;

class FontCacheTest : public GlyphTextTest {
 protected:
  void SetUp() override {
    GlyphTextTest::SetUp();
    font_ = Keep(EngineFont(kDejaVuSansFile, 20));
    ASSERT_NE(font_, nullptr);
  }

  BOOL Draw(const std::vector<HGLYPH>& glyphs) { return GlyphTextTest::Draw(font_, glyphs); }

  const DLFONT* Entry() const { return static_cast<const DLFONT*>(pdev_->dlFonts.pHead); }

  FONTOBJ* font_ = nullptr;
};

std::vector<HGLYPH> Range(HGLYPH first, size_t n) {
  std::vector<HGLYPH> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

// A bitmap font's separate code table is sized by its first batch; a later
// batch with new glyphs sends the font again instead of writing past it.
TEST_F(FontCacheTest, FullSeparateTableSendsTheFontAfresh) {
  font_->flFontType &= ~FO_TYPE_TRUETYPE;  // as bitmaps
  ASSERT_TRUE(Draw(Range(1, 1100)));
  ASSERT_NE(Entry(), nullptr);
  EXPECT_EQ(Entry()->wCapacity, 1100);
  EXPECT_EQ(Entry()->wUsed, 1100);
  ASSERT_TRUE(Draw(Range(1101, 5)));
  EXPECT_EQ(pdev_->dlFonts.cFonts, 1u);
  EXPECT_EQ(Entry()->wUsed, 5);
  const xl::Operators ops = Finish();
  EXPECT_EQ(ops.Count("BeginFontHeader"), 2u);
  // Removed once for the overflow and once at the page's end.
  EXPECT_EQ(ops.Count("RemoveFont"), 2u);
  EXPECT_LT(ops.Find("RemoveFont")->offset, ops.Find("BeginFontHeader", 1)->offset);
  EXPECT_EQ(ops.Get("Text", 1).Ints("TextData"), (std::vector<int64_t>{0, 1, 2, 3, 4}));
}

// A full separate table still prints the glyphs it has codes for: a batch
// of those alone needs no new font.
TEST_F(FontCacheTest, KnownGlyphsOfAFullSeparateTableKeepTheFont) {
  font_->flFontType &= ~FO_TYPE_TRUETYPE;
  ASSERT_TRUE(Draw(Range(1, 1100)));
  ASSERT_TRUE(Draw({5, 1, 1100, 5}));
  ASSERT_NE(Entry(), nullptr);
  EXPECT_EQ(Entry()->wUsed, 1100);
  const xl::Operators ops = Finish();
  EXPECT_EQ(ops.Count("BeginFontHeader"), 1u);
  EXPECT_EQ(ops.Count("ReadChar"), 1100u);
  EXPECT_EQ(ops.Get("Text", 1).Ints("TextData"), (std::vector<int64_t>{4, 0, 1099, 4}));
}

// Known and new glyphs mixed in a batch: the known keep their codes, each
// new one is sent once under the next code.
TEST_F(FontCacheTest, ABatchOfKnownAndNewGlyphsSendsOnlyTheNew) {
  ASSERT_TRUE(Draw({36, 37}));
  ASSERT_TRUE(Draw({36, 40, 37, 41, 40, 36}));
  const xl::Operators ops = Finish();
  EXPECT_EQ(ops.Count("ReadChar"), 4u);
  EXPECT_EQ(ops.Count("BeginChar"), 2u);
  EXPECT_EQ(ops.Get("Text", 1).Ints("TextData"), (std::vector<int64_t>{0, 2, 1, 3, 2, 0}));
}

// An outline batch of 1024 glyphs or more takes a table of the face's glyph
// count and keeps adding to it.
TEST_F(FontCacheTest, LargeOutlineBatchTakesATableOfTheGlyphCount) {
  ASSERT_TRUE(Draw(Range(1, 1030)));
  ASSERT_TRUE(Draw(Range(1031, 10)));
  ASSERT_NE(Entry(), nullptr);
  EXPECT_TRUE(Entry()->bExternal);
  EXPECT_GT(Entry()->wCapacity, 5000);
  EXPECT_EQ(Entry()->wUsed, 1040);
  const xl::Operators ops = Finish();
  EXPECT_EQ(ops.Count("BeginFontHeader"), 1u);
  EXPECT_EQ(ops.Get("Text", 1).Ints("TextData").front(), 1030);
}

// A glyph the engine cannot render fails the batch; the codes given out in
// it are taken back, so the next batch sends those glyphs again.
TEST_F(FontCacheTest, FailedGlyphDownloadTakesItsCodesBack) {
  font_->flFontType &= ~FO_TYPE_TRUETYPE;
  EXPECT_FALSE(Draw({36, 37, 0xFFF0}));
  ASSERT_NE(Entry(), nullptr);
  EXPECT_EQ(Entry()->wUsed, 0);
  ASSERT_TRUE(Draw({36, 37}));
  EXPECT_EQ(Entry()->wUsed, 2);
  const xl::Operators ops = Finish();
  EXPECT_EQ(ops.Get("Text").Ints("TextData"), (std::vector<int64_t>{0, 1}));
  // Glyph 36 went out in the failed bracket and again in the good one.
  EXPECT_EQ(ops.Count("ReadChar"), 4u);
}

// Batches of a string the driver enumerates move the text on by each
// batch's count and share one font.
TEST_F(FontCacheTest, EnumeratedBatchesShareTheFont) {
  gdi::StringSpec spec;
  spec.text = u"Batches";
  for (size_t i = 0; i < spec.text.size(); ++i) spec.positions.push_back({LONG(100 + 30 * i), 500});
  spec.batch = 3;
  spec.accel = SO_HORIZONTAL;
  STROBJ* so = gdi::CreateStringObject(font_, spec);
  BRUSHOBJ fore{};
  ASSERT_TRUE(DrvTextOut(&so_, so, font_, nullptr, nullptr, nullptr, &fore, nullptr, nullptr, 0x0D0D));
  gdi::DeleteStringObject(so);
  const xl::Operators ops = Finish();
  EXPECT_EQ(ops.Count("Text"), 3u);
  EXPECT_EQ(ops.Count("BeginFontHeader"), 1u);
  EXPECT_EQ(ops.Get("Text", 0).Ints("TextData"), (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(ops.Get("Text", 1).Ints("TextData"), (std::vector<int64_t>{3, 4, 5}));  // "che"
  EXPECT_EQ(ops.Get("Text", 2).Ints("TextData"), (std::vector<int64_t>{6}));        // "s"
  EXPECT_EQ(ops.Get("Text", 0).Ints("XSpacingData"), (std::vector<int64_t>{30, 30, 0}));
}

}  // namespace
}  // namespace rendertest
