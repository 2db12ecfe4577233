// Coordinates that do not fit the stream's 16-bit point types: fitting a
// drawing into a page transform, packing point runs into the smallest point
// type, and the point, box and path emitters built on them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pclxl/pclxl_operators.h"
#include "render/pdev.h"

namespace {

using xl::Attr;


// The page-origin steps that move by (dx, dy), each component within 16 bits.
int MoveOrigin(PDEV* p, LONGLONG dx, LONGLONG dy) {
  while (dx != 0 || dy != 0) {
    LONGLONG sx = std::clamp<LONGLONG>(dx, -32768, 32767);
    LONGLONG sy = std::clamp<LONGLONG>(dy, -32768, 32767);
    if (xl_SetPageOrigin(p, SHORT(sx), SHORT(sy)) != 0) return -1;
    dx -= sx;
    dy -= sy;
  }
  return 0;
}

bool IsIdentityScale(const XLTRANSFORM* t) { return t->scaleX == 1.0f && t->scaleY == 1.0f; }
bool IsIdentity(const XLTRANSFORM* t) { return t->x == 0 && t->y == 0 && t->angle == 0 && IsIdentityScale(t); }

// Point types a coordinate fits, one bit each.
enum : unsigned { kFitS16 = 1, kFitU16 = 2, kFitS8 = 4, kFitU8 = 8 };
unsigned TypesFor(LONGLONG v) {
  if (v < -32768) return 0;
  if (v < -128) return kFitS16;
  if (v < 0) return kFitS16 | kFitS8;
  if (v < 128) return kFitS16 | kFitU16 | kFitS8 | kFitU8;
  if (v < 256) return kFitS16 | kFitU16 | kFitU8;
  if (v < 32768) return kFitS16 | kFitU16;
  if (v < 65536) return kFitU16;
  return 0;
}

LONGLONG Scaled(LONG v, LONG offset, FLOAT scale) {
  LONGLONG d = LONGLONG(v) - offset;
  if (scale != 1.0f) d = LONGLONG(double(d) / double(scale));
  return d;
}

// Draws with the points fitted into 16 bits: the transform around it. Most
// drawings fit as they are, and the identity transform writes nothing.
template <class F>
int Fitted(PDEV* p, XLPOINT* pts, DWORD n, F&& write) {
  XLTRANSFORM t;
  xl_FitPoints(pts, n, &t);
  if (IsIdentity(&t)) return write(pts);
  if (xl_PushTransform(p, &t) != 0 || write(pts) != 0) return -1;
  return xl_PopTransform(p, &t);
}

int PointOp(PDEV* p, LONG x, LONG y, WORD attr, BYTE op) {
  XLPOINT pt = {x, y};
  return Fitted(p, &pt, 1, [&](const XLPOINT* q) {
    return XlEmit(p, [&](XlOut& o) { o.PointXY(q[0].x, q[0].y).Attr(attr).Op(op); });
  });
}

int BoxOp(PDEV* p, LONG l, LONG t, LONG r, LONG b, BYTE op) {
  XLPOINT pts[2] = {{l, t}, {r, b}};
  return Fitted(p, pts, 2, [&](const XLPOINT* q) {
    return XlEmit(p, [&](XlOut& o) { o.PointBox(q[0].x, q[0].y, q[1].x, q[1].y).Attr(Attr::kBoundingBox).Op(op); });
  });
}

using PathWriter = int (*)(PDEV*, WORD, BYTE, const BYTE*);

// Packs a run and writes it inside the transform; answers the run length, 0
// when no point type holds the first point, or -1 on a failure.
LONGLONG WriteRun(PDEV* p, const XLPOINT* pts, DWORD n, const XLTRANSFORM* t, DWORD multiple,
                  PathWriter write) {
  BYTE type = 0;
  DWORD run = xl_PackPoints(pts, n, t, &type, nullptr);
  run -= run % multiple;
  if (run == 0) return 0;
  BYTE* packed = static_cast<BYTE*>(std::calloc(run, 4));
  if (packed == nullptr) return -1;
  xl_PackPoints(pts, run, t, &type, packed);
  int r = xl_PushTransform(p, t);
  if (r == 0) r = write(p, WORD(run), type, packed);
  if (r == 0) r = xl_PopTransform(p, t);
  std::free(packed);
  return r == 0 ? LONGLONG(run) : -1;
}

}  // namespace

int xl_FitPoints(XLPOINT* pts, DWORD n, XLTRANSFORM* t) {
  *t = XL_IDENTITY;
  if (n == 0) return 0;
  bool fits = std::all_of(pts, pts + n, [](const XLPOINT& q) {
    return q.x >= -32768 && q.x <= 32767 && q.y >= -32768 && q.y <= 32767;
  });
  if (fits) return 0;
  LONGLONG minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
  for (DWORD i = 1; i < n; ++i) {
    minX = std::min<LONGLONG>(minX, pts[i].x);
    maxX = std::max<LONGLONG>(maxX, pts[i].x);
    minY = std::min<LONGLONG>(minY, pts[i].y);
    maxY = std::max<LONGLONG>(maxY, pts[i].y);
  }
  // The centre rounds up, so that a span of 65535 runs from -32768 to
  // +32767 rather than to +32768, one past what a signed 16-bit value holds.
  LONGLONG w = maxX - minX, h = maxY - minY;
  LONG cx = LONG(minX + (w + 1) / 2), cy = LONG(minY + (h + 1) / 2);
  LONGLONG factor = 1;
  if (w > 65535 || h > 65535) factor = std::max(w / 65536 + 1, h / 65536 + 1);
  for (DWORD i = 0; i < n; ++i) {
    pts[i].x = LONG((LONGLONG(pts[i].x) - cx) / factor);
    pts[i].y = LONG((LONGLONG(pts[i].y) - cy) / factor);
  }
  t->x = cx;
  t->y = cy;
  t->scaleX = t->scaleY = FLOAT(factor);
  return 0;
}

XLPOINT xl_ScalePoint(XLPOINT pt, const XLTRANSFORM* t) {
  auto clampLong = [](LONGLONG v) { return LONG(std::clamp<LONGLONG>(v, INT32_MIN, INT32_MAX)); };
  return {clampLong(Scaled(pt.x, t->x, t->scaleX)), clampLong(Scaled(pt.y, t->y, t->scaleY))};
}

int xl_PushTransform(PDEV* p, const XLTRANSFORM* t) {
  if (MoveOrigin(p, t->x, t->y) != 0) return -1;
  if (t->angle != 0 && xl_SetPageRotation(p, t->angle) != 0) return -1;
  if (!IsIdentityScale(t) && xl_SetPageScale(p, t->scaleX, t->scaleY) != 0) return -1;
  return 0;
}

int xl_PopTransform(PDEV* p, const XLTRANSFORM* t) {
  if (!IsIdentityScale(t) && xl_SetPageScale(p, 1.0f / t->scaleX, 1.0f / t->scaleY) != 0) return -1;
  if (t->angle != 0 && xl_SetPageRotation(p, -t->angle) != 0) return -1;
  return MoveOrigin(p, -LONGLONG(t->x), -LONGLONG(t->y));
}

DWORD xl_PackPoints(const XLPOINT* pts, DWORD n, const XLTRANSFORM* t, BYTE* type, BYTE* packed) {
  n = std::min<DWORD>(n, 65535);
  unsigned fit = kFitS16 | kFitU16 | kFitS8 | kFitU8;
  DWORD run = 0;
  for (; run < n; ++run) {
    unsigned f = fit & TypesFor(Scaled(pts[run].x, t->x, t->scaleX)) &
                 TypesFor(Scaled(pts[run].y, t->y, t->scaleY));
    if (f == 0) break;
    fit = f;
  }
  if (run == 0) return 0;
  *type = (fit & kFitS8) ? xl::eSByte : (fit & kFitU8) ? xl::eUByte : (fit & kFitS16) ? xl::eSInt16 : xl::eUInt16;
  if (packed != nullptr) {
    bool narrow = *type == xl::eSByte || *type == xl::eUByte;
    BYTE* out = packed;
    for (DWORD i = 0; i < run; ++i) {
      for (LONGLONG v : {Scaled(pts[i].x, t->x, t->scaleX), Scaled(pts[i].y, t->y, t->scaleY)}) {
        *out++ = BYTE(v);
        if (!narrow) *out++ = BYTE(v >> 8);
      }
    }
  }
  return run;
}

int xl_SetCursor(PDEV* p, LONG x, LONG y) { return PointOp(p, x, y, Attr::kPoint, xl::kSetCursor); }
int xl_SetCursorRel(PDEV* p, LONG dx, LONG dy) {
  // A move is no place on the page: it is written as it is, never fitted.
  if (dx < -32768 || dx > 32767 || dy < -32768 || dy > 32767) return -1;
  return XlEmit(p, [&](XlOut& o) { o.PointXY(dx, dy).Attr(Attr::kPoint).Op(xl::kSetCursorRel); });
}
int xl_LineTo(PDEV* p, LONG x, LONG y) { return PointOp(p, x, y, Attr::kEndPoint, xl::kLinePath); }
int xl_Ellipse(PDEV* p, LONG l, LONG t, LONG r, LONG b) { return BoxOp(p, l, t, r, b, xl::kEllipse); }
int xl_Rectangle(PDEV* p, LONG l, LONG t, LONG r, LONG b) { return BoxOp(p, l, t, r, b, xl::kRectangle); }
int xl_RectanglePath(PDEV* p, LONG l, LONG t, LONG r, LONG b) {
  return BoxOp(p, l, t, r, b, xl::kRectanglePath);
}

int xl_SetClipRectangle(PDEV* p, BYTE region, LONG l, LONG t, LONG r, LONG b) {
  GSCACHE& gs = p->gs;
  const LONG rect[4] = {l, t, r, b};
  if (gs.clipKind == GS_CLIP_RECT && gs.clipRegion == region &&
      std::memcmp(gs.clipRect, rect, sizeof rect) == 0) {
    return 0;
  }
  XLPOINT pts[2] = {{l, t}, {r, b}};
  int res = Fitted(p, pts, 2, [&](const XLPOINT* q) {
    return XlEmit(p, [&](XlOut& o) {
      o.UByte(region).Attr(Attr::kClipRegion);
      o.PointBox(q[0].x, q[0].y, q[1].x, q[1].y).Attr(Attr::kBoundingBox).Op(xl::kSetClipRectangle);
    });
  });
  if (res != 0) return -1;
  gs.clipKind = GS_CLIP_RECT;
  gs.clipRegion = region;
  std::memcpy(gs.clipRect, rect, sizeof rect);
  return 0;
}

int xl_Polyline(PDEV* p, const XLPOINT* pts, DWORD n) {
  XLTRANSFORM t = XL_IDENTITY;
  DWORD i = 0;
  while (i < n) {
    LONGLONG run = WriteRun(p, pts + i, n - i, &t, 1, xl_LinePath);
    if (run < 0) return -1;
    if (run == 0) {
      // Nothing holds this point where the transform stands: move the
      // transform onto it.
      t.x = pts[i].x;
      t.y = pts[i].y;
      run = WriteRun(p, pts + i, n - i, &t, 1, xl_LinePath);
      if (run <= 0) return -1;
    }
    i += DWORD(run);
  }
  return 0;
}

int xl_PolyBezier(PDEV* p, const XLPOINT* pts, DWORD n) {
  XLTRANSFORM t = XL_IDENTITY;
  DWORD i = 0;
  bool refitted = false;
  while (n - i >= 3) {
    LONGLONG run = WriteRun(p, pts + i, n - i, &t, 3, xl_BezierPath);
    if (run < 0) return -1;
    if (run == 0) {
      if (refitted) return -1;
      XLPOINT next[3] = {pts[i], pts[i + 1], pts[i + 2]};
      xl_FitPoints(next, 3, &t);
      refitted = true;
      continue;
    }
    refitted = false;
    i += DWORD(run);
  }
  return 0;
}
