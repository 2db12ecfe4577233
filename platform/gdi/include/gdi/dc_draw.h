// Drawing on a device context: pens and brushes, lines, shapes, paths,
// regions and clipping, and the world and page transforms that map an
// application's logical coordinates to device pixels. Windows names and
// signatures. On a printer DC the front end turns every line, shape and
// fill into the driver's path calls (DrvStrokePath, DrvFillPath,
// DrvStrokeAndFillPath) with the engine's path, clip, brush and transform
// objects; on a screen, window or memory DC the raster draws them.
#pragma once

#include <cstddef>

#include "win/ddi.h"
#include "win/wingdi.h"

// Objects.
HPEN CreatePen(int iStyle, int cWidth, COLORREF color);
// A cosmetic pen is one pixel wide (cWidth 1) and takes a solid colour; a
// geometric pen has a width in logical units, an end cap and a join, and a
// solid or hatched brush. PS_USERSTYLE takes cStyle dash lengths (logical
// units for geometric pens, style units for cosmetic ones).
HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int iHatch, COLORREF color);
// A pattern from a bitmap: a one-bit bitmap takes the DC's text colour for
// its 0 bits and the background colour for its 1 bits.
HBRUSH CreatePatternBrush(HBITMAP hbm);
// A pattern from a packed DIB (header, colour table, bits) of 1, 4, 8, 16,
// 24 or 32 bits a pixel.
HBRUSH CreateDIBPatternBrushPt(const void* lpPackedDIB, UINT iUsage);
// Rows padded to two bytes, as the interface gives them.
HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits);
HGDIOBJ GetStockObject(int i);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
BOOL DeleteObject(HGDIOBJ ho);

// Attributes.
int SetPolyFillMode(HDC hdc, int mode);
int SetROP2(HDC hdc, int rop2);
int SetBkMode(HDC hdc, int mode);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF SetTextColor(HDC hdc, COLORREF color);
BOOL SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* old);

// Coordinates.
int SetMapMode(HDC hdc, int iMode);
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* lpsz);
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* lpsz);
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* lppt);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt);
int SetGraphicsMode(HDC hdc, int iMode);
BOOL SetWorldTransform(HDC hdc, const XFORM* lpxf);
BOOL ModifyWorldTransform(HDC hdc, const XFORM* lpxf, DWORD mode);
BOOL LPtoDP(HDC hdc, POINT* lppt, int c);

// Lines and shapes.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* lppt);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* apt, int cpt);
BOOL PolyBezier(HDC hdc, const POINT* apt, DWORD cpt);
BOOL Polygon(HDC hdc, const POINT* apt, int cpt);
BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// Counter-clockwise from the start radial to the end radial, as béziers.
BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

// Paths.
BOOL BeginPath(HDC hdc);
BOOL EndPath(HDC hdc);
BOOL AbortPath(HDC hdc);
BOOL CloseFigure(HDC hdc);
BOOL FillPath(HDC hdc);
BOOL StrokePath(HDC hdc);
BOOL StrokeAndFillPath(HDC hdc);
BOOL SelectClipPath(HDC hdc, int mode);

// Regions (device coordinates) and clipping.
HRGN CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode);
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2);
int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
int GetRgnBox(HRGN hrgn, RECT* lprc);
int SelectClipRgn(HDC hdc, HRGN hrgn);
int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
// Logical coordinates.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
// The clip bounds in device pixels.
int GetClipBox(HDC hdc, RECT* lprect);

namespace gdi {
// Pens, brushes, bitmaps and regions alive, not counting stock objects.
std::size_t LiveGdiObjects();
}  // namespace gdi

// Bit-block transfers. A device-independent bitmap is a header (1, 4, 8,
// 16, 24 or 32 bits a pixel, BI_RGB, or BI_BITFIELDS with 5-6-5 or 8-8-8
// masks; rows padded to four bytes; a positive height is bottom-up) with its
// colour table and the bits. The source rectangle is in the bitmap's own
// coordinates (from its lower left corner when bottom-up, as GDI has it);
// a negative destination width or height mirrors. The ROP3 of `rop` is used
// with the DC's brush. Answers the count of source rows drawn, 0 on failure.
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);
int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                      UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse);
// A fill of the DC's brush under a ROP3 that reads no source.
BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
// The mode is passed to the driver's stretch calls (which may ignore it) and
// to the engine's.
int SetStretchBltMode(HDC hdc, int mode);

// Memory device contexts. A memory DC starts with a one-pixel monochrome
// bitmap; a bitmap selected into it (SelectObject) is what it draws on and
// what blits read from it. Its mapping (SetMapMode and the extents and
// origins) maps its logical coordinates to the bitmap's pixels, so a blit
// between DCs of different mappings stretches, as in GDI. It draws through
// the raster like a window's DC.
HDC CreateCompatibleDC(HDC hdc);
// A bitmap of the DC's format: 24 bits a pixel for a printer DC (or none),
// 32 for a window's or the screen's DC, the format of the selected bitmap
// for a memory DC (monochrome at first).
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// A bitmap over a DIB's format (BI_RGB, 1 to 32 bits a pixel, with its
// colour table) whose zeroed bits the caller writes through *ppvBits, in the
// DIB's row order. No file mappings: hSection must be null.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                         DWORD offset);
// Blits from a memory DC or a window's DC (or, for ROPs without a source,
// none) to any DC. A monochrome source takes the destination's text colour
// for 0 and background colour for 1; a colour source into a monochrome
// destination gives 1 (white) where it is the source DC's background colour
// and 0 elsewhere; a palette destination bitmap takes the nearest colour of
// its palette. A printer's surface cannot be read back.
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);
// The ROP4 of MAKEROP4(fore, back): the foreground ROP3 where the one-bit
// mask is 1, the background one where it is 0 (the mask is laid over the
// source from (xMask, yMask)). Without a mask, a BitBlt with the foreground
// ROP. A mask that is not monochrome is refused.
BOOL MaskBlt(HDC hdcDest, int xDest, int yDest, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
             HBITMAP hbmMask, int xMask, int yMask, DWORD rop);
