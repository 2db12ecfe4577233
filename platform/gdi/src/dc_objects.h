// The front end's logical objects: pens, brushes, bitmaps and regions
// behind HGDIOBJ handles, and the stock objects.
#pragma once

#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "gdi/region.h"
#include "win/ddi.h"
#include "win/wingdi.h"

namespace gdi::detail {

enum class ObjectKind { kPen, kBrush, kBitmap, kRegion, kFont, kPalette };

struct LogicalPen {
  DWORD style = PS_SOLID;  // PS_STYLE_MASK part
  bool geometric = false;
  DWORD endCap = PS_ENDCAP_ROUND;
  DWORD join = PS_JOIN_ROUND;
  DWORD width = 1;
  LOGBRUSH brush{BS_SOLID, 0, 0};
  std::vector<DWORD> userStyle;
};

// Memory that comes zeroed from the C library (calloc), so that a vector
// grown with resize() holds zeros without writing them: a large block is
// fresh pages, which the system zeroes as they are first touched, and a
// bitmap's bits are written once, by whoever fills them, not cleared first.
// Only memory that is new is zero: a vector shrunk and grown again keeps
// what its bytes held (bitmaps are sized once, when made).
template <typename T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <typename U>
  ZeroedAllocator(const ZeroedAllocator<U>&) {}
  T* allocate(std::size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t) { std::free(p); }
  // Value-initialising is left to the zeroed memory; a value given is stored.
  template <typename U>
  void construct(U*) {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const ZeroedAllocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const ZeroedAllocator<U>&) const { return false; }
};
using BitmapBytes = std::vector<BYTE, ZeroedAllocator<BYTE>>;

struct LogicalBitmap {
  LONG width = 0;
  LONG height = 0;
  UINT bitCount = 1;
  BitmapBytes bits;  // rows padded to four bytes, top-down unless bottomUp
  // A DIB section's colour table (device colours); empty for a bitmap of
  // the device's own (a monochrome one takes the colours of the DC it is
  // drawn on).
  std::vector<ULONG> colors;
  bool bottomUp = false;  // a DIB section of positive height: last row first
  bool dibSection = false;
  // Selected into a memory DC: GDI refuses to delete it until it is
  // selected out (or its DC is deleted).
  bool selected = false;
};

// A new bitmap object of zeroed bits (never written before its owner fills them); null (ERROR_INVALID_PARAMETER) for a
// size or depth it cannot hold, or (ERROR_NOT_ENOUGH_MEMORY) when the bits
// cannot be had. At most 2 GB of bits.
HBITMAP MakeBitmap(LONG width, LONG height, UINT bitCount, std::vector<ULONG> colors, bool bottomUp);
// A bitmap's rows top-down, for a pattern made from it.
LogicalBitmap TopDown(const LogicalBitmap& bm);

struct LogicalBrush {
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  // Patterns: the bitmap, and for a DIB its colour table (device colours).
  LogicalBitmap pattern;
  std::vector<ULONG> colors;
  bool monochrome = false;  // a one-bit bitmap coloured by the DC
};

struct GdiObject {
  ObjectKind kind;
  unsigned long long serial = 0;  // never reused, unlike the handle
  bool stock = false;
  LogicalPen pen;
  LogicalBrush brush;
  LogicalBitmap bitmap;
  Region region;
  LOGFONTW font{};
  std::vector<ULONG> palette;  // device colours
  std::vector<BYTE> paletteFlags;
};

// The object of a handle, or null (with ERROR_INVALID_HANDLE).
GdiObject* FindObject(HGDIOBJ h);
GdiObject* FindObject(HGDIOBJ h, ObjectKind kind);
HGDIOBJ MakeFont(const LOGFONTW& lf);
HGDIOBJ StockPen();    // BLACK_PEN
HGDIOBJ StockBrush();  // WHITE_BRUSH
HGDIOBJ StockFont();   // DEVICE_DEFAULT_FONT
HGDIOBJ StockBitmap(); // the 1 x 1 monochrome bitmap of a new memory DC
HGDIOBJ StockGuiFont();  // DEFAULT_GUI_FONT: the face and size of dialogs on the screen
HGDIOBJ StockPalette();  // DEFAULT_PALETTE: the twenty static colours
// Adds an object that lives for the process, like the stock ones.
HGDIOBJ AddStockObject(std::unique_ptr<GdiObject> object);
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object);

// A COLORREF as a device colour (red in the third byte).
inline ULONG DeviceColor(COLORREF c) { return ULONG(GetRValue(c)) << 16 | ULONG(GetGValue(c)) << 8 | GetBValue(c); }

}  // namespace gdi::detail
