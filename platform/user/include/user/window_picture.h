// A picture of a window and its children, as a person would see them: what
// the windows painted (the built-in controls paint every state truthfully;
// owner-drawn items, pictures and previews as their owners draw them), with
// the pop-ups the window's top-level window owns over it. Painting still
// owed is done first. A top-level window's picture has its frame and
// caption; a child window's is its own rectangle.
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

// A control may describe its contents as a grid: it answers
// kDescribeGridMessage (lParam a WindowGrid*) with 1 after filling column
// titles, widths in pixels and the rows' cell texts. (The picture shows what
// a control paints; the grid is what a test can read of a list view.)
inline constexpr UINT kDescribeGridMessage = WM_USER + 0x3F00;
struct WindowGrid {
  std::vector<std::u16string> titles;
  std::vector<int> widths;
  std::vector<std::vector<std::u16string>> rows;
};

// Draws the window (hidden children left out) into a picture; false for a
// window that is not there or has no size. Windows of another thread are
// shown as they last painted. A hidden window (or one in a hidden window:
// a page behind the one a sheet shows) is drawn as it would look shown in
// its place, and the windows shown there keep what they painted; it is
// sent the painting messages alone (nothing shows or activates it).
bool DrawWindow(HWND hwnd, WindowPicture* picture, std::string* error);
// Draws it and writes it as a PNG file.
bool WriteWindowPng(HWND hwnd, const std::string& path, std::string* error);
// Reads such a PNG back (8-bit RGB); false for any other file.
bool ReadWindowPng(const std::string& path, WindowPicture* picture);

}  // namespace pxl::user
