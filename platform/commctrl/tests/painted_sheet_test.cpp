// A sheet whose pages paint (owner-drawn items, pictures, a DC of their
// own, a tree view, a list view and a tooltip) opened, used, drawn and
// closed many times: every window, DC, GDI object, icon, tree item, tool
// and page handle it made is gone again.
#include <gtest/gtest.h>

#include <string>

#include "commctrl/commctrl.h"
#include "commctrl/prsht.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "gdi/screen.h"
#include "kernel/module.h"
#include "user/resources.h"
#include "user/test_driver.h"
#include "user/window_picture.h"

namespace {

INT_PTR PaintingPageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      for (int i = 0; i < 5; ++i) SendDlgItemMessageW(page, 321, LB_ADDSTRING, 0, RGB(40 * i, 0, 200));
      if (HWND tree = GetDlgItem(page, 337)) {
        // A summary tree of two groups, and a tip on the page's first button.
        for (const char16_t* group : {u"Paper", u"Colour"}) {
          TVINSERTSTRUCTW in{};
          in.hParent = TVI_ROOT;
          in.hInsertAfter = TVI_LAST;
          in.item.mask = TVIF_TEXT;
          in.item.pszText = const_cast<LPWSTR>(group);
          in.hParent = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
          in.item.pszText = const_cast<LPWSTR>(u"Setting : value");
          SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in));
        }
        HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP, 0, 0, 0, 0, page, nullptr, nullptr,
                                   nullptr);
        TOOLINFOW tool{sizeof tool, TTF_IDISHWND | TTF_SUBCLASS, page, reinterpret_cast<UINT_PTR>(GetDlgItem(page, 331)),
                       {}, nullptr, const_cast<LPWSTR>(u"Opens the dialog"), 0, nullptr};
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
      }
      return TRUE;
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 15;
      return TRUE;
    case WM_DRAWITEM: {
      // A swatch of the item's colour framed in black, as the colour lists draw.
      const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      HBRUSH swatch = CreateSolidBrush(static_cast<COLORREF>(di->itemData));
      HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
      HGDIOBJ oldBrush = SelectObject(di->hDC, swatch), oldPen = SelectObject(di->hDC, pen);
      Rectangle(di->hDC, di->rcItem.left + 2, di->rcItem.top + 2, di->rcItem.left + 14, di->rcItem.bottom - 2);
      SelectObject(di->hDC, oldBrush);
      SelectObject(di->hDC, oldPen);
      DeleteObject(swatch);
      DeleteObject(pen);
      return TRUE;
    }
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lParam)->code == PSN_SETACTIVE) {
        // A page that measures with a DC of its own, and gives it back.
        HDC dc = GetDC(page);
        SIZE size{};
        GetTextExtentPoint32W(dc, u"Measure", 7, &size);
        ReleaseDC(page, dc);
      }
      return FALSE;
    default: return FALSE;
  }
}

TEST(PaintedSheet, OpenedDrawnAndClosedManyTimesLeavesNothingBehind) {
  const std::string path = USER_TEST_RESOURCES;
  HMODULE resources = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
  ASSERT_NE(resources, nullptr);
  PROPSHEETPAGEW pages[3];
  const WORD templates[3] = {320, 300, 330};
  for (int i = 0; i < 3; ++i) {
    pages[i] = PROPSHEETPAGEW{sizeof(PROPSHEETPAGEW), PSP_DEFAULT, resources, MAKEINTRESOURCEW(templates[i]), nullptr,
                              nullptr, PaintingPageProc, 0, nullptr, nullptr};
  }
  PROPSHEETHEADERW header{sizeof header, PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW, nullptr, resources, nullptr,
                          u"Painted", 3, 0, {pages}, nullptr};
  auto counts = [] {
    return std::vector<std::size_t>{pxl::user::LiveWindowCount(), gdi::LiveGdiObjects(), gdi::LiveSurfaceDcs(),
                                    gdi::LiveMemoryDcs(), pxl::user::LivePictureCount(),
                                    pxl::commctrl::LivePageHandles(), pxl::commctrl::LiveTreeItems(),
                                    pxl::commctrl::LiveTooltipTools()};
  };
  // The first run makes what lives for the process (stock brushes, faces).
  for (int run = 0; run < 21; ++run) {
    const std::vector<std::size_t> before = counts();
    int drawn = 0;
    pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
      pxl::commctrl::SelectPage(frame, 2);
      HWND third = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
      EXPECT_TRUE(pxl::user::Hover(third, 331));
      EXPECT_NE(pxl::commctrl::ShownTip(), nullptr);
      EXPECT_TRUE(pxl::user::Choose(third, 337, 1));
      for (int k : {2, 1, 0}) {
        pxl::commctrl::SelectPage(frame, k);
        HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
        pxl::user::WindowPicture picture;
        std::string error;
        EXPECT_TRUE(pxl::user::DrawWindow(page, &picture, &error)) << error;
        drawn += picture.width > 0;
      }
      pxl::user::Choose(reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)), 321, 2);
      pxl::commctrl::PressButton(frame, run % 2 ? PSBTN_OK : PSBTN_CANCEL);
    });
    EXPECT_EQ(PropertySheetW(&header), run % 2 ? 1 : 0);
    EXPECT_EQ(drawn, 3);
    if (run > 0) {
      EXPECT_EQ(counts(), before) << "run " << run;
    }
  }
  FreeLibrary(resources);
}

}  // namespace
