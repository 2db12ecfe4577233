// The engine services a driver calls while it draws: realized brushes, the
// clip region as a path, path enumeration, colour translation and the
// world-to-device transform. Windows names and signatures.
#pragma once

#include "win/ddi.h"

// Memory of cj bytes owned by the brush (freed with it) for the driver's
// realization; NULL when it cannot be had.
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// The brush's realization: when there is none yet, the driver's
// DrvRealizeBrush is asked for it first. NULL when the realization fails.
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);

// The outline of the clip region as a new path (one closed figure per loop
// of its boundary, corners only), to be freed with EngDeletePath; NULL on
// failure.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);
// Rectangle enumeration of the clip region: the count of rectangles, then
// batches of at most (cj - sizeof(ULONG)) / sizeof(RECTL) rectangles in an
// ENUMRECTS; bEnum answers TRUE while more follow.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};

// Path enumeration: records in order from the start; bEnum answers TRUE
// while more records follow the one it gives.
void PATHOBJ_vEnumStart(PATHOBJ* ppo);
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);
void EngDeletePath(PATHOBJ* ppo);

ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);

// The engine's own raster operations, for what a driver hands back: the
// result of the ROP4 (foreground ROP3 in the low byte where the mask bit is
// 1, background ROP3 in the high byte where it is 0) over the destination,
// the source through its translation, the brush and the mask, computed on a
// 24-bit bitmap. On an engine bitmap the result is stored; on a device
// surface (which has no bits to read: its destination reads as white) the
// result goes to the device driver's DrvCopyBits as a 24-bit bitmap.
BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                      POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4);
BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc);
