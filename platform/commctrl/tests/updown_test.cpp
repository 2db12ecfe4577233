// The up-down control as its parent and buddy see it.
#include <gtest/gtest.h>

#include <vector>

#include "commctrl/commctrl.h"
#include "user/test_driver.h"

namespace {

// Each WM_VSCROLL the parent receives, as (scroll code, position); the position comes from the
// high word through SHORT, so it keeps its sign.
std::vector<std::pair<WORD, int>> g_scrolls;
// While true, the parent answers UDN_DELTAPOS with nonzero, which the test expects to leave the
// position unchanged.
bool g_refuse = false;

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_VSCROLL) g_scrolls.emplace_back(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS) return g_refuse;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(UpDownTest, ArrowsMoveWithinTheRangeAndWriteTheBuddy) {
  WNDCLASSW wc{0, ParentProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"UpDownParent"};
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND parent = CreateWindowExW(0, u"UpDownParent", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExW(0, WC_EDIT, u"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 12, parent,
                              reinterpret_cast<HMENU>(10), nullptr, nullptr);
  HWND spin = CreateWindowExW(0, UPDOWN_CLASSW, u"", WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT, 40, 0,
                              10, 12, parent, reinterpret_cast<HMENU>(11), nullptr, nullptr);
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), edit);
  SendMessageW(spin, UDM_SETRANGE, 0, MAKELONG(3, 1));  // upper 3, lower 1
  SendMessageW(spin, UDM_SETPOS, 0, MAKELONG(2, 0));
  EXPECT_EQ(pxl::user::WindowText(edit), u"2");
  g_scrolls.clear();
  // From 2 the first step reaches 3; the second is already at the upper end, yet the parent is
  // still sent the same pair of messages with position 3.
  EXPECT_TRUE(pxl::user::Spin(parent, 11, +1));
  EXPECT_TRUE(pxl::user::Spin(parent, 11, +1));  // stays at the upper end
  EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 3);
  EXPECT_EQ(pxl::user::WindowText(edit), u"3");
  // Each step yields SB_THUMBPOSITION then SB_ENDSCROLL, so two steps give four entries.
  EXPECT_EQ(g_scrolls, (std::vector<std::pair<WORD, int>>{
                           {SB_THUMBPOSITION, 3}, {SB_ENDSCROLL, 3}, {SB_THUMBPOSITION, 3}, {SB_ENDSCROLL, 3}}));
  // A parent that refuses the change keeps the position.
  g_refuse = true;
  // The parent refuses the step down, so the position stays 3 rather than becoming 2.
  EXPECT_TRUE(pxl::user::Spin(parent, 11, -1));
  EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 3);
  g_refuse = false;
  // With UDS_WRAP the position wraps around.
  SetWindowLongW(spin, GWL_STYLE, GetWindowLongW(spin, GWL_STYLE) | UDS_WRAP);
  // At the upper end 3, one step up with UDS_WRAP lands on the lower end 1.
  EXPECT_TRUE(pxl::user::Spin(parent, 11, +1));
  EXPECT_EQ(LOWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 1);
  DestroyWindow(parent);
  // Destroying the parent also destroys its child controls, so the spin handle is no longer a
  // window.
  EXPECT_FALSE(IsWindow(spin));
}

}  // namespace
