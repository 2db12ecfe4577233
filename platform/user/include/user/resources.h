// Resources of a loaded library: strings, dialog templates, icons, bitmaps,
// cursors and custom types. A library carries its resources as a directory
// (C linkage, exported under kResourceDirectorySymbol) that the resource
// compiler writes from a resource script; the loader reads it through the
// library's module handle.
#pragma once

#include <cstddef>

#include "user/winuser.h"

// Resource types.
inline LPCWSTR RT_CURSOR = MAKEINTRESOURCEW(1);
inline LPCWSTR RT_BITMAP = MAKEINTRESOURCEW(2);
inline LPCWSTR RT_ICON = MAKEINTRESOURCEW(3);
inline LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(5);
inline LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);
inline LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);

extern "C" {
// One resource: a numeric type (type_name null) or a named type, a numeric
// name, and its bytes. Strings are stored one per entry (type 6, the id as
// the name, UTF-16 without a terminator). The directory ends with an entry
// whose data is null.
struct PxlResourceEntry {
  const char16_t* type_name;
  unsigned type;
  unsigned name;
  const unsigned char* data;
  unsigned size;
};
}
inline constexpr const char* kResourceDirectorySymbol = "pxl_resource_directory";

// Dialog template bytes (little-endian), as the compiler writes them:
//   u32 style, u32 exstyle, i16 x, y, cx, cy, u16 control count,
//   text caption, u16 font points, text font face, then per control:
//   u32 style, u32 exstyle, i16 x, y, cx, cy, u16 id, text class, text text
// where a text is u16 length then that many UTF-16 units.

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

// Copies at most chars - 1 characters and a terminator; answers the length
// copied, 0 for a missing string. With chars 0 the buffer receives a
// read-only pointer to the string itself.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int chars);

// Pictures of a resource library. Icons and cursors are counted until
// released (DestroyIcon, DestroyCursor); a bitmap is a GDI bitmap of the
// screen's format made from the resource's DIB, released with DeleteObject.
// A picture whose DIB is not whole is not loaded.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// With no instance, the system's arrow (IDC_ARROW), a shared handle that
// DestroyCursor leaves alone.
inline LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);

namespace pxl::user {

// The handle of the system's arrow cursor.
inline const HCURSOR kArrowCursor = reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(0x7F00));

// A picture loaded from a resource: its DIB as the resource holds it.
struct Picture {
  int width = 0;
  int height = 0;
  unsigned kind = 0;  // 1 cursor, 2 bitmap, 3 icon
  const unsigned char* bits = nullptr;  // the resource's DIB (BITMAPINFOHEADER first)
  unsigned size = 0;
};
// The picture behind a live icon or cursor handle of this layer.
bool PictureOf(void* handle, Picture* out);
// The colour bitmap and mask an icon is drawn with (the icon's own).
bool IconBitmaps(HICON icon, HBITMAP* colour, HBITMAP* mask, int* width, int* height);
// Icons and cursors loaded or made and not yet released.
std::size_t LivePictureCount();

// The whole directory of a module, or null when it carries none.
const PxlResourceEntry* ResourceDirectory(HMODULE module);

}  // namespace pxl::user
