// Faces built to be damaged or hostile, printed through the driver's text
// call: composites nested to a million references cost what their distinct
// glyphs cost, a face the printer cannot be sent falls back to the
// engine's bitmaps, a face the engine cannot draw either fails its text
// with the reason, and strings longer than one Text operator holds are
// split.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/truetype_builder.h"
#include "text/glyph_text_fixture.h"

namespace rendertest {
namespace {

namespace xl = pxltest::pclxl;
using pxltest::Composite;
using pxltest::Square;
using pxltest::TrueTypeFace;

// Glyphs 0-1 squares; 2 a composite of glyph 1 a hundred times, 3 of glyph
// 2 a hundred times, 4 of glyph 3 a hundred times (a million squares in
// 3 KB of glyphs); 5 of glyphs 1 and 2; 6 empty; 7 of glyph 6 five
// thousand times.
TrueTypeFace NestedComposites() {
  TrueTypeFace face;
  face.glyphs = {Square(),
                 Square(),
                 Composite(std::vector<uint16_t>(100, 1)),
                 Composite(std::vector<uint16_t>(100, 2)),
                 Composite(std::vector<uint16_t>(100, 3)),
                 Composite({1, 2}),
                 {},
                 Composite(std::vector<uint16_t>(5000, 6))};
  return face;
}

class DamagedFaceTest : public GlyphTextTest {
 protected:
  // An engine font of the face's file; `faceName` names it as GDI would.
  FONTOBJ* Font(const TrueTypeFace& face, const std::u16string& faceName = u"") {
    const std::string path = state_.path() + "/face" + std::to_string(fonts_.size()) + ".ttf";
    const pxltest::FontBytes bytes = face.Build();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return Keep(EngineFont(path, 40, faceName));
  }

  // The glyph ids of the outline characters sent, in order.
  static std::vector<int> SentGlyphs(const xl::Operators& ops) {
    std::vector<int> ids;
    for (const xl::Operator* op : ops.FindAll("ReadChar")) {
      const std::vector<uint8_t>& c = *op->data;
      if (c.size() >= 10 && c[0] == 1 && c[1] == 1) ids.push_back(c[8] << 8 | c[9]);
    }
    return ids;
  }
};

// Each component goes to the printer once for the font, however many
// references to it the glyphs make; a glyph whose expansion passes the
// bounds a rasteriser keeps (32767 points, 4096 references) is drawn as a
// bitmap instead.
TEST_F(DamagedFaceTest, NestedCompositesCostTheirDistinctGlyphs) {
  FONTOBJ* font = Font(NestedComposites());
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(Draw(font, {2}));     // a hundred references to glyph 1
  ASSERT_TRUE(Draw(font, {5, 1}));  // glyph 1 is on the printer as a component
  ASSERT_TRUE(Draw(font, {7}));     // five thousand references: bitmaps
  const xl::Operators ops = Finish();
  EXPECT_EQ(SentGlyphs(ops), (std::vector<int>{2, 1, 5, 2, 1})) << ops.Dump();
  ASSERT_EQ(ops.Count("SetFont"), 2u);  // the second batch's is the same
  EXPECT_EQ(ops.Get("SetFont", 0).Text("FontName"), "Test Face:OL");
  EXPECT_NE(ops.Get("SetFont", 1).Text("FontName").find(":BM"), std::string::npos);
  EXPECT_EQ(ops.Get("Text", 1).Ints("TextData"), (std::vector<int64_t>{1, 2}));
}

// A face whose glyph the printer cannot be sent and the engine cannot draw
// either fails its text, saying the face is damaged, and leaves the stream
// whole.
TEST_F(DamagedFaceTest, AFaceNeitherSentNorDrawnFailsItsTextWithTheReason) {
  struct Case {
    const char* what;
    TrueTypeFace face;
    HGLYPH glyph;
  };
  TrueTypeFace cycle = NestedComposites();
  cycle.glyphs.push_back(Composite({1, 8}));  // glyph 8, a part of itself
  TrueTypeFace none = NestedComposites();
  none.claimedGlyphs = 0;
  const Case cases[] = {
      {"a composite that contains itself", cycle, 8},
      {"a face that claims no glyphs", none, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FONTOBJ* font = Font(c.face);
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(Draw(font, {c.glyph}));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  }
  const xl::Operators ops = Finish();
  EXPECT_EQ(ops.Count("Text"), 0u);
  EXPECT_EQ(ops.Count("BeginChar"), ops.Count("EndChar"));
}

// A vertical face is checked as it is sent: the glyph its substitution
// gives must be readable too, else the batch goes out as bitmaps.
TEST_F(DamagedFaceTest, AVerticalFaceIsCheckedAfterItsSubstitution) {
  TrueTypeFace face = NestedComposites();
  // The "mort" pairs from byte 76: glyph 1 stands upright as glyph 9,
  // which is past the glyph data.
  pxltest::FontBytes mort(76, 0);
  for (uint32_t v : {1u, 9u, 0xFFFFu, 0u}) {
    mort.push_back(uint8_t(v >> 8));
    mort.push_back(uint8_t(v));
  }
  face.extra = {{"mort", mort}};
  face.claimedGlyphs = 10;
  FONTOBJ* font = Font(face, u"@Test Face");
  ASSERT_NE(font, nullptr);
  ASSERT_TRUE(Draw(font, {1, 2}));
  const xl::Operators ops = Finish();
  const std::string name = ops.Get("SetFont").Text("FontName");
  EXPECT_EQ(name.rfind("@Test Face:", 0), 0u) << name;
  EXPECT_NE(name.find(":BM"), std::string::npos) << name;
  EXPECT_EQ(ops.Count("ReadChar"), 2u);
}

// The engine may hand a whole string over at once: a batch of more glyphs
// than a Text operator's arrays hold goes out as several, each starting at
// its own first glyph.
TEST_F(DamagedFaceTest, ABatchLongerThanOneTextOperatorIsSplit) {
  FONTOBJ* font = Font(NestedComposites());
  ASSERT_NE(font, nullptr);
  std::vector<HGLYPH> glyphs(70000, 1);
  for (size_t i = 0; i < glyphs.size(); i += 3) glyphs[i] = 0;
  ASSERT_TRUE(Draw(font, glyphs));
  const xl::Operators ops = Finish();
  ASSERT_EQ(ops.Count("Text"), 2u) << ops.Counts().size();
  EXPECT_EQ(ops.Get("Text", 0).Ints("TextData").size(), 65535u);
  EXPECT_EQ(ops.Get("Text", 1).Ints("TextData").size(), 70000u - 65535u);
  EXPECT_EQ(ops.Get("Text", 0).Ints("XSpacingData").back(), 0);
  const std::vector<int64_t> codes = ops.Get("Text", 1).Ints("TextData");
  EXPECT_EQ(codes[0], 65535 % 3 == 0 ? 0 : 1);
  // The second run starts where glyph 65535 stands.
  const xl::Operator& cursor = ops.Get("SetCursor", 1);
  EXPECT_EQ(cursor.Attr("Point").Int(0), GlyphAt(65535).x);
  EXPECT_EQ(cursor.Attr("Point").Int(1), GlyphAt(65535).y);
}

// A glyph's outline is checked once a document: a batch of glyphs checked
// before takes no check, whether they passed or print as bitmaps, over a
// reset of the device context too, and another file of the same face is
// checked on its own. The document's end forgets the checks; the next
// document checks afresh and prints the same.
TEST_F(DamagedFaceTest, EachGlyphIsCheckedOnceADocument) {
  FONTOBJ* font = Font(NestedComposites());
  FONTOBJ* copy = Font(NestedComposites());
  ASSERT_NE(font, nullptr);
  ASSERT_NE(copy, nullptr);
  const auto printDocument = [&] {
    std::vector<DWORD> checks;
    const auto draw = [&](FONTOBJ* f, const std::vector<HGLYPH>& glyphs) {
      EXPECT_TRUE(Draw(f, glyphs));
      checks.push_back(pdev_->faceChecks.cGlyphChecks);
    };
    draw(font, {2, 5});
    draw(font, {5, 2, 1});
    draw(font, {7});  // five thousand references: bitmaps
    draw(font, {7, 1});
    EXPECT_TRUE(DrvSendPage(&so_));
    pdev_ = ResetPdev(pdev_, &so_, nullptr, [](PDEV*) {});
    EXPECT_TRUE(DrvStartPage(&so_));
    draw(font, {1, 2, 5});
    draw(copy, {2});
    EXPECT_EQ(checks, (std::vector<DWORD>{2, 3, 4, 4, 4, 5}));
    Finish();
    EXPECT_EQ(pdev_->faceChecks.pHead, nullptr);
    EXPECT_EQ(pdev_->faceChecks.cGlyphChecks, 0u);
    std::vector<std::string> fonts;
    for (const xl::Operator* op : job_.xl.ops().FindAll("SetFont")) fonts.push_back(op->Text("FontName"));
    return std::make_pair(SentGlyphs(job_.xl.ops()), fonts);
  };
  const auto first = printDocument();
  EXPECT_FALSE(first.first.empty());
  ASSERT_EQ(first.second.size(), 3u) << job_.xl.Dump();
  EXPECT_EQ(first.second[0], "Test Face:OL");
  EXPECT_NE(first.second[2].find(":BM"), std::string::npos);
  so_ = StartJob(pdev_);
  ASSERT_TRUE(DrvStartPage(&so_));
  EXPECT_EQ(printDocument(), first);
}

}  // namespace
}  // namespace rendertest
