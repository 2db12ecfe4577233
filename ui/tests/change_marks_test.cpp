// The change markers as a user meets them in a running document sheet: a
// control that stands for several settings gets a frame while any of them
// differs from the model's default, and on the paper and image pages its tip
// lists what differs; restoring the defaults takes both away. Each sheet has
// markers of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "commctrl/commdlg.h"
#include "commctrl/prsht.h"
#include "controls/controls.h"
#include "model/custom_forms.h"
#include "model/model_query.h"
#include "sheets/sheet_session.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "ui_fixture.h"
#include "user/test_driver.h"
#include "user/window_picture.h"
#include "win/winspool.h"

// A namespace of its own: the suite is compiled in one unit with others.
namespace changemarks {
namespace {

constexpr char16_t kSample[] = u"Marks Sample";
constexpr int kPaperPage = 0, kImagePage = 2;  // places in the document sheet
constexpr int kLayoutButton = 1004, kCoverButton = 12428, kAdjustButton = 1087, kCorrection = 1093, kDefaults = 1090;
constexpr int kCustomSizeButton = 1065;
constexpr int kLayoutTemplate = 408, kColumnsAndRows = 5002, kColumns = 1359, kOk = 1092;
constexpr int kMargin = 2;

SHEETCONTEXT* Context(HWND page) { return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER)); }
HWND CurrentPage(HWND frame) { return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// The marker of a control: the page's static child laid around it.
HWND MarkerOf(HWND page, int id) {
  RECT c{};
  GetWindowRect(GetDlgItem(page, id), &c);
  for (HWND child : pxl::user::Children(page)) {
    RECT m{};
    GetWindowRect(child, &m);
    if (pxl::user::WindowText(child) == u"\n\n\n" && m.left == c.left - kMargin && m.top == c.top - kMargin &&
        m.right == c.right + kMargin && m.bottom == c.bottom + kMargin)
      return child;
  }
  return nullptr;
}

// Whether the marker shows: its frame in the highlight colour, as the page's
// picture has it.
bool Marked(HWND page, int id) {
  HWND marker = MarkerOf(page, id);
  EXPECT_NE(marker, nullptr) << "no marker on " << id;
  if (marker == nullptr) return false;
  pxl::user::WindowPicture picture;
  std::string error;
  EXPECT_TRUE(pxl::user::DrawWindow(page, &picture, &error)) << error;
  RECT m{};
  GetWindowRect(marker, &m);
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&m), 2);
  const int x = m.left, y = (m.top + m.bottom) / 2;
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return false;
  const size_t at = (static_cast<size_t>(y) * picture.width + x) * 3;
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  return picture.rgb[at] == GetRValue(highlight) && picture.rgb[at + 1] == GetGValue(highlight) &&
         picture.rgb[at + 2] == GetBValue(highlight);
}

// The tip a user sees resting the pointer on the control (empty: none).
std::u16string Tip(HWND page, int id) {
  EXPECT_TRUE(pxl::user::Hover(page, id)) << pxl::user::LastRefusal();
  std::u16string text;
  pxl::commctrl::ShownTip(&text);
  // The pointer moves on: the next look starts without a tip.
  pxl::user::Hover(page, id == kCorrection ? kDefaults : kCorrection);
  return text;
}

// A change the colour correction's combo makes known to the page, as
// choosing its current line again does.
void ChooseCorrectionAgain(HWND page) {
  const auto line = static_cast<int>(SendDlgItemMessageW(page, kCorrection, CB_GETCURSEL, 0, 0));
  ASSERT_TRUE(pxl::user::Choose(page, kCorrection, line)) << pxl::user::LastRefusal();
}

void SetColourAdjustments(HWND page, LONG together, std::initializer_list<ITEMID> items, LONG value) {
  SHEETCONTEXT* c = Context(page);
  ASSERT_TRUE(WriteNumber(330, c->pdm, c->ppd, together));
  for (ITEMID item : items) ASSERT_TRUE(WriteNumber(item, c->pdm, c->ppd, value));
  ChooseCorrectionAgain(page);
}

// Columns and rows, two columns, through the layout dialog of the button.
void TwoColumns(HWND page) {
  pxl::user::ScriptDialog(kLayoutTemplate, [](HWND dialog) {
    ASSERT_TRUE(pxl::user::Click(dialog, kColumnsAndRows)) << pxl::user::LastRefusal();
    ASSERT_TRUE(pxl::user::Retype(dialog, kColumns, u"2")) << pxl::user::LastRefusal();
    ASSERT_TRUE(pxl::user::Click(dialog, kOk)) << pxl::user::LastRefusal();
  });
  ASSERT_TRUE(pxl::user::Click(page, kLayoutButton)) << pxl::user::LastRefusal();
}

class ChangeMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::AddDriverAndPrinter(kSample, u"Marks Sample Driver", pxltest::BinaryDir() + "/data/models/KVC4520.DDD",
                                uitest::Wide(PXLUI_LIBRARY));
    sample_ = uitest::OpenPrinterFor(kSample, PRINTER_ALL_ACCESS, &opened_);
    uitest::AnswerBoxesByDefault();
  }
  void TearDown() override {
    uitest::EndSheetTest(opened_);
  }
  LONG RunSheet(std::function<void(HWND frame, HWND page)> script) {
    std::vector<BYTE> out;
    return uitest::RunDocumentSheet(DocumentPropertiesW, sample_, kSample, &out, 0, std::move(script));
  }

  pxltest::ScopedStateDir state_;
  HANDLE sample_ = nullptr;
  std::vector<HANDLE> opened_;
};

TEST_F(ChangeMarksTest, ChangesLeaveTheirMarkersAndTipsAndTheDefaultsTakeThemAway) {
  const std::u16string kTwoColumns = u"Columns and Rows (2) (1) (Across, Then Down) (Portrait)";
  struct Case {
    const char* what;
    int page;
    int control;
    std::function<void(HWND page)> change;
    bool marked;
    std::u16string tip;  // empty: no tip
  } cases[] = {
      {"nothing changed", kPaperPage, kLayoutButton, [](HWND) {}, false, u""},
      {"nothing changed on the cover", kPaperPage, kCoverButton, [](HWND) {}, false, u""},
      {"two columns in the layout dialog", kPaperPage, kLayoutButton, TwoColumns, true, kTwoColumns},
      {"a text brightness while the adjustment is for all objects", kImagePage, kAdjustButton,
       [](HWND page) { SetColourAdjustments(page, 0, {281}, 10); }, false, u""},
      {"a text brightness while each kind has its own", kImagePage, kAdjustButton,
       [](HWND page) { SetColourAdjustments(page, 1, {281}, 10); }, true, u"Text (Brightness: 10)"},
      {"the brightness of all objects", kImagePage, kAdjustButton,
       [](HWND page) { SetColourAdjustments(page, 0, {284}, -5); }, true, u"Brightness (-5)"},
      {"then the layout dialog's defaults", kPaperPage, kLayoutButton,
       [](HWND page) {
         TwoColumns(page);
         pxl::user::ScriptDialog(kLayoutTemplate, [](HWND dialog) {
           ASSERT_TRUE(pxl::user::Click(dialog, kDefaults)) << pxl::user::LastRefusal();
           ASSERT_TRUE(pxl::user::Click(dialog, kOk)) << pxl::user::LastRefusal();
         });
         ASSERT_TRUE(pxl::user::Click(page, kLayoutButton)) << pxl::user::LastRefusal();
       },
       false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool ran = false;
    RunSheet([&](HWND frame, HWND) {
      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, c.page));
      HWND page = CurrentPage(frame);
      c.change(page);
      EXPECT_EQ(Marked(page, c.control), c.marked);
      EXPECT_EQ(Tip(page, c.control), c.tip);
      ran = true;
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(ran);
  }
}

TEST_F(ChangeMarksTest, ALongTipIsCutToItsBuffer) {
  RunSheet([&](HWND frame, HWND) {
    ASSERT_TRUE(pxl::commctrl::SelectPage(frame, kImagePage));
    HWND page = CurrentPage(frame);
    SetColourAdjustments(page, 1, {281, 282, 283, 285, 286, 287, 289, 290, 291}, 10);
    const std::u16string tip = Tip(page, kAdjustButton);
    EXPECT_EQ(tip.size(), 79u);
    EXPECT_EQ(tip.substr(0, 21), u"Text (Brightness: 10)");
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// The custom sizes' dimensions are the spooler forms of their names (in
// 0.001 mm), compared with their defaults, the model's default paper, in
// 0.1 mm.
TEST_F(ChangeMarksTest, ACustomSizeCountsByItsSpoolerForm) {
  MODELDB* model = OpenPrinterModelData(sample_);
  ASSERT_NE(model, nullptr);
  MODELPAPERSIZE paper{};
  int error = 0;
  ASSERT_TRUE(GetDefaultPaperDimensions(model, 8, &paper, &error));
  struct Case {
    LONG firstWidth;  // 0.001 mm
    bool marked;
  } cases[] = {{paper.width * 100, false}, {paper.width * 100 - 1000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstWidth);
    for (int k = 1; k <= 5; ++k) {
      std::u16string name = GetCustomSizeName(model, k);
      const LONG width = k == 1 ? c.firstWidth : paper.width * 100, length = paper.length * 100;
      FORM_INFO_1W form{FORM_USER, name.data(), {width, length}, {0, 0, width, length}};
      if (!SetDriverForm(sample_, name.c_str(), 1, &form, model)) {
        ASSERT_TRUE(AddDriverForm(sample_, 1, &form, model));
      }
    }
    bool ran = false;
    pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
      EXPECT_EQ(Marked(CurrentPage(frame), kCustomSizeButton), c.marked);
      ran = true;
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
    PrinterPropertiesW(nullptr, sample_);
    EXPECT_TRUE(ran);
  }
  ClosePrinterModelData(model);
}

// The colour tips name each changed setting, by the model's texts or, for a
// colour profile, the driver's, with its value, each on a line of its own;
// a long tip wraps within the page. After OK the sheet opened again on the
// settings it gave tells the same.
TEST_F(ChangeMarksTest, TheColourTipsNameEachChangedSettingOnALineOfItsOwn) {
  constexpr int kMatchingButton = 1088, kOff = 1190, kBuiltIn = 1191, kProfiles = 1192, kWhitePoint = 1196,
                kProfileBrowse = 1000;
  const std::string longName = state_.path() + "/a-colour-profile-with-a-long-name-for-its-file.icc";
  std::filesystem::copy_file("/usr/share/color/icc/sRGB.icc", longName);
  // The colour sheet that the matching button opens, `script` acting on its
  // matching page before its OK.
  auto inColourSheet = [](std::function<void(HWND page)> script) {
    return [script](HWND page) {
      pxl::commctrl::ScriptPropertySheet([&](HWND sheet) {
        script(CurrentPage(sheet));
        pxl::commctrl::PressButton(sheet, PSBTN_OK);
      });
      ASSERT_TRUE(pxl::user::Click(page, kMatchingButton)) << pxl::user::LastRefusal();
    };
  };
  struct Case {
    const char* what;
    int control;
    std::function<void(HWND page)> change;
    std::u16string tip;
  } cases[] = {
      {"a colour profile", kMatchingButton, inColourSheet([&](HWND page) {
         pxl::commctrl::ScriptFileDialogAnswers({pxl::commctrl::FileAnswer(uitest::Wide(longName))});
         ASSERT_TRUE(pxl::user::Click(page, kProfiles));
         ASSERT_TRUE(pxl::user::Click(page, kProfileBrowse));
       }),
       u"Color Matching (Color Profiles)\nText and Graphics Profile (a-colour-profile-with-a-long-name-for-its-file."
       u"icc)"},
      {"the built-in matching at 5000 K", kMatchingButton, inColourSheet([](HWND page) {
         ASSERT_TRUE(pxl::user::Click(page, kBuiltIn));
         ASSERT_TRUE(pxl::user::Choose(page, kWhitePoint, 0));
       }),
       u"Color Matching (Built-in White Point and Gamma)\nWhite Point (5000 K)"},
      {"matching off again", kMatchingButton, inColourSheet([](HWND page) {
         ASSERT_TRUE(pxl::user::Click(page, kBuiltIn));
         ASSERT_TRUE(pxl::user::Click(page, kOff));
       }),
       u""},
      {"two adjustments of all objects", kAdjustButton,
       [](HWND page) {
         SetColourAdjustments(page, 0, {284}, 2);
         SetColourAdjustments(page, 0, {288}, 1);
       },
       u"Brightness (2)\nSaturation (1)"},
  };
  const std::u16string kCut = u"...";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> settings;
    for (bool reopened : {false, true}) {
      SCOPED_TRACE(reopened ? "in the sheet opened again" : "in the sheet");
      bool ran = false;
      std::vector<BYTE> out(DRVDEVMODE_SIZE);
      pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
        ASSERT_TRUE(pxl::commctrl::SelectPage(frame, kImagePage));
        HWND page = CurrentPage(frame);
        if (!reopened) c.change(page);
        EXPECT_EQ(Marked(page, c.control), !c.tip.empty());
        const std::u16string tip = Tip(page, c.control);
        // The tip holds what its buffer holds.
        EXPECT_EQ(tip, c.tip.substr(0, 79));
        if (!tip.empty()) {
          EXPECT_TRUE(pxl::user::Hover(page, c.control));
          RECT shown{}, area{};
          GetWindowRect(pxl::commctrl::ShownTip(), &shown);
          GetWindowRect(page, &area);
          EXPECT_GE(shown.left, area.left) << "the tip starts left of the page";
          EXPECT_LE(shown.right, area.right) << "the tip runs past the page";
        }
        ran = true;
        pxl::commctrl::PressButton(frame, PSBTN_OK);
      });
      ASSERT_EQ(DocumentPropertiesW(nullptr, sample_, const_cast<LPWSTR>(kSample),
                                    reinterpret_cast<DEVMODEW*>(out.data()),
                                    reopened ? reinterpret_cast<DEVMODEW*>(settings.data()) : nullptr,
                                    DM_IN_PROMPT | DM_OUT_BUFFER | (reopened ? DM_IN_BUFFER : 0)),
                IDOK);
      EXPECT_TRUE(ran);
      settings = out;
    }
  }
}

// The custom sizes of a printer as installed (the first 320 x 450 mm) are
// not marked, nor the sizes the custom size dialog's defaults make; a size
// typed in the dialog is. The marker stays so after OK, in the sheet opened
// again.
TEST_F(ChangeMarksTest, TheCustomSizesAsInstalledOrAsTheirDefaultsAreNotMarked) {
  constexpr int kSizeDialog = 514, kSizes = 1286, kWidth = 1010, kSizeOk = 1306, kSizeDefaults = 1304;
  struct Case {
    const char* what;
    std::function<void(HWND dialog)> inDialog;  // null: the dialog is not opened
    bool marked;
  } cases[] = {
      {"as installed", nullptr, false},
      {"a width typed",
       [](HWND d) {
         ASSERT_TRUE(pxl::user::Choose(d, kSizes, 1));
         ASSERT_TRUE(pxl::user::Retype(d, kWidth, u"150"));
       },
       true},
      {"the dialog's defaults", [](HWND d) { ASSERT_TRUE(pxl::user::Click(d, kSizeDefaults)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool reopened : {false, true}) {
      SCOPED_TRACE(reopened ? "in the sheet opened again" : "in the sheet");
      bool ran = false;
      pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
        HWND page = CurrentPage(frame);
        if (c.inDialog && !reopened) {
          pxl::user::ScriptDialog(kSizeDialog, [&](HWND d) {
            c.inDialog(d);
            ASSERT_TRUE(pxl::user::Click(d, kSizeOk)) << pxl::user::LastRefusal();
          });
          ASSERT_TRUE(pxl::user::Click(page, kCustomSizeButton)) << pxl::user::LastRefusal();
        }
        EXPECT_EQ(Marked(page, kCustomSizeButton), c.marked);
        ran = true;
        pxl::commctrl::PressButton(frame, PSBTN_OK);
      });
      PrinterPropertiesW(nullptr, sample_);
      EXPECT_TRUE(ran);
    }
  }
}

// A second sheet of the same printer in the same process makes markers of
// its own, and closing it leaves the first sheet's markers working.
TEST_F(ChangeMarksTest, EachSheetHasItsOwnMarkers) {
  RunSheet([&](HWND frame, HWND page) {
    HWND outer = MarkerOf(page, kLayoutButton);
    ASSERT_NE(outer, nullptr);
    RunSheet([&](HWND innerFrame, HWND innerPage) {
      HWND inner = MarkerOf(innerPage, kLayoutButton);
      ASSERT_NE(inner, nullptr) << "the second sheet's page has its own marker";
      EXPECT_NE(inner, outer);
      TwoColumns(innerPage);
      EXPECT_TRUE(Marked(innerPage, kLayoutButton));
      pxl::commctrl::PressButton(innerFrame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(IsWindow(outer));
    EXPECT_EQ(MarkerOf(page, kLayoutButton), outer);
    EXPECT_FALSE(Marked(page, kLayoutButton)) << "the other sheet's change is not this sheet's";
    TwoColumns(page);
    EXPECT_TRUE(Marked(page, kLayoutButton));
    EXPECT_EQ(Tip(page, kLayoutButton), u"Columns and Rows (2) (1) (Across, Then Down) (Portrait)");
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

}  // namespace
}  // namespace changemarks
