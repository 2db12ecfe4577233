// Downloaded fonts over a whole job, read as a printer reads the stream:
// every font a page names is on the printer when the page uses it, with a
// character for every code it prints, and never sent twice while it is
// there; whatever order the pages come out in (reversed, collated copies,
// booklets, repeated tiles) and across a reset of the device context.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "job/doc_control.h"
#include "model/item_ids.h"
#include "text/glyph_text_fixture.h"

namespace rendertest {
namespace {

namespace xl = pxltest::pclxl;

// What is wrong with the job's fonts as the printer meets them, in stream
// order: each problem names the operator's offset.
std::vector<std::string> FontFaults(const xl::Job& job) {
  std::vector<std::string> faults;
  std::map<std::string, std::set<int64_t>> fonts;  // on the printer: name, codes
  std::string charFont, current;
  for (const xl::Operator& op : job.xl.ops()) {
    const std::string at = std::string(op.name) + " at " + std::to_string(op.offset) + ": ";
    if (op.name == "BeginFontHeader") {
      const std::string name = op.Text("FontName");
      if (!fonts.emplace(name, std::set<int64_t>{}).second) faults.push_back(at + name + " sent again");
    } else if (op.name == "BeginChar") {
      charFont = op.Text("FontName");
      if (!fonts.count(charFont)) faults.push_back(at + charFont + " is not on the printer");
    } else if (op.name == "ReadChar") {
      fonts[charFont].insert(op.Int("CharCode"));
    } else if (op.name == "RemoveFont") {
      if (fonts.erase(op.Text("FontName")) == 0) faults.push_back(at + op.Text("FontName") + " was not there");
    } else if (op.name == "SetFont") {
      current = op.Text("FontName");
      if (!fonts.count(current)) faults.push_back(at + current + " is not on the printer");
    } else if (op.name == "Text") {
      for (int64_t code : op.Ints("TextData")) {
        if (fonts.count(current) && !fonts[current].count(code)) {
          faults.push_back(at + "code " + std::to_string(code) + " of " + current + " was never sent");
        }
      }
    }
  }
  return faults;
}

class FontJobTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    font_ = EngineFont(kDejaVuSansFile, 40);
    ASSERT_NE(font_, nullptr);
  }
  void TearDown() override {
    if (font_) gdi::DeleteFontObject(font_);
    RenderTest::TearDown();
  }

  // A line of text in the test's face.
  void Draw(SURFOBJ* so, const std::u16string& text) {
    gdi::StringSpec spec;
    spec.text = text;
    for (size_t i = 0; i < text.size(); ++i) {
      spec.glyphs.push_back(gdi::GlyphOf(font_, text[i]));
      spec.positions.push_back({LONG(300 + 40 * i), 600});
    }
    spec.accel = SO_HORIZONTAL;
    STROBJ* str = gdi::CreateStringObject(font_, spec);
    BRUSHOBJ fore{};
    EXPECT_TRUE(DrvTextOut(so, str, font_, nullptr, nullptr, nullptr, &fore, nullptr, nullptr, 0x0D0D));
    gdi::DeleteStringObject(str);
  }

  // One page of text for each string; `set` makes the settings of each
  // PDEV. With `resetAfter` the device context is reset after that page,
  // to `resetTo` (an application's DEVMODE), as an application does when
  // it turns the page.
  xl::Job Print(const std::vector<std::u16string>& pages, const std::function<void(PDEV*)>& set,
                size_t resetAfter = 0, const DEVMODEW* resetTo = nullptr) {
    PDEV* pdev = Enable();
    EXPECT_NE(pdev, nullptr);
    if (pdev == nullptr) return {};
    set(pdev);
    SURFOBJ so = StartJob(pdev);
    for (size_t k = 1; k <= pages.size(); ++k) {
      EXPECT_TRUE(DrvStartPage(&so)) << k;
      Draw(&so, pages[k - 1]);
      EXPECT_TRUE(DrvSendPage(&so)) << k;
      if (k == resetAfter) pdev = ResetPdev(pdev, &so, resetTo, set);
    }
    EXPECT_TRUE(DrvEndDoc(&so, 0));
    DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
    bytes_ = EndJob();
    return xl::DecodeJob(bytes_);
  }

  FONTOBJ* font_ = nullptr;
  std::string bytes_;
};

const std::vector<std::u16string> kThreePages = {u"Alpha", u"Beta", u"Gamma"};

// Fonts kept for the whole job go to the printer once, ahead of every page,
// when the pages come back from the temp file in an order of their own.
TEST_F(FontJobTest, FontsKeptForTheJobAreSentBeforeAnyPageThatUsesThem) {
  struct Case {
    const char* what;
    std::function<void(PDEV*)> set;
    size_t sheets;
  };
  const Case cases[] = {
      {"reversed", [](PDEV* pdev) { SetItem(pdev, kItemOutputBin, 15); }, 3},
      {"collated copies",
       [](PDEV* pdev) {
         SetItem(pdev, kItemOutputBin, 1);
         SetItem(pdev, kItemCollate, 1);
         pdev->dmJob.dm.dmCopies = 2;
       },
       6},
      {"reversed collated copies",
       [](PDEV* pdev) {
         SetItem(pdev, kItemOutputBin, 15);
         SetItem(pdev, kItemCollate, 1);
         pdev->dmJob.dm.dmCopies = 2;
       },
       6},
      {"booklet",
       [](PDEV* pdev) {
         SetItem(pdev, kItemOutputBin, 1);
         SetItem(pdev, kItemLayout, LAYOUT_BOOKLET);
         pdev->dmJob.dm.dmDuplex = 2;
       },
       2},
      {"repeated tiles",
       [](PDEV* pdev) {
         SetItem(pdev, kItemOutputBin, 1);
         SetItem(pdev, kItemLayout, LAYOUT_REPEAT);
         SetItem(pdev, 352, 2);
       },
       3},
      {"poster",
       [](PDEV* pdev) {
         SetItem(pdev, kItemOutputBin, 1);
         SetItem(pdev, kItemLayout, LAYOUT_POSTER);
         SetItem(pdev, 416, 2);
       },
       12},
  };
  for (bool keep : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (keep ? ", fonts kept for the job" : ", fonts sent per page"));
      const xl::Job job = Print(kThreePages, [&](PDEV* pdev) {
        c.set(pdev);
        SetItem(pdev, kItemKeepDownloadedFonts, keep ? 1 : 0);
      });
      EXPECT_EQ(FontFaults(job), std::vector<std::string>{}) << job.xl.Dump();
      const std::vector<xl::Page> sheets = job.xl.Pages();
      EXPECT_EQ(sheets.size(), c.sheets);
      for (const xl::Page& sheet : sheets) EXPECT_GT(sheet.body.Count("Text"), 0u);
      if (keep) {
        EXPECT_EQ(job.xl.ops().Count("BeginFontHeader"), 1u);
        EXPECT_EQ(job.xl.ops().Count("RemoveFont"), 1u);
      }
    }
  }
}

// A reset in the middle of a sheet keeps the fonts the printer holds: the
// second page of a two-up sheet turned to landscape uses the font the
// first one sent, and the old PDEV leaves no entry behind.
TEST_F(FontJobTest, AResetInTheMiddleOfASheetKeepsItsFonts) {
  DRVDEVMODE landscape = Defaults();
  landscape.dm.dmFields |= DM_ORIENTATION;
  landscape.dm.dmOrientation = DMORIENT_LANDSCAPE;
  const auto twoUp = [](PDEV* pdev) {
    SetItem(pdev, kItemOutputBin, 1);
    SetItem(pdev, kItemNup, 1);
  };
  const xl::Job job = Print({u"Alpha", u"Alpine", u"Beta"}, twoUp, 1, &landscape.dm);
  EXPECT_EQ(FontFaults(job), std::vector<std::string>{}) << job.xl.Dump();
  const std::vector<xl::Page> sheets = job.xl.Pages();
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].body.Count("Text"), 2u);
  EXPECT_EQ(sheets[0].body.Count("BeginFontHeader"), 1u);
  EXPECT_EQ(sheets[1].body.Count("BeginFontHeader"), 1u);
  ExpectNothingLeft();
}

}  // namespace
}  // namespace rendertest
