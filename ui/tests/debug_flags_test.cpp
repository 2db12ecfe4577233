// The debug-flags dialog behind the hidden button 1653, as a service user
// meets it in a running document sheet: the version dialogs show the button
// only for the printer's setting, its gesture reveals it, the dialog's
// switches write the two debug flag words (and a job then prints by them),
// its defaults wait for OK, and it lists the driver's installed files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "controls/controls.h"
#include "kernel/clock.h"
#include "printed_job.h"
#include "sheets/sheet_session.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "ui_fixture.h"
#include "user/test_driver.h"
#include "win/winreg.h"
#include "win/winspool.h"

// A namespace of its own: the suite is compiled in one unit with others.
namespace debugflags {
namespace {

constexpr char16_t kSample[] = u"Debug Sample";
constexpr int kDebugButton = 1653, kVersionButton = 1000, kVersionTemplate = 510, kDebugTemplate = 531;
constexpr int kWord1 = 1654, kWord2 = 1655, kFiles = 1657, kDefaults = 1090, kOk = 1092, kCancel = 1091, kHelp = 1341;
constexpr DWORD kDefaultWord1 = 0x71035033, kDefaultWord2 = 3;
constexpr WPARAM kGesture = MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL;

SHEETCONTEXT* Context(HWND page) { return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER)); }
bool Visible(HWND window, int id) { return IsWindowVisible(GetDlgItem(window, id)) != FALSE; }

// A double click on the window at the middle of one of its controls (or
// beside it), with these keys and buttons held.
void DoubleClickOver(HWND window, int id, WPARAM keys, bool beside = false) {
  RECT r{};
  GetWindowRect(GetDlgItem(window, id), &r);
  MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
  const int x = beside ? r.right + 5 : (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  SendMessageW(window, WM_LBUTTONDBLCLK, keys, MAKELPARAM(x, y));
}

class DebugFlagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Files of the driver in the state folder, with known times.
    help_ = state_.path() + "/pxldrv.hlp";
    profile_ = state_.path() + "/printer.icc";
    for (const std::string& f : {help_, profile_}) std::ofstream(f) << "not much";
    const std::string render = pxltest::BinaryDir() + "/lib/libpxlrend.so";
    const std::string model = pxltest::BinaryDir() + "/data/models/KVC4520.DDD";
    std::u16string driver = uitest::Wide(render), data = uitest::Wide(model), ui = uitest::Wide(PXLUI_LIBRARY);
    std::u16string help = uitest::Wide(help_);
    // The dependent files: the help file again, the resource library and a
    // file that is not there.
    std::u16string dependents = help + u'\0' + uitest::Wide(PXLRES_LIBRARY) + u'\0' +
                                uitest::Wide(state_.path() + "/missing.dll") + u'\0' + u'\0';
    DRIVER_INFO_3W info{};
    info.cVersion = 3;
    info.pName = const_cast<LPWSTR>(u"Debug Sample Driver");
    info.pDriverPath = driver.data();
    info.pDataFile = data.data();
    info.pConfigFile = ui.data();
    info.pHelpFile = help.data();
    info.pDependentFiles = dependents.data();
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
    pxltest::AddPrinterOnDriver(kSample, u"Debug Sample Driver");
    sample_ = uitest::OpenPrinterFor(kSample, PRINTER_ALL_ACCESS, &opened_);
    uitest::AnswerBoxesByDefault(&boxes_);
  }
  void TearDown() override {
    uitest::EndSheetTest(opened_);
    pxl::UseRealClock();
  }
  LONG RunSheet(std::function<void(HWND frame, HWND page)> script, std::vector<BYTE>* out = nullptr) {
    std::vector<BYTE> ignored;
    return uitest::RunDocumentSheet(DocumentPropertiesW, sample_, kSample, out != nullptr ? out : &ignored, 0,
                                    std::move(script));
  }
  void SetValue(DWORD type, const void* bytes, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(sample_, const_cast<LPWSTR>(u"QZ Debug Dialog"), type,
                              static_cast<BYTE*>(const_cast<void*>(bytes)), size),
              ERROR_SUCCESS);
  }
  // The paper page's hidden button revealed and clicked; `script` acts on
  // the dialog it opens.
  static void OpenDebugDialog(HWND page, std::function<void(HWND dialog)> script) {
    DoubleClickOver(page, kDebugButton, kGesture);
    pxl::user::ScriptDialog(kDebugTemplate, std::move(script));
    ASSERT_TRUE(pxl::user::Click(page, kDebugButton)) << pxl::user::LastRefusal();
  }

  pxltest::ScopedStateDir state_;
  std::string help_, profile_;
  HANDLE sample_ = nullptr;
  std::vector<HANDLE> opened_;
  std::vector<pxl::user::MessageBoxCall> boxes_;
};

TEST_F(DebugFlagsTest, TheVersionDialogShowsTheButtonOnlyForThePrintersSetting) {
  const std::u16string exact = u"GLIMBOR";
  // A text that fills the whole value buffer without a terminator: too long
  // to name the button, and never read beyond.
  const std::u16string filling = exact + std::u16string(121, u'x');
  struct Case {
    const char* what;
    DWORD type;  // 0: no value
    std::vector<BYTE> bytes;
    bool shown;
  } cases[] = {
      {"no value", 0, {}, false},
      {"the text", REG_SZ, {}, true},
      {"the text without its terminator", REG_SZ, {}, true},
      {"in lower case", REG_SZ, {}, false},
      {"the text as bytes", REG_BINARY, {}, false},
      {"a text that fills the buffer", REG_SZ, {}, false},
      {"the text and its terminator in a value as long as the buffer", REG_SZ, {}, true},
      {"the text in a value longer than the buffer", REG_SZ, {}, false},
  };
  auto bytesOf = [](const std::u16string& s, bool terminator) {
    std::vector<BYTE> b((s.size() + (terminator ? 1 : 0)) * 2, 0);
    std::memcpy(b.data(), s.data(), s.size() * 2);
    return b;
  };
  cases[1].bytes = bytesOf(exact, true);
  cases[2].bytes = bytesOf(exact, false);
  cases[3].bytes = bytesOf(u"glimbor", true);
  cases[4].bytes = bytesOf(exact, true);
  cases[5].bytes = bytesOf(filling, false);
  ASSERT_EQ(cases[5].bytes.size(), 256u);
  cases[6].bytes = bytesOf(exact + u'\0' + std::u16string(120, u'x'), false);
  ASSERT_EQ(cases[6].bytes.size(), 256u);
  cases[7].bytes = bytesOf(exact + u'\0' + std::u16string(121, u'x'), false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.type != 0) SetValue(c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    bool seen = false, shown = false;
    RunSheet([&](HWND frame, HWND page) {
      EXPECT_FALSE(Visible(page, kDebugButton)) << "the paper page's button starts as its template has it";
      bool opened = false;
      pxl::user::ScriptDialog(kVersionTemplate, [&](HWND dialog) {
        seen = true;
        shown = Visible(dialog, kDebugButton);
        // A button shown opens the debug dialog.
        if (!shown) return;
        pxl::user::ScriptDialog(kDebugTemplate, [&](HWND debug) {
          opened = true;
          ASSERT_TRUE(pxl::user::Click(debug, kCancel));
        });
        ASSERT_TRUE(pxl::user::Click(dialog, kDebugButton)) << pxl::user::LastRefusal();
        EXPECT_TRUE(opened);
      });
      ASSERT_TRUE(pxl::user::Click(page, kVersionButton)) << pxl::user::LastRefusal();
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
    EXPECT_TRUE(seen);
    EXPECT_EQ(shown, c.shown);
  }
}

TEST_F(DebugFlagsTest, OnlyTheGestureOnTheButtonRevealsIt) {
  struct Case {
    const char* what;
    WPARAM keys;
    bool beside;
    bool shown;
  } cases[] = {
      {"both buttons, Shift and Control on it", kGesture, false, true},
      {"the same beside it", kGesture, true, false},
      {"the left button and Control on it", MK_LBUTTON | MK_CONTROL, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSheet([&](HWND frame, HWND page) {
      DoubleClickOver(page, kDebugButton, c.keys, c.beside);
      EXPECT_EQ(Visible(page, kDebugButton), c.shown);
      // The version dialog hides its button at its start; the gesture shows it.
      pxl::user::ScriptDialog(kVersionTemplate, [&](HWND dialog) {
        EXPECT_FALSE(Visible(dialog, kDebugButton));
        DoubleClickOver(dialog, kDebugButton, c.keys, c.beside);
        EXPECT_EQ(Visible(dialog, kDebugButton), c.shown);
      });
      ASSERT_TRUE(pxl::user::Click(page, kVersionButton)) << pxl::user::LastRefusal();
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
  }
}

// Toggling "Without comment message in XL data" (bit 3 of flag word 1) and
// OK: only that bit changes, and the job printed with the sheet's settings
// carries no comments.
TEST_F(DebugFlagsTest, ASwitchTurnedOnReachesTheJob) {
  std::vector<BYTE> out;
  ASSERT_EQ(RunSheet(
                [&](HWND frame, HWND page) {
                  DRVDEVMODE* pdm = Context(page)->pdm;
                  ASSERT_EQ(pdm->dwFlags1, kDefaultWord1);
                  OpenDebugDialog(page, [&](HWND dialog) {
                    const std::vector<std::u16string> lines = pxl::user::ItemTexts(GetDlgItem(dialog, kWord1));
                    ASSERT_EQ(lines.size(), 32u);
                    EXPECT_EQ(lines[3], u"Without comment message in XL data");
                    EXPECT_EQ(pxl::user::ItemTexts(GetDlgItem(dialog, kWord2))[4], u"If ROP2=NOP, disable Control(PATH). (Win95)");
                    EXPECT_EQ(pxl::user::ItemTexts(GetDlgItem(dialog, kWord2))[31], u"...Reserved 31");
                    ASSERT_TRUE(pxl::user::Choose(dialog, kWord1, 3)) << pxl::user::LastRefusal();
                    ASSERT_TRUE(pxl::user::Click(dialog, kOk)) << pxl::user::LastRefusal();
                  });
                  EXPECT_EQ(pdm->dwFlags1, kDefaultWord1 | 1u << 3);
                  EXPECT_EQ(pdm->dwFlags2, kDefaultWord2);
                  pxl::commctrl::PressButton(frame, PSBTN_OK);
                },
                &out),
            IDOK);
  ASSERT_EQ(reinterpret_cast<const DRVDEVMODE*>(out.data())->dwFlags1, kDefaultWord1 | 1u << 3);

  auto comments = [&](const std::vector<BYTE>& settings, const std::string& name) {
    return uitest::PrintOnePage(kSample, settings, state_.path() + "/" + name + ".prn").xl.ops().Count("Comment");
  };
  // The timing comments go; the page's status comment stays.
  std::vector<BYTE> plain = out;
  reinterpret_cast<DRVDEVMODE*>(plain.data())->dwFlags1 = kDefaultWord1;
  EXPECT_GT(comments(plain, "plain"), 1u);
  EXPECT_EQ(comments(out, "switched"), 1u);
}

TEST_F(DebugFlagsTest, TheDefaultsWaitForOkAndCancelKeepsTheFlags) {
  struct Case {
    int end;
    DWORD word1, word2;
  } cases[] = {{kCancel, 0x12345678, 0x80000000}, {kOk, kDefaultWord1, kDefaultWord2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    RunSheet([&](HWND frame, HWND page) {
      DRVDEVMODE* pdm = Context(page)->pdm;
      pdm->dwFlags1 = 0x12345678;
      pdm->dwFlags2 = 0x80000000;
      OpenDebugDialog(page, [&](HWND dialog) {
        ASSERT_TRUE(pxl::user::Click(dialog, kDefaults)) << pxl::user::LastRefusal();
        EXPECT_EQ(pdm->dwFlags1, 0x12345678u) << "nothing is written before OK";
        ASSERT_TRUE(pxl::user::Click(dialog, c.end)) << pxl::user::LastRefusal();
      });
      EXPECT_EQ(pdm->dwFlags1, c.word1);
      EXPECT_EQ(pdm->dwFlags2, c.word2);
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
  }
}

// Without the right to change the settings the switches and the defaults
// are only shown, and OK writes neither flag word: the sheet's OK hands out
// the flags the sheet held.
TEST_F(DebugFlagsTest, WithoutPermissionTheSwitchesOnlyShow) {
  std::vector<BYTE> out;
  ASSERT_EQ(uitest::RunDocumentSheet(
                DocumentPropertiesW, sample_, kSample, &out, DM_NOPERMISSION,
                [&](HWND frame, HWND page) {
                  DRVDEVMODE* pdm = Context(page)->pdm;
                  pdm->dwFlags1 = 0x12345678;
                  pdm->dwFlags2 = 0x80000000;
                  OpenDebugDialog(page, [&](HWND dialog) {
                    for (int id : {kWord1, kWord2, kDefaults})
                      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
                    EXPECT_FALSE(pxl::user::Choose(dialog, kWord2, 4)) << "a switch of a disabled list";
                    ASSERT_TRUE(pxl::user::Click(dialog, kOk)) << pxl::user::LastRefusal();
                  });
                  EXPECT_EQ(pdm->dwFlags1, 0x12345678u);
                  EXPECT_EQ(pdm->dwFlags2, 0x80000000u);
                  pxl::commctrl::PressButton(frame, PSBTN_OK);
                }),
            IDOK);
  EXPECT_EQ(reinterpret_cast<const DRVDEVMODE*>(out.data())->dwFlags2, 0x80000000u);
}

// The keys of the lists: the paging keys, Home, End and the arrows move,
// Space toggles the line it is on.
TEST_F(DebugFlagsTest, TheKeysMoveAndSpaceToggles) {
  RunSheet([&](HWND frame, HWND page) {
    DRVDEVMODE* pdm = Context(page)->pdm;
    pdm->dwFlags2 = 0;
    OpenDebugDialog(page, [&](HWND dialog) {
      HWND list = GetDlgItem(dialog, kWord2);
      ASSERT_TRUE(pxl::user::Focus(dialog, kWord2));
      struct Step {
        int key;
        LRESULT line;
      } steps[] = {{VK_END, 31}, {VK_SPACE, 31}, {VK_HOME, 0}, {VK_DOWN, 1}, {VK_RIGHT, 2},
                   {VK_SPACE, 2}, {VK_UP, 1},  {VK_PRIOR, 0}, {VK_NEXT, 31}, {VK_LEFT, 30}};
      for (const Step& s : steps) {
        ASSERT_TRUE(pxl::user::PressKey(s.key));
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), s.line) << s.key;
      }
      ASSERT_TRUE(pxl::user::Click(dialog, kOk)) << pxl::user::LastRefusal();
    });
    EXPECT_EQ(pdm->dwFlags2, 1u << 31 | 1u << 2);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// The installed files: the driver, its configuration, help and data files,
// the printer's first colour profile, then the dependent files not listed
// yet (a file that is not there has no line), each with its time in local
// time and its version.
TEST_F(DebugFlagsTest, TheFileListNamesTheDriversFiles) {
  const std::u16string profiles = uitest::Wide(profile_) + u'\0' + u"/elsewhere/second.icc" + u'\0' + u'\0';
  ASSERT_EQ(SetPrinterDataW(sample_, const_cast<LPWSTR>(u"Color Profiles"), REG_MULTI_SZ,
                            reinterpret_cast<BYTE*>(const_cast<char16_t*>(profiles.data())),
                            static_cast<DWORD>(profiles.size() * 2)),
            ERROR_SUCCESS);
  // 4 March 2021, 05:06:07 UTC; the clock's local time is UTC + 1 hour.
  const struct timespec times[2] = {{1614834367, 0}, {1614834367, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, help_.c_str(), times, 0), 0);
  pxl::FreezeClock(SYSTEMTIME{2021, 3, 4, 4, 12, 0, 0, 0}, 1000, 60);
  std::vector<std::u16string> lines;
  RunSheet([&](HWND frame, HWND page) {
    OpenDebugDialog(page, [&](HWND dialog) {
      lines = pxl::user::ItemTexts(GetDlgItem(dialog, kFiles));
      ASSERT_TRUE(pxl::user::Click(dialog, kHelp));
      ASSERT_TRUE(pxl::user::Click(dialog, kCancel));
    });
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  std::vector<std::u16string> names;
  for (const std::u16string& line : lines) names.push_back(line.substr(0, line.find(u'\t')));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"libpxlrend.so", u"libpxlui.so", u"pxldrv.hlp", u"KVC4520.DDD",
                                                 u"printer.icc", u"libpxlres.so"}));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], u"pxldrv.hlp\t3/4/2021 6:06:07 AM") << "a file without version information";
  EXPECT_EQ(lines[1].substr(lines[1].rfind(u'\t')), u"\t1.2.3.0") << "the library's file version";
  EXPECT_EQ(lines[5].substr(lines[5].rfind(u'\t')), u"\t1.2.3.0");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_OK));
  EXPECT_FALSE(boxes_[0].text.empty());
}

}  // namespace
}  // namespace debugflags
