// The script player on the window system's test pages and dialogs: it plays
// on inside the dialogs the page's buttons open and back on the page when
// they end (by OK, Cancel or a button of their own), keeps a dialog or
// sheet that refuses to end, answers boxes and file dialogs as told (a box
// left open too), prints what the user met and the rows a person reads,
// says which lines it could not do and why, and writes every page it opened
// and every dialog without showing or leaving any.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "commctrl/commctrl.h"
#include "commctrl/commdlg.h"
#include "commctrl/prsht.h"
#include "kernel/module.h"
#include "script/player.h"
#include "testing/state_dir.h"
#include "user/published_windows.h"
#include "user/test_driver.h"
#include "user/window_picture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

HMODULE g_resources = nullptr;
struct Seen {
  INT_PTR dialog = -1;
  int box = 0;
  int waited = 0;
  std::u16string file;
  bool refuse_ok = false;     // dialog 200 refuses OK with a box, once
  bool refuse_leave = false;  // page 300 refuses to be left with a box
  int kill_active = 0;        // PSN_KILLACTIVE and PSN_SETACTIVE the pages got
  int set_active = 0;
  WPARAM double_click_keys = 0;
  POINT double_click_at{-1, -1};
  RECT secret{};  // where the hidden button 338 lies on its page
} g_seen;

INT_PTR SmallProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && LOWORD(wParam) == IDOK && g_seen.refuse_ok) {
    g_seen.refuse_ok = false;
    MessageBoxW(dialog, u"Not yet.", u"Small", MB_OK);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

void Fill(HWND page) {
  HWND list = GetDlgItem(page, 336);
  LVCOLUMNW c{LVCF_TEXT | LVCF_WIDTH, 0, 120, const_cast<LPWSTR>(u"Set"), 0, 0, 0, 0};
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&c));
  for (const char16_t* name : {u"Office", u"Draft"}) {
    LVITEMW item{LVIF_TEXT, 99, 0, 0, 0, const_cast<LPWSTR>(name), 0, 0, 0, 0};
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  HWND tree = GetDlgItem(page, 337);
  TVINSERTSTRUCTW root{TVI_ROOT, TVI_LAST, {}};
  root.item.mask = TVIF_TEXT;
  root.item.pszText = const_cast<LPWSTR>(u"Fonts");
  auto fonts = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&root)));
  TVINSERTSTRUCTW child{fonts, TVI_LAST, {}};
  child.item.mask = TVIF_TEXT;
  child.item.pszText = const_cast<LPWSTR>(u"Serif");
  SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&child));
  SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(fonts));
}

INT_PTR PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    if (GetDlgItem(page, 336)) Fill(page);
    if (HWND secret = GetDlgItem(page, 338)) {
      GetWindowRect(secret, &g_seen.secret);
      MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&g_seen.secret), 2);
    }
    return TRUE;
  }
  if (msg == WM_NOTIFY) {
    const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    if (code == PSN_SETACTIVE) ++g_seen.set_active;
    if (code == PSN_KILLACTIVE) {
      ++g_seen.kill_active;
      const bool stay = g_seen.refuse_leave && GetDlgItem(page, 301);
      if (stay) MessageBoxW(page, u"Fill in the name.", u"Page One", MB_OK);
      SetWindowLongPtrW(page, DWLP_MSGRESULT, stay ? TRUE : FALSE);
      return TRUE;
    }
    return FALSE;
  }
  if (msg == WM_LBUTTONDBLCLK) {
    g_seen.double_click_keys = wParam;
    g_seen.double_click_at = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return TRUE;
  }
  if (msg != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case 331: g_seen.dialog = DialogBoxParamW(g_resources, MAKEINTRESOURCEW(200), page, SmallProc, 0); break;
    case 332: g_seen.box = MessageBoxW(page, u"Keep the\nchange?", u"Question", MB_YESNO); break;
    case 302: g_seen.waited = MessageBoxW(page, u"Reading...", u"/tmp/player-wait.TXT", MB_OK); break;
    case 335: {
      WCHAR path[64] = {};
      OPENFILENAMEW ofn{};
      ofn.lStructSize = sizeof ofn;
      ofn.lpstrFile = path;
      ofn.nMaxFile = 64;
      ofn.lpstrTitle = u"Profile";
      g_seen.file = GetOpenFileNameW(&ofn) ? std::u16string(path) : u"<cancelled>";
      break;
    }
    default: break;
  }
  return TRUE;
}

struct Played {
  INT_PTR result = 0;
  std::string out;
  std::vector<std::string> errors;
};

class ScriptPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = USER_TEST_RESOURCES;
    g_resources = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(g_resources, nullptr);
    InitCommonControls();
    g_seen = Seen{};
    char runtime[] = "/tmp/pxl-player-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    runtime_ = runtime;
    setenv("PXL_RUNTIME_DIR", runtime_.c_str(), 1);
    windows_ = pxl::user::LiveWindowCount();
  }
  void TearDown() override {
    EXPECT_EQ(pxl::user::LiveWindowCount(), windows_) << "windows left behind";
    FreeLibrary(g_resources);
    unsetenv("PXL_RUNTIME_DIR");
    std::filesystem::remove_all(runtime_);
  }

  static std::vector<std::string> Lines(const std::string& script) {
    std::vector<std::string> lines;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Opens a sheet of pages 330 and 300 with the player as its user.
  Played Play(const std::string& script) {
    PROPSHEETPAGEW pages[2];
    const WORD templates[2] = {330, 300};
    for (int i = 0; i < 2; ++i) {
      pages[i] = PROPSHEETPAGEW{sizeof(PROPSHEETPAGEW), PSP_DEFAULT, g_resources, MAKEINTRESOURCEW(templates[i]),
                                nullptr, nullptr, PageProc, 0, nullptr, nullptr};
    }
    PROPSHEETHEADERW header{sizeof header, PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW, nullptr, g_resources, nullptr,
                            u"Played", 2, 0, {pages}, nullptr};
    Played played;
    std::ostringstream printed;
    {
      pxl::script::Player player(Lines(script), pxl::script::PlayerOptions{dir_.path(), "", ""}, printed);
      played.result = PropertySheetW(&header);
      player.Finish();
      played.errors = player.errors();
    }
    played.out = printed.str();
    return played;
  }
  static pxl::user::WindowPicture Picture(const std::string& path) {
    pxl::user::WindowPicture png;
    EXPECT_TRUE(pxl::user::ReadWindowPng(path, &png)) << path;
    return png;
  }
  pxltest::ScopedStateDir dir_;
  std::string runtime_;
  std::size_t windows_ = 0;
};

// A program that asks before it opens any sheet or dialog (as optprobe
// does): its first box takes the answer lines the script starts with, for
// the boxes to come; a box of another thread takes no line; a line no
// sheet or dialog came for is told.
TEST_F(ScriptPlayerTest, BoxesBeforeTheFirstDialogTakeTheAnswersTheScriptStartsWith) {
  std::ostringstream printed;
  std::vector<std::string> errors;
  {
    pxl::script::Player player(Lines("# the questions\nanswer no\n\nanswer cancel\nclick 331\n"), {}, printed);
    int worker = 0;
    std::thread([&] { worker = MessageBoxW(nullptr, u"From a worker", u"Note", MB_OKCANCEL); }).join();
    EXPECT_EQ(worker, IDOK) << "its default";
    EXPECT_EQ(MessageBoxW(nullptr, u"Search again?", u"Question", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"Go on?", u"Question", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBoxW(nullptr, u"Sure?", u"Question", MB_OKCANCEL), IDOK) << "no answer left: its default";
    player.Finish();
    errors = player.errors();
  }
  EXPECT_EQ(printed.str(),
            "at the start: message box \"Note\": \"From a worker\" answered ok (its default)\n"
            "line 2: message box \"Question\": \"Search again?\" answered no\n"
            "line 2: message box \"Question\": \"Go on?\" answered cancel\n"
            "line 2: message box \"Question\": \"Sure?\" answered ok (its default)\n");
  EXPECT_THAT(errors, ElementsAre("line 5: not played: no sheet or dialog was open for it any more"));
}

TEST_F(ScriptPlayerTest, PlaysOnInsideTheDialogAButtonOpensAndBackOnThePage) {
  const Played p = Play(
      "click 331\n"     // 1: opens dialog 200
      "click 4242\n"    // 2: not in the dialog
      "ok\n"            // 3: ends the dialog with its OK
      "answer no\n"     // 4
      "click 332\n"     // 5: the question, answered no
      "click 332\n"     // 6: asked again, nobody answers: its default
      "click 333\n"     // 7: disabled
      "choose 336 1\n"  // 8: the list view's second item
      "hover 331\n"     // 9: no tooltip there
      "page 5\n"        // 10
      "frobnicate\n"    // 11
      "page 1\n"        // 12: page 1 opened, then left hidden
      "page 0\n"        // 13
      "ok\n"            // 14: the sheet
      "click 331\n");   // 15: nothing is open any more
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(g_seen.dialog, IDOK) << "the script's ok went to the dialog, not the sheet";
  EXPECT_EQ(g_seen.box, IDYES) << "the second box took its default";
  EXPECT_THAT(p.out, HasSubstr("line 1: dialog 200 opened\n"));
  EXPECT_THAT(p.out, HasSubstr("line 3: dialog 200 ended with OK\n"));
  EXPECT_THAT(p.out, HasSubstr("line 5: message box \"Question\": \"Keep the\\nchange?\" answered no\n"));
  EXPECT_THAT(p.out, HasSubstr("line 6: message box \"Question\": \"Keep the\\nchange?\" answered yes (its default)\n"));
  EXPECT_THAT(p.out, HasSubstr("line 9: no tip on 331\n"));
  EXPECT_THAT(p.out, HasSubstr("line 14: sheet 1 ended with OK\n"));
  EXPECT_THAT(p.errors, ElementsAre("line 2: no control 4242 in dialog 200",
                                    "line 7: cannot click 333: the control is disabled",
                                    "line 10: no page 5 (the sheet has 2)", "line 11: unknown command 'frobnicate'",
                                    "line 15: not played: no sheet or dialog was open for it any more"));

  // The dialog as it was when its ok came, and both pages at the sheet's end.
  for (const char* name : {"/dialog-1-200.png", "/page-0.png", "/page-1.png"}) {
    SCOPED_TRACE(name);
    EXPECT_THAT(p.out, HasSubstr("wrote " + dir_.path() + name + "\n"));
    EXPECT_GT(Picture(dir_.path() + name).width, 100);
  }
  const pxl::user::WindowPicture dialog = Picture(dir_.path() + "/dialog-1-200.png");
  const std::uint8_t* caption = &dialog.rgb[(5 * static_cast<std::size_t>(dialog.width) + 5) * 3];
  EXPECT_EQ(RGB(caption[0], caption[1], caption[2]), GetSysColor(COLOR_ACTIVECAPTION)) << "a dialog with its caption";
  EXPECT_NE(Picture(dir_.path() + "/page-0.png").rgb, Picture(dir_.path() + "/page-1.png").rgb)
      << "the hidden page drawn as itself, not as the page shown over it";
}

TEST_F(ScriptPlayerTest, AnswersFileDialogsAndEndsWhatTheScriptLeavesOpen) {
  const std::string profile = dir_.path() + "/a.icm";
  const Played p = Play("file " + profile +
                        "\n"
                        "click 335\n"
                        "click 335\n"
                        "click 331\n");  // the script ends inside the dialog
  EXPECT_EQ(g_seen.file, u"<cancelled>") << "the second browse had no answer";
  EXPECT_THAT(p.out, HasSubstr("line 2: file dialog \"Profile\" answered \"" + profile + "\"\n"));
  EXPECT_THAT(p.out, HasSubstr("line 3: file dialog \"Profile\" answered cancel\n"));
  EXPECT_EQ(g_seen.dialog, IDCANCEL) << "a dialog the script leaves open is cancelled";
  EXPECT_EQ(p.result, 0) << "and so is the sheet";
  EXPECT_THAT(p.errors, ElementsAre());
  EXPECT_THAT(p.out, HasSubstr("wrote " + dir_.path() + "/dialog-1-200.png\n"));
  EXPECT_THAT(p.out, HasSubstr("not drawn: page 1 of sheet 1 (never opened)\n"));
}

// How each level ends, and what stays when it will not: the lines after the
// end go to the level below, the lines after a refusal stay where they are.
TEST_F(ScriptPlayerTest, ALevelEndsAsTheDialogOrSheetChoseAndStaysWhenItRefuses) {
  struct Case {
    const char* what;
    bool refuse_ok, refuse_leave;
    const char* script;
    INT_PTR sheet, dialog;
    std::vector<std::string> said, errors;
    int boxes;  // the boxes met
  } cases[] = {
      {"a button of the dialog's own that ends it", false, false, "click 331\nclick 2\nanswer no\nclick 332\nok\n",
       1, IDCANCEL, {"line 2: dialog 200 ended with Cancel\n", "line 4: message box \"Question\"", "line 5: sheet 1 ended with OK\n"},
       {}, 1},
      {"an OK the dialog refuses", true, false, "click 331\nok\nok\nok\n", 1, IDOK,
       {"line 2: message box \"Small\": \"Not yet.\" answered ok (its default)\n", "line 3: dialog 200 ended with OK\n",
        "line 4: sheet 1 ended with OK\n"},
       {"line 2: cannot ok: dialog 200 stayed open after message box \"Small\": \"Not yet.\""}, 1},
      {"a page that will not be left", false, true, "page 1\nok\npage 0\ncancel\n", 0, -1,
       {"line 2: message box \"Page One\": \"Fill in the name.\" answered ok (its default)\n",
        "line 4: sheet 1 ended with Cancel\n"},
       {"line 2: cannot ok: the sheet stayed open on page 1 after message box \"Page One\": \"Fill in the name.\"",
        "line 3: cannot leave page 1 for page 0 after message box \"Page One\": \"Fill in the name.\""},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_seen = Seen{};
    g_seen.refuse_ok = c.refuse_ok;
    g_seen.refuse_leave = c.refuse_leave;
    const Played p = Play(c.script);
    EXPECT_EQ(p.result, c.sheet);
    EXPECT_EQ(g_seen.dialog, c.dialog);
    for (const std::string& s : c.said) EXPECT_THAT(p.out, HasSubstr(s));
    EXPECT_EQ(p.errors, c.errors);
    int boxes = 0;
    for (std::size_t at = p.out.find("message box "); at != std::string::npos; at = p.out.find("message box ", at + 1))
      ++boxes;
    EXPECT_EQ(boxes, c.boxes);
  }
  // The pages were pictured as they were, without leaving or showing any:
  // the page that would not be left was asked once for each ok and page line.
  EXPECT_EQ(g_seen.kill_active, 3);
  EXPECT_THAT(Picture(dir_.path() + "/page-1.png").width, ::testing::Gt(100));
}

// Held keys reach the mouse's messages and a hidden control's double-click
// lands on the page under it; rows are printed as shown; a box may be left
// open for its owner, here another thread playing optprobe.
TEST_F(ScriptPlayerTest, KeysHeldRowsShownAndABoxLeftOpen) {
  std::atomic<bool> closed{false};
  std::thread owner([&] {
    std::optional<pxl::user::RemoteWindow> box;
    for (int i = 0; i < 60000 && !(box = pxl::user::FindPublishedWindow(u"/tmp/player-wait.TXT")); ++i) usleep(1000);
    closed = box && pxl::user::CloseRemoteWindow(*box);
  });
  const Played p = Play(
      "rows 336\n"                     // 1: the list view
      "choose 336 1\n"                 // 2
      "rows 336\n"                     // 3
      "rows 337\n"                     // 4: the tree, as shown
      "hold shift ctrl rightbutton\n"  // 5
      "dblclick 338\n"                 // 6: hidden: the page under it takes it
      "page 1\n"                       // 7
      "answer wait\n"                  // 8
      "click 302\n"                    // 9: the box stays until closed
      "rows 302\n"                     // 10
      "release\n"                      // 11
      "cancel\n");
  owner.join();
  EXPECT_TRUE(closed);
  EXPECT_EQ(g_seen.waited, IDOK) << "closed by its owner";
  EXPECT_THAT(p.out, HasSubstr("line 9: message box \"/tmp/player-wait.TXT\": \"Reading...\" left open for its owner to close\n"));
  EXPECT_THAT(p.out, HasSubstr("line 1: rows of 336:\n    Office\n    Draft\n"));
  EXPECT_THAT(p.out, HasSubstr("line 3: rows of 336:\n    Office\n  > Draft\n"));
  EXPECT_THAT(p.out, HasSubstr("line 4: rows of 337:\n    Fonts\n      Serif\n"));
  EXPECT_THAT(p.out, HasSubstr("line 10: rows of 302:\n    Option (checked)\n"));
  EXPECT_THAT(p.errors, ElementsAre());
  EXPECT_EQ(g_seen.double_click_keys, MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL);
  EXPECT_TRUE(PtInRect(&g_seen.secret, g_seen.double_click_at)) << "at the hidden button's place";
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0) << "released";
  EXPECT_EQ(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
}

}  // namespace
