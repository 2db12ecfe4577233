// A parent window that records the notifications its common controls send
// (and can refuse the changes they ask about), a check that each test's
// windows, tree items and tools are gone at its end, and picture helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "user/test_driver.h"
#include "user/window_picture.h"

// One WM_NOTIFY as the parent received it; only the record matching its code's range is filled,
// the other stays zeroed.
struct Notice {
  UINT code = 0;
  UINT_PTR from = 0;
  NMLISTVIEW list{};    // LVN_*
  NMTREEVIEWW tree{};   // TVN_*
};

class ControlsTest : public ::testing::Test {
 protected:
  // Shared through static members because ParentProc is a plain window procedure with no fixture
  // pointer; SetUp resets all three.
  static inline std::vector<Notice> notices;
  // The one notification code answered TRUE, for example LVN_ITEMCHANGING to block a list view's
  // state change.
  static inline UINT refuse = 0;  // a notification answered TRUE
  static inline std::u16string tip_text;  // the answer to TTN_GETDISPINFOW

  static LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_NOTIFY) return DefWindowProcW(hwnd, msg, wParam, lParam);
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    Notice n;
    n.code = header->code;
    n.from = header->idFrom;
    // List view and tree view codes count downward from LVN_FIRST and TVN_FIRST; the full record
    // is copied only inside that range, since other notifications may carry a record smaller than
    // NMLISTVIEW.
    if (header->code <= LVN_FIRST && header->code > LVN_FIRST - 99)
      n.list = *reinterpret_cast<const NMLISTVIEW*>(lParam);
    if (header->code <= TVN_FIRST && header->code > TVN_FIRST - 99)
      n.tree = *reinterpret_cast<const NMTREEVIEWW*>(lParam);
    if (header->code == TTN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      // szText holds 80 characters, so at most 79 are copied and the terminator goes after them; a
      // 120-character text arrives as 79.
      const std::size_t count = std::min<std::size_t>(tip_text.size(), 79);
      tip_text.copy(di->szText, count);
      di->szText[count] = u'\0';
    }
    notices.push_back(n);
    return header->code == refuse ? TRUE : 0;
  }

  void SetUp() override {
    InitCommonControls();
    // The class is registered once per process, on first SetUp; a second RegisterClassW of the
    // same name would fail.
    static const ATOM registered = [] {
      WNDCLASSW wc{0, ParentProc, 0, 0, nullptr, nullptr, nullptr, reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1),
                   nullptr, u"ControlsTestParent"};
      return RegisterClassW(&wc);
    }();
    ASSERT_NE(registered, 0);
    // Counted before the parent exists, so TearDown's destruction of the parent must take every
    // child and control item with it for the counts to match.
    windows_ = pxl::user::LiveWindowCount();
    items_ = pxl::commctrl::LiveTreeItems();
    tools_ = pxl::commctrl::LiveTooltipTools();
    notices.clear();
    refuse = 0;
    tip_text.clear();
    parent_ = CreateWindowExW(0, u"ControlsTestParent", u"Parent", WS_POPUP | WS_VISIBLE, 100, 100, 320, 240,
                              nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    EXPECT_EQ(pxl::user::LiveWindowCount(), windows_) << "windows left behind";
    EXPECT_EQ(pxl::commctrl::LiveTreeItems(), items_) << "tree items left behind";
    EXPECT_EQ(pxl::commctrl::LiveTooltipTools(), tools_) << "tooltip tools left behind";
  }

  HWND Child(LPCWSTR cls, DWORD style, int id, RECT r) {
    // The id travels in the HMENU slot, as a child window's control id; notifications report it as
    // idFrom.
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                           nullptr);
  }
  // Returns the matching notices in the order received without removing them, so a later Take of
  // the same code sees them again.
  std::vector<Notice> Take(UINT code) {
    std::vector<Notice> out;
    for (const Notice& n : notices) {
      if (n.code == code) out.push_back(n);
    }
    return out;
  }

  HWND parent_ = nullptr;

 private:
  std::size_t windows_ = 0, items_ = 0, tools_ = 0;
};

inline COLORREF PixelAt(const pxl::user::WindowPicture& p, int x, int y) {
  // Pictures are rows of 3 bytes per pixel in red, green, blue order: in a 320-wide picture, (2,
  // 1) starts at byte (320 + 2) * 3 = 966.
  const std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
  return RGB(px[0], px[1], px[2]);
}

// How many pixels of the rectangle of the picture are as `is` asks.
template <class Test>
int CountWhere(const pxl::user::WindowPicture& p, RECT r, Test is) {
  int n = 0;
  // The rectangle is clipped to the picture, with right and bottom exclusive, so parts off the
  // picture count nothing.
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, p.height); ++y) {
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, p.width); ++x) n += is(PixelAt(p, x, y)) ? 1 : 0;
  }
  return n;
}
inline int CountColour(const pxl::user::WindowPicture& p, RECT r, COLORREF colour) {
  return CountWhere(p, r, [&](COLORREF c) { return c == colour; });
}
// Pixels of text drawn smoothed: dark ones (on a light ground) and light
// ones (on a dark ground).
inline int CountDark(const pxl::user::WindowPicture& p, RECT r) {
  // Dark means the three channels sum below 200: RGB(60, 60, 60) gives 180 and counts, while grey
  // 3D-face colours do not.
  return CountWhere(p, r, [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 200; });
}
inline int CountLight(const pxl::user::WindowPicture& p, RECT r) {
  return CountWhere(p, r, [](COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) > 200; });
}

inline pxl::user::WindowPicture Picture(HWND hwnd) {
  pxl::user::WindowPicture p;
  std::string error;
  // A failed draw records a test failure with the drawer's error but still returns the picture,
  // possibly empty.
  EXPECT_TRUE(pxl::user::DrawWindow(hwnd, &p, &error)) << error;
  return p;
}
