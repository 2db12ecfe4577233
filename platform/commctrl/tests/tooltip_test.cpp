// Tooltips as a user meets them: hovering a tool shows its text below the
// pointer, asked of the tool's window when it is a callback, and the tip is
// in the window's picture there.
#include <gtest/gtest.h>

#include <string>

#include "controls_fixture.h"

namespace {

class TooltipTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    button_ = Child(WC_BUTTON, BS_PUSHBUTTON, 50, RECT{20, 20, 120, 44});
    other_ = Child(WC_BUTTON, BS_PUSHBUTTON, 51, RECT{20, 120, 120, 144});
    tip_ = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, parent_, nullptr, nullptr, nullptr);
    ASSERT_NE(tip_, nullptr);
    SendMessageW(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, 500);
  }
  TOOLINFOW Tool(HWND control, LPWSTR text) {
    TOOLINFOW t{};
    t.cbSize = sizeof t;
    t.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    t.hwnd = parent_;
    t.uId = reinterpret_cast<UINT_PTR>(control);
    t.lpszText = text;
    return t;
  }
  void Add(HWND control, LPWSTR text) {
    TOOLINFOW t = Tool(control, text);
    ASSERT_TRUE(SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&t)));
  }
  std::u16string Shown() {
    std::u16string text;
    return pxl::commctrl::ShownTip(&text) ? text : u"<no tip>";
  }
  HWND button_ = nullptr, other_ = nullptr, tip_ = nullptr;
};

TEST_F(TooltipTest, HoverShowsTheTextTheToolsWindowGivesBelowThePointer) {
  Add(button_, LPSTR_TEXTCALLBACKW);
  tip_text = u"Layout: 2 x 2 (changed)";
  ASSERT_TRUE(pxl::user::Hover(parent_, 50)) << pxl::user::LastRefusal();
  const std::vector<Notice> asked = Take(TTN_GETDISPINFOW);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].from, reinterpret_cast<UINT_PTR>(button_)) << "the tool is its window";
  EXPECT_EQ(Shown(), u"Layout: 2 x 2 (changed)");
  EXPECT_EQ(pxl::commctrl::ShownTip(), tip_);

  // In the parent's picture: the tip's pale face with dark text, just below
  // the middle of the button.
  RECT tipRect;
  GetWindowRect(tip_, &tipRect);
  POINT corner{tipRect.left, tipRect.top};
  ScreenToClient(parent_, &corner);
  EXPECT_NEAR(corner.x, 70, 1) << "at the pointer";
  EXPECT_GT(corner.y, 32);
  EXPECT_LT(corner.y, 60);
  pxl::user::WindowPicture p = Picture(parent_);
  const RECT onPicture{corner.x, corner.y, corner.x + (tipRect.right - tipRect.left), corner.y + (tipRect.bottom - tipRect.top)};
  const int area = (onPicture.right - onPicture.left) * (onPicture.bottom - onPicture.top);
  EXPECT_GT(CountColour(p, onPicture, GetSysColor(COLOR_INFOBK)), area / 2);
  const RECT inside{onPicture.left + 2, onPicture.top + 2, onPicture.right - 2, onPicture.bottom - 2};
  EXPECT_GT(CountDark(p, inside), 40) << "its text";
  EXPECT_EQ(CountColour(p, RECT{0, 0, p.width, corner.y - 1}, GetSysColor(COLOR_INFOBK)), 0) << "nowhere else";

  // The pointer on a control without a tool takes the tip away; back on the
  // tool, the text is asked again.
  ASSERT_TRUE(pxl::user::Hover(parent_, 51));
  EXPECT_EQ(Shown(), u"<no tip>");
  EXPECT_EQ(CountColour(Picture(parent_), onPicture, GetSysColor(COLOR_INFOBK)), 0);
  tip_text = u"";
  ASSERT_TRUE(pxl::user::Hover(parent_, 50));
  EXPECT_EQ(Shown(), u"<no tip>") << "an empty text shows no tip";
  EXPECT_EQ(Take(TTN_GETDISPINFOW).size(), 2u);
}

TEST_F(TooltipTest, TextsAreKeptUpdatedCutAndBroken) {
  Add(button_, const_cast<LPWSTR>(u"First text"));
  Add(other_, LPSTR_TEXTCALLBACKW);
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 2);
  ASSERT_TRUE(pxl::user::Hover(button_));
  EXPECT_EQ(Shown(), u"First text");
  TOOLINFOW update = Tool(button_, const_cast<LPWSTR>(u"Second text, rather longer than the first"));
  SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&update));
  EXPECT_EQ(Shown(), u"Second text, rather longer than the first") << "a shown tip takes the new text";
  RECT oneLine;
  GetWindowRect(tip_, &oneLine);
  SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 80);
  pxl::user::Hover(other_);
  pxl::user::Hover(button_);
  RECT broken;
  GetWindowRect(tip_, &broken);
  EXPECT_LE(broken.right - broken.left, 80 + 12);
  EXPECT_GE(broken.bottom - broken.top, 2 * (oneLine.bottom - oneLine.top) - 8) << "broken into lines";

  // A callback's buffer holds 79 characters and the terminator.
  tip_text = std::u16string(120, u'x');
  ASSERT_TRUE(pxl::user::Hover(other_));
  EXPECT_EQ(Shown(), std::u16string(79, u'x'));

  // An inactive tooltip shows nothing; a deleted tool neither.
  SendMessageW(tip_, TTM_ACTIVATE, FALSE, 0);
  EXPECT_EQ(Shown(), u"<no tip>");
  pxl::user::Hover(button_);
  EXPECT_EQ(Shown(), u"<no tip>");
  SendMessageW(tip_, TTM_ACTIVATE, TRUE, 0);
  TOOLINFOW gone = Tool(button_, nullptr);
  SendMessageW(tip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&gone));
  EXPECT_EQ(SendMessageW(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
  pxl::user::Hover(button_);
  EXPECT_EQ(Shown(), u"<no tip>");
  // A hidden control cannot be hovered.
  ShowWindow(other_, SW_HIDE);
  EXPECT_FALSE(pxl::user::Hover(parent_, 51));
  EXPECT_EQ(pxl::user::LastRefusal(), "hover: the control is hidden");
}

}  // namespace
