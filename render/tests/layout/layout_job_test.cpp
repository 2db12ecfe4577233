// Layouts through the driver's page calls: the sheets and sides each logical
// page lands on, the decoded page transforms, booklet order, and the log
// sheet. Each page writes a marker (a cursor at x = 1000 + its number) so
// its bytes can be told apart wherever they come out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "draw/draw_fixture.h"
#include "job/doc_control.h"
#include "layout/imposition_hooks.h"
#include "layout/log_sheet.h"
#include "model/item_ids.h"
#include "pclxl/pclxl_operators.h"
#include "render_fixture.h"
#include "testing/pclxl_decoder.h"

namespace rendertest {
namespace {

namespace xl = pxltest::pclxl;

constexpr LONG kMarker = 1000;

class LayoutJobTest : public RenderTest {
 protected:
  void TearDown() override {
    SetBannerFontSource(nullptr);
    RenderTest::TearDown();
  }

  // Prints `pages` pages with the settings `set` makes on the PDEV.
  // With `resetAfter` the device context is reset after that page, as an
  // application does when it changes the paper.
  xl::Job Print(int pages, const std::function<void(PDEV*)>& set, const char16_t* docName = u"Layouts",
                int resetAfter = 0) {
    PDEV* pdev = Enable(devmode_);
    EXPECT_NE(pdev, nullptr);
    if (pdev == nullptr) return {};
    SetItem(pdev, kItemOutputBin, 1);  // face down: pages in document order
    set(pdev);
    SURFOBJ so = StartJob(pdev);
    EXPECT_TRUE(DrvStartDoc(&so, const_cast<LPWSTR>(docName), job_));
    for (int k = 1; k <= pages; ++k) {
      EXPECT_TRUE(DrvStartPage(&so)) << k;
      EXPECT_EQ(xl_SetCursor(pdev, kMarker + k, 0), 0);
      EXPECT_TRUE(DrvSendPage(&so)) << k;
      if (k == resetAfter) {
        pdev = ResetPdev(pdev, &so, nullptr, [&](PDEV* next) {
          SetItem(next, kItemOutputBin, 1);
          set(next);
        });
      }
    }
    EXPECT_TRUE(DrvEndDoc(&so, 0));
    resolution_ = LONG(pdev->ulLogPixels);
    const PAPERINFO& form = pdev->formPaper;
    pageWidth_ = LONG(ULONGLONG(form.ulRight - form.ulLeft) * ULONGLONG(resolution_) / 18432);
    pageHeight_ = LONG(ULONGLONG(form.ulBottom - form.ulTop) * ULONGLONG(resolution_) / 18432);
    const PAPERINFO& sheet = pdev->sheetPaper;
    sheetWidth_ = LONG(ULONGLONG(sheet.ulWidth) * ULONGLONG(resolution_) / 18432);
    sheetLength_ = LONG(ULONGLONG(sheet.ulLength) * ULONGLONG(resolution_) / 18432);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    bytes_ = EndJob();
    return xl::DecodeJob(bytes_);
  }

  // The markers of each sheet side, in the order they come out.
  static std::vector<std::vector<int>> SidesOf(const xl::Job& job) {
    std::vector<std::vector<int>> sides;
    for (const xl::Page& page : job.xl.Pages()) {
      std::vector<int> marks;
      for (const xl::Operator* op : page.body.FindAll("SetCursor")) {
        LONG x = LONG(op->Attr("Point").Int(0));
        if (x > kMarker && x < kMarker + 100) marks.push_back(int(x - kMarker));
      }
      sides.push_back(marks);
    }
    return sides;
  }

  struct Box {
    double x0, y0, x1, y1;
  };
  struct Placed {
    Box box;
    int angle;
    double scale;
  };
  // Where each logical page of a sheet side lands: its page-sized rectangle
  // carried through the page transform in force at its marker (the page's
  // x axis turned anticlockwise by the rotation).
  std::vector<Placed> PlacedPages(const xl::Page& page) const {
    std::vector<Placed> placed;
    double ox = 0, oy = 0, scale = 1;
    int angle = 0;
    for (const xl::Operator& op : page.body) {
      if (op.name == "SetPageDefaultCTM") ox = oy = 0, scale = 1, angle = 0;
      if (op.name == "SetPageOrigin") {
        ox += double(op.Attr("PageOrigin").Int(0)), oy += double(op.Attr("PageOrigin").Int(1));
      }
      if (op.name == "SetPageScale") scale = op.Attr("PageScale").Real(0);
      if (op.name == "SetPageRotation") angle = int(op.Int("PageAngle"));
      if (op.name != "SetCursor") continue;
      const LONG x = LONG(op.Attr("Point").Int(0));
      if (x <= kMarker || x >= kMarker + 100) continue;
      Box b{1e18, 1e18, -1e18, -1e18};
      for (double u : {0.0, double(pageWidth_)}) {
        for (double v : {0.0, double(pageHeight_)}) {
          double dx = u, dy = v;
          if (angle == 90) dx = v, dy = -u;
          if (angle == 180) dx = -u, dy = -v;
          if (angle == 270) dx = -v, dy = u;
          const double px = ox + scale * dx, py = oy + scale * dy;
          b.x0 = std::min(b.x0, px), b.y0 = std::min(b.y0, py);
          b.x1 = std::max(b.x1, px), b.y1 = std::max(b.y1, py);
        }
      }
      placed.push_back({b, angle, scale});
    }
    return placed;
  }

  const DEVMODEW* devmode_ = nullptr;  // the application's, when a test gives one
  std::string bytes_;
  LONG resolution_ = 0, pageWidth_ = 0, pageHeight_ = 0, sheetWidth_ = 0, sheetLength_ = 0;
};

using Sides = std::vector<std::vector<int>>;

TEST_F(LayoutJobTest, FourUpPagesLandInTheirQuartersThroughTheDecodedTransform) {
  xl::Job job = Print(5, [](PDEV* pdev) { SetItem(pdev, kItemNup, 3); });
  ASSERT_EQ(SidesOf(job), Sides({{1, 2, 3, 4}, {5}})) << job.xl.Dump();
  const std::vector<Placed> pages = PlacedPages(job.xl.Pages()[0]);
  ASSERT_EQ(pages.size(), 4u);
  const double halfW = double(sheetWidth_) / 2, halfL = double(sheetLength_) / 2;
  for (size_t logical = 0; logical < pages.size(); ++logical) {
    SCOPED_TRACE("logical page " + std::to_string(logical + 1));
    const Placed& p = pages[logical];
    EXPECT_EQ(p.angle, 0);
    EXPECT_NEAR(p.scale, 0.5, 0.02);
    const double c = double(logical % 2), r = double(logical / 2);
    EXPECT_GE(p.box.x0, c * halfW - 1);
    EXPECT_LE(p.box.x1, (c + 1) * halfW + 1);
    EXPECT_GE(p.box.y0, r * halfL - 1);
    EXPECT_LE(p.box.y1, (r + 1) * halfL + 1);
  }
}

// A grid's pages, whatever the sheet setting says (portrait, landscape, or
// nothing, when the application leaves it), each lie on the sheet in a
// cell of their own and a fair share of it.
TEST_F(LayoutJobTest, GridPagesStayOnTheSheetInCellsOfTheirOwn) {
  struct Case {
    SHORT columns, rows;
    WORD sheet;  // 0: not set
    SHORT pageOrientation;
  };
  const Case cases[] = {
      {3, 3, 0, 1}, {2, 2, 0, 1}, {3, 2, 0, 2}, {3, 3, 1, 1}, {2, 2, 1, 1},
      {3, 3, 2, 1}, {2, 2, 2, 1}, {2, 3, 2, 2}, {3, 3, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows) + ", sheet " +
                 std::to_string(c.sheet) + ", page orientation " + std::to_string(c.pageOrientation));
    const int cells = c.columns * c.rows;
    xl::Job job = Print(cells, [&](PDEV* pdev) {
      SetItem(pdev, kItemLayout, LAYOUT_GRID);
      SetItem(pdev, 342, WORD(c.columns));
      SetItem(pdev, 343, WORD(c.rows));
      SetItem(pdev, 345, c.sheet);
      if (c.pageOrientation == 2) {
        pdev->dmJob.dm.dmOrientation = 2;
        pdev->wLayoutOrientation = 2;
        RotatePaperLandscape(pdev, &pdev->formPaper);
      }
    });
    ASSERT_EQ(job.xl.Pages().size(), 1u) << job.xl.Dump();
    const std::vector<Placed> pages = PlacedPages(job.xl.Pages()[0]);
    ASSERT_EQ(pages.size(), size_t(cells));
    const double share = double(sheetWidth_) * double(sheetLength_) / cells;
    for (size_t i = 0; i < pages.size(); ++i) {
      SCOPED_TRACE("page " + std::to_string(i + 1));
      const Box& b = pages[i].box;
      EXPECT_GE(b.x0, -1);
      EXPECT_GE(b.y0, -1);
      EXPECT_LE(b.x1, sheetWidth_ + 1);
      EXPECT_LE(b.y1, sheetLength_ + 1);
      EXPECT_GE((b.x1 - b.x0) * (b.y1 - b.y0), share / 4) << "not a sliver";
      for (size_t j = 0; j < i; ++j) {
        const Box& o = pages[j].box;
        const double w = std::min(b.x1, o.x1) - std::max(b.x0, o.x0);
        const double h = std::min(b.y1, o.y1) - std::max(b.y0, o.y0);
        EXPECT_FALSE(w > 1 && h > 1) << "overlaps page " << j + 1;
      }
    }
  }
}

// A custom size outside the printer's custom range prints on A4 scaled to
// fit it; one inside prints on itself at its own size.
TEST_F(LayoutJobTest, ACustomPageOutsideTheRangeIsFittedToTheA4Sheet) {
  struct Case {
    SHORT width, length;  // 0.1 mm
    bool onA4;
  };
  const Case cases[] = {{2500, 3000, false}, {4000, 6000, true}, {3300, 3000, true}, {800, 1000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length));
    DEVMODEW dm{};
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmFields = DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    dm.dmPaperSize = 256;
    dm.dmPaperWidth = c.width;
    dm.dmPaperLength = c.length;
    devmode_ = &dm;
    xl::Job job = Print(1, [](PDEV*) {});
    devmode_ = nullptr;
    ASSERT_EQ(job.xl.Pages().size(), 1u);
    const xl::Page page = job.xl.Pages()[0];
    EXPECT_EQ(page.begin->Has("CustomMediaSize"), !c.onA4);
    const std::vector<Placed> placed = PlacedPages(page);
    ASSERT_EQ(placed.size(), 1u);
    const Box& b = placed[0].box;
    EXPECT_GE(b.x0, -1);
    EXPECT_GE(b.y0, -1);
    EXPECT_LE(b.x1, sheetWidth_ + 1);
    EXPECT_LE(b.y1, sheetLength_ + 1);
    if (!c.onA4) {
      EXPECT_DOUBLE_EQ(placed[0].scale, 1.0);
      continue;
    }
    // Fitted: the whole page (its shape, the custom size's imageable area
    // within its 8.5 and 10.2 mm of margins) fills the A4 sheet's width or
    // length.
    EXPECT_NEAR(double(sheetWidth_), 4960, 2) << "A4 at 600 dpi";
    const double fill = std::max((b.x1 - b.x0) / double(sheetWidth_), (b.y1 - b.y0) / double(sheetLength_));
    EXPECT_GT(fill, 0.9);
    EXPECT_NEAR((b.x1 - b.x0) / (b.y1 - b.y0), (c.width - 85.0) / (c.length - 102.0), 0.01);
  }
}

TEST_F(LayoutJobTest, LandscapePagesAreTurnedOntoThePortraitSheet) {
  xl::Job job = Print(1, [](PDEV* pdev) {
    pdev->dmJob.dm.dmOrientation = 2;
    pdev->wLayoutOrientation = 2;
    RotatePaperLandscape(pdev, &pdev->formPaper);
  });
  const xl::Page page = job.xl.Pages().at(0);
  EXPECT_EQ(page.begin->Enum("Orientation"), 0);
  EXPECT_EQ(page.body.Get("SetPageRotation").Int("PageAngle"), 90);
  // Turned by 90 degrees the page's x axis runs up the sheet from the
  // lower left: all of it lies on the sheet.
  auto origin = page.body.Get("SetPageOrigin").Attr("PageOrigin");
  EXPECT_GE(origin.Int(0), 0);
  EXPECT_LE(origin.Int(1), sheetLength_);
  EXPECT_GE(origin.Int(1), sheetLength_ / 2);
}

TEST_F(LayoutJobTest, RepeatAndPosterReplayTheStoredPage) {
  xl::Job repeat = Print(2, [](PDEV* pdev) {
    SetItem(pdev, kItemLayout, LAYOUT_REPEAT);
    SetItem(pdev, 352, 2);
  });
  EXPECT_EQ(SidesOf(repeat), Sides({{1, 1, 1, 1}, {2, 2, 2, 2}})) << repeat.xl.Dump();
  xl::Job poster = Print(1, [](PDEV* pdev) {
    SetItem(pdev, kItemLayout, LAYOUT_POSTER);
    SetItem(pdev, 416, 2);
    SetItem(pdev, 417, 1);
  });
  ASSERT_EQ(SidesOf(poster), Sides({{1}, {1}, {1}, {1}}));
  for (const xl::Page& sheet : poster.xl.Pages()) {
    EXPECT_NEAR(sheet.body.Get("SetPageScale").Attr("PageScale").Real(0), 2.0, 0.05);
    // Crop marks: twelve rows of five dashes.
    EXPECT_EQ(sheet.body.Count("PaintPath"), 12u);
    EXPECT_EQ(sheet.body.Count("LinePath"), 60u);
  }
  // Zero counts count as one: a single tile, nothing divided by zero.
  xl::Job zero = Print(1, [](PDEV* pdev) {
    SetItem(pdev, kItemLayout, LAYOUT_POSTER);
    SetItem(pdev, 416, 0);
  });
  EXPECT_EQ(SidesOf(zero), Sides({{1}}));
}

struct BookletCase {
  int pages;
  bool reverse;
  int copies;
  Sides sides;
};

TEST_F(LayoutJobTest, BookletSidesComeInFoldingOrder) {
  const BookletCase cases[] = {
      {8, false, 1, {{5, 4}, {6, 3}, {7, 2}, {8, 1}}},
      {5, false, 1, {{5, 4}, {3}, {2}, {1}}},
      {4, false, 1, {{3, 2}, {4, 1}}},
      {3, false, 1, {{3, 2}, {1}}},
      // Face-up output: the sheets from the last, each front before its back.
      {8, true, 1, {{7, 2}, {8, 1}, {5, 4}, {6, 3}}},
      // Collated copies repeat the whole booklet.
      {4, false, 2, {{3, 2}, {4, 1}, {3, 2}, {4, 1}}},
  };
  for (const BookletCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages" + (c.reverse ? " reversed" : "") + " copies " +
                 std::to_string(c.copies));
    xl::Job job = Print(c.pages, [&](PDEV* pdev) {
      SetItem(pdev, kItemLayout, LAYOUT_BOOKLET);
      pdev->dmJob.dm.dmDuplex = 2;
      if (c.reverse) SetItem(pdev, kItemOutputBin, 15);
      pdev->dmJob.dm.dmCopies = SHORT(c.copies);
      pdev->dwCopyCount = DWORD(c.copies);
      SetItem(pdev, kItemCollate, c.copies > 1 ? 1 : 0);
    });
    EXPECT_EQ(SidesOf(job), c.sides) << job.xl.Dump();
  }
}

TEST_F(LayoutJobTest, BookletPagesOutliveAReset) {
  auto booklet = [](PDEV* pdev) {
    SetItem(pdev, kItemLayout, LAYOUT_BOOKLET);
    pdev->dmJob.dm.dmDuplex = 2;
  };
  xl::Job job = Print(4, booklet, u"Reset booklet", 2);
  EXPECT_EQ(SidesOf(job), Sides({{3, 2}, {4, 1}})) << job.xl.Dump();
}

TEST(BookletColour, APairTakesTheStrongerMode) {
  EXPECT_EQ(BookletPairColorMode(0, 3), 0);
  EXPECT_EQ(BookletPairColorMode(1, 2), 2);
  EXPECT_EQ(BookletPairColorMode(3, 1), 3);
  EXPECT_EQ(BookletPairColorMode(1, -1), 1);
}

const char* TestBannerFont(PDEV*) { return "Banner Font"; }

TEST_F(LayoutJobTest, LogSheetWritesItsLinesWithHostileNames) {
  FreezeClockAtTestTime();
  SetBannerFontSource(TestBannerFont);
  // A long document name full of quotes, escapes and characters beyond
  // the code page.
  std::u16string name = u"\"; %s%n\x1b" u"E ";
  while (name.size() < 600) name += u"\u00e9\u4e2d\U0001F600%d";
  xl::Job job = Print(
      1, [](PDEV* pdev) { SetItem(pdev, kItemSeparator, 1); }, name.c_str());
  std::vector<xl::Page> pages = job.xl.Pages();
  ASSERT_EQ(pages.size(), 2u) << job.xl.Dump();
  const xl::Operators& banner = pages[0].body;
  // ROP 252 is the page-start value: written only if the state differs.
  if (const xl::Operator* rop = banner.Find("SetROP")) {
    EXPECT_EQ(rop->Int("ROP3"), 252);
  }
  EXPECT_EQ(banner.Get("SetPageRotation").Int("PageAngle"), 0);
  // Title:, Date: and its value, Time: and its value, Host Port:, File:
  // and the document name; the empty title and port write nothing.
  std::vector<std::string> texts;
  std::vector<const xl::Operator*> runs = banner.FindAll("Text");
  for (const xl::Operator* op : runs) {
    std::vector<int64_t> codes = op->Ints("TextData");
    EXPECT_EQ(op->Ints("XSpacingData").size(), codes.size());
    std::string text;
    for (int64_t ch : codes) text += ch < 128 ? char(ch) : '?';
    texts.push_back(text);
  }
  ASSERT_GE(texts.size(), 7u);
  EXPECT_EQ(texts[0], "Title:");
  EXPECT_EQ(texts[1], "Date:");
  EXPECT_EQ(texts[2], "03/14/2026");
  EXPECT_EQ(texts[3], "Time:");
  EXPECT_EQ(texts[4], "09:05:07");
  EXPECT_EQ(texts.back().size(), name.size());  // the whole name, one code a character
  EXPECT_EQ(banner.Get("SetFont").Int("SymbolSet"), 590);
  // The sheet is the job's separator, and the document's page follows it.
  EXPECT_EQ(SidesOf(job)[1], std::vector<int>{1});
}

TEST_F(LayoutJobTest, LogSheetPrintsWhereTheSettingsPutIt) {
  struct Case {
    WORD separator;
    WORD bin;
    bool first, last;  // a banner sheet before / after the page
  } cases[] = {{0, 0, false, false}, {1, 0, true, false}, {2, 0, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("separator " + std::to_string(c.separator));
    xl::Job job = Print(1, [&](PDEV* pdev) { SetItem(pdev, kItemSeparator, c.separator); });
    std::vector<xl::Page> pages = job.xl.Pages();
    ASSERT_EQ(pages.size(), 1u + c.first + c.last);
    EXPECT_EQ(SidesOf(job)[c.first ? 1 : 0], std::vector<int>{1});
  }
}


// Where the drawing of a page lands on its sheet: a shape and a picture
// drawn through the front end at known device coordinates, carried through
// the page transform the stream sets, must land on the sheet where the
// device told GDI its imageable area begins (its physical offsets), on
// custom and standard papers, upright and turned.

// The page transform of a stream, from user coordinates to sheet pixels:
// SetPageOrigin moves, SetPageScale scales and SetPageRotation turns the
// user axes (by 90: the x axis points up the sheet), each in the axes
// already set; PushGS and PopGS keep and bring back the transform.
struct SheetTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx, y' = b x + d y + ty

  void Apply(const xl::Operator& op) {
    if (op.name == "SetPageDefaultCTM") *this = SheetTransform{};
    if (op.name == "SetPageOrigin") {
      const double x = double(op.Attr("PageOrigin").Int(0)), y = double(op.Attr("PageOrigin").Int(1));
      tx += a * x + c * y, ty += b * x + d * y;
    }
    if (op.name == "SetPageScale") {
      const double sx = op.Attr("PageScale").Real(0), sy = op.Attr("PageScale").Real(1);
      a *= sx, b *= sx, c *= sy, d *= sy;
    }
    if (op.name == "SetPageRotation") {
      const double r = double(op.Int("PageAngle")) * std::acos(-1.0) / 180.0;
      const double co = std::round(std::cos(r) * 1e9) / 1e9, si = std::round(std::sin(r) * 1e9) / 1e9;
      // The new x axis is the old (cos, -sin), the new y axis the old (sin, cos).
      const SheetTransform old = *this;
      a = old.a * co - old.c * si, b = old.b * co - old.d * si;
      c = old.a * si + old.c * co, d = old.b * si + old.d * co;
    }
  }
  std::vector<double> Map(double x, double y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
};

// The sheet positions of the first Rectangle's corners and of the point an
// image is drawn from (the cursor at its BeginImage).
struct Landed {
  std::vector<double> rectangle;  // left, top, right, bottom on the sheet
  std::vector<double> image;      // x, y on the sheet
};

Landed LandedOnTheSheet(const xl::Operators& ops) {
  Landed out;
  SheetTransform t;
  std::vector<SheetTransform> saved;
  std::vector<double> cursor;
  for (const xl::Operator& op : ops) {
    t.Apply(op);
    if (op.name == "PushGS") saved.push_back(t);
    if (op.name == "PopGS" && !saved.empty()) t = saved.back(), saved.pop_back();
    if (op.name == "SetCursor") cursor = t.Map(double(op.Attr("Point").Int(0)), double(op.Attr("Point").Int(1)));
    if (op.name == "BeginImage" && out.image.empty()) out.image = cursor;
    if (op.name == "Rectangle" && out.rectangle.empty()) {
      const std::vector<int64_t> box = op.Attr("BoundingBox").Ints();
      const std::vector<double> p = t.Map(double(box[0]), double(box[1])), q = t.Map(double(box[2]), double(box[3]));
      out.rectangle = {std::min(p[0], q[0]), std::min(p[1], q[1]), std::max(p[0], q[0]), std::max(p[1], q[1])};
    }
  }
  return out;
}

class PaperPositionTest : public DrawTest {};

TEST_F(PaperPositionTest, ShapesAndPicturesLandWhereTheImageableAreaBegins) {
  struct PaperCase {
    const char* what;
    SHORT paperSize;      // 0: a custom size of width x length
    SHORT width, length;  // 0.1 mm
    SHORT orientation;
    bool turnLandscape;  // landscape pages turned by 180 degrees
    bool turnSheet = false;  // every page turned by 180 degrees
  };
  const PaperCase cases[] = {
      {"custom 250 x 300 mm", 0, 2500, 3000, DMORIENT_PORTRAIT, false},
      {"A4", DMPAPER_A4, 0, 0, DMORIENT_PORTRAIT, false},
      {"Letter", DMPAPER_LETTER, 0, 0, DMORIENT_PORTRAIT, false},
      {"custom 250 x 300 mm, turned by 180 degrees", 0, 2500, 3000, DMORIENT_PORTRAIT, false, true},
      {"custom 250 x 300 mm, landscape", 0, 2500, 3000, DMORIENT_LANDSCAPE, false},
      {"custom 250 x 300 mm, landscape turned", 0, 2500, 3000, DMORIENT_LANDSCAPE, true},
      {"A4, landscape", DMPAPER_A4, 0, 0, DMORIENT_LANDSCAPE, false},
  };
  // An 8-bit picture: palette pictures keep the page's orientation.
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) + 4 * 4, 1);
  auto* head = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  *head = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
  const RGBQUAD colours[2] = {{255, 255, 255, 0}, {0, 0, 200, 0}};
  std::memcpy(dib.data() + sizeof(BITMAPINFOHEADER), colours, sizeof colours);
  const BYTE* bits = dib.data() + sizeof(BITMAPINFOHEADER) + sizeof colours;
  for (const PaperCase& c : cases) {
    SCOPED_TRACE(c.what);
    DRVDEVMODE dm = Defaults();
    SetItem(&dm, kItemOutputBin, 1);  // pages in order
    SetItem(&dm, kItemTurnLandscape, c.turnLandscape);
    SetItem(&dm, kItemTurnPages, c.turnSheet);
    dm.dm.dmFields &= ~(DM_FORMNAME | DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
    dm.dm.dmFields |= DM_ORIENTATION;
    dm.dm.dmOrientation = c.orientation;
    if (c.paperSize) {
      dm.dm.dmFields |= DM_PAPERSIZE;
      dm.dm.dmPaperSize = c.paperSize;
    } else {
      dm.dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
      dm.dm.dmPaperWidth = c.width;
      dm.dm.dmPaperLength = c.length;
    }
    HDC hdc = Begin(&dm);
    const double offX = GetDeviceCaps(hdc, PHYSICALOFFSETX), offY = GetDeviceCaps(hdc, PHYSICALOFFSETY);
    const double width = GetDeviceCaps(hdc, PHYSICALWIDTH), length = GetDeviceCaps(hdc, PHYSICALHEIGHT);
    ASSERT_GT(offY, 0);
    // Where the device's pixel (x, y), (offX + x, offY + y) on the paper,
    // lies on the sheet: upright as it is, or turned about the sheet's
    // centre; a landscape page with its top along the sheet's left edge (its
    // width the sheet's length), or, turned, along its right edge.
    auto sheet = [&](double x, double y) -> std::vector<double> {
      const double px = offX + x, py = offY + y;
      if (c.orientation == DMORIENT_PORTRAIT) return c.turnSheet ? std::vector<double>{width - px, length - py}
                                                                 : std::vector<double>{px, py};
      if (!c.turnLandscape) return {py, width - px};
      return {length - py, px};
    };
    Use(CreateSolidBrush(RGB(0, 0, 200)));
    SelectObject(hdc, GetStockObject(NULL_PEN));
    ::Rectangle(hdc, 100, 200, 300, 400);
    ASSERT_EQ(StretchDIBits(hdc, 500, 600, 40, 40, 0, 0, 4, 4, bits, reinterpret_cast<const BITMAPINFO*>(dib.data()),
                            DIB_RGB_COLORS, SRCCOPY),
              4);
    xl::Operators ops = FinishPage();
    const xl::Operator& rect = ops.Get("Rectangle");
    const std::vector<int64_t> box = rect.Attr("BoundingBox").Ints();
    const std::vector<int64_t> at = ops.Get("SetCursor", ops.Count("SetCursor") - 1).Attr("Point").Ints();
    ASSERT_EQ(at, (std::vector<int64_t>{500, 600})) << ops.Dump();
    const Landed landed = LandedOnTheSheet(ops);
    ASSERT_EQ(landed.rectangle.size(), 4u);
    ASSERT_EQ(landed.image.size(), 2u);
    const std::vector<double> p = sheet(double(box[0]), double(box[1])), q = sheet(double(box[2]), double(box[3]));
    const std::vector<double> want = {std::min(p[0], q[0]), std::min(p[1], q[1]), std::max(p[0], q[0]),
                                      std::max(p[1], q[1])};
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(landed.rectangle[i], want[i], 1.0) << "rectangle side " << i;
    const std::vector<double> image = sheet(500, 600);
    EXPECT_NEAR(landed.image[0], image[0], 1.0);
    EXPECT_NEAR(landed.image[1], image[1], 1.0);
  }
}

}  // namespace
}  // namespace rendertest
