// Every control kind as a user meets it in a running sheet: a page opens a
// dialog of lists, radio buttons, a scroll bar, an edit with its spin, a
// check box, a description and buttons; each writes its setting through the
// one change path and the controls bound to what changed show it at once;
// Cancel gives back what was there when the dialog opened, restoring the
// defaults gives the model's, and help asks for the dialog's topics.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "user/window_picture.h"
#include "kinds_fixture.h"
#include "model/items.h"
#include "win/sheet_headers.h"
#include "win/winreg.h"

namespace kindstest {
namespace {

constexpr char16_t kSampleName[] = u"Kinds Sample";
constexpr char16_t kConflictName[] = u"Kinds Conflict";

std::string Sample() { return pxltest::BinaryDir() + "/data/models/KVC4520.DDD"; }

class ControlKindsTest : public KindsTest {
 protected:
  void SetUp() override {
    KindsTest::SetUp();
    sample_ = AddPrinter(kSampleName, Sample());
  }
  // Runs the sample's sheet and, from its first page, the fixture dialog.
  INT_PTR RunFixture(std::function<void(HWND page, HWND dialog)> script, DWORD extra = 0) {
    INT_PTR answer = -5;
    std::vector<BYTE> out;
    RunSheet(sample_, kSampleName, &out, extra, [&](HWND frame, HWND page) {
      answer = OpenFixture(page, [&](HWND dialog) { script(page, dialog); });
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
    return answer;
  }
  HANDLE sample_ = nullptr;
};

TEST_F(ControlKindsTest, ListsShowTheChoicesAndEveryControlOfTheSettingFollows) {
  RunFixture([](HWND, HWND dialog) {
    EXPECT_EQ(Lines(dialog, kOrientationList), (std::vector<std::u16string>{u"Portrait", u"Landscape"}));
    EXPECT_EQ(Selected(dialog, kOrientationList), 0);
    EXPECT_EQ(pxl::user::WindowText(GetDlgItem(dialog, 420)), u"Orientation:");
    EXPECT_EQ(Lines(dialog, kSettingsList),
              (std::vector<std::u16string>{u"Orientation\tPortrait", u"2-Sided Printing\tOff"}));
    ASSERT_TRUE(pxl::user::Choose(dialog, kOrientationList, 1)) << pxl::user::LastRefusal();
    EXPECT_EQ(Number(dialog, 7), DMORIENT_LANDSCAPE);
    // What shows the orientation elsewhere follows it.
    EXPECT_EQ(IsDlgButtonChecked(dialog, kLandscape), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kPortrait), BST_UNCHECKED);
    EXPECT_EQ(Lines(dialog, kSettingsList)[0], u"Orientation\tLandscape");
    // The keyboard moves through the list as it writes.
    ASSERT_TRUE(pxl::user::Focus(dialog, kOrientationList));
    ASSERT_TRUE(pxl::user::PressKey(VK_HOME));
    EXPECT_EQ(Number(dialog, 7), DMORIENT_PORTRAIT);
    ASSERT_TRUE(pxl::user::PressKey(VK_DOWN));
    EXPECT_EQ(Number(dialog, 7), DMORIENT_LANDSCAPE);
    ASSERT_TRUE(pxl::user::PressKey(VK_DOWN));  // past the last line: nothing
    EXPECT_EQ(Number(dialog, 7), DMORIENT_LANDSCAPE);
    EXPECT_EQ(Selected(dialog, kOrientationList), 1);
  });
}

TEST_F(ControlKindsTest, ALineOfASettingAdvancesOnADoubleClickOrSpace) {
  RunFixture([](HWND, HWND dialog) {
    ASSERT_TRUE(pxl::user::Choose(dialog, kSettingsList, 1));
    EXPECT_EQ(Number(dialog, 16), DMDUP_SIMPLEX) << "choosing a line only selects its setting";
    ASSERT_TRUE(pxl::user::DoubleClick(dialog, kSettingsList));
    EXPECT_EQ(Number(dialog, 16), DMDUP_VERTICAL);
    EXPECT_EQ(Lines(dialog, kSettingsList)[1], u"2-Sided Printing\tLong Edge");
    ASSERT_TRUE(pxl::user::Focus(dialog, kSettingsList));
    ASSERT_TRUE(pxl::user::PressKey(VK_SPACE));
    EXPECT_EQ(Number(dialog, 16), DMDUP_HORIZONTAL);
    ASSERT_TRUE(pxl::user::PressKey(VK_SPACE));
    EXPECT_EQ(Number(dialog, 16), DMDUP_SIMPLEX) << "the last option wraps to the first";
  });
}

TEST_F(ControlKindsTest, ARadioButtonWritesItsOption) {
  RunFixture([](HWND, HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, kPortrait), BST_CHECKED);
    ASSERT_TRUE(pxl::user::Click(dialog, kLandscape));
    EXPECT_EQ(Number(dialog, 7), DMORIENT_LANDSCAPE);
    EXPECT_EQ(Selected(dialog, kOrientationList), 1);
    ASSERT_TRUE(pxl::user::Click(dialog, kPortrait));
    EXPECT_EQ(Number(dialog, 7), DMORIENT_PORTRAIT);
  });
}

TEST_F(ControlKindsTest, TheScrollBarTheEditAndTheSpinShareTheCopies) {
  RunFixture([](HWND, HWND dialog) {
    HWND bar = GetDlgItem(dialog, kCopiesBar);
    struct Step {
      WORD code;
      int thumb;
      LONG copies;
    } steps[] = {{SB_BOTTOM, 0, 999}, {SB_TOP, 0, 1},          {SB_LINERIGHT, 0, 2},
                 {SB_PAGEDOWN, 0, 12}, {SB_PAGEUP, 0, 2},   {SB_LINELEFT, 0, 1},
                 {SB_LINELEFT, 0, 1},   {SB_THUMBPOSITION, 40, 40}};
    for (const Step& s : steps) {
      ASSERT_TRUE(pxl::user::Scroll(dialog, kCopiesBar, s.code, s.thumb));
      EXPECT_EQ(Number(dialog, 12), s.copies) << "scroll code " << s.code;
      EXPECT_EQ(GetScrollPos(bar, SB_CTL), s.copies);
      EXPECT_EQ(pxl::user::WindowText(GetDlgItem(dialog, kCopiesEdit)), std::u16string(u"") +
                                                                             uitest::Wide(std::to_string(s.copies)));
    }
    ASSERT_TRUE(pxl::user::Spin(dialog, kCopiesSpin, +1));
    EXPECT_EQ(Number(dialog, 12), 41);
    ASSERT_TRUE(pxl::user::Spin(dialog, kCopiesSpin, -1));
    EXPECT_EQ(Number(dialog, 12), 40);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 40);
  });
}

// Copies are written while typed; what the printer cannot take is refused
// with the range message (the sample model names no copies: "The value"),
// once, and the edit shows the copies again. The faults this guards: the
// range came from an option-list cache a running sheet never fills, so
// every number was refused alike; a number refused while typed kept the
// digits typed before it ("2000" left 200) and brought its message again
// when the edit was left.
TEST_F(ControlKindsTest, TypedCopiesAreCheckedAgainstTheirRange) {
  RunFixture([this](HWND, HWND dialog) {
    ASSERT_TRUE(pxl::user::Retype(dialog, kCopiesEdit, u"25"));
    EXPECT_EQ(Number(dialog, 12), 25) << "written while typing";
    EXPECT_TRUE(boxes_.empty());
    struct Case {
      const char16_t* typed;
      bool heldBack;  // refused when the edit is left: the focus comes back to it
    } cases[] = {{u"", true}, {u"0", false}, {u"2000", false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
      boxes_.clear();
      ASSERT_TRUE(pxl::user::Retype(dialog, kCopiesEdit, c.typed));
      EXPECT_EQ(pxl::user::Focus(dialog, kOrientationList), !c.heldBack);
      EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.heldBack ? kCopiesEdit : kOrientationList));
      const LONG copies = 25;
      EXPECT_EQ(Number(dialog, 12), copies);
      EXPECT_EQ(pxl::user::WindowText(GetDlgItem(dialog, kCopiesEdit)), uitest::Wide(std::to_string(copies)));
      ASSERT_EQ(boxes_.size(), 1u);
      for (const auto& box : boxes_) EXPECT_EQ(box.text, u"The value must be between 1 and 999.");
      ASSERT_TRUE(pxl::user::Retype(dialog, kCopiesEdit, u"25"));
    }
  });
}

// An owner-drawn list draws each line with the picture its value stands
// for: the job type "Normal Print" (0) with the off icon, the others with
// the on icon.
TEST_F(ControlKindsTest, AnOwnerDrawnListShowsEachLinesPicture) {
  RunFixture([](HWND, HWND dialog) {
    ASSERT_EQ(Lines(dialog, kPictured), (std::vector<std::u16string>{u"Normal Print", u"Secure Print", u"Delayed Print"}));
    HWND list = GetDlgItem(dialog, kPictured);
    pxl::user::WindowPicture picture;
    std::string error;
    ASSERT_TRUE(pxl::user::DrawWindow(list, &picture, &error)) << error;
    const int height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(height, 0);
    // Whether a line's picture column holds the colour.
    auto shows = [&](int line, std::uint32_t rgb) {
      for (int y = line * height + 1; y < (line + 1) * height + 1 && y < picture.height; ++y)
        for (int x = 1; x < 18 && x < picture.width; ++x) {
          const std::uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
          if ((static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2]) == rgb) return true;
        }
      return false;
    };
    constexpr std::uint32_t kOff = 0x3C9A3C, kOn = 0xD04030;  // the icons' fills
    EXPECT_TRUE(shows(0, kOff));
    EXPECT_FALSE(shows(0, kOn));
    EXPECT_TRUE(shows(1, kOn));
    EXPECT_TRUE(shows(2, kOn));
  });
}

// A value with a decimal place is typed as it reads: 1.5 is 15 tenths, a
// second place is refused when the edit is left.
TEST_F(ControlKindsTest, ADecimalEditTakesItsPlaces) {
  RunFixture([](HWND, HWND dialog) {
    EXPECT_EQ(pxl::user::WindowText(GetDlgItem(dialog, kTenthsEdit)), u"0.1");
    ASSERT_TRUE(pxl::user::Retype(dialog, kTenthsEdit, u"1.5"));
    ASSERT_TRUE(pxl::user::Focus(dialog, kOrientationList));
    EXPECT_EQ(Number(dialog, 12), 15);
    EXPECT_EQ(pxl::user::WindowText(GetDlgItem(dialog, kCopiesEdit)), u"15");
    ASSERT_TRUE(pxl::user::Retype(dialog, kTenthsEdit, u"1.55"));
    pxl::user::Focus(dialog, kOrientationList);
    EXPECT_EQ(Number(dialog, 12), 15);
    EXPECT_EQ(pxl::user::WindowText(GetDlgItem(dialog, kTenthsEdit)), u"1.5");
  });
}

// A shift length is typed in millimetres with one place, kept in tenths of
// a millimetre and in micrometres, and checked against the model's range.
TEST_F(ControlKindsTest, AShiftLengthKeepsBothItsUnits) {
  HANDLE printer = AddPrinter(u"Kinds Rules", std::string(UI_TEST_MODELS) + "/RULES.DDD");
  std::vector<BYTE> out;
  RunSheet(printer, u"Kinds Rules", &out, 0, [&](HWND frame, HWND page) {
    OpenFixture(page, [&](HWND dialog) {
      ASSERT_TRUE(pxl::user::Retype(dialog, kShiftEdit, u"150.0"));
      ASSERT_TRUE(pxl::user::Focus(dialog, kOrientationList));
      EXPECT_EQ(Number(dialog, 269), 1500);
      EXPECT_EQ(Number(dialog, 398), 150000);
      boxes_.clear();
      ASSERT_TRUE(pxl::user::Retype(dialog, kShiftEdit, u"50.0"));
      pxl::user::Focus(dialog, kOrientationList);
      EXPECT_EQ(Number(dialog, 269), 1500);
      EXPECT_EQ(pxl::user::WindowText(GetDlgItem(dialog, kShiftEdit)), u"150.0");
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, u"Shift Width must be between 100.0 and 300.0.");
    });
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

TEST_F(ControlKindsTest, ACheckBoxWithoutChoicesCannotBeUsed) {
  RunFixture([](HWND, HWND dialog) {
    // The sample model offers no choice of collating.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kCheck)));
    EXPECT_FALSE(pxl::user::Click(dialog, kCheck));
  });
}

TEST_F(ControlKindsTest, CancelGivesBackWhatTheDialogStartedWithAndOkKeepsIt) {
  struct Case {
    int button;
    INT_PTR answer;
    LONG orientation;
    LONG copies;
  } cases[] = {{1091, IDCANCEL, DMORIENT_PORTRAIT, 1}, {1092, IDOK, DMORIENT_LANDSCAPE, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::vector<BYTE> out;
    RunSheet(sample_, kSampleName, &out, 0, [&](HWND frame, HWND page) {
      const INT_PTR answer = OpenFixture(page, [&](HWND dialog) {
        EXPECT_EQ(ContextOf(dialog)->snapshot, 1) << "the dialog works on the next level";
        ASSERT_TRUE(pxl::user::Click(dialog, kLandscape));
        ASSERT_TRUE(pxl::user::Retype(dialog, kCopiesEdit, u"7"));
        ASSERT_TRUE(pxl::user::Click(dialog, c.button));
      });
      EXPECT_EQ(answer, c.answer);
      EXPECT_EQ(ContextOf(page)->snapshot, 0);
      EXPECT_EQ(Number(page, 7), c.orientation);
      EXPECT_EQ(Number(page, 12), c.copies);
      EXPECT_EQ(pxl::commctrl::ChangedPages(frame).empty(), c.button == 1091) << "OK tells the sheet";
      pxl::commctrl::PressButton(frame, PSBTN_OK);
    });
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(out.data())->dmCopies, c.copies);
  }
}

// A dialog opened from a dialog works on the level above it; its Cancel
// gives back the first dialog's state, not the page's.
TEST_F(ControlKindsTest, ADialogOfADialogCancelsToItsOpener) {
  RunFixture([](HWND, HWND outer) {
    ASSERT_TRUE(pxl::user::Retype(outer, kCopiesEdit, u"3"));
    pxl::user::ScriptDialog(kFixtureTemplate, [](HWND inner) {
      EXPECT_EQ(ContextOf(inner)->snapshot, 2);
      ASSERT_TRUE(pxl::user::Retype(inner, kCopiesEdit, u"9"));
      EXPECT_EQ(Number(inner, 12), 9);
      ASSERT_TRUE(pxl::user::Click(inner, 1091));
    });
    ASSERT_TRUE(pxl::user::Click(outer, kAgain));
    EXPECT_EQ(ContextOf(outer)->snapshot, 1);
    EXPECT_EQ(Number(outer, 12), 3);
    EXPECT_EQ(pxl::user::WindowText(GetDlgItem(outer, kCopiesEdit)), u"3");
  });
}

TEST_F(ControlKindsTest, ANestedSheetKeepsItsChoicesOnOkAndDropsThemOnCancel) {
  struct Case {
    int button;
    LONG duplex;
  } cases[] = {{PSBTN_OK, DMDUP_VERTICAL}, {PSBTN_CANCEL, DMDUP_SIMPLEX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    RunFixture([&](HWND, HWND dialog) {
      pxl::commctrl::ScriptPropertySheet([&](HWND nested) {
        HWND page = CurrentPage(nested);
        EXPECT_EQ(Lines(page, kNestedCombo).size(), 3u);
        ASSERT_TRUE(pxl::user::Choose(page, kNestedCombo, 1));
        pxl::commctrl::PressButton(nested, c.button);
      });
      ASSERT_TRUE(pxl::user::Click(dialog, kMore));
      EXPECT_EQ(Number(dialog, 16), c.duplex);
      EXPECT_EQ(Lines(dialog, kSettingsList)[1], c.duplex == DMDUP_VERTICAL ? u"2-Sided Printing\tLong Edge"
                                                                           : u"2-Sided Printing\tOff");
    });
  }
}

TEST_F(ControlKindsTest, RestoringTheDefaultsTakesTheModelsDefaults) {
  RunFixture([](HWND, HWND dialog) {
    ASSERT_TRUE(pxl::user::Click(dialog, kLandscape));
    ASSERT_TRUE(pxl::user::Retype(dialog, kCopiesEdit, u"12"));
    ASSERT_TRUE(pxl::user::DoubleClick(dialog, kSettingsList));
    ASSERT_TRUE(pxl::user::Click(dialog, 1090));
    EXPECT_EQ(Number(dialog, 7), DMORIENT_PORTRAIT);
    EXPECT_EQ(Number(dialog, 12), 1);
    EXPECT_EQ(Number(dialog, 16), DMDUP_SIMPLEX);
    EXPECT_EQ(pxl::user::WindowText(GetDlgItem(dialog, kCopiesEdit)), u"1");
    EXPECT_EQ(IsDlgButtonChecked(dialog, kPortrait), BST_CHECKED);
  });
}

// A default the rules refuse however often it is reset: the user is told,
// and the settings stay as they were.
TEST_F(ControlKindsTest, DefaultsThatKeepConflictingAreNotTaken) {
  HANDLE printer = AddPrinter(kConflictName, std::string(UI_TEST_MODELS) + "/CONFLICTDEFAULT.DDD");
  std::vector<BYTE> out;
  RunSheet(printer, kConflictName, &out, 0, [&](HWND frame, HWND page) {
    OpenFixture(page, [&](HWND dialog) {
      ASSERT_TRUE(pxl::user::Click(dialog, kLandscape));
      boxes_.clear();
      ASSERT_TRUE(pxl::user::Click(dialog, 1090));
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text, u"Setting 14 still conflicts with the other settings after it was reset to its default.");
      EXPECT_EQ(boxes_[0].caption, u"Conflicting Settings");
      EXPECT_EQ(Number(dialog, 7), DMORIENT_LANDSCAPE);
    });
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// After a paper change the blank-side rule follows: an envelope is printed
// on one side; the item it writes is refreshed with the rest.
TEST_F(ControlKindsTest, APaperChangeSetsTheBlankSides) {
  HANDLE printer = AddPrinter(u"Kinds Follow-ups", std::string(UI_TEST_MODELS) + "/FOLLOWUPS.DDD");
  std::vector<BYTE> out;
  RunSheet(printer, u"Kinds Follow-ups", &out, 0, [&](HWND frame, HWND page) {
    OpenFixture(page, [&](HWND dialog) {
      EXPECT_EQ(Number(dialog, 397), 0);
      const std::vector<std::u16string> sizes = Lines(dialog, kOutputSize);
      ASSERT_EQ(sizes.size(), 3u);
      ASSERT_EQ(sizes[2], u"Envelope #10");
      ASSERT_TRUE(pxl::user::Choose(dialog, kOutputSize, 2));
      EXPECT_EQ(Number(dialog, 261), 20);
      EXPECT_EQ(Number(dialog, 397), 1) << "an envelope has one printed side";
      // The manual feed triggers the rule as well, by the output paper.
      WriteNumber(397, ContextOf(dialog)->pdm, ContextOf(dialog)->ppd, 0);
      const std::vector<std::u16string> sources = Lines(dialog, kPaperSource);
      auto manual = std::find(sources.begin(), sources.end(), u"Manual Feed");
      ASSERT_NE(manual, sources.end());
      ASSERT_TRUE(pxl::user::Choose(dialog, kPaperSource, static_cast<int>(manual - sources.begin())));
      EXPECT_EQ(Number(dialog, 264), 4);
      EXPECT_EQ(Number(dialog, 397), 1);
    });
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

TEST_F(ControlKindsTest, HelpAsksForTheDialogsTopics) {
  std::vector<BYTE> out;
  RunSheet(sample_, kSampleName, &out, 0, [&](HWND frame, HWND page) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE model{};
    ASSERT_EQ(GetItemValue(258, ContextOf(page)->pdm, nullptr, &type, &size, &model), ITEM_OK);
    const std::u16string key =
        std::u16string(u"System\\CurrentControlSet\\Control\\Print\\Environments\\windows NT x86\\Drivers\\Version-3\\") +
        model.psz;
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    const std::u16string file = u"sample.hlp";
    ASSERT_EQ(RegSetValueExW(h, u"Help File", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                             static_cast<DWORD>((file.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(h);
    OpenFixture(page, [&](HWND dialog) {
      ASSERT_TRUE(pxl::user::Click(dialog, 1341));
      HELPINFO info{sizeof info, 0, kCopiesEdit, GetDlgItem(dialog, kCopiesEdit), 0, {0, 0}};
      SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    });
    pxl::commctrl::PressButton(frame, PSBTN_HELP);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  const std::vector<pxl::user::HelpRequest> asked = pxl::user::HelpRequests();
  ASSERT_EQ(asked.size(), 3u);
  const std::u16string path = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\sample.hlp";
  for (const pxl::user::HelpRequest& r : asked) EXPECT_EQ(r.file, path);
  EXPECT_EQ(asked[0].command, 1u) << "the dialog's topic";
  EXPECT_EQ(asked[1].command, HELP_WM_HELP) << "the topic of the control";
  EXPECT_EQ(asked[2].command, 1u) << "the page's topic";
}

TEST_F(ControlKindsTest, WithoutPermissionOnlyTheButtonsThatChangeNothingWork) {
  RunFixture(
      [](HWND, HWND dialog) {
        for (int id : {kOrientationList, kSettingsList, kPortrait, kCopiesBar, kCopiesEdit, kMore, 1090})
          EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
        for (int id : {kAgain, kWeb, 1092, 1091, 1341}) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 420))) << "the list's label";
      },
      DM_NOPERMISSION);
}

}  // namespace
}  // namespace kindstest
