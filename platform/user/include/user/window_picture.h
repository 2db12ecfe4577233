// A picture of a window and its children, as a person would see them: the
// frames of the controls, check and radio marks, list and combo contents,
// edit text and its selection, in FreeType text. It shows every control's
// state truthfully; it does not try to look like any particular desktop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "user/winuser.h"

namespace pxl::user {

struct WindowPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // rows top-down, 3 bytes a pixel
};

// A control of a class the window system does not draw itself may describe
// its contents as a grid: it answers kDescribeGridMessage (lParam a
// WindowGrid*) with 1 after filling column titles, widths in pixels and the
// rows' cell texts; the picture then shows a header and the rows.
inline constexpr UINT kDescribeGridMessage = WM_USER + 0x3F00;
struct WindowGrid {
  std::vector<std::u16string> titles;
  std::vector<int> widths;
  std::vector<std::vector<std::u16string>> rows;
};

// Draws the window (hidden children left out) into a picture; false for a
// window that is not there or has no size.
bool DrawWindow(HWND hwnd, WindowPicture* picture, std::string* error);
// Draws it and writes it as a PNG file.
bool WriteWindowPng(HWND hwnd, const std::string& path, std::string* error);

}  // namespace pxl::user
