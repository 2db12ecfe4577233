// The rules of the paper page's single controls and the dialogs it opens,
// as a user meets them in a running sheet on the sample model and on the
// rules model: the zoom that follows the papers, the custom sizes with their
// dimensions, the job types' buttons, the version and about texts, the
// slip sheets, paper options, cover and blank sides dialogs, and a job
// printed with what was chosen.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "controls/controls.h"
#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "model/drvdevmode.h"
#include "model/items.h"
#include "model/printer_record.h"
#include "sheets/sheet_session.h"
#include "testing/pclxl_decoder.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "ui/pxlui.h"
#include "ui_fixture.h"
#include "user/resources.h"
#include "user/test_driver.h"
#include "win/sheet_headers.h"
#include "win/winspool.h"

namespace paper_contents {
namespace {

constexpr char16_t kSample[] = u"Contents Sample";
constexpr char16_t kRules[] = u"Contents Rules";
constexpr int kZoomCheck = 1184, kZoomEdit = 1010, kZoomRange = 1177, kPaperSize = 1006, kOutputSize = 1008;
constexpr int kOrientation = 1009, kLayout = 1004, kCopiesLabel = 1327;
constexpr int kOk = 1092, kCancel = 1091;
constexpr LONG kRulesDefaultZoom = 25;  // the rules model's zoom: the first of its range

SHEETCONTEXT* Context(HWND page) { return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER)); }

LONG Item(HWND page, ITEMID item) { return ReadNumber(item, Context(page)->pdm, Context(page)->ppd); }
void SetItem(HWND page, ITEMID item, LONG value) {
  ASSERT_TRUE(WriteNumber(item, Context(page)->pdm, Context(page)->ppd, value)) << "item " << item;
}

std::u16string Digits(LONG n) {
  const std::string text = std::to_string(n);
  return std::u16string(text.begin(), text.end());
}
std::u16string Text(HWND window, int id) { return pxl::user::WindowText(GetDlgItem(window, id)); }
std::vector<std::u16string> Lines(HWND window, int id) { return pxl::user::ItemTexts(GetDlgItem(window, id)); }

bool ReadOnly(HWND window, int id) {
  return (static_cast<DWORD>(GetWindowLongW(GetDlgItem(window, id), GWL_STYLE)) & ES_READONLY) != 0;
}
bool Shown(HWND window, int id) { return IsWindowVisible(GetDlgItem(window, id)) != FALSE; }
bool Enabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }
bool Checked(HWND window, int id) { return IsDlgButtonChecked(window, id) == BST_CHECKED; }

// Chooses the first line that starts with `text`, as a user would.
bool ChooseStarting(HWND window, int id, const std::u16string& text) {
  const std::vector<std::u16string> lines = Lines(window, id);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(text, 0) == 0) return pxl::user::Choose(window, id, static_cast<int>(i));
  return false;
}

// The page shown again (another page and back, or a dialog closed over it).
void ShowAgain(HWND frame, HWND page) {
  NMHDR shown{frame, 0, PSN_SETACTIVE};
  SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown));
}

std::u16string ResourceText(UINT id) {
  HMODULE library = LoadLibraryW(uitest::Wide(PXLRES_LIBRARY).c_str());
  WCHAR text[512] = {};
  LoadStringW(library, id, text, 512);
  FreeLibrary(library);
  return text;
}

class PaperContentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddPrinter(kSample, u"Contents Sample Driver", pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    AddPrinter(kRules, u"Contents Rules Driver", std::string(UI_TEST_MODELS) + "/RULES.DDD");
    sample_ = uitest::OpenPrinterFor(kSample, PRINTER_ALL_ACCESS, &opened_);
    rules_ = uitest::OpenPrinterFor(kRules, PRINTER_ALL_ACCESS, &opened_);
    // With its stapler the rules printer starts as its model describes it.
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
  // A driver of the renderer and this library on the model, and a printer on it.
  static void AddPrinter(const char16_t* printer, const char16_t* driver, const std::string& model) {
    std::u16string data = uitest::Wide(model);
    std::u16string render = uitest::Wide(pxltest::BinaryDir() + "/lib/libpxlrend.so");
    std::u16string ui = uitest::Wide(PXLUI_LIBRARY);
    DRIVER_INFO_2W info{3, const_cast<LPWSTR>(driver), nullptr, render.data(), data.data(), ui.data()};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    pxltest::AddPrinterOnDriver(printer, driver);
  }
  // The document sheet of `printer`; `script` acts on its paper page. OK
  // hands the settings out in *out.
  LONG RunSheet(HANDLE printer, const char16_t* name, std::vector<BYTE>* out,
                std::function<void(HWND frame, HWND page)> script, DWORD extra = 0) {
    return uitest::RunDocumentSheet(DocumentPropertiesW, printer, name, out, extra, std::move(script));
  }
  static const DRVDEVMODE* Devmode(const std::vector<BYTE>& out) {
    return reinterpret_cast<const DRVDEVMODE*>(out.data());
  }
  static LONG OutItem(const std::vector<BYTE>& out, ITEMID item) {
    return ReadNumber(item, Devmode(out), nullptr);
  }

  pxltest::ScopedStateDir state_;
  HANDLE sample_ = nullptr;
  HANDLE rules_ = nullptr;
  std::vector<HANDLE> opened_;
  std::vector<std::u16string> boxes_;
};

// ---- Zoom -------------------------------------------------------------------------

// With the manual zoom off the zoom follows the paper and output sizes and
// cannot be typed: the table for the A and B sizes, else the ratio of the
// printable sizes.
TEST_F(PaperContentsTest, TheZoomFollowsThePapersWhileTheManualZoomIsOff) {
  struct Case {
    const char* what;
    const char16_t* paper;
    const char16_t* output;
    LONG customWidth, customLength;  // custom size 1, 0.1 mm
    LONG zoom;
  } cases[] = {
      {"A3 onto A4", u"A3", u"A4", 2100, 2970, 70},
      {"A4 onto A3", u"A4", u"A3", 2100, 2970, 141},
      {"A4 onto A4", u"A4", u"A4", 2100, 2970, 100},
      // 1000 x 1480 less the custom margins (40 + 45, 60 + 42) is 915 x 1378;
      // A4 less its margins 2016 x 2886: the length gives the smaller ratio.
      {"a custom size onto A4", u"Custom Size 1", u"A4", 1000, 1480, 209},
      {"the output is the paper", u"A3", u"Same as Paper Size", 2100, 2970, kRulesDefaultZoom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out;
    ASSERT_EQ(RunSheet(rules_, kRules, &out, [&](HWND frame, HWND page) {
                EXPECT_EQ(Item(page, 262), 0) << "the manual zoom starts off";
                SetItem(page, 1033, c.customWidth);
                SetItem(page, 1038, c.customLength);
                ASSERT_TRUE(ChooseStarting(page, kOutputSize, c.output)) << pxl::user::LastRefusal();
                ASSERT_TRUE(ChooseStarting(page, kPaperSize, c.paper)) << pxl::user::LastRefusal();
                EXPECT_EQ(Item(page, 332), c.zoom);
                EXPECT_EQ(Text(page, kZoomEdit), Digits(c.zoom));
                EXPECT_TRUE(ReadOnly(page, kZoomEdit));
                EXPECT_EQ(Text(page, kZoomRange), u"[25-400 %]");
                pxl::commctrl::PressButton(frame, PSBTN_OK);
              }),
              IDOK);
    EXPECT_EQ(OutItem(out, 332), c.zoom);
  }
  EXPECT_TRUE(boxes_.empty());
}

// A paper without printable width or length (margins as large as the paper,
// a custom size of 0) gives no ratio: the zoom is the model's.
TEST_F(PaperContentsTest, APaperWithNothingPrintableGivesTheModelsZoom) {
  struct Case {
    const char* what;
    LONG width;
  } cases[] = {{"a custom size of 0", 0}, {"a custom size as wide as its margins", 85}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out;
    RunSheet(rules_, kRules, &out, [&](HWND frame, HWND page) {
      ASSERT_TRUE(ChooseStarting(page, kOutputSize, u"A4"));
      ASSERT_TRUE(ChooseStarting(page, kPaperSize, u"A3"));
      ASSERT_EQ(Item(page, 332), 70);
      SetItem(page, 1033, c.width);
      ASSERT_TRUE(ChooseStarting(page, kPaperSize, u"Custom Size 1"));
      EXPECT_EQ(Item(page, 8), 262);
      EXPECT_EQ(Item(page, 332), kRulesDefaultZoom);
      EXPECT_TRUE(ReadOnly(page, kZoomEdit));
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
  }
}

// Turning the manual zoom on starts it at the model's zoom and lets the user
// type one, which then stays whatever the papers; turning it off computes
// the zoom again.
TEST_F(PaperContentsTest, TheManualZoomStartsAtTheModelsZoomAndStaysTheUsers) {
  std::vector<BYTE> out;
  ASSERT_EQ(RunSheet(rules_, kRules, &out, [&](HWND frame, HWND page) {
              ASSERT_TRUE(ChooseStarting(page, kOutputSize, u"A4"));
              ASSERT_TRUE(ChooseStarting(page, kPaperSize, u"A3"));
              ASSERT_EQ(Item(page, 332), 70);
              ASSERT_TRUE(pxl::user::Click(page, kZoomCheck)) << pxl::user::LastRefusal();
              EXPECT_EQ(Item(page, 262), 1);
              EXPECT_FALSE(ReadOnly(page, kZoomEdit));
              EXPECT_EQ(Item(page, 332), kRulesDefaultZoom);
              ASSERT_TRUE(pxl::user::Retype(page, kZoomEdit, u"150"));
              pxl::user::Focus(page, kOrientation);
              EXPECT_EQ(Item(page, 332), 150);
              ASSERT_TRUE(ChooseStarting(page, kOutputSize, u"A3"));
              EXPECT_EQ(Item(page, 332), 150) << "the user's zoom stays";
              ShowAgain(frame, page);
              EXPECT_EQ(Item(page, 332), 150) << "also when the page is shown again";
              ASSERT_TRUE(pxl::user::Click(page, kZoomCheck));
              EXPECT_EQ(Item(page, 332), 100) << "A3 onto A3";
              EXPECT_TRUE(ReadOnly(page, kZoomEdit));
              ASSERT_TRUE(pxl::user::Click(page, kZoomCheck));
              EXPECT_EQ(Item(page, 332), kRulesDefaultZoom);
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  EXPECT_EQ(OutItem(out, 262), 1);
  EXPECT_EQ(OutItem(out, 332), kRulesDefaultZoom);
}

// The sample and the plain model describe no zoom: the range label is
// empty, the zoom edit shows no number (the settings' 0 is no zoom the
// printer prints at) and takes none, also once the papers changed and the
// page was shown again, and nothing of the zoom is written.
TEST_F(PaperContentsTest, AModelWithoutAZoomShowsNoZoom) {
  AddPrinter(u"Contents Plain", u"Contents Plain Driver", std::string(UI_TEST_MODELS) + "/PLAIN.DDD");
  HANDLE plain = uitest::OpenPrinterFor(u"Contents Plain", PRINTER_ALL_ACCESS, &opened_);
  struct Case {
    HANDLE printer;
    const char16_t* name;
  } cases[] = {{sample_, kSample}, {plain, u"Contents Plain"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    std::vector<BYTE> out;
    RunSheet(c.printer, c.name, &out, [&](HWND frame, HWND page) {
      const LONG before = Item(page, 332);
      EXPECT_EQ(Text(page, kZoomRange), u"");
      EXPECT_EQ(Text(page, kZoomEdit), u"");
      EXPECT_FALSE(Enabled(page, kZoomEdit));
      ChooseStarting(page, kOutputSize, u"A4");
      ChooseStarting(page, kPaperSize, u"A3");
      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, 1));
      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, 0));
      EXPECT_EQ(Text(page, kZoomEdit), u"");
      EXPECT_FALSE(Enabled(page, kZoomEdit));
      EXPECT_EQ(Item(page, 332), before);
      EXPECT_TRUE(ReadOnly(page, kZoomEdit));
      pxl::commctrl::PressButton(frame, PSBTN_OK);
    });
  }
  EXPECT_TRUE(boxes_.empty());
}

// ---- Custom sizes -------------------------------------------------------------------

// While the page is shown its paper combos name each custom size with its
// stored dimensions; the lines are the sheet's, built anew each time the
// page is shown, and the option list shared with other pages keeps the
// model's texts.
TEST_F(PaperContentsTest, CustomSizesShowTheirDimensionsWhileThePageIsShown) {
  std::vector<BYTE> out;
  RunSheet(rules_, kRules, &out, [&](HWND frame, HWND page) {
    UISTATE* ui = Context(page)->ui;
    SetItem(page, 1033, 2100);
    SetItem(page, 1038, 2970);
    ShowAgain(frame, page);
    auto line = [&](int id) {
      const std::vector<std::u16string> lines = Lines(page, id);
      auto found = std::find_if(lines.begin(), lines.end(),
                                [](const std::u16string& l) { return l.rfind(u"Custom Size 1", 0) == 0; });
      return found != lines.end() ? *found : u"";
    };
    EXPECT_EQ(line(kPaperSize), u"Custom Size 1 (210x297 mm)");
    EXPECT_EQ(line(kOutputSize), u"Custom Size 1 (210x297 mm)");
    ASSERT_NE(ui->customSizeLines[0][0], nullptr);
    ASSERT_NE(ui->customSizeLines[1][0], nullptr);
    // Another page: the sheet's lines are given back.
    pxl::commctrl::SelectPage(frame, 1);
    for (const auto& table : ui->customSizeLines)
      for (LPWSTR kept : table) EXPECT_EQ(kept, nullptr);
    // Renamed and resized meanwhile, the size shows as it is now.
    ITEMVALUE name = ItemText(u"Postcard");
    ASSERT_TRUE(SetItemValueChecked(1043, Context(page)->pdm, Context(page)->ppd, -1, ITEMTYPE_WTEXT, &name));
    SetItem(page, 1033, 1000);
    SetItem(page, 1038, 1480);
    pxl::commctrl::SelectPage(frame, 0);
    EXPECT_EQ(line(kPaperSize), u"");
    const std::vector<std::u16string> lines = Lines(page, kPaperSize);
    EXPECT_NE(std::find(lines.begin(), lines.end(), u"Postcard (100x148 mm)"), lines.end());
    for (ITEMID item : {ITEMID(8), ITEMID(261)}) {
      const OPTIONLIST* list = SheetOptionList(Context(page), item);
      ASSERT_NE(list, nullptr);
      for (WORD n = 0; n < list->count; ++n) {
        const std::u16string text = list->entries[n].text != nullptr ? list->entries[n].text : u"";
        EXPECT_EQ(text.find(u" mm)"), std::u16string::npos) << "item " << item << " option " << n;
      }
    }
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// ---- Job types --------------------------------------------------------------------------

// Each job type with settings of its own has its button, there only while
// that job type is chosen; a fax has no page layout and no copies.
TEST_F(PaperContentsTest, TheJobTypeDecidesItsButtonsAndWhatAFaxDisables) {
  struct Case {
    LONG jobType;
    LONG slipSheets;
    bool button2, button3, button4;
    bool layout, copiesLabel;
  } cases[] = {
      {0, 0, false, false, false, true, true},  {1, 0, false, false, false, false, false},
      {2, 0, true, false, false, true, true},   {3, 0, false, true, false, true, true},
      {4, 0, false, false, true, true, true},   {0, 1, false, false, false, true, false},
  };
  std::vector<BYTE> out;
  RunSheet(rules_, kRules, &out, [&](HWND frame, HWND page) {
    EXPECT_FALSE(Shown(page, 12002) || Shown(page, 12003) || Shown(page, 12004)) << "normal print";
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "job type " << c.jobType << ", slip sheets " << c.slipSheets);
      SetItem(page, 413, c.jobType);
      SetItem(page, 273, c.slipSheets);
      ShowAgain(frame, page);
      const bool shown[] = {c.button2, c.button3, c.button4};
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Shown(page, 12002 + k), shown[k]) << "button " << 12002 + k;
        EXPECT_EQ(Enabled(page, 12002 + k), shown[k]) << "button " << 12002 + k;
      }
      EXPECT_EQ(Enabled(page, kLayout), c.layout);
      EXPECT_EQ(Enabled(page, kCopiesLabel), c.copiesLabel);
    }
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  // In a sheet that allows no changes the button shows, disabled.
  RunSheet(
      rules_, kRules, &out,
      [&](HWND frame, HWND page) {
        SetItem(page, 413, 4);
        ShowAgain(frame, page);
        EXPECT_TRUE(Shown(page, 12004));
        EXPECT_FALSE(Enabled(page, 12004));
        EXPECT_FALSE(Enabled(page, kLayout));
        pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
      },
      DM_NOPERMISSION);
}

// ---- Version and about ----------------------------------------------------------------

TEST_F(PaperContentsTest, TheVersionDialogsAndTheAboutPageNameTheDriver) {
  const std::u16string about = ResourceText(10000).substr(0, 100);
  ASSERT_FALSE(about.empty());
  std::vector<std::u16string> seen;
  pxl::user::ScriptDialog(510, [&](HWND dialog) {
    seen = {Text(dialog, 1214), Text(dialog, 1218)};
    pxl::user::Click(dialog, kOk);
  });
  pxl::user::ScriptDialog(511, [&](HWND dialog) {
    seen = {Text(dialog, 1220), Text(dialog, 1223), Text(dialog, 1843)};
    pxl::user::Click(dialog, kOk);
  });
  std::vector<BYTE> out;
  RunSheet(sample_, kSample, &out, [&](HWND frame, HWND page) {
    ASSERT_TRUE(pxl::user::Click(page, 1000));
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"1.2.3", about}));
    // A sheet with the document monitor's page opens the other dialog.
    seen.clear();
    Context(page)->ui->monitorPage = TRUE;
    ASSERT_TRUE(pxl::user::Click(page, 1000));
    Context(page)->ui->monitorPage = FALSE;
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"1.2.3", about, u"Korvane ChromaPage C4520"}));
    // The about page, the sheet's last.
    ASSERT_TRUE(pxl::commctrl::SelectPage(frame, 6));
    HWND aboutPage = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
    EXPECT_EQ(pxl::user::WindowText(aboutPage), u"About");
    EXPECT_EQ(Text(aboutPage, 1214), u"1.2.3");
    EXPECT_EQ(Text(aboutPage, 1218), about);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// ---- Sub-dialogs ---------------------------------------------------------------------

struct ITEMSTATE {
  ITEMID item;
  LONG value;
};

// Each dialog the page's buttons open writes what is chosen in it into the
// working settings at once; Cancel gives back the settings it opened on, OK
// keeps them, and the sheet's OK hands them out.
TEST_F(PaperContentsTest, EachSubDialogWritesItsChoicesAndCancelGivesThemBack) {
  struct Case {
    const char* what;
    int button;
    int templateId;
    std::function<void(HWND dialog)> choose;
    std::vector<ITEMSTATE> chosen;  // every item differs from its start
  } cases[] = {
      {"slip sheets", 1001, 509,
       [](HWND d) {
         EXPECT_FALSE(Checked(d, 1211));
         EXPECT_TRUE(Checked(d, 1651));
         EXPECT_EQ(Lines(d, 1210), (std::vector<std::u16string>{u"Tray 1", u"Tray 2"}));
         EXPECT_TRUE(pxl::user::Click(d, 1211)) << pxl::user::LastRefusal();
         EXPECT_TRUE(pxl::user::Click(d, 1652)) << pxl::user::LastRefusal();
         EXPECT_TRUE(pxl::user::Choose(d, 1210, 1)) << pxl::user::LastRefusal();
       },
       {{273, 1}, {396, 1}, {274, 2}}},
      {"paper options", 1003, 519,
       [](HWND d) {
         EXPECT_TRUE(Checked(d, 1336));
         EXPECT_EQ(Text(d, 12701), u"0") << "the image extension, shown";
         EXPECT_TRUE(ReadOnly(d, 12701));
         EXPECT_TRUE(pxl::user::Click(d, 1333)) << pxl::user::LastRefusal();
         EXPECT_TRUE(pxl::user::Click(d, 1338)) << pxl::user::LastRefusal();
         EXPECT_TRUE(Checked(d, 1338));
         EXPECT_FALSE(Checked(d, 1336));
       },
       {{260, 1}, {335, 2}}},
      {"cover", 12428, 12420,
       [](HWND d) {
         EXPECT_TRUE(Checked(d, 12423));
         EXPECT_TRUE(pxl::user::Click(d, 12424)) << pxl::user::LastRefusal();
         EXPECT_EQ(Text(d, 12427), u"1") << "the shown setting follows";
       },
       {{432, 1}}},
  };
  for (const Case& c : cases) {
    for (int close : {kCancel, kOk}) {
      SCOPED_TRACE(std::string(c.what) + (close == kOk ? ", OK" : ", Cancel"));
      bool ran = false;
      std::vector<LONG> inside;
      pxl::user::ScriptDialog(c.templateId, [&](HWND dialog) {
        ran = true;
        c.choose(dialog);
        for (const ITEMSTATE& s : c.chosen) inside.push_back(Item(dialog, s.item));
        pxl::user::Click(dialog, close);
      });
      std::vector<BYTE> out;
      ASSERT_EQ(RunSheet(rules_, kRules, &out, [&](HWND frame, HWND page) {
                  std::vector<LONG> before;
                  for (const ITEMSTATE& s : c.chosen) before.push_back(Item(page, s.item));
                  ASSERT_TRUE(pxl::user::Click(page, c.button)) << pxl::user::LastRefusal();
                  ASSERT_TRUE(ran);
                  for (size_t i = 0; i < c.chosen.size(); ++i) {
                    EXPECT_EQ(inside[i], c.chosen[i].value) << "item " << c.chosen[i].item << " in the dialog";
                    EXPECT_NE(before[i], c.chosen[i].value) << "item " << c.chosen[i].item << " at the start";
                    EXPECT_EQ(Item(page, c.chosen[i].item), close == kOk ? c.chosen[i].value : before[i])
                        << "item " << c.chosen[i].item << " after the dialog";
                  }
                  pxl::commctrl::PressButton(frame, PSBTN_OK);
                }),
                IDOK);
      if (close == kOk) {
        for (const ITEMSTATE& s : c.chosen) EXPECT_EQ(OutItem(out, s.item), s.value) << "item " << s.item;
      }
    }
  }
  EXPECT_TRUE(boxes_.empty());
}

// Without its template the debug button opens nothing and changes nothing.
TEST_F(PaperContentsTest, TheDebugButtonOpensNothingWithoutItsDialog) {
  std::vector<BYTE> out;
  RunSheet(sample_, kSample, &out, [&](HWND frame, HWND page) {
    const std::vector<BYTE> before(reinterpret_cast<BYTE*>(Context(page)->pdm),
                                   reinterpret_cast<BYTE*>(Context(page)->pdm) + sizeof(DRVDEVMODE));
    ShowWindow(GetDlgItem(page, 1653), SW_SHOW);
    ASSERT_TRUE(pxl::user::Click(page, 1653)) << pxl::user::LastRefusal();
    EXPECT_EQ(Context(page)->snapshot, 0) << "the dialog's level is given back";
    EXPECT_EQ(std::vector<BYTE>(reinterpret_cast<BYTE*>(Context(page)->pdm),
                                reinterpret_cast<BYTE*>(Context(page)->pdm) + sizeof(DRVDEVMODE)),
              before);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// The blank sides dialog follows how the output paper suits blank sides: a
// paper that decides it disables the choice and says why. No button of the
// sheets opens it: the sheet here runs on the library's own objects, which
// open it as a button would.
TEST_F(PaperContentsTest, TheBlankSidesDialogFollowsTheOutputPaper) {
  HMODULE resources = LoadLibraryW(uitest::Wide(UI_FIXTURE_RESOURCES).c_str());
  ASSERT_NE(resources, nullptr);
  ASSERT_TRUE(DllInitialize(resources, DLL_PROCESS_ATTACH, nullptr));
  static const SUBDIALOGDESC kBlankSides{1802, BlankSideDlgProc, 19, -1};
  static const BUTTONPARAMS kOpen{BUTTON_SUBDIALOG, &kBlankSides, 1};
  struct Case {
    const char* what;
    const char16_t* output;
    bool choice;       // the buttons can be used
    UINT description;  // 0: none
  } cases[] = {{"A4 leaves the choice", u"A4", true, 0}, {"A3 decides it", u"A3", false, 3004}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out;
    uitest::RunDocumentSheet(DrvDocumentProperties, rules_, kRules, &out, 0, [&](HWND frame, HWND page) {
      ASSERT_TRUE(ChooseStarting(page, kOutputSize, c.output));
      const LONG before = Item(page, 397);
      bool ran = false;
      pxl::user::ScriptDialog(1802, [&](HWND d) {
        ran = true;
        EXPECT_EQ(Enabled(d, 1804), c.choice);
        EXPECT_EQ(Enabled(d, 1803), c.choice);
        EXPECT_EQ(Enabled(d, kCancel), c.choice);
        EXPECT_EQ(Text(d, 1496), c.description != 0 ? ResourceText(c.description) : u"");
        EXPECT_NE(Checked(d, 1803), Checked(d, 1804)) << "one of the two";
        if (c.choice) {
          const int other = Checked(d, 1804) ? 1803 : 1804;
          EXPECT_TRUE(pxl::user::Click(d, other)) << pxl::user::LastRefusal();
          EXPECT_EQ(Item(d, 397), other == 1804 ? 1 : 0);
        }
        pxl::user::Click(d, kOk);
      });
      PAGECALL call;
      ASSERT_TRUE(InitPageCall(&call, page, 0));
      EXPECT_EQ(OpenDialogFor(&call, &kOpen), IDOK);
      ASSERT_TRUE(ran);
      EXPECT_EQ(Item(page, 397) != before, c.choice) << "OK keeps the choice";
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
  }
  DllInitialize(resources, DLL_PROCESS_DETACH, nullptr);
  FreeLibrary(resources);
}

// ---- A job ------------------------------------------------------------------------------

// What the sheet hands out is what a job prints with: the paper and the
// output paper chosen on the page are the printed page's, the job type is
// the job header's; the job type's own button shows as it is chosen.
TEST_F(PaperContentsTest, AJobPrintsWithWhatTheSheetChose) {
  // The delayed job's own settings, should its dialog ask.
  pxl::user::ScriptDialog(12400, [](HWND d) { pxl::user::Click(d, kOk); });
  std::vector<BYTE> out;
  ASSERT_EQ(RunSheet(sample_, kSample, &out, [&](HWND frame, HWND page) {
              ASSERT_TRUE(ChooseStarting(page, kPaperSize, u"A3"));
              ASSERT_TRUE(ChooseStarting(page, kOutputSize, u"A4"));
              EXPECT_FALSE(Shown(page, 12004));
              ASSERT_TRUE(ChooseStarting(page, 12001, u"Delayed Print"));
              EXPECT_TRUE(Shown(page, 12004));
              EXPECT_TRUE(Enabled(page, 12004));
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  ASSERT_EQ(Devmode(out)->dm.dmPaperSize, 8);
  ASSERT_EQ(OutItem(out, 261), 9);
  ASSERT_EQ(OutItem(out, 413), 4);

  const std::string path = state_.path() + "/chosen.prn";
  const std::u16string output = uitest::Wide(path);
  HDC dc = CreateDCW(nullptr, kSample, nullptr, reinterpret_cast<const DEVMODEW*>(out.data()));
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"chosen", output.c_str(), nullptr, 0};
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
  EXPECT_TRUE(job.header.JobAttr("@PRTM").has_value()) << "the delayed job's time";
  EXPECT_EQ(job.header.Set("JOBNAME"), "chosen");
  const pxltest::pclxl::Operators ops = job.xl.ops();
  ASSERT_EQ(ops.Count("BeginPage"), 1u) << job.xl.Dump();
  EXPECT_EQ(ops.Get("BeginPage").Enum("MediaSize"), 2) << "A4, the output paper";
  // The A3 page shrunk onto the A4 paper.
  EXPECT_NEAR(ops.Get("SetPageScale").Attr("PageScale").Real(0), 0.7, 0.02) << job.xl.Dump();
}

}  // namespace
}  // namespace paper_contents
