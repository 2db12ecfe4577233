// The templates of the image page, of the colour sheet's pages, of the
// TrueType and of the document monitor page, and of the device page's font
// substitution and custom size dialogs can be read: no control lies
// over another (a group box holds the controls inside it), and every text
// fits its control.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "kernel/module.h"
#include "user/resources.h"
#include "user/test_driver.h"

namespace imagetemplates {
namespace {

constexpr int kTemplates[] = {505, 506, 504, 502, 515, 512, 507, 513, 514};

INT_PTR TemplateProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

struct Control {
  HWND window;
  int id;
  RECT rect;  // in the page's client coordinates
  bool groupBox;
};

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Meet(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

class ImageTemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    std::string path = PXLRES_LIBRARY;
    module_ = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { FreeLibrary(module_); }

  // The controls the page shows (the page itself is not shown here).
  std::vector<Control> Controls(HWND page) {
    std::vector<Control> out;
    for (HWND child : pxl::user::Children(page)) {
      if ((GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) == 0) continue;
      RECT r{};
      GetWindowRect(child, &r);
      MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
      const DWORD style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
      const bool group = pxl::user::ClassName(child) == WC_BUTTON && (style & BS_TYPEMASK) == BS_GROUPBOX;
      out.push_back({child, GetDlgCtrlID(child), r, group});
    }
    return out;
  }
  // Makes each template's page in turn and hands it to `check`.
  void ForEachPage(const std::function<void(HWND page)>& check) {
    for (int id : kTemplates) {
      SCOPED_TRACE("template " + std::to_string(id));
      HWND parent = CreateWindowExW(0, WC_STATIC, u"", WS_VISIBLE, 0, 0, 600, 600, nullptr, nullptr, nullptr, nullptr);
      HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(static_cast<WORD>(id)), parent, TemplateProc, 0);
      EXPECT_NE(page, nullptr);
      if (page != nullptr) check(page);
      DestroyWindow(parent);
    }
  }
  HMODULE module_ = nullptr;
};

TEST_F(ImageTemplatesTest, NoControlLiesOverAnother) {
  ForEachPage([&](HWND page) {
    RECT client{};
    GetClientRect(page, &client);
    const std::vector<Control> controls = Controls(page);
    EXPECT_FALSE(controls.empty());
    for (size_t i = 0; i < controls.size(); ++i) {
      const Control& a = controls[i];
      EXPECT_TRUE(Inside(a.rect, client)) << "control " << a.id << " reaches past the page";
      for (size_t j = i + 1; j < controls.size(); ++j) {
        const Control& b = controls[j];
        if (!Meet(a.rect, b.rect)) continue;
        const bool held = (a.groupBox && Inside(b.rect, a.rect)) || (b.groupBox && Inside(a.rect, b.rect));
        EXPECT_TRUE(held) << "controls " << a.id << " and " << b.id << " lie over each other";
      }
    }
  });
}

TEST_F(ImageTemplatesTest, EveryTextFitsItsControl) {
  ForEachPage([&](HWND page) {
    for (const Control& c : Controls(page)) {
      const std::u16string cls = pxl::user::ClassName(c.window);
      if (cls != WC_STATIC && cls != WC_BUTTON) continue;
      std::u16string text = pxl::user::WindowText(c.window);
      std::u16string shown;
      for (char16_t ch : text)
        if (ch != u'&') shown.push_back(ch);
      if (shown.empty()) continue;
      const DWORD style = static_cast<DWORD>(GetWindowLongW(c.window, GWL_STYLE));
      const DWORD button = style & BS_TYPEMASK;
      // A check box's or radio button's box, and a group box's and a push
      // button's margins, take some of the width.
      const bool boxed = cls == WC_BUTTON && (button == BS_AUTOCHECKBOX || button == BS_CHECKBOX ||
                                              button == BS_AUTORADIOBUTTON || button == BS_RADIOBUTTON);
      const int margin = cls == WC_STATIC ? 0 : boxed ? 18 : 10;
      HDC dc = GetDC(c.window);
      // A control without a font of its own paints with the GUI font.
      HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(c.window, WM_GETFONT, 0, 0));
      HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
      SIZE size{};
      GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
      SelectObject(dc, old);
      ReleaseDC(c.window, dc);
      const LONG width = c.rect.right - c.rect.left - margin;
      // A static text of two lines or more may wrap.
      const LONG lines = cls == WC_STATIC ? (c.rect.bottom - c.rect.top) / (size.cy > 0 ? size.cy : 1) : 1;
      EXPECT_LE(size.cx, width * (lines > 0 ? lines : 1))
          << "the text of " << c.id << " (\"" << std::string(shown.begin(), shown.end()) << "\") is cut";
      EXPECT_LE(size.cy, c.rect.bottom - c.rect.top) << "the text of " << c.id << " is cut below";
    }
  });
}

}  // namespace
}  // namespace imagetemplates
