// Small services the settings library and both driver libraries share: the
// counted global-memory allocator, ANSI/wide text conversions, a strict
// decimal parser, the operating-system kind, the DEVMODE version conversion,
// the ICC profile header check and the colour-balance matrix.
#pragma once

#include "win/base.h"
#include "win/devmode.h"

// Memory. Every block is zero-filled and moveable; the library counts its
// live blocks and its outstanding locks.
LPVOID AllocLocked(SIZE_T bytes);
void FreeLocked(LPVOID mem);
LPVOID LockHandle(HGLOBAL handle);
HGLOBAL UnlockPointer(LPVOID mem);
void FreeHandle(HGLOBAL handle);
HGLOBAL HandleOf(LPCVOID mem);
long LiveBlockCount();
long LockCount();

// Text. The Fixed forms always store a NUL in the last unit of the
// destination and never split a double-byte character.
int AnsiToWideFixed(LPWSTR dst, LPCSTR src, int dstChars);
int WideToAnsiFixed(LPSTR dst, LPCWSTR src, int dstBytes);
// Copies at most count - 1 characters and a NUL, then zeroes the rest.
void CopyWideBounded(LPWSTR dst, LPCWSTR src, int count);
// With dstBytes 0: the bytes the text needs without its NUL. Otherwise
// converts (as much as fits) and stores a NUL after it; returns the bytes
// stored without the NUL. codePage 0 is the ANSI code page.
int WideToMultiByteCount(UINT codePage, LPCWSTR src, LPSTR dst, int dstBytes);
// A new wide copy of an ANSI text (free it with FreeLocked) and its length.
LPWSTR MultiByteToNewWide(UINT codePage, LPCSTR src, int* chars);
// An optional sign and 1 to 10 decimal digits, nothing else; up to
// 4294967295 (kept as its 32-bit pattern) or down to -2147483648.
bool ParseInt32(LPCSTR text, LONG* value);

// Operating-system kinds.
inline constexpr WORD OSKIND_WIN95 = 1;
inline constexpr WORD OSKIND_WIN98 = 2;
inline constexpr WORD OSKIND_WIN9X_OTHER = 255;
inline constexpr WORD OSKIND_NT4 = 257;
inline constexpr WORD OSKIND_NT5 = 258;
inline constexpr WORD OSKIND_NT_OTHER = 511;
// 0 with the kind, 1 when the version cannot be read or is of neither family.
WORD GetOsKind(WORD* kind);

// DEVMODE versions.
inline constexpr WORD DM_SPECVERSION_0320 = 0x0320;
inline constexpr WORD DM_SPECVERSION_0400 = 0x0400;
inline constexpr DWORD CDM_CONVERT = 1;
inline constexpr DWORD CDM_CONVERT351 = 2;
inline constexpr DWORD CDM_DRIVER_DEFAULT = 4;
struct DRIVERSIZES {
  WORD currentPrivateSize;
  WORD version351;
  WORD privateSize351;
};
WORD GetDevmodeSpecVersion(const DEVMODEW* dm);
// Whether a DEVMODE's private part is this driver's own: behind a public
// part of a known size, with this driver's version and private size. A
// DEVMODE's size fields are all there is to tell how far its buffer
// reaches, so every reader of a DEVMODE from outside (the conversion, the
// merge) takes the private part, at dmSize, only when this holds.
BOOL HasDriverPrivatePart(const DEVMODEW* dm);
// The bytes copied, or -1 when either record has no known version. The
// source's private part is taken only when its public part has a known size
// and its driver version and private size are the ones this driver writes
// (for ConvertDevmodeVersion also the 3.51 pair of DRIVERSIZES); otherwise
// the public part alone is converted and the destination's private part is
// left as it was.
LONG CopyDevmodeParts(const DEVMODEW* src, DEVMODEW* dst);
// 1 converted, 2 nothing to convert (the caller fills in defaults), 0 failed
// with the last error set and *bytes the size needed.
LONG ConvertDevmodeVersion(LPCWSTR printerName, const DEVMODEW* src, DEVMODEW* dst, LONG* bytes,
                           DWORD mode, const DRIVERSIZES* sizes);

// Colour.
DWORD SwapBytes32(DWORD value);
// 0 when the file's header makes an acceptable RGB display or scanner profile;
// -1 no path, -2 cannot open, -3 too short, -5 no signature, -6 wrong colour
// space or class, -7 wrong connection space, -4 closing failed.
LONG CheckIccProfile(LPCWSTR path);

// A colour-balance transform in 16.16 fixed point: rows give red, green and
// blue from the red, green and blue columns; then one offset a channel.
struct COLORMATRIX {
  LONG coef[9];
  LONG offset[3];
};
static_assert(sizeof(COLORMATRIX) == 48);
LONG BuildColorMatrix(COLORMATRIX* matrix, LONG brightness, LONG saturation, LONG gain,
                      LONG redShift, LONG greenShift, LONG blueShift);
// Pixels are three bytes each, blue, green, red. A null matrix copies.
void ApplyColorMatrix(const COLORMATRIX* matrix, const BYTE* src, BYTE* dst, LONG count);
void RgbToGray(const BYTE* src, BYTE* dst, LONG width, LONG rows);
