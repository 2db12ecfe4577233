// Text of TrueType faces that the printer holds as resident fonts, through
// direct driver calls on the sample printer: a substituted batch is named by
// the printer's font and sends its characters, and everything the printer
// font cannot print (or may not be trusted with) is downloaded as before.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fonts/device_fonts.h"
#include "model/font_substitution.h"
#include "text/glyph_text_fixture.h"

namespace rendertest {
namespace {

namespace xl = pxltest::pclxl;

const std::string kLiberation = "/usr/share/fonts/truetype/liberation/";
const std::string kSans = kLiberation + "LiberationSans-Regular.ttf";
const std::string kSansBold = kLiberation + "LiberationSans-Bold.ttf";
const std::string kSansItalic = kLiberation + "LiberationSans-Italic.ttf";
const std::string kMono = kLiberation + "LiberationMono-Regular.ttf";
const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

void SetMissing(DEVFONTCOVER* record, WCHAR c) { record->abMissing[c / 8] |= BYTE(0x80 >> (c % 8)); }

// A coverage table of its own for the tests: the sample model's Arial fonts
// lack U+00E9 and the euro sign, Symbol covers its byte range; Courier
// has no record.
std::unique_ptr<DEVFONTCOVER[]> FixtureCover() {
  const char* names[] = {"Arial           ", "Arial         Bd", "Symbol          "};
  constexpr size_t n = std::size(names);
  auto cover = std::make_unique<DEVFONTCOVER[]>(n);
  std::memset(cover.get(), 0, n * sizeof(DEVFONTCOVER));
  for (size_t i = 0; i < n; ++i) {
    cover[i].fMore = i + 1 < n ? 1 : 0;
    std::strcpy(cover[i].szName, names[i]);
    cover[i].wFirst = 0x20;
    cover[i].wLast = i < 2 ? 0x2219 : 0xFF;
    if (i < 2) {
      SetMissing(&cover[i], 0x00E9);
      SetMissing(&cover[i], 0x20AC);
    }
  }
  return cover;
}

class DeviceFontText : public EngineTextTest {
 protected:
  void SetUp() override {
    EngineTextTest::SetUp();
    cover_ = FixtureCover();
  }

  // A PDEV with the TrueType option and the substitution item as given, the
  // fixture coverage table, and its first page started.
  void Start(WORD trueTypeOption = 3, WORD substitution = 1) {
    StartPage([&](PDEV* pdev) {
      SetItem(pdev, 17, trueTypeOption);
      SetItem(pdev, 329, substitution);
      pdev->pDevFontMap = cover_.get();
    });
  }

  FONTOBJ* Font(const std::string& path, FLONG simulations = 0, BYTE charset = 0) {
    gdi::FontSpec spec;
    spec.path = path;
    spec.ppem = 50;
    spec.simulations = simulations;
    FONTOBJ* f = Keep(gdi::CreateFontObject(spec));
    EXPECT_NE(f, nullptr) << path;
    if (f) FONTOBJ_pifi(f)->jWinCharSet = charset;
    return f;
  }

  BOOL Draw(FONTOBJ* font, const std::u16string& text) {
    gdi::StringSpec spec;
    spec.text = text;
    for (size_t i = 0; i < text.size(); ++i) spec.positions.push_back({LONG(100 + 30 * i), 500});
    spec.accel = SO_HORIZONTAL;
    return DrawString(font, spec);
  }

  std::unique_ptr<DEVFONTCOVER[]> cover_;
};

std::vector<int64_t> Codes(const std::u16string& s) { return std::vector<int64_t>(s.begin(), s.end()); }

struct SubstitutionCase {
  const char* what;
  std::string path;
  FLONG simulations;
  BYTE charset;
  WORD trueTypeOption;
  WORD substitution;
  std::u16string text;
  const char* fontName;  // the SetFont name
  double bold;
  double shear;
};

// A substituted batch names the printer font (its symbol set, no download,
// the characters as codes); every other batch goes out as a downloaded
// outline font named after the face.
TEST_F(DeviceFontText, PrinterFontOrDownloadPerBatch) {
  const SubstitutionCase cases[] = {
      {"paired face", kSans, 0, 0, 3, 1, u"Resident", "Arial           ", 0, 0},
      {"bold face takes the bold printer font", kSansBold, 0, 0, 3, 1, u"Bold", "Arial         Bd", 0, 0},
      {"simulated bold takes the bold printer font", kSans, FO_SIM_BOLD, 0, 3, 1, u"Bold", "Arial         Bd", 0,
       0},
      {"italic the printer font lacks is simulated", kSansItalic, 0, 0, 3, 1, u"Slant", "Arial           ", 0,
       0.3162},
      {"simulated italic", kSans, FO_SIM_ITALIC, 0, 3, 1, u"Slant", "Arial           ", 0, 0.3162},
      {"missing character", kSans, 0, 0, 3, 1, u"Caf\u00E9", "Liberation Sans:OL", 0, 0},
      {"missing euro sign", kSans, 0, 0, 3, 1, u"100 \u20AC", "Liberation Sans:OL", 0, 0},
      {"character above the range", kSans, 0, 0, 3, 1, u"\u2260", "Liberation Sans:OL", 0, 0},
      {"face without a pair", kDejaVuSans, 0, 0, 3, 1, u"Downloaded", "DejaVu Sans:OL", 0, 0},
      {"other character set", kSans, 0, 128, 3, 1, u"Charset", "Liberation Sans:OL", 0, 0},
      {"substitution off", kSans, 0, 0, 1, 0, u"Off", "Liberation Sans:OL", 0, 0},
      {"substitution item not on", kSans, 0, 0, 3, 255, u"Off", "Liberation Sans:OL", 0, 0},
      {"printer font without a coverage record", kMono, 0, 0, 3, 1, u"Mono", "Liberation Mono:OL", 0, 0},
  };
  for (const SubstitutionCase& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.trueTypeOption, c.substitution);
    FONTOBJ* font = Font(c.path, c.simulations, c.charset);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(Draw(font, c.text));
    const xl::Operators ops = Finish();
    const auto& setFont = ops.Get("SetFont");
    EXPECT_EQ(setFont.Text("FontName"), c.fontName) << ops.Dump();
    EXPECT_NEAR(ops.Get("SetCharBoldValue").Real("CharBoldValue"), c.bold, 1e-6);
    EXPECT_NEAR(ops.Get("SetCharShear").Attr("CharShear").Reals()[0], c.shear, 1e-4);
    EXPECT_NEAR(setFont.Real("CharSize"), 50, 0.5);
    const bool resident = std::string(c.fontName).find(':') == std::string::npos;
    if (resident) {
      EXPECT_EQ(setFont.Int("SymbolSet"), 590);
      EXPECT_EQ(ops.Count("BeginFontHeader"), 0u);
      EXPECT_EQ(ops.Count("BeginChar"), 0u);
      EXPECT_EQ(ops.Get("Text").Ints("TextData"), Codes(c.text));
      EXPECT_EQ(ops.Get("Text").Ints("XSpacingData").size(), c.text.size());
    } else {
      EXPECT_EQ(ops.Count("BeginFontHeader"), 1u);
      // Codes of the downloaded font, in order of first use.
      EXPECT_EQ(ops.Get("Text").Ints("TextData").front(), 0);
    }
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
    pdev_ = nullptr;
  }
}

// One page mixes both: a line the printer font covers, a line it does not,
// and the first again; only the second brings a font header.
TEST_F(DeviceFontText, OnlyTheUncoveredBatchIsDownloaded) {
  Start();
  FONTOBJ* font = Font(kSans);
  ASSERT_TRUE(Draw(font, u"Plain"));
  ASSERT_TRUE(Draw(font, u"R\u00E9sum\u00E9"));
  ASSERT_TRUE(Draw(font, u"Plain again"));
  const xl::Operators ops = Finish();
  ASSERT_EQ(ops.Count("Text"), 3u);
  EXPECT_EQ(ops.Count("BeginFontHeader"), 1u);
  EXPECT_EQ(ops.Get("SetFont", 0).Text("FontName"), "Arial           ");
  EXPECT_EQ(ops.Get("SetFont", 1).Text("FontName"), "Liberation Sans:OL");
  EXPECT_EQ(ops.Get("SetFont", 2).Text("FontName"), "Arial           ");
  EXPECT_EQ(ops.Get("Text", 0).Ints("TextData"), Codes(u"Plain"));
  EXPECT_EQ(ops.Get("Text", 1).Ints("TextData"), (std::vector<int64_t>{0, 1, 2, 3, 4, 1}));
  EXPECT_EQ(ops.Get("Text", 2).Ints("TextData"), Codes(u"Plain again"));
}

// A symbol face paired (by the printer's stored table) with the printer's
// Symbol font sends its private-use characters as their low bytes under the
// printer font's own symbol set.
TEST_F(DeviceFontText, SymbolFontSendsLowBytes) {
  const std::u16string pairs(u"Liberation Sans\0Symbol\0\0", 24);
  ASSERT_TRUE(SaveFontSubstitutionTable(printer_, 0, pairs.c_str()));
  Start();
  FONTOBJ* font = Font(kSans, 0, 2);
  ASSERT_TRUE(Draw(font, u"\uF041\uF062a"));
  const xl::Operators ops = Finish();
  EXPECT_EQ(ops.Get("SetFont").Text("FontName"), "Symbol          ") << ops.Dump();
  EXPECT_EQ(ops.Get("SetFont").Int("SymbolSet"), 621);
  EXPECT_EQ(ops.Get("Text").Ints("TextData"), (std::vector<int64_t>{0x41, 0x62, 0x61}));
  EXPECT_EQ(ops.Count("BeginFontHeader"), 0u);
}

// Without a table of its own the PDEV checks against the built-in one, in
// which the printer's Arial has all of printable ASCII.
TEST_F(DeviceFontText, BuiltInCoverageTableByDefault) {
  Start();
  pdev_->pDevFontMap = nullptr;
  FONTOBJ* font = Font(kSans);
  ASSERT_TRUE(Draw(font, u"The quick brown fox, 42!"));
  const xl::Operators ops = Finish();
  EXPECT_EQ(ops.Get("SetFont").Text("FontName"), "Arial           ");
  EXPECT_EQ(ops.Count("BeginFontHeader"), 0u);
}

// A printer with a resident font but no substitution pairs at all has no
// substitution table: its text is downloaded, not lost.
class NoSubstitutionTable : public DeviceFontText {
 protected:
  std::u16string ModelPath() override { return PlainModelPath(); }
};

TEST_F(NoSubstitutionTable, FacesAreDownloaded) {
  Start();
  ASSERT_EQ(pdev_->cDevFontRecs, 1);
  FONTOBJ* font = Font(kSans);
  ASSERT_TRUE(Draw(font, u"Kept"));
  ASSERT_TRUE(Draw(font, u"Kept again"));
  const xl::Operators ops = Finish();
  EXPECT_EQ(ops.Get("SetFont").Text("FontName"), "Liberation Sans:OL");
  EXPECT_EQ(ops.Count("Text"), 2u);
}

}  // namespace
}  // namespace rendertest
