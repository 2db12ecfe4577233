// Raster device contexts: memory DCs over a selected bitmap and surface DCs
// over a window's pixels, the objects selected into them, and what any DC
// (a printer's too) is found as.
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include "dc_internal.h"
#include "dc_objects.h"
#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "gdi/screen.h"
#include "handle_table.h"
#include "kernel/last_error.h"
#include "screen/raster.h"
#include "win/errors.h"

namespace gdi {

// Allocates on first use, every pixel white (0xFFFFFF), width * height in size. A surface with a
// zero or negative size keeps an empty buffer.
std::uint32_t* Surface::pixels() {
  if (pixels_.empty() && width_ > 0 && height_ > 0) pixels_.assign(static_cast<size_t>(width_) * height_, 0xFFFFFF);
  return pixels_.data();
}

namespace detail {
namespace {

// Memory and surface DCs share this one table. g_surfaceDcs counts the surface ones, and
// LiveMemoryDcs relies on that count staying in step with the table.
auto& RasterDcs() { return ApplicationTableOf<RasterDc>(); }
std::atomic<std::size_t> g_surfaceDcs{0};

// Fills a null pen or brush lazily with the stock one, so code that reaches a DrawState through
// FindAnyDc or SelectIntoRasterDc sees neither as null.
void WithStockObjects(DrawState& s) {
  if (s.pen == nullptr) s.pen = static_cast<HPEN>(StockPen());
  if (s.brush == nullptr) s.brush = static_cast<HBRUSH>(StockBrush());
}

// The selected bitmap's full extent from (0, 0); an empty region if the DC's bitmap handle is not
// a bitmap.
Region BitmapRegion(const RasterDc& dc) {
  const GdiObject* bm = FindObject(dc.bitmap, ObjectKind::kBitmap);
  return bm ? Region::FromRect(0, 0, bm->bitmap.width, bm->bitmap.height) : Region{};
}

}  // namespace

RasterDc* FindRasterDc(HDC hdc) { return hdc ? RasterDcs().Find(hdc) : nullptr; }

// Raster DCs are looked up before printer DCs. For an unknown handle, every pointer stays null and
// no stock objects are filled in.
AnyDc FindAnyDc(HDC hdc) {
  AnyDc out;
  if ((out.raster = FindRasterDc(hdc)) != nullptr) {
    out.state = &out.raster->draw;
  } else if ((out.printer = FindDc(hdc)) != nullptr) {
    out.state = &out.printer->draw;
  } else {
    return out;
  }
  WithStockObjects(*out.state);
  return out;
}

DrawState* AnyDrawState(HDC hdc) { return FindAnyDc(hdc).state; }

// Expects an AnyDc found through FindAnyDc: when `raster` is null, `printer` is dereferenced.
Region DrawableOf(const AnyDc& dc) {
  if (dc.raster) return dc.raster->IsSurface() ? dc.raster->visible : BitmapRegion(*dc.raster);
  const RECTL s = SurfaceRectOf(*dc.printer);
  return Region::FromRect(s.left, s.top, s.right, s.bottom);
}

// Surface DCs are refused here, so g_surfaceDcs is only changed by DeleteSurfaceDc.
bool DeleteMemoryDc(HDC hdc) {
  RasterDc* dc = FindRasterDc(hdc);
  if (dc == nullptr || dc->IsSurface()) return false;
  std::unique_ptr<RasterDc> m = RasterDcs().Remove(hdc);
  // The bitmap it held may be deleted now.
  if (GdiObject* held = FindObject(m->bitmap, ObjectKind::kBitmap)) held->bitmap.selected = false;
  return true;
}

// Returns the handle previously selected of the same kind. Bitmaps go only into memory DCs;
// selecting one into a surface DC falls through to ERROR_INVALID_PARAMETER.
HGDIOBJ SelectIntoRasterDc(RasterDc& dc, HGDIOBJ h) {
  GdiObject* object = FindObject(h);
  if (object == nullptr) return nullptr;
  DrawState& s = dc.draw;
  WithStockObjects(s);
  switch (object->kind) {
    case ObjectKind::kBitmap: {
      if (dc.IsSurface()) break;
      // A bitmap is selected into one DC at a time (the stock one into any).
      if (object->bitmap.selected && h != dc.bitmap && !object->stock) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // The old bitmap's flag is cleared before the new one is set. Reselecting the DC's own
      // bitmap therefore ends with it still marked as selected.
      if (GdiObject* old = FindObject(dc.bitmap, ObjectKind::kBitmap)) old->bitmap.selected = false;
      object->bitmap.selected = !object->stock;
      // A new bitmap is drawn on whole, with no clip left from the old one.
      s.clip.reset();
      return std::exchange(dc.bitmap, static_cast<HBITMAP>(h));
    }
    case ObjectKind::kBrush: return std::exchange(s.brush, static_cast<HBRUSH>(h));
    case ObjectKind::kPen: return std::exchange(s.pen, static_cast<HPEN>(h));
    case ObjectKind::kFont:
      // Defaulted first, so the handle handed back is the stock font rather than null.
      if (s.font == nullptr) s.font = static_cast<HFONT>(StockFont());
      return std::exchange(s.font, static_cast<HFONT>(h));
    case ObjectKind::kRegion: {
      // The reported complexity is that of RasterClip's result, not of the region alone. For
      // example, a region lying wholly outside the bitmap gives NULLREGION.
      s.clip = object->region;
      const Region r = RasterClip(dc);
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r.empty() ? NULLREGION
                                                             : r.size() == 1 ? SIMPLEREGION
                                                                             : COMPLEXREGION));
    }
    default: break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

}  // namespace detail

HDC CreateSurfaceDc(SurfacePtr surface, POINT origin, const Region& visible) {
  if (!surface) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = std::make_unique<detail::RasterDc>();
  dc->surface = std::move(surface);
  dc->origin = origin;
  dc->visible = visible;
  dc->draw.font = static_cast<HFONT>(detail::StockFont());
  ++detail::g_surfaceDcs;
  return detail::RasterDcs().Add<HDC>(std::move(dc));
}

// Only surface DCs take a limit; memory DCs and unknown handles return false.
bool LimitSurfaceDc(HDC hdc, const Region& limit) {
  detail::RasterDc* dc = detail::FindRasterDc(hdc);
  if (dc == nullptr || !dc->IsSurface()) return false;
  dc->limit = limit;
  return true;
}

// Decrements the counter only after the handle is known to be a surface DC.
bool DeleteSurfaceDc(HDC hdc) {
  detail::RasterDc* dc = detail::FindRasterDc(hdc);
  if (dc == nullptr || !dc->IsSurface()) return false;
  detail::RasterDcs().Remove(hdc);
  --detail::g_surfaceDcs;
  return true;
}

bool IsSurfaceDc(HDC hdc) {
  detail::RasterDc* dc = detail::FindRasterDc(hdc);
  return dc && dc->IsSurface();
}

std::size_t LiveSurfaceDcs() { return detail::g_surfaceDcs; }
std::size_t LiveMemoryDcs() { return detail::RasterDcs().size() - detail::g_surfaceDcs; }

bool RegionOfHandle(HRGN hrgn, Region* out) {
  const detail::GdiObject* r = detail::FindObject(hrgn, detail::ObjectKind::kRegion);
  if (r == nullptr || out == nullptr) return false;
  *out = r->region;
  return true;
}

bool SetRegionOfHandle(HRGN hrgn, const Region& region) {
  detail::GdiObject* r = detail::FindObject(hrgn, detail::ObjectKind::kRegion);
  if (r == nullptr) return false;
  r->region = region;
  return true;
}

// Caches one stock brush per colour, so asking twice for a colour returns the same handle. The map
// is never freed. The lock makes a concurrent lookup and creation of the same colour produce a
// single brush.
HBRUSH StockSolidBrush(COLORREF color) {
  static std::mutex lock;
  static auto* made = new std::map<COLORREF, HBRUSH>;
  std::lock_guard guard(lock);
  auto it = made->find(color);
  if (it != made->end()) return it->second;
  auto object = std::make_unique<detail::GdiObject>();
  object->kind = detail::ObjectKind::kBrush;
  object->brush.style = BS_SOLID;
  object->brush.color = color;
  HBRUSH brush = static_cast<HBRUSH>(detail::AddStockObject(std::move(object)));
  (*made)[color] = brush;
  return brush;
}

// The key is the face name (up to LF_FACESIZE characters, stopping at the first NUL), the height
// and the weight. Fonts that differ only in other LOGFONT fields, such as italic, share the first
// handle made.
HFONT StockFontOf(const LOGFONTW& lf) {
  static std::mutex lock;
  static auto* made = new std::map<std::tuple<std::u16string, LONG, LONG>, HFONT>;
  std::u16string face;
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) face.push_back(char16_t(lf.lfFaceName[i]));
  const auto key = std::make_tuple(face, lf.lfHeight, lf.lfWeight);
  std::lock_guard guard(lock);
  auto it = made->find(key);
  if (it != made->end()) return it->second;
  auto object = std::make_unique<detail::GdiObject>();
  object->kind = detail::ObjectKind::kFont;
  object->font = lf;
  HFONT font = static_cast<HFONT>(detail::AddStockObject(std::move(object)));
  (*made)[key] = font;
  return font;
}

}  // namespace gdi

// A null hdc is accepted; a non-null one must name a raster or printer DC. The new memory DC
// starts with the stock bitmap and stock font; its pen and brush are filled in later by
// WithStockObjects.
HDC CreateCompatibleDC(HDC hdc) {
  if (hdc && !gdi::detail::FindAnyDc(hdc)) return nullptr;
  auto m = std::make_unique<gdi::detail::RasterDc>();
  m->bitmap = static_cast<HBITMAP>(gdi::detail::StockBitmap());
  m->draw.font = static_cast<HFONT>(gdi::detail::StockFont());
  return gdi::detail::RasterDcs().Add<HDC>(std::move(m));
}
