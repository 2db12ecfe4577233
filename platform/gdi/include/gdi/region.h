// Regions as the engine keeps them: disjoint rectangles in bands. Each band
// is a run of rows [top, bottom) holding rectangles sorted by x that neither
// touch nor overlap; bands are sorted by y and two neighbouring bands never
// hold the same spans (they are merged). Rectangles are exclusive at their
// right and bottom edges, as RECTL bounds are.
#pragma once

#include <cstddef>
#include <vector>

#include "win/base.h"

namespace gdi {

class Region {
 public:
  enum class Op { kAnd, kOr, kXor, kDiff };

  Region() = default;
  // A rectangle in any corner order; empty when it has no area.
  static Region FromRect(LONG left, LONG top, LONG right, LONG bottom);
  // The pixels whose centres lie inside the polygon (28.4 fixed-point
  // vertices, closed implicitly) under the alternate (even-odd) or winding
  // rule.
  static Region FromPolygon(const std::vector<POINT>& fixPoints, bool winding);
  // Several polygons filled together under one rule.
  static Region FromPolygons(const std::vector<std::vector<POINT>>& fixPolygons, bool winding);

  static Region Combine(const Region& a, const Region& b, Op op);

  bool empty() const { return rects_.empty(); }
  std::size_t size() const { return rects_.size(); }
  const std::vector<RECTL>& rects() const { return rects_; }
  // The region's outline: closed rectilinear loops (corner points only),
  // the region's inside on the left of each on the page (the outer
  // boundary runs counter-clockwise from a top-right corner, holes the
  // other way), so that filled even-odd they give the region back.
  std::vector<std::vector<POINT>> Outline() const;
  // The smallest rectangle holding the region; all zero when empty.
  RECTL Bounds() const;
  // The region moved by (dx, dy).
  Region Offset(LONG dx, LONG dy) const;
  bool Contains(LONG x, LONG y) const;
  bool operator==(const Region& other) const;

 private:
  std::vector<RECTL> rects_;  // band by band, left to right
};

}  // namespace gdi
