// The graphics driver interface between the engine and a printer driver:
// handles, the driver function table and its indices, the device
// capability records, the engine objects handed to drawing calls, and the
// driver entry point signatures. Layouts are the 64-bit Windows ones.
#pragma once

#include "win/base.h"
#include "win/wingdi.h"

using FLONG = ULONG;
using PULONG = ULONG*;
using PUSHORT = USHORT*;
using PCHAR = CHAR*;
using FIX = LONG;
using PFIX = FIX*;
using LDECI4 = LONG;
using HGLYPH = ULONG;
using PHGLYPH = HGLYPH*;
using MIX = ULONG;
using ROP4 = ULONG;
using FLOATL = FLOAT;
using IDENT = ULONG;
// The generic routine pointer of a table row. Declared returning void so
// that casts to and from the real signatures are the compiler's accepted
// generic function-pointer casts.
using PFN = void (*)();

// Driver-owned handles (the driver's own pointers, opaque to the engine)
// and engine-owned handles (opaque to the driver).
PXL_DECLARE_HANDLE(DHPDEV);
// Surface handles of both kinds are distinct pointer types, so a driver's DHSURF cannot be passed
// as the engine's HSURF without a cast.
PXL_DECLARE_HANDLE(DHSURF);
PXL_DECLARE_HANDLE(HSURF);
PXL_DECLARE_HANDLE(HDEV);
PXL_DECLARE_HANDLE(HSEMAPHORE);
PXL_DECLARE_HANDLE(HDRVOBJ);
using PDHPDEV = DHPDEV*;
using PHSURF = HSURF*;

// Versions of the interface, as the engine announces its own and as the
// driver answers the one it was written for.
inline constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
// Each later interface has a larger value, so an engine version and a driver's answer can be
// compared numerically.
inline constexpr ULONG DDI_DRIVER_VERSION_SP3 = 0x00020003;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5_01 = 0x00030100;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5_01_SP1 = 0x00030101;

// This value belongs to a different field from the DDI_DRIVER_VERSION values above and is not on
// the same scale.
inline constexpr ULONG GDI_DRIVER_VERSION = 0x4000;

// DrvQueryDriverInfo queries.
inline constexpr DWORD DRVQUERY_USERMODE = 1;

// Flags of DrvEndDoc.
inline constexpr FLONG ED_ABORTDOC = 0x00000001;

// Number of standard hatch patterns the engine hands to DrvEnablePDEV.
inline constexpr ULONG HS_DDI_MAX = 6;

// A 4-byte index, 4 bytes of padding and an 8-byte routine pointer, which the assert below pins at
// 16 bytes; iFunc holds one of the INDEX_ values.
struct DRVFN {
  ULONG iFunc;
  PFN pfn;
};
using PDRVFN = DRVFN*;
// A driver's table is an array of these rows, so a different row size would make the engine read
// the wrong entries.
static_assert(sizeof(DRVFN) == 16);

// Points at c rows of DRVFN; pdrvfn needs no padding before it since the two ULONGs fill the first
// 8 bytes.
struct DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
};
using PDRVENABLEDATA = DRVENABLEDATA*;
static_assert(sizeof(DRVENABLEDATA) == 16);

// Driver function indices.
inline constexpr ULONG INDEX_DrvEnablePDEV = 0;
// The indices are the slots of the engine's function table; numbers that have no name here, such
// as 9, 21, 36, 39 and 59 to 61, are not calls the engine knows by name.
inline constexpr ULONG INDEX_DrvCompletePDEV = 1;
inline constexpr ULONG INDEX_DrvDisablePDEV = 2;
inline constexpr ULONG INDEX_DrvEnableSurface = 3;
inline constexpr ULONG INDEX_DrvDisableSurface = 4;
inline constexpr ULONG INDEX_DrvAssertMode = 5;
inline constexpr ULONG INDEX_DrvOffset = 6;
inline constexpr ULONG INDEX_DrvResetPDEV = 7;
inline constexpr ULONG INDEX_DrvDisableDriver = 8;
// Index 9 is skipped, so a row with iFunc 9 matches none of these names.
inline constexpr ULONG INDEX_DrvCreateDeviceBitmap = 10;
inline constexpr ULONG INDEX_DrvDeleteDeviceBitmap = 11;
inline constexpr ULONG INDEX_DrvRealizeBrush = 12;
inline constexpr ULONG INDEX_DrvDitherColor = 13;
inline constexpr ULONG INDEX_DrvStrokePath = 14;
inline constexpr ULONG INDEX_DrvFillPath = 15;
inline constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
inline constexpr ULONG INDEX_DrvPaint = 17;
inline constexpr ULONG INDEX_DrvBitBlt = 18;
inline constexpr ULONG INDEX_DrvCopyBits = 19;
inline constexpr ULONG INDEX_DrvStretchBlt = 20;
// Index 21 is skipped between DrvStretchBlt and DrvSetPalette.
inline constexpr ULONG INDEX_DrvSetPalette = 22;
inline constexpr ULONG INDEX_DrvTextOut = 23;
inline constexpr ULONG INDEX_DrvEscape = 24;
inline constexpr ULONG INDEX_DrvDrawEscape = 25;
inline constexpr ULONG INDEX_DrvQueryFont = 26;
inline constexpr ULONG INDEX_DrvQueryFontTree = 27;
inline constexpr ULONG INDEX_DrvQueryFontData = 28;
inline constexpr ULONG INDEX_DrvSetPointerShape = 29;
inline constexpr ULONG INDEX_DrvMovePointer = 30;
inline constexpr ULONG INDEX_DrvLineTo = 31;
inline constexpr ULONG INDEX_DrvSendPage = 32;
inline constexpr ULONG INDEX_DrvStartPage = 33;
inline constexpr ULONG INDEX_DrvEndDoc = 34;
inline constexpr ULONG INDEX_DrvStartDoc = 35;
inline constexpr ULONG INDEX_DrvGetGlyphMode = 37;
inline constexpr ULONG INDEX_DrvSynchronize = 38;
inline constexpr ULONG INDEX_DrvSaveScreenBits = 40;
inline constexpr ULONG INDEX_DrvGetModes = 41;
inline constexpr ULONG INDEX_DrvFree = 42;
inline constexpr ULONG INDEX_DrvDestroyFont = 43;
inline constexpr ULONG INDEX_DrvQueryFontCaps = 44;
inline constexpr ULONG INDEX_DrvLoadFontFile = 45;
inline constexpr ULONG INDEX_DrvUnloadFontFile = 46;
inline constexpr ULONG INDEX_DrvFontManagement = 47;
inline constexpr ULONG INDEX_DrvQueryTrueTypeTable = 48;
inline constexpr ULONG INDEX_DrvQueryTrueTypeOutline = 49;
inline constexpr ULONG INDEX_DrvGetTrueTypeFile = 50;
inline constexpr ULONG INDEX_DrvQueryFontFile = 51;
inline constexpr ULONG INDEX_DrvMovePanning = 52;
inline constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
inline constexpr ULONG INDEX_DrvSetPixelFormat = 54;
inline constexpr ULONG INDEX_DrvDescribePixelFormat = 55;
inline constexpr ULONG INDEX_DrvSwapBuffers = 56;
inline constexpr ULONG INDEX_DrvStartBanding = 57;
inline constexpr ULONG INDEX_DrvNextBand = 58;
inline constexpr ULONG INDEX_DrvQuerySpoolType = 62;
inline constexpr ULONG INDEX_DrvIcmCreateColorTransform = 64;
inline constexpr ULONG INDEX_DrvIcmDeleteColorTransform = 65;
inline constexpr ULONG INDEX_DrvIcmCheckBitmapBits = 66;
inline constexpr ULONG INDEX_DrvIcmSetDeviceGammaRamp = 67;
inline constexpr ULONG INDEX_DrvGradientFill = 68;
inline constexpr ULONG INDEX_DrvStretchBltROP = 69;
inline constexpr ULONG INDEX_DrvPlgBlt = 70;
inline constexpr ULONG INDEX_DrvAlphaBlend = 71;
inline constexpr ULONG INDEX_DrvSynthesizeFont = 72;
inline constexpr ULONG INDEX_DrvGetSynthesizedFontFiles = 73;
inline constexpr ULONG INDEX_DrvTransparentBlt = 74;
inline constexpr ULONG INDEX_DrvQueryPerBandInfo = 75;
inline constexpr ULONG INDEX_DrvQueryDeviceSupport = 76;
// The run 77 to 84 is unnamed; INDEX_LAST is 90, so a table indexed by iFunc needs 90 slots and
// any iFunc of 90 or more lies outside it.
inline constexpr ULONG INDEX_DrvDeriveSurface = 85;
inline constexpr ULONG INDEX_DrvQueryGlyphAttrs = 86;
inline constexpr ULONG INDEX_DrvNotify = 87;
inline constexpr ULONG INDEX_DrvSynchronizeSurface = 88;
inline constexpr ULONG INDEX_DrvResetDevice = 89;
// One past the highest index the engine knows.
inline constexpr ULONG INDEX_LAST = 90;

// Graphics capabilities (DEVINFO::flGraphicsCaps).
inline constexpr FLONG GCAPS_BEZIERS = 0x00000001;
// Each capability is one bit of flGraphicsCaps; 0x00020000 and 0x00100000 have no name here.
inline constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
inline constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
inline constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
inline constexpr FLONG GCAPS_HALFTONE = 0x00000010;
inline constexpr FLONG GCAPS_COLOR_DITHER = 0x00000020;
inline constexpr FLONG GCAPS_HORIZSTRIKE = 0x00000040;
inline constexpr FLONG GCAPS_VERTSTRIKE = 0x00000080;
inline constexpr FLONG GCAPS_OPAQUERECT = 0x00000100;
inline constexpr FLONG GCAPS_VECTORFONT = 0x00000200;
inline constexpr FLONG GCAPS_MONO_DITHER = 0x00000400;
inline constexpr FLONG GCAPS_ASYNCCHANGE = 0x00000800;
inline constexpr FLONG GCAPS_ASYNCMOVE = 0x00001000;
inline constexpr FLONG GCAPS_DONTJOURNAL = 0x00002000;
inline constexpr FLONG GCAPS_DIRECTDRAW = 0x00004000;
inline constexpr FLONG GCAPS_ARBRUSHOPAQUE = 0x00008000;
inline constexpr FLONG GCAPS_PANNING = 0x00010000;
inline constexpr FLONG GCAPS_HIGHRESTEXT = 0x00040000;
inline constexpr FLONG GCAPS_PALMANAGED = 0x00080000;
inline constexpr FLONG GCAPS_DITHERONREALIZE = 0x00200000;
inline constexpr FLONG GCAPS_NO64BITMEMACCESS = 0x00400000;
inline constexpr FLONG GCAPS_FORCEDITHER = 0x00800000;
inline constexpr FLONG GCAPS_GRAY16 = 0x01000000;
inline constexpr FLONG GCAPS_ICM = 0x02000000;
inline constexpr FLONG GCAPS_CMYKCOLOR = 0x04000000;
inline constexpr FLONG GCAPS_LAYERED = 0x08000000;
inline constexpr FLONG GCAPS_ARBRUSHTEXT = 0x10000000;
inline constexpr FLONG GCAPS_SCREENPRECISION = 0x20000000;
inline constexpr FLONG GCAPS_FONT_RASTERIZER = 0x40000000;
inline constexpr FLONG GCAPS_NUITABLEBRUSH = 0x80000000;

// Drawing calls a driver hooks on its surface (EngAssociateSurface).
inline constexpr FLONG HOOK_BITBLT = 0x00000001;
// Each bit names one drawing call the driver wants sent to it for its surface.
inline constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
inline constexpr FLONG HOOK_PLGBLT = 0x00000004;
inline constexpr FLONG HOOK_TEXTOUT = 0x00000008;
inline constexpr FLONG HOOK_PAINT = 0x00000010;
inline constexpr FLONG HOOK_STROKEPATH = 0x00000020;
inline constexpr FLONG HOOK_FILLPATH = 0x00000040;
inline constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
inline constexpr FLONG HOOK_LINETO = 0x00000100;
inline constexpr FLONG HOOK_COPYBITS = 0x00000400;
inline constexpr FLONG HOOK_MOVEPANNING = 0x00000800;
inline constexpr FLONG HOOK_SYNCHRONIZE = 0x00001000;
inline constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
inline constexpr FLONG HOOK_SYNCHRONIZEACCESS = 0x00004000;
inline constexpr FLONG HOOK_TRANSPARENTBLT = 0x00008000;
inline constexpr FLONG HOOK_ALPHABLEND = 0x00010000;
inline constexpr FLONG HOOK_GRADIENTFILL = 0x00020000;
// 0x0003BFFF has every bit from 0 to 17 except 0x00004000, so HOOK_SYNCHRONIZEACCESS falls outside
// this mask while the unnamed 0x00000200 falls inside it.
inline constexpr FLONG HOOK_FLAGS = 0x0003BFFF;

// Bitmap formats and bitmap flags.
inline constexpr ULONG BMF_1BPP = 1;
// The formats run from 1 to 10, so 0 is not one of them; the BMF_ flags below are USHORT to match
// SURFOBJ::fjBitmap.
inline constexpr ULONG BMF_4BPP = 2;
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_16BPP = 4;
inline constexpr ULONG BMF_24BPP = 5;
inline constexpr ULONG BMF_32BPP = 6;
inline constexpr ULONG BMF_4RLE = 7;
inline constexpr ULONG BMF_8RLE = 8;
inline constexpr ULONG BMF_JPEG = 9;
inline constexpr ULONG BMF_PNG = 10;
inline constexpr USHORT BMF_TOPDOWN = 0x0001;
inline constexpr USHORT BMF_NOZEROINIT = 0x0002;
inline constexpr USHORT BMF_DONTCACHE = 0x0004;
inline constexpr USHORT BMF_USERMEM = 0x0008;

// Surface types (SURFOBJ::iType).
inline constexpr USHORT STYPE_BITMAP = 0;
// Value 2 is not named, so a surface type of 2 matches none of these.
inline constexpr USHORT STYPE_DEVICE = 1;
inline constexpr USHORT STYPE_DEVBITMAP = 3;

// Palette modes (EngCreatePalette).
inline constexpr ULONG PAL_INDEXED = 0x00000001;
// Each mode is one bit, so a palette mode can be tested with a mask.
inline constexpr ULONG PAL_BITFIELDS = 0x00000002;
inline constexpr ULONG PAL_RGB = 0x00000004;
inline constexpr ULONG PAL_BGR = 0x00000008;
inline constexpr ULONG PAL_CMYK = 0x00000010;

// Text capabilities (GDIINFO::flTextCaps).
inline constexpr FLONG TC_OP_CHARACTER = 0x00000001;
// The text capabilities are single bits of a ULONG, from bit 0 up to bit 14.
inline constexpr FLONG TC_OP_STROKE = 0x00000002;
inline constexpr FLONG TC_CP_STROKE = 0x00000004;
inline constexpr FLONG TC_CR_90 = 0x00000008;
inline constexpr FLONG TC_CR_ANY = 0x00000010;
inline constexpr FLONG TC_SF_X_YINDEP = 0x00000020;
inline constexpr FLONG TC_SA_DOUBLE = 0x00000040;
inline constexpr FLONG TC_SA_INTEGER = 0x00000080;
inline constexpr FLONG TC_SA_CONTIN = 0x00000100;
inline constexpr FLONG TC_EA_DOUBLE = 0x00000200;
inline constexpr FLONG TC_IA_ABLE = 0x00000400;
inline constexpr FLONG TC_UA_ABLE = 0x00000800;
inline constexpr FLONG TC_SO_ABLE = 0x00001000;
inline constexpr FLONG TC_RA_ABLE = 0x00002000;
inline constexpr FLONG TC_VA_ABLE = 0x00004000;

// Halftone output formats and flags (GDIINFO).
inline constexpr ULONG HT_FORMAT_1BPP = 0;
// The halftone formats skip 1, so 4BPP follows 1BPP at 2.
inline constexpr ULONG HT_FORMAT_4BPP = 2;
inline constexpr ULONG HT_FORMAT_4BPP_IRGB = 3;
inline constexpr ULONG HT_FORMAT_8BPP = 4;
inline constexpr ULONG HT_FORMAT_16BPP = 5;
inline constexpr ULONG HT_FORMAT_24BPP = 6;
inline constexpr ULONG HT_FORMAT_32BPP = 7;
inline constexpr FLONG HT_FLAG_SQUARE_DEVICE_PEL = 0x00000001;
inline constexpr FLONG HT_FLAG_HAS_BLACK_DYE = 0x00000002;

// Clip complexities and modes (CLIPOBJ).
inline constexpr BYTE DC_TRIVIAL = 0;
// DC_ values go in CLIPOBJ::iDComplexity, FC_ values in iFComplexity and TC_ values in iMode;
// these TC_ values share a prefix with the unrelated text capability bits above.
inline constexpr BYTE DC_RECT = 1;
inline constexpr BYTE DC_COMPLEX = 3;
inline constexpr BYTE FC_RECT = 1;
inline constexpr BYTE FC_RECT4 = 2;
inline constexpr BYTE FC_COMPLEX = 3;
inline constexpr BYTE TC_RECTANGLES = 0;
inline constexpr BYTE TC_PATHOBJ = 2;
inline constexpr BYTE OC_BANK_CLIP = 1;

// Path flags and fill options.
inline constexpr FLONG PO_BEZIERS = 0x00000001;
// PO_ bits go in PATHOBJ::fl; FP_ values are the fill-mode options passed to DrvFillPath.
inline constexpr FLONG PO_ELLIPSE = 0x00000002;
inline constexpr FLONG PO_ALL_INTEGERS = 0x00000004;
inline constexpr FLONG PO_ENUM_AS_INTEGERS = 0x00000008;
inline constexpr FLONG FP_ALTERNATEMODE = 0x00000001;
inline constexpr FLONG FP_WINDINGMODE = 0x00000002;

// Colour translation flags (XLATEOBJ).
inline constexpr FLONG XO_TRIVIAL = 0x00000001;
// The XO_ values are single bits of XLATEOBJ::flXlate, so several can be set at once.
inline constexpr FLONG XO_TABLE = 0x00000002;
inline constexpr FLONG XO_TO_MONO = 0x00000004;
inline constexpr FLONG XO_FROM_CMYK = 0x00000008;
inline constexpr FLONG XO_DEVICE_ICM = 0x00000010;
inline constexpr FLONG XO_HOST_ICM = 0x00000020;

// Brush colours that are not solid.
inline constexpr ULONG BRUSHOBJ_NOT_SOLID = 0xFFFFFFFF;

// Path record flags (PATHDATA::flags).
inline constexpr FLONG PD_BEGINSUBPATH = 0x00000001;
// Bits of PATHDATA::flags; one record can both begin and end a subpath.
inline constexpr FLONG PD_ENDSUBPATH = 0x00000002;
inline constexpr FLONG PD_RESETSTYLE = 0x00000004;
inline constexpr FLONG PD_CLOSEFIGURE = 0x00000008;
inline constexpr FLONG PD_BEZIERS = 0x00000010;

// Transform complexities (XFORMOBJ_iGetXform).
inline constexpr ULONG GX_IDENTITY = 0;
// The transform kinds are numbered from simplest to most general, identity at 0.
inline constexpr ULONG GX_OFFSET = 1;
inline constexpr ULONG GX_SCALE = 2;
inline constexpr ULONG GX_GENERAL = 3;

// Line attributes: flags, joins and end caps.
inline constexpr FLONG LA_GEOMETRIC = 0x00000001;
// LA_ bits go in LINEATTRS::fl, JOIN_ values in iJoin, ENDCAP_ values in iEndCap; round is 0 for
// both joins and caps.
inline constexpr FLONG LA_ALTERNATE = 0x00000002;
inline constexpr FLONG LA_STARTGAP = 0x00000004;
inline constexpr FLONG LA_STYLED = 0x00000008;
inline constexpr ULONG JOIN_ROUND = 0;
inline constexpr ULONG JOIN_BEVEL = 1;
inline constexpr ULONG JOIN_MITER = 2;
inline constexpr ULONG ENDCAP_ROUND = 0;
inline constexpr ULONG ENDCAP_SQUARE = 1;
inline constexpr ULONG ENDCAP_BUTT = 2;

// Clip enumeration (CLIPOBJ_cEnumStart).
inline constexpr ULONG CT_RECTANGLES = 0;
// Arguments that ask a clip enumeration for rectangles in any direction.
inline constexpr ULONG CD_ANY = 4;

// FIX coordinates are 28.4 fixed point, 16 units per pixel: 2.5 pixels is 40.
struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
using PRECTFX = RECTFX*;

// A point in the same 28.4 units, so (1, 2) pixels is stored as (16, 32).
struct POINTFIX {
  FIX x;
  FIX y;
};
using PPOINTFIX = POINTFIX*;

// A point in floating units, with no fixed-point scaling.
struct POINTE {
  FLOATL x;
  FLOATL y;
};

// Three LDECI4 values, 12 bytes.
struct CIECHROMA {
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
};

// Seven CIECHROMA records (84 bytes) and nine LDECI4 values (36 bytes) give the 120 bytes the
// assert checks.
struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
};
static_assert(sizeof(COLORINFO) == 120);

// Fields keep the order and widths of the Windows record; the driver fills it and the engine reads
// it by offset.
struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};
using PGDIINFO = GDIINFO*;
// Twenty-two 4-byte fields put ptlPhysOffset at 88; with 16 point-and-size bytes and ulNumPalReg,
// ciDevice starts at 108, and its 120 bytes plus four ULONGs put flHTFlags at 244.
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88);
static_assert(offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, flHTFlags) == 244);
// pHTPatA lands at 280, already 8-aligned; the last three ULONGs end at 316, and padding to
// pointer alignment makes 320.
static_assert(offsetof(GDIINFO, pHTPatA) == 280);
static_assert(sizeof(GDIINFO) == 320);

// Three LOGFONTW records of 92 bytes each after the 4-byte caps put cFonts at 280; the two USHORTs
// end at 292, so hpalDefault is padded to 296 and the record to 312.
struct DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
};
using PDEVINFO = DEVINFO*;
static_assert(offsetof(DEVINFO, cFonts) == 280);
static_assert(offsetof(DEVINFO, hpalDefault) == 296);
static_assert(sizeof(DEVINFO) == 312);

// Four pointer handles fill 32 bytes; pvBits is padded from 44 to 48, and iType follows the three
// 4-byte fields after the two pointers at 76; the assertions below pin these.
struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  PVOID pvScan0;
  LONG lDelta;
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
};
using PSURFOBJ = SURFOBJ*;
static_assert(offsetof(SURFOBJ, sizlBitmap) == 32);
static_assert(offsetof(SURFOBJ, pvBits) == 48);
static_assert(offsetof(SURFOBJ, iType) == 76);
static_assert(sizeof(SURFOBJ) == 80);

// iSolidColor holds BRUSHOBJ_NOT_SOLID when the brush is not a single colour.
struct BRUSHOBJ {
  ULONG iSolidColor;
  PVOID pvRbrush;
  FLONG flColorType;
};
using PBRUSHOBJ = BRUSHOBJ*;

// 4 + 16 + 4 single bytes make 24 with no padding, which the assert below checks.
struct CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};
using PCLIPOBJ = CLIPOBJ*;
static_assert(sizeof(CLIPOBJ) == 24);

// When flXlate has XO_TABLE, pulXlate holds cEntries colour entries.
struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  ULONG* pulXlate;
};
using PXLATEOBJ = XLATEOBJ*;

// Only the one public field is declared.
struct XFORMOBJ {
  ULONG ulReserved;
};
using PXFORMOBJ = XFORMOBJ*;

// Only the flags and the curve count are declared.
struct PATHOBJ {
  FLONG fl;
  ULONG cCurves;
};
using PPATHOBJ = PATHOBJ*;

// One record of a path as the engine enumerates it.
struct PATHDATA {
  // pptfx points at count points in 28.4 FIX units; flags holds PD_ bits.
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
};
using PPATHDATA = PATHDATA*;

// The transform of an XFORMOBJ: x' = x * eM11 + y * eM21 + eDx,
// y' = x * eM12 + y * eM22 + eDy.
struct XFORML {
  // Identity is eM11 = eM22 = 1 and the rest 0; with eM11 = eM22 = 2 and eDx = 10, the point (3,
  // 4) maps to (16, 8).
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};
using PXFORML = XFORML*;

// Two ULONG_PTR fields follow four ULONGs, so they start 8-aligned at 16.
struct FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  PVOID pvConsumer;
  PVOID pvProducer;
};
using PFONTOBJ = FONTOBJ*;

// Declared ahead so GLYPHDEF can point at a GLYPHBITS before its full definition further down.
struct GLYPHBITS;
// One pointer, read as a bitmap or as a path; which one is meant depends on the glyph mode in use
// (FO_GLYPHBITS or FO_PATHOBJ).
union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};

// ptl is the glyph's position; pgdf points at its definition.
struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
};
using PGLYPHPOS = GLYPHPOS*;

// pgp points at cGlyphs positions; pwszOrg is the text those glyphs came from.
struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  ULONG ulCharInc;
  RECTL rclBkGround;
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
};
using PSTROBJ = STROBJ*;

// The same 4 bytes read as a float or as a LONG; which member is meaningful depends on the line
// attributes that hold it.
union FLOAT_LONG {
  FLOATL e;
  LONG l;
};
using PFLOAT_LONG = FLOAT_LONG*;

struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  // pstyle points at cstyle dash and gap entries.
  ULONG cstyle;
  PFLOAT_LONG pstyle;
  FLOAT_LONG elStyleState;
};
using PLINEATTRS = LINEATTRS*;

using PTRDIFF = LONG;
// Each coordinate spans two LONGs, 8 bytes, so the struct is 16 bytes.
struct POINTQF {
  LONG x[2];
  LONG y[2];
};

// Font types and simulations (FONTOBJ::flFontType).
inline constexpr FLONG FO_TYPE_RASTER = 0x00000001;
// Font type bits and simulation bits share one FLONG, in different bit ranges.
inline constexpr FLONG FO_TYPE_DEVICE = 0x00000002;
inline constexpr FLONG FO_TYPE_TRUETYPE = 0x00000004;
inline constexpr FLONG FO_TYPE_OPENTYPE = 0x00000008;
inline constexpr FLONG FO_SIM_BOLD = 0x00002000;
inline constexpr FLONG FO_SIM_ITALIC = 0x00004000;
inline constexpr FLONG FO_VERT_FACE = 0x00008000;
// Glyph modes (DrvGetGlyphMode) and FONTOBJ_cGetGlyphs modes.
inline constexpr ULONG FO_HGLYPHS = 0;
// Modes 0, 1 and 2 select handles, bitmaps or paths.
inline constexpr ULONG FO_GLYPHBITS = 1;
inline constexpr ULONG FO_PATHOBJ = 2;
// String accelerators (STROBJ::flAccel).
inline constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x00000001;
// Accelerator bits of STROBJ::flAccel; bits 0x80 to 0x200 have no name here.
inline constexpr FLONG SO_HORIZONTAL = 0x00000002;
inline constexpr FLONG SO_VERTICAL = 0x00000004;
inline constexpr FLONG SO_REVERSED = 0x00000008;
inline constexpr FLONG SO_ZERO_BEARINGS = 0x00000010;
inline constexpr FLONG SO_CHAR_INC_EQUAL_BM_BASE = 0x00000020;
inline constexpr FLONG SO_MAXEXT_EQUAL_BM_SIDE = 0x00000040;
inline constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x00000400;
// Query modes of DrvQueryFontTree and DrvQueryAdvanceWidths.
inline constexpr ULONG QFT_LIGATURES = 1;
// QFT_ values start at 1, QAW_ values at 0; DDI_ERROR is the -1 that the query calls return on
// failure.
inline constexpr ULONG QFT_KERNPAIRS = 2;
inline constexpr ULONG QFT_GLYPHSET = 3;
inline constexpr ULONG QAW_GETWIDTHS = 0;
inline constexpr ULONG QAW_GETEASYWIDTHS = 1;
inline constexpr LONG DDI_ERROR = -1;
// IFIMETRICS::fsSelection bits.
inline constexpr USHORT FM_SEL_ITALIC = 0x0001;
// The italic and bold bits of fsSelection, to be tested with a mask.
inline constexpr USHORT FM_SEL_BOLD = 0x0020;

// The metrics of a face as the engine describes it. Offsets are in bytes
// from the start of the record; the strings are NUL-terminated UTF-16.
struct IFIMETRICS {
  // The dp fields are byte offsets from the start of this record: with dpwszFamilyName 200, the
  // family name starts 200 bytes past it; cjThis gives the record's size.
  ULONG cjThis;
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  SHORT fwdUnitsPerEm;
  SHORT fwdLowestPPEm;
  SHORT fwdWinAscender;
  SHORT fwdWinDescender;
  SHORT fwdMacAscender;
  SHORT fwdMacDescender;
  SHORT fwdMacLineGap;
  SHORT fwdTypoAscender;
  SHORT fwdTypoDescender;
  SHORT fwdTypoLineGap;
  SHORT fwdAveCharWidth;
  SHORT fwdMaxCharInc;
  SHORT fwdCapHeight;
  SHORT fwdXHeight;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
};
using PIFIMETRICS = IFIMETRICS*;

// A glyph's one-bit bitmap: rows of (cx + 7) / 8 bytes, the top bit the
// leftmost pixel; the origin is the top-left pixel's offset from the glyph
// origin (y negative above the baseline).
struct GLYPHBITS {
  // The bitmap runs on past aj[1]; for cx 10 each row takes (10 + 7) / 8 = 2 bytes, so cy 12 needs
  // offsetof(GLYPHBITS, aj) + 24 bytes.
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];
};
// The FIX widths are 28.4 fixed point, so fxD of 160 is an advance of 10 pixels.
struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
};

// A run of Unicode values and their glyph handles.
struct WCRUN {
  // A run covers wcLow to wcLow + cGlyphs - 1, with phg[i] the handle for wcLow + i: wcLow 0x20
  // with 95 glyphs covers 0x20 to 0x7E.
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;
};
// cRuns runs follow in place of awcrun[1], so the whole record is larger than sizeof; cjThis holds
// its real size.
struct FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
};

// Driver entry points, as the engine calls them.
using PFN_DrvEnableDriver = BOOL (*)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
using PFN_DrvDisableDriver = void (*)();
using PFN_DrvQueryDriverInfo = BOOL (*)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf,
                                        PDWORD pcbNeeded);
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                                     HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                                     ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                     LPWSTR pwszDeviceName, HANDLE hDriver);
using PFN_DrvCompletePDEV = void (*)(DHPDEV dhpdev, HDEV hdev);
using PFN_DrvResetPDEV = BOOL (*)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
using PFN_DrvDisablePDEV = void (*)(DHPDEV dhpdev);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV dhpdev);
using PFN_DrvDisableSurface = void (*)(DHPDEV dhpdev);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* pso, FLONG fl);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* pso);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                                PVOID pvOut);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc,
                               POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                   CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                   POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                   POINTL* pptlMask, ULONG iMode);
using PFN_DrvStretchBltROP = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                      CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                      POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                      POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo,
                                      DWORD rop4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                 XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                                RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                                   MIX mix);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                                 POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco,
                                          XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                          POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                     SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
using PFN_DrvQueryFont = PIFIMETRICS (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace,
                                         ULONG_PTR* pid);
using PFN_DrvQueryFontTree = PVOID (*)(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace,
                                       ULONG iMode, ULONG_PTR* pid);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg,
                                      GLYPHDATA* pgd, PVOID pv, ULONG cjSize);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode,
                                           HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV dhpdev, FONTOBJ* pfo);
