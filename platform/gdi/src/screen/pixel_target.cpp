// The 32-bit view a raster DC draws on, its clip, and the DC's colours as
// the raster draws them.
#include <algorithm>

#include "screen/raster.h"

namespace gdi::detail {

// Falls back to the stock palette when none is selected or the handle is stale, and to an empty
// list when the stock one is not found either.
std::vector<ULONG> PaletteColours(HPALETTE palette) {
  const GdiObject* p = palette ? FindObject(palette, ObjectKind::kPalette) : nullptr;
  if (p == nullptr) p = FindObject(StockPalette(), ObjectKind::kPalette);
  return p ? p->palette : std::vector<ULONG>{};
}

ULONG ResolveColour(const DrawState& s, COLORREF c, bool mono) {
  ULONG rgb = DeviceColor(c);
  // A top byte of 1 marks a palette index in the low 16 bits; an index out of range takes entry 0,
  // and an empty palette gives black.
  if ((c >> 24) == 1) {
    const std::vector<ULONG> colours = PaletteColours(s.palette);
    const size_t i = c & 0xFFFF;
    rgb = i < colours.size() ? colours[i] : colours.empty() ? 0 : colours[0];
  }
  if (!mono) return rgb;
  // The weights add up to 256: pure green gives 255 * 151 >> 8 = 150, which is at least 128 and so
  // becomes white.
  const ULONG gray = (((rgb >> 16) & 0xFF) * 77 + ((rgb >> 8) & 0xFF) * 151 + (rgb & 0xFF) * 28) >> 8;
  return gray >= 128 ? 0xFFFFFF : 0;
}

Region RasterClip(RasterDc& dc) {
  AnyDc any;
  any.raster = &dc;
  any.state = &dc.draw;
  Region r = DrawableOf(any);
  // The result is the drawable area cut by the DC's clip and then by its limit, in device
  // coordinates.
  if (dc.draw.clip) r = Region::Combine(r, *dc.draw.clip, Region::Op::kAnd);
  if (dc.limit) r = Region::Combine(r, *dc.limit, Region::Op::kAnd);
  return r;
}

PixelTarget::PixelTarget(RasterDc& dc) {
  if (dc.IsSurface()) {
    Surface& s = *dc.surface;
    width_ = stride_ = s.width();
    height_ = s.height();
    origin_ = dc.origin;
    if (width_ > 0 && height_ > 0) pixels_ = s.pixels();
  } else {
    GdiObject* object = FindObject(dc.bitmap, ObjectKind::kBitmap);
    if (object == nullptr) return;
    LogicalBitmap& bm = object->bitmap;
    width_ = stride_ = bm.width;
    height_ = bm.height;
    mono_ = bm.bitCount == 1 && bm.colors.empty();
    // Only a 32-bit top-down bitmap is drawn on in place; every other format goes through work_.
    if (bm.bitCount == 32 && !bm.bottomUp) {
      pixels_ = reinterpret_cast<std::uint32_t*>(bm.bits.data());
    } else {
      // Drawn on as a copy; what changed goes back in the bitmap's format.
      bitmap_ = &bm;
      palette_ = PaletteOf(bm);
      work_.resize(static_cast<size_t>(width_) * height_);
      for (LONG y = 0; y < height_; ++y) {
        for (LONG x = 0; x < width_; ++x) work_[static_cast<size_t>(y) * width_ + x] = ColourAt(bm, palette_, x, y);
      }
      // The untouched copy lets the destructor write back only the pixels that changed.
      original_ = work_;
      pixels_ = work_.data();
    }
  }
  if (pixels_ == nullptr) return;
  // The clip moves by the origin into pixel coordinates and is cut to the buffer.
  clip_ = Region::Combine(RasterClip(dc).Offset(origin_.x, origin_.y), Region::FromRect(0, 0, width_, height_),
                          Region::Op::kAnd);
}

// The cairo context goes first and the surface is flushed, so all drawing is in the pixels before
// they are written back.
PixelTarget::~PixelTarget() {
  if (cairo_) cairo_destroy(cairo_);
  if (surface_) {
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
  }
  if (bitmap_ == nullptr) return;
  for (LONG y = 0; y < height_; ++y) {
    for (LONG x = 0; x < width_; ++x) {
      const size_t i = static_cast<size_t>(y) * width_ + x;
      // Only the low 24 bits are compared; a change in the top byte alone is not written back.
      if ((work_[i] ^ original_[i]) & 0xFFFFFF) StoreColour(*bitmap_, palette_, x, y, work_[i] & 0xFFFFFF);
    }
  }
}

cairo_t* PixelTarget::Cairo() {
  // Created once, on first use; stays null when there are no pixels.
  if (cairo_ || !pixels_) return cairo_;
  surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_), CAIRO_FORMAT_RGB24,
                                                 width_, height_, stride_ * 4);
  cairo_ = cairo_create(surface_);
  for (const RECTL& r : clip_.rects()) cairo_rectangle(cairo_, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cairo_);
  // The clip is set in pixel coordinates before the translation, so drawing in device coordinates
  // lands offset by the origin.
  cairo_translate(cairo_, origin_.x, origin_.y);
  cairo_set_antialias(cairo_, CAIRO_ANTIALIAS_NONE);
  return cairo_;
}

}  // namespace gdi::detail
