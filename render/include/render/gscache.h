// The graphics-state cache of the current page: what the printer's graphics
// state holds, as far as the emitters have set it. A state setter whose value
// is already current writes nothing. The clip part is per PDEV (a reset does
// not carry it); the rest is plain data, copied as a whole.
#pragma once

#include "win/base.h"
#include "win/ddi.h"

// Clip state kept by the path and clip code.
inline constexpr LONG GS_CLIPSTATE_UNDETERMINED = 3;
struct GSCLIP {
  LONG kind;  // 3: undetermined
  RECTL rect;
  BYTE* pSavedPath;  // heap copy of the saved clip path, or null
  DWORD cbSavedPath;
  DWORD cSavedPoints;
};

inline constexpr WORD GS_PALETTE_MAX = 768;   // palettes compared over at most this many bytes
inline constexpr WORD GS_PATTERN_MAX = 192;   // pattern data compared over at most this
inline constexpr WORD GS_DASH_MAX = 20;       // dash entries compared over at most this
inline constexpr WORD GS_NOT_CACHED = 0xFFFF; // palette or dash longer than the cache holds
inline constexpr int GS_FONTNAME_MAX = 98;    // with its NUL

// Brush and pen kinds.
inline constexpr LONG GS_SOURCE_NULL = 0;
inline constexpr LONG GS_SOURCE_GRAY = 1;
inline constexpr LONG GS_SOURCE_RGB = 2;
inline constexpr LONG GS_SOURCE_PATTERN = 3;
inline constexpr LONG GS_SOURCE_UNKNOWN = 4;

// Clip kinds.
inline constexpr LONG GS_CLIP_PAGE = 0;
inline constexpr LONG GS_CLIP_RECT = 1;
inline constexpr LONG GS_CLIP_PATH = 2;
inline constexpr LONG GS_CLIP_INVALID = 4;  // the page transform changed under the clip

// What else decides a raster pattern's output besides its colour space,
// palette and data: the pattern is defined again when any of it changes.
struct GSPATTERNKEY {
  BYTE colorMapping;
  BYTE colorDepth;
  WORD width;
  WORD height;
  WORD destWidth;
  WORD destHeight;
  LONG originX;
  LONG originY;
  DWORD dataLength;
  bool operator==(const GSPATTERNKEY&) const = default;
};

// One paint source: the brush or the pen.
struct GSSOURCE {
  LONG kind;
  BYTE patternColorSpace;
  BYTE patternPaletteDepth;
  WORD patternPaletteLength;
  BYTE patternPalette[GS_PALETTE_MAX];
  BYTE gray;
  BYTE rgb[3];
  SHORT patternDataLength;  // 0: not cached
  BYTE patternData[GS_PATTERN_MAX];
  GSPATTERNKEY patternKey;
};

struct GSCACHE {
  GSCLIP clip;  // per PDEV: a reset does not carry it
  BYTE colorSpace;
  BYTE paletteDepth;
  WORD paletteLength;
  BYTE palette[GS_PALETTE_MAX];
  GSSOURCE brush;
  GSSOURCE pen;
  LONG clipKind;
  BYTE clipMode;
  BYTE clipRegion;
  LONG clipRect[4];
  LONG bDefaultCtm;  // 1: SetPageDefaultCTM is current
  BYTE fillMode;
  SHORT miterLimit;      // -1: the real form is current
  FLOAT miterLimitReal;  // -1.0: the integer form is current
  BYTE lineCap;
  BYTE lineJoin;
  WORD dashCount;  // 0: solid
  WORD dashes[GS_DASH_MAX];
  SHORT dashOffset;
  SHORT penWidth;
  BYTE patternTxMode;
  BYTE sourceTxMode;
  BYTE rop;
  LONG bTextDirty;  // 1: every text setter writes
  SHORT charAngle;
  FLOAT charScale[2];
  FLOAT charShear[2];
  FLOAT charBoldValue;
  BYTE charSubMode;
  BYTE writingMode;
  CHAR fontName[GS_FONTNAME_MAX];
  FLOAT charSize;
  WORD symbolSet;
};

// The page-start values of everything but the saved clip path, which the
// caller frees first (it belongs to the PDEV's heap).
void ResetGsCache(GSCACHE* gs);
// The page-start values of the text part only.
void ResetGsTextState(GSCACHE* gs);
