// Vector drawing: colour selection, brushes and pens, line attributes, paths
// and clipping. Everything here writes through the PCL XL emitters, whose
// graphics-state cache drops what is already current.
#pragma once

#include "render/pdev.h"
#include "win/ddi.h"

// Sends the image bands held back for merging and notes that another
// drawing came; every drawing entry point calls it first. 1 done, 0
// failure.
int FlushPendingGraphics(PDEV* pdev);

// Brush targets.
inline constexpr int TARGET_PEN = 1;
inline constexpr int TARGET_BRUSH = 2;
inline constexpr int TARGET_BOTH = 3;

// Object classes of a colour.
inline constexpr int CLASS_GRAPHICS = 0;
inline constexpr int CLASS_TEXT = 1;

// Results of a colour conversion.
inline constexpr int CONVERTED_GRAY = 1;
inline constexpr int CONVERTED_RGB = 2;

// Results of the neutral test.
inline constexpr int COLOR_NEUTRAL = 3;
inline constexpr int COLOR_CHROMATIC = 4;

// The realized brush, kept in engine memory owned by the brush object. The
// bits follow the header at REALBRUSH_BITS; the palette follows the bits.
struct REALBRUSH {
  DWORD width;
  DWORD height;
  DWORD format;  // 1 one bit, 2 four bits, 3 eight bits, 5 24 bits
  DWORD flags;
  DWORD paletteCount;
  DWORD palettePos;
  DWORD hatch;  // 0-5 hatch brushes, 6 and more patterns
  DWORD reserved[2];
};
static_assert(sizeof(REALBRUSH) == 36);
inline constexpr DWORD REALBRUSH_BITS = sizeof(REALBRUSH);
inline BYTE* RealBrushBits(REALBRUSH* rb) { return reinterpret_cast<BYTE*>(rb) + REALBRUSH_BITS; }
inline DWORD* RealBrushPalette(REALBRUSH* rb) {
  return reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(rb) + rb->palettePos);
}

// Colour.
// The device colour the stream carries for a graphics or text colour
// (pixels blue, green, red, in place): the one point where colour matching
// plugs in: the job's colour matching for the class, when it has one.
void MatchDeviceColors(PDEV* pdev, BYTE* pixels, DWORD count, int objectClass);
int ConvertColorsForDevice(PDEV* pdev, BYTE* pixels, WORD width, WORD height, DWORD* bytes, int objectClass);
int ConvertColorsForStream(PDEV* pdev, BYTE* pixels, WORD width, WORD height, DWORD* bytes, int objectClass);
void RgbToGrayLevels(const BYTE* pixels, BYTE* out, WORD width, WORD height);
int ClassifyColor(const DRVDEVMODE* dm, const BYTE* bgr);
int ClassifyColorRun(const DRVDEVMODE* dm, const BYTE* pixels, WORD count, int byteOrder);
int ClassifyColorBuffer(const DRVDEVMODE* dm, const BYTE* pixels, DWORD count);
// The automatic-colour promotion of a page at its first non-neutral colour.
void NoteDrawnColor(PDEV* pdev, ULONG color);
int SelectSolidColor(PDEV* pdev, ULONG color, int target, int objectClass);

// Brushes and pens.
ROP4 MixToRop3(MIX mix);
int SelectBrush(PDEV* pdev, int target, const POINTL* origin, BRUSHOBJ* brush, ROP4 rop4);
int SelectStampPattern(PDEV* pdev, int target, ULONG color, const POINTL* origin);
int SelectLineAttributes(PDEV* pdev, const LINEATTRS* la);
void GetPenTransform(const LINEATTRS* la, XFORMOBJ* xo, SHORT* angle, FLOAT* scaleX, FLOAT* scaleY);
int SelectFillMode(PDEV* pdev, FLONG fillMode);
// The 16 x 16 hatch bitmaps (rows padded to four bytes), by hatch index.
const BYTE* HatchBitmap(ULONG hatch);

// Paths and clipping.
inline constexpr int PATHMODE_STROKE = 1;
inline constexpr int PATHMODE_FILL = 2;
inline constexpr int PATHMODE_BOTH = 3;
inline constexpr int PATHMODE_CLIP = 4;
void NormalizeRect(RECTL* out, LONG x1, LONG y1, LONG x2, LONG y2);
// Rectangles in device pixels, right and bottom exclusive, as the engine's
// clip bounds are. Whether `inner` lies wholly inside `outer`:
bool RectInside(const RECTL& inner, const RECTL& outer);
// Cuts a normalised rectangle to a clip rectangle: false when nothing of it
// is left (one that only touches an edge of the clip covers no pixel).
bool CutToClipRect(RECTL* r, const RECTL& clip);
// One segment header of the saved clip path; the points follow all headers.
struct CLIPSEGMENT {
  DWORD flags;
  DWORD count;
  DWORD pointOffset;  // byte offset of the segment's points from the copy's start
};
static_assert(sizeof(CLIPSEGMENT) == 12);
int EmitPathObject(PDEV* pdev, PATHOBJ* path, const BYTE* clipCopy, DWORD segments, BOOL* drawn, int mode);
int SelectClip(PDEV* pdev, CLIPOBJ* clip, const RECTL* bounds);
// A copy of a complex clip's outline (segment headers, then the points;
// free it with FreeLocked), kept to set the same clip later; null when the
// clip has none or the memory cannot be had.
BYTE* CopyClipOutline(CLIPOBJ* clip, DWORD* bytes, DWORD* segments);
// Sets a kept outline as the clip; nothing is sent when it is the clip
// already set. 1 done, 0 failure.
int SelectClipOutline(PDEV* pdev, const BYTE* copy, DWORD bytes, DWORD segments);
