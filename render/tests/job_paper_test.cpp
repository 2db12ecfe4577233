// The paper a job asks for in its DEVMODE, through the merge into the
// printer's settings and the PDEV's paper set-up: the document paper is the
// one asked for, never the paper the settings held before.
#include "model/custom_forms.h"
#include "render_fixture.h"

namespace rendertest {
namespace {

// The sample model with a custom-size record (range 90 x 148 mm to
// 330 x 480 mm, margins 3, 4, 5 and 6 mm), so that sizes of no form print.
class JobPaper : public RenderTest {
 protected:
  std::u16string ModelPath() override { return Wide(PXLREND_FIXTURE_MODEL); }
};

// A paper in 0.1 mm: size and imageable area from the top-left corner.
struct Area {
  DWORD width, length, left, top, right, bottom;
};

DWORD U(DWORD tenths) { return static_cast<DWORD>(ULONGLONG{tenths} * 100 * 18432 / 25400); }

constexpr Area kA4{2100, 2970, 42, 42, 2100 - 42, 2970 - 42};
constexpr Area kLegal{2159, 3556, 42, 42, 2159 - 42, 3556 - 42};
constexpr Area kCustom{2500, 3000, 30, 40, 2500 - 50, 3000 - 60};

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
      {"A4 by code alone", DM_PAPERSIZE, 9, 0, 0, nullptr, 9, 2100, 2970, u"A4", kA4, u"A4"},
      {"a form name alone", DM_FORMNAME, 0, 0, 0, u"Legal", 5, 2159, 3556, u"Legal", kLegal,
       u"Legal"},
      {"code and its form name", DM_PAPERSIZE | DM_FORMNAME, 9, 0, 0, u"A4", 9, 2100, 2970, u"A4",
       kA4, u"A4"},
      {"code and another form's name: the code wins", DM_PAPERSIZE | DM_FORMNAME, 9, 0, 0,
       u"Legal", 9, 2100, 2970, u"A4", kA4, u"A4"},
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
    const PAPERINFO& p = pdev->formPaper;
    EXPECT_EQ(std::u16string(p.wszFormName), c.documentName);
    EXPECT_EQ(p.ulWidth, U(c.document.width));
    EXPECT_EQ(p.ulLength, U(c.document.length));
    EXPECT_EQ(p.ulLeft, U(c.document.left));
    EXPECT_EQ(p.ulTop, U(c.document.top));
    EXPECT_EQ(p.ulRight, U(c.document.width) - U(c.document.width - c.document.right));
    EXPECT_EQ(p.ulBottom, U(c.document.length) - U(c.document.length - c.document.bottom));
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
  }
  ExpectNothingLeft();
}

}  // namespace
}  // namespace rendertest
