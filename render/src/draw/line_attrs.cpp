// The pen's line attributes (cap, join, miter limit, width, dashes), the
// transform that gives a geometric pen its width on the page, and the fill
// rule.
#include <cmath>
#include <vector>

#include "draw/draw.h"
#include "gdi/engine_draw.h"
#include "model/item_ids.h"
#include "pclxl/pclxl_operators.h"

namespace {

// Indexed by the engine's join value. SelectLineAttributes reads it only for indices below 3, so
// any other join leaves the printer's current join in place.
constexpr BYTE kJoins[] = {1, 2, 0};  // round, bevel, miter
constexpr BYTE kCaps[] = {1, 2, 0};   // round, square, butt

// Device pixels per cosmetic style unit at 1200 dpi, chosen by two model flags: neither 16, large
// only 12, small only 24, both 32. SelectLineStyle scales this by resolution / 1200, so small
// patterns at 600 dpi give 24 * 600 / 1200 = 12 pixels per unit.
LONG DashUnit(PDEV* pdev) {
  const bool large = PdevGetItemFlag(pdev, kItemLargePatterns) != 0;
  const bool small = PdevGetItemFlag(pdev, kItemSmallPatterns) != 0;
  static constexpr LONG kUnits[] = {16, 12, 24, 32};
  return kUnits[large && small ? 3 : small ? 2 : large ? 1 : 0];
}

// Clamps to the word range: -5 gives 0 and 70000 gives 65535.
WORD ToWord(LONGLONG v) { return WORD(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v); }

// Alternate cosmetic lines become one on, one off, with the style state as offset. Without styles
// the line is solid. Geometric entries are used as page floats (scale 1). Cosmetic entries are in
// style units: {3,1} with large patterns at 600 dpi gives scale 12 * 600 / 1200 = 6 and dashes
// {18,6}.
int SelectLineStyle(PDEV* pdev, const LINEATTRS* la) {
  const bool geometric = (la->fl & LA_GEOMETRIC) != 0;
  if (!geometric && (la->fl & LA_ALTERNATE)) {
    const WORD alternate[2] = {1, 1};
    return xl_SetLineDash(pdev, 2, alternate, SHORT(la->elStyleState.l));
  }
  if (la->cstyle == 0 || la->pstyle == nullptr) return xl_SetLineSolid(pdev);
  const LONGLONG scale = geometric ? 1 : LONGLONG(DashUnit(pdev)) * PdevGetItemValue(pdev, kItemResolution) / 1200;
  std::vector<WORD> dashes(la->cstyle);
  for (ULONG i = 0; i < la->cstyle; ++i) {
    dashes[i] = ToWord((geometric ? LONGLONG(la->pstyle[i].e) : LONGLONG(la->pstyle[i].l)) * scale);
  }
  LONGLONG offset = (geometric ? LONGLONG(la->elStyleState.e) : LONGLONG(la->elStyleState.l)) * scale;
  // With a start gap the last entry moves to the front and the offset grows by its length: {18,6}
  // at 0 becomes {6,18} at 6.
  if (la->fl & LA_STARTGAP) {
    WORD last = dashes.back();
    dashes.pop_back();
    dashes.insert(dashes.begin(), last);
    offset += last;
  }
  return xl_SetLineDash(pdev, WORD(dashes.size()), dashes.data(), SHORT(offset));
}

// Three rounds of the Moler-Morrison iteration.
FLOAT Hypot(FLOAT a, FLOAT b) {
  FLOAT p = std::fabs(a), q = std::fabs(b);
  if (p < q) std::swap(p, q);
  if (p == 0.0f) return 0.0f;
  for (int i = 0; i < 3; ++i) {
    FLOAT r = (q / p) * (q / p);
    FLOAT s = r / (4.0f + r);
    p = p + 2.0f * s * p;
    q = s * q;
  }
  return p;
}

}  // namespace

// Joins and caps beyond the table are not sent. The miter limit is raised to at least 1, then sent
// truncated to a word in standard-compatible mode and as a real otherwise. The width is the float
// truncated for geometric pens and the integer for cosmetic ones. It returns 1 whatever the
// emitters or SelectLineStyle report.
int SelectLineAttributes(PDEV* pdev, const LINEATTRS* la) {
  const bool geometric = (la->fl & LA_GEOMETRIC) != 0;
  if (la->iJoin < 3) xl_SetLineJoin(pdev, kJoins[la->iJoin]);
  if (la->iEndCap < 3) xl_SetLineCap(pdev, kCaps[la->iEndCap]);
  FLOAT miter = la->eMiterLimit < 1.0f ? 1.0f : la->eMiterLimit;
  if (PdevGetItemFlag(pdev, kItemStandardCompatible)) {
    xl_SetMiterLimit(pdev, ToWord(LONGLONG(miter)));
  } else {
    xl_SetMiterLimitReal(pdev, miter);
  }
  xl_SetPenWidth(pdev, ToWord(geometric ? LONGLONG(la->elWidth.e) : la->elWidth.l));
  SelectLineStyle(pdev, la);
  return 1;
}

// Defaults to no rotation and unit scale, which it keeps for a missing transform, a thin solid
// pen, identity or offset. A pure scale gives the absolute diagonal. Otherwise it gets a
// 180-degree or 90/270-degree turn, or the row lengths: eM12=2, eM21=-2 gives scale 2,2 at 90.
void GetPenTransform(const LINEATTRS* la, XFORMOBJ* xo, SHORT* angle, FLOAT* sx, FLOAT* sy) {
  *angle = 0;
  *sx = *sy = 1.0f;
  XFORML m{};
  const ULONG complexity = xo ? XFORMOBJ_iGetXform(xo, &m) : GX_IDENTITY;
  const bool thin = (la->cstyle == 0 || la->pstyle == nullptr) && LONG(la->elWidth.e) == 0;
  if (thin || complexity == GX_IDENTITY || complexity == GX_OFFSET) return;
  if (complexity == GX_SCALE) {
    *sx = std::fabs(m.eM11);
    *sy = std::fabs(m.eM22);
    return;
  }
  if (m.eM12 == 0.0f && m.eM21 == 0.0f) {
    *sx = std::fabs(m.eM11);
    *sy = std::fabs(m.eM22);
    *angle = m.eM11 <= 0.0f && m.eM22 <= 0.0f && !(m.eM11 == 0.0f && m.eM22 == 0.0f) ? 180 : 0;
  } else if (m.eM11 == 0.0f && m.eM22 == 0.0f) {
    *sx = std::fabs(m.eM12);
    *sy = std::fabs(m.eM21);
    *angle = (m.eM12 >= 0.0f && m.eM21 <= 0.0f) || m.eM12 > 0.0f || m.eM21 < 0.0f ? 90 : 270;
  } else {
    *sx = Hypot(m.eM11, m.eM12);
    *sy = Hypot(m.eM21, m.eM22);
  }
}

// Alternate fill maps to 1 and every other mode to 0. The emitter's result is returned, and
// callers treat nonzero as failure.
int SelectFillMode(PDEV* pdev, FLONG fillMode) { return xl_SetFillMode(pdev, fillMode == FP_ALTERNATEMODE ? 1 : 0); }
