// Drawing through the device-context front end on the sample printer: a
// test draws on a page with the Windows calls, and reads back the decoded
// body of that page. The engine's drawing objects and the front end's
// pens, brushes and regions must all be gone when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "gdi/engine_objects.h"
#include "render_fixture.h"
#include "spooler/spooler_control.h"
#include "testing/pclxl_decoder.h"

namespace rendertest {

namespace xl = pxltest::pclxl;

class DrawTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    gdi::ResetDrawingCallCounts();
    objects_ = gdi::LiveGdiObjects();
  }
  void TearDown() override {
    if (hdc_) DeleteDC(hdc_);
    for (HGDIOBJ h : owned_) DeleteObject(h);
    // Paths, clips, brushes, translations and transforms all gone.
    EXPECT_EQ(gdi::LiveDrawingObjects(), gdi::DrawingCounts{});
    EXPECT_EQ(gdi::LiveGdiObjects(), objects_);
    RenderTest::TearDown();
  }

  // A DC with a document and its first page open.
  HDC Begin(const DRVDEVMODE* dm = nullptr) {
    hdc_ = CreateDCW(nullptr, kPrinter, nullptr, dm ? &dm->dm : nullptr);
    EXPECT_NE(hdc_, nullptr);
    DOCINFOW doc{sizeof(DOCINFOW), u"Drawing test", nullptr, nullptr, 0};
    doc_ = StartDocW(hdc_, &doc);
    EXPECT_GT(doc_, 0);
    EXPECT_GT(StartPage(hdc_), 0);
    return hdc_;
  }
  void NextPage() {
    EXPECT_GT(EndPage(hdc_), 0);
    EXPECT_GT(StartPage(hdc_), 0);
  }

  // Ends the document and decodes the job.
  const xl::Job& Finish() {
    EXPECT_GT(EndPage(hdc_), 0);
    EXPECT_GT(EndDoc(hdc_), 0);
    DeleteDC(hdc_);
    hdc_ = nullptr;
    std::string path = pxl::spooler::JobOutputPath(DWORD(doc_));
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), {});
    job_ = xl::DecodeJob(bytes_);
    return job_;
  }
  // The body of page n.
  xl::Operators Page(size_t n = 0) {
    pages_ = job_.xl.Pages();
    EXPECT_LT(n, pages_.size()) << job_.xl.Dump();
    return n < pages_.size() ? pages_[n].body : xl::Operators();
  }
  xl::Operators FinishPage() {
    Finish();
    return Page();
  }

  // The sample printer's default resolution (dpi), on which dash units and
  // pattern sizes on the page depend.
  int Resolution() const { return 600; }

  // A pen or brush selected for the test, deleted at the end.
  template <typename H>
  H Use(H object) {
    HGDIOBJ old = SelectObject(hdc_, object);
    EXPECT_NE(old, nullptr);
    owned_.push_back(object);
    return object;
  }

  HDC hdc_ = nullptr;
  int doc_ = 0;
  std::string bytes_;
  xl::Job job_;
  std::vector<xl::Page> pages_;
  std::vector<HGDIOBJ> owned_;
  size_t objects_ = 0;
};

// Operator names of a page body, in order.
inline std::vector<std::string> Names(const xl::Operators& ops) {
  std::vector<std::string> out;
  for (const auto& op : ops) out.emplace_back(op.name);
  return out;
}

inline std::vector<int64_t> Box(const xl::Operator& op) { return op.Attr("BoundingBox").Ints(); }

}  // namespace rendertest
