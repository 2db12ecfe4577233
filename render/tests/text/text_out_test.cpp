// Text through the front end on the sample printer: the face is sent as a
// downloaded TrueType font once per page, then named by SetFont with Text
// of the codes it was given; faces that cannot be sent go out as bitmaps.
#include <fstream>
#include <iterator>
#include <string>

#include "draw/draw_fixture.h"
#include "fonts/truetype_file.h"
#include "gdi/dc_text.h"
#include "gdi/engine_text.h"

namespace rendertest {
namespace {

// The same DejaVu Sans file the driver is expected to read, so the test can compare the bytes it
// sent with the bytes on disk.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The whole file as raw bytes; a path that cannot be opened gives an empty string, which makes the
// ReadTrueTypeFile assertion below fail rather than crash.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A negative lfHeight asks GDI for that character height instead of the cell height. Escapement is
// in tenths of a degree (900 turns the baseline 90 degrees), and orientation follows it so the
// glyphs turn with the baseline.
LOGFONTW Font(const std::u16string& face, LONG height, LONG escapement = 0, LONG weight = 400, BYTE italic = 0) {
  LOGFONTW lf{};
  lf.lfHeight = -height;
  lf.lfEscapement = escapement;
  lf.lfOrientation = escapement;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  // The copy is capped at LF_FACESIZE - 1 characters so the zero-filled array always keeps a
  // terminator after the face name.
  face.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), std::min<size_t>(face.size(), LF_FACESIZE - 1));
  return lf;
}

class TextTest : public DrawTest {
 protected:
  // The font stays selected for every later Text call until the next Select; its handle goes into
  // owned_, and the font it replaces is not kept.
  void Select(const LOGFONTW& lf) {
    HFONT f = CreateFontIndirectW(&lf);
    ASSERT_NE(f, nullptr);
    SelectObject(hdc_, f);
    owned_.push_back(f);
  }
  // The count is in UTF-16 units, which is what TextOutW expects for a wide string.
  void Text(int x, int y, const std::u16string& s) {
    ASSERT_TRUE(TextOutW(hdc_, x, y, reinterpret_cast<LPCWSTR>(s.data()), int(s.size())));
  }
};

TEST_F(TextTest, FaceIsDownloadedOnceThenNamedByCode) {
  Begin();
  SetBkMode(hdc_, TRANSPARENT);
  Select(Font(u"DejaVu Sans", 100));
  Text(300, 400, u"abca");
  Text(300, 600, u"cab!");
  const xl::Operators ops = FinishPage();
  EXPECT_EQ(ops.Count("BeginFontHeader"), 1u) << ops.Dump();
  EXPECT_EQ(ops.Count("EndFontHeader"), 1u);
  // Both runs bring new glyphs: one bracket each, one ReadChar per new glyph.
  EXPECT_EQ(ops.Count("BeginChar"), 2u);
  // Codes are given in order of first use on the page: "abca" sends a, b and c as 0, 1 and 2, and
  // "cab!" sends only '!' as 3, so there are four ReadChar operators in all.
  EXPECT_EQ(ops.Count("ReadChar"), 4u);
  const auto& first = ops.Get("Text", 0);
  const auto& second = ops.Get("Text", 1);
  EXPECT_EQ(first.Ints("TextData"), (std::vector<int64_t>{0, 1, 2, 0}));
  EXPECT_EQ(second.Ints("TextData"), (std::vector<int64_t>{2, 0, 1, 3}));
  EXPECT_TRUE(first.Has("XSpacingData"));
  EXPECT_FALSE(first.Has("YSpacingData"));
  // The last glyph of a run has nothing after it, so its advance is sent as 0.
  EXPECT_EQ(first.Ints("XSpacingData").back(), 0);
  EXPECT_EQ(ops.Get("SetFont").Text("FontName"), "DejaVu Sans:OL");
  EXPECT_EQ(ops.Get("SetFont").Int("SymbolSet"), 590);

  // The header carries the source's "head" table and each glyph its
  // "glyf" bytes as the file holds them.
  const std::string file = ReadFile(kDejaVu);
  TTFILE tt;
  ASSERT_EQ(ReadTrueTypeFile(reinterpret_cast<const BYTE*>(file.data()), DWORD(file.size()), u"DejaVu Sans", &tt), 0);
  const BYTE* head;
  DWORD headLength;
  ASSERT_EQ(FindTable(&tt, TtTag("head"), &head, &headLength), 0);
  const std::vector<uint8_t>& header = *ops.Get("ReadFontHeader").data;
  EXPECT_EQ(header[4], 1);  // TrueType scaling
  EXPECT_NE(std::search(header.begin(), header.end(), head, head + headLength), header.end());
  const std::vector<uint8_t>& glyph = *ops.Get("ReadChar").data;
  const BYTE* data;
  DWORD length;
  // A ReadChar payload has a 10-byte prefix with the glyph id big-endian in bytes 8 and 9,
  // followed by the glyph's outline bytes.
  ASSERT_EQ(ReadGlyphData(&tt, WORD(glyph[8] << 8 | glyph[9]), &data, &length), 0);
  ASSERT_EQ(glyph.size(), 10 + length);
  EXPECT_TRUE(std::equal(data, data + length, glyph.begin() + 10));
}

TEST_F(TextTest, NextPageSendsTheFontAgain) {
  Begin();
  Select(Font(u"DejaVu Sans", 80));
  Text(300, 400, u"Hi");
  NextPage();
  Text(300, 400, u"Hi");
  Finish();
  // Each page downloads the font again, so codes start again at 0 and "Hi" is {0, 1} on both
  // pages.
  for (size_t page = 0; page < 2; ++page) {
    const xl::Operators ops = Page(page);
    EXPECT_EQ(ops.Count("BeginFontHeader"), 1u) << page;
    EXPECT_EQ(ops.Get("Text").Ints("TextData"), (std::vector<int64_t>{0, 1}));
  }
}

struct RunCase {
  const char* name;
  std::u16string face;
  LONG escapement;
  LONG weight;
  BYTE italic;
  int angle;
  double bold;
  double shear;
  const char* fontName;
};

class TextRunTest : public TextTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(TextRunTest, TextStateOfTheRun) {
  const RunCase& c = GetParam();
  Begin();
  Select(Font(c.face, 120, c.escapement, c.weight, c.italic));
  Text(1000, 1000, u"Angle");
  const xl::Operators ops = FinishPage();
  EXPECT_EQ(ops.Get("SetCharAngle").Int("CharAngle"), c.angle) << ops.Dump();
  EXPECT_NEAR(ops.Get("SetCharBoldValue").Real("CharBoldValue"), c.bold, 1e-6);
  EXPECT_NEAR(ops.Get("SetCharShear").Attr("CharShear").Reals()[0], c.shear, 1e-3);
  EXPECT_EQ(ops.Get("SetFont").Text("FontName"), c.fontName);
  // A 120-pixel request must come out within one unit of 120, whatever the angle or the
  // simulation.
  const auto size = ops.Get("SetFont").Real("CharSize");
  EXPECT_NEAR(size, 120, 1.0);
}

// Angles are rounded to the nearest degree: 30 degrees print at 30, not 29.
INSTANTIATE_TEST_SUITE_P(
    Runs, TextRunTest,
    ::testing::Values(RunCase{"upright", u"DejaVu Sans", 0, 400, 0, 0, 0, 0, "DejaVu Sans:OL"},
                      RunCase{"quarter", u"DejaVu Sans", 900, 400, 0, 90, 0, 0, "DejaVu Sans:OL"},
                      RunCase{"thirty", u"DejaVu Sans", 300, 400, 0, 30, 0, 0, "DejaVu Sans:OL"},
                      RunCase{"bold_face", u"DejaVu Sans", 0, 700, 0, 0, 0, 0, "DejaVu Sans:OL:B"},
                      RunCase{"italic_face", u"Liberation Serif", 0, 400, 1, 0, 0, 0, "Liberation Serif:OL:I"},
                      RunCase{"bold_mono", u"DejaVu Sans Mono", 450, 700, 0, 45, 0, 0, "DejaVu Sans Mono:OL:B"},
                      RunCase{"bold_simulated", u"DejaVu Math TeX Gyre", 0, 700, 0, 0, 0.015, 0,
                              "DejaVu Math TeX Gyre:OL"},
                      RunCase{"italic_simulated", u"DejaVu Math TeX Gyre", 0, 400, 1, 0, 0, 0.3162,
                              "DejaVu Math TeX Gyre:OL"},
                      RunCase{"serif", u"Liberation Serif", 1800, 400, 0, 180, 0, 0, "Liberation Serif:OL"}),
    [](const auto& info) { return std::string(info.param.name); });

// A document that alternates two faces at two sizes over three pages opens
// each face's file once (the font engine keeps it for the document), and
// lets both go when the document ends.
TEST_F(TextTest, EachFaceIsOpenedOncePerDocumentHoweverOftenItIsSelected) {
  // Both counters are read as differences from their starting values, so faces opened before this
  // test are not counted.
  const size_t opened = gdi::FaceFilesOpened(), live = gdi::LiveFaceFiles();
  Begin();
  for (int page = 0; page < 3; ++page) {
    if (page > 0) NextPage();
    for (int line = 0; line < 4; ++line) {
      Select(Font(line % 2 ? u"Liberation Serif" : u"DejaVu Sans", line < 2 ? 80 : 120));
      Text(300, 400 + 200 * line, u"Line");
    }
  }
  EXPECT_EQ(gdi::FaceFilesOpened() - opened, 2u);
  EXPECT_EQ(gdi::LiveFaceFiles() - live, 2u);
  EXPECT_GT(EndPage(hdc_), 0);
  EXPECT_GT(EndDoc(hdc_), 0);
  EXPECT_EQ(gdi::LiveFaceFiles(), live) << "released with the document";
  // The next document opens them again.
  DOCINFOW doc{sizeof(DOCINFOW), u"Second", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(hdc_, &doc), 0);
  ASSERT_GT(StartPage(hdc_), 0);
  // The DC still has the last font selected (Liberation Serif at 120), so drawing in the new
  // document opens that one file again: 2 + 1 = 3.
  Text(300, 400, u"Again");
  EXPECT_EQ(gdi::FaceFilesOpened() - opened, 3u);
  // Aborting the second document releases its face as well, so the live count goes back to the
  // starting value.
  EXPECT_EQ(AbortDoc(hdc_), 1);
  EXPECT_EQ(gdi::LiveFaceFiles(), live);
}

TEST_F(TextTest, FaceOfTheOtherOutlineFlavourPrintsAsBitmaps) {
  Begin();
  // The reader refuses this face's outline flavour, so its glyphs go out as bitmaps. That shows in
  // the ":BM" name and in header byte 4 being 254 rather than the 1 used for TrueType scaling.
  Select(Font(u"Nimbus Sans", 100));
  Text(300, 400, u"Bitmap");
  const xl::Operators ops = FinishPage();
  const std::string name = ops.Get("SetFont").Text("FontName");
  EXPECT_NE(name.find(":BM"), std::string::npos) << name;
  EXPECT_EQ(ops.Get("SetFont").Int("SymbolSet"), 309);
  EXPECT_EQ((*ops.Get("ReadFontHeader").data)[4], 254);
  EXPECT_EQ(ops.Get("SetCharAngle").Int("CharAngle"), 0);
  EXPECT_EQ(ops.Count("ReadChar"), 6u);  // "Bitmap": six distinct glyphs
  const std::vector<uint8_t>& c = *ops.Get("ReadChar").data;
  // Width and height are big-endian at bytes 6 to 9, and each row is padded to whole bytes. For
  // example, w = 13 and h = 20 give 2 bytes a row, so the size is 10 + 40 = 50.
  const size_t w = c[6] << 8 | c[7], h = c[8] << 8 | c[9];
  EXPECT_EQ(c.size(), 10 + (w + 7) / 8 * h);
}

TEST_F(TextTest, SpacingArraysFollowTheGivenAdvances) {
  Begin();
  const INT dx[] = {60, 60, 60, 60};
  const std::u16string s = u"iiii";
  Select(Font(u"DejaVu Sans", 100));
  // Each explicit advance of 60 is sent as given, except the last one, which becomes 0 because
  // nothing follows it.
  ASSERT_TRUE(ExtTextOutW(hdc_, 100, 200, 0, nullptr, reinterpret_cast<LPCWSTR>(s.data()), 4, dx));
  const std::u16string one = u"x";
  // With no dx array, a single glyph still gets a spacing array of one zero, and there is still no
  // Y spacing.
  ASSERT_TRUE(ExtTextOutW(hdc_, 100, 400, 0, nullptr, reinterpret_cast<LPCWSTR>(one.data()), 1, nullptr));
  const xl::Operators ops = FinishPage();
  EXPECT_EQ(ops.Get("Text", 0).Ints("XSpacingData"), (std::vector<int64_t>{60, 60, 60, 0}));
  EXPECT_EQ(ops.Get("Text", 1).Ints("XSpacingData"), (std::vector<int64_t>{0}));
  EXPECT_FALSE(ops.Get("Text", 1).Has("YSpacingData"));
}

TEST_F(TextTest, GlyphIndexTextSendsThoseGlyphs) {
  Begin();
  Select(Font(u"DejaVu Sans", 100));
  const std::u16string glyphs = {u'\x0024', u'\x0025', u'\x0024'};
  // With ETO_GLYPH_INDEX the values are glyph ids rather than characters; 0x24, 0x25, 0x24 are
  // coded 0, 1, 0 by first use.
  ASSERT_TRUE(ExtTextOutW(hdc_, 100, 200, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(glyphs.data()), 3,
                          nullptr));
  const xl::Operators ops = FinishPage();
  EXPECT_EQ(ops.Get("Text").Ints("TextData"), (std::vector<int64_t>{0, 1, 0}));
  const auto& c = *ops.Get("ReadChar").data;
  // The first downloaded character carries the glyph id that was drawn, not its code on the page.
  EXPECT_EQ(c[8] << 8 | c[9], 0x24);
}

}  // namespace
}  // namespace rendertest
