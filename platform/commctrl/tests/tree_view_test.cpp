// The tree view as its parent and a user see it: items under items with
// checked handles, expanding, the selection and its notifications, and the
// rows it paints.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls_fixture.h"

namespace {

class TreeViewTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    tree_ = Child(WC_TREEVIEWW, WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 40, RECT{10, 10, 210, 200});
    ASSERT_NE(tree_, nullptr);
  }
  HTREEITEM Add(HTREEITEM parent, const char16_t* text, HTREEITEM after = TVI_LAST, LPARAM param = 0) {
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = after;
    in.item.mask = TVIF_TEXT | TVIF_PARAM;
    in.item.pszText = const_cast<LPWSTR>(text);
    in.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
  }
  HTREEITEM Next(UINT code, HTREEITEM from = nullptr) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(from)));
  }
  std::u16string Text(HTREEITEM item) {
    WCHAR buffer[64] = {};
    TVITEMW get{};
    get.mask = TVIF_TEXT | TVIF_HANDLE;
    get.hItem = item;
    get.pszText = buffer;
    get.cchTextMax = 64;
    return SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)) ? std::u16string(buffer) : u"<none>";
  }
  std::vector<std::u16string> VisibleRows() {
    std::vector<std::u16string> rows;
    for (HTREEITEM h = Next(TVGN_FIRSTVISIBLE); h; h = Next(TVGN_NEXTVISIBLE, h)) rows.push_back(Text(h));
    return rows;
  }
  HWND tree_ = nullptr;
};

TEST_F(TreeViewTest, KeepsItemsInOrderAndWalksThem) {
  HTREEITEM paper = Add(TVI_ROOT, u"Paper");
  HTREEITEM colour = Add(TVI_ROOT, u"Colour");
  HTREEITEM first = Add(TVI_ROOT, u"Layout", TVI_FIRST);
  HTREEITEM size = Add(paper, u"Size", TVI_LAST, 7);
  Add(paper, u"Source");
  Add(paper, u"Orientation", TVI_SORT);  // sorted: before "Size"
  Add(paper, u"Margins", size);          // after "Size"
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 7);
  EXPECT_EQ(Next(TVGN_ROOT), first);
  EXPECT_EQ(Next(TVGN_NEXT, first), paper);
  EXPECT_EQ(Next(TVGN_PREVIOUS, colour), paper);
  EXPECT_EQ(Next(TVGN_PARENT, size), paper);
  EXPECT_EQ(Next(TVGN_PARENT, paper), nullptr) << "a root has no parent item";
  std::vector<std::u16string> children;
  for (HTREEITEM h = Next(TVGN_CHILD, paper); h; h = Next(TVGN_NEXT, h)) children.push_back(Text(h));
  EXPECT_EQ(children, (std::vector<std::u16string>{u"Orientation", u"Size", u"Margins", u"Source"}));

  // Collapsed, the children are not among the rows a user sees; expanded they are.
  EXPECT_EQ(VisibleRows(), (std::vector<std::u16string>{u"Layout", u"Paper", u"Colour"}));
  EXPECT_TRUE(SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper)));
  EXPECT_EQ(VisibleRows().size(), 7u);
  EXPECT_FALSE(SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(colour))) << "nothing under it";
  EXPECT_TRUE(Take(TVN_ITEMEXPANDINGW).empty()) << "TVM_EXPAND is not told";

  TVITEMW item{};
  item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
  item.hItem = paper;
  item.stateMask = TVIS_EXPANDED;
  ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.state, TVIS_EXPANDED);
  EXPECT_EQ(item.cChildren, 1);
  item.hItem = size;
  ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(item.lParam, 7);
  TVITEMW rename{};
  rename.mask = TVIF_HANDLE | TVIF_TEXT;
  rename.hItem = size;
  rename.pszText = const_cast<LPWSTR>(u"Paper size");
  ASSERT_TRUE(SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&rename)));
  EXPECT_EQ(Text(size), u"Paper size");

  // A deleted item's handle, and its children's, are no good any more.
  ASSERT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(paper)));
  EXPECT_EQ(Text(paper), u"<none>");
  EXPECT_EQ(Text(size), u"<none>");
  EXPECT_FALSE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(paper)));
  EXPECT_EQ(Take(TVN_DELETEITEMW).size(), 5u) << "the item and its four children";
  EXPECT_NE(Add(TVI_ROOT, u"Again"), paper) << "handles are not reused";
  ASSERT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 0);
}

TEST_F(TreeViewTest, TellsTheParentOfEachSelectionWithTheOldAndNewItem) {
  HTREEITEM paper = Add(TVI_ROOT, u"Paper", TVI_LAST, 1);
  HTREEITEM size = Add(paper, u"Size", TVI_LAST, 2);
  HTREEITEM colour = Add(TVI_ROOT, u"Colour", TVI_LAST, 3);

  // Selecting an item under a collapsed one shows it.
  ASSERT_TRUE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(size)));
  EXPECT_EQ(Next(TVGN_CARET), size);
  EXPECT_EQ(VisibleRows(), (std::vector<std::u16string>{u"Paper", u"Size", u"Colour"}));
  // A user's click on the label of row 2 ("Colour").
  ASSERT_TRUE(pxl::user::Choose(parent_, 40, 2)) << pxl::user::LastRefusal();
  EXPECT_EQ(Next(TVGN_CARET), colour);
  EXPECT_EQ(GetFocus(), tree_);
  // The arrow key up goes to "Size".
  SendMessageW(tree_, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(Next(TVGN_CARET), size);

  const std::vector<Notice> changed = Take(TVN_SELCHANGEDW);
  ASSERT_EQ(changed.size(), 3u);
  struct Expected {
    HTREEITEM from, to;
    LPARAM toParam;
    UINT action;
  };
  const Expected expected[] = {{nullptr, size, 2, TVC_UNKNOWN}, {size, colour, 3, TVC_BYMOUSE}, {colour, size, 2, TVC_BYKEYBOARD}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(changed[i].from, 40u);
    EXPECT_EQ(changed[i].tree.itemOld.hItem, expected[i].from);
    EXPECT_EQ(changed[i].tree.itemNew.hItem, expected[i].to);
    EXPECT_EQ(changed[i].tree.itemNew.lParam, expected[i].toParam);
    EXPECT_TRUE(changed[i].tree.itemNew.state & TVIS_SELECTED);
    EXPECT_EQ(changed[i].tree.action, expected[i].action);
  }
  EXPECT_EQ(Take(TVN_SELCHANGINGW).size(), 3u);

  // A parent that refuses keeps the selection where it is.
  refuse = TVN_SELCHANGINGW;
  EXPECT_FALSE(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(colour)));
  EXPECT_EQ(Next(TVGN_CARET), size);
  refuse = 0;

  // Collapsing the parent of the selection moves it up; deleting the
  // selection moves it to the item beside it.
  notices.clear();
  ASSERT_TRUE(pxl::user::ClickAt(tree_, [&] {
    RECT r{};
    std::memcpy(&r, &paper, sizeof paper);  // the item asked about rides in the rectangle
    SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    return POINT{r.left - 10, (r.top + r.bottom) / 2};  // its button
  }()));
  EXPECT_EQ(Take(TVN_ITEMEXPANDINGW).size(), 1u);
  ASSERT_EQ(Take(TVN_ITEMEXPANDEDW).size(), 1u);
  EXPECT_EQ(Take(TVN_ITEMEXPANDEDW)[0].tree.action, TVE_COLLAPSE);
  EXPECT_EQ(Next(TVGN_CARET), paper);
  ASSERT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(paper)));
  EXPECT_EQ(Next(TVGN_CARET), colour);
}

TEST_F(TreeViewTest, PaintsTheSelectedItemHighlightedAndTheLinesBetween) {
  HTREEITEM paper = Add(TVI_ROOT, u"Paper");
  HTREEITEM size = Add(paper, u"Size");
  Add(paper, u"Source");
  Add(TVI_ROOT, u"Colour");
  SendMessageW(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper));
  SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(size));
  SetFocus(tree_);
  RECT label{};
  std::memcpy(&label, &size, sizeof size);  // the item asked about rides in the rectangle
  ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&label)));
  RECT paperLabel{};
  std::memcpy(&paperLabel, &paper, sizeof paper);  // the item asked about rides in the rectangle
  ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&paperLabel)));
  EXPECT_GT(label.left, paperLabel.left) << "a child is indented";

  pxl::user::WindowPicture p = Picture(tree_);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const int area = (label.right - label.left) * (label.bottom - label.top);
  EXPECT_GT(CountColour(p, label, highlight), area / 2) << "the selected label is filled";
  EXPECT_GT(CountLight(p, label), 5) << "its text drawn over it";
  EXPECT_EQ(CountColour(p, paperLabel, highlight), 0) << "the other items are not";
  EXPECT_GT(CountDark(p, paperLabel), 5);
  // The lines and the buttons left of the labels, in the shadow colour.
  RECT indent{1, paperLabel.top, label.left - 2, label.bottom};
  EXPECT_GT(CountColour(p, indent, GetSysColor(COLOR_BTNSHADOW)), 10);

  // Without the focus the selection shows only with TVS_SHOWSELALWAYS.
  SetFocus(parent_);
  EXPECT_EQ(CountColour(Picture(tree_), label, highlight), 0);
  SetWindowLongW(tree_, GWL_STYLE, GetWindowLongW(tree_, GWL_STYLE) | TVS_SHOWSELALWAYS);
  InvalidateRect(tree_, nullptr, TRUE);
  EXPECT_GT(CountColour(Picture(tree_), label, GetSysColor(COLOR_3DFACE)), area / 2);
}

}  // namespace
