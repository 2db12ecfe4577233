// Pens, brushes, bitmaps and regions of the front end, and the stock
// objects every DC starts with. Handles are the objects' addresses, checked
// against the live set; stock objects live for the process and cannot be
// deleted.
#include "dc_objects.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "gdi/engine_objects.h"
#include "handle_table.h"
#include "kernel/last_error.h"
#include "win/errors.h"

namespace gdi::detail {
namespace {

// The table every handle is looked up in; stock objects live in it too and are counted apart in
// g_stockCount so that LiveGdiObjects can leave them out.
auto& Objects() { return ApplicationTableOf<GdiObject>(); }
std::atomic<std::size_t> g_stockCount{0};

}  // namespace

// Each object gets the next value of one process-wide counter, pre-incremented, so serials start
// at 1 and 0 never names an object, which lets a cached brush or font use 0 for none.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object) {
  static std::atomic<unsigned long long> serial{0};
  object->serial = ++serial;
  return Objects().Add<HGDIOBJ>(std::move(object));
}

// The stock flag is set before the object enters the table, so DeleteObject already sees it and
// keeps the object.
HGDIOBJ AddStockObject(std::unique_ptr<GdiObject> object) {
  object->stock = true;
  ++g_stockCount;
  return AddObject(std::move(object));
}

namespace {
HGDIOBJ Add(std::unique_ptr<GdiObject> object, bool stock = false) {
  return stock ? AddStockObject(std::move(object)) : AddObject(std::move(object));
}
}  // namespace

HGDIOBJ MakeFont(const LOGFONTW& lf) {
  auto object = std::make_unique<GdiObject>();
  object->kind = ObjectKind::kFont;
  object->font = lf;
  return Add(std::move(object));
}

namespace {

HGDIOBJ MakePen(const LogicalPen& pen, bool stock = false) {
  auto object = std::make_unique<GdiObject>();
  object->kind = ObjectKind::kPen;
  object->pen = pen;
  return Add(std::move(object), stock);
}

// Colour and hatch default to 0 for styles that do not use them, such as BS_NULL and BS_PATTERN.
LogicalBrush BrushOf(UINT style, COLORREF color = 0, int hatch = 0) {
  LogicalBrush brush;
  brush.style = style;
  brush.color = color;
  brush.hatch = hatch;
  return brush;
}

HGDIOBJ MakeBrush(const LogicalBrush& brush, bool stock = false) {
  auto object = std::make_unique<GdiObject>();
  object->kind = ObjectKind::kBrush;
  object->brush = brush;
  return Add(std::move(object), stock);
}

HGDIOBJ MakeRegion(Region region) {
  auto object = std::make_unique<GdiObject>();
  object->kind = ObjectKind::kRegion;
  object->region = std::move(region);
  return Add(std::move(object));
}

// The LOGFONTW starts value-initialised, so every field not set here stays zero.
LOGFONTW FontOf(const std::u16string& face, LONG height) {
  LOGFONTW lf{};
  face.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), face.size());
  lf.lfHeight = height;
  lf.lfWeight = 400;
  return lf;
}

HGDIOBJ StockFontOf(const LOGFONTW& lf) {
  auto object = std::make_unique<GdiObject>();
  object->kind = ObjectKind::kFont;
  object->font = lf;
  return Add(std::move(object), true);
}

// The twenty static colours of a palette device.
constexpr ULONG kStaticColours[20] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
    0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Stock brushes and pens sit in objects at their GetStockObject index, 0 to NULL_PEN; the fonts,
// bitmap and palette have indices outside that range and get their own fields.
struct Stock {
  HGDIOBJ objects[NULL_PEN + 1] = {};
  HGDIOBJ font = nullptr;  // the device's default font: 12 points of the default face
  HGDIOBJ guiFont = nullptr;  // dialogs' font on the screen: 8 points (11 pixels) of it
  HGDIOBJ bitmap = nullptr;  // the one-pixel monochrome bitmap memory DCs start with
  HGDIOBJ palette = nullptr;
  Stock() {
    auto pixel = std::make_unique<GdiObject>();
    pixel->kind = ObjectKind::kBitmap;
    pixel->bitmap.width = pixel->bitmap.height = 1;
    // Four zero bytes are one row padded to 32 bits, which is what MakeBitmap's stride gives for a
    // width of 1 at any depth up to 32.
    pixel->bitmap.bits.assign(4, 0);
    bitmap = Add(std::move(pixel), true);
    font = StockFontOf(FontOf(u"DejaVu Sans", 0));
    guiFont = StockFontOf(FontOf(u"DejaVu Sans", -11));
    auto colours = std::make_unique<GdiObject>();
    colours->kind = ObjectKind::kPalette;
    colours->palette.assign(std::begin(kStaticColours), std::end(kStaticColours));
    // One zero flag for each of the twenty palette entries, kept the same length as palette.
    colours->paletteFlags.assign(20, 0);
    palette = Add(std::move(colours), true);
    const BYTE grays[] = {255, 192, 128, 64, 0};
    // grays is indexed by the stock constant itself, WHITE_BRUSH (0) through BLACK_BRUSH (4); for
    // example, LTGRAY_BRUSH (1) gets RGB(192, 192, 192).
    for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) {
      objects[i] = MakeBrush(BrushOf(BS_SOLID, RGB(grays[i], grays[i], grays[i])), true);
    }
    objects[NULL_BRUSH] = MakeBrush(BrushOf(BS_NULL), true);
    // One pen value is reused: white, then black, then the null style, which keeps the black
    // colour.
    LogicalPen pen;
    pen.brush.lbColor = RGB(255, 255, 255);
    objects[WHITE_PEN] = MakePen(pen, true);
    pen.brush.lbColor = 0;
    objects[BLACK_PEN] = MakePen(pen, true);
    pen.style = PS_NULL;
    objects[NULL_PEN] = MakePen(pen, true);
  }
};
Stock& Stocks() {
  // Made at the first call, which is when the stock objects enter the table; it is never deleted.
  static auto* stock = new Stock;  // lives for the process, as stock objects do
  return *stock;
}

HRGN AsRgn(HGDIOBJ h) { return static_cast<HRGN>(h); }

// An empty region is NULLREGION, one of size 1 is SIMPLEREGION, and any larger one is
// COMPLEXREGION.
int Kind(const Region& r) { return r.empty() ? NULLREGION : r.size() == 1 ? SIMPLEREGION : COMPLEXREGION; }

}  // namespace

// Only a handle missing from the table sets ERROR_INVALID_HANDLE.
GdiObject* FindObject(HGDIOBJ h) {
  GdiObject* object = Objects().Find(h);
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// A live handle of the wrong kind also gives null, but the last error is left as it was.
GdiObject* FindObject(HGDIOBJ h, ObjectKind kind) {
  GdiObject* object = FindObject(h);
  return object && object->kind == kind ? object : nullptr;
}

HGDIOBJ StockPen() { return Stocks().objects[BLACK_PEN]; }
HGDIOBJ StockBrush() { return Stocks().objects[WHITE_BRUSH]; }
HGDIOBJ StockFont() { return Stocks().font; }
HGDIOBJ StockBitmap() { return Stocks().bitmap; }
HGDIOBJ StockGuiFont() { return Stocks().guiFont; }
HGDIOBJ StockPalette() { return Stocks().palette; }

}  // namespace gdi::detail

namespace gdi {
std::size_t LiveGdiObjects() {
  // The stock set is built before counting, so the subtraction happens once all stock objects and
  // their count are in place.
  detail::Stocks();  // made once, never counted
  return detail::Objects().size() - detail::g_stockCount;
}
}  // namespace gdi

using gdi::detail::GdiObject;
using gdi::detail::LogicalBrush;
using gdi::detail::LogicalPen;
using gdi::detail::ObjectKind;

// The font and palette indices are checked first because their values lie above NULL_PEN; any
// other index outside the array gives null and no last error.
HGDIOBJ GetStockObject(int i) {
  if (i == SYSTEM_FONT || i == DEVICE_DEFAULT_FONT) return gdi::detail::Stocks().font;
  if (i == DEFAULT_GUI_FONT || i == ANSI_VAR_FONT) return gdi::detail::Stocks().guiFont;
  if (i == DEFAULT_PALETTE) return gdi::detail::Stocks().palette;
  if (i < WHITE_BRUSH || i > NULL_PEN) return nullptr;
  return gdi::detail::Stocks().objects[i];
}

// A negative width becomes 0. A width above 1 makes the pen geometric and solid, so
// CreatePen(PS_DASH, 3, c) gives a solid pen 3 wide, while PS_NULL stays null.
HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
  if (iStyle < 0 || DWORD(iStyle) > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LogicalPen pen;
  pen.style = DWORD(iStyle);
  pen.width = cWidth < 0 ? 0 : DWORD(cWidth);
  // A pen wider than one pixel is geometric; styles hold for thin pens only.
  pen.geometric = pen.width > 1;
  if (pen.geometric && pen.style != PS_NULL) pen.style = PS_SOLID;
  pen.brush = {BS_SOLID, color, 0};
  return static_cast<HPEN>(gdi::detail::MakePen(pen));
}

// The style is split by mask into line style, type, end cap and join. A cosmetic pen must be 1
// wide with a solid brush and must not use PS_ALTERNATE. Style entries are given exactly when the
// style is PS_USERSTYLE, and there can be at most 16 of them.
HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle) {
  LogicalPen pen;
  pen.style = iPenStyle & PS_STYLE_MASK;
  pen.geometric = (iPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
  pen.endCap = iPenStyle & PS_ENDCAP_MASK;
  pen.join = iPenStyle & PS_JOIN_MASK;
  pen.width = cWidth;
  const bool userStyle = pen.style == PS_USERSTYLE;
  if (plbrush == nullptr || pen.style > PS_ALTERNATE || (userStyle != (cStyle > 0)) || cStyle > 16 ||
      (cStyle > 0 && pstyle == nullptr) || (!pen.geometric && cWidth != 1) ||
      (pen.style == PS_ALTERNATE && pen.geometric) ||
      (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_HATCHED && plbrush->lbStyle != BS_NULL) ||
      (!pen.geometric && plbrush->lbStyle != BS_SOLID)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  pen.brush = *plbrush;
  // The entries are copied, so the caller's array need not outlive the call.
  if (userStyle) pen.userStyle.assign(pstyle, pstyle + cStyle);
  return static_cast<HPEN>(gdi::detail::MakePen(pen));
}

HBRUSH CreateSolidBrush(COLORREF color) { return static_cast<HBRUSH>(gdi::detail::MakeBrush(gdi::detail::BrushOf(BS_SOLID, color))); }

HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
  // Only the six hatch styles from HS_HORIZONTAL to HS_DIAGCROSS are accepted.
  if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HBRUSH>(gdi::detail::MakeBrush(gdi::detail::BrushOf(BS_HATCHED, color, iHatch)));
}

HBITMAP gdi::detail::MakeBitmap(LONG width, LONG height, UINT bitCount, std::vector<ULONG> colors, bool bottomUp) {
  if (width <= 0 || height <= 0 ||
      (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Each row is rounded up to 32 bits, using 64-bit arithmetic so width times depth cannot wrap.
  // For example, width 3 at 24 bpp is 72 bits, or 9 bytes, which becomes 12.
  const unsigned long long stride = (static_cast<unsigned long long>(width) * bitCount + 31) / 32 * 4;
  // The whole image must stay below 2 GiB, or the call fails with ERROR_INVALID_PARAMETER.
  if (stride * static_cast<unsigned long long>(height) >= 0x80000000ull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_unique<GdiObject>();
  object->kind = ObjectKind::kBitmap;
  auto& bm = object->bitmap;
  bm.width = width;
  bm.height = height;
  bm.bitCount = bitCount;
  bm.colors = std::move(colors);
  bm.bottomUp = bottomUp;
  try {
    // resize zero-fills the bits, so a new bitmap starts black, or at index 0.
    bm.bits.resize(size_t(stride) * size_t(height));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<HBITMAP>(gdi::detail::Add(std::move(object)));
}

gdi::detail::LogicalBitmap gdi::detail::TopDown(const LogicalBitmap& bm) {
  LogicalBitmap out = bm;
  if (!bm.bottomUp) return out;
  // The stride comes from the stored size, since bits hold exactly height padded rows.
  const size_t stride = bm.bits.size() / size_t(bm.height);
  for (LONG y = 0; y < bm.height; ++y) {
    std::memcpy(out.bits.data() + size_t(y) * stride, bm.bits.data() + size_t(bm.height - 1 - y) * stride, stride);
  }
  out.bottomUp = false;
  return out;
}

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits) {
  if (nPlanes != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HBITMAP h = gdi::detail::MakeBitmap(nWidth, nHeight, nBitCount, {}, false);
  if (h == nullptr || lpBits == nullptr) return h;
  auto& bm = gdi::detail::FindObject(h, ObjectKind::kBitmap)->bitmap;
  // The caller's rows are padded to 16 bits but the stored rows to 32. For width 9 at 1 bpp, given
  // is 2 bytes and stride is 4, so each row goes to the start of its stored row and the padding
  // stays zero.
  const size_t stride = (size_t(nWidth) * nBitCount + 31) / 32 * 4;
  const size_t given = (size_t(nWidth) * nBitCount + 15) / 16 * 2;
  for (int y = 0; y < nHeight; ++y) {
    std::memcpy(bm.bits.data() + y * stride, static_cast<const BYTE*>(lpBits) + y * given, given);
  }
  return h;
}

HBRUSH CreatePatternBrush(HBITMAP hbm) {
  GdiObject* bitmap = gdi::detail::FindObject(hbm, ObjectKind::kBitmap);
  if (bitmap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  LogicalBrush brush = gdi::detail::BrushOf(BS_PATTERN);
  // The pattern is a top-down copy taken now, so later drawing into the bitmap does not change the
  // brush.
  brush.pattern = gdi::detail::TopDown(bitmap->bitmap);
  brush.colors = bitmap->bitmap.colors;
  // Monochrome only when it is 1 bpp and has no colour table of its own.
  brush.monochrome = bitmap->bitmap.bitCount == 1 && brush.colors.empty();
  return static_cast<HBRUSH>(gdi::detail::MakeBrush(brush));
}

HBRUSH CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage) {
  const auto* info = static_cast<const BITMAPINFO*>(lpPackedDIB);
  if (info == nullptr || iUsage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
      info->bmiHeader.biCompression != BI_RGB || info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const UINT bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // biClrUsed is capped at 2^bpp, and 0 means a full table. For example, 4 bpp with biClrUsed 0
  // reads 16 entries; 16 bpp and deeper read none.
  const DWORD colors = bpp <= 8 ? (h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 1u << bpp) : 1u << bpp) : 0;
  LogicalBrush brush = gdi::detail::BrushOf(BS_DIBPATTERNPT);
  auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
  for (DWORD i = 0; i < colors; ++i) {
    brush.colors.push_back(ULONG(table[i].rgbRed) << 16 | ULONG(table[i].rgbGreen) << 8 | table[i].rgbBlue);
  }
  // The packed DIB's pixels follow its colour table directly.
  const BYTE* bits = reinterpret_cast<const BYTE*>(table + colors);
  gdi::detail::LogicalBitmap& bm = brush.pattern;
  bm.width = h.biWidth;
  bm.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  bm.bitCount = bpp;
  const size_t stride = (size_t(bm.width) * bpp + 31) / 32 * 4;
  bm.bits.resize(stride * bm.height);
  for (LONG y = 0; y < bm.height; ++y) {
    // Bottom-up unless the height is negative.
    const LONG from = h.biHeight < 0 ? y : bm.height - 1 - y;
    // Rows are stored top-down: with a positive height, stored row 0 comes from the last source
    // row.
    std::memcpy(bm.bits.data() + y * stride, bits + from * stride, stride);
  }
  return static_cast<HBRUSH>(gdi::detail::MakeBrush(brush));
}

BOOL DeleteObject(HGDIOBJ ho) {
  GdiObject* object = gdi::detail::FindObject(ho);
  if (object == nullptr) return FALSE;
  // A bitmap still selected into a DC cannot be deleted.
  if (object->kind == ObjectKind::kBitmap && object->bitmap.selected) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A stock object reports success but stays in the table.
  if (!object->stock) gdi::detail::Objects().Remove(ho);
  return TRUE;
}

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) {
  return gdi::detail::AsRgn(gdi::detail::MakeRegion(gdi::Region::FromRect(x1, y1, x2, y2)));
}

HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  if (pptl == nullptr || cPoint < 2 || (iMode != ALTERNATE && iMode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<POINT> fix(pptl, pptl + cPoint);
  // Points are scaled into 28.4 fixed point, so (3, 5) becomes (48, 80).
  for (POINT& p : fix) p = {p.x * 16, p.y * 16};
  return gdi::detail::AsRgn(gdi::detail::MakeRegion(gdi::Region::FromPolygon(fix, iMode == WINDING)));
}

HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  // The ellipse as a polygon fine enough for pixel rows.
  const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0, rx = std::abs(x2 - x1) / 2.0, ry = std::abs(y2 - y1) / 2.0;
  std::vector<POINT> fix;
  const int steps = 256;
  // 256 vertices around the centre. For (0, 0, 10, 20), the centre is (5, 10) with radii 5 and 10,
  // so vertex 0 is (160, 160) in 28.4.
  for (int i = 0; i < steps; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / steps;
    fix.push_back({LONG((cx + rx * std::cos(a)) * 16), LONG((cy + ry * std::sin(a)) * 16)});
  }
  return gdi::detail::AsRgn(gdi::detail::MakeRegion(gdi::Region::FromPolygon(fix, false)));
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  GdiObject* dst = gdi::detail::FindObject(hrgnDst, ObjectKind::kRegion);
  GdiObject* a = gdi::detail::FindObject(hrgnSrc1, ObjectKind::kRegion);
  // RGN_COPY reads only the first source, so the second handle can be null.
  GdiObject* b = iMode == RGN_COPY ? a : gdi::detail::FindObject(hrgnSrc2, ObjectKind::kRegion);
  if (dst == nullptr || a == nullptr || b == nullptr || iMode < RGN_AND || iMode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return RGN_ERROR;
  }
  using Op = gdi::Region::Op;
  // Indexed by iMode - 1, relying on RGN_AND through RGN_DIFF being 1 to 4. The range check above
  // runs before the index is used.
  static constexpr Op kOps[] = {Op::kAnd, Op::kOr, Op::kXor, Op::kDiff};
  dst->region = iMode == RGN_COPY ? a->region : gdi::Region::Combine(a->region, b->region, kOps[iMode - 1]);
  return gdi::detail::Kind(dst->region);
}

int GetRgnBox(HRGN hrgn, RECT* lprc) {
  GdiObject* r = gdi::detail::FindObject(hrgn, ObjectKind::kRegion);
  // A null output pointer fails with RGN_ERROR and no last error of its own.
  if (r == nullptr || lprc == nullptr) return RGN_ERROR;
  *lprc = r->region.Bounds();
  return gdi::detail::Kind(r->region);
}
