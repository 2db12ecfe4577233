// Pictures of dialogs: every control's state shows, as a person sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "testing/state_dir.h"
#include "user/window_picture.h"
#include "user_fixture.h"

using namespace pxl::user;

namespace {

INT_PTR ShowOnly(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

class PictureTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    dialog_ = CreateDialogParamW(resources_, MAKEINTRESOURCEW(100), nullptr, ShowOnly, 0);
    ASSERT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOW);
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    UserTest::TearDown();
  }
  WindowPicture Draw() { return DrawnPicture(dialog_); }
  // Dark pixels inside a control's rectangle (below the caption).
  int Ink(const WindowPicture& p, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog_, id), &r);
    int dark = 0;
    // The client area lies inside the frame, below the caption.
    for (int y = r.top + 21; y < r.bottom + 21 && y < p.height; ++y)
      for (int x = r.left + 1; x < r.right + 1 && x < p.width; ++x) {
        const std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
        dark += px[0] + px[1] + px[2] < 200;
      }
    return dark;
  }
  HWND dialog_ = nullptr;
};

TEST_F(PictureTest, StatesShowInTheirControls) {
  const WindowPicture before = Draw();
  RECT size{0, 0, 200, 140};
  MapDialogRect(dialog_, &size);
  EXPECT_EQ(before.width, size.right + 2);  // and the frame
  EXPECT_EQ(before.height, size.bottom + 20 + 2);  // and the caption
  struct Change {
    int id;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {103, [&] { CheckDlgButton(dialog_, 103, BST_CHECKED); }},
      {105, [&] { CheckDlgButton(dialog_, 105, BST_CHECKED); }},
      {101, [&] { SetDlgItemTextW(dialog_, 101, u"Typed text"); }},
      {107, [&] { SendDlgItemMessageW(dialog_, 107, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"An item")); }},
      {108, [&] {
         SendDlgItemMessageW(dialog_, 108, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Letter"));
         SendDlgItemMessageW(dialog_, 108, CB_SETCURSEL, 0, 0);
       }},
  };
  for (const auto& c : changes) {
    const int ink = Ink(Draw(), c.id);
    c.apply();
    EXPECT_GT(Ink(Draw(), c.id), ink) << "control " << c.id;
  }
  // A hidden control leaves no mark.
  const int shown = Ink(Draw(), 110);
  ShowWindow(GetDlgItem(dialog_, 110), SW_HIDE);
  EXPECT_LT(Ink(Draw(), 110), shown);
}

TEST_F(PictureTest, ADroppedListShowsOverWhatLiesBelowTheCombo) {
  HWND combo = GetDlgItem(dialog_, 108);
  for (const char16_t* s : {u"Letter", u"Legal", u"A4"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  RECT field;
  GetWindowRect(combo, &field);
  // A point below the field, in the dialog's client area.
  const int x = field.left + 10 + 1, y = field.bottom + 20 + 21;
  auto at = [&](const WindowPicture& p) {
    const std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
    return RGB(px[0], px[1], px[2]);
  };
  EXPECT_EQ(at(Draw()), GetSysColor(COLOR_3DFACE));
  const std::size_t windows = LiveWindowCount();
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_EQ(LiveWindowCount(), windows + 1) << "the list is a pop-up of its own";
  EXPECT_EQ(at(Draw()), GetSysColor(COLOR_WINDOW));
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_EQ(LiveWindowCount(), windows);
  EXPECT_EQ(at(Draw()), GetSysColor(COLOR_3DFACE));
}

// A list box with tab stops starts each part after a tab at its stop
// (dialog units), not at the next multiple of eight characters.
TEST_F(PictureTest, AListBoxLinesUpItsColumnsAtItsTabStops) {
  HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_USETABSTOPS, 0, 0, 300, 30, dialog_,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A\tB"));
  const int stop = 100;
  SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  RECT at{stop, 0, 0, 0};
  MapDialogRect(dialog_, &at);
  const WindowPicture p = DrawnPicture(list);
  // The columns of the first line that hold text.
  std::vector<int> inked;
  for (int x = 0; x < p.width; ++x)
    for (int y = 2; y < 14 && y < p.height; ++y) {
      const std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
      if (px[0] + px[1] + px[2] < 200) {
        inked.push_back(x);
        break;
      }
    }
  ASSERT_FALSE(inked.empty());
  EXPECT_LT(inked.front(), 20) << "the first part at the left";
  const auto second = std::find_if(inked.begin(), inked.end(), [](int x) { return x >= 20; });
  ASSERT_NE(second, inked.end());
  EXPECT_GE(*second, at.left) << "the second part at the tab stop";
  EXPECT_LT(*second, at.left + 12);
  DestroyWindow(list);
}

// A page behind the one shown is drawn as it would look shown in its place,
// and nothing is shown for it: its picture is the one it has once shown,
// and the page in front and the dialog keep theirs.
TEST_F(PictureTest, AHiddenPageIsDrawnAsItWouldLookShown) {
  HWND front = CreateDialogParamW(resources_, MAKEINTRESOURCEW(300), dialog_, ShowOnly, 0);
  HWND back = CreateDialogParamW(resources_, MAKEINTRESOURCEW(320), dialog_, ShowOnly, 0);
  ASSERT_NE(front, nullptr);
  ASSERT_NE(back, nullptr);
  ShowWindow(front, SW_SHOW);
  const WindowPicture front_before = DrawnPicture(front);
  const WindowPicture dialog_before = Draw();
  const WindowPicture hidden = DrawnPicture(back);
  EXPECT_FALSE(IsWindowVisible(back)) << "drawing showed the page";
  EXPECT_EQ(DrawnPicture(front).rgb, front_before.rgb);
  EXPECT_EQ(Draw().rgb, dialog_before.rgb);
  ShowWindow(front, SW_HIDE);
  ShowWindow(back, SW_SHOW);
  const WindowPicture shown = DrawnPicture(back);
  EXPECT_EQ(shown.width, hidden.width);
  EXPECT_EQ(shown.height, hidden.height);
  EXPECT_EQ(shown.rgb, hidden.rgb);
  EXPECT_NE(hidden.rgb, front_before.rgb);
}

TEST_F(PictureTest, WritesAPngOfTheDialog) {
  pxltest::ScopedStateDir dir;
  const std::string path = dir.path() + "/dialog.png";
  std::string error;
  ASSERT_TRUE(WriteWindowPng(dialog_, path, &error)) << error;
  WindowPicture png;
  ASSERT_TRUE(ReadWindowPng(path, &png));
  EXPECT_EQ(png.rgb, Draw().rgb) << "the PNG holds the dialog's picture";
  EXPECT_FALSE(WriteWindowPng(reinterpret_cast<HWND>(0x4), path, &error));
  EXPECT_FALSE(WriteWindowPng(dialog_, dir.path() + "/no/such/folder.png", &error));
}

}  // namespace
