// The list view's selection as its parent and a user see it: the states,
// the notifications with their item and states, clicks and keys, and the
// highlighted row it paints.
#include <gtest/gtest.h>

#include <vector>

#include "controls_fixture.h"

namespace {

class ListViewSelectionTest : public ControlsTest {
 protected:
  void Make(DWORD style) {
    list_ = Child(WC_LISTVIEWW, WS_BORDER | LVS_REPORT | style, 30, RECT{10, 10, 250, 150});
    ASSERT_NE(list_, nullptr);
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = const_cast<LPWSTR>(u"Setting");
    c.cx = 120;
    SendMessageW(list_, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&c));
    c.pszText = const_cast<LPWSTR>(u"Value");
    c.cx = 100;
    SendMessageW(list_, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&c));
    const char16_t* names[] = {u"Paper", u"Copies", u"Tray", u"Colour"};
    for (int i = 0; i < 4; ++i) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(names[i]);
      item.lParam = 100 + i;
      SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    notices.clear();
  }
  bool SetState(int index, UINT state, UINT mask) {
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    return SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) != 0;
  }
  UINT State(int index) {
    return static_cast<UINT>(SendMessageW(list_, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED | LVIS_FOCUSED));
  }
  std::vector<int> Selected() {
    std::vector<int> out;
    for (int i = -1; (i = static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
      out.push_back(i);
    return out;
  }
  HWND list_ = nullptr;
};

TEST_F(ListViewSelectionTest, EachChangeOfStateIsToldWithItsItemAndStates) {
  Make(0);
  ASSERT_TRUE(SetState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
  ASSERT_TRUE(SetState(3, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(Selected(), (std::vector<int>{1, 3})) << "several may be selected";
  EXPECT_EQ(State(1), LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(SendMessageW(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 1);
  EXPECT_EQ(SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0), 2);
  ASSERT_TRUE(SetState(1, LVIS_SELECTED, LVIS_SELECTED)) << "no change, nothing told";

  const std::vector<Notice> changed = Take(LVN_ITEMCHANGED);
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0].from, 30u);
  EXPECT_EQ(changed[0].list.iItem, 1);
  EXPECT_EQ(changed[0].list.uOldState, 0u);
  EXPECT_EQ(changed[0].list.uNewState, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(changed[0].list.uChanged, LVIF_STATE);
  EXPECT_EQ(changed[0].list.lParam, 101);
  EXPECT_EQ(changed[1].list.iItem, 3);
  EXPECT_EQ(changed[1].list.lParam, 103);
  EXPECT_EQ(Take(LVN_ITEMCHANGING).size(), 2u);

  // The parent may refuse a change.
  refuse = LVN_ITEMCHANGING;
  EXPECT_FALSE(SetState(0, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(State(0), 0u);
  refuse = 0;
  // Focus is on one item at a time; -1 deselects every item.
  ASSERT_TRUE(SetState(2, LVIS_FOCUSED, LVIS_FOCUSED));
  EXPECT_EQ(State(1), LVIS_SELECTED);
  ASSERT_TRUE(SetState(-1, 0, LVIS_SELECTED));
  EXPECT_TRUE(Selected().empty());
}

TEST_F(ListViewSelectionTest, AClickSelectsTheItemUnderItAlone) {
  Make(LVS_SINGLESEL);
  ASSERT_TRUE(pxl::user::Choose(parent_, 30, 2)) << pxl::user::LastRefusal();
  EXPECT_EQ(Selected(), (std::vector<int>{2}));
  EXPECT_EQ(State(2), LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_TRUE(pxl::user::Choose(parent_, 30, 0));
  EXPECT_EQ(Selected(), (std::vector<int>{0}));
  // A single-selection list keeps one selected item even when told two.
  ASSERT_TRUE(SetState(3, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(Selected(), (std::vector<int>{3}));
  // The arrow keys move the selection with the focus.
  SendMessageW(list_, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(Selected(), (std::vector<int>{1})) << "down from the focused item 0";

  // What the parent heard for the second click: item 2 loses its
  // selection, item 0 gains it with the focus (and 2 loses the focus).
  std::vector<Notice> changed = Take(LVN_ITEMCHANGED);
  ASSERT_GE(changed.size(), 3u);
  auto lost = [&](int item, UINT state) {
    for (const Notice& n : changed)
      if (n.list.iItem == item && (n.list.uOldState & state) && !(n.list.uNewState & state)) return true;
    return false;
  };
  EXPECT_TRUE(lost(2, LVIS_SELECTED));
  EXPECT_TRUE(lost(2, LVIS_FOCUSED));
  EXPECT_EQ(Take(NM_CLICK).size(), 2u);
  EXPECT_FALSE(pxl::user::Choose(parent_, 30, 9));
  EXPECT_EQ(pxl::user::LastRefusal(), "choose: the control has no item 9");
}

TEST_F(ListViewSelectionTest, PaintsTheSelectedRowHighlighted) {
  Make(LVS_SHOWSELALWAYS);
  ASSERT_TRUE(pxl::user::Choose(parent_, 30, 1));
  RECT selected{LVIR_LABEL, 0, 0, 0}, other{LVIR_LABEL, 0, 0, 0};
  ASSERT_TRUE(SendMessageW(list_, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&selected)));
  ASSERT_TRUE(SendMessageW(list_, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&other)));
  pxl::user::WindowPicture p = Picture(list_);
  const int area = (selected.right - selected.left) * (selected.bottom - selected.top);
  EXPECT_GT(CountColour(p, selected, GetSysColor(COLOR_HIGHLIGHT)), area / 2);
  EXPECT_GT(CountLight(p, selected), 5) << "\"Copies\" over it";
  EXPECT_EQ(CountColour(p, other, GetSysColor(COLOR_HIGHLIGHT)), 0);
  EXPECT_GT(CountDark(p, other), 5) << "\"Tray\"";
  // The header above the rows, in the face colour.
  RECT header{1, 1, 220, selected.top - (selected.bottom - selected.top)};
  EXPECT_GT(CountColour(p, header, GetSysColor(COLOR_3DFACE)), 100);
  // Unfocused with LVS_SHOWSELALWAYS: the selection in grey.
  SetFocus(parent_);
  EXPECT_GT(CountColour(Picture(list_), selected, GetSysColor(COLOR_3DFACE)), area / 2);
}

}  // namespace
