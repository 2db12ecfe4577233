// A GDI path (28.4 fixed point, device space) as PCL XL path operators:
// rectangles that run the right way become RectanglePath, the rest SetCursor
// with LinePath and BezierPath runs, closed figures CloseSubPath. Clip paths
// may be widened by a pixel where an edge is nearly axis-aligned.
#include <algorithm>
#include <vector>

#include "draw/draw.h"
#include "gdi/engine_draw.h"
#include "kernel/last_error.h"
#include "model/item_ids.h"
#include "pclxl/pclxl_operators.h"

namespace {

LONG Pixel(FIX v) { return v >> 4; }
XLPOINT Pixel(const POINTFIX& p) { return {Pixel(p.x), Pixel(p.y)}; }

// Walks the segments of the engine's path or of the saved clip copy alike.
class SegmentSource {
 public:
  SegmentSource(PATHOBJ* path, const BYTE* copy, DWORD segments) : path_(path), copy_(copy), segments_(segments) {
    if (path_) PATHOBJ_vEnumStart(path_);
  }
  bool Next(PATHDATA* pd) {
    if (path_) {
      if (done_) return false;
      done_ = !PATHOBJ_bEnum(path_, pd);
      return pd->count > 0 || !done_;
    }
    if (index_ >= segments_) return false;
    const auto* seg = reinterpret_cast<const CLIPSEGMENT*>(copy_) + index_++;
    pd->flags = seg->flags;
    pd->count = seg->count;
    pd->pptfx = reinterpret_cast<POINTFIX*>(const_cast<BYTE*>(copy_) + seg->pointOffset);
    return true;
  }

 private:
  PATHOBJ* path_;
  const BYTE* copy_;
  DWORD segments_;
  DWORD index_ = 0;
  bool done_ = false;
};

// An axis-aligned four-point figure that does not run clockwise on the page.
bool IsForwardRectangle(const POINTFIX* p) {
  if (p[1].y != p[0].y || p[2].x != p[1].x || p[3].y != p[2].y || p[0].x != p[3].x) return false;
  const LONG dx = p[1].x - p[0].x, dy = p[2].y - p[1].y;
  return !((dx > 0 && dy > 0) || (dx < 0 && dy < 0));
}

// Replaces each edge that steps one pixel one way and more than the
// threshold the other with two axis-aligned edges through the corner on the
// larger coordinate.
std::vector<XLPOINT> Widen(XLPOINT from, const std::vector<XLPOINT>& points, LONG threshold) {
  std::vector<XLPOINT> out;
  out.reserve(points.size() * 2);
  XLPOINT prev = from;
  for (const XLPOINT& next : points) {
    const LONG dx = std::abs(next.x - prev.x), dy = std::abs(next.y - prev.y);
    if (dx == 1 && dy > threshold) {
      out.push_back({std::max(prev.x, next.x), prev.x < next.x ? prev.y : next.y});
    } else if (dy == 1 && dx > threshold) {
      out.push_back(prev.y < next.y ? XLPOINT{prev.x, next.y} : XLPOINT{next.x, prev.y});
    }
    out.push_back(next);
    prev = next;
  }
  return out;
}

}  // namespace

void NormalizeRect(RECTL* out, LONG x1, LONG y1, LONG x2, LONG y2) {
  *out = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

int EmitPathObject(PDEV* pdev, PATHOBJ* path, const BYTE* clipCopy, DWORD segments, BOOL* drawn, int mode) {
  if (drawn) *drawn = FALSE;
  if (path == nullptr && segments == 0) return 0;
  if (xl_NewPath(pdev) != 0) return 0;
  const bool widen = mode == PATHMODE_CLIP && PdevGetItemFlag(pdev, kItemClipWidening);
  const LONG threshold = PdevGetItemFlag(pdev, kItemClipWideningThreshold) ? 100 : 10;
  SegmentSource source(path, clipCopy, segments);
  PATHDATA pd{};
  XLPOINT start{}, current{};
  bool any = false;
  std::vector<XLPOINT> points;
  while (source.Next(&pd)) {
    const POINTFIX* p = pd.pptfx;
    ULONG n = pd.count;
    const bool closed = (pd.flags & PD_CLOSEFIGURE) != 0;
    if ((pd.flags & PD_BEGINSUBPATH) && n > 0) {
      if (closed && n == 4 && !(pd.flags & PD_BEZIERS) && IsForwardRectangle(p)) {
        RECTL r;
        NormalizeRect(&r, Pixel(p[0].x), Pixel(p[0].y), Pixel(p[2].x), Pixel(p[2].y));
        if (xl_RectanglePath(pdev, r.left, r.top, r.right, r.bottom) != 0) return 0;
        any = true;
        continue;
      }
      start = current = Pixel(p[0]);
      if (xl_SetCursor(pdev, start.x, start.y) != 0) return 0;
      ++p;
      --n;
    }
    if (pd.flags & PD_BEZIERS) {
      if (n % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
    }
    points.resize(n);
    for (ULONG i = 0; i < n; ++i) points[i] = Pixel(p[i]);
    if (pd.flags & PD_BEZIERS) {
      if (n > 0 && xl_PolyBezier(pdev, points.data(), n) != 0) return 0;
    } else {
      if (widen) {
        if (closed && (pd.flags & PD_ENDSUBPATH)) points.push_back(start);
        points = Widen(current, points, threshold);
      }
      if (!points.empty() && xl_Polyline(pdev, points.data(), DWORD(points.size())) != 0) return 0;
    }
    if (!points.empty()) current = points.back();
    any = any || n > 0 || (pd.flags & PD_BEGINSUBPATH);
    if ((pd.flags & PD_ENDSUBPATH) && closed && xl_CloseSubPath(pdev) != 0) return 0;
  }
  if (drawn) *drawn = any;
  return 1;
}
