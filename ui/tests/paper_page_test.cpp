// The paper page as a user meets it through the spooler: its controls show
// the choices of the printer's model, a choice made in the window goes
// through the rules into the working settings, OK hands it back and Cancel
// leaves everything as it was; two sheets open at once each keep their own
// bindings and lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "controls/controls.h"
#include "kernel/global_memory.h"
#include "model/items.h"
#include "model/printer_record.h"
#include "sheets/sheet_session.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "ui_fixture.h"
#include "user/test_driver.h"
#include "win/sheet_headers.h"
#include "win/winspool.h"

namespace {

constexpr char16_t kPaperSample[] = u"Paper Sample";
constexpr char16_t kPlain[] = u"Paper Plain";
constexpr char16_t kRules[] = u"Paper Rules";
constexpr int kPaperSize = 1006, kOrientation = 1009, kDuplex = 1012, kBinding = 1017, kJobType = 12001;

SHEETCONTEXT* Context(HWND page) { return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER)); }

std::vector<std::u16string> Choices(HWND page, int id) { return pxl::user::ItemTexts(GetDlgItem(page, id)); }

std::u16string Shown(HWND page, int id) {
  LRESULT at = SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0);
  std::vector<std::u16string> lines = Choices(page, id);
  return at >= 0 && static_cast<size_t>(at) < lines.size() ? lines[static_cast<size_t>(at)] : u"";
}

// Chooses the line with this text, as a user would.
bool ChooseText(HWND page, int id, const std::u16string& text) {
  std::vector<std::u16string> lines = Choices(page, id);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return pxl::user::Choose(page, id, static_cast<int>(i));
  return false;
}

class PaperPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddPrinter(kPaperSample, u"Paper Sample Driver", pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    AddPrinter(kPlain, u"Paper Plain Driver", std::string(UI_TEST_MODELS) + "/PLAIN.DDD");
    sample_ = Open(kPaperSample, PRINTER_ALL_ACCESS);
    plain_ = Open(kPlain, PRINTER_ALL_ACCESS);
    AddPrinter(kRules, u"Paper Rules Driver", std::string(UI_TEST_MODELS) + "/RULES.DDD");
    rules_ = Open(kRules, PRINTER_ALL_ACCESS);
    // With its stapler the rules printer starts as its model describes it:
    // the options pass finds nothing to change.
    PRINTERDATA data{};
    ASSERT_TRUE(LoadPrinterData(rules_, &data, nullptr));
    data.dwOptions |= 1u;  // installed option 769, the stapler
    ASSERT_TRUE(SavePrinterData(rules_, &data));
    pxl::user::ClearMessageBoxes();
    FailOnEmptyBoxes([](const pxl::user::MessageBoxCall& box) { return pxl::user::DefaultMessageBoxAnswer(box.type); });
  }
  // Every box the sheet shows says something; `answer` answers it.
  static void FailOnEmptyBoxes(std::function<int(const pxl::user::MessageBoxCall&)> answer) {
    pxl::user::SetMessageBoxHandler([answer](const pxl::user::MessageBoxCall& box) {
      EXPECT_FALSE(box.text.empty()) << "an empty box captioned \"" << std::string(box.caption.begin(), box.caption.end())
                                     << "\"";
      return answer(box);
    });
  }
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
    pxl::user::ClearMessageBoxes();
  }
  void AddPrinter(const char16_t* printer, const char16_t* driver, const std::string& model) {
    uitest::AddDriverAndPrinter(printer, driver, model, uitest::Wide(PXLUI_LIBRARY));
  }
  HANDLE Open(const char16_t* printer, ACCESS_MASK access) { return uitest::OpenPrinterFor(printer, access, &opened_); }
  // Runs the document sheet of `printer` through the spooler; `script` acts
  // on the paper page.
  LONG RunSheet(HANDLE printer, const char16_t* name, std::vector<BYTE>* out, DWORD extra,
                std::function<void(HWND frame, HWND page)> script) {
    return uitest::RunDocumentSheet(DocumentPropertiesW, printer, name, out, extra, std::move(script));
  }
  static const DRVDEVMODE* Devmode(const std::vector<BYTE>& out) {
    return reinterpret_cast<const DRVDEVMODE*>(out.data());
  }

  pxltest::ScopedStateDir state_;
  HANDLE sample_ = nullptr;
  HANDLE plain_ = nullptr;
  HANDLE rules_ = nullptr;
  std::vector<HANDLE> opened_;
};

TEST_F(PaperPageTest, ControlsShowTheModelsChoicesAndTheirNames) {
  std::vector<BYTE> out;
  ASSERT_EQ(RunSheet(sample_, kPaperSample, &out, 0, [](HWND frame, HWND page) {
              EXPECT_EQ(Choices(page, kOrientation), (std::vector<std::u16string>{u"Portrait", u"Landscape"}));
              EXPECT_EQ(Choices(page, kPaperSize).size(), 15u);
              EXPECT_EQ(SendDlgItemMessageW(page, kOrientation, CB_GETCURSEL, 0, 0), 0) << "the stored portrait";
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kOrientation)));
              // A setting without choices in this model cannot be used,
              // nor its label; a check box is its own label.
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kBinding)));
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1183)));
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1184))) << "the manual zoom";
              // Labels come from the settings' names with their accelerator marked.
              EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, 1174)), u"Paper &Size:");
              EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, 1182)), u"Input T&ray:");
              pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
            }),
            IDCANCEL);
}

TEST_F(PaperPageTest, AChoiceReachesTheDevmodeOnOkAndNothingOnCancel) {
  struct Case {
    int button;
    LONG answer;
  } cases[] = {{PSBTN_OK, IDOK}, {PSBTN_CANCEL, IDCANCEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::vector<BYTE> out;
    ASSERT_EQ(RunSheet(sample_, kPaperSample, &out, 0, [&](HWND frame, HWND page) {
                ASSERT_TRUE(pxl::user::Choose(page, kOrientation, 1)) << pxl::user::LastRefusal();
                ASSERT_TRUE(pxl::user::Choose(page, kDuplex, 1)) << pxl::user::LastRefusal();
                // The choice is in the working settings at once.
                EXPECT_EQ(Context(page)->pdm->dm.dmOrientation, DMORIENT_LANDSCAPE);
                EXPECT_EQ(SendDlgItemMessageW(page, kOrientation, CB_GETCURSEL, 0, 0), 1);
                pxl::commctrl::PressButton(frame, c.button);
              }),
              c.answer);
    if (c.button == PSBTN_OK) {
      EXPECT_EQ(Devmode(out)->dm.dmOrientation, DMORIENT_LANDSCAPE);
      EXPECT_NE(Devmode(out)->dm.dmDuplex, DMDUP_SIMPLEX);
    } else {
      EXPECT_EQ(out, std::vector<BYTE>(DRVDEVMODE_SIZE, 0xCC));
    }
  }
}

TEST_F(PaperPageTest, ASheetWithoutPermissionShowsTheChoicesDisabled) {
  std::vector<BYTE> out;
  RunSheet(sample_, kPaperSample, &out, DM_NOPERMISSION, [](HWND frame, HWND page) {
    EXPECT_EQ(Choices(page, kOrientation).size(), 2u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kOrientation)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1178))) << "its label too";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1000))) << "the version button stays usable";
    EXPECT_FALSE(pxl::user::Choose(page, kOrientation, 1));
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  EXPECT_EQ(Devmode(out)->dm.dmOrientation, DMORIENT_PORTRAIT);
}

// A second sheet opened while the first is open (an application's second
// window, a nested properties call): each sheet binds and lists its own
// printer's choices, and the first works on after the second has gone.
TEST_F(PaperPageTest, TwoSheetsOpenAtOnceKeepTheirOwnBindings) {
  struct Case {
    const char* what;
    HANDLE* inner;
    const char16_t* innerName;
    size_t innerPapers;
  } cases[] = {
      {"another printer's model", &plain_, kPlain, 3u},
      {"the same printer", &sample_, kPaperSample, 15u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> outer, inner;
    size_t seen_inner = 0;
    LONG inner_answer = 0;
    SHORT chosen = 0;
    ASSERT_EQ(RunSheet(sample_, kPaperSample, &outer, 0, [&](HWND frame, HWND page) {
                ASSERT_EQ(Choices(page, kPaperSize).size(), 15u);
                inner_answer = RunSheet(*c.inner, c.innerName, &inner, 0, [&](HWND innerFrame, HWND innerPage) {
                  seen_inner = Choices(innerPage, kPaperSize).size();
                  EXPECT_TRUE(pxl::user::Choose(innerPage, kOrientation, 1));
                  pxl::commctrl::PressButton(innerFrame, PSBTN_OK);
                });
                // Back in the first sheet: its lists are its own and alive.
                NMHDR shown{frame, 0, PSN_SETACTIVE};
                SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown));
                EXPECT_EQ(Choices(page, kPaperSize).size(), 15u);
                const SHORT before = Context(page)->pdm->dm.dmPaperSize;
                EXPECT_TRUE(pxl::user::Choose(page, kPaperSize, 2));
                chosen = Context(page)->pdm->dm.dmPaperSize;
                EXPECT_NE(chosen, before);
                pxl::commctrl::PressButton(frame, PSBTN_OK);
              }),
              IDOK);
    EXPECT_EQ(inner_answer, IDOK);
    EXPECT_EQ(seen_inner, c.innerPapers) << "the inner sheet lists its printer's papers";
    EXPECT_EQ(Devmode(inner)->dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Devmode(outer)->dm.dmOrientation, DMORIENT_PORTRAIT) << "the inner choice stays in the inner sheet";
    EXPECT_EQ(Devmode(outer)->dm.dmPaperSize, chosen);
  }
}

constexpr int kConflictDialog = 532;  // the conflict dialog's template

// The model's rules decide each choice: unavailable choices are not offered,
// a question or a refusal can keep the old value, and what a change assigns
// to other settings shows in their controls at once.
TEST_F(PaperPageTest, ChoicesGoThroughTheModelsRules) {
  struct Case {
    const char* what;
    const char16_t* choice;
    std::vector<int> answers;
    const char16_t* jobTypeShown;
    const char16_t* orientationShown;
    size_t boxes;
    int dialogAnswer;  // the conflict dialog's button, 0 when none shows
  } cases[] = {
      {"a conflict accepted in the dialog applies its assignment", u"Case 5", {}, u"Case 5", u"Landscape", 0, IDOK},
      {"a conflict cancelled in the dialog keeps the old value", u"Case 5", {}, u"Case 0", u"Portrait", 0,
       IDCANCEL},
      {"a question cancelled keeps the old value", u"Case 1", {IDCANCEL}, u"Case 0", u"Portrait", 1, 0},
      {"a refusal keeps the old value", u"Case 4", {}, u"Case 0", u"Portrait", 1, 0},
      {"a choice without conflicts is taken silently", u"Case 7", {}, u"Case 7", u"Portrait", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pxl::user::ClearMessageBoxes();
    // The rules' questions and notices get the case's answers.
    size_t rule_boxes = 0;
    FailOnEmptyBoxes([&](const pxl::user::MessageBoxCall& box) {
      ++rule_boxes;
      return c.answers.empty() ? pxl::user::DefaultMessageBoxAnswer(box.type) : c.answers.front();
    });
    size_t dialogs = 0;
    // The delayed-print job type (Case 4) asks for its own settings first:
    // they are taken as they are.
    pxl::user::ScriptDialog(12400, [](HWND dialog) { pxl::user::Click(dialog, 1092); });
    if (c.dialogAnswer != 0) {
      pxl::user::ScriptDialog(kConflictDialog, [&](HWND dialog) {
        ++dialogs;
        pxl::user::Click(dialog, c.dialogAnswer);
      });
    }
    std::vector<BYTE> out;
    RunSheet(rules_, kRules, &out, 0, [&](HWND frame, HWND page) {
      std::vector<std::u16string> offered = Choices(page, kJobType);
      EXPECT_EQ(offered.size(), 12u) << "thirteen job types, one of them unavailable";
      EXPECT_EQ(std::find(offered.begin(), offered.end(), u"Case 6"), offered.end())
          << "a choice that conflicts with the current settings is not offered";
      EXPECT_TRUE(ChooseText(page, kJobType, c.choice));
      EXPECT_EQ(Shown(page, kJobType), c.jobTypeShown);
      EXPECT_EQ(Shown(page, kOrientation), c.orientationShown);
      pxl::commctrl::PressButton(frame, PSBTN_OK);
    });
    EXPECT_EQ(rule_boxes, c.boxes);
    EXPECT_EQ(dialogs, c.dialogAnswer != 0 ? 1u : 0u);
    pxl::user::ClearDialogScripts();
  }
}

// The working settings as the pages read them: while the job type is fax
// the colour settings are kept aside and come back after it, unless the
// printer prints everything in gray.
TEST_F(PaperPageTest, LeavingFaxGivesBackTheColourSettings) {
  struct Case {
    DWORD grayscaleAll;
    LONG colourAfter;
  } cases[] = {{0, 2}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grayscaleAll);
    std::vector<BYTE> out;
    RunSheet(sample_, kPaperSample, &out, 0, [&](HWND frame, HWND page) {
      DRVDEVMODE* pdm = nullptr;
      PRINTERDATA* ppd = nullptr;
      auto set = [&](ITEMID item, DWORD value) {
        WORD type = 0;
        LONG size = 0;
        ITEMVALUE v{};
        ASSERT_EQ(GetItemValue(item, pdm, ppd, &type, &size, &v), ITEM_OK);
        v.raw = 0;
        if (type == ITEMTYPE_I16 || type == ITEMTYPE_U16) v.w = static_cast<WORD>(value);
        else v.dw = value;
        ASSERT_TRUE(SetItemValueChecked(item, pdm, ppd, -1, type, &v));
      };
      auto get = [&](ITEMID item) {
        WORD type = 0;
        LONG size = 0;
        ITEMVALUE v{};
        EXPECT_EQ(GetItemValue(item, pdm, ppd, &type, &size, &v), ITEM_OK);
        return ReadValueAsInt(type, &v);
      };
      ASSERT_TRUE(GetWorkingSettings(page, &pdm, &ppd));
      set(1063, c.grayscaleAll);
      set(275, 2);
      ASSERT_TRUE(GetWorkingSettings(page, &pdm, &ppd));  // colour kept aside
      set(413, 1);
      ASSERT_TRUE(GetWorkingSettings(page, &pdm, &ppd));  // fax starts
      set(275, 1);
      ASSERT_TRUE(GetWorkingSettings(page, &pdm, &ppd));
      set(413, 0);
      ASSERT_TRUE(GetWorkingSettings(page, &pdm, &ppd));  // fax ends
      EXPECT_EQ(get(275), c.colourAfter);
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
  }
}

TEST_F(PaperPageTest, SnapshotsGiveBackTheSettingsByteForByte) {
  std::vector<BYTE> out;
  RunSheet(sample_, kPaperSample, &out, 0, [](HWND frame, HWND page) {
    PAGECALL call;
    ASSERT_TRUE(InitPageCall(&call, page, 0));
    SNAPSHOT* level = GetCurrentSnapshot(&call);
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(CommitSnapshot(&call, level));
    std::vector<BYTE> dm(reinterpret_cast<BYTE*>(call.pdm), reinterpret_cast<BYTE*>(call.pdm) + sizeof(DRVDEVMODE));
    std::vector<BYTE> pd(reinterpret_cast<BYTE*>(call.ppd), reinterpret_cast<BYTE*>(call.ppd) + sizeof(PRINTERDATA));
    ASSERT_TRUE(pxl::user::Choose(page, kOrientation, 1));
    call.ppd->szJobUser[0] = u'Z';
    ASSERT_TRUE(RestoreSnapshot(&call, level));
    EXPECT_EQ(std::memcmp(call.pdm, dm.data(), dm.size()), 0);
    EXPECT_EQ(std::memcmp(call.ppd, pd.data(), pd.size()), 0);
    EXPECT_FALSE(CopyToSnapshot(level->pdm, nullptr, call.pdm, call.ppd));
    EXPECT_FALSE(CommitSnapshot(&call, nullptr));
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// After a change the page tells the sheet, re-checks and refreshes; the
// changed list has one owner, the refresh, which frees it whether the
// re-check passes or fails.
TEST_F(PaperPageTest, TheRefreshOwnsTheChangedList) {
  std::vector<BYTE> out;
  RunSheet(sample_, kPaperSample, &out, 0, [](HWND frame, HWND page) {
    PAGECALL call;
    ASSERT_TRUE(InitPageCall(&call, page, 0));
    int count = 0;
    CONTROLROW* rows = DialogRows(Context(page), 0, &count);
    CONTROLROW* orientation = FindControlRow(rows, count, kOrientation);
    ASSERT_NE(orientation, nullptr);
    auto list = [] {
      auto* ids = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED, 2 * sizeof(WORD)));
      ids[0] = 7;
      ids[1] = 0;
      return ids;
    };
    EXPECT_TRUE(pxl::commctrl::ChangedPages(frame).empty());
    // A stored value that is none of the choices: the re-check fails and the
    // controls keep what they show.
    call.pdm->dm.dmOrientation = 9;
    long blocks = pxl::GlobalBlocksLive();
    EXPECT_FALSE(NotifySettingsChanged(orientation, list(), &call));
    EXPECT_EQ(pxl::GlobalBlocksLive(), blocks);
    EXPECT_EQ(Shown(page, kOrientation), u"Portrait");
    EXPECT_EQ(pxl::commctrl::ChangedPages(frame), std::vector<HWND>{page});
    call.pdm->dm.dmOrientation = DMORIENT_LANDSCAPE;
    EXPECT_TRUE(NotifySettingsChanged(orientation, list(), &call));
    EXPECT_EQ(pxl::GlobalBlocksLive(), blocks);
    EXPECT_EQ(Shown(page, kOrientation), u"Landscape");
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

TEST_F(PaperPageTest, RangesAndEnableStatesComeFromTheSheetsLists) {
  std::vector<BYTE> out;
  RunSheet(sample_, kPaperSample, &out, 0, [](HWND frame, HWND page) {
    ITEMVALUE high{}, low{};
    ASSERT_TRUE(GetRangeOptions(page, 12, &high, &low)) << "copies take a range";
    EXPECT_EQ(low.s, 1);
    EXPECT_EQ(high.s, 999);
    EXPECT_FALSE(GetRangeOptions(page, 7, &high, &low)) << "orientation is a fixed list";
    int count = 0;
    CONTROLROW* rows = DialogRows(Context(page), 0, &count);
    WORD mode = 0xFFFF;
    EXPECT_TRUE(EnableByItemState(page, FindControlRow(rows, count, kOrientation), &mode));
    EXPECT_EQ(mode, 0);
    EXPECT_FALSE(EnableByItemState(page, FindControlRow(rows, count, kBinding), &mode)) << "no list, no verdict";
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// A stored value that is none of the choices makes the page take the first
// choice; when the rules refuse that one the page shows it once and keeps
// the stored value, instead of trying again for ever.
TEST_F(PaperPageTest, ARefusedFirstChoiceIsTriedOnce) {
  AddPrinter(u"Paper Refuse", u"Paper Refuse Driver", std::string(UI_TEST_MODELS) + "/REFUSEFIRST.DDD");
  HANDLE printer = Open(u"Paper Refuse", PRINTER_ALL_ACCESS);
  size_t refusals = 0;
  FailOnEmptyBoxes([&](const pxl::user::MessageBoxCall& box) {
    ++refusals;
    return pxl::user::DefaultMessageBoxAnswer(box.type);
  });
  std::vector<BYTE> out;
  RunSheet(printer, u"Paper Refuse", &out, 0, [&](HWND frame, HWND page) {
    ASSERT_EQ(Shown(page, kOrientation), u"Landscape");
    Context(page)->pdm->dm.dmOrientation = 9;
    NMHDR shown{frame, 0, PSN_SETACTIVE};
    SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown));
    EXPECT_EQ(refusals, 1u);
    EXPECT_EQ(Context(page)->pdm->dm.dmOrientation, 9) << "the refused choice is not written";
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// A sheet starts quietly on a model that cannot register the driver's kind
// with the spooler (no string 3501): no box at all, and certainly none
// without a text. The rules printer without its stapler is conformed to its
// model at the start: the user is told once what changed. Landscape chosen
// then, the pass at each page switch writes duplex on its way and back to
// what it was: nothing changed, nothing is told.
TEST_F(PaperPageTest, TheStartTellsOnceWhatItChanged) {
  struct Case {
    const char* what;
    bool stapler;
    bool landscape;  // chosen once the sheet has started
    size_t boxes;
  } cases[] = {{"nothing to change", true, false, 0},
               {"the options pass changes the job type", false, false, 1},
               {"landscape chosen without the stapler", false, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PRINTERDATA data{};
    ASSERT_TRUE(LoadPrinterData(rules_, &data, nullptr));
    data.dwOptions = c.stapler ? (data.dwOptions | 1u) : (data.dwOptions & ~1u);
    ASSERT_TRUE(SavePrinterData(rules_, &data));
    std::vector<pxl::user::MessageBoxCall> boxes;
    FailOnEmptyBoxes([&](const pxl::user::MessageBoxCall& box) {
      boxes.push_back(box);
      return pxl::user::DefaultMessageBoxAnswer(box.type);
    });
    std::vector<BYTE> out;
    RunSheet(rules_, kRules, &out, 0, [&](HWND frame, HWND page) {
      EXPECT_EQ(boxes.size(), c.boxes) << "shown as the first page appears";
      if (c.landscape) {
        ASSERT_TRUE(ChooseText(page, kOrientation, u"Landscape"));
      }
      const SHORT duplex = Context(page)->pdm->dm.dmDuplex;
      for (int shown : {1, 0, 2, 0}) pxl::commctrl::SelectPage(frame, shown);
      EXPECT_EQ(Context(page)->pdm->dm.dmDuplex, duplex);
      EXPECT_EQ(boxes.size(), c.boxes) << "and not again";
      for (size_t n = c.boxes; n < boxes.size(); ++n)
        ADD_FAILURE() << std::string(boxes[n].text.begin(), boxes[n].text.end());
      pxl::commctrl::PressButton(frame, PSBTN_OK);
    });
    if (c.boxes == 1) {
      EXPECT_EQ(boxes[0].caption, u"Printer Settings");
      EXPECT_EQ(boxes[0].text.rfind(u"These settings were changed to suit the printer:", 0), 0u)
          << std::string(boxes[0].text.begin(), boxes[0].text.end());
      EXPECT_NE(boxes[0].text.find(u"Job Type"), std::u16string::npos);
    }
  }
}

// Copies typed on the paper page reach the document's settings; a number
// the printer cannot take, below its range or past it however many digits
// it has, is refused with the range message and leaves the copies as they
// were (the digits typed on the way are not kept), and OK hands out the
// copies kept.
TEST_F(PaperPageTest, TypedCopiesReachTheDocument) {
  constexpr int kCopies = 1011;
  std::vector<BYTE> out;
  std::vector<std::u16string> texts;
  FailOnEmptyBoxes([&](const pxl::user::MessageBoxCall& box) {
    texts.push_back(box.text);
    return pxl::user::DefaultMessageBoxAnswer(box.type);
  });
  ASSERT_EQ(RunSheet(sample_, kPaperSample, &out, 0, [&](HWND frame, HWND page) {
              ASSERT_TRUE(pxl::user::Retype(page, kCopies, u"5")) << pxl::user::LastRefusal();
              EXPECT_EQ(Context(page)->pdm->dm.dmCopies, 5);
              // (The message comes with the first digit past the range: what
              // a user types on goes to the box.)
              for (const char16_t* refused : {u"0", u"1000", u"9999"}) {
                const std::string typed(refused, refused + std::char_traits<char16_t>::length(refused));
                texts.clear();
                ASSERT_TRUE(pxl::user::Retype(page, kCopies, refused));
                pxl::user::Focus(page, kOrientation);
                EXPECT_EQ(Context(page)->pdm->dm.dmCopies, 5) << typed;
                EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, kCopies)), u"5") << typed;
                EXPECT_EQ(texts, std::vector<std::u16string>{u"The value must be between 1 and 999."}) << typed;
              }
              ASSERT_TRUE(pxl::user::Spin(page, 1029, +1));
              EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, kCopies)), u"6");
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  EXPECT_EQ(Devmode(out)->dm.dmCopies, 6);
}

// The rules printer refuses any change of its copies: a refused number
// does not stay in the settings, which keep the copies they had.
TEST_F(PaperPageTest, RefusedCopiesLeaveTheCopiesAsTheyWere) {
  std::vector<std::u16string> texts;
  FailOnEmptyBoxes([&](const pxl::user::MessageBoxCall& box) {
    texts.push_back(box.text);
    return pxl::user::DefaultMessageBoxAnswer(box.type);
  });
  std::vector<BYTE> out;
  RunSheet(rules_, kRules, &out, 0, [&](HWND frame, HWND page) {
    texts.clear();
    ASSERT_TRUE(pxl::user::Retype(page, 1011, u"5"));
    EXPECT_EQ(Context(page)->pdm->dm.dmCopies, 1) << "refused while typing";
    pxl::user::Focus(page, kOrientation);
    EXPECT_EQ(Context(page)->pdm->dm.dmCopies, 1);
    EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, 1011)), u"1");
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  EXPECT_EQ(Devmode(out)->dm.dmCopies, 1);
  ASSERT_FALSE(texts.empty());
  for (const auto& t : texts) EXPECT_NE(t.find(u"Copies cannot be set to 5"), std::u16string::npos);
}

// Apply keeps what was chosen so far; Cancel after it goes back to that,
// not to the sheet's start.
TEST_F(PaperPageTest, CancelGoesBackToTheLastApply) {
  std::vector<BYTE> out;
  RunSheet(sample_, kPaperSample, &out, 0, [&](HWND frame, HWND page) {
    ASSERT_TRUE(pxl::user::Choose(page, kOrientation, 1));
    pxl::commctrl::PressButton(frame, PSBTN_APPLYNOW);
    ASSERT_TRUE(pxl::user::Choose(page, kDuplex, 1));
    ASSERT_TRUE(pxl::user::Choose(page, kOrientation, 0));
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    EXPECT_EQ(Context(page)->pdm->dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Context(page)->pdm->dm.dmDuplex, DMDUP_SIMPLEX);
  });
  EXPECT_EQ(Devmode(out)->dm.dmOrientation, DMORIENT_LANDSCAPE) << "the applied settings went out";
  EXPECT_EQ(Devmode(out)->dm.dmDuplex, DMDUP_SIMPLEX);
}

// The custom sizes show their dimensions in the paper combo; the sheet's
// list of papers keeps the model's own texts.
TEST_F(PaperPageTest, CustomSizesShowTheirDimensionsWithoutChangingTheirList) {
  std::vector<BYTE> out;
  RunSheet(sample_, kPaperSample, &out, 0, [&](HWND frame, HWND page) {
    const std::vector<std::u16string> lines = Choices(page, kPaperSize);
    auto custom = std::find_if(lines.begin(), lines.end(),
                               [](const std::u16string& l) { return l.find(u" (210x297 mm)") != std::u16string::npos; });
    ASSERT_NE(custom, lines.end()) << "a custom size shows its dimensions";
    OPTIONLIST* papers = SheetOptionList(Context(page), 8);
    ASSERT_NE(papers, nullptr);
    for (WORD n = 0; n < papers->count; ++n) {
      const std::u16string text = papers->entries[n].text != nullptr ? papers->entries[n].text : u"";
      EXPECT_EQ(text.find(u" mm)"), std::u16string::npos) << "option " << n << " was changed";
    }
    // The lines are the sheet's own.
    UISTATE* ui = Context(page)->ui;
    bool kept = false;
    for (LPWSTR line : ui->customSizeLines[0]) kept = kept || (line != nullptr && *custom == line);
    EXPECT_TRUE(kept);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

}  // namespace
