// The picture of a window: what the windows painted on the surface of its
// top-level window (after a paint of everything still to paint), with the
// pop-ups that window owns over it, and the picture written as a PNG.
#include "user/window_picture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

#include "window_state.h"

namespace pxl::user {

bool DrawWindow(HWND hwnd, WindowPicture* picture, std::string* error) {
  auto w = Find(hwnd);
  if (!w) {
    if (error) *error = "no such window";
    return false;
  }
  auto top = TopLevelOf(w);
  if (!top) {
    if (error) *error = "the window is not in a window tree";
    return false;
  }
  const bool whole = w == top;
  const NonClient nc = NonClientOf(*w);
  const int width = w->rect.right - w->rect.left + nc.left + nc.right;
  const int height = w->rect.bottom - w->rect.top + nc.top + nc.bottom;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    if (error) *error = "the window has no size to draw";
    return false;
  }
  // A hidden window (a page behind the one shown) is painted on a surface
  // of its own, as it would look shown, without the pop-ups of the window
  // shown in its place.
  const bool hidden = !IsWindowVisible(hwnd);
  gdi::SurfacePtr own;
  if (hidden) {
    const gdi::SurfacePtr shared = SurfaceOf(top);
    own = std::make_shared<gdi::Surface>(shared->width(), shared->height());
    PaintHidden(hwnd, own);
  } else {
    PaintTree(hwnd);
  }
  // The picture's top-left on the screen, and on the top-level surface.
  POINT screen{0, 0};
  ClientToScreen(hwnd, &screen);
  screen.x -= nc.left;
  screen.y -= nc.top;
  const POINT at = whole ? POINT{0, 0} : OriginOnSurface(w, false);
  picture->width = width;
  picture->height = height;
  picture->rgb.assign(static_cast<size_t>(width) * height * 3, 0xFF);
  auto copy = [&](gdi::Surface& s, int fromX, int fromY) {
    // Surface pixel (fromX + x, fromY + y) to picture pixel (x, y).
    const int x0 = std::max(0, -fromX), y0 = std::max(0, -fromY);
    const int x1 = std::min(width, s.width() - fromX), y1 = std::min(height, s.height() - fromY);
    if (x0 >= x1 || y0 >= y1) return;
    const std::uint32_t* pixels = s.pixels();
    for (int y = y0; y < y1; ++y) {
      const std::uint32_t* row = pixels + static_cast<size_t>(y + fromY) * s.width();
      std::uint8_t* out = &picture->rgb[(static_cast<size_t>(y) * width) * 3];
      for (int x = x0; x < x1; ++x) {
        const std::uint32_t c = row[x + fromX];
        out[3 * x] = static_cast<std::uint8_t>(c >> 16);
        out[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
        out[3 * x + 2] = static_cast<std::uint8_t>(c);
      }
    }
  };
  if (hidden) {
    copy(*own, at.x, at.y);
    return true;
  }
  copy(*SurfaceOf(top), at.x, at.y);
  for (const auto& popup : OwnedPopups(top)) {
    const NonClient pnc = NonClientOf(*popup);
    const int left = popup->rect.left - pnc.left, upper = popup->rect.top - pnc.top;
    copy(*SurfaceOf(popup), screen.x - left, screen.y - upper);
  }
  return true;
}

namespace {

// libpng reports errors by longjmp: nothing set before the jump is changed after it.
bool WritePng(std::FILE* file, const WindowPicture& picture) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < picture.height; ++y)
    png_write_row(png, picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteWindowPng(HWND hwnd, const std::string& path, std::string* error) {
  WindowPicture picture;
  if (!DrawWindow(hwnd, &picture, error)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  bool ok = WritePng(file, picture);
  if (std::fclose(file) != 0) ok = false;
  if (!ok && error) *error = "cannot write " + path;
  return ok;
}

namespace {

bool ReadPng(std::FILE* file, WindowPicture* picture) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8 ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || width == 0 || height == 0 || width > 8192 ||
      height > 8192) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  picture->width = static_cast<int>(width);
  picture->height = static_cast<int>(height);
  picture->rgb.assign(static_cast<size_t>(width) * height * 3, 0);
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, picture->rgb.data() + static_cast<size_t>(y) * width * 3, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool ReadWindowPng(const std::string& path, WindowPicture* picture) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  WindowPicture read;
  const bool ok = ReadPng(file, &read);
  std::fclose(file);
  if (ok) *picture = std::move(read);
  return ok;
}

}  // namespace pxl::user
