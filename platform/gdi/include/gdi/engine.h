// The engine services a printer driver calls: device surfaces, palettes,
// semaphores, the driver's own module and its resources, output to the
// spooler and the last error. Windows names and signatures.
#pragma once

#include "win/ddi.h"

// A device surface: drawn only by the driver, no bits in the engine. The
// format must be one of BMF_1BPP to BMF_32BPP and both sizes positive.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// Ties a surface to a device: the surface takes the device's PDEV and the
// drawing calls the driver hooks. Only bits of HOOK_FLAGS are accepted.
BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
BOOL EngDeleteSurface(HSURF hsurf);
// The surface object of a surface, held until EngUnlockSurface.
SURFOBJ* EngLockSurface(HSURF hsurf);
void EngUnlockSurface(SURFOBJ* pso);

// PAL_INDEXED takes cColors colours from pulColors, PAL_BITFIELDS the three
// masks; PAL_RGB, PAL_BGR and PAL_CMYK take nothing more.
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                          FLONG flGreen, FLONG flBlue);
BOOL EngDeletePalette(HPALETTE hpal);

// Reentrant locks: the owning thread may acquire again.
HSEMAPHORE EngCreateSemaphore();
void EngAcquireSemaphore(HSEMAPHORE hsem);
void EngReleaseSemaphore(HSEMAPHORE hsem);
void EngDeleteSemaphore(HSEMAPHORE hsem);

// Opens a driver file for its resources. A file that is a loadable library
// serves the resources of its exported table (gdi/resources.h); any other
// readable file opens with no resources. A missing file: NULL.
HANDLE EngLoadModule(LPWSTR pwsz);
void EngFreeModule(HANDLE h);
// The resource of a type and id, with its size; NULL when absent.
PVOID EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize);

// Hands bytes to the spooler (WritePrinter on the driver's printer handle).
BOOL EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);

ULONG EngGetLastError();
void EngSetLastError(ULONG iError);

// Text in the process's ANSI code page. Both conversions write what fits
// into the destination (sizes in bytes) and give the bytes written.
void EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage);
void EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                            PULONG BytesInUnicodeString, PCHAR MultiByteString,
                            ULONG BytesInMultiByteString);
void EngUnicodeToMultiByteN(PCHAR MultiByteString, ULONG MaxBytesInMultiByteString,
                            PULONG BytesInMultiByteString, PWSTR UnicodeString,
                            ULONG BytesInUnicodeString);

// Engine bitmaps. lWidth is the row size in bytes (0: padded to four bytes);
// with BMF_TOPDOWN the first row is the top one, else pvScan0 points at the
// last row in memory and lDelta is negative. pvBits given: the caller's
// memory (BMF_USERMEM), else the engine's, zero-filled unless
// BMF_NOZEROINIT. Delete with EngDeleteSurface.
HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// Fills the rectangle of an engine bitmap with the pixel value iColor; a
// device surface has no bits, and is left to its driver (TRUE).
BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);
