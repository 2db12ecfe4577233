// Region arithmetic by sweeping bands: the y edges of both operands cut the
// plane into rows of constant content, each row's spans are combined as
// intervals, and rows with equal spans are merged again.
#include "gdi/region.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace gdi {
namespace {

// A half-open horizontal interval [left, right) of a row.
struct Span {
  LONG left;
  LONG right;
  bool operator==(const Span&) const = default;
};

// The spans of `rects` in the row starting at y (rects in band order).
std::vector<Span> SpansAt(const std::vector<RECTL>& rects, LONG y) {
  // Expects rects sorted by top, as regions keep them, so the scan stops at the first rect
  // starting below y; each rect covering y gives one span.
  std::vector<Span> spans;
  for (const RECTL& r : rects) {
    if (r.top > y) break;
    if (r.bottom > y) spans.push_back({r.left, r.right});
  }
  return spans;
}

// Whether a point inside a or b lies in the result of op; kDiff keeps what a has and b does not.
bool Inside(bool a, bool b, Region::Op op) {
  switch (op) {
    case Region::Op::kAnd: return a && b;
    case Region::Op::kOr: return a || b;
    case Region::Op::kXor: return a != b;
    case Region::Op::kDiff: return a && !b;
  }
  return false;
}

// The spans where the op holds, from two sorted disjoint span lists.
std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, Region::Op op) {
  // Cuts the row at every span end of either list and tests each piece at its left end: a =
  // [0,10), b = [5,15) with kXor gives the pieces [0,5), [5,10) and [10,15) and keeps [0,5) and
  // [10,15).
  std::vector<LONG> xs;
  for (const Span& s : a) xs.insert(xs.end(), {s.left, s.right});
  for (const Span& s : b) xs.insert(xs.end(), {s.left, s.right});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  auto covers = [](const std::vector<Span>& spans, LONG x) {
    for (const Span& s : spans) {
      if (s.left <= x && x < s.right) return true;
    }
    return false;
  };
  std::vector<Span> out;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    if (!Inside(covers(a, xs[i]), covers(b, xs[i]), op)) continue;
    // Pieces that touch are joined, so the output spans stay disjoint and sorted.
    if (!out.empty() && out.back().right == xs[i]) {
      out.back().right = xs[i + 1];
    } else {
      out.push_back({xs[i], xs[i + 1]});
    }
  }
  return out;
}

// Builds band-ordered rectangles from rows of spans, merging equal rows.
class BandWriter {
 public:
  // Adds one band of spans; a band equal to the one just written and starting where it ended
  // stretches those rects down instead of adding new ones.
  void Row(LONG top, LONG bottom, std::vector<Span> spans) {
    if (top >= bottom) return;
    if (!spans.empty() && spans == last_ && lastBottom_ == top) {
      // The previous band's rects are always the last last_.size() entries, because each non-empty
      // band either adds exactly its spans or stretches them.
      for (size_t i = rects_.size() - last_.size(); i < rects_.size(); ++i) rects_[i].bottom = bottom;
    } else if (!spans.empty()) {
      for (const Span& s : spans) rects_.push_back({s.left, top, s.right, bottom});
    }
    // An empty band still replaces last_, so a gap stops the band after it from merging with the
    // one before.
    last_ = std::move(spans);
    lastBottom_ = bottom;
  }
  std::vector<RECTL> Take() { return std::move(rects_); }

 private:
  std::vector<RECTL> rects_;
  std::vector<Span> last_;
  LONG lastBottom_ = 0;
};

}  // namespace

// Corners may come in any order; a rectangle with no area gives an empty region.
Region Region::FromRect(LONG left, LONG top, LONG right, LONG bottom) {
  Region r;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left < right && top < bottom) r.rects_.push_back({left, top, right, bottom});
  return r;
}

// Every top and bottom of both operands becomes a cut, so within one band the content of each
// operand is constant and can be sampled at the band's top.
Region Region::Combine(const Region& a, const Region& b, Op op) {
  std::vector<LONG> ys;
  for (const auto* region : {&a, &b}) {
    for (const RECTL& r : region->rects_) ys.insert(ys.end(), {r.top, r.bottom});
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  BandWriter out;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    out.Row(ys[i], ys[i + 1], CombineSpans(SpansAt(a.rects_, ys[i]), SpansAt(b.rects_, ys[i]), op));
  }
  Region r;
  r.rects_ = out.Take();
  return r;
}

Region Region::FromPolygon(const std::vector<POINT>& fixPoints, bool winding) {
  return FromPolygons({fixPoints}, winding);
}

// Points are 28.4 fixed (divided by 16); each row of pixels is filled where its centre line lies
// inside the polygons by the winding or the even-odd rule.
Region Region::FromPolygons(const std::vector<std::vector<POINT>>& polygons, bool winding) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  double minY = 0, maxY = 0;
  bool first = true;
  for (const auto& poly : polygons) {
    for (size_t i = 0; i < poly.size(); ++i) {
      const POINT& p = poly[i];
      const POINT& q = poly[(i + 1) % poly.size()];
      double y0 = p.y / 16.0, y1 = q.y / 16.0;
      if (first) {
        minY = maxY = y0;
        first = false;
      }
      minY = std::min({minY, y0, y1});
      maxY = std::max({maxY, y0, y1});
      // Horizontal edges never cross a scanline, but they still count toward the rows scanned.
      if (p.y == q.y) continue;
      // Edges are stored top to bottom with dir +1 for downward and -1 for upward, which the
      // winding rule adds up.
      if (y0 < y1) {
        edges.push_back({p.x / 16.0, y0, q.x / 16.0, y1, 1});
      } else {
        edges.push_back({q.x / 16.0, y1, p.x / 16.0, y0, -1});
      }
    }
  }
  BandWriter out;
  // No non-horizontal edge means nothing is inside.
  if (edges.empty()) return Region();
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> crossings;
  for (LONG y = LONG(std::floor(minY)); y < LONG(std::ceil(maxY)); ++y) {
    // Rows are sampled at their centre, so a pixel row is in when its centre line is.
    const double cy = y + 0.5;
    crossings.clear();
    for (const Edge& e : edges) {
      // Each edge is half-open in y, so a vertex shared by two edges is crossed once.
      if (cy < e.y0 || cy >= e.y1) continue;
      crossings.push_back({e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    std::vector<Span> spans;
    int count = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      // Winding sums the edge directions and is in when the sum is nonzero; even-odd is in after
      // an odd number of crossings.
      count += winding ? crossings[i].dir : 1;
      bool in = winding ? count != 0 : (count & 1) != 0;
      if (!in) continue;
      // Pixels whose centre x + 0.5 lies in [a, b).
      LONG left = LONG(std::ceil(crossings[i].x - 0.5));
      // A crossing pair at 2.3 and 5.6 gives left = ceil(1.8) = 2 and right = ceil(5.1) = 6,
      // pixels 2 to 5, whose centres 2.5 to 5.5 lie in [2.3, 5.6).
      LONG right = LONG(std::ceil(crossings[i + 1].x - 0.5));
      if (left >= right) continue;
      // Touching or overlapping spans from successive inside stretches are joined into one.
      if (!spans.empty() && spans.back().right >= left) {
        spans.back().right = std::max(spans.back().right, right);
      } else {
        spans.push_back({left, right});
      }
    }
    out.Row(y, y + 1, std::move(spans));
  }
  Region r;
  r.rects_ = out.Take();
  return r;
}

// Compares the rect lists one by one, so the same area only compares equal when both are in the
// same band form.
bool Region::operator==(const Region& other) const {
  return std::equal(rects_.begin(), rects_.end(), other.rects_.begin(), other.rects_.end(),
                    [](const RECTL& a, const RECTL& b) {
                      return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
                    });
}

// Traces the region's border as closed loops of corner points: edges are oriented so the inside is
// always on one side, then chained end to start.
std::vector<std::vector<POINT>> Region::Outline() const {
  struct Edge {
    POINT from, to;
    bool used = false;
  };
  std::vector<Edge> edges;
  // Horizontal edges where a band boundary has inside on one side only:
  // tops run right to left, bottoms left to right.
  std::vector<LONG> ys;
  for (const RECTL& r : rects_) ys.insert(ys.end(), {r.top, r.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  auto spansEndingAt = [&](LONG y) {
    std::vector<Span> spans;
    for (const RECTL& r : rects_) {
      if (r.bottom == y) spans.push_back({r.left, r.right});
    }
    return spans;
  };
  for (LONG y : ys) {
    const std::vector<Span> above = spansEndingAt(y);
    const std::vector<Span> below = SpansAt(rects_, y);
    // Top edges are where inside starts below y but not above it; bottom edges the reverse.
    for (const Span& s : CombineSpans(below, above, Op::kDiff)) edges.push_back({{s.right, y}, {s.left, y}});
    for (const Span& s : CombineSpans(above, below, Op::kDiff)) edges.push_back({{s.left, y}, {s.right, y}});
  }
  // Vertical edges: left sides run down, right sides up.
  for (const RECTL& r : rects_) {
    edges.push_back({{r.left, r.top}, {r.left, r.bottom}});
    edges.push_back({{r.right, r.bottom}, {r.right, r.top}});
  }
  // Edges are indexed by start point so each loop can find an edge starting where the current one
  // ends.
  std::multimap<std::pair<LONG, LONG>, size_t> starts;
  for (size_t i = 0; i < edges.size(); ++i) starts.emplace(std::make_pair(edges[i].from.x, edges[i].from.y), i);
  std::vector<std::vector<POINT>> loops;
  for (size_t first = 0; first < edges.size(); ++first) {
    if (edges[first].used) continue;
    std::vector<POINT> loop;
    size_t e = first;
    while (!edges[e].used) {
      edges[e].used = true;
      loop.push_back(edges[e].from);
      const POINT end = edges[e].to;
      auto range = starts.equal_range({end.x, end.y});
      size_t next = e;
      // Where several edges start at one point, the first unused one is taken; the loop stops when
      // none is left, which is when it has come back to its start.
      for (auto it = range.first; it != range.second; ++it) {
        if (!edges[it->second].used) {
          next = it->second;
          break;
        }
      }
      if (next == e) break;
      e = next;
    }
    // Corners only: drop points on a straight run.
    std::vector<POINT> corners;
    const size_t n = loop.size();
    for (size_t i = 0; i < n; ++i) {
      const POINT& a = loop[(i + n - 1) % n];
      const POINT& b = loop[i];
      const POINT& c = loop[(i + 1) % n];
      if (!((a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y))) corners.push_back(b);
    }
    // Loops with fewer than four corners cannot be a rectilinear outline and are dropped.
    if (corners.size() >= 4) loops.push_back(std::move(corners));
  }
  return loops;
}

// In band order the first rect has the smallest top, so only left, right and bottom are widened;
// an empty region gives a zero rectangle.
RECTL Region::Bounds() const {
  if (rects_.empty()) return RECTL{0, 0, 0, 0};
  RECTL b = rects_.front();
  for (const RECTL& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

Region Region::Offset(LONG dx, LONG dy) const {
  Region out = *this;
  for (RECTL& r : out.rects_) r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
  return out;
}

// Rects are sorted by top, so the scan stops at the first one starting below y.
bool Region::Contains(LONG x, LONG y) const {
  for (const RECTL& r : rects_) {
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

}  // namespace gdi
