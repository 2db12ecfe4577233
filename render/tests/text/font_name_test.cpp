// The names of downloaded fonts over a run of batches: a batch in the same
// face, style and kind as the last one takes the name made for it, and any
// change of what a name is made from (face, style, simulation, kind, the
// size and width of glyph bitmaps, the ANSI code page) names the font
// afresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/code_page.h"
#include "text/glyph_text_fixture.h"

namespace rendertest {
namespace fontnames {

namespace xl = pxltest::pclxl;

inline constexpr char kDejaVuSansBoldFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr char kDejaVuCondensedFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";

// The font names of the page's SetFont operators, in order.
std::vector<std::string> SetFontNames(const xl::Operators& ops) {
  std::vector<std::string> names;
  for (size_t i = 0; i < ops.Count("SetFont"); ++i) names.push_back(ops.Get("SetFont", i).Text("FontName"));
  return names;
}

gdi::FontSpec Spec(const char* path, double ppem, FLONG simulations = 0) {
  gdi::FontSpec spec;
  spec.path = path;
  spec.ppem = ppem;
  spec.simulations = simulations;
  return spec;
}

class FontNameTest : public GlyphTextTest {
 protected:
  // An engine font that prints as downloaded outlines, or as glyph
  // bitmaps when `outline` is false.
  FONTOBJ* Font(const gdi::FontSpec& spec, bool outline) {
    FONTOBJ* font = Keep(gdi::CreateFontObject(spec));
    if (font && !outline) font->flFontType &= ~FO_TYPE_TRUETYPE;
    return font;
  }

  BOOL DrawTwo(FONTOBJ* font) { return Draw(font, {36, 37}); }
};

// Batches that change font each time: every one names its own font,
// whatever was named just before it. Outlines of a face share one font at
// every size; glyph bitmaps have one for each size and simulation.
TEST_F(FontNameTest, EachBatchNamesItsOwnFontWhateverCameBefore) {
  gdi::FontSpec wider = Spec(kDejaVuSansFile, 20), turned = Spec(kDejaVuSansFile, 20);
  wider.widthScale = 1.5;
  turned.angle = 90;
  FONTOBJ* regular = Font(Spec(kDejaVuSansFile, 20), true);
  FONTOBJ* bold = Font(Spec(kDejaVuSansBoldFile, 20), true);
  FONTOBJ* condensed = Font(Spec(kDejaVuCondensedFile, 20), true);
  FONTOBJ* regularLarger = Font(Spec(kDejaVuSansFile, 30), true);
  FONTOBJ* bitmap = Font(Spec(kDejaVuSansFile, 20), false);
  FONTOBJ* bitmapLarger = Font(Spec(kDejaVuSansFile, 30), false);
  FONTOBJ* bitmapBold = Font(Spec(kDejaVuSansFile, 20, FO_SIM_BOLD), false);
  FONTOBJ* bitmapWider = Font(wider, false);
  FONTOBJ* bitmapTurned = Font(turned, false);
  for (FONTOBJ* f : {regular, bold, condensed, regularLarger, bitmap, bitmapLarger, bitmapBold, bitmapWider,
                     bitmapTurned}) {
    ASSERT_NE(f, nullptr);
  }
  for (FONTOBJ* f : {regular, bold, regular, condensed, bitmap, bitmapLarger, bitmapBold, bitmap, bitmapWider, bitmap,
                     bitmapTurned, regularLarger}) {
    ASSERT_TRUE(DrawTwo(f));
  }
  const xl::Operators ops = Finish();
  const std::string bitmap20 = "DejaVu Sans:41A00000:0000:3F800000:BM";
  EXPECT_EQ(SetFontNames(ops), (std::vector<std::string>{
                                   "DejaVu Sans:OL",
                                   "DejaVu Sans:OL:B",
                                   "DejaVu Sans:OL",
                                   "DejaVu Sans Condensed:OL",
                                   bitmap20,
                                   "DejaVu Sans:41F00000:0000:3F800000:BM",
                                   bitmap20 + ":B",
                                   bitmap20,
                                   "DejaVu Sans:41A00000:0000:3FC00000:BM",
                                   bitmap20,
                                   "DejaVu Sans:41A00000:005A:3F800000:BM",
                                   "DejaVu Sans:OL",
                               }));
  EXPECT_EQ(ops.Count("BeginFontHeader"), 8u);
}

// The name of a face the ANSI code page cannot hold ends in a hash; after a
// change of code page the same face is named for the page now in force.
TEST_F(FontNameTest, ACodePageChangeNamesTheFaceAfresh) {
  gdi::FontSpec spec = Spec(kDejaVuSansFile, 20);
  spec.faceName = u"Caf\u00E9 Sans";
  FONTOBJ* cafe = Font(spec, false);
  ASSERT_NE(cafe, nullptr);
  ASSERT_TRUE(DrawTwo(cafe));
  {
    pxl::ScopedAnsiCodePage page(932);  // no "é" in it
    ASSERT_TRUE(DrawTwo(cafe));
  }
  ASSERT_TRUE(DrawTwo(cafe));
  const std::vector<std::string> names = SetFontNames(Finish());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "Caf\xE9 Sans:41A00000:0000:3F800000:BM");
  EXPECT_NE(names[1].find('~'), std::string::npos) << names[1];
  EXPECT_EQ(names[2], names[0]);
}

// The face name is converted once for a run of batches in one font, and
// again when another font comes between them.
TEST_F(FontNameTest, ARunOfBatchesInOneFontConvertsItsNameOnce) {
  FONTOBJ* regular = Font(Spec(kDejaVuSansFile, 20), true);
  FONTOBJ* bold = Font(Spec(kDejaVuSansBoldFile, 20), true);
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(bold, nullptr);
  const unsigned long before = pxl::WideToMultiByteCalls();
  ASSERT_TRUE(DrawTwo(regular));
  const unsigned long once = pxl::WideToMultiByteCalls() - before;
  EXPECT_GT(once, 0u);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(DrawTwo(regular));
  EXPECT_EQ(pxl::WideToMultiByteCalls() - before, once);
  ASSERT_TRUE(DrawTwo(bold));
  ASSERT_TRUE(DrawTwo(regular));
  EXPECT_EQ(pxl::WideToMultiByteCalls() - before, 3 * once);
  EXPECT_EQ(SetFontNames(Finish()),
            (std::vector<std::string>{"DejaVu Sans:OL", "DejaVu Sans:OL:B", "DejaVu Sans:OL"}));
}

}  // namespace fontnames
}  // namespace rendertest
