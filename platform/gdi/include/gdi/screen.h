// The screen side of the graphics stand-in: a stated screen of 96 dots an
// inch and 32 bits a pixel, the surfaces that hold the pixels of windows,
// and the device contexts that draw into them. Every device context that is
// not a printer's (a window's, a memory DC, the screen's) draws through one
// rasteriser (cairo over pixman, with FreeType faces) with GDI's rules on
// top: the same pens, brushes, mapping, clipping, raster operations and
// fonts the printer front end takes. The window system makes the surfaces
// and the window DCs; applications reach them through GetDC and BeginPaint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gdi/region.h"
#include "win/wingdi.h"

namespace gdi {

inline constexpr int kScreenDpi = 96;
inline constexpr int kScreenBitsPixel = 32;
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 1024;

// The pixels of a picture, 0x00RRGGBB, rows top-down. They are made white
// when first asked for.
class Surface {
 public:
  Surface(int width, int height) : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0) {}
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t* pixels();
  std::uint32_t At(int x, int y) { return pixels()[static_cast<std::size_t>(y) * width_ + x]; }

 private:
  int width_;
  int height_;
  std::vector<std::uint32_t> pixels_;
};
using SurfacePtr = std::shared_ptr<Surface>;

// A device context drawing into `surface` with its device point (0, 0) at
// `origin` of the surface; it draws only within `visible` (its own device
// coordinates), as a window's DC draws only on the window's visible part.
HDC CreateSurfaceDc(SurfacePtr surface, POINT origin, const Region& visible);
// Narrows what a surface DC draws on to `limit` too (device coordinates):
// the update region of a paint.
bool LimitSurfaceDc(HDC hdc, const Region& limit);
// Ends a surface DC; false when the handle is not one.
bool DeleteSurfaceDc(HDC hdc);
bool IsSurfaceDc(HDC hdc);
// Surface DCs and memory DCs alive.
std::size_t LiveSurfaceDcs();
std::size_t LiveMemoryDcs();

// Region objects, for the window system's update regions.
bool RegionOfHandle(HRGN hrgn, Region* out);
bool SetRegionOfHandle(HRGN hrgn, const Region& region);

// A solid brush that lives for the process like the stock objects: never
// deleted, never counted (the system colour brushes). One per colour.
HBRUSH StockSolidBrush(COLORREF color);
// A font of the window system's own (a caption's) that lives for the
// process the same way. One per face, height and weight.
HFONT StockFontOf(const LOGFONTW& lf);

}  // namespace gdi
