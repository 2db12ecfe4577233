// The sample printer's colour mode, as a user meets it: the paper page and
// the image page offer it, the sheet starts on the colour the printer has
// always printed with, and the choice reaches the job: the job header's
// render mode, and with the automatic colour each page's colour told.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "kinds_fixture.h"
#include "testing/pclxl_decoder.h"
#include "testing/printer.h"
#include "user/test_driver.h"
#include "win/winspool.h"

namespace colourmode {
namespace {

using kindstest::CurrentPage;
using kindstest::KindsTest;
using kindstest::Number;

constexpr char16_t kPrinter[] = u"Colour Mode Sample";
constexpr ITEMID kColourMode = 275;
constexpr int kColourModeCombo = 1079;
constexpr int kPaperPage = 0, kImagePage = 2;

class ColourModeTest : public KindsTest {
 protected:
  void SetUp() override {
    KindsTest::SetUp();
    // A driver that prints through the renderer of this build.
    const std::u16string render = uitest::Wide(pxltest::BinaryDir() + "/lib/libpxlrend.so");
    const std::u16string model = uitest::Wide(pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    const std::u16string ui = uitest::Wide(PXLUI_LIBRARY);
    DRIVER_INFO_2W info{3, const_cast<LPWSTR>(u"Colour Mode Driver"), nullptr, const_cast<LPWSTR>(render.c_str()),
                        const_cast<LPWSTR>(model.c_str()), const_cast<LPWSTR>(ui.c_str())};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    pxltest::AddPrinterOnDriver(kPrinter, u"Colour Mode Driver");
    printer_ = uitest::OpenPrinterFor(kPrinter, PRINTER_ALL_ACCESS, &opened_);
  }

  // Prints two pages with the settings given: one with a red square, one
  // with a black one.
  pxltest::pclxl::Job Print(const std::vector<BYTE>& devmode) {
    const std::string path = state_.path() + "/colour-mode.prn";
    const std::u16string output = uitest::Wide(path);
    DOCINFOW doc{sizeof(DOCINFOW), u"colour mode", output.c_str(), nullptr, 0};
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr) return {};
    EXPECT_GT(StartDocW(dc, &doc), 0);
    for (COLORREF colour : {RGB(255, 0, 0), RGB(0, 0, 0)}) {
      EXPECT_GT(StartPage(dc), 0);
      HBRUSH brush = CreateSolidBrush(colour);
      HGDIOBJ old = SelectObject(dc, brush);
      Rectangle(dc, 100, 100, 400, 400);
      SelectObject(dc, old);
      DeleteObject(brush);
      EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return pxltest::pclxl::DecodeJob(bytes);
  }

  HANDLE printer_ = nullptr;
};

// The page colours the job tells the printer, in page order.
std::vector<std::string> PageColours(const pxltest::pclxl::Job& job) {
  std::vector<std::string> told;
  for (const auto* op : job.xl.ops().FindAll("Comment")) {
    const std::string text = op->Text("CommentData");
    if (text.rfind("QZPC=", 0) == 0) told.push_back(text.substr(5));
  }
  return told;
}

TEST_F(ColourModeTest, BothPagesOfferTheColourModeStartingOnColour) {
  std::vector<BYTE> out;
  RunSheet(printer_, kPrinter, &out, 0, [&](HWND frame, HWND) {
    for (int index : {kPaperPage, kImagePage}) {
      SCOPED_TRACE(index);
      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, index));
      HWND page = CurrentPage(frame);
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kColourModeCombo)));
      EXPECT_EQ(Lines(page, kColourModeCombo), (std::vector<std::u16string>{u"Color", u"Automatic Color", u"Grayscale"}));
      EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, kColourModeCombo)), u"Color");
      EXPECT_EQ(Number(page, kColourMode), 0);
    }
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// Each choice reaches the job: the colour the printer prints every page in
// (no page's colour told), the automatic colour (each page's told: 3 for
// colour, 1 for black and white; the sample's job sends the last page
// first) and the gray.
TEST_F(ColourModeTest, TheChosenColourModeIsWhatTheJobPrintsWith) {
  struct Case {
    const char* what;
    int line;
    LONG value;
    const char* renderMode;
    std::vector<std::string> pageColours;
  } cases[] = {
      {"colour", 0, 0, "COLOR", {}},
      {"automatic colour", 1, 2, "COLOR", {"01", "03"}},
      {"grayscale", 2, 1, "GRAYSCALE", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out;
    ASSERT_EQ(RunSheet(printer_, kPrinter, &out, 0, [&](HWND frame, HWND page) {
                ASSERT_TRUE(pxl::user::Choose(page, kColourModeCombo, c.line)) << pxl::user::LastRefusal();
                EXPECT_EQ(Number(page, kColourMode), c.value);
                pxl::commctrl::PressButton(frame, PSBTN_OK);
              }),
              IDOK);
    EXPECT_EQ(ReadNumber(kColourMode, reinterpret_cast<const DRVDEVMODE*>(out.data()), nullptr), c.value);
    const pxltest::pclxl::Job job = Print(out);
    EXPECT_EQ(job.header.Set("RENDERMODE"), c.renderMode) << job.header.Dump();
    EXPECT_EQ(PageColours(job), c.pageColours);
    EXPECT_EQ(job.xl.ops().Count("BeginPage"), 2u);
  }
}

}  // namespace
}  // namespace colourmode
