// The image page, the colour sheet it opens (colour adjustment, colour
// balance, colour matching, image options), the TrueType page and the
// document monitor page, driven as a user drives them through the spooler:
// each control writes its setting, the controls that follow other settings
// follow them, the colour sheet opens on the page of its button and its
// Cancel gives back what was changed in it, and a job printed with the
// settings OK left carries the choices in its PJL and PCL XL.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "controls/controls.h"
#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "model/printer_record.h"
#include "sheets/sheet_session.h"
#include "testing/docmon.h"
#include "testing/docmon_install.h"
#include "testing/pclxl_decoder.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "ui_fixture.h"
#include "user/resources.h"
#include "user/test_driver.h"
#include "user/window_picture.h"
#include "win/sheet_headers.h"
#include "win/winspool.h"

// A namespace of its own: the suite is compiled in one unit with others.
namespace imagepages {
namespace {

constexpr char16_t kSample[] = u"Image Sample";
constexpr char16_t kRules[] = u"Image Rules";
constexpr int kImagePage = 2, kTrueTypePage = 4, kMonitorPage = 5;  // their places in the document sheet
constexpr int kColourAdjustDialog = 15;
// Image page.
constexpr int kColourMode = 1079, kNeutral = 1842, kImageAdjustment = 1961, kPrintQuality = 1080;
constexpr int kCorrection = 1093, kPartner = 1224, kPartnerLabel = 1084, kCorrectionValue = 1086;
constexpr int kAdjustButton = 1087, kBalanceButton = 1091, kMatchingButton = 1088, kOptionsButton = 1089;
constexpr int kDefaults = 1090;
// Colour adjustment page.
constexpr int kTogether = 1317, kApart = 1311, kKinds = 1098, kBrightnessEdit = 1094, kBrightnessBar = 1097;
constexpr int kSaturationEdit = 1099, kSaturationBar = 1101, kRedEdit = 1095, kRedBar = 1117;

SHEETCONTEXT* Context(HWND page) { return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER)); }
HWND CurrentPage(HWND frame) { return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)); }
std::vector<std::u16string> Lines(HWND page, int id) { return pxl::user::ItemTexts(GetDlgItem(page, id)); }
std::u16string Text(HWND page, int id) { return pxl::user::WindowText(GetDlgItem(page, id)); }
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
LONG Setting(HWND page, ITEMID item) { return ReadNumber(item, Context(page)->pdm, Context(page)->ppd); }

// Chooses the line with this text, as a user would.
bool ChooseText(HWND page, int id, const std::u16string& text) {
  const std::vector<std::u16string> lines = Lines(page, id);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return pxl::user::Choose(page, id, static_cast<int>(i));
  ADD_FAILURE() << "no line \"" << std::string(text.begin(), text.end()) << "\" in control " << id;
  return false;
}

class ImagePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddPrinter(kSample, u"Image Sample Driver", pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    AddPrinter(kRules, u"Image Rules Driver", std::string(UI_TEST_MODELS) + "/RULES.DDD");
    sample_ = Open(kSample);
    rules_ = Open(kRules);
    // The rules printer with its stapler starts as its model describes it.
    PRINTERDATA data{};
    ASSERT_TRUE(LoadPrinterData(rules_, &data, nullptr));
    data.dwOptions |= 1u;
    ASSERT_TRUE(SavePrinterData(rules_, &data));
    pxl::user::ClearMessageBoxes();
    pxl::user::SetMessageBoxHandler([this](const pxl::user::MessageBoxCall& box) {
      boxes_.push_back(box.text);
      return pxl::user::DefaultMessageBoxAnswer(box.type);
    });
  }
  void TearDown() override {
    uitest::EndSheetTest(opened_);
  }
  // The printers print through the renderer into a file.
  void AddPrinter(const char16_t* printer, const char16_t* driver, const std::string& model) {
    std::u16string data = uitest::Wide(model);
    std::u16string ui = uitest::Wide(PXLUI_LIBRARY);
    std::u16string render = uitest::Wide(pxltest::BinaryDir() + "/lib/libpxlrend.so");
    DRIVER_INFO_2W info{3, const_cast<LPWSTR>(driver), nullptr, render.data(), data.data(), ui.data()};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    pxltest::AddPrinterOnDriver(printer, driver);
  }
  HANDLE Open(const char16_t* printer) { return uitest::OpenPrinterFor(printer, PRINTER_ALL_ACCESS, &opened_); }
  // Runs the document sheet; `script` acts on the page at `index`.
  LONG RunPage(HANDLE printer, const char16_t* name, int index, DWORD extra, std::function<void(HWND, HWND)> script,
               std::vector<BYTE>* out = nullptr) {
    std::vector<BYTE> ignored;
    return uitest::RunDocumentSheet(DocumentPropertiesW, printer, name, out != nullptr ? out : &ignored, extra,
                                    [&](HWND frame, HWND) {
                                      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, index));
                                      script(frame, CurrentPage(frame));
                                    });
  }
  // Clicks a button of the image page that opens the colour sheet; `script`
  // acts on the colour sheet's first page shown.
  static void InColourSheet(HWND page, int button, std::function<void(HWND frame, HWND page)> script) {
    bool ran = false;
    pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
      ran = true;
      script(frame, CurrentPage(frame));
    });
    EXPECT_TRUE(pxl::user::Click(page, button)) << pxl::user::LastRefusal();
    EXPECT_TRUE(ran) << "button " << button << " opened no sheet";
  }
  static const DRVDEVMODE* Devmode(const std::vector<BYTE>& out) {
    return reinterpret_cast<const DRVDEVMODE*>(out.data());
  }
  static LONG Stored(const std::vector<BYTE>& out, ITEMID item) {
    return ReadNumber(item, Devmode(out), nullptr);
  }

  pxltest::ScopedStateDir state_;
  HANDLE sample_ = nullptr;
  HANDLE rules_ = nullptr;
  std::vector<HANDLE> opened_;
  std::vector<std::u16string> boxes_;
};

// Each control of the image page writes its setting as it is used, and OK
// hands the settings back.
TEST_F(ImagePagesTest, EachControlOfTheImagePageWritesItsSetting) {
  struct Case {
    const char* what;
    int control;
    std::u16string line;  // empty: a click
    ITEMID item;
    LONG value;
  } cases[] = {
      {"print quality", kPrintQuality, u"1200 dpi", 276, 2},
      {"image adjustment", kImageAdjustment, u"Auto Levels 3", 322, 3},
      {"near-neutral colours", kNeutral, u"", 516, 1},
      {"colour correction", kCorrection, u"Color Presets", 333, 2},
      {"the preset the correction works with", kPartner, u"Photo", 277, 4},
  };
  std::vector<BYTE> out;
  ASSERT_EQ(RunPage(sample_, kSample, kImagePage, 0,
                    [&](HWND frame, HWND page) {
                      for (const Case& c : cases) {
                        SCOPED_TRACE(c.what);
                        const bool done = c.line.empty() ? pxl::user::Click(page, c.control)
                                                         : ChooseText(page, c.control, c.line);
                        ASSERT_TRUE(done) << pxl::user::LastRefusal();
                        EXPECT_EQ(Setting(page, c.item), c.value);
                      }
                      pxl::commctrl::PressButton(frame, PSBTN_OK);
                    },
                    &out),
            IDOK);
  for (const Case& c : cases) EXPECT_EQ(Stored(out, c.item), c.value) << c.what;
  EXPECT_TRUE(boxes_.empty());
}

// The list beside the colour correction shows the choices of the setting
// the correction works with, under that setting's name; the edit below it
// shows the value that counts. A correction without such a setting leaves
// the list empty and unusable, and its label blank.
TEST_F(ImagePagesTest, TheCorrectionsSettingFollowsTheCorrection) {
  struct Case {
    const char* what;
    HANDLE* printer;
    const char16_t* name;
    std::u16string correction;
    std::vector<std::u16string> lines;
    std::u16string label;
    std::u16string value;
  } cases[] = {
      {"automatic: nothing to choose", &sample_, kSample, u"Automatic", {}, u"", u"1"},
      {"presets", &sample_, kSample, u"Color Presets", {u"Standard", u"Vivid", u"Photo", u"Presentation"},
       u"Color Pr&eset:", u"0"},
      {"colour matching: the rendering intent", &sample_, kSample, u"Color Matching",
       {u"Pictures", u"Graphics", u"Proof"}, u"R&endering Intent:", u"2"},
      {"the printer's correction shows itself", &rules_, kRules, u"Printer Correction", {}, u"", u"4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunPage(*c.printer, c.name, kImagePage, 0, [&](HWND frame, HWND page) {
      ASSERT_TRUE(ChooseText(page, kCorrection, c.correction));
      EXPECT_EQ(Enabled(page, kPartner), !c.lines.empty());
      EXPECT_EQ(Lines(page, kPartner), c.lines);
      EXPECT_EQ(Text(page, kPartnerLabel), c.label);
      EXPECT_EQ(Text(page, kCorrectionValue), c.value);
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
  }
}

// A choice in the list goes to the setting the correction works with now,
// and the value shown follows it; the intent is the DEVMODE's own field.
TEST_F(ImagePagesTest, TheListWritesTheSettingOfTheCurrentCorrection) {
  std::vector<BYTE> out;
  RunPage(sample_, kSample, kImagePage, 0,
          [&](HWND frame, HWND page) {
            ASSERT_TRUE(ChooseText(page, kCorrection, u"Color Matching"));
            ASSERT_TRUE(ChooseText(page, kPartner, u"Proof"));
            EXPECT_EQ(Context(page)->pdm->dm.dmICMIntent, 4u);
            EXPECT_EQ(Text(page, kCorrectionValue), u"4");
            EXPECT_EQ(Setting(page, 277), 0) << "the preset is left as it was";
            ASSERT_TRUE(ChooseText(page, kCorrection, u"Color Presets"));
            ASSERT_TRUE(ChooseText(page, kPartner, u"Vivid"));
            EXPECT_EQ(Setting(page, 277), 2);
            EXPECT_EQ(Context(page)->pdm->dm.dmICMIntent, 4u) << "the intent is left as it was";
            pxl::commctrl::PressButton(frame, PSBTN_OK);
          },
          &out);
  EXPECT_EQ(Devmode(out)->dm.dmICMIntent, 4u);
  EXPECT_EQ(Stored(out, 277), 2);
  EXPECT_EQ(Stored(out, 333), 2);
}

// The value edit only shows: a text put into it is never written, and
// leaving the page while it shows nothing does not hold the user there.
TEST_F(ImagePagesTest, TheValueEditOnlyShows) {
  RunPage(sample_, kSample, kImagePage, 0, [&](HWND frame, HWND page) {
    ASSERT_TRUE(ChooseText(page, kCorrection, u"Color Presets"));
    EXPECT_EQ(Text(page, kCorrectionValue), u"0");
    SendDlgItemMessageW(page, kCorrectionValue, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"4"));
    pxl::user::Focus(page, kCorrectionValue);
    pxl::user::Focus(page, kCorrection);
    EXPECT_EQ(Setting(page, 277), 0) << "4 is a preset, but not one the user chose";
    EXPECT_TRUE(pxl::commctrl::SelectPage(frame, 0));
    EXPECT_EQ(Setting(page, 277), 0);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  RunPage(rules_, kRules, kImagePage, 0, [&](HWND frame, HWND page) {
    ASSERT_TRUE(ChooseText(page, kCorrection, u"None"));
    EXPECT_EQ(Text(page, kCorrectionValue), u"");
    EXPECT_TRUE(pxl::commctrl::SelectPage(frame, 0)) << "the empty edit lets the user go";
    EXPECT_EQ(pxl::user::WindowText(CurrentPage(frame)), u"Paper");
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  EXPECT_TRUE(boxes_.empty());
}

// The image page's defaults button is unusable for a fax job.
TEST_F(ImagePagesTest, TheDefaultsButtonFollowsTheJobType) {
  RunPage(sample_, kSample, kImagePage, 0, [&](HWND frame, HWND page) {
    EXPECT_TRUE(Enabled(page, kDefaults));
    WriteNumber(413, Context(page)->pdm, Context(page)->ppd, 1);
    NMHDR shown{frame, 0, PSN_SETACTIVE};
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_FALSE(Enabled(page, kDefaults));
    WriteNumber(413, Context(page)->pdm, Context(page)->ppd, 0);
    WriteNumber(1063, Context(page)->pdm, Context(page)->ppd, 1);
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_FALSE(Enabled(page, kDefaults)) << "nor while everything prints in gray";
    WriteNumber(1063, Context(page)->pdm, Context(page)->ppd, 0);
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_TRUE(Enabled(page, kDefaults));
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// Each of the four buttons opens the colour sheet, with its four pages, on
// the button's own page.
TEST_F(ImagePagesTest, EachButtonOpensTheColourSheetOnItsPage) {
  struct Case {
    int button;
    const char16_t* title;
  } cases[] = {{kAdjustButton, u"Color Adjustment"},
               {kBalanceButton, u"Color Balance"},
               {kMatchingButton, u"Color Matching"},
               {kOptionsButton, u"Image Options"}};
  RunPage(sample_, kSample, kImagePage, 0, [&](HWND frame, HWND page) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.button);
      InColourSheet(page, c.button, [&](HWND sheet, HWND first) {
        EXPECT_EQ(pxl::user::WindowText(sheet), u"Advanced Settings");
        EXPECT_EQ(pxl::user::WindowText(first), c.title);
        // Every page of the sheet shows, in order.
        const char16_t* titles[] = {u"Color Adjustment", u"Color Balance", u"Color Matching", u"Image Options"};
        for (int i = 0; i < 4; ++i) {
          ASSERT_TRUE(pxl::commctrl::SelectPage(sheet, i));
          EXPECT_EQ(pxl::user::WindowText(CurrentPage(sheet)), titles[i]);
        }
        pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
      });
    }
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  EXPECT_TRUE(boxes_.empty());
}

// What is changed in the colour sheet stays when it is left with OK and
// goes back when it is cancelled, whichever of its pages changed it; the
// image page shows the settings as they are after it.
TEST_F(ImagePagesTest, TheColourSheetsCancelGivesBackItsChanges) {
  struct Case {
    int button;
    bool keep;
  } cases[] = {{PSBTN_OK, true}, {PSBTN_CANCEL, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep ? "OK" : "Cancel");
    std::vector<BYTE> out;
    RunPage(sample_, kSample, kImagePage, 0,
            [&](HWND frame, HWND page) {
              ASSERT_TRUE(ChooseText(page, kPrintQuality, u"1200 x 600 dpi"));
              InColourSheet(page, kAdjustButton, [&](HWND sheet, HWND adjust) {
                ASSERT_TRUE(pxl::user::Click(adjust, kApart)) << pxl::user::LastRefusal();
                ASSERT_TRUE(ChooseText(adjust, kKinds, u"Images"));
                ASSERT_TRUE(pxl::user::Scroll(adjust, kBrightnessBar, SB_LINERIGHT));
                EXPECT_EQ(Setting(adjust, 283), 1);
                ASSERT_TRUE(pxl::commctrl::SelectPage(sheet, 3));
                HWND options = CurrentPage(sheet);
                ASSERT_TRUE(pxl::user::Click(options, 1044)) << pxl::user::LastRefusal();
                ASSERT_TRUE(ChooseText(options, 1828, u"High Compression"));
                EXPECT_EQ(Setting(options, 327), 1);
                pxl::commctrl::PressButton(sheet, c.button);
              });
              const LONG apart = c.keep ? 1 : 0;
              EXPECT_EQ(Setting(page, 330), apart);
              EXPECT_EQ(Setting(page, 278), c.keep ? 2 : 0);
              EXPECT_EQ(Setting(page, 283), c.keep ? 1 : 0);
              EXPECT_EQ(Setting(page, 327), c.keep ? 1 : 0);
              EXPECT_EQ(Setting(page, 544), c.keep ? 3 : 0);
              EXPECT_EQ(Setting(page, 276), 1) << "what the image page changed before stays";
              // The sheet can be opened again and shows what it kept.
              InColourSheet(page, kAdjustButton, [&](HWND sheet, HWND adjust) {
                EXPECT_EQ(IsDlgButtonChecked(adjust, kApart), c.keep ? BST_CHECKED : BST_UNCHECKED);
                pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
              });
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            },
            &out);
    EXPECT_EQ(Stored(out, 283), c.keep ? 1 : 0);
    EXPECT_EQ(Stored(out, 327), c.keep ? 1 : 0);
    EXPECT_EQ(Stored(out, 276), 1);
  }
  EXPECT_TRUE(boxes_.empty());
}

// Every adjustment row shows, and changes, the setting of the objects
// being adjusted: the shared set while all are adjusted together, else the
// set of the kind chosen.
TEST_F(ImagePagesTest, AdjustmentRowsFollowTheKindAdjusted) {
  struct Case {
    const char* what;
    bool apart;
    std::u16string kind;
    ITEMID brightness, saturation, red;
  } cases[] = {
      {"together", false, u"", 284, 288, 387},
      {"text", true, u"Text", 281, 285, 384},
      {"graphics", true, u"Graphics", 282, 286, 385},
      {"images", true, u"Images", 283, 287, 386},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out;
    RunPage(sample_, kSample, kImagePage, 0,
            [&](HWND frame, HWND page) {
              InColourSheet(page, kAdjustButton, [&](HWND sheet, HWND adjust) {
                if (c.apart) {
                  ASSERT_TRUE(pxl::user::Click(adjust, kApart));
                  ASSERT_TRUE(ChooseText(adjust, kKinds, c.kind));
                }
                int count = 0;
                CONTROLROW* rows = DialogRows(Context(adjust), kColourAdjustDialog, &count);
                for (int id : {kBrightnessEdit, kBrightnessBar, 1146, 1147})
                  EXPECT_EQ(CurrentBinding(FindControlRow(rows, count, id))->item, c.brightness) << id;
                for (int id : {kRedEdit, kRedBar, 1152, 1153})
                  EXPECT_EQ(CurrentBinding(FindControlRow(rows, count, id))->item, c.red) << id;
                // A user's change reaches the row's setting, and only it.
                ASSERT_TRUE(pxl::user::Retype(adjust, kBrightnessEdit, u"-7"));
                pxl::user::Focus(adjust, kSaturationEdit);
                EXPECT_EQ(Setting(adjust, c.brightness), -7);
                ASSERT_TRUE(pxl::user::Scroll(adjust, kRedBar, SB_LINELEFT));
                EXPECT_EQ(Setting(adjust, c.red), -1);
                EXPECT_EQ(Text(adjust, kRedEdit), u"-1") << "the edit shows the bar's value";
                for (ITEMID other : {281, 282, 283, 284, 384, 385, 386, 387}) {
                  if (other != c.brightness && other != c.red) {
                    EXPECT_EQ(Setting(adjust, other), 0) << other;
                  }
                }
                // A number out of the range is refused and leaves the value.
                ASSERT_TRUE(pxl::user::Retype(adjust, kBrightnessEdit, u"150"));
                pxl::user::Focus(adjust, kSaturationEdit);
                EXPECT_EQ(Setting(adjust, c.brightness), -7);
                // A bar at its left end shows its least value, which the
                // edit takes again as the colour sheet's OK leaves it.
                ASSERT_TRUE(pxl::user::Scroll(adjust, kSaturationBar, SB_TOP));  // the left end of a horizontal bar
                EXPECT_EQ(Text(adjust, kSaturationEdit), u"-100");
                const size_t boxes = boxes_.size();
                pxl::commctrl::PressButton(sheet, PSBTN_OK);
                EXPECT_EQ(boxes_.size(), boxes) << "the colour sheet's OK was refused";
              });
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            },
            &out);
    EXPECT_EQ(Stored(out, c.brightness), -7);
    EXPECT_EQ(Stored(out, c.saturation), -100);
    EXPECT_EQ(Stored(out, c.red), -1);
    EXPECT_NE(Stored(out, 279), 0) << "the mask names the adjusted set";
  }
}

// The model's fixed colour rules: the kind list only while the kinds are
// adjusted apart; under the printer's own correction or colour matching no
// brightness, saturation or contrast; in grayscale no saturation and no
// colour balance.
TEST_F(ImagePagesTest, TheColourRulesDecideWhichAdjustmentsCanBeUsed) {
  struct Case {
    const char* what;
    std::u16string colourMode, correction;
    bool apart, kinds, brightness, saturation, red;
  } cases[] = {
      {"colour, presets, together", u"Color", u"Color Presets", false, false, true, true, true},
      {"colour, presets, apart", u"Color", u"Color Presets", true, true, true, true, true},
      {"grayscale", u"Grayscale", u"Color Presets", true, true, true, false, false},
      {"the printer's correction", u"Color", u"Printer Correction", false, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunPage(rules_, kRules, kImagePage, 0, [&](HWND frame, HWND page) {
      ASSERT_TRUE(ChooseText(page, kColourMode, c.colourMode));
      ASSERT_TRUE(ChooseText(page, kCorrection, c.correction));
      InColourSheet(page, kAdjustButton, [&](HWND sheet, HWND adjust) {
        if (c.apart) {
          ASSERT_TRUE(pxl::user::Click(adjust, kApart)) << pxl::user::LastRefusal();
        }
        EXPECT_EQ(Enabled(adjust, kKinds), c.kinds);
        for (int id : {kBrightnessEdit, kBrightnessBar, 1146, 1147, 1173})
          EXPECT_EQ(Enabled(adjust, id), c.brightness) << id;
        for (int id : {kSaturationEdit, 1101, 1148, 1149, 1106}) EXPECT_EQ(Enabled(adjust, id), c.saturation) << id;
        for (int id : {kRedEdit, kRedBar, 1152, 1153, 1174}) EXPECT_EQ(Enabled(adjust, id), c.red) << id;
        pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
      });
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
  }
}

// The page's defaults put every adjustment back to neutral, whichever set
// was changed.
TEST_F(ImagePagesTest, DefaultsMakeTheAdjustmentsNeutral) {
  RunPage(sample_, kSample, kImagePage, 0, [&](HWND frame, HWND page) {
    InColourSheet(page, kAdjustButton, [&](HWND sheet, HWND adjust) {
      ASSERT_TRUE(pxl::user::Scroll(adjust, kRedBar, SB_LINERIGHT));
      ASSERT_TRUE(pxl::user::Click(adjust, kApart));
      ASSERT_TRUE(ChooseText(adjust, kKinds, u"Text"));
      ASSERT_TRUE(pxl::user::Scroll(adjust, kBrightnessBar, SB_LINELEFT));
      EXPECT_EQ(Setting(adjust, 387), 1);
      EXPECT_EQ(Setting(adjust, 281), -1);
      ASSERT_TRUE(pxl::user::Click(adjust, kDefaults)) << pxl::user::LastRefusal();
      for (ITEMID item = 281; item <= 292; ++item) EXPECT_EQ(Setting(adjust, item), 0) << item;
      for (ITEMID item = 384; item <= 395; ++item) EXPECT_EQ(Setting(adjust, item), 0) << item;
      EXPECT_EQ(Setting(adjust, 330), 0);
      EXPECT_EQ(Text(adjust, kBrightnessEdit), u"0");
      pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
    });
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  EXPECT_TRUE(boxes_.empty());
}

// The colour adjustment rows are labelled with their settings' names.
TEST_F(ImagePagesTest, AdjustmentRowsCarryTheirSettingsNames) {
  RunPage(sample_, kSample, kImagePage, 0, [&](HWND frame, HWND page) {
    InColourSheet(page, kAdjustButton, [&](HWND sheet, HWND adjust) {
      EXPECT_EQ(Lines(adjust, kKinds), (std::vector<std::u16string>{u"Text", u"Graphics", u"Images"}));
      const std::pair<int, const char16_t*> labels[] = {{1173, u"&Brightness:"}, {1106, u"&Saturation:"},
                                                        {1107, u"Co&ntrast:"},   {1174, u"&Red:"},
                                                        {1110, u"&Green:"},      {1114, u"Bl&ue:"}};
      for (const auto& [id, text] : labels) EXPECT_EQ(Text(adjust, id), text) << id;
      pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
    });
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// Each control of the image options page writes its setting.
TEST_F(ImagePagesTest, EachImageOptionWritesItsSetting) {
  struct Case {
    int control;
    std::u16string line;  // empty: a click
    ITEMID item;
    LONG value;
  } cases[] = {
      {1823, u"", 512, 1},  {1824, u"", 513, 1},   {1826, u"", 515, 1},    {1165, u"", 318, 1},
      {1033, u"", 321, 1},  {12725, u"", 433, 1},  {12726, u"", 434, 1},   {1034, u"", 323, 1},
      {12730, u"", 437, 1}, {1041, u"", 427, 1},   {1044, u"", 327, 1},    {1828, u"Normal", 544, 2},
      {12732, u"1200 dpi", 14, 0x04B004B0},
  };
  std::vector<BYTE> out;
  RunPage(sample_, kSample, kImagePage, 0,
          [&](HWND frame, HWND page) {
            InColourSheet(page, kOptionsButton, [&](HWND sheet, HWND options) {
              EXPECT_EQ(Text(options, 1827), u"&JPEG Quality:");
              EXPECT_EQ(Lines(options, 1828),
                        (std::vector<std::u16string>{u"Off", u"High Quality", u"Normal", u"High Compression"}));
              EXPECT_EQ(Text(options, 12731), u"&Resolution:");
              for (const Case& c : cases) {
                SCOPED_TRACE(c.control);
                const bool done =
                    c.line.empty() ? pxl::user::Click(options, c.control) : ChooseText(options, c.control, c.line);
                ASSERT_TRUE(done) << pxl::user::LastRefusal();
                EXPECT_EQ(Setting(options, c.item), c.value);
              }
              pxl::commctrl::PressButton(sheet, PSBTN_OK);
            });
            pxl::commctrl::PressButton(frame, PSBTN_OK);
          },
          &out);
  for (const Case& c : cases) EXPECT_EQ(Stored(out, c.item), c.value) << c.control;
}

// The TrueType page: bitmaps, and the choice between outlines and the
// printer's fonts, which OK passes on to the DEVMODE's own field.
TEST_F(ImagePagesTest, TheTrueTypePageWritesItsSettings) {
  std::vector<BYTE> out;
  RunPage(sample_, kSample, kTrueTypePage, 0,
          [&](HWND frame, HWND page) {
            EXPECT_EQ(IsDlgButtonChecked(page, 1036), BST_CHECKED);
            ASSERT_TRUE(pxl::user::Click(page, 1037)) << pxl::user::LastRefusal();
            EXPECT_EQ(Setting(page, 329), 1);
            EXPECT_EQ(IsDlgButtonChecked(page, 1036), BST_UNCHECKED);
            ASSERT_TRUE(pxl::user::Click(page, 1038));
            EXPECT_EQ(Setting(page, 337), 1);
            pxl::commctrl::PressButton(frame, PSBTN_OK);
          },
          &out);
  EXPECT_EQ(Stored(out, 329), 1);
  EXPECT_EQ(Stored(out, 337), 1);
  EXPECT_EQ(Devmode(out)->dm.dmTTOption, 3) << "the printer's fonts replace the TrueType fonts";
}

// With the document monitor installed, the monitor page shows its picture
// and its check box writes whether this job is monitored.
TEST_F(ImagePagesTest, TheMonitorPageWritesWhetherTheJobIsMonitored) {
  ASSERT_TRUE(pxltest::docmon::InstallInto(state_.path()));
  std::vector<BYTE> out;
  RunPage(rules_, kRules, kMonitorPage, 0,
          [&](HWND frame, HWND page) {
            ASSERT_EQ(pxl::user::WindowText(page), u"Document Monitor");
            EXPECT_EQ(IsDlgButtonChecked(page, 1271), BST_UNCHECKED);
            ASSERT_TRUE(pxl::user::Click(page, 1271));
            EXPECT_EQ(Setting(page, 331), 1);
            // The picture is bitmap 226 in the middle of the control, on
            // the button face.
            pxl::user::WindowPicture picture;
            std::string error;
            ASSERT_TRUE(pxl::user::DrawWindow(GetDlgItem(page, 1281), &picture, &error)) << error;
            auto at = [&](int x, int y) {
              const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
              return static_cast<DWORD>(picture.rgb[i]) << 16 | static_cast<DWORD>(picture.rgb[i + 1]) << 8 |
                     picture.rgb[i + 2];
            };
            // The bitmap's own middle pixel, from its resource (24 bits a
            // pixel, rows bottom-up).
            HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(page, GWLP_HINSTANCE));
            HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(226), RT_BITMAP);
            ASSERT_NE(found, nullptr);
            const auto* dib = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
            BITMAPINFOHEADER header{};
            std::memcpy(&header, dib, sizeof header);
            ASSERT_EQ(header.biBitCount, 24);
            const LONG stride = (header.biWidth * 3 + 3) / 4 * 4;
            const BYTE* middle = dib + header.biSize + (header.biHeight - 1 - header.biHeight / 2) * stride +
                                 header.biWidth / 2 * 3;
            EXPECT_EQ(at((picture.width - header.biWidth) / 2 + header.biWidth / 2,
                         (picture.height - header.biHeight) / 2 + header.biHeight / 2),
                      static_cast<DWORD>(middle[2]) << 16 | static_cast<DWORD>(middle[1]) << 8 | middle[0]);
            const COLORREF face = GetSysColor(COLOR_BTNFACE);
            EXPECT_EQ(at(0, 0), static_cast<DWORD>(GetRValue(face)) << 16 | static_cast<DWORD>(GetGValue(face)) << 8 |
                                    GetBValue(face));
            pxl::commctrl::PressButton(frame, PSBTN_OK);
          },
          &out);
  EXPECT_EQ(Stored(out, 331), 1);
}

// A sheet opened without permission shows every choice of these pages
// disabled; the colour sheet still opens, to be looked at.
TEST_F(ImagePagesTest, WithoutPermissionTheChoicesAreShownOnly) {
  RunPage(sample_, kSample, kImagePage, DM_NOPERMISSION, [&](HWND frame, HWND page) {
    for (int id : {kPrintQuality, kCorrection, kPartner, kImageAdjustment, kNeutral, kDefaults})
      EXPECT_FALSE(Enabled(page, id)) << id;
    InColourSheet(page, kOptionsButton, [&](HWND sheet, HWND options) {
      for (int id : {1823, 1828, 12732, 1044}) EXPECT_FALSE(Enabled(options, id)) << id;
      EXPECT_FALSE(pxl::user::Click(options, 1044));
      ASSERT_TRUE(pxl::commctrl::SelectPage(sheet, 0));
      for (int id : {kApart, kTogether, kBrightnessEdit, kBrightnessBar}) EXPECT_FALSE(Enabled(CurrentPage(sheet), id)) << id;
      pxl::commctrl::PressButton(sheet, PSBTN_OK);
    });
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
}

// A job printed with what OK left carries the choices made on the image
// page and in the colour sheet.
TEST_F(ImagePagesTest, APrintedJobCarriesTheChoices) {
  std::vector<BYTE> out;
  ASSERT_EQ(RunPage(sample_, kSample, kImagePage, 0,
                    [&](HWND frame, HWND page) {
                      ASSERT_TRUE(ChooseText(page, kPrintQuality, u"1200 dpi"));
                      ASSERT_TRUE(ChooseText(page, kCorrection, u"Color Matching"));
                      ASSERT_TRUE(ChooseText(page, kPartner, u"Proof"));
                      InColourSheet(page, kOptionsButton, [&](HWND sheet, HWND options) {
                        ASSERT_TRUE(pxl::user::Click(options, 1044));
                        ASSERT_TRUE(ChooseText(options, 12732, u"1200 dpi"));
                        pxl::commctrl::PressButton(sheet, PSBTN_OK);
                      });
                      pxl::commctrl::PressButton(frame, PSBTN_OK);
                    },
                    &out),
            IDOK);
  const std::string path = state_.path() + "/image.prn";
  const std::u16string output = uitest::Wide(path);
  HDC dc = CreateDCW(nullptr, kSample, nullptr, reinterpret_cast<const DEVMODEW*>(out.data()));
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"image", output.c_str(), nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  Rectangle(dc, 100, 100, 400, 300);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  const pxltest::pclxl::Job job = pxltest::pclxl::DecodeJob(bytes);
  EXPECT_EQ(job.header.Set("RESOLUTION"), "1200") << job.header.Dump();
  EXPECT_EQ(job.header.Set("ECONOMODE"), "ON");
  // Colour matching, at 1200 dpi: the colour processing of its table.
  EXPECT_EQ(job.header.JobAttr("@TCPR"), "8");
  EXPECT_EQ(job.header.JobAttr("@ICPR"), "1");
  EXPECT_EQ(job.header.JobAttr("@TSCR"), "2");
  const auto& session = job.xl.ops().Get("BeginSession");
  EXPECT_EQ(session.Attr("UnitsPerMeasure").ToString(), "uint16_xy(1200,1200)") << job.xl.Dump();
}

}  // namespace
}  // namespace imagepages
