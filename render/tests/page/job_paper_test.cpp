// The paper a job asks for in its DEVMODE, through the merge into the
// printer's settings and the PDEV's paper set-up: the document paper is the
// one asked for, never the paper the settings held before.
#include <vector>

#include "model/custom_forms.h"
#include "render/units.h"
#include "render_fixture.h"
#include "testing/pclxl_decoder.h"

namespace rendertest {
namespace {

// A paper in 0.1 mm: size and imageable area from the top-left corner.
struct Area {
  DWORD width, length, left, top, right, bottom;
};

DWORD InUnits(DWORD tenths) { return static_cast<DWORD>(ULONGLONG{tenths} * 100 * 18432 / 25400); }

void ExpectArea(const PAPERINFO& p, const Area& want) {
  EXPECT_EQ(p.ulWidth, InUnits(want.width));
  EXPECT_EQ(p.ulLength, InUnits(want.length));
  EXPECT_EQ(p.ulLeft, InUnits(want.left));
  EXPECT_EQ(p.ulTop, InUnits(want.top));
  EXPECT_EQ(p.ulRight, InUnits(want.width) - InUnits(want.width - want.right));
  EXPECT_EQ(p.ulBottom, InUnits(want.length) - InUnits(want.length - want.bottom));
}

constexpr Area kA4Area{2100, 2970, 42, 42, 2100 - 42, 2970 - 42};
constexpr Area kLegal{2159, 3556, 42, 42, 2159 - 42, 3556 - 42};
// Custom sizes take the margins of the sample's custom size 1: 4 mm left,
// 6 mm top, 4.5 mm right, 4.2 mm bottom.
constexpr Area kCustom{2500, 3000, 40, 60, 2500 - 45, 3000 - 42};

// The sheet a custom size is fed on, as the caller's DEVMODE asks it with the
// output size "as the document".
struct SheetCase {
  const char* what;
  SHORT width, length, orientation;
  bool enabled;      // false: no paper can be made of the size
  WORD outputSize;   // item 261 after the custom-range check
  Area sheet;
  const char16_t* sheetName;
  WORD sheetRecord;  // the paper record the page start reads its media size from
  bool range;        // that record is a size range: a custom media size
};

class PaperJob : public RenderTest {
 protected:
  // Enables a PDEV for each case and checks its sheet.
  void ExpectSheets(const std::vector<SheetCase>& cases) {
    const DRVDEVMODE defaults = Defaults();
    for (const SheetCase& c : cases) {
      SCOPED_TRACE(c.what);
      DRVDEVMODE dm = defaults;
      dm.dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH | DM_ORIENTATION;
      dm.dm.dmPaperWidth = c.width;
      dm.dm.dmPaperLength = c.length;
      dm.dm.dmOrientation = c.orientation;
      SetItem(&dm, 261, PAPER_SAME_AS_DOCUMENT);
      PDEV* pdev = Enable(&dm.dm);
      ASSERT_EQ(pdev != nullptr, c.enabled);
      if (pdev == nullptr) continue;
      EXPECT_EQ(PdevGetItemValue(pdev, 261), c.outputSize);
      const PAPERINFO& sheet = pdev->sheetPaper;
      ExpectArea(sheet, c.sheet);
      EXPECT_EQ(sheet.bRotated, 0u);
      EXPECT_EQ(std::u16string(sheet.wszFormName), c.sheetName);
      ASSERT_NE(sheet.pPaperRecord, nullptr);
      EXPECT_EQ(sheet.pPaperRecord->id, c.sheetRecord);
      EXPECT_EQ(IsPaperRange(sheet.pPaperRecord), c.range);
      DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    }
  }
};

// The sample model, whose custom-size record (range 90 x 148 mm to
// 297 x 431.8 mm) lets sizes of no form print.
class JobPaper : public PaperJob {};

TEST_F(JobPaper, TheDocumentPaperIsThePaperTheCallerAsked) {
  struct Case {
    const char* what;
    DWORD fields;  // the caller's dmFields: only what it changes
    SHORT paper, width, length;
    const char16_t* form;  // null: the caller's form-name field keeps "Letter"
    // The merged settings and the document paper.
    SHORT mergedPaper, mergedWidth, mergedLength;
    const char16_t* mergedForm;
    Area document;
    const char16_t* documentName;
  };
  constexpr DWORD kSize = DM_PAPERWIDTH | DM_PAPERLENGTH;
  constexpr SHORT kUserPaper = 256;
  const Case cases[] = {
      {"custom size with the user paper code", DM_PAPERSIZE | kSize, kUserPaper, 2500, 3000,
       nullptr, kUserPaper, 2500, 3000, u"", kCustom, u""},
      {"custom size with the code of custom size 1", DM_PAPERSIZE | kSize, CUSTOM_SIZE_FIRST_PAPER,
       2500, 3000, nullptr, CUSTOM_SIZE_FIRST_PAPER, 2500, 3000, u"", kCustom, u""},
      {"custom size alone", kSize, 0, 2500, 3000, nullptr, 1, 2500, 3000, u"", kCustom, u""},
      {"a size some form has", kSize, 0, 2159, 3556, nullptr, 5, 2159, 3556, u"Legal", kLegal,
       u"Legal"},
      {"A4 by code alone", DM_PAPERSIZE, 9, 0, 0, nullptr, 9, 2100, 2970, u"A4", kA4Area, u"A4"},
      {"a form name alone", DM_FORMNAME, 0, 0, 0, u"Legal", 5, 2159, 3556, u"Legal", kLegal,
       u"Legal"},
      {"code and its form name", DM_PAPERSIZE | DM_FORMNAME, 9, 0, 0, u"A4", 9, 2100, 2970, u"A4",
       kA4Area, u"A4"},
      {"code and another form's name: the code wins", DM_PAPERSIZE | DM_FORMNAME, 9, 0, 0,
       u"Legal", 9, 2100, 2970, u"A4", kA4Area, u"A4"},
  };
  const DRVDEVMODE defaults = Defaults();
  ASSERT_EQ(std::u16string(defaults.dm.dmFormName), u"Letter");
  ASSERT_NE(defaults.dm.dmFields & DM_FORMNAME, 0u) << "the defaults claim the form name";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DRVDEVMODE dm = defaults;
    dm.dm.dmFields = c.fields;
    if (c.fields & DM_PAPERSIZE) dm.dm.dmPaperSize = c.paper;
    if (c.fields & kSize) {
      dm.dm.dmPaperWidth = c.width;
      dm.dm.dmPaperLength = c.length;
    }
    if (c.form) {
      std::fill(std::begin(dm.dm.dmFormName), std::end(dm.dm.dmFormName), u'\0');
      std::copy(c.form, c.form + std::char_traits<char16_t>::length(c.form), dm.dm.dmFormName);
    }
    PDEV* pdev = Enable(&dm.dm);
    ASSERT_NE(pdev, nullptr);
    const DEVMODEW& merged = pdev->dmJob.dm;
    EXPECT_EQ(merged.dmPaperSize, c.mergedPaper);
    EXPECT_EQ(merged.dmPaperWidth, c.mergedWidth);
    EXPECT_EQ(merged.dmPaperLength, c.mergedLength);
    EXPECT_EQ(std::u16string(merged.dmFormName), c.mergedForm);
    EXPECT_EQ(std::u16string(pdev->formPaper.wszFormName), c.documentName);
    ExpectArea(pdev->formPaper, c.document);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  }
  ExpectNothingLeft();
}

// Custom size 1 takes 90 x 148 mm to 297 x 431.8 mm: a size inside is fed as
// itself, a size outside on A4.
TEST_F(JobPaper, ACustomSizeIsFedAsItselfInsideTheCustomRangeAndOnA4Outside) {
  auto custom = [](DWORD w, DWORD l) { return Area{w, l, 40, 60, w - 45, l - 42}; };
  const std::vector<SheetCase> cases = {
      {"inside the range", 2500, 3000, 1, true, 267, kCustom, u"", 262, true},
      {"landscape: the sheet stays portrait", 2500, 3000, 2, true, 267, kCustom, u"", 262, true},
      {"smallest width and length", 900, 1480, 1, true, 267, custom(900, 1480), u"", 262, true},
      {"largest width, smallest length", 2970, 1480, 1, true, 267, custom(2970, 1480), u"", 262,
       true},
      {"smallest width, largest length", 900, 4318, 1, true, 267, custom(900, 4318), u"", 262,
       true},
      {"a little too narrow", 899, 3000, 1, true, 9, kA4Area, u"A4", 9, false},
      {"a little too wide", 2971, 3000, 1, true, 9, kA4Area, u"A4", 9, false},
      {"a little too short", 2500, 1479, 1, true, 9, kA4Area, u"A4", 9, false},
      {"a little too long", 2500, 4319, 1, true, 9, kA4Area, u"A4", 9, false},
      {"within 1 mm of Legal: the model paper", 2162, 3550, 1, true, 267, kLegal, u"Legal", 5,
       false},
  };
  ExpectSheets(cases);
  ExpectNothingLeft();
}

// A size outside the custom range prints on A4. The document keeps its own
// size (GDI is told it and draws on a surface of it) and the page is fitted
// to the sheet; only a size that cannot be a page, smaller than its margins
// or more than 65535 pixels a side, is drawn on an A4 page. The page asks
// the printer for A4 either way.
TEST_F(JobPaper, ASizeOutsideTheCustomRangePrintsOnA4) {
  struct Case {
    SHORT width, length;  // 0.1 mm
    bool itsOwnPage;
  };
  const Case cases[] = {{899, 3000, true}, {2500, 4319, true}, {4000, 6000, true}, {10, 10, false},
                        {30000, 30000, false}, {32767, 200, false}};
  const DRVDEVMODE defaults = Defaults();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length) + " (0.1 mm)");
    DRVDEVMODE dm = defaults;
    dm.dm.dmFields = (dm.dm.dmFields & ~(DM_PAPERSIZE | DM_FORMNAME)) | DM_PAPERWIDTH | DM_PAPERLENGTH;
    dm.dm.dmPaperWidth = c.width;
    dm.dm.dmPaperLength = c.length;
    SetItem(&dm, 261, PAPER_SAME_AS_DOCUMENT);
    PDEV* pdev = Enable(&dm.dm);
    ASSERT_NE(pdev, nullptr) << "error " << GetLastError();
    const DWORD w = DWORD(c.width), l = DWORD(c.length);
    ExpectArea(pdev->formPaper, c.itsOwnPage ? Area{w, l, 40, 60, w - 45, l - 42} : kA4Area);
    EXPECT_EQ(std::u16string(pdev->formPaper.wszFormName), c.itsOwnPage ? u"" : u"A4");
    ExpectArea(pdev->sheetPaper, kA4Area);
    const DWORD r = PdevGetItemValue(pdev, 20);
    const LONG wide = LONG(UnitsToPixels(pdev->formPaper.ulRight - pdev->formPaper.ulLeft, r));
    const LONG high = LONG(UnitsToPixels(pdev->formPaper.ulBottom - pdev->formPaper.ulTop, r));
    EXPECT_EQ(LONG(caps_.ulHorzRes), wide);
    EXPECT_EQ(LONG(caps_.ulVertRes), high);
    DrvCompletePDEV(reinterpret_cast<DHPDEV>(pdev), hdev_);
    HSURF surface = DrvEnableSurface(reinterpret_cast<DHPDEV>(pdev));
    ASSERT_NE(surface, nullptr);
    gdi::SurfaceRecord record{};
    ASSERT_TRUE(gdi::GetSurfaceRecord(surface, &record));
    EXPECT_EQ(record.so.sizlBitmap.cx, wide);
    EXPECT_EQ(record.so.sizlBitmap.cy, high);
    SURFOBJ so = StartJob(pdev);
    EXPECT_TRUE(DrvStartPage(&so));
    EXPECT_TRUE(DrvSendPage(&so));
    EXPECT_TRUE(DrvEndDoc(&so, 0));
    DrvDisableSurface(reinterpret_cast<DHPDEV>(pdev));
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    auto job = pxltest::pclxl::DecodeJob(EndJob());
    const auto& begin = job.xl.ops().Get("BeginPage");
    EXPECT_EQ(begin.Enum("MediaSize"), 2) << "eA4Paper";
    EXPECT_FALSE(begin.Has("CustomMediaSize"));
  }
  ExpectNothingLeft();
}

// A model of three papers without a custom-size record.
class JobPaperWithoutCustomRange : public PaperJob {
 protected:
  std::u16string ModelPath() override { return PlainModelPath(); }
};

// A model without a custom-size record knows only its own papers.
TEST_F(JobPaperWithoutCustomRange, OnlyASizeNearAModelPaperHasASheet) {
  const std::vector<SheetCase> cases = {
      {"within 1 mm of Legal", 2162, 3550, 1, true, 267, kLegal, u"Legal", 5, false},
      {"a size of no model paper", 2500, 3000, 1, false, 0, {}, u"", 0, false},
  };
  ExpectSheets(cases);
  ExpectNothingLeft();
}

}  // namespace
}  // namespace rendertest
