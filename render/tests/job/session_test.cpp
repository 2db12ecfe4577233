// Whole jobs through the driver's document and page entry points, read back
// from the spooler as a printer reads them: the PJL header, one PCL XL
// session with a BeginPage and an EndPage per sheet side carrying the
// settings' media, tray, duplex and copies, and the trailer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "job/doc_control.h"
#include "kernel/heap.h"
#include "pclxl/pclxl_operators.h"
#include "render_fixture.h"
#include "setting_helpers.h"
#include "testing/pclxl_decoder.h"

namespace rendertest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using pxltest::pclxl::Job;
using pxltest::pclxl::Operator;

class SessionTest : public RenderTest {
 protected:
  // Prints `pages` pages with the sample model's settings changed by
  // `change`; `draw` runs inside each page. Answers what the spooler got.
  std::string Print(const std::function<void(DRVDEVMODE*)>& change, int pages,
                    const char16_t* docName = u"Editor - Quarterly report.doc",
                    const std::function<void(PDEV*, int)>& draw = nullptr, BOOL* ended = nullptr) {
    DRVDEVMODE dm = Defaults();
    SetNumber(&dm, nullptr, 265, 27);  // the finisher bin: pages face down, in order
    SetNumber(&dm, nullptr, 334, 0);   // copies made by the printer, not by replay
    dm.dm.dmCollate = 0;
    if (change) change(&dm);
    PDEV* pdev = Enable(&dm.dm);
    EXPECT_NE(pdev, nullptr);
    if (pdev == nullptr) return {};
    if (printerChange_) printerChange_(pdev);
    SURFOBJ so = StartJob(pdev);
    EXPECT_TRUE(DrvStartDoc(&so, const_cast<LPWSTR>(docName), job_));
    // With `ended` given the job may fail: the calls are not checked.
    for (int page = 1; page <= pages; ++page) {
      BOOL started = DrvStartPage(&so);
      if (draw) draw(pdev, page);
      BOOL sent = DrvSendPage(&so);
      if (ended == nullptr) {
        EXPECT_TRUE(started) << page;
        EXPECT_TRUE(sent) << page;
      }
    }
    BOOL done = DrvEndDoc(&so, 0);
    if (ended) *ended = done;
    EXPECT_TRUE(done || ended);
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    return EndJob();
  }

  // Printer-level settings of the next jobs, set on the enabled PDEV.
  std::function<void(PDEV*)> printerChange_;
};

std::vector<std::string> CommentsBefore(const pxltest::pclxl::Stream& xl, const Operator* page) {
  std::vector<std::string> texts;
  for (const Operator& op : xl.ops()) {
    if (&op == page) break;
    if (op.name == "Comment") texts.push_back(op.Text("CommentData"));
    if (op.name == "EndPage") texts.clear();
  }
  return texts;
}

TEST_F(SessionTest, OneSessionAndAPagePerSideWithTheSettingsAttributes) {
  struct Side {
    int64_t size;      // MediaSize, or -1 for a custom size
    int64_t source;    // MediaSource, or -1 when not written
    int64_t simplex;   // SimplexPageMode, or -1
    int64_t duplex;    // DuplexPageMode, or -1
    int64_t side;      // DuplexPageSide, or -1
    int64_t copies;
  };
  struct Case {
    const char* what;
    std::function<void(DRVDEVMODE*)> change;
    int pages;
    std::vector<Side> sides;
    const char* units = "uint16_xy(600,600)";  // UnitsPerMeasure of BeginSession
    bool reportErrors = false;                  // the printer setting that asks for error reports
  };
  const Case cases[] = {
      {"defaults: letter from the automatic tray", nullptr, 2,
       {{0, -1, 0, -1, -1, 1}, {0, -1, 0, -1, -1, 1}}},
      {"A4, landscape, tray 1, three copies",
       [](DRVDEVMODE* dm) {
         dm->dm.dmPaperSize = 9;
         dm->dm.dmOrientation = 2;
         dm->dm.dmDefaultSource = 1;
         dm->dm.dmCopies = 3;
       },
       1, {{2, 4, 0, -1, -1, 3}}},
      {"collated copies come from replaying the pages, one copy each",
       [](DRVDEVMODE* dm) {
         dm->dm.dmCopies = 2;
         dm->dm.dmCollate = 1;
         SetNumber(dm, nullptr, 334, 1);
       },
       2,
       {{0, -1, 0, -1, -1, 1}, {0, -1, 0, -1, -1, 1}, {0, -1, 0, -1, -1, 1}, {0, -1, 0, -1, -1, 1}}},
      {"A3 from tray 3", [](DRVDEVMODE* dm) { dm->dm.dmPaperSize = 8; dm->dm.dmDefaultSource = 3; }, 1,
       {{5, 7, 0, -1, -1, 1}}},
      {"duplex on the long edge: sides alternate",
       [](DRVDEVMODE* dm) { dm->dm.dmDuplex = 2; }, 3,
       {{0, -1, -1, 1, 0, 1}, {0, -1, -1, 1, 1, 1}, {0, -1, -1, 1, 0, 1}}},
      {"duplex on the short edge", [](DRVDEVMODE* dm) { dm->dm.dmDuplex = 3; }, 2,
       {{0, -1, -1, 0, 0, 1}, {0, -1, -1, 0, 1, 1}}},
      {"two up: two pages to a side",
       [](DRVDEVMODE* dm) { SetNumber(dm, nullptr, 263, 2); }, 3,
       {{0, -1, 0, -1, -1, 1}, {0, -1, 0, -1, -1, 1}}},
      {"two up in duplex: four pages to a sheet, two to a side",
       [](DRVDEVMODE* dm) { dm->dm.dmDuplex = 2; SetNumber(dm, nullptr, 263, 2); }, 4,
       {{0, -1, -1, 1, 0, 1}, {0, -1, -1, 1, 1, 1}}},
      {"front cover: only the first sheet from the cover tray",
       [](DRVDEVMODE* dm) {
         dm->dm.dmDefaultSource = 1;
         SetNumber(dm, nullptr, 408, 1);
         SetNumber(dm, nullptr, 409, 3);
       },
       3, {{0, 7, 0, -1, -1, 1}, {0, 4, 0, -1, -1, 1}, {0, 4, 0, -1, -1, 1}}},
      {"stapled jobs print one copy a page",
       [](DRVDEVMODE* dm) { dm->dm.dmCopies = 2; SetNumber(dm, nullptr, 407, 1); }, 1,
       {{0, -1, 0, -1, -1, 1}}},
      {"the session measures in the job's resolution and reports errors when asked",
       [](DRVDEVMODE* dm) {
         dm->dm.dmPrintQuality = 1200;
         dm->dm.dmYResolution = 1200;
       },
       1, {{0, -1, 0, -1, -1, 1}}, "uint16_xy(1200,1200)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    printerChange_ = [&](PDEV* pdev) { SetItem(pdev, 1031, c.reportErrors ? 1 : 0); };
    std::string out = Print(c.change, c.pages);
    Job job = pxltest::pclxl::DecodeJob(out);
    const auto ops = job.xl.ops();
    ASSERT_EQ(ops.Count("BeginSession"), 1u);
    const Operator& session = ops.Get("BeginSession");
    EXPECT_EQ(session.Attr("UnitsPerMeasure").ToString(), c.units);
    EXPECT_EQ(session.Enum("Measure"), 0);
    EXPECT_EQ(session.Enum("ErrorReport"), c.reportErrors ? 3 : 0);
    EXPECT_EQ(ops.Get("OpenDataSource").Enum("DataOrg"), 1);
    const std::vector<std::string> names = ops.Names();
    EXPECT_EQ(names.front(), "BeginSession");
    EXPECT_THAT(std::vector(names.end() - 3, names.end()), ElementsAre("CloseDataSource", "Comment", "EndSession"));
    auto pages = job.xl.Pages();
    ASSERT_EQ(pages.size(), c.sides.size()) << job.Dump();
    for (size_t i = 0; i < pages.size(); ++i) {
      const Operator& begin = *pages[i].begin;
      const Side& want = c.sides[i];
      auto attr = [&](const char* name) { return begin.Has(name) ? begin.Enum(name) : -1; };
      EXPECT_EQ(begin.Enum("Orientation"), 0) << i;
      EXPECT_EQ(attr("MediaSize"), want.size) << i;
      EXPECT_EQ(attr("MediaSource"), want.source) << i;
      EXPECT_EQ(attr("SimplexPageMode"), want.simplex) << i;
      EXPECT_EQ(attr("DuplexPageMode"), want.duplex) << i;
      EXPECT_EQ(attr("DuplexPageSide"), want.side) << i;
      EXPECT_EQ(attr("MediaDestination"), 3) << i;
      EXPECT_FALSE(begin.Has("MediaType"));
      EXPECT_EQ(pages[i].end->Int("PageCopies"), want.copies) << i;
      std::vector<std::string> comments = CommentsBefore(job.xl, &begin);
      ASSERT_GE(comments.size(), 2u);
      EXPECT_THAT(comments.back(), "QZSR=00");
      EXPECT_THAT(comments[comments.size() - 2], ::testing::MatchesRegex(R"(\[[0-9]+ms\]BeginPage)"));
    }
    EXPECT_TRUE(job.xl.nonstandard.empty()) << job.xl.nonstandard.front();
    ASSERT_EQ(job.trailer.size(), 2u);
    EXPECT_THAT(job.trailer[0], ::testing::StartsWith("@PJL COMMENT JOB ENDED TIME="));
    EXPECT_EQ(job.trailer[1], "@PJL EOJ");
    EXPECT_EQ(job.header.Comment("DNAME"), "Quarterly report.doc");
  }
}

TEST_F(SessionTest, TheStateCacheStartsAgainOnEveryPage) {
  std::string out = Print(nullptr, 3, u"doc", [](PDEV* pdev, int) {
    xl_SetBrushGray(pdev, 80);
    xl_SetBrushGray(pdev, 80);
    xl_SetPenWidth(pdev, 4);
    xl_SetPenWidth(pdev, 4);
    xl_Rectangle(pdev, 10, 10, 200, 200);
  });
  Job job = pxltest::pclxl::DecodeJob(out);
  for (const auto& page : job.xl.Pages()) {
    EXPECT_EQ(page.body.Count("SetBrushSource"), 1u);
    EXPECT_EQ(page.body.Count("SetPenWidth"), 1u);
    EXPECT_EQ(page.body.Count("SetClipToPage"), 0u) << "the page starts with the page clip";
  }
  EXPECT_EQ(job.xl.Pages().size(), 3u);
}

// In the automatic colour mode a sheet is held back until its end (or its
// first coloured drawing): its BeginPage then comes with the colour comment
// the page earned, before the drawing it held.
TEST_F(SessionTest, AnAutomaticColourPageIsWrittenWhenItsColourIsKnown) {
  std::string out = Print(
      [](DRVDEVMODE* dm) {
        SetNumber(dm, nullptr, 478, 1);
        SetNumber(dm, nullptr, 275, 2);
      },
      2, u"doc", [](PDEV* pdev, int) { xl_SetPenWidth(pdev, 7); });
  Job job = pxltest::pclxl::DecodeJob(out);
  auto pages = job.xl.Pages();
  ASSERT_EQ(pages.size(), 2u) << job.Dump();
  for (const auto& page : pages) {
    std::vector<std::string> comments = CommentsBefore(job.xl, page.begin);
    ASSERT_GE(comments.size(), 3u);
    EXPECT_EQ(comments[comments.size() - 2], "QZPC=01");
    EXPECT_EQ(page.body.Count("SetPenWidth"), 1u) << "the held drawing follows its BeginPage";
  }
  EXPECT_EQ(pxl::TempFolderFileCount(), 0u);

  // A page whose second drawing is coloured: the held first drawing comes
  // back behind the BeginPage, then the coloured one.
  out = Print(
      [](DRVDEVMODE* dm) {
        SetNumber(dm, nullptr, 478, 1);
        SetNumber(dm, nullptr, 275, 2);
      },
      1, u"doc", [](PDEV* pdev, int) {
        xl_SetPenWidth(pdev, 7);
        UpdateColorMode(pdev, FALSE);
        pdev->lPageColor = 1;
        EnsurePageOpen(pdev);
        xl_SetBrushRgb(pdev, 255, 0, 0);
      });
  Job colour = pxltest::pclxl::DecodeJob(out);
  const auto colour_pages = colour.xl.Pages();
  ASSERT_EQ(colour_pages.size(), 1u);
  const auto& page = colour_pages[0];
  EXPECT_EQ(CommentsBefore(colour.xl, page.begin).rbegin()[1], "QZPC=03");
  std::vector<std::string> body;
  for (const Operator& op : page.body) {
    if (op.name != "Comment") body.emplace_back(op.name);
  }
  EXPECT_THAT(body, ElementsAre("SetPageOrigin", "SetPageScale", "SetPageRotation", "SetPenWidth", "SetBrushSource"));
}

// The unsafe point: a document name is outside text. Whatever it holds, the
// job's PJL has the lines a plain name gives, and no more.
TEST_F(SessionTest, AHostileDocumentNameAddsNoPjlLine) {
  std::string plain = Print(nullptr, 1, u"Plain name");
  std::string hostile = Print(
      nullptr, 1, u"Report\n@PJL SET COPIES=99\r\n\x1b%-12345X@PJL ENTER LANGUAGE=PCL\n\"quoted\"");
  Job plain_job = pxltest::pclxl::DecodeJob(plain);
  Job job = pxltest::pclxl::DecodeJob(hostile);
  EXPECT_EQ(job.header.size(), plain_job.header.size());
  EXPECT_EQ(job.header.uel_offsets.size(), 1u);
  EXPECT_FALSE(job.header.Set("COPIES").has_value());
  EXPECT_EQ(job.header.EnterLanguage(), "PCLXL");
  EXPECT_EQ(job.header.Comment("DNAME"), "Report_@PJL SET COPIES=99___%-12345X@PJL ENTER LANGUAGE=PCL_\"quoted\"");
  EXPECT_EQ(job.xl.Pages().size(), 1u);
}

// A spooler write that fails part-way: the job ends reported failed, and
// nothing the driver wrote after the failure reaches the output.
TEST_F(SessionTest, AFailedWriteEndsTheJobFailedWithNothingAfterTheGap) {
  for (bool shortWrite : {false, true}) {
    SCOPED_TRACE(shortWrite ? "short write" : "failed write");
    std::string whole = Print(nullptr, 3, u"doc");
    const std::uint64_t limit = 5000;
    ASSERT_GT(whole.size(), 0u);
    BOOL ended = TRUE;
    int page_calls_failed = 0;
    std::string out = Print(nullptr, 3, u"doc", [&](PDEV* pdev, int page) {
      if (page == 1) pxl::spooler::SetWriteLimit(limit, shortWrite);
      // A large drawing on each page pushes the job past the limit.
      std::vector<BYTE> data(6000, BYTE(page));
      if (xl_EmbeddedData(pdev, data.data(), DWORD(data.size())) != 0) ++page_calls_failed;
      // Once the spooler has refused, it would take bytes again: only the
      // job's own failure keeps the rest of the job out.
      if (PdevWriteFailed(pdev)) pxl::spooler::ClearWriteLimit();
    }, &ended);
    pxl::spooler::ClearWriteLimit();
    EXPECT_FALSE(ended);
    EXPECT_GT(page_calls_failed, 0);
    EXPECT_LE(out.size(), limit);
    EXPECT_EQ(out.find("@PJL EOJ"), std::string::npos) << "no trailer after the gap";
  }
}

// The end of the job written from memory of its own: wherever in the
// document's end an allocation fails, a job reported printed ends with its
// session end, the UEL and the trailer, and one without them is failed.
TEST_F(SessionTest, AJobReportedPrintedAlwaysEndsWithItsTrailer) {
  int failedEnds = 0;
  for (unsigned skip = 0; skip < 12; ++skip) {
    SCOPED_TRACE("allocation " + std::to_string(skip) + " of the document's end fails");
    PDEV* pdev = Enable();
    ASSERT_NE(pdev, nullptr);
    SURFOBJ so = StartJob(pdev);
    ASSERT_TRUE(DrvStartPage(&so));
    ASSERT_TRUE(DrvSendPage(&so));
    pxl::heap::FailAllocation(skip);
    BOOL done = DrvEndDoc(&so, 0);
    pxl::heap::ClearFaults();
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    std::string out = EndJob();
    const bool trailer = out.find("\x1B%-12345X@PJL COMMENT JOB ENDED") != std::string::npos &&
                         out.ends_with("@PJL EOJ\n");
    if (done) {
      ASSERT_TRUE(trailer) << "reported printed without its UEL and trailer";
      EXPECT_EQ(pxltest::pclxl::DecodeJob(out).xl.ops().Count("EndSession"), 1u);
    } else {
      ++failedEnds;
    }
  }
  EXPECT_GT(failedEnds, 0) << "no allocation of the document's end was reached";
}

}  // namespace
}  // namespace rendertest
