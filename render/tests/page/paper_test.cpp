// The PDEV's document paper, output sheet and imageable area for a table of
// settings, as GDI then sees them; and the unit conversions beneath them.
#include "render/units.h"
#include "render_fixture.h"

namespace rendertest {
namespace {

// Units are 18432 per inch (U below divides micrometres by 25400). Conversions truncate: 297000 µm
// times 18432 is 5474304000, which divided by 25400 is 215523.78 and so 215523. Converting back
// gives 296998.93, or 296998; 215523 × 600 / 18432 = 7015.7 gives 7015 pixels.
TEST(Units, ConversionsHoldWholePaperLengthsIn64Bits) {
  // 297 mm (A4 length) times 18432 passes 2^32.
  EXPECT_EQ(MicrometresToUnits(297000), 215523u);
  EXPECT_EQ(MicrometresToUnits(4200), 3047u);
  EXPECT_EQ(MicrometresToUnits(1189000), 862820u);  // A0 length
  EXPECT_EQ(UnitsToMicrometres(215523), 296998u);
  EXPECT_EQ(UnitsToMicrometres(862820), 1188998u);
  EXPECT_EQ(UnitsToPixels(215523, 600), 7015u);
  EXPECT_EQ(UnitsToPixels(862820, 1200), 56173u);
  EXPECT_EQ(TenthsMmToUnits(2970), 215523u);
}

TEST(Units, HalftonePatternFollowsTheSmallerResolution) {
  // The size is chosen from the smaller of the two resolutions. Each row is tested with that
  // resolution first and the flag FALSE, then second with TRUE, where the size is two less.
  const std::pair<ULONG, ULONG> table[] = {{179, 3}, {180, 5}, {399, 5}, {400, 7}, {600, 7},
                                           {899, 7}, {900, 9}, {1200, 11}, {1800, 13}, {2400, 15}};
  for (auto [dpi, size] : table) {
    EXPECT_EQ(HalftoneSizeForResolution(dpi, 2400, FALSE), size) << dpi;
    EXPECT_EQ(HalftoneSizeForResolution(2400, dpi, TRUE), size - 2) << dpi;
  }
}

// A paper in 0.1 mm: size and imageable area from the top-left corner.
struct Paper {
  // right and bottom are positions measured from the left and top edges, not margins: A4's right
  // is 2100 - 42.
  DWORD width, length, left, top, right, bottom;
};

// 0.1 mm to units in 64 bits, truncated: 2970 gives 215523, and 42 gives 3047.
DWORD U(DWORD tenths) { return static_cast<DWORD>(ULONGLONG{tenths} * 100 * 18432 / 25400); }

// right and bottom are checked as the paper's units minus the margin converted on its own, not as
// U(right), because truncation differs. For A4, 152390 - 3047 = 149343, while U(2058) is 149342.
void ExpectPaper(const PAPERINFO& got, const Paper& want, const char* what) {
  EXPECT_EQ(got.ulWidth, U(want.width)) << what;
  EXPECT_EQ(got.ulLength, U(want.length)) << what;
  EXPECT_EQ(got.ulLeft, U(want.left)) << what;
  EXPECT_EQ(got.ulTop, U(want.top)) << what;
  EXPECT_EQ(got.ulRight, U(want.width) - U(want.width - want.right)) << what;
  EXPECT_EQ(got.ulBottom, U(want.length) - U(want.length - want.bottom)) << what;
}

// The sample model's papers carry 4.2 mm margins all round.
constexpr Paper kLetter{2159, 2794, 42, 42, 2159 - 42, 2794 - 42};
constexpr Paper kA4{2100, 2970, 42, 42, 2100 - 42, 2970 - 42};
constexpr Paper kA4Landscape{2970, 2100, 42, 42, 2970 - 42, 2100 - 42};
constexpr Paper kA3{2970, 4200, 42, 42, 2970 - 42, 4200 - 42};
constexpr Paper kA5{1480, 2100, 42, 42, 1480 - 42, 2100 - 42};
// Custom sizes take the sample's custom size 1 margins: 4 mm left, 6 mm top,
// 4.5 mm right, 4.2 mm bottom.
constexpr Paper kCustom250x300{2500, 3000, 40, 60, 2500 - 45, 3000 - 42};

// Fixture for paper tests on the default model.
class PaperSetup : public RenderTest {};

// What a job asks of its paper: the paper fields of the DEVMODE.
struct PaperAsk {
  DWORD fields;
  const char16_t* form;
  SHORT paper, width, length;
};

// The merged settings with only the paper fields of `ask`.
void AskPaper(PDEV* pdev, const DRVDEVMODE& merged, const PaperAsk& ask) {
  pdev->dmJob = merged;
  DEVMODEW& dm = pdev->dmJob.dm;
  // Only the four paper field bits are replaced; every other field bit of the merged settings
  // stays.
  dm.dmFields = (dm.dmFields & ~(DM_FORMNAME | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH)) | ask.fields;
  std::fill(std::begin(dm.dmFormName), std::end(dm.dmFormName), u'\0');
  std::copy(ask.form, ask.form + std::char_traits<char16_t>::length(ask.form), dm.dmFormName);
  dm.dmPaperSize = ask.paper;
  dm.dmPaperWidth = ask.width;
  dm.dmPaperLength = ask.length;
}

TEST_F(PaperSetup, DocumentPaperSheetAndImageableAreaFollowTheSettings) {
  struct Case {
    const char* what;
    DWORD fields;         // dmFields bits set on top of the defaults
    SHORT paper;          // dmPaperSize
    SHORT width, length;  // dmPaperWidth, dmPaperLength (0.1 mm)
    const char16_t* form;
    SHORT orientation;
    SHORT dpi;
    WORD outputSize;  // item 261
    Paper document;
    bool rotated;
    Paper sheet;
    const char16_t* name;
  };
  const Case cases[] = {
      {"A4 by code", DM_PAPERSIZE, 9, 0, 0, nullptr, 1, 600, 267, kA4, false, kA4, u"A4"},
      {"A4 landscape", DM_PAPERSIZE | DM_ORIENTATION, 9, 0, 0, nullptr, 2, 600, 267, kA4Landscape,
       true, kA4, u"A4"},
      {"A3 at 1200 dpi", DM_PAPERSIZE, 8, 0, 0, nullptr, 1, 1200, 267, kA3, false, kA3, u"A3"},
      {"Letter", DM_PAPERSIZE, 1, 0, 0, nullptr, 1, 600, 267, kLetter, false, kLetter, u"Letter"},
      {"A4 form by name", DM_FORMNAME, 0, 0, 0, u"A4", 1, 600, 267, kA4, false, kA4, u"A4"},
      {"A4 document on an A3 sheet", DM_PAPERSIZE, 9, 0, 0, nullptr, 1, 600, 8, kA4, false, kA3,
       u"A4"},
      // The custom record's margins: 6 mm at the top (141 pixels at 600 dpi),
      // 4.2 mm at the bottom (99 pixels).
      {"custom 250 x 300 mm", DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 2500, 3000, nullptr, 1, 600, 267, kCustom250x300,
       false, kCustom250x300, u""},
  };
  for (const Case& c : cases) {
    // Each case builds its own settings from the defaults: the paper fields are cleared and only
    // the case's are set, and orientation and print quality are always marked present.
    DRVDEVMODE dm = Defaults();
    dm.dm.dmFields &= ~(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME);
    dm.dm.dmFields |= c.fields | DM_ORIENTATION | DM_PRINTQUALITY;
    dm.dm.dmPaperSize = c.paper;
    dm.dm.dmPaperWidth = c.width;
    dm.dm.dmPaperLength = c.length;
    std::fill(std::begin(dm.dm.dmFormName), std::end(dm.dm.dmFormName), u'\0');
    if (c.form) std::copy(c.form, c.form + std::char_traits<char16_t>::length(c.form), dm.dm.dmFormName);
    dm.dm.dmOrientation = c.orientation;
    dm.dm.dmPrintQuality = c.dpi;
    // The same resolution is used on both axes, so one dpi value converts both directions below.
    dm.dm.dmYResolution = c.dpi;
    // Item 261 is the output size: 8, A3's paper code here, puts the A4 document on an A3 sheet;
    // 267 gives a sheet the same as the document in these cases.
    SetItem(&dm, 261, c.outputSize);
    PDEV* pdev = Enable(&dm.dm);
    ASSERT_NE(pdev, nullptr) << c.what;
    ExpectPaper(pdev->formPaper, c.document, c.what);
    EXPECT_EQ(pdev->formPaper.bRotated, c.rotated ? 1u : 0u) << c.what;
    EXPECT_EQ(std::u16string(pdev->formPaper.wszFormName), c.name) << c.what;
    ExpectPaper(pdev->sheetPaper, c.sheet, c.what);
    EXPECT_EQ(pdev->sheetPaper.bRotated, 0u) << c.what;
    EXPECT_NE(pdev->sheetPaper.pPaperRecord, nullptr) << c.what;
    // GDI sees the imageable area in pixels and the paper's physical size.
    const ULONG r = static_cast<ULONG>(c.dpi);
    const PAPERINFO& p = pdev->formPaper;
    // Pixels are units × dpi / 18432, computed in 64 bits and truncated, the same conversion as
    // UnitsToPixels.
    EXPECT_EQ(caps_.ulHorzRes, (p.ulRight - p.ulLeft) * ULONGLONG{r} / 18432) << c.what;
    EXPECT_EQ(caps_.ulVertRes, (p.ulBottom - p.ulTop) * ULONGLONG{r} / 18432) << c.what;
    EXPECT_EQ(caps_.szlPhysSize.cx, static_cast<LONG>(p.ulWidth * ULONGLONG{r} / 18432)) << c.what;
    EXPECT_EQ(caps_.szlPhysSize.cy, static_cast<LONG>(p.ulLength * ULONGLONG{r} / 18432)) << c.what;
    EXPECT_EQ(caps_.ptlPhysOffset.x, static_cast<LONG>(p.ulLeft * ULONGLONG{r} / 18432)) << c.what;
    EXPECT_EQ(caps_.ptlPhysOffset.y, static_cast<LONG>(p.ulTop * ULONGLONG{r} / 18432)) << c.what;
    EXPECT_LT(static_cast<LONG>(caps_.ulHorzSize), 0) << c.what;
    // The same values the halftone table gives for 600 and 1200 dpi.
    EXPECT_EQ(caps_.ulHTPatternSize, r == 1200 ? 11u : 7u) << c.what;
    EXPECT_EQ(devinfo_.lfDefaultFont.lfHeight, r == 1200 ? -167 : -83) << c.what;
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  }
  // Every PDEV the cases enabled was disabled, so the fixture's check for leftovers must pass.
  ExpectNothingLeft();
}

// The rules for the document paper, on the merged settings of a live PDEV:
// the first that applies wins, and a form the spooler does not know falls
// through to the size or the paper code.
TEST_F(PaperSetup, DocumentPaperRulesFallThroughInOrder) {
  struct Case {
    const char* what;
    DWORD fields;
    const char16_t* form;
    SHORT paper, width, length;
    bool ok;
    Paper document;
    const char16_t* name;
  };
  // 148.6 × 209.2 mm is within 1 mm of A5 and becomes A5. An unknown form falls to the paper code
  // (8, A3), or to the size when one is given (210 × 297, A4). Code 999 and an empty ask both give
  // the model's default, Letter. 8 × 8 mm is smaller than its 4 + 4.5 mm margins and becomes A4.
  const Case cases[] = {
      {"custom size within 1 mm of A5", DM_PAPERWIDTH | DM_PAPERLENGTH, u"", 0, 1486, 2092, true,
       kA5, u"A5"},
      {"unknown form, then the paper code", DM_FORMNAME | DM_PAPERSIZE, u"No Such Form", 8, 0, 0,
       true, kA3, u"A3"},
      {"unknown form, then the size", DM_FORMNAME | DM_PAPERWIDTH | DM_PAPERLENGTH | DM_PAPERSIZE,
       u"No Such Form", 8, 2100, 2970, true, kA4, u"A4"},
      {"a code neither the model nor the spooler has", DM_PAPERSIZE, u"", 999, 0, 0, true, kLetter,
       u"Letter"},
      {"nothing asked: the model's default", 0, u"", 0, 0, 0, true, kLetter, u"Letter"},
      {"a custom size of no paper: the custom record's margins", DM_PAPERWIDTH | DM_PAPERLENGTH,
       u"", 0, 1000, 2000, true, {1000, 2000, 40, 60, 1000 - 45, 2000 - 42}, u""},
      {"a custom size outside the custom range keeps its size (its sheet is A4)",
       DM_PAPERWIDTH | DM_PAPERLENGTH, u"", 0, 1000, 1000, true, {1000, 1000, 40, 60, 1000 - 45, 1000 - 42}, u""},
      {"a custom size smaller than its margins: an A4 page", DM_PAPERWIDTH | DM_PAPERLENGTH, u"", 0, 80,
       80, true, kA4, u"A4"},
  };
  // One PDEV serves every case; each one starts again from the same merged settings, so no case
  // inherits another's paper.
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  const DRVDEVMODE merged = pdev->dmJob;
  for (const Case& c : cases) {
    AskPaper(pdev, merged, {c.fields, c.form, c.paper, c.width, c.length});
    EXPECT_EQ(SetupPaper(pdev), c.ok ? TRUE : FALSE) << c.what;
    if (c.ok) {
      ExpectPaper(pdev->formPaper, c.document, c.what);
      EXPECT_EQ(std::u16string(pdev->formPaper.wszFormName), c.name) << c.what;
      // None of these document papers carries a paper record.
      EXPECT_EQ(pdev->formPaper.pPaperRecord, nullptr) << c.what;
    }
  }
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  ExpectNothingLeft();
}

// Record pairs 2 and 3 hold left/top and right/bottom. Left 105 + right 105 mm fill a 210 mm
// width, and top 200 + bottom 97 mm fill 297 mm, so both are refused. A paper wider than 304.8 mm
// gets 5 mm sides whatever the record says.
TEST(PaperMargins, MarginsThatLeaveNoImageableAreaAreRefused) {
  struct Case {
    DWORD width, length;  // 0.1 mm
    WORD left, top, right, bottom;
    bool ok;
  };
  const Case cases[] = {
      {2100, 2970, 42, 42, 42, 42, true},
      {80, 80, 42, 42, 42, 42, false},       // margins larger than a tiny paper
      {2100, 2970, 1050, 42, 1050, 42, false},  // left meets right
      {2100, 2970, 42, 2000, 42, 970, false},   // top meets bottom
      {3300, 4200, 200, 42, 200, 42, true},     // wide paper: 5 mm sides whatever the record
  };
  for (const Case& c : cases) {
    MODELREC* rec = AllocModelRecord(MODELREC_PAPER);
    ASSERT_NE(rec, nullptr);
    rec->paper.pairs[2] = {c.left, c.top};
    rec->paper.pairs[3] = {c.right, c.bottom};
    PAPERINFO paper{};
    EXPECT_EQ(MarginsFromRecord(&paper, rec, c.width, c.length), c.ok ? TRUE : FALSE) << c.width;
    if (c.ok) {
      EXPECT_LT(paper.ulLeft, paper.ulRight);
      EXPECT_LT(paper.ulTop, paper.ulBottom);
      EXPECT_LE(paper.ulRight, paper.ulWidth);
      EXPECT_LE(paper.ulBottom, paper.ulLength);
      if (c.width > 3048) {
        EXPECT_EQ(paper.ulLeft, U(50));
        EXPECT_EQ(paper.ulRight, U(c.width) - U(50));
      }
    }
    FreeModelRecord(&rec, -1);
  }
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

TEST_F(PaperSetup, SpoolerFormsAnswerByNameAndPosition) {
  struct Case {
    const char* what;
    const char16_t* name;
    DWORD index;
    bool failSpooler;
    int status;
    DWORD width, length;
  };
  // Position 9 yields A4, just as the name does; position 60000 is past the last form; no name
  // with position 0 is a bad argument.
  const Case cases[] = {
      {"by name", u"A4", 0, false, FORMRECT_FOUND, 2100, 2970},
      {"by position", nullptr, 9, false, FORMRECT_FOUND, 2100, 2970},
      {"unknown name", u"No Such Form", 0, false, FORMRECT_NONE, 0, 0},
      {"past the last form", nullptr, 60000, false, FORMRECT_NONE, 0, 0},
      {"neither name nor position", nullptr, 0, false, FORMRECT_BAD_ARGUMENT, 0, 0},
      {"the spooler fails", u"A4", 0, true, FORMRECT_FAILED, 0, 0},
  };
  for (const Case& c : cases) {
    // The injected failure makes the spooler's form call fail with out-of-memory; it is cleared
    // after each case so it cannot reach the next.
    if (c.failSpooler) pxl::FailCall(pxl::PlatformCall::kGetForm, ERROR_NOT_ENOUGH_MEMORY, 0, 0);
    FORMRECT rect{};
    EXPECT_EQ(GetSpoolerFormRect(printer_, c.name, c.index, &rect, nullptr), c.status) << c.what;
    pxl::ClearFailures();
    if (c.status == FORMRECT_FOUND) {
      EXPECT_EQ(rect.width, c.width) << c.what;
      EXPECT_EQ(rect.length, c.length) << c.what;
      EXPECT_LT(rect.left, rect.right) << c.what;
      EXPECT_LT(rect.top, rect.bottom) << c.what;
    }
  }
  FORMRECT rect{};
  // A null printer is refused as a bad argument before any lookup.
  EXPECT_EQ(GetSpoolerFormRect(nullptr, u"A4", 0, &rect, nullptr), FORMRECT_BAD_ARGUMENT);
}

TEST_F(PaperSetup, ResetKeepsTheSheetOnlyForTheSameTrayAndSize) {
  struct Case {
    const char* what;
    SHORT oldSource, newSource;
    WORD newPrivateSource;  // item 264
    SHORT newPaper;
    bool sameTray, sameSheet;
  };
  // When item 264 is 258, the trays are compared by dmDefaultSource. Value 3 makes sources 1 and 2
  // count as the same tray; value 2, equal to the new tray, does not. The sheet is the same only
  // on the same tray and with output size 9 on both.
  const Case cases[] = {
      {"same tray, same paper", 1, 1, 258, 9, true, true},
      {"other tray", 1, 2, 258, 9, false, false},
      {"private source overrides the tray", 1, 2, 3, 9, true, true},
      {"private source equal to the new tray", 1, 2, 2, 9, false, false},
      {"same tray, other sheet", 1, 1, 258, 8, true, false},
  };
  for (const Case& c : cases) {
    PDEV* oldPdev = Enable();
    PDEV* newPdev = Enable();
    ASSERT_TRUE(oldPdev && newPdev);
    oldPdev->dmJob.dm.dmDefaultSource = c.oldSource;
    newPdev->dmJob.dm.dmDefaultSource = c.newSource;
    SetItem(newPdev, 264, c.newPrivateSource);
    // Items are set before SetupPaper, which reads them; the old PDEV always gets output size 9.
    SetItem(newPdev, 261, static_cast<WORD>(c.newPaper));
    ASSERT_TRUE(SetupPaper(newPdev));
    SetItem(oldPdev, 261, 9);
    ASSERT_TRUE(SetupPaper(oldPdev));
    EXPECT_EQ(IsSameTray(newPdev, oldPdev), c.sameTray) << c.what;
    EXPECT_EQ(IsSameSheet(newPdev, oldPdev), c.sameSheet) << c.what;
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(newPdev));
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(oldPdev));
  }
  ExpectNothingLeft();
}

}  // namespace
}  // namespace rendertest

namespace rendertest {
namespace {

// The sample model (custom size 1: 90 x 148 mm to 297 x 431.8 mm, margins
// 4, 6, 4.5 and 4.2 mm) with a 330 mm wide paper (code 30) added.
class FixtureModel : public RenderTest {
 protected:
  // Uses the fixture model, which is the sample plus the 330 mm wide paper.
  std::u16string ModelPath() override { return Wide(PXLREND_FIXTURE_MODEL); }
};

TEST_F(FixtureModel, CustomSizesTakeTheCustomRecordsMarginsAndWidePapersFiveMillimetres) {
  struct Case {
    const char* what;
    DWORD fields;
    SHORT paper, width, length;
    Paper document;
    const char16_t* name;
  };
  // 330 × 400 mm is wider than the custom range's 297 mm, so it keeps its size and the custom
  // record's margins instead of 5 mm sides; only the model's own wide paper, code 30, gets 5 mm
  // sides.
  const Case cases[] = {
      {"custom size matching no paper", DM_PAPERWIDTH | DM_PAPERLENGTH, 0, 2500, 3000,
       {2500, 3000, 40, 60, 2500 - 45, 3000 - 42}, u""},
      {"wide custom size outside the custom range: its size, no wide-paper rule", DM_PAPERWIDTH | DM_PAPERLENGTH, 0,
       3300, 4000, {3300, 4000, 40, 60, 3300 - 45, 4000 - 42}, u""},
      {"wide model paper: 5 mm sides", DM_PAPERSIZE, 30, 0, 0,
       {3300, 4800, 50, 42, 3300 - 50, 4800 - 42}, u"Wide 330"},
  };
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  const DRVDEVMODE merged = pdev->dmJob;
  for (const Case& c : cases) {
    AskPaper(pdev, merged, {c.fields, u"", c.paper, c.width, c.length});
    ASSERT_TRUE(SetupPaper(pdev)) << c.what;
    ExpectPaper(pdev->formPaper, c.document, c.what);
    EXPECT_EQ(std::u16string(pdev->formPaper.wszFormName), c.name) << c.what;
  }
  // An unnamed custom document paper inside the custom range is fed as
  // itself; outside it (the output size left as the document's) the sheet
  // is the model's default paper.
  AskPaper(pdev, merged, {DM_PAPERWIDTH | DM_PAPERLENGTH, u"", 0, 2500, 3000});
  SetItem(pdev, 261, 267);
  ASSERT_TRUE(SetupPaper(pdev));
  ExpectPaper(pdev->sheetPaper, cases[0].document, "custom sheet");
  // 340 mm wide lies outside the custom range, so the sheet falls back to the model's default
  // paper.
  AskPaper(pdev, merged, {DM_PAPERWIDTH | DM_PAPERLENGTH, u"", 0, 3400, 3000});
  SetItem(pdev, 261, 267);
  ASSERT_TRUE(SetupPaper(pdev));
  ExpectPaper(pdev->sheetPaper, kLetter, "default sheet");
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  ExpectNothingLeft();
}

TEST_F(PaperSetup, ACustomSizeOutsideTheCustomRangePrintsOnA4) {
  struct Case {
    SHORT width, length;
    WORD outputSize;
  };
  // Item 261 starts at 267 each time. 250 × 300 mm and the range's edges of 297 × 431.8 mm keep
  // 267; 340 mm wide or 140 mm long, outside the range, become 9, A4's code.
  for (const Case& c : {Case{2500, 3000, 267}, Case{3400, 3000, 9}, Case{2500, 1400, 9},
                        Case{2970, 4318, 267}}) {
    DRVDEVMODE dm = Defaults();
    dm.dm.dmFields = (dm.dm.dmFields & ~(DM_PAPERSIZE | DM_FORMNAME)) | DM_PAPERWIDTH | DM_PAPERLENGTH;
    dm.dm.dmPaperWidth = c.width;
    dm.dm.dmPaperLength = c.length;
    SetItem(&dm, 261, 267);
    PDEV* pdev = Enable(&dm.dm);
    ASSERT_NE(pdev, nullptr) << c.width << "x" << c.length;
    // The check on item 261 only means something if the merge kept the asked size, so a changed
    // size is reported but the item is still checked.
    if (pdev->dmJob.dm.dmPaperWidth != c.width || pdev->dmJob.dm.dmPaperLength != c.length) {
      ADD_FAILURE() << "the merge did not keep " << c.width << "x" << c.length << ": "
                    << pdev->dmJob.dm.dmPaperWidth << "x" << pdev->dmJob.dm.dmPaperLength;
    }
    EXPECT_EQ(PdevGetItemValue(pdev, 261), c.outputSize) << c.width << "x" << c.length;
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  }
  ExpectNothingLeft();
}

// The default font of the sample's strings, and of a model whose pitch and
// family string is not a number.
class PlainModel : public RenderTest {
 protected:
  // Uses the plain model's path instead of the sample's.
  std::u16string ModelPath() override { return PlainModelPath(); }
};

// The sample model gives Arial with character set 0 and pitch-and-family 34.
TEST_F(PaperSetup, TheDefaultFontComesFromTheModelStrings) {
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  EXPECT_EQ(std::u16string(devinfo_.lfDefaultFont.lfFaceName), u"Arial");
  EXPECT_EQ(devinfo_.lfDefaultFont.lfCharSet, 0) << "\"0\" is read";
  EXPECT_EQ(devinfo_.lfDefaultFont.lfPitchAndFamily, 34);
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
}

TEST_F(PlainModel, TheDefaultFontComesFromTheModelStrings) {
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  // The plain model's face name differs from the sample's, yet the character set and
  // pitch-and-family come out the same as the sample's.
  EXPECT_EQ(std::u16string(devinfo_.lfDefaultFont.lfFaceName), u"Courier New");
  EXPECT_EQ(devinfo_.lfDefaultFont.lfCharSet, 0) << "\"0\" is read";
  EXPECT_EQ(devinfo_.lfDefaultFont.lfPitchAndFamily, 34) << "\"4x9\" is not a number";
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
}

}  // namespace
}  // namespace rendertest
