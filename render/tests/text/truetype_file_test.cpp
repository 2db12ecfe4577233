// The TrueType reader on real faces and on damaged copies of them: a file
// that lies about its tables is refused, never read outside its bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fonts/truetype_file.h"
#include "kernel/code_page.h"
#include "testing/truetype_builder.h"
#include "text/text.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Load(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

const Bytes& Sans() {
  static const Bytes b = Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  return b;
}
const Bytes& Serif() {
  static const Bytes b = Load("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
  return b;
}

void Put32(BYTE* p, DWORD v) {
  p[0] = BYTE(v >> 24), p[1] = BYTE(v >> 16), p[2] = BYTE(v >> 8), p[3] = BYTE(v);
}
void Put16(BYTE* p, WORD v) { p[0] = BYTE(v >> 8), p[1] = BYTE(v); }

// The directory record of a table in a single-face file.
BYTE* Record(Bytes& f, DWORD tag) {
  const WORD n = ReadU16(&f[4]);
  for (WORD i = 0; i < n; ++i) {
    if (ReadU32(&f[12 + i * 16]) == tag) return &f[12 + i * 16];
  }
  return nullptr;
}

int Open(const Bytes& f, const char16_t* face, TTFILE* tt) {
  return ReadTrueTypeFile(f.data(), DWORD(f.size()), reinterpret_cast<const WCHAR*>(face), tt);
}

// A collection of two faces; each member's table offsets count from the
// start of the collection.
Bytes Collection(const Bytes& a, const Bytes& b) {
  const DWORD head = 20, second = head + DWORD((a.size() + 3) & ~size_t(3));
  Bytes out(head, 0);
  std::memcpy(out.data(), "ttcf", 4);
  Put32(&out[4], 0x00010000);
  Put32(&out[8], 2);
  Put32(&out[12], head);
  Put32(&out[16], second);
  for (auto [face, base] : {std::pair{&a, head}, std::pair{&b, second}}) {
    Bytes copy = *face;
    for (WORD i = 0; i < ReadU16(&copy[4]); ++i) Put32(&copy[12 + i * 16 + 8], ReadU32(&copy[12 + i * 16 + 8]) + base);
    out.resize(base);
    out.insert(out.end(), copy.begin(), copy.end());
  }
  return out;
}

TEST(TrueTypeFile, ReadsTheFacesCountsAndTables) {
  TTFILE tt;
  ASSERT_EQ(Open(Sans(), u"DejaVu Sans", &tt), 0);
  EXPECT_GT(tt.wNumGlyphs, 5000);
  EXPECT_EQ(tt.dwVersion, 0x00010000u);
  const BYTE* p;
  DWORD n;
  for (DWORD tag : {TtTag("loca"), TtTag("glyf"), TtTag("hmtx"), TtTag("head"), TtTag("maxp")}) {
    EXPECT_EQ(FindTable(&tt, tag, &p, &n), 0);
  }
  EXPECT_EQ(FindTable(&tt, TtTag("gdir"), &p, &n), -1);
  EXPECT_EQ(p, nullptr);
}

TEST(TrueTypeFile, DamagedFilesAreRefused) {
  struct Case {
    const char* what;
    void (*damage)(Bytes&);
  };
  const Case cases[] = {
      {"cut short", [](Bytes& f) { f.resize(f.size() / 2); }},
      {"directory past the end", [](Bytes& f) { Put16(&f[4], 0x7FFF); }},
      {"table past the end", [](Bytes& f) { Put32(Record(f, TtTag("glyf")) + 12, DWORD(f.size())); }},
      {"table offset past the end", [](Bytes& f) { Put32(Record(f, TtTag("hmtx")) + 8, 0xFFFFFFF0u); }},
      {"maxp too short", [](Bytes& f) { Put32(Record(f, TtTag("maxp")) + 12, 4); }},
      {"no loca", [](Bytes& f) { Put32(Record(f, TtTag("loca")), TtTag("locx")); }},
      {"no glyf", [](Bytes& f) { Put32(Record(f, TtTag("glyf")), TtTag("glyx")); }},
      {"no hmtx", [](Bytes& f) { Put32(Record(f, TtTag("hmtx")), TtTag("hmtz")); }},
  };
  for (const Case& c : cases) {
    Bytes f = Sans();
    c.damage(f);
    TTFILE tt;
    EXPECT_EQ(Open(f, u"DejaVu Sans", &tt), -1) << c.what;
  }
}

TEST(TrueTypeFile, OtherOutlineFlavourIsRefused) {
  const Bytes f = Load("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  ASSERT_FALSE(f.empty());
  TTFILE tt;
  EXPECT_EQ(Open(f, u"Nimbus Sans", &tt), -1);
}

TEST(TrueTypeFile, CollectionMemberIsChosenByItsWholeFullName) {
  const Bytes ttc = Collection(Sans(), Serif());
  TTFILE tt;
  ASSERT_EQ(Open(ttc, u"DejaVu Serif", &tt), 0);
  EXPECT_EQ(tt.dwVersion, TtTag("ttcf"));
  EXPECT_EQ(tt.pDirectory, ttc.data() + 20 + ((Sans().size() + 3) & ~size_t(3)));
  ASSERT_EQ(Open(ttc, u"@DejaVu Sans", &tt), 0);
  EXPECT_EQ(tt.pDirectory, ttc.data() + 20);
  EXPECT_EQ(Open(ttc, u"DejaVu Seri", &tt), -1);
  EXPECT_EQ(Open(ttc, u"DejaVu Serif Bold", &tt), -1);
  // A member count beyond the file.
  Bytes bad = ttc;
  Put32(&bad[8], 0x40000000);
  EXPECT_EQ(Open(bad, u"DejaVu Serif", &tt), -1);
}

// A composite glyph of the face and where its first component's id sits.
WORD FindComposite(const TTFILE& tt, DWORD* componentAt) {
  for (WORD g = 1; g < tt.wNumGlyphs; ++g) {
    const BYTE* data;
    DWORD length;
    if (ReadGlyphData(&tt, g, &data, &length) == 0 && IsCompositeGlyph(data, length)) {
      *componentAt = DWORD(data - tt.pFile) + 12;
      return g;
    }
  }
  return 0;
}

TEST(TrueTypeFile, CompositeThatContainsItselfIsUnreadable) {
  TTFILE tt;
  ASSERT_EQ(Open(Sans(), u"DejaVu Sans", &tt), 0);
  DWORD at = 0;
  const WORD composite = FindComposite(tt, &at);
  ASSERT_NE(composite, 0);
  EXPECT_TRUE(BatchReadable(&tt, 1, &composite));
  std::vector<WORD> parts;
  const BYTE* data;
  DWORD length;
  ASSERT_EQ(ReadGlyphData(&tt, composite, &data, &length), 0);
  ASSERT_EQ(ReadCompositeComponents(data, length, &parts), 0);
  EXPECT_EQ(parts[0], ReadU16(tt.pFile + at));

  Bytes f = Sans();
  Put16(&f[at], composite);
  ASSERT_EQ(Open(f, u"DejaVu Sans", &tt), 0);
  EXPECT_FALSE(BatchReadable(&tt, 1, &composite));
}

// Composites are followed as a rasteriser follows them, each reference as
// often as it is made: readable while their expansion keeps to 8 levels,
// 32767 points and 4096 references, without a glyph inside itself.
TEST(TrueTypeFile, CompositesAreReadableWithinTheBoundsOfTheirExpansion) {
  using pxltest::Composite;
  using pxltest::Square;
  pxltest::TrueTypeFace face;
  face.glyphs = {Square(), Square()};
  auto add = [&](pxltest::FontBytes glyph) {
    face.glyphs.push_back(std::move(glyph));
    return WORD(face.glyphs.size() - 1);
  };
  const WORD hundred = add(Composite(std::vector<uint16_t>(100, 1)));        // 400 points
  const WORD tenThousand = add(Composite(std::vector<uint16_t>(100, hundred)));
  const WORD million = add(Composite(std::vector<uint16_t>(100, tenThousand)));
  const WORD empty = add({});
  const WORD manyEmpty = add(Composite(std::vector<uint16_t>(5000, empty)));  // no points
  const WORD fewEmpty = add(Composite(std::vector<uint16_t>(4000, empty)));
  const WORD eightThousandPoints = add(Composite(std::vector<uint16_t>(20, hundred)));
  const WORD shared = add(Composite({1, hundred, 1}));
  WORD chain = 1;
  std::vector<WORD> levels;  // levels[k]: composites nested k + 1 deep
  for (int k = 0; k < 9; ++k) levels.push_back(chain = add(Composite({chain})));
  const WORD selfPart = WORD(face.glyphs.size());
  add(Composite({1, selfPart}));
  const WORD loopA = WORD(face.glyphs.size()), loopB = WORD(loopA + 1);
  add(Composite({loopB}));
  add(Composite({1, loopA}));
  const Bytes file = face.Build();
  TTFILE tt;
  ASSERT_EQ(Open(file, u"Test Face", &tt), 0);
  const struct {
    const char* what;
    WORD glyph;
    bool readable;
  } cases[] = {
      {"a simple glyph", 1, true},
      {"a hundred squares", hundred, true},
      {"ten thousand squares", tenThousand, false},
      {"a million squares", million, false},
      {"five thousand empty parts", manyEmpty, false},
      {"four thousand empty parts", fewEmpty, true},
      {"two thousand squares", eightThousandPoints, true},
      {"a part used twice beside a composite", shared, true},
      {"eight levels", levels[7], true},
      {"nine levels", levels[8], false},
      {"a part of itself", selfPart, false},
      {"a part of its own part", loopA, false},
  };
  for (const auto& c : cases) EXPECT_EQ(BatchReadable(&tt, 1, &c.glyph), c.readable) << c.what;
  // One glyph beyond the bounds makes the whole batch unreadable.
  const WORD batch[] = {1, hundred, million};
  EXPECT_FALSE(BatchReadable(&tt, 3, batch));
  EXPECT_TRUE(BatchReadable(&tt, 2, batch));
}

TEST(TrueTypeFile, GlyphEntriesOutsideTheirTablesAreUnreadable) {
  TTFILE tt;
  ASSERT_EQ(Open(Sans(), u"DejaVu Sans", &tt), 0);
  const BYTE* data;
  DWORD length;
  EXPECT_EQ(ReadGlyphData(&tt, tt.wNumGlyphs, &data, &length), -1);
  WORD advance;
  SHORT lsb;
  EXPECT_EQ(ReadHorizontalMetrics(&tt, tt.wNumGlyphs, &advance, &lsb), -1);
  // Glyph ids past the glyph count cannot be sent (the text path sends
  // them as the missing glyph, 0).
  const WORD past = tt.wNumGlyphs;
  EXPECT_FALSE(BatchReadable(&tt, 1, &past));

  // A glyph longer than the character data's 16-bit size can describe.
  Bytes f = Sans();
  const BYTE* loca;
  DWORD locaLength;
  ASSERT_EQ(FindTable(&tt, TtTag("loca"), &loca, &locaLength), 0);
  ASSERT_NE(tt.wLocFormat, 0);
  const DWORD locaAt = DWORD(loca - tt.pFile);
  const WORD glyph = 36;
  Put32(&f[locaAt + (glyph + 1) * 4], ReadU32(&f[locaAt + glyph * 4]) + 70000);
  ASSERT_EQ(Open(f, u"DejaVu Sans", &tt), 0);
  EXPECT_FALSE(BatchReadable(&tt, 1, &glyph));
  // An entry beyond "glyf".
  Put32(&f[locaAt + (glyph + 1) * 4], 0x7FFFFFFF);
  ASSERT_EQ(Open(f, u"DejaVu Sans", &tt), 0);
  EXPECT_EQ(ReadGlyphData(&tt, glyph, &data, &length), -1);
}

TEST(TrueTypeFile, FontHeaderWithoutFpgmHasFiveRecordsAndAZeroOne) {
  Bytes f = Sans();
  Put32(Record(f, TtTag("fpgm")), TtTag("fpgX"));
  TTFILE tt;
  ASSERT_EQ(Open(f, u"DejaVu Sans", &tt), 0);
  std::vector<BYTE> h;
  ASSERT_EQ(BuildTrueTypeFontHeader(&tt, 590, 1024, &h), 0);
  const BYTE* gt = h.data() + 14;
  const DWORD expected[] = {TtTag("cvt "), TtTag("gdir"), TtTag("head"), TtTag("maxp"), TtTag("prep"), 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ReadU32(gt + 12 + i * 16), expected[i]) << i;
  EXPECT_EQ(ReadU32(gt + 12 + 16 + 12), 0u);  // gdir: no data
  EXPECT_EQ(ReadU32(gt + 12 + 8), 108u);      // the first table right after the records
  EXPECT_EQ(ReadU16(gt + 4), 6);
  EXPECT_EQ(ReadU32(h.data() + 10) + 14 + 6, h.size());
  // Each record's checksum is the sum of the table's words as stored.
  for (int i = 0; i < 5; ++i) {
    const BYTE* r = gt + 12 + i * 16;
    if (ReadU32(r + 12) == 0) continue;
    EXPECT_EQ(ReadU32(r + 4), TableChecksum(gt + ReadU32(r + 8), ReadU32(r + 12))) << i;
  }
  EXPECT_EQ(h[h.size() - 6], 0xFF);
  EXPECT_EQ(h[h.size() - 5], 0xFF);
}

// The font name of a bold italic face of that name, simulated bold and
// italic, at 100 pixels.
std::string FontName(const std::u16string& face, BYTE kind) {
  std::vector<BYTE> ifiBytes(sizeof(IFIMETRICS) + (face.size() + 1) * 2, 0);
  auto* ifi = reinterpret_cast<IFIMETRICS*>(ifiBytes.data());
  ifi->dpwszFaceName = sizeof(IFIMETRICS);
  ifi->fsSelection = FM_SEL_BOLD | FM_SEL_ITALIC;
  std::memcpy(ifiBytes.data() + sizeof(IFIMETRICS), face.data(), face.size() * 2);
  FONTOBJ fo{};
  fo.flFontType = FO_TYPE_TRUETYPE | FO_SIM_BOLD | FO_SIM_ITALIC;
  TEXTFONT tf{};
  tf.eSize = 100;
  tf.eScaleX = 1;
  NameTextFont(nullptr, &fo, kind, ifi, &tf);
  return std::string(tf.szName);
}

TEST(TextNames, LongFaceNamesAreShortenedAndStayApart) {
  const std::u16string base(90, u'F');
  for (BYTE kind : {BYTE(FONTKIND_OUTLINE), BYTE(FONTKIND_BITMAP)}) {
    const std::string a = FontName(base + u"Alpha", kind), b = FontName(base + u"Beta", kind);
    EXPECT_LE(a.size(), TEXT_NAME_MAX) << a;
    EXPECT_NE(a, b);
    const std::string suffix = kind == FONTKIND_OUTLINE ? ":OL:B:I" : ":BM:B:I";
    EXPECT_EQ(a.substr(a.size() - suffix.size()), suffix) << a;
  }
  EXPECT_EQ(FontName(u"Short", FONTKIND_OUTLINE), "Short:OL:B:I");
  EXPECT_EQ(FontName(u"Short", FONTKIND_BITMAP), "Short:42C80000:0000:3F800000:BM:B:I");
}

// A face name the ANSI code page cannot hold does not share its font with
// another one that converts the same: it ends in a hash of the face's own
// name. Names the code page holds stay as they are.
TEST(TextNames, FacesTheCodePageCannotHoldStayApart) {
  struct Case {
    UINT codePage;
    std::u16string a, b;
    bool keptAsTheyAre;
  };
  const Case cases[] = {
      {1252, u"\u5B57\u4F53\u7532", u"\u5B57\u4F53\u4E59", false},  // both "???" in 1252
      {1252, u"Caf\u00E9 Sans", u"Caf\u00E9 Serif", true},
      {1252, u"Caf\u00E9 \u0100", u"Caf\u00E9 \u0101", false},
      {932, u"\u5B57\u4F53\u7532", u"\u5B57\u4F53\u4E59", true},
      {932, u"\uAC00", u"\uAC01", false},  // Hangul: not in Shift-JIS
  };
  for (const Case& c : cases) {
    pxl::ScopedAnsiCodePage page(c.codePage);
    for (BYTE kind : {BYTE(FONTKIND_OUTLINE), BYTE(FONTKIND_BITMAP)}) {
      const std::string a = FontName(c.a, kind), b = FontName(c.b, kind);
      SCOPED_TRACE(a + " / " + b);
      EXPECT_NE(a, b);
      EXPECT_LE(a.size(), TEXT_NAME_MAX);
      EXPECT_EQ(a.find('~') == std::string::npos, c.keptAsTheyAre);
    }
  }
  pxl::ScopedAnsiCodePage western(1252);
  EXPECT_EQ(FontName(u"Caf\u00E9", FONTKIND_OUTLINE), "Caf\xE9:OL:B:I");
}

TEST(TextMath, TransformGivesAngleScaleAndShear) {
  TEXTFONT tf{};
  DecomposeFontTransform(0, -2, 2, 0, &tf);
  EXPECT_EQ(tf.wAngle, 90);
  EXPECT_FLOAT_EQ(tf.eScaleX, 2);
  EXPECT_FLOAT_EQ(tf.eScaleY, 2);
  EXPECT_FLOAT_EQ(tf.eShearX, 0);
  // Thirty degrees comes out as 30: angles are rounded, not truncated.
  const float c = 0.8660254f, s = 0.5f;
  DecomposeFontTransform(c, -s, s, c, &tf);
  EXPECT_EQ(tf.wAngle, 30);
  DecomposeFontTransform(-1, 0, 0, -1, &tf);
  EXPECT_EQ(tf.wAngle, 180);
  DecomposeFontTransform(c, s, -s, c, &tf);
  EXPECT_EQ(tf.wAngle, 330);
}

TEST(TextBold, OlderSystemsGrowBoldBitmaps) {
  const BYTE src[] = {0x80, 0x00};  // 1 x 2: top pixel set
  const LONG m[4] = {0, 1, 1, 0};
  BYTE out[3] = {};
  EmboldenBitmap(src, 1, 2, m, out);
  // 2 x 3: the pixel, one to its right, one row above it.
  EXPECT_EQ(out[0], 0xC0);
  EXPECT_EQ(out[1], 0xC0);
  EXPECT_EQ(out[2], 0x00);
}

}  // namespace
