// The driver's path entry points: stroke, fill, and stroke and fill. Each
// selects the clip, the pen or brush and the fill rule, then writes the path,
// or a short-cut (Ellipse, Rectangle, a one-pixel band for a filled thin
// line) where the path is one of those shapes.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "draw/draw.h"
#include "gdi/engine_draw.h"
#include "kernel/last_error.h"
#include "pclxl/pclxl_operators.h"
#include "render/driver.h"

namespace {


LONG Pixel(FIX v) { return v >> 4; }

bool IsStyled(const LINEATTRS* la) { return la->cstyle != 0 && la->pstyle != nullptr; }
bool IsGeometric(const LINEATTRS* la) { return (la->fl & LA_GEOMETRIC) != 0; }

// The PDEV of a drawing call after the checks every path entry makes.
PDEV* StartDrawing(SURFOBJ* pso, PATHOBJ* ppo, const LINEATTRS* la, XFORMOBJ* pxo, bool stroking) {
  if (pso == nullptr || ppo == nullptr || (stroking && (la == nullptr || (IsGeometric(la) && pxo == nullptr)))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PDEV* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (PdevWriteFailed(pdev)) return nullptr;
  FlushPendingGraphics(pdev);
  return PdevWriteFailed(pdev) ? nullptr : pdev;
}

// The first record of a path that holds one figure and nothing else.
bool OnlySegment(PATHOBJ* ppo, PATHDATA* pd) {
  PATHOBJ_vEnumStart(ppo);
  return !PATHOBJ_bEnum(ppo, pd) && pd->count > 0;
}

bool IsRectangleSegment(const PATHDATA& pd) {
  const POINTFIX* p = pd.pptfx;
  if ((pd.count != 4 && pd.count != 5) || (pd.flags & PD_BEZIERS) || !(pd.flags & PD_CLOSEFIGURE)) return false;
  if (p[0].y != p[1].y || p[1].x != p[2].x || p[2].y != p[3].y || p[3].x != p[0].x) return false;
  return pd.count == 4 || (p[4].x == p[0].x && p[4].y == p[0].y);
}

bool IdentityTransform(XFORMOBJ* pxo) {
  XFORML m;
  return pxo == nullptr || XFORMOBJ_iGetXform(pxo, &m) == GX_IDENTITY;
}

// The stroke short-cuts, or the path painted (inside the pen's transform
// for geometric lines). -1: no short-cut applies and the caller paints.
BOOL StrokeShape(PDEV* pdev, PATHOBJ* ppo, XFORMOBJ* pxo, const LINEATTRS* la, const RECTFX& b, int mode) {
  if ((ppo->fl & PO_ELLIPSE) && !IsStyled(la) && !IsGeometric(la)) {
    return xl_Ellipse(pdev, Pixel(b.xLeft), Pixel(b.yTop), Pixel(b.xRight), Pixel(b.yBottom)) == 0;
  }
  PATHDATA pd;
  if (OnlySegment(ppo, &pd) && IsRectangleSegment(pd) && !IsStyled(la) &&
      (!IsGeometric(la) || IdentityTransform(pxo))) {
    const POINTFIX* p = pd.pptfx;
    RECTL r;
    NormalizeRect(&r, Pixel(p[3].x), Pixel(p[1].y), Pixel(p[1].x), Pixel(p[3].y));
    return xl_Rectangle(pdev, r.left, r.top, r.right, r.bottom) == 0;
  }
  BOOL drawn = FALSE;
  if (!EmitPathObject(pdev, ppo, nullptr, 0, &drawn, mode)) return FALSE;
  if (!drawn) return TRUE;
  if (!IsGeometric(la)) return xl_PaintPath(pdev) == 0;
  XLTRANSFORM t = XL_IDENTITY;
  GetPenTransform(la, pxo, &t.angle, &t.scaleX, &t.scaleY);
  return xl_PushTransform(pdev, &t) == 0 && xl_PaintPath(pdev) == 0 && xl_PopTransform(pdev, &t) == 0;
}

// A reach past any page.
constexpr LONG kFarReach = 1 << 20;

// How far a stroke reaches past its path, in whole device pixels: half the
// pen's width on the page, times the most a join or a cap adds to that. A
// miter reaches out to the miter limit (beyond it the join is bevelled); a
// square cap's corner, on a slanted line, to the square root of two. A join
// or cap the pen does not set keeps the printer's current one, which may be
// a miter or a square cap.
LONG StrokeReach(const LINEATTRS* la, XFORMOBJ* pxo) {
  double width;
  if (IsGeometric(la)) {
    XLTRANSFORM t = XL_IDENTITY;
    GetPenTransform(la, pxo, &t.angle, &t.scaleX, &t.scaleY);
    // The width the stream carries (truncated), scaled by the pen transform.
    width = std::clamp(std::trunc(double(la->elWidth.e)), 0.0, 65535.0) * std::max(t.scaleX, t.scaleY);
  } else {
    width = std::clamp(double(la->elWidth.l), 0.0, 65535.0);
  }
  width = std::max(width, 1.0);  // width 0 is the thinnest line the printer draws
  double factor = 1.0;
  if (la->iJoin >= JOIN_MITER) factor = std::max<double>(la->eMiterLimit, 1.0);
  if (la->iEndCap == ENDCAP_SQUARE || la->iEndCap > ENDCAP_BUTT) factor = std::max(factor, std::sqrt(2.0));
  // A reach past any page, or no number at all, keeps every clip.
  const double reach = std::ceil(width * factor / 2);
  return reach >= 0 && reach < kFarReach ? LONG(reach) : kFarReach;
}

// The pixels a stroke may paint: the path's bounds widened by the pen.
RECTL StrokeBounds(const RECTFX& b, const LINEATTRS* la, XFORMOBJ* pxo) {
  const LONG reach = StrokeReach(la, pxo);
  return {Pixel(b.xLeft) - reach, Pixel(b.yTop) - reach, ((b.xRight + 16) >> 4) + reach,
          ((b.yBottom + 16) >> 4) + reach};
}

}  // namespace

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  PDEV* pdev = StartDrawing(pso, ppo, plineattrs, pxo, true);
  if (pdev == nullptr) return FALSE;
  RECTFX b;
  PATHOBJ_vGetBounds(ppo, &b);
  const RECTL bounds = StrokeBounds(b, plineattrs, pxo);
  if (!SelectClip(pdev, pco, &bounds) || !SelectLineAttributes(pdev, plineattrs) ||
      !SelectBrush(pdev, TARGET_PEN, pptlBrushOrg, pbo, MixToRop3(mix)) || xl_SetBrushNull(pdev) != 0) {
    return FALSE;
  }
  return StrokeShape(pdev, ppo, pxo, plineattrs, b, PATHMODE_STROKE);
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  PDEV* pdev = StartDrawing(pso, ppo, nullptr, nullptr, false);
  if (pdev == nullptr) return FALSE;
  RECTFX b;
  PATHOBJ_vGetBounds(ppo, &b);
  const RECTL bounds{Pixel(b.xLeft), Pixel(b.yTop), Pixel(b.xRight) + 1, Pixel(b.yBottom) + 1};
  PATHDATA pd{};
  const bool single = OnlySegment(ppo, &pd);
  const bool rectangle = single && IsRectangleSegment(pd);
  // A rectangle poking out of a rectangular clip is cut by hand instead.
  const bool cutByHand = pco && pco->iDComplexity == DC_RECT && rectangle && !RectInside(bounds, pco->rclBounds);
  if (!SelectClip(pdev, cutByHand ? nullptr : pco, &bounds)) return FALSE;
  auto selectBrush = [&] {
    return SelectBrush(pdev, TARGET_BRUSH, pptlBrushOrg, pbo, MixToRop3(mix)) && xl_SetPenNull(pdev) == 0;
  };
  if (!cutByHand && !selectBrush()) return FALSE;
  if (SelectFillMode(pdev, flOptions) != 0) return FALSE;
  if (ppo->fl & PO_ELLIPSE) {
    return xl_Ellipse(pdev, Pixel(b.xLeft), Pixel(b.yTop), Pixel(b.xRight), Pixel(b.yBottom)) == 0;
  }
  const FLONG whole = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;
  if ((mix & 0xFF) == R2_COPYPEN && single && (pd.flags & whole) == whole && !(pd.flags & PD_BEZIERS) &&
      (pd.count == 2 || (pd.count == 3 && pd.pptfx[2].x == pd.pptfx[0].x && pd.pptfx[2].y == pd.pptfx[0].y))) {
    // A filled line would vanish: it becomes a band one pixel thick.
    const XLPOINT a{Pixel(pd.pptfx[0].x), Pixel(pd.pptfx[0].y)};
    const XLPOINT c{Pixel(pd.pptfx[1].x), Pixel(pd.pptfx[1].y)};
    const bool flat = std::abs(c.y - a.y) < std::abs(c.x - a.x);
    const LONG dx = flat ? 0 : 1, dy = flat ? 1 : 0;
    const XLPOINT run[3] = {c, {c.x + dx, c.y + dy}, {a.x + dx, a.y + dy}};
    return xl_NewPath(pdev) == 0 && xl_SetCursor(pdev, a.x, a.y) == 0 && xl_Polyline(pdev, run, 3) == 0 &&
           xl_CloseSubPath(pdev) == 0 && xl_PaintPath(pdev) == 0;
  }
  if (rectangle) {
    const POINTFIX* p = pd.pptfx;
    RECTL r;
    NormalizeRect(&r, Pixel(p[0].x), Pixel(p[0].y), Pixel(p[2].x), Pixel(p[2].y));
    if (cutByHand) {
      if (!selectBrush()) return FALSE;
      if (!CutToClipRect(&r, pco->rclBounds)) return TRUE;  // nothing of it lies inside the clip
    }
    return xl_Rectangle(pdev, r.left, r.top, r.right, r.bottom) == 0;
  }
  return EmitPathObject(pdev, ppo, nullptr, 0, nullptr, PATHMODE_FILL) && xl_PaintPath(pdev) == 0;
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  PDEV* pdev = StartDrawing(pso, ppo, plineattrs, pxo, true);
  if (pdev == nullptr) return FALSE;
  RECTFX b;
  PATHOBJ_vGetBounds(ppo, &b);
  const RECTL bounds = StrokeBounds(b, plineattrs, pxo);
  const ROP4 rop = MixToRop3(mixFill);
  if (!SelectClip(pdev, pco, &bounds) || !SelectLineAttributes(pdev, plineattrs) ||
      !SelectBrush(pdev, TARGET_PEN, pptlBrushOrg, pboStroke, rop) ||
      !SelectBrush(pdev, TARGET_BRUSH, pptlBrushOrg, pboFill, rop) || SelectFillMode(pdev, flOptions) != 0) {
    return FALSE;
  }
  return StrokeShape(pdev, ppo, pxo, plineattrs, b, PATHMODE_BOTH);
}
