// The script player as sheetshow runs it, on a sheet of the window system's
// test pages: it plays on inside the dialogs the page's buttons open,
// answers boxes and file dialogs as told, prints what the user met, says
// which lines it could not do and why, and writes every page and dialog.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <sstream>
#include <string>

#include "commctrl/commctrl.h"
#include "commctrl/commdlg.h"
#include "commctrl/prsht.h"
#include "kernel/module.h"
#include "script_player.h"
#include "testing/state_dir.h"
#include "user/test_driver.h"
#include "user/window_picture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The test resource module, loaded for each test; the sheet's pages and dialog 200 come from its
// templates.
HMODULE g_resources = nullptr;
// What the page's buttons got back, reset in SetUp: the dialog's result (-1 until one ends), the
// box's result (0 until asked), and the file chosen or "<cancelled>".
struct Seen {
  INT_PTR dialog = -1;
  int box = 0;
  std::u16string file;
} g_seen;

// Ends with the id of the button pressed, so g_seen.dialog shows whether the player pressed OK or
// Cancel.
INT_PTR SmallProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

INT_PTR PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    HWND list = GetDlgItem(page, 336);
    LVCOLUMNW c{LVCF_TEXT | LVCF_WIDTH, 0, 120, const_cast<LPWSTR>(u"Set"), 0, 0, 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&c));
    for (const char16_t* name : {u"Office", u"Draft"}) {
      // Index 99 is past the end, so each item is appended: Office is item 0 and Draft item 1, the
      // one "choose 336 1" picks.
      LVITEMW item{LVIF_TEXT, 99, 0, 0, 0, const_cast<LPWSTR>(name), 0, 0, 0, 0};
      SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    return TRUE;
  }
  // Only button clicks act: 331 opens dialog 200, 332 asks a yes/no question and 335 opens the
  // file dialog; other buttons do nothing.
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case 331: g_seen.dialog = DialogBoxParamW(g_resources, MAKEINTRESOURCEW(200), page, SmallProc, 0); break;
    case 332: g_seen.box = MessageBoxW(page, u"Keep the\nchange?", u"Question", MB_YESNO); break;
    case 335: {
      WCHAR path[64] = {};
      OPENFILENAMEW ofn{};
      ofn.lStructSize = sizeof ofn;
      ofn.lpstrFile = path;
      ofn.nMaxFile = 64;
      ofn.lpstrTitle = u"Profile";
      // A cancelled browse is stored as "<cancelled>" so it differs from any path.
      g_seen.file = GetOpenFileNameW(&ofn) ? std::u16string(path) : u"<cancelled>";
      break;
    }
    default: break;
  }
  return TRUE;
}

class ScriptPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = USER_TEST_RESOURCES;
    // The narrow path is widened one char at a time.
    g_resources = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(g_resources, nullptr);
    InitCommonControls();
    g_seen = Seen{};
  }
  void TearDown() override { FreeLibrary(g_resources); }

  // Opens a sheet of pages 330 and 300 with the player as its user.
  INT_PTR Play(const std::string& script, std::string* out, std::vector<std::string>* errors) {
    std::vector<std::string> lines;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::ostringstream printed;
    PROPSHEETPAGEW pages[2];
    const WORD templates[2] = {330, 300};
    for (int i = 0; i < 2; ++i) {
      pages[i] = PROPSHEETPAGEW{sizeof(PROPSHEETPAGEW), PSP_DEFAULT, g_resources, MAKEINTRESOURCEW(templates[i]),
                                nullptr, nullptr, PageProc, 0, nullptr, nullptr};
    }
    // PSH_NOAPPLYNOW leaves out the Apply button; the sheet has no owner and starts on page 0.
    PROPSHEETHEADERW header{sizeof header, PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW, nullptr, g_resources, nullptr,
                            u"Played", 2, 0, {pages}, nullptr};
    INT_PTR result = 0;
    {
      // The player lives only around PropertySheetW, and its errors are copied before its
      // destructor clears the handlers.
      sheetshow::Player player(lines, dir_.path(), printed);
      result = PropertySheetW(&header);
      *errors = player.errors();
    }
    *out = printed.str();
    return result;
  }
  pxltest::ScopedStateDir dir_;
};

TEST_F(ScriptPlayerTest, PlaysOnInsideTheDialogAButtonOpensAndBackOnThePage) {
  std::string out;
  std::vector<std::string> errors;
  const std::size_t windows = pxl::user::LiveWindowCount();
  const INT_PTR result = Play(
      "click 331\n"   // 1: opens dialog 200
      "click 4242\n"  // 2: not in the dialog
      "ok\n"          // 3: ends the dialog with its OK
      "answer no\n"   // 4
      "click 332\n"   // 5: the question, answered no
      "click 332\n"   // 6: asked again, nobody answers: its default
      "click 333\n"   // 7: disabled
      "choose 336 1\n"  // 8: the list view's second item
      "hover 331\n"   // 9: no tooltip there
      "page 5\n"      // 10
      "frobnicate\n"  // 11
      "ok\n",         // 12: the sheet
      &out, &errors);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_seen.dialog, IDOK) << "the script's ok went to the dialog, not the sheet";
  EXPECT_EQ(g_seen.box, IDYES) << "the second box took its default";
  EXPECT_THAT(out, HasSubstr("line 1: dialog 200 opened\n"));
  EXPECT_THAT(out, HasSubstr("line 5: message box \"Question\": \"Keep the\\nchange?\" answered no\n"));
  EXPECT_THAT(out, HasSubstr("line 6: message box \"Question\": \"Keep the\\nchange?\" answered yes (its default)\n"));
  EXPECT_THAT(out, HasSubstr("line 9: no tip on 331\n"));
  EXPECT_THAT(errors, ElementsAre("line 2: no control 4242 in dialog 200",
                                  "line 7: cannot click 333: the control is disabled", "line 10: no page 5 (the sheet has 2)",
                                  "line 11: unknown command 'frobnicate'"));
  // Every window opened, the nested dialog included, is gone once the sheet ends.
  EXPECT_EQ(pxl::user::LiveWindowCount(), windows);

  // The dialog as it was when its ok came, and both pages at the sheet's end.
  for (const char* name : {"/dialog-1-200.png", "/page-0.png", "/page-1.png"}) {
    SCOPED_TRACE(name);
    EXPECT_THAT(out, HasSubstr("wrote " + dir_.path() + name + "\n"));
    pxl::user::WindowPicture png;
    ASSERT_TRUE(pxl::user::ReadWindowPng(dir_.path() + name, &png));
    EXPECT_GT(png.width, 100);
  }
  pxl::user::WindowPicture dialog;
  ASSERT_TRUE(pxl::user::ReadWindowPng(dir_.path() + "/dialog-1-200.png", &dialog));
  // Pixel (5,5) at three bytes per pixel, offset (5*width+5)*3, which lies in the dialog's caption
  // bar.
  const std::uint8_t* caption = &dialog.rgb[(5 * static_cast<std::size_t>(dialog.width) + 5) * 3];
  EXPECT_EQ(RGB(caption[0], caption[1], caption[2]), GetSysColor(COLOR_ACTIVECAPTION)) << "a dialog with its caption";
}

TEST_F(ScriptPlayerTest, AnswersFileDialogsAndEndsWhatTheScriptLeavesOpen) {
  std::string out;
  std::vector<std::string> errors;
  const std::string profile = dir_.path() + "/a.icm";
  // The one queued path answers the first browse, and the second finds the queue empty.
  const INT_PTR result = Play("file " + profile +
                                  "\n"
                                  "click 335\n"
                                  "click 335\n"
                                  "click 331\n",  // the script ends inside the dialog
                              &out, &errors);
  EXPECT_EQ(g_seen.file, u"<cancelled>") << "the second browse had no answer";
  EXPECT_THAT(out, HasSubstr("line 2: file dialog \"Profile\" answered \"" + profile + "\"\n"));
  EXPECT_THAT(out, HasSubstr("line 3: file dialog \"Profile\" answered cancel\n"));
  EXPECT_EQ(g_seen.dialog, IDCANCEL) << "a dialog the script leaves open is cancelled";
  EXPECT_EQ(result, 0) << "and so is the sheet";
  EXPECT_THAT(errors, ElementsAre());
  EXPECT_THAT(out, HasSubstr("wrote " + dir_.path() + "/dialog-1-200.png\n"));
}

}  // namespace
