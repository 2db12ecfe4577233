// Basic Windows data types, written for this project's 64-bit Linux build.
// Sizes follow the Windows LLP64 model: LONG and DWORD are 32-bit, WCHAR is
// a UTF-16 code unit, BOOL is a 32-bit int, pointers and handles are native.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using UCHAR = std::uint8_t;
using CHAR = char;
using WCHAR = char16_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using WORD = std::uint16_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using BOOL = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORDLONG = std::uint64_t;
using FLOAT = float;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = LONG;
using ATOM = WORD;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using PBYTE = BYTE*;
using LPBYTE = BYTE*;
using PWORD = WORD*;
using PDWORD = DWORD*;
using LPDWORD = DWORD*;
using PLONG = LONG*;
using PBOOL = BOOL*;
using LPSTR = CHAR*;
using LPCSTR = const CHAR*;
using PSTR = CHAR*;
using PCSTR = const CHAR*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using PWCHAR = WCHAR*;

using HANDLE = void*;
using PHANDLE = HANDLE*;
// Each handle is a pointer to its own empty-ish struct, so an HWND cannot be passed where an HDC
// is wanted without a cast; the int member only gives the struct a size.
#define PXL_DECLARE_HANDLE(name) \
  struct name##__ {              \
    int unused;                  \
  };                             \
  using name = name##__*
PXL_DECLARE_HANDLE(HINSTANCE);
PXL_DECLARE_HANDLE(HKEY);
PXL_DECLARE_HANDLE(HWND);
PXL_DECLARE_HANDLE(HDC);
PXL_DECLARE_HANDLE(HBITMAP);
PXL_DECLARE_HANDLE(HBRUSH);
PXL_DECLARE_HANDLE(HPEN);
PXL_DECLARE_HANDLE(HFONT);
// The plain HGDIOBJ below is void*, so HBITMAP, HBRUSH, HPEN and the others convert to it
// implicitly; this typed one therefore needs a different name.
PXL_DECLARE_HANDLE(HGDIOBJ_);
PXL_DECLARE_HANDLE(HICON);
PXL_DECLARE_HANDLE(HMENU);
PXL_DECLARE_HANDLE(HRSRC);
PXL_DECLARE_HANDLE(HPALETTE);
PXL_DECLARE_HANDLE(HRGN);
using HMODULE = HINSTANCE;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HGDIOBJ = void*;
using PHKEY = HKEY*;
using HCURSOR = HICON;
using COLORREF = DWORD;

// Typed as BOOL constants, so TRUE and FALSE compare with the 32-bit BOOL results without sign or
// width changes.
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
#ifndef NULL
// Defined only when no earlier header has defined it, and as nullptr, so NULL converts to any
// pointer or handle type but not to an integer.
#define NULL nullptr
#endif
// -1 is widened to the 64-bit LONG_PTR first, so the handle has every bit set rather than just the
// low 32.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))

// These take DWORD_PTR so a full WPARAM or LPARAM can be passed; bits above 31 are dropped, e.g.
// LOWORD(0x12345678) is 0x5678 and HIWORD is 0x1234.
constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD_PTR v) { return static_cast<BYTE>(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD_PTR v) { return static_cast<BYTE>((v >> 8) & 0xFF); }
// The halves are joined as unsigned DWORDs and only then cast, so MAKELONG(0x5678, 0x1234) gives
// 0x12345678, and a high word of 0x8000 or more gives a negative LONG instead of a signed shift
// overflow.
constexpr LONG MAKELONG(WORD lo, WORD hi) {
  return static_cast<LONG>(static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16));
}
// The bytes are promoted to int before the shift, so MAKEWORD(0x34, 0x12) is 0x1234 with no loss
// of the high byte.
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }
// Red sits in the low byte: RGB(1, 2, 3) is 0x030201, which the three Get...Value functions below
// take apart again.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

struct POINT {
  LONG x;
  LONG y;
};
using POINTL = POINT;
using PPOINTL = POINT*;
struct SIZE {
  LONG cx;
  LONG cy;
};
using SIZEL = SIZE;
using PSIZEL = SIZE*;
// Four 32-bit LONGs with no padding, which the size check further down pins at 16 bytes.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
using RECTL = RECT;
using PRECTL = RECT*;
using LPRECT = RECT*;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
// Eight WORDs in this order; a brace list such as the clock tests pass fills year, month, day of
// week, day, then the time fields.
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// These stop a build whose types differ from the Windows layout; a two-byte WCHAR is what lets
// u"..." literals be passed as LPCWSTR.
static_assert(sizeof(WCHAR) == 2);
static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(BOOL) == 4);
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8);

// Access rights and security attributes shared by the registry, the spooler
// and the kernel objects.
using ACCESS_MASK = DWORD;
using PSECURITY_DESCRIPTOR = void*;
// The standard rights are single bits 16 to 20 of an ACCESS_MASK, leaving the low 16 bits for the
// object's own rights.
inline constexpr ACCESS_MASK DELETE = 0x00010000;
inline constexpr ACCESS_MASK READ_CONTROL = 0x00020000;
inline constexpr ACCESS_MASK WRITE_DAC = 0x00040000;
inline constexpr ACCESS_MASK WRITE_OWNER = 0x00080000;
inline constexpr ACCESS_MASK SYNCHRONIZE = 0x00100000;
// The four rights DELETE, READ_CONTROL, WRITE_DAC and WRITE_OWNER OR to 0x000F0000;
// STANDARD_RIGHTS_ALL adds SYNCHRONIZE to make 0x001F0000.
inline constexpr ACCESS_MASK STANDARD_RIGHTS_REQUIRED = 0x000F0000;
// Read, write and execute all map to the same single bit, READ_CONTROL.
inline constexpr ACCESS_MASK STANDARD_RIGHTS_READ = READ_CONTROL;
inline constexpr ACCESS_MASK STANDARD_RIGHTS_WRITE = READ_CONTROL;
inline constexpr ACCESS_MASK STANDARD_RIGHTS_EXECUTE = READ_CONTROL;
inline constexpr ACCESS_MASK STANDARD_RIGHTS_ALL = 0x001F0000;
// On this 64-bit layout the pointer forces padding after nLength and after bInheritHandle, so
// sizeof is 24.
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPHANDLE = HANDLE*;
