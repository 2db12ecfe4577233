// The template picture tool, run as a person runs it.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <string>

#include "commctrl/commctrl.h"
#include "kernel/module.h"
#include "testing/state_dir.h"
#include "testing/tool_run.h"
#include "user/window_picture.h"
#include "user/winuser.h"

namespace {

using ::testing::HasSubstr;

using pxltest::ToolRun;

ToolRun Tool(const std::string& args) { return pxltest::RunTool(std::string(DIALOGPNG_PATH) + " " + args); }

INT_PTR ShowTemplateOnly(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

TEST(DialogPng, WritesATemplateOfTheResourceLibraryAsAPng) {
  pxltest::ScopedStateDir dir;
  const std::string output = dir.path() + "/page.png";
  ToolRun run = Tool("--template 101 --output " + output);
  ASSERT_EQ(run.status, 0) << run.out;
  pxl::user::WindowPicture png;
  ASSERT_TRUE(pxl::user::ReadWindowPng(output, &png));

  // The same page made here, on a frame of its size, paints the same pixels.
  const std::string library = std::string(PXL_BINARY_DIR) + "/lib/libpxlres.so";
  HMODULE module = LoadLibraryW(std::u16string(library.begin(), library.end()).c_str());
  ASSERT_NE(module, nullptr);
  InitCommonControls();
  HWND frame = CreateWindowExW(0, WC_STATIC, u"", WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  HWND page = CreateDialogParamW(module, MAKEINTRESOURCEW(101), frame, ShowTemplateOnly, 0);
  ASSERT_NE(page, nullptr);
  RECT r;
  GetWindowRect(page, &r);
  MoveWindow(frame, 0, 0, r.right, r.bottom, FALSE);
  ShowWindow(page, SW_SHOW);
  pxl::user::WindowPicture here;
  std::string error;
  ASSERT_TRUE(pxl::user::DrawWindow(page, &here, &error)) << error;
  EXPECT_EQ(png.width, r.right - r.left);
  EXPECT_EQ(png.height, r.bottom - r.top);
  EXPECT_EQ(png.rgb, here.rgb) << "the PNG is what the page paints";
  // And what it paints is a page: the face colour around white fields and
  // dark text.
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &png.rgb[(static_cast<size_t>(y) * png.width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  };
  EXPECT_EQ(at(1, 1), GetSysColor(COLOR_3DFACE));
  int white = 0, dark = 0;
  for (int y = 0; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      const COLORREF c = at(x, y);
      white += c == RGB(255, 255, 255);
      dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 150;
    }
  }
  EXPECT_GT(white, png.width * png.height / 10);
  EXPECT_GT(dark, 500);
  DestroyWindow(frame);
  FreeLibrary(module);

  ToolRun list = Tool("--list");
  EXPECT_EQ(list.status, 0);
  EXPECT_THAT(list.out, HasSubstr("101\n"));

  ToolRun missing = Tool("--template 4321 --output " + output);
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.out, HasSubstr("no dialog template 4321"));
  EXPECT_EQ(Tool("--template x --output " + output).status, 1);
  EXPECT_EQ(Tool("--template 101").status, 1);
}

TEST(DialogPng, ShowsTheTemplatesPicturesWhereTheyStand) {
  // The window system's test dialog of pictures: a bitmap static (red over
  // green) and an icon static (blue face).
  pxltest::ScopedStateDir dir;
  const std::string output = dir.path() + "/drawn.png";
  const std::string library = USER_TEST_RESOURCES;
  ToolRun run = Tool("--library " + library + " --template 400 --output " + output);
  ASSERT_EQ(run.status, 0) << run.out;
  pxl::user::WindowPicture png;
  ASSERT_TRUE(pxl::user::ReadWindowPng(output, &png));

  // Where the statics lie on the picture: the same template made here, its
  // frame of one pixel and caption of 20 around the client area.
  HMODULE module = LoadLibraryW(std::u16string(library.begin(), library.end()).c_str());
  ASSERT_NE(module, nullptr);
  HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(400), nullptr, ShowTemplateOnly, 0);
  ASSERT_NE(dialog, nullptr);
  auto at = [&](int id, int dx, int dy) {
    RECT d, c;
    GetWindowRect(dialog, &d);
    GetWindowRect(GetDlgItem(dialog, id), &c);
    const int x = c.left - d.left + 1 + dx, y = c.top - d.top + 21 + dy;
    const std::uint8_t* p = &png.rgb[(static_cast<size_t>(y) * png.width + x) * 3];
    return RGB(p[0], p[1], p[2]);
  };
  EXPECT_EQ(at(405, 0, 0), RGB(0xC0, 0, 0));
  EXPECT_EQ(at(405, 2, 2), RGB(0, 0xC0, 0));
  EXPECT_EQ(at(405, 8, 2), GetSysColor(COLOR_3DFACE)) << "right of the bitmap";
  EXPECT_EQ(at(406, 5, 5), RGB(0x33, 0x66, 0xCC));
  DestroyWindow(dialog);
  FreeLibrary(module);
}

}  // namespace
