// The window-system tests' fixture: the test resource library loaded, a
// clean message-box and dialog-script state, and a check that every window
// a test made is gone at its end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/module.h"
#include "user/resources.h"
#include "user/test_driver.h"
#include "user/window_picture.h"

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = USER_TEST_RESOURCES;
    resources_ = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(resources_, nullptr);
    windows_before_ = pxl::user::LiveWindowCount();
    pxl::user::ClearMessageBoxes();
    pxl::user::ClearDialogScripts();
  }
  void TearDown() override {
    pxl::user::ClearDialogScripts();
    EXPECT_EQ(pxl::user::LiveWindowCount(), windows_before_) << "a test left windows behind";
    FreeLibrary(resources_);
  }
  HINSTANCE resources_ = nullptr;
  std::size_t windows_before_ = 0;
};

// The WM_COMMAND notifications a dialog procedure received, as (id, code).
struct Notification {
  int id;
  int code;
  bool operator==(const Notification&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Notification& n) {
  return os << "{" << n.id << ", " << n.code << "}";
}

// A window's picture, drawn now.
inline pxl::user::WindowPicture DrawnPicture(HWND hwnd) {
  pxl::user::WindowPicture p;
  std::string error;
  EXPECT_TRUE(pxl::user::DrawWindow(hwnd, &p, &error)) << error;
  return p;
}
