// The device-font table made at PDEV enable, the choice of a printer font
// for a substituted face, and the coverage check that sends a batch with a
// missing character down the download path.
#include "fonts/device_fonts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "kernel/sync.h"
#include "render_fixture.h"

namespace {

class DeviceFonts : public rendertest::RenderTest {
 protected:
  std::u16string ModelPath() override { return rendertest::Wide(PXLREND_FIXTURE_MODEL); }
  void SetUp() override {
    RenderTest::SetUp();
    pdev_ = Enable();
    ASSERT_NE(pdev_, nullptr);
  }
  void TearDown() override {
    if (pdev_) DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
    RenderTest::TearDown();
  }
  DEVFONT* const* Table() const { return static_cast<DEVFONT* const*>(pdev_->pDevFontRecs); }
  // The index of the record whose printer font name is `name`, or -1.
  int IndexOf(const char* name) const {
    for (WORD i = 0; i < pdev_->cDevFontRecs; ++i)
      if (std::strcmp(Table()[i]->szFontName, name) == 0) return i;
    return -1;
  }
  int Find(FONTSUBTABLE** slot, BYTE charset, const char16_t* face, WORD* index) {
    return FindSubstituteDeviceFont(slot, charset, face, printer_, pdev_->cDevFontRecs, Table(), index);
  }
  PDEV* pdev_ = nullptr;
};

TEST_F(DeviceFonts, EveryStringListRecordHasItsPlaceAndFields) {
  ASSERT_NE(pdev_->pDevFontRecs, nullptr);
  EXPECT_EQ(pdev_->pDevFonts, nullptr);
  EXPECT_EQ(pdev_->cDevFonts, 0u);
  const int arial = IndexOf("Arial           ");
  const int bold = IndexOf("Arial         Bd");
  const int symbol = IndexOf("Symbol          ");
  ASSERT_GE(arial, 0);
  ASSERT_GE(bold, 0);
  ASSERT_GE(symbol, 0);
  EXPECT_LT(arial, bold);
  const DEVFONT& a = *Table()[arial];
  EXPECT_EQ(std::u16string(a.pwszFaceName), u"Arial");
  EXPECT_EQ(a.wSymbolSet, 590);  // 0 in the record
  EXPECT_EQ(a.wCheckCover, 1);
  EXPECT_EQ(a.jCharSet, 0);
  EXPECT_EQ(a.jPitchAndFamily, 0x22);
  EXPECT_TRUE(a.bSubstitutable);
  EXPECT_EQ(Table()[bold]->wWeight, 700);
  EXPECT_EQ(Table()[symbol]->wSymbolSet, 621);
  EXPECT_EQ(Table()[symbol]->jCharSet, 2);

  // Records that cannot be a printer font keep their place, unchosen.
  int unusable = 0;
  for (WORD i = 0; i < pdev_->cDevFontRecs; ++i) {
    const DEVFONT& f = *Table()[i];
    if (!f.bSubstitutable) ++unusable;
    EXPECT_LT(std::strlen(f.szFontName), sizeof f.szFontName);
  }
  // "Device Fonts", "Paper Types", the three substitution lists and the four damaged records.
  EXPECT_EQ(unusable, 9);
  EXPECT_EQ(IndexOf("Printer Font Name Too Long"), -1);
  const int bad_offset = IndexOf("BadOffset       ");
  ASSERT_GE(bad_offset, 0);
  EXPECT_EQ(Table()[bad_offset]->pwszFaceName[0], 0);
  const int unended = IndexOf("Unended         ");
  ASSERT_GE(unended, 0);
  EXPECT_EQ(Table()[unended]->pwszFaceName[0], 0);
  // A short name is padded to the 16 characters the printer knows it by.
  const int short_name = IndexOf("Short           ");
  ASSERT_GE(short_name, 0);
  EXPECT_TRUE(Table()[short_name]->bSubstitutable);
}

TEST_F(DeviceFonts, ChoosesThePairedPrinterFontOfTheSameCharacterSet) {
  FONTSUBTABLE* slot = nullptr;
  WORD index = 0xFFFF;
  // The model's pairs load into the empty slot on first use.
  EXPECT_EQ(Find(&slot, 0, u"Liberation Sans", &index), DEVFONT_FOUND);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(index, IndexOf("Arial           "));
  EXPECT_EQ(Find(&slot, 0, u"Liberation Mono", &index), DEVFONT_FOUND);
  EXPECT_EQ(index, IndexOf("Courier         "));
  // Another character set, a face without a pair, an empty face.
  EXPECT_EQ(Find(&slot, 128, u"Liberation Sans", &index), DEVFONT_NONE);
  EXPECT_EQ(Find(&slot, 0, u"DejaVu Sans", &index), DEVFONT_NONE);
  EXPECT_EQ(Find(&slot, 0, u"liberation sans", &index), DEVFONT_NONE);
  EXPECT_EQ(Find(&slot, 0, u"", &index), DEVFONT_NONE);
  EXPECT_EQ(FindSubstituteDeviceFont(&slot, 0, u"Liberation Sans", printer_, 0, Table(), &index), DEVFONT_NONE);
  EXPECT_EQ(FindSubstituteDeviceFont(nullptr, 0, u"Liberation Sans", printer_, 1, Table(), &index),
            DEVFONT_BAD_ARGUMENT);
  EXPECT_EQ(FindSubstituteDeviceFont(&slot, 0, u"Liberation Sans", nullptr, 1, Table(), &index),
            DEVFONT_BAD_ARGUMENT);
  FreeFontSubstitutionTable(slot);

  // A pair naming the face of a record whose name did not fit is not taken.
  const std::u16string pairs(u"Mine\0Long Face\0Far\0Far Face\0\0", 29);
  FONTSUBTABLE* edited = EditFontSubstitutionTable(pairs.c_str(), u"Mine", u"Long Face");
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(Find(&edited, 0, u"Mine", &index), DEVFONT_NONE);
  EXPECT_EQ(Find(&edited, 0, u"Far", &index), DEVFONT_NONE);
  FreeFontSubstitutionTable(edited);
}

// A small coverage table of two fonts: one lacks U+00E9, the other is a
// double-byte font.
std::unique_ptr<DEVFONTCOVER[]> FixtureCover() {
  auto cover = std::make_unique<DEVFONTCOVER[]>(2);
  std::memset(cover.get(), 0, 2 * sizeof(DEVFONTCOVER));
  cover[0].fMore = 1;
  std::strcpy(cover[0].szName, "Arial           ");
  cover[0].wFirst = 0x20;
  cover[0].wLast = 0x2219;
  cover[0].abMissing[0xE9 / 8] |= 0x80 >> (0xE9 % 8);
  std::strcpy(cover[1].szName, "QZRFMincho     H");
  cover[1].wFirst = 0x20;
  cover[1].wLast = 0xFFE5;
  cover[1].abMissing[0x3042 / 8] |= 0x80 >> (0x3042 % 8);
  return cover;
}

DEVFONT Font(const char* name, BYTE charset, WORD check) {
  DEVFONT f{};
  std::strcpy(f.szFontName, name);
  f.jCharSet = charset;
  f.wCheckCover = check;
  return f;
}

TEST(DeviceFontCover, AdaptsTextAndSendsMissingCharactersToDownload) {
  const auto cover = FixtureCover();
  struct Case {
    const char* what;
    DEVFONT font;
    std::u16string text;
    std::u16string adapted;
    int result;
    bool download;
  } cases[] = {
      {"covered", Font("Arial           ", 0, 1), u"Abc", u"Abc", 0, false},
      {"missing bit", Font("Arial           ", 0, 1), u"Caf\u00E9", u"Caf\u00E9", 0, true},
      {"above the range", Font("Arial           ", 0, 1), u"A\u3042", u"A\u3042", 0, true},
      {"below the range", Font("Arial           ", 0, 1), u"A\u0009", u"A\u0009", 0, true},
      {"not checked", Font("Arial           ", 0, 0), u"Caf\u00E9\u3042", u"Caf\u00E9\u3042", 0, false},
      {"no record", Font("Helvetica       ", 0, 1), u"A", u"A", -1, false},
      {"double-byte space", Font("QZRFMincho     H", 128, 1), u"a\u00A0b", u"a b", 0, false},
      {"double-byte missing", Font("QZRFMincho     H", 128, 1), u"\u3042", u"\u3042", 0, true},
      {"double-byte range not applied", Font("QZRFMincho     H", 128, 1), u"\u0001", u"\u0001", 0, false},
      {"symbol low byte", Font("Symbol          ", 2, 0), u"\uF041\uF0FF\uF100", u"\u0041\u00FF\uF100", 0, false},
  };
  for (Case& c : cases) {
    bool download = false;
    std::u16string text = c.text;
    EXPECT_EQ(IsCoveredByDeviceFont(c.font, cover.get(), static_cast<ULONG>(text.size()), text.data(), &download),
              c.result)
        << c.what;
    EXPECT_EQ(text, c.adapted) << c.what;
    EXPECT_EQ(download, c.download) << c.what;
  }
}

TEST(DeviceFontCover, BuiltInTableFollowsTheFreeTwins) {
  const DEVFONTCOVER* table = BuiltInDeviceFontCover();
  int records = 0;
  std::map<std::string, const DEVFONTCOVER*> byName;
  for (const DEVFONTCOVER* r = table; r; r = r->fMore ? r + 1 : nullptr) {
    ++records;
    byName[r->szName] = r;
  }
  // The 40 printer fonts of the driver's family, and the four Courier styles
  // of the printers a standard interpreter stands for.
  EXPECT_EQ(records, 44);
  const DEVFONTCOVER* arial = byName["Arial           "];
  const DEVFONTCOVER* mincho = byName["QZRFMincho     H"];
  ASSERT_NE(arial, nullptr);
  ASSERT_NE(mincho, nullptr);
  EXPECT_EQ(arial->wFirst, 0x20);
  EXPECT_EQ(arial->wLast, 0x2219);
  // Printable ASCII is in every twin; a font without a twin lacks nothing.
  for (WCHAR c = 0x20; c < 0x7F; ++c) EXPECT_FALSE(arial->abMissing[c / 8] & (0x80 >> (c % 8))) << static_cast<int>(c);
  for (BYTE b : mincho->abMissing) ASSERT_EQ(b, 0);

  // A Latin printer font covers what its twin has and the printer prints
  // through the Unicode symbol set: the Windows Latin letters and signs, not
  // the twin's Greek and Cyrillic, nor a sign of no Latin code page.
  struct Case {
    WCHAR c;
    bool covered;
  } cases[] = {
      {0x00E9, true},  {0x00DF, true},  {0x0141, true},  {0x0151, true},  {0x015F, true},  {0x0173, true},
      {0x0192, true},  {0x2013, true},  {0x201E, true},  {0x20AC, true},  {0x2122, true},  {0x00D0, true},
      {0x0391, false}, {0x03B1, false}, {0x03C9, false}, {0x0401, false}, {0x0416, false}, {0x044F, false},
      {0x0110, false}, {0x0108, false}, {0x2202, false}, {0x2212, false},
  };
  for (const char* name : {"Arial           ", "Arial         Bd", "TimesNewRmn     ", "TimesNewRmn BdIt",
                           "CourierNew      ", "Courier         ", "Courier       It", "CS Times        "}) {
    const DEVFONTCOVER* font = byName[name];
    ASSERT_NE(font, nullptr) << name;
    for (const Case& c : cases) {
      EXPECT_EQ(!(font->abMissing[c.c / 8] & (0x80 >> (c.c % 8))), c.covered)
          << name << " U+" << std::hex << static_cast<int>(c.c);
    }
  }
}

}  // namespace

namespace {

// No font is offered to applications, so every query is refused: the id is
// cleared, the error is set and the answer is the call's "nothing".
TEST_F(DeviceFonts, FontQueriesAnswerThatNoFontIsOffered) {
  const DHPDEV live = reinterpret_cast<DHPDEV>(pdev_);
  const DHPDEV bad = reinterpret_cast<DHPDEV>(&caps_);
  ULONG_PTR id = 7;
  struct Query {
    const char* what;
    DHPDEV pdev;
    ULONG face;
    ULONG mode;
  } trees[] = {{"live, face 1", live, 1, QFT_GLYPHSET}, {"live, face 0", live, 0, QFT_KERNPAIRS},
               {"bad mode", live, 1, 9},                {"bad PDEV", bad, 1, QFT_GLYPHSET}};
  for (const Query& q : trees) {
    SetLastError(0);
    id = 7;
    EXPECT_EQ(DrvQueryFont(q.pdev, 0, q.face, &id), nullptr) << q.what;
    EXPECT_EQ(id, 0u) << q.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << q.what;
    SetLastError(0);
    id = 7;
    EXPECT_EQ(DrvQueryFontTree(q.pdev, 0, q.face, q.mode, &id), nullptr) << q.what;
    EXPECT_EQ(id, 0u) << q.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << q.what;
  }

  FONTOBJ fo{};
  fo.iFace = 1;
  HGLYPH hg = 0;
  LONG widths[1] = {};
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontData(live, nullptr, 0, 0, nullptr, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontData(bad, &fo, 0, 0, nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_EQ(DrvQueryFontData(live, &fo, 0, 0, nullptr, nullptr, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  for (ULONG count : {0u, 1u}) {
    SetLastError(0);
    EXPECT_FALSE(DrvQueryAdvanceWidths(live, &fo, QAW_GETWIDTHS, &hg, widths, count)) << count;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << count;
  }
  SetLastError(0);
  EXPECT_FALSE(DrvQueryAdvanceWidths(live, &fo, QAW_GETWIDTHS, nullptr, widths, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The driver-wide glyph set lives from driver enable to disable, with its
// lock; a second enable keeps the one set.
TEST_F(DeviceFonts, GlyphSetLivesWithTheEnabledDriver) {
  const FD_GLYPHSET* set = DriverGlyphSet();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->cGlyphsSupported, 256u);
  EXPECT_EQ(set->cRuns, 1u);
  EXPECT_EQ(set->awcrun[0].wcLow, 0);
  const size_t locks = pxl::sync::LiveCriticalSections();
  DRVENABLEDATA ded{};
  ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(ded), &ded));
  EXPECT_EQ(DriverGlyphSet(), set);
  EXPECT_EQ(pxl::sync::LiveCriticalSections(), locks);
  DrvDisableDriver();
  EXPECT_EQ(DriverGlyphSet(), nullptr);
  EXPECT_EQ(pxl::sync::LiveCriticalSections(), locks - 2);
  ASSERT_TRUE(DrvEnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(ded), &ded));
  EXPECT_NE(DriverGlyphSet(), nullptr);
}

}  // namespace
