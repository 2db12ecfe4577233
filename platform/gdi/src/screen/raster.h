// The raster under the screen and memory DCs: a 32-bit view of what a DC
// draws on, the cairo context over it, and the drawing, blit and text calls
// the front end routes to it for every DC that is not a printer's.
#pragma once

#include "screen/cairo_calls.h"

#include <cstdint>
#include <string>
#include <vector>

#include "dc_internal.h"
#include "dc_objects.h"
#include "screen/bitmap_pixels.h"
#include "win/font_enum.h"

namespace gdi::detail {

// A colour of the DC as the raster draws it: palette indices through the
// selected palette, and black or white on a monochrome target.
ULONG ResolveColour(const DrawState& s, COLORREF c, bool mono);
std::vector<ULONG> PaletteColours(HPALETTE palette);  // null: the default palette

// The pixels a raster DC draws on, as 32-bit 0x00RRGGBB rows: the surface
// or a 32-bit top-down bitmap itself, any other bitmap as a copy whose
// changed pixels go back into the bitmap's format when the view ends.
class PixelTarget {
 public:
  explicit PixelTarget(RasterDc& dc);
  ~PixelTarget();
  PixelTarget(const PixelTarget&) = delete;
  PixelTarget& operator=(const PixelTarget&) = delete;

  bool ok() const { return pixels_ != nullptr; }
  std::uint32_t* pixels() const { return pixels_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return stride_; }  // in pixels
  std::uint32_t& At(int x, int y) { return pixels_[static_cast<size_t>(y) * stride_ + x]; }
  // Where device (0, 0) of the DC lies in the view.
  POINT origin() const { return origin_; }
  // The view's pixels the DC may change.
  const Region& clip() const { return clip_; }
  bool mono() const { return mono_; }
  // A context over the view: clipped, with the DC's device coordinates as
  // its user space. Owned by the view.
  cairo_t* Cairo();

 private:
  std::uint32_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0, stride_ = 0;
  POINT origin_{};
  Region clip_;
  bool mono_ = false;
  LogicalBitmap* bitmap_ = nullptr;  // a bitmap drawn on as a copy
  std::vector<std::uint32_t> work_, original_;
  std::vector<ULONG> palette_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cairo_ = nullptr;
};

// A brush as pixels (0xAARRGGBB, alpha 0 where a hatch's background is
// not drawn) laid from the brush origin (device pixels).
struct BrushPixels {
  int w = 1, h = 1;
  std::vector<std::uint32_t> px{0xFF000000u};
  POINT org{};
  std::uint32_t At(int x, int y) const {
    if (w == 1 && h == 1) return px[0];
    const int u = ((x - org.x) % w + w) % w, v = ((y - org.y) % h + h) % h;
    return px[static_cast<size_t>(v) * w + u];
  }
};
// False for a null brush.
bool PixelsOfBrush(const LogicalBrush& b, const DrawState& s, bool mono, bool transparentBack, BrushPixels* out);
BrushPixels HatchPixels(int hatch, ULONG colour, const DrawState& s, bool mono, bool transparentBack);
// The brush pixels as a cairo source (repeated, unfiltered); a colour.
cairo_pattern_t* PatternOf(const BrushPixels& b);
cairo_pattern_t* SolidPattern(ULONG rgb);

// The region the DC draws on in its own device coordinates, clip and all.
Region RasterClip(RasterDc& dc);

// Lines, shapes and fills: the path (device 28.4) stroked with the DC's pen
// and, when `fill`, filled with its brush, under its ROP2.
BOOL RasterDrawPath(RasterDc& dc, const PathSpec& spec, bool stroke, bool fill);

// Where a blit reads its source: a bitmap, a caller's DIB or a surface.
struct BlitSource {
  const LogicalBitmap* bitmap = nullptr;
  const DibReader* dib = nullptr;
  Surface* surface = nullptr;
  COLORREF bkColor = RGB(255, 255, 255);  // the source DC's: colour to monochrome
  int width = 0, height = 0;
};
struct RasterBlitArgs {
  RECTL dest{};  // device pixels, corners as given (a mirrored blit stays mirrored)
  RECTL src{};   // source pixels from its top, corners as given
  const BlitSource* source = nullptr;  // none for ROPs that do not read it
  const LogicalBitmap* mask = nullptr;
  POINTL maskPoint{};
  ROP4 rop4 = 0xCCCC;
};
BOOL RasterBlit(RasterDc& dc, const RasterBlitArgs& args);

// Text.
BOOL RasterTextOut(RasterDc& dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT c, const INT* dx);
// The extent of the text; when `fit`, how many characters fit in
// maxExtent; when `dx`, the extent of each prefix (logical units).
BOOL RasterTextExtent(RasterDc& dc, LPCWSTR text, int c, int maxExtent, int* fit, int* dx, SIZE* size);
BOOL RasterTextMetrics(RasterDc& dc, TEXTMETRICW* tm);
// The family of the face the font drew in.
bool RasterTextFace(RasterDc& dc, std::u16string* family);

}  // namespace gdi::detail
