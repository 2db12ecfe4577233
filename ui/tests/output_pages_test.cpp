// The output page, its image shift dialog and the page layout dialog as a
// user meets them in a running sheet: each control writes its setting, the
// explanation follows the focus, the separator title, the margin ranges and
// the layout groups follow the settings they depend on, and a job printed
// with the choices made here carries them to the printer.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "kinds_fixture.h"
#include "model/items.h"
#include "model/printer_record.h"
#include "pages/page_rules.h"
#include "pages/pages.h"
#include "printed_job.h"
#include "testing/pclxl_decoder.h"
#include "user/resources.h"
#include "win/sheet_headers.h"

namespace outputpages {
namespace {

using kindstest::ContextOf;
using kindstest::CurrentPage;
using kindstest::KindsTest;
using kindstest::Number;

constexpr char16_t kSampleName[] = u"Output Sample";
constexpr char16_t kRulesName[] = u"Output Rules";
constexpr int kPaperPage = 0, kOutputPage = 1;
constexpr int kImageShiftTemplate = 508, kLayoutTemplate = 408;
constexpr int kOk = 1092;

std::string SampleModel() { return pxltest::BinaryDir() + "/data/models/KVC4520.DDD"; }
std::string RulesModel() { return std::string(UI_TEST_MODELS) + "/RULES.DDD"; }

bool Shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
bool Usable(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
std::u16string TextOf(HWND dialog, int id) { return pxl::user::WindowText(GetDlgItem(dialog, id)); }

std::u16string TextItem(const DRVDEVMODE* pdm, ITEMID item) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  if (GetItemValue(item, pdm, nullptr, &type, &size, &v) != ITEM_OK || type != ITEMTYPE_WTEXT) return u"?";
  return v.psz != nullptr ? v.psz : u"";
}

class OutputPagesTest : public KindsTest {
 protected:
  void SetUp() override {
    KindsTest::SetUp();
    sample_ = AddPrinter(kSampleName, SampleModel());
    rules_ = AddPrinter(kRulesName, RulesModel());
    // With its stapler the rules printer starts as its model describes it.
    PRINTERDATA data{};
    ASSERT_TRUE(LoadPrinterData(rules_, &data, nullptr));
    data.dwOptions |= 1u;
    ASSERT_TRUE(SavePrinterData(rules_, &data));
  }
  // The text of a string of the resource library, as the pages show it.
  std::u16string Text(UINT id) {
    WCHAR text[256] = {};
    LoadStringW(resources_, id, text, 256);
    return text;
  }
  // Runs the document sheet; `script` acts on the output page.
  LONG RunOutputPage(HANDLE printer, const char16_t* name, std::vector<BYTE>* out,
                     std::function<void(HWND frame, HWND page)> script) {
    return RunSheet(printer, name, out, 0, [&](HWND frame, HWND) {
      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, kOutputPage));
      script(frame, CurrentPage(frame));
    });
  }
  // Opens the image shift dialog with the output page's button.
  static void OpenImageShift(HWND page, std::function<void(HWND dialog)> script) {
    pxl::user::ScriptDialog(kImageShiftTemplate, std::move(script));
    EXPECT_TRUE(pxl::user::Click(page, 1002)) << pxl::user::LastRefusal();
  }
  // Opens the layout dialog from the paper page, as its layout button does.
  static INT_PTR OpenLayout(HWND paperPage, std::function<void(HWND dialog)> script) {
    static const SUBDIALOGDESC kLayoutDialog{kLayoutTemplate, LayoutDlgProc, 18, -1};
    static const BUTTONPARAMS kLayoutButton{BUTTON_SUBDIALOG, &kLayoutDialog, 1};
    pxl::user::ScriptDialog(kLayoutTemplate, std::move(script));
    PAGECALL call;
    EXPECT_TRUE(InitPageCall(&call, paperPage, kPaperPage));
    return OpenDialogFor(&call, &kLayoutButton);
  }
  static const DRVDEVMODE* Devmode(const std::vector<BYTE>& out) {
    return reinterpret_cast<const DRVDEVMODE*>(out.data());
  }

  HANDLE sample_ = nullptr;
  HANDLE rules_ = nullptr;
};

// A choice: line `line` of a combo, or a click (line -1).
struct Choice {
  int control;
  int line;
  ITEMID item;
  LONG value;
};

bool Make(HWND dialog, const Choice& c) {
  return c.line < 0 ? pxl::user::Click(dialog, c.control) : pxl::user::Choose(dialog, c.control, c.line);
}

TEST_F(OutputPagesTest, EachControlOfTheOutputPageWritesItsSetting) {
  struct Case {
    const char* model;
    HANDLE* printer;
    const char16_t* name;
    std::vector<Choice> choices;
    std::vector<int> unusable;  // what the model offers no choice of
  } cases[] = {
      {"sample",
       &sample_,
       kSampleName,
       {{12012, 1, 406, 1},
        {12014, 1, 407, 1},
        {12018, 2, 414, 2},
        {12037, 2, 408, 2},
        {12028, 2, 409, 2},
        {1211, -1, 273, 1},
        {12030, 3, 274, 4},
        {12032, 1, 396, 1}},
       {1031, 12022}},
      {"rules", &rules_, kRulesName, {{1031, -1, 334, 1}, {12022, 1, 426, 1}}, {12012, 12014, 12018}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    std::vector<BYTE> out;
    ASSERT_EQ(RunOutputPage(*c.printer, c.name, &out, [&](HWND frame, HWND page) {
                for (int id : c.unusable) EXPECT_FALSE(Usable(page, id)) << id;
                for (const Choice& choice : c.choices) {
                  ASSERT_TRUE(Make(page, choice)) << choice.control << ": " << pxl::user::LastRefusal();
                  EXPECT_EQ(Number(page, choice.item), choice.value) << "control " << choice.control;
                }
                pxl::commctrl::PressButton(frame, PSBTN_OK);
              }),
              IDOK);
    for (const Choice& choice : c.choices)
      EXPECT_EQ(ReadNumber(choice.item, Devmode(out), nullptr), choice.value) << "item " << choice.item;
  }
}

// Collation as the printer is installed (its model's default), as the
// application asks for it and as the user sets it on the output page
// survives OK, the sheet opened again with what it handed out and OK once
// more; printed, collated copies are made one whole copy after the other.
TEST_F(OutputPagesTest, CollationSurvivesOkReopeningAndPrinting) {
  struct Case {
    const char* what;
    HANDLE* printer;
    const char16_t* name;
    int asked;      // the application's dmCollate (-1: no DEVMODE given)
    bool usable;    // the model offers collation on the output page
    bool click;     // the user clicks the collation box
    bool collated;  // what the sheet hands out
    bool prints;    // the model prints
  } cases[] = {
      {"sample (collated as installed), nothing changed", &sample_, kSampleName, -1, false, false, true, true},
      {"sample, the application asks for no collation", &sample_, kSampleName, 0, false, false, false, true},
      {"rules (not collated as installed), nothing changed", &rules_, kRulesName, -1, true, false, false, false},
      {"rules, collation switched on", &rules_, kRulesName, -1, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> in;
    if (c.asked >= 0) {
      in.resize(DRVDEVMODE_SIZE);
      ASSERT_EQ(DrvDocumentProperties(nullptr, *c.printer, const_cast<LPWSTR>(c.name),
                                      reinterpret_cast<DEVMODEW*>(in.data()), nullptr, DM_OUT_BUFFER),
                IDOK);
      reinterpret_cast<DRVDEVMODE*>(in.data())->dm.dmCollate = static_cast<short>(c.asked);
      reinterpret_cast<DRVDEVMODE*>(in.data())->dm.dmFields |= DM_COLLATE;
    }
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round == 0 ? "the first OK" : "the sheet opened again with it and OK");
      std::vector<BYTE> out(DRVDEVMODE_SIZE);
      pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
        ASSERT_TRUE(pxl::commctrl::SelectPage(frame, kOutputPage));
        HWND page = CurrentPage(frame);
        EXPECT_EQ(Usable(page, 1031), c.usable);
        if (c.click && round == 0) {
          ASSERT_TRUE(pxl::user::Click(page, 1031)) << pxl::user::LastRefusal();
        }
        if (c.usable && round == 1) {
          EXPECT_EQ(IsDlgButtonChecked(page, 1031), c.collated ? BST_CHECKED : BST_UNCHECKED);
        }
        pxl::commctrl::PressButton(frame, PSBTN_OK);
      });
      ASSERT_EQ(DrvDocumentProperties(nullptr, *c.printer, const_cast<LPWSTR>(c.name),
                                      reinterpret_cast<DEVMODEW*>(out.data()),
                                      in.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(in.data()),
                                      DM_IN_PROMPT | DM_OUT_BUFFER | (in.empty() ? 0 : DM_IN_BUFFER)),
                IDOK);
      EXPECT_EQ(Devmode(out)->dm.dmCollate, c.collated ? 1 : 0);
      EXPECT_EQ(ReadNumber(334, Devmode(out), nullptr), c.collated ? 1 : 0);
      in = out;
    }
    if (!c.prints) continue;
    reinterpret_cast<DRVDEVMODE*>(in.data())->dm.dmCopies = 3;
    const auto job = uitest::PrintOnePage(c.name, in, state_.path() + "/collated.prn");
    EXPECT_EQ(job.xl.ops().Count("BeginPage"), c.collated ? 3u : 1u) << job.header.Dump();
  }
}

// The separator sheet's title is typed only while there is a separator
// sheet; it is kept when the sheet goes, for the next time.
TEST_F(OutputPagesTest, TheSeparatorTitleIsThereOnlyWithASeparatorSheet) {
  std::vector<BYTE> out;
  RunOutputPage(sample_, kSampleName, &out, [&](HWND frame, HWND page) {
    struct Step {
      int line;
      bool shown;
    } steps[] = {{-1, false}, {1, true}, {2, true}, {0, false}};
    for (const Step& s : steps) {
      SCOPED_TRACE(s.line);
      if (s.line >= 0) {
        ASSERT_TRUE(pxl::user::Choose(page, 12018, s.line));
      }
      for (int id : {12020, 12019}) {
        EXPECT_EQ(Shown(page, id), s.shown) << id;
        EXPECT_EQ(Usable(page, id), s.shown) << id;
      }
      if (s.line == 1) {
        ASSERT_TRUE(pxl::user::Type(page, 12020, u"Monthly Report"));
        EXPECT_EQ(TextItem(ContextOf(page)->pdm, 415), u"Monthly Report") << "written as it is typed";
      }
    }
    EXPECT_FALSE(pxl::user::Type(page, 12020, u"x")) << "a hidden title takes nothing";
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  EXPECT_EQ(TextItem(Devmode(out), 415), u"Monthly Report");
  EXPECT_EQ(ReadNumber(414, Devmode(out), nullptr), 0);
}

TEST_F(OutputPagesTest, TheExplanationFollowsTheFocus) {
  std::vector<BYTE> out;
  RunOutputPage(sample_, kSampleName, &out, [&](HWND frame, HWND page) {
    struct Step {
      const char* what;
      std::function<bool()> act;
      UINT text;
    } steps[] = {
        {"the separator combo takes the focus", [&] { return pxl::user::Focus(page, 12018); }, 12042},
        {"the staple combo takes it", [&] { return pxl::user::Focus(page, 12014); }, 12041},
        {"a cover tray is chosen", [&] { return pxl::user::Choose(page, 12028, 1); }, 12046},
        {"the slip sheets are clicked", [&] { return pxl::user::Click(page, 1211); }, 12047},
        {"a separator sheet is chosen", [&] { return pxl::user::Choose(page, 12018, 1); }, 12042},
        {"the title takes the focus", [&] { return pxl::user::Focus(page, 12020); }, 12043},
        {"the explanation itself takes it", [&] { return pxl::user::Focus(page, 12034); }, 12051},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.what);
      ASSERT_TRUE(s.act()) << pxl::user::LastRefusal();
      EXPECT_EQ(TextOf(page, 12034), Text(s.text));
    }
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  for (UINT id = 12040; id <= 12051; ++id) {
    const std::u16string text = Text(id);
    EXPECT_FALSE(text.empty()) << id;
    EXPECT_LE(text.size(), 128u) << id;
  }
}

// The page is taller than the sheet's first frame: the frame grows, so the
// explanation at its foot is not cut off.
TEST_F(OutputPagesTest, TheSheetHoldsTheWholePage) {
  std::vector<BYTE> out;
  RunOutputPage(sample_, kSampleName, &out, [&](HWND frame, HWND page) {
    RECT sheet{}, explanation{};
    GetWindowRect(frame, &sheet);
    GetWindowRect(GetDlgItem(page, 12033), &explanation);
    EXPECT_LE(explanation.bottom, sheet.bottom);
    EXPECT_LE(explanation.right, sheet.right);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// A fax job is not finished: the explanation, its frame and the page's
// defaults are out of use while the job type is fax.
TEST_F(OutputPagesTest, AFaxJobLeavesTheExplanationOutOfUse) {
  std::vector<BYTE> out;
  RunOutputPage(sample_, kSampleName, &out, [&](HWND frame, HWND page) {
    PAGECALL call;
    ASSERT_TRUE(InitPageCall(&call, page, 2));
    for (LONG job : {1, 0}) {
      SCOPED_TRACE(job);
      ASSERT_TRUE(WriteNumber(413, call.pdm, call.ppd, job));
      ASSERT_TRUE(NotifySettingsChanged(nullptr, nullptr, &call));
      for (int id : {12034, 12033, 1090}) EXPECT_EQ(Usable(page, id), job != 1) << id;
    }
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// The margins' range and unit labels follow the unit chosen; so do the
// margins themselves.
TEST_F(OutputPagesTest, TheMarginRangesFollowTheUnit) {
  struct Case {
    const char* model;
    HANDLE* printer;
    const char16_t* name;
    const char16_t* millimetres;
    const char16_t* inches;
  } cases[] = {
      {"sample, 0 to 30 mm", &sample_, kSampleName, u"[0.0-30.0 mm]", u"[0.00-1.18 in]"},
      {"rules, 100 to 300 mm", &rules_, kRulesName, u"[100.0-300.0 mm]", u"[3.94-11.81 in]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    std::vector<BYTE> out;
    RunOutputPage(*c.printer, c.name, &out, [&](HWND frame, HWND page) {
      OpenImageShift(page, [&](HWND dialog) {
        struct Unit {
          int radio;
          LONG value;
          const char16_t* range;
          UINT unit;
          const char16_t* margin;  // the default 10 mm
        } units[] = {{1602, 1, c.inches, 12802, u"0.39"}, {1601, 0, c.millimetres, 12801, u"10.0"}};
        for (const Unit& u : units) {
          ASSERT_TRUE(pxl::user::Click(dialog, u.radio)) << pxl::user::LastRefusal();
          EXPECT_EQ(Number(dialog, 382), u.value);
          EXPECT_EQ(TextOf(dialog, 1207), u.range);
          EXPECT_EQ(TextOf(dialog, 1386), u.range);
          EXPECT_EQ(TextOf(dialog, 1208), Text(u.unit));
          EXPECT_EQ(TextOf(dialog, 1209), Text(u.unit));
          EXPECT_EQ(TextOf(dialog, 12140), u.margin);
        }
      });
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
  }
}

// The ranges matter with a binding edge; the back pages' only when there
// are back pages.
TEST_F(OutputPagesTest, TheMarginRangesAreUsableWithABindingEdge) {
  struct Case {
    int edge;  // line of the binding edge combo
    SHORT duplex;
    bool front;
    bool back;
  } cases[] = {{0, DMDUP_VERTICAL, false, false}, {1, DMDUP_SIMPLEX, true, false}, {1, DMDUP_VERTICAL, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.edge) + " " + std::to_string(c.duplex));
    std::vector<BYTE> out;
    RunOutputPage(rules_, kRulesName, &out, [&](HWND frame, HWND page) {
      ContextOf(page)->pdm->dm.dmDuplex = c.duplex;
      OpenImageShift(page, [&](HWND dialog) {
        ASSERT_TRUE(pxl::user::Choose(dialog, 1006, c.edge));
        EXPECT_EQ(Usable(dialog, 1207), c.front);
        EXPECT_EQ(Usable(dialog, 1600), c.front) << "the unit";
        EXPECT_EQ(Usable(dialog, 1386), c.back);
      });
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
  }
}

// A step of the margin's up-down after the unit changed is one step of the
// unit now shown: the up-down takes the range of that unit.
TEST_F(OutputPagesTest, AMarginStepsInTheUnitShown) {
  std::vector<BYTE> out;
  RunOutputPage(rules_, kRulesName, &out, [&](HWND frame, HWND page) {
    OpenImageShift(page, [&](HWND dialog) {
      ASSERT_TRUE(pxl::user::Retype(dialog, 12140, u"150.0"));
      ASSERT_TRUE(pxl::user::Focus(dialog, 1006));
      ASSERT_EQ(Number(dialog, 269), 1500);
      ASSERT_TRUE(pxl::user::Click(dialog, 1602));
      EXPECT_EQ(TextOf(dialog, 12140), u"5.91");
      ASSERT_TRUE(pxl::user::Spin(dialog, 1029, +1));
      EXPECT_EQ(TextOf(dialog, 12140), u"5.92");
      EXPECT_EQ(Number(dialog, 398), 592 * 254);
      ASSERT_TRUE(pxl::user::Click(dialog, 1601));
      EXPECT_EQ(TextOf(dialog, 12140), u"150.3");
      ASSERT_TRUE(pxl::user::Spin(dialog, 1029, -1));
      EXPECT_EQ(TextOf(dialog, 12140), u"150.2");
      EXPECT_TRUE(pxl::user::Click(dialog, kOk));
    });
    EXPECT_EQ(Number(page, 269), 1502) << "OK keeps the margin";
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  EXPECT_EQ(ReadNumber(269, Devmode(out), nullptr), 1502);
}

// OK confirms the dialog whatever the margins hold, also when they are
// what was stored before (the second time the dialog is opened).
TEST_F(OutputPagesTest, OkConfirmsTheImageShiftWithTheMarginsUnchanged) {
  std::vector<BYTE> out;
  RunOutputPage(sample_, kSampleName, &out, [&](HWND frame, HWND page) {
    for (int edge : {1, 2}) {
      SCOPED_TRACE(edge);
      OpenImageShift(page, [&](HWND dialog) {
        ASSERT_TRUE(pxl::user::Choose(dialog, 1006, edge));
        EXPECT_TRUE(pxl::user::Click(dialog, kOk));
      });
      EXPECT_EQ(Number(page, 268), edge) << "kept by OK";
      EXPECT_EQ(Number(page, 269), 100) << "the margin shown, 10.0 mm";
    }
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  EXPECT_TRUE(boxes_.empty());
}

// A margin the user did not type keeps its stored length exactly whatever
// the unit shown when the dialog is left (10.0 mm shown as 0.39 in is not
// 9.9 mm); a margin typed in inches is stored as typed. Checked in the
// dialog opened again and in the settings the sheet hands out.
TEST_F(OutputPagesTest, AMarginNotTypedKeepsItsLengthInEitherUnit) {
  struct Case {
    const char* what;
    std::vector<int> units;      // the unit radios clicked, in order
    const char16_t* frontTyped;  // typed into the front margin, or nothing
    LONG front, back;            // micrometres kept
    const char16_t* frontShown;  // in millimetres, in the dialog opened again
  } cases[] = {
      {"left in inches", {1602}, nullptr, 10000, 10000, u"10.0"},
      {"inches and back to millimetres", {1602, 1601}, nullptr, 10000, 10000, u"10.0"},
      {"the front margin typed in inches", {1602}, u"0.50", 12700, 10000, u"12.7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out;
    RunOutputPage(sample_, kSampleName, &out, [&](HWND frame, HWND page) {
      OpenImageShift(page, [&](HWND dialog) {
        ASSERT_TRUE(pxl::user::Choose(dialog, 1006, 1));
        for (int radio : c.units) ASSERT_TRUE(pxl::user::Click(dialog, radio)) << pxl::user::LastRefusal();
        if (c.frontTyped != nullptr) {
          ASSERT_TRUE(pxl::user::Retype(dialog, 12140, c.frontTyped));
        }
        EXPECT_TRUE(pxl::user::Click(dialog, kOk));
      });
      OpenImageShift(page, [&](HWND dialog) {
        ASSERT_TRUE(pxl::user::Click(dialog, 1601));
        EXPECT_EQ(TextOf(dialog, 12140), c.frontShown);
        EXPECT_EQ(TextOf(dialog, 12141), u"10.0");
        EXPECT_TRUE(pxl::user::Click(dialog, kOk));
      });
      pxl::commctrl::PressButton(frame, PSBTN_OK);
    });
    EXPECT_EQ(ReadNumber(398, Devmode(out), nullptr), c.front);
    EXPECT_EQ(ReadNumber(399, Devmode(out), nullptr), c.back);
    EXPECT_EQ(ReadNumber(269, Devmode(out), nullptr), c.front / 100) << "the front margin in tenths";
  }
  EXPECT_TRUE(boxes_.empty());
}

// The settings of each layout, by group; a group's labels with its controls.
const std::map<LONG, std::vector<int>> kLayoutGroups = {
    {1, {1362, 1371, 1359, 1378, 1372, 1360, 1379, 1481, 1480, 1373, 1361}},
    {2, {1369, 1370, 1363}},
    {3, {5007, 5008, 5009, 5010}},
    {4, {5011, 5023, 5024, 5012, 5013, 5014, 5015, 5016, 5017, 5027, 5018, 5019, 5020, 5021, 5022, 5028, 5029,
         5025, 5026}},
};

TEST_F(OutputPagesTest, OnlyTheChosenLayoutsSettingsAreShown) {
  std::vector<BYTE> out;
  RunSheet(sample_, kSampleName, &out, 0, [&](HWND frame, HWND paper) {
    OpenLayout(paper, [&](HWND dialog) {
      const struct {
        int radio;
        LONG layout;
      } layouts[] = {{5002, 1}, {5003, 2}, {5004, 3}, {5005, 4}, {5001, 0}};
      for (const auto& l : layouts) {
        SCOPED_TRACE(l.layout);
        ASSERT_TRUE(pxl::user::Click(dialog, l.radio)) << pxl::user::LastRefusal();
        EXPECT_EQ(Number(dialog, 341), l.layout);
        for (const auto& [group, ids] : kLayoutGroups) {
          for (int id : ids) {
            EXPECT_EQ(Shown(dialog, id), group == l.layout) << id;
            EXPECT_EQ(Usable(dialog, id), group == l.layout) << id;
          }
        }
      }
    });
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

TEST_F(OutputPagesTest, EachLayoutSettingWritesItsItem) {
  struct Step {
    std::function<bool(HWND)> act;
    ITEMID item;
    LONG value;
  };
  auto choose = [](int id, int line) { return [=](HWND d) { return pxl::user::Choose(d, id, line); }; };
  auto click = [](int id) { return [=](HWND d) { return pxl::user::Click(d, id); }; };
  // A typed number counts when the edit is left.
  auto type = [](int id, std::u16string text) {
    return [=](HWND d) { return pxl::user::Retype(d, id, text) && pxl::user::Focus(d, 5001); };
  };
  auto spin = [](int id) { return [=](HWND d) { return pxl::user::Spin(d, id, +1); }; };
  const Step steps[] = {
      {click(5002), 341, 1},    {type(1359, u"3"), 342, 3}, {spin(1379), 343, 2},       {choose(1480, 1), 345, 2},
      {choose(1361, 1), 344, 1}, {click(5003), 341, 2},     {choose(1363, 2), 352, 4},  {click(5004), 341, 3},
      {choose(5009, 1), 416, 3}, {click(5010), 417, 1},     {click(5005), 341, 4},      {click(5013), 418, 1},
      {click(5014), 419, 1},     {type(5016, u"4"), 420, 4}, {click(5018), 421, 1},     {click(5019), 422, 1},
      {type(5021, u"5.5"), 423, 55}, {spin(5022), 423, 60},
  };
  std::vector<BYTE> out;
  ASSERT_EQ(RunSheet(sample_, kSampleName, &out, 0, [&](HWND frame, HWND paper) {
              EXPECT_EQ(OpenLayout(paper, [&](HWND dialog) {
                          for (const Step& s : steps) {
                            ASSERT_TRUE(s.act(dialog)) << s.item << ": " << pxl::user::LastRefusal();
                            EXPECT_EQ(Number(dialog, s.item), s.value) << "item " << s.item;
                          }
                          pxl::user::Click(dialog, kOk);
                        }),
                        IDOK);
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  std::map<ITEMID, LONG> last;
  for (const Step& s : steps) last[s.item] = s.value;
  for (const auto& [item, value] : last) EXPECT_EQ(ReadNumber(item, Devmode(out), nullptr), value) << item;
}

// One job printed with a staple chosen on the output page and a layout
// chosen in the layout dialog: the job header asks the finisher for the
// staple, unless the layout is a booklet, which the finisher does not
// staple and whose pages the printer must not separate.
TEST_F(OutputPagesTest, APrintedJobCarriesTheFinishingAndTheLayout) {
  constexpr char16_t kPrinter[] = u"Output Printed";
  const std::u16string render = uitest::Wide(pxltest::BinaryDir() + "/lib/libpxlrend.so");
  const std::u16string model = uitest::Wide(SampleModel());
  const std::u16string ui = uitest::Wide(PXLUI_LIBRARY);
  DRIVER_INFO_2W info{3, const_cast<LPWSTR>(u"Output Printed Driver"), nullptr, const_cast<LPWSTR>(render.c_str()),
                      const_cast<LPWSTR>(model.c_str()), const_cast<LPWSTR>(ui.c_str())};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  pxltest::AddPrinterOnDriver(kPrinter, u"Output Printed Driver");
  HANDLE printer = uitest::OpenPrinterFor(kPrinter, PRINTER_ALL_ACCESS, &opened_);
  struct Case {
    const char* what;
    int layoutRadio;
    std::optional<std::string> staple;
    std::string separation;
  } cases[] = {
      {"stapled pages per sheet", 5001, "TOPLEFT", "@SPSE=AUTO"},
      {"a stapled booklet", 5005, std::nullopt, "@SPSE=OFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out;
    ASSERT_EQ(RunSheet(printer, kPrinter, &out, 0, [&](HWND frame, HWND paper) {
                OpenLayout(paper, [&](HWND dialog) {
                  ASSERT_TRUE(pxl::user::Click(dialog, c.layoutRadio));
                  pxl::user::Click(dialog, kOk);
                });
                ASSERT_TRUE(pxl::commctrl::SelectPage(frame, kOutputPage));
                ASSERT_TRUE(pxl::user::Choose(CurrentPage(frame), 12014, 1));  // top left
                pxl::commctrl::PressButton(frame, PSBTN_OK);
              }),
              IDOK);
    const std::string path = state_.path() + "/output-pages.prn";
    const std::u16string output = uitest::Wide(path);
    DOCINFOW doc{sizeof(DOCINFOW), u"output pages", output.c_str(), nullptr, 0};
    HDC dc = CreateDCW(nullptr, kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(out.data()));
    ASSERT_NE(dc, nullptr);
    ASSERT_GT(StartDocW(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    Rectangle(dc, 100, 100, 400, 300);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const pxltest::pclxl::Job job = pxltest::pclxl::DecodeJob(bytes);
    EXPECT_EQ(job.header.Set("STAPLE"), c.staple) << job.header.Dump();
    EXPECT_EQ(job.header.Set("FINISH"), "ON");
    EXPECT_EQ(job.header.Set("JOBOFFSET"), "SET");
    EXPECT_TRUE(job.header.Contains("@PJL SET JOBATTR=\"" + c.separation + "\"")) << job.header.Dump();
    EXPECT_GE(job.xl.ops().Count("BeginPage"), 1u);
  }
}

// The range texts of fixed-point lengths: the sign, then the whole part and
// the fraction of the absolute value.
TEST(FixedRangeTextTest, WritesTheSignBeforeTheNumber) {
  struct Case {
    LONG low, high;
    WORD decimals;
    const char16_t* unit;
    const char16_t* text;
  } cases[] = {
      {-505, 505, 1, u" mm", u"[-50.5-50.5 mm]"},
      {-5, 5, 1, u" mm", u"[-0.5-0.5 mm]"},
      {0, 0, 1, u" mm", u"[0.0-0.0 mm]"},
      {1000, 3000, 1, u" mm", u"[100.0-300.0 mm]"},
      {-199, 394, 2, u" in", u"[-1.99-3.94 in]"},
      {-5, 0, 2, u" in", u"[-0.05-0.00 in]"},
      {0, 1181, 2, u"in", u"[0.00-11.81 in]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " " + std::to_string(c.high));
    EXPECT_EQ(FixedRangeText(c.low, c.high, c.decimals, u"-", c.unit), c.text);
  }
}

}  // namespace
}  // namespace outputpages
