// The driver's exported entry points, by their interface names.
#pragma once

#include "win/ddi.h"
#include "win/errors.h"

// C linkage keeps the entry points' names unmangled. Default visibility exports them even when the
// library is built with hidden symbols, so they can be found by their interface names.
#define PXLREND_API extern "C" __attribute__((visibility("default")))

// The DDI version this driver is written for, taken from win/ddi.h.
inline constexpr ULONG PXLREND_DRIVER_VERSION = DDI_DRIVER_VERSION_NT4;
// This equals the entry points declared from DrvEnablePDEV to DrvGetGlyphMode: 6 PDEV and surface
// calls, 5 document calls, 9 drawing calls and 5 font calls. Keep the count in step when one is
// added or removed.
inline constexpr ULONG PXLREND_FUNCTION_COUNT = 25;
// What the engine must announce, and the smallest DRVENABLEDATA it may pass.
inline constexpr ULONG PXLREND_MIN_ENGINE_VERSION = 0x20000;
inline constexpr ULONG PXLREND_MIN_ENABLEDATA = 12;

// *pcbNeeded receives the bytes the answer needs.
PXLREND_API BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
// cj is the size of the DRVENABLEDATA the engine passes in pded.
PXLREND_API BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
PXLREND_API void DrvDisableDriver();

// The returned DHPDEV is the driver's per-device state, and the engine passes it back to every
// later PDEV, surface and font call. pdevcaps and pdi are buffers of cjCaps and cjDevInfo bytes
// for the driver to fill.
PXLREND_API DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                                 HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                                 ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                 LPWSTR pwszDeviceName, HANDLE hDriver);
// The old and the new PDEV both exist during this call, so state can be carried from one to the
// other.
PXLREND_API BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
// This hdev is the engine's handle for the PDEV, and it arrives only after DrvEnablePDEV has
// returned.
PXLREND_API void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
PXLREND_API void DrvDisablePDEV(DHPDEV dhpdev);
// The surface returned here is what the drawing calls later receive as a SURFOBJ.
PXLREND_API HSURF DrvEnableSurface(DHPDEV dhpdev);
PXLREND_API void DrvDisableSurface(DHPDEV dhpdev);

// A document runs DrvStartDoc, then DrvStartPage and DrvSendPage for each page, and ends with
// DrvEndDoc.
PXLREND_API BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
PXLREND_API BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl);
PXLREND_API BOOL DrvStartPage(SURFOBJ* pso);
PXLREND_API BOOL DrvSendPage(SURFOBJ* pso);
// The escape numbers and their input layouts are those of render/escapes.h.
PXLREND_API ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                            PVOID pvOut);

// The drawing calls clip through pco and translate source colours through pxlo. The raster
// operation comes as a ROP4 or a MIX.
PXLREND_API BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                           XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                           BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
PXLREND_API BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                               RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
PXLREND_API BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                  CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                  POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                  POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
PXLREND_API BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                             RECTL* prclDest, POINTL* pptlSrc);
PXLREND_API BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                            RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                            BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
PXLREND_API BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                               BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs,
                               MIX mix);
PXLREND_API BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                             POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
PXLREND_API BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                      BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                      BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                      FLONG flOptions);
PXLREND_API BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern,
                                 SURFOBJ* psoMask, XLATEOBJ* pxlo, ULONG iHatch);
// Fonts are identified by the file index iFile and the face number iFace within it.
PXLREND_API PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PXLREND_API PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                   ULONG_PTR* pid);
PXLREND_API LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg,
                                  GLYPHDATA* pgd, PVOID pv, ULONG cjSize);
PXLREND_API BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg,
                                       PVOID pvWidths, ULONG cGlyphs);
PXLREND_API ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
