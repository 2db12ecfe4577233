// The list view keeps columns, items and subitem texts, and shows them in a
// window picture as a header and rows.
#include <gtest/gtest.h>

#include <string>

#include "commctrl/commctrl.h"
#include "user/test_driver.h"
#include "user/window_picture.h"

namespace {

std::u16string TextOf(HWND list, int row, int sub, int capacity = 64) {
  // Filled with '#' so that only the characters the call reports are taken; with a capacity of 4 a
  // longer text comes back as 3 characters, the fourth slot holding the terminator.
  std::u16string buffer(static_cast<std::size_t>(capacity), u'#');
  LVITEMW item{};
  item.iSubItem = sub;
  item.pszText = buffer.data();
  item.cchTextMax = capacity;
  const LRESULT n = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  // A missing row or unset subitem reports 0 characters and gives an empty string.
  return buffer.substr(0, static_cast<std::size_t>(n));
}

void AddColumn(HWND list, int at, const char16_t* title, int width) {
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT | LVCF_WIDTH;
  c.pszText = const_cast<LPWSTR>(title);
  c.cx = width;
  // The new column's index must come back equal to the requested position.
  ASSERT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&c)), at);
}

void AddRow(HWND list, int at, const char16_t* text, const char16_t* second) {
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = at;
  item.pszText = const_cast<LPWSTR>(text);
  // The inserted row's index, not `at`, is used for the subitem, because an index past the end is
  // appended: inserting at 9 into two rows yields 2.
  const auto row = static_cast<WPARAM>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  item.iSubItem = 1;
  item.pszText = const_cast<LPWSTR>(second);
  ASSERT_TRUE(SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)));
}

TEST(ListViewTest, KeepsColumnsRowsAndSubitems) {
  InitCommonControls();
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_VISIBLE | LVS_REPORT, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  AddColumn(list, 0, u"Setting", 120);
  AddColumn(list, 1, u"Value", 80);
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 80);
  AddRow(list, 0, u"Paper", u"A4");
  AddRow(list, 0, u"Copies", u"2");  // inserted before the first
  // Rows now run Copies, Paper, Tray, so row 1's second column is A4.
  AddRow(list, 9, u"Tray", u"Tray 1");  // past the end: appended
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(TextOf(list, 0, 0), u"Copies");
  EXPECT_EQ(TextOf(list, 1, 1), u"A4");
  EXPECT_EQ(TextOf(list, 2, 1), u"Tray 1");
  EXPECT_EQ(TextOf(list, 2, 2), u"") << "a subitem never set";
  EXPECT_EQ(TextOf(list, 5, 0), u"") << "a row that is not there";
  EXPECT_EQ(TextOf(list, 2, 1, 4), u"Tra") << "cut to the buffer, with its terminator";

  pxl::user::WindowGrid grid;
  // The list answers this message with 1 after filling the grid with its column titles, widths and
  // rows.
  ASSERT_EQ(SendMessageW(list, pxl::user::kDescribeGridMessage, 0, reinterpret_cast<LPARAM>(&grid)), 1);
  EXPECT_EQ(grid.titles, (std::vector<std::u16string>{u"Setting", u"Value"}));
  EXPECT_EQ(grid.widths, (std::vector<int>{120, 80}));
  ASSERT_EQ(grid.rows.size(), 3u);
  pxl::user::WindowPicture picture;
  std::string error;
  EXPECT_TRUE(pxl::user::DrawWindow(list, &picture, &error)) << error;

  EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  DestroyWindow(list);
}

}  // namespace
