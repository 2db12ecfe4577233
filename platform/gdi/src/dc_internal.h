// The printer DC record the device-context files share: the enabled PDEV
// with its surface, the document state, and the drawing state.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "driver_loader.h"
#include "gdi/dc_text.h"
#include "gdi/engine_objects.h"
#include "gdi/engine_text.h"
#include "gdi/printer_port.h"
#include "gdi/region.h"
#include "gdi/screen.h"
#include "win/ddi.h"
#include "win/wingdi.h"

namespace gdi::detail {

// One enabled PDEV with its engine device and surface.
struct Pdev {
  HDEV hdev = nullptr;
  DHPDEV dhpdev = nullptr;
  HSURF hsurf = nullptr;
  GDIINFO gdiinfo{};
  DEVINFO devinfo{};
  HSURF patterns[HS_DDI_MAX] = {};
};

// A 2 x 3 affine transform: x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy.
struct Affine {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
};

// An engine brush kept for the logical brush (or pen) it was made from, so
// that the driver realizes a pattern once for the shapes that use it.
struct CachedBrush {
  unsigned long long serial = 0;  // of the logical object; 0: none
  COLORREF bkColor = 0;
  COLORREF textColor = 0;
  BRUSHOBJ* brush = nullptr;
};

// The engine objects a printer DC's text calls keep from one call to the
// next while what they were made from stays: the clip (the DC's clip region
// or, without one, the whole surface) and the solid brushes of the text and
// background colours.
struct TextObjects {
  CLIPOBJ* clip = nullptr;
  bool wholeSurface = false;
  Region region;
  RECTL surface{};
  struct Solid {
    ULONG colour = 0;
    SURFOBJ* target = nullptr;
    BRUSHOBJ* brush = nullptr;
  } fore, back;
};

struct DrawState {
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  POINT position{};  // logical
  int polyFillMode = ALTERNATE;
  int rop2 = R2_COPYPEN;
  int bkMode = OPAQUE;
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF textColor = RGB(0, 0, 0);
  FLOAT miterLimit = 10.0f;
  int mapMode = MM_TEXT;
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};
  POINT windowOrg{};
  POINT viewportOrg{};
  int graphicsMode = GM_COMPATIBLE;
  Affine world;
  std::optional<Region> clip;  // device pixels; none: the whole surface
  bool inPath = false;    // between BeginPath and EndPath
  int stretchMode = BLACKONWHITE;
  bool pathDone = false;  // EndPath gave a path to use
  PathSpec path;          // device 28.4
  CachedBrush fillBrush;
  CachedBrush penBrush;
  // Text: the selected font, alignment, and the engine font made for it at
  // the DC's transform (remade when either changes).
  HFONT font = nullptr;
  UINT textAlign = 0;
  FONTOBJ* fontObject = nullptr;
  unsigned long long fontSerial = 0;
  double fontScale = 0;
  HPALETTE palette = nullptr;  // null: the default palette
  POINT brushOrg{};            // device pixels
  int charExtra = 0;           // logical units
  TextObjects textObjects;
};

// Frees the engine brushes and font the DC keeps (at a reset, whose new
// PDEV must realize them anew, and when the DC goes).
void ReleaseDrawState(DrawState& state);
void ReleaseTextState(DrawState& state);
void ReleaseTextObjects(TextObjects& kept);

// The faces a printer DC's document has used: each family and style looked
// up once and each font file opened once, however often the document
// selects them; let go when the document ends and with the DC.
struct FaceCache {
  std::map<std::tuple<std::u16string, bool, bool>, FaceFile> found;
  std::map<std::pair<std::string, int>, FaceRef> opened;
  void Clear() {
    found.clear();
    opened.clear();
  }
};

struct Dc {
  PrinterPort* port = nullptr;
  HANDLE printer = nullptr;
  Driver* driver = nullptr;
  std::u16string device;
  std::u16string log_address;
  Pdev pdev;
  DWORD job = 0;
  bool doc_started = false;
  bool page_open = false;
  DrawState draw;
  std::vector<DrawState> saved;  // SaveDC
  FaceCache faces;
};
// Lets the document's faces go: the cache and the engine font made for the
// selected font (made again at the next text).
void ReleaseDocumentFaces(Dc& dc);

// The DC of a handle, or null with ERROR_INVALID_HANDLE.
Dc* FindDc(HDC hdc);

// The device surface, locked for one driver call.
class LockedSurface {
 public:
  explicit LockedSurface(const Pdev& pdev);
  ~LockedSurface();
  LockedSurface(const LockedSurface&) = delete;
  LockedSurface& operator=(const LockedSurface&) = delete;
  SURFOBJ* get() const { return so_; }

 private:
  SURFOBJ* so_;
};

struct Dc;
Affine DeviceTransformOf(const DrawState& s);
// The DC's drawing state, with its pen and brush set to the stock ones at
// first use; any DC. Null for an unknown handle.
DrawState* AnyDrawState(HDC hdc);
RECTL SurfaceRectOf(const Dc& dc);
Region ClipOf(const Dc& dc);

struct RasterFont;  // screen/raster_text.cpp

// A DC that draws through the raster: a memory DC (onto the bitmap selected
// into it, the stock one-pixel monochrome bitmap at first, as GDI gives) or
// a surface DC (onto a window's pixels, within its visible part).
struct RasterDc {
  DrawState draw;
  HBITMAP bitmap = nullptr;  // memory DCs
  SurfacePtr surface;        // surface DCs
  POINT origin{};            // of device (0, 0) on the surface
  Region visible;            // surface DCs: device coordinates
  std::optional<Region> limit;
  std::vector<DrawState> saved;
  std::shared_ptr<RasterFont> font;  // the selected font made for the DC's scale
  bool IsSurface() const { return surface != nullptr; }
};
// The raster DC of a handle, or null (the last error is left alone).
RasterDc* FindRasterDc(HDC hdc);
// SelectObject on a raster DC: a bitmap (memory DCs), brush, pen, font or
// region.
HGDIOBJ SelectIntoRasterDc(RasterDc& dc, HGDIOBJ h);
// Ends a memory DC; false when the handle is not one.
bool DeleteMemoryDc(HDC hdc);

// Any DC: a printer's or a raster one, with its drawing state (its pen and
// brush set to the stock ones at first use).
struct AnyDc {
  Dc* printer = nullptr;
  RasterDc* raster = nullptr;
  DrawState* state = nullptr;
  explicit operator bool() const { return state != nullptr; }
};
// An empty AnyDc (with ERROR_INVALID_HANDLE) for an unknown handle.
AnyDc FindAnyDc(HDC hdc);
// What the DC draws on when no clip region is selected, in device pixels:
// the printer's surface, the memory DC's bitmap, the window's visible part.
Region DrawableOf(const AnyDc& dc);

// Bit-block transfers shared by the DIB calls and the memory-DC blits.
// The destination rectangle in device pixels (its corners as given, so a
// mirrored rectangle stays mirrored).
RECTL DeviceRectOf(const DrawState& s, int x, int y, int w, int h);
bool ValidDibHeader(const BITMAPINFO* bmi);

// The engine objects of one blit, freed with it.
struct BlitObjects {
  XLATEOBJ* xlate = nullptr;
  HSURF bitmap = nullptr;
  SURFOBJ* src = nullptr;
  HSURF maskBitmap = nullptr;
  SURFOBJ* mask = nullptr;
  CLIPOBJ* clip = nullptr;
  BlitObjects() = default;
  BlitObjects(const BlitObjects&) = delete;
  BlitObjects& operator=(const BlitObjects&) = delete;
  ~BlitObjects();
};
// An engine bitmap over a DIB's bits (no copy) and the translation of its
// colour table or pixel layout into `objects`; false (ERROR_INVALID_PARAMETER)
// for a header the engine does not take.
bool MakeDibSource(const BITMAPINFO* bmi, const void* bits, BlitObjects* objects);

// One blit to the printer's surface, to the driver as GDI calls it: no
// source: DrvBitBlt; a source of the destination's size (not mirrored) when
// `sameSizeBitBlt`: DrvBitBlt with the source point; else DrvStretchBlt for
// a plain copy and DrvStretchBltROP for any other ROP4 (and for a mask).
struct BlitRequest {
  RECTL dest{};
  SURFOBJ* src = nullptr;
  XLATEOBJ* xlate = nullptr;
  RECTL srcRect{};  // the source's device rectangle, corners as given
  ROP4 rop4 = 0xCCCC;
  SURFOBJ* mask = nullptr;
  POINTL maskPoint{};
  CLIPOBJ* clip = nullptr;
  bool sameSizeBitBlt = false;
};
BOOL DeviceBlit(Dc& dc, const BlitRequest& blit);

}  // namespace gdi::detail
