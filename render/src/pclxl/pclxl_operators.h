// One emitter per PCL XL operator the driver writes: the attributes in a
// fixed order, then the operator. State setters consult the PDEV's GSCACHE and
// write nothing when their value is already current. Every emitter answers 0,
// or -1 when the output failed; callers stop at the first -1.
#pragma once

#include "pclxl/pclxl_writer.h"
#include "win/base.h"

struct PDEV;

// A page transform wrapped around a drawing whose coordinates do not fit in
// 16 bits: the drawing is written in coordinates (p - offset) / scale.
struct XLTRANSFORM {
  LONG x;
  LONG y;
  SHORT angle;
  FLOAT scaleX;
  FLOAT scaleY;
};
inline constexpr XLTRANSFORM XL_IDENTITY = {0, 0, 0, 1.0f, 1.0f};

struct XLPOINT {
  LONG x;
  LONG y;
};

// Attribute values of one BeginPage. Values carrying XL_ABSENT are not
// written; a negative media source is not written either.
inline constexpr WORD XL_ABSENT = 0x8000;
inline constexpr WORD XL_CUSTOM_SIZE = 0x8000;
struct XLPAGEINFO {
  BYTE orientation;
  SHORT mediaSource;
  WORD mediaSize;  // with XL_CUSTOM_SIZE: the custom size below
  FLOAT customWidth;
  FLOAT customHeight;
  BYTE customUnits;
  const char* mediaType;  // null or empty: not written
  WORD destination;
  WORD simplexMode;
  WORD duplexMode;
  WORD duplexSide;
};

// A raster pattern for the brush or the pen.
struct XLPATTERN {
  BYTE colorSpace;
  BYTE paletteDepth;
  WORD paletteLength;  // 0: no palette
  const BYTE* palette;
  BYTE colorMapping;
  BYTE colorDepth;
  WORD width;
  WORD height;
  WORD destWidth;
  WORD destHeight;
  SHORT patternId;
  BYTE persistence;
  BYTE compressMode;
  BYTE padBytes;
  DWORD dataLength;
  const BYTE* data;
  LONG originX;
  LONG originY;
};

// Without attributes.
int xl_PopGS(PDEV* pdev);
int xl_PushGS(PDEV* pdev);
int xl_CloseSubPath(PDEV* pdev);
int xl_NewPath(PDEV* pdev);
int xl_PaintPath(PDEV* pdev);
int xl_EndRastPattern(PDEV* pdev);
int xl_EndImage(PDEV* pdev);
int xl_EndFontHeader(PDEV* pdev);
int xl_EndChar(PDEV* pdev);
int xl_EndSession(PDEV* pdev);
int xl_CloseDataSource(PDEV* pdev);

// Cached single values.
int xl_SetFillMode(PDEV* pdev, BYTE mode);
int xl_SetLineCap(PDEV* pdev, BYTE cap);
int xl_SetLineJoin(PDEV* pdev, BYTE join);
int xl_SetMiterLimit(PDEV* pdev, WORD limit);
int xl_SetMiterLimitReal(PDEV* pdev, FLOAT limit);
int xl_SetPenWidth(PDEV* pdev, WORD width);
int xl_SetClipMode(PDEV* pdev, BYTE mode);
int xl_SetPatternTxMode(PDEV* pdev, BYTE mode);
int xl_SetSourceTxMode(PDEV* pdev, BYTE mode);
int xl_SetROP(PDEV* pdev, BYTE rop);

// Colour space, brush and pen.
int xl_SetColorSpace(PDEV* pdev, BYTE space);
int xl_SetColorSpacePalette(PDEV* pdev, BYTE space, BYTE depth, WORD length, const BYTE* palette);
int xl_SetBrushNull(PDEV* pdev);
int xl_SetBrushGray(PDEV* pdev, BYTE level);
int xl_SetBrushRgb(PDEV* pdev, BYTE r, BYTE g, BYTE b);
int xl_SetBrushPattern(PDEV* pdev, SHORT id, LONG originX, LONG originY, WORD sizeX, WORD sizeY);
int xl_DefineBrushPattern(PDEV* pdev, const XLPATTERN* pattern);
int xl_SetPenNull(PDEV* pdev);
int xl_SetPenGray(PDEV* pdev, BYTE level);
int xl_SetPenRgb(PDEV* pdev, BYTE r, BYTE g, BYTE b);
int xl_SetPenPattern(PDEV* pdev, SHORT id, LONG originX, LONG originY, WORD sizeX, WORD sizeY);
int xl_DefinePenPattern(PDEV* pdev, const XLPATTERN* pattern);

// Lines.
int xl_SetLineSolid(PDEV* pdev);
int xl_SetLineDash(PDEV* pdev, WORD count, const WORD* entries, SHORT offset);

// Clip and page transform.
int xl_SetClipReplace(PDEV* pdev, BYTE region);
int xl_SetClipRectangle(PDEV* pdev, BYTE region, LONG left, LONG top, LONG right, LONG bottom);
int xl_SetClipToPage(PDEV* pdev);
int xl_SetPageDefaultCTM(PDEV* pdev);
int xl_SetPageOrigin(PDEV* pdev, SHORT x, SHORT y);
int xl_SetPageRotation(PDEV* pdev, LONG angle);
int xl_SetPageScale(PDEV* pdev, FLOAT x, FLOAT y);

// Points and paths.
int xl_FitPoints(XLPOINT* points, DWORD count, XLTRANSFORM* transform);
XLPOINT xl_ScalePoint(XLPOINT point, const XLTRANSFORM* transform);
int xl_PushTransform(PDEV* pdev, const XLTRANSFORM* transform);
int xl_PopTransform(PDEV* pdev, const XLTRANSFORM* transform);
// The longest run (at most 65535 points) from `points` that one point type
// holds after scaling by `transform`; 0 when the first point fits no type.
// With `packed` given (zero-filled, 4 bytes per point) the run is written
// into it as the type says.
DWORD xl_PackPoints(const XLPOINT* points, DWORD count, const XLTRANSFORM* transform,
                    BYTE* pointType, BYTE* packed);
int xl_SetCursor(PDEV* pdev, LONG x, LONG y);
// Moves the cursor by (dx, dy) in the current user space; both within 16 bits.
int xl_SetCursorRel(PDEV* pdev, LONG dx, LONG dy);
int xl_LineTo(PDEV* pdev, LONG x, LONG y);
int xl_Ellipse(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);
int xl_Rectangle(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);
int xl_RectanglePath(PDEV* pdev, LONG left, LONG top, LONG right, LONG bottom);
int xl_LinePath(PDEV* pdev, WORD count, BYTE pointType, const BYTE* points);
int xl_BezierPath(PDEV* pdev, WORD count, BYTE pointType, const BYTE* points);
int xl_Polyline(PDEV* pdev, const XLPOINT* points, DWORD count);
int xl_PolyBezier(PDEV* pdev, const XLPOINT* points, DWORD count);

// Raster patterns and images.
int xl_BeginRastPattern(PDEV* pdev, BYTE colorMapping, BYTE colorDepth, WORD width, WORD height,
                        WORD destWidth, WORD destHeight, SHORT patternId, BYTE persistence);
int xl_ReadRastPattern(PDEV* pdev, WORD startLine, WORD blockHeight, BYTE compressMode,
                       BYTE padBytes, DWORD dataLength);
int xl_ReadRastPatternData(PDEV* pdev, WORD startLine, WORD blockHeight, BYTE compressMode,
                           BYTE padBytes, DWORD dataLength, const BYTE* data);
int xl_BeginImage(PDEV* pdev, BYTE colorMapping, BYTE colorDepth, WORD width, WORD height,
                  WORD destWidth, WORD destHeight);
int xl_ReadImage(PDEV* pdev, WORD startLine, WORD blockHeight, BYTE compressMode, BYTE padBytes,
                 DWORD dataLength);

// Fonts and text.
int xl_BeginFontHeader(PDEV* pdev, const char* name);
int xl_ReadFontHeader(PDEV* pdev, WORD length, const BYTE* bytes);
int xl_BeginChar(PDEV* pdev, const char* name);
int xl_ReadChar(PDEV* pdev, WORD code, DWORD size, const BYTE* bytes);
int xl_RemoveFont(PDEV* pdev, const char* name);
int xl_SetFont(PDEV* pdev, const char* name, FLOAT size, WORD symbolSet);
int xl_SetCharAngle(PDEV* pdev, SHORT angle);
int xl_SetCharScale(PDEV* pdev, FLOAT x, FLOAT y);
int xl_SetCharShear(PDEV* pdev, FLOAT x, FLOAT y);
int xl_SetCharBoldValue(PDEV* pdev, FLOAT value);
int xl_SetCharSubMode(PDEV* pdev, const BYTE* modes, DWORD count);
int xl_SetCharAttributes(PDEV* pdev, BYTE writingMode);
int xl_Text(PDEV* pdev, DWORD count, const WORD* codes, const SHORT* xSpacing,
            const SHORT* ySpacing);

// Session and pages.
int xl_Comment(PDEV* pdev, const char* text);
int xl_BeginSession(PDEV* pdev, WORD unitsX, WORD unitsY, BYTE measure, BYTE errorReport);
int xl_OpenDataSource(PDEV* pdev, BYTE sourceType, BYTE dataOrg);
int xl_BeginPage(PDEV* pdev, const XLPAGEINFO* page);
int xl_EndPage(PDEV* pdev, DWORD copies);

// The driver's comments: the status and colour comments of each page start,
// and the timing trace (a time stamp without a label, elapsed times with one).
int xl_StatusComment(PDEV* pdev, DWORD value);
int xl_ColorComment(PDEV* pdev, DWORD value);
int xl_TimingComment(PDEV* pdev, const char* label);
