// Drawing on a printer DC as the engine does it for a driver that hooks the
// path calls: every line, shape and fill becomes a path in device 28.4
// coordinates, drawn with DrvStrokePath, DrvFillPath or DrvStrokeAndFillPath
// under a clip object made from the DC's clip region, with engine brushes
// the driver realizes and a transform object for geometric pens.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "dc_internal.h"
#include "dc_objects.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_state.h"
#include "gdi/engine.h"
#include "gdi/engine_draw.h"
#include "gdi/engine_objects.h"
#include "gdi/engine_state.h"
#include "kernel/last_error.h"
#include "screen/raster.h"
#include "win/errors.h"

namespace gdi::detail {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Composes two transforms for row-vector points, so a point goes through `a` first and then `b`:
// the linear parts multiply and a's offset is carried through b's linear part before b's offset is
// added. For example, `a` moving by (1, 0) and `b` scaling by 2 give dx = 2.
Affine Multiply(const Affine& a, const Affine& b) {  // a, then b
  return {a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22,
          a.m21 * b.m11 + a.m22 * b.m21, a.m21 * b.m12 + a.m22 * b.m22,
          a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy};
}

// Logical-to-device mapping from the mapping mode alone. MM_TEXT keeps a scale of 1 and offsets by
// the viewport origin only. The other modes scale by viewport extent over window extent. For
// example, a window extent of 1000, a viewport extent of 300, a window origin of 100 and a
// viewport origin of 10 give sx = 0.3 and dx = 10 - 30 = -20, so the window origin lands on the
// viewport origin.
Affine PageTransform(const DrawState& s) {
  if (s.mapMode == MM_TEXT) return Affine{1, 0, 0, 1, double(s.viewportOrg.x), double(s.viewportOrg.y)};
  double sx = double(s.viewportExt.cx) / s.windowExt.cx, sy = double(s.viewportExt.cy) / s.windowExt.cy;
  // Isotropic mapping gives both axes the smaller magnitude and keeps each sign: sx = 2 and sy =
  // -0.5 become 0.5 and -0.5.
  if (s.mapMode == MM_ISOTROPIC) {
    const double m = std::min(std::fabs(sx), std::fabs(sy));
    sx = std::copysign(m, sx);
    sy = std::copysign(m, sy);
  }
  return {sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx, s.viewportOrg.y - s.windowOrg.y * sy};
}

// Logical to device pixels.
Affine DeviceTransform(const DrawState& s) {
  // In GM_ADVANCED the world transform is applied first and the page mapping after it; in the
  // compatible mode the world transform plays no part.
  const Affine page = PageTransform(s);
  return s.graphicsMode == GM_ADVANCED ? Multiply(s.world, page) : page;
}

struct PointD {
  double x, y;
};

// The transform for a shape given by its bounding box (Rectangle, Ellipse,
// RoundRect, the arcs). GDI leaves out the box's right and bottom edges on
// a raster device in the compatible graphics mode: the box is laid one
// pixel short of them.
Affine BoxTransform(HDC hdc, double l, double t, double r, double b) {
  // Callers check that the DC exists before calling, because this dereferences dc.state.
  AnyDc dc = FindAnyDc(hdc);
  const Affine a = DeviceTransform(*dc.state);
  // Printer DCs, advanced mode and zero-width or zero-height boxes keep the plain transform. The
  // last of these also keeps the divisions below away from zero.
  if (!dc.raster || dc.state->graphicsMode == GM_ADVANCED || r == l || b == t) return a;
  // Pulls the far edge one device pixel toward the near edge unless the span is one pixel or less.
  // From 10 to 20 gives 19; from 20 to 10 gives 11; from 10 to 10.5 stays 10.5.
  auto shrink = [](double from, double to) {
    return std::fabs(to - from) <= 1 ? to : to - std::copysign(1.0, to - from);
  };
  const double x0 = l * a.m11 + a.dx, x1 = r * a.m11 + a.dx, y0 = t * a.m22 + a.dy, y1 = b * a.m22 + a.dy;
  // Rescales so the left/top edge still maps to x0/y0 and the right/bottom edge maps to the
  // shortened edge. A box from 0 to 10 under the identity gives sx = 0.9 and dx = 0, so the box is
  // drawn from 0 to 9. Only m11, m22, dx and dy are read, which holds because no world transform
  // applies here.
  const double sx = (shrink(x0, x1) - x0) / (r - l), sy = (shrink(y0, y1) - y0) / (b - t);
  return Affine{sx, 0, 0, sy, x0 - l * sx, y0 - t * sy};
}

// Row-vector application: x' = x*m11 + y*m21 + dx, y' = x*m12 + y*m22 + dy.
PointD Apply(const Affine& a, PointD p) { return {p.x * a.m11 + p.y * a.m21 + a.dx, p.x * a.m12 + p.y * a.m22 + a.dy}; }

// Device pixels to 28.4 fixed point by scaling by 16 and rounding: 2.5 becomes 40.
FIX ToFix(double v) { return FIX(std::lround(v * 16.0)); }

// Builds one figure in device 28.4 from logical points.
class Figure {
 public:
  // The transform is fixed for the figure's life; every point added is mapped through it and
  // rounded to 28.4 as it is added.
  explicit Figure(Affine a) : a_(a) {}
  void Start(PointD p) { figure_.start = Fix(p); }
  void Line(PointD p) { Piece(false).points.push_back(Fix(p)); }
  void Bezier(PointD c1, PointD c2, PointD end) {
    auto& piece = Piece(true);
    for (PointD p : {c1, c2, end}) piece.points.push_back(Fix(p));
  }
  // Counter-clockwise (on the page) for a growing angle: the point at angle
  // t is (cx + rx cos t, cy - ry sin t).
  void Arc(PointD c, double rx, double ry, double t0, double t1) {
    // The sweep is cut into pieces of at most a quarter turn, so each cubic stays close to the
    // ellipse. The 1e-9 keeps an exact quarter turn at one piece despite rounding. A full turn of
    // 2π gives 4 pieces.
    const int pieces = std::max(1, int(std::ceil(std::fabs(t1 - t0) / (kPi / 2) - 1e-9)));
    const double dt = (t1 - t0) / pieces;
    // Control-point distance of the standard cubic approximation of an arc of angle dt. For a
    // quarter turn, k is about 0.5523. A negative sweep makes dt and k negative, and the same
    // formulas then run clockwise.
    const double k = 4.0 / 3.0 * std::tan(dt / 4);
    // Arc adds no start point; the figure's current end must already sit at at(t0), as every
    // caller arranges with Start or Line.
    auto at = [&](double t) { return PointD{c.x + rx * std::cos(t), c.y - ry * std::sin(t)}; };
    for (int i = 0; i < pieces; ++i) {
      const double a = t0 + i * dt, b = a + dt;
      const PointD p0 = at(a), p3 = at(b);
      // The control points lie along the tangents, scaled by k. The derivative of at(t) is (-rx
      // sin t, -ry cos t), so c1 steps forward from p0 and c2 steps back from p3.
      const PointD c1{p0.x - k * rx * std::sin(a), p0.y - k * ry * std::cos(a)};
      const PointD c2{p3.x + k * rx * std::sin(b), p3.y + k * ry * std::cos(b)};
      Bezier(c1, c2, p3);
    }
  }
  // Moves the figure out. The Figure is left empty and should not be used afterwards.
  PathFigure Close(bool closed) {
    figure_.closed = closed;
    return std::move(figure_);
  }

 private:
  POINTFIX Fix(PointD p) {
    const PointD d = Apply(a_, p);
    return {ToFix(d.x), ToFix(d.y)};
  }
  // Consecutive points of one kind share a piece, and a change of kind opens a new one. Line,
  // Line, Bezier gives two pieces: one with two points and one with three.
  PathPiece& Piece(bool bezier) {
    if (figure_.pieces.empty() || figure_.pieces.back().bezier != bezier) figure_.pieces.push_back({bezier, {}});
    return figure_.pieces.back();
  }
  Affine a_;
  PathFigure figure_;
};

PointD P(POINT p) { return {double(p.x), double(p.y)}; }

// Dash lengths of the cosmetic styles, in style units.
std::vector<LONG> CosmeticStyle(DWORD style) {
  switch (style) {
    case PS_DASH: return {6, 2};
    case PS_DOT: return {1, 1};
    case PS_DASHDOT: return {3, 2, 1, 2};
    case PS_DASHDOTDOT: return {3, 1, 1, 1, 1, 1};
    default: return {};
  }
}

struct LineStyle {
  LINEATTRS la{};
  std::vector<FLOAT_LONG> styles;
};

// Builds the driver's line attributes. A geometric pen gets a float width, mapped caps and joins
// (round when unrecognised) and dash lengths. A cosmetic pen gets width 1, round caps and joins,
// and dash lengths in style units as LONGs.
LineStyle LineAttributesOf(const LogicalPen& pen, FLOAT miterLimit) {
  LineStyle out;
  LINEATTRS& la = out.la;
  la.eMiterLimit = miterLimit;
  if (pen.geometric) {
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = FLOAT(pen.width);
    la.iEndCap = pen.endCap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE : pen.endCap == PS_ENDCAP_FLAT ? ENDCAP_BUTT : ENDCAP_ROUND;
    la.iJoin = pen.join == PS_JOIN_BEVEL ? JOIN_BEVEL : pen.join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
    if (pen.style == PS_USERSTYLE) {
      for (DWORD v : pen.userStyle) out.styles.push_back(FLOAT_LONG{FLOAT(v)});
    } else {
      // Geometric styles scale with the pen's width.
      for (LONG v : CosmeticStyle(pen.style)) out.styles.push_back(FLOAT_LONG{FLOAT(v) * FLOAT(pen.width)});
    }
  } else {
    la.elWidth.l = 1;
    la.iEndCap = ENDCAP_ROUND;
    la.iJoin = JOIN_ROUND;
    if (pen.style == PS_ALTERNATE) la.fl |= LA_ALTERNATE;
    std::vector<LONG> units = pen.style == PS_USERSTYLE ? std::vector<LONG>(pen.userStyle.begin(), pen.userStyle.end())
                                                         : CosmeticStyle(pen.style);
    for (LONG v : units) {
      FLOAT_LONG fl;
      fl.l = v;
      out.styles.push_back(fl);
    }
  }
  // pstyle points into this LineStyle's own styles vector, so the LineStyle must stay alive, and
  // must not be copied from, while the driver reads `la`.
  if (!out.styles.empty()) {
    la.fl |= LA_STYLED;
    la.cstyle = ULONG(out.styles.size());
    la.pstyle = out.styles.data();
  }
  return out;
}

// A 16 x 16 one-bit pattern surface for hatch brushes: the driver draws
// hatches from its own bitmaps and reads only the hatch index.
BrushSpec HatchSpec(int hatch, COLORREF color, COLORREF background) {
  BrushSpec spec;
  spec.hatch = ULONG(hatch);
  spec.format = BMF_1BPP;
  spec.size = {16, 16};
  spec.bits.assign(16 * 4, 0xFF);
  spec.xlateTable = {DeviceColor(background), DeviceColor(color)};
  return spec;
}

BrushSpec PatternSpec(const LogicalBrush& b, const DrawState& s) {
  BrushSpec spec;
  // Indexed by the pattern's bit count. Counts that are not listed give format 0.
  static constexpr ULONG kFormats[33] = {0, BMF_1BPP, 0, 0, BMF_4BPP, 0, 0, 0, BMF_8BPP, 0, 0, 0, 0, 0, 0, 0,
                                         BMF_16BPP, 0, 0, 0, 0, 0, 0, 0, BMF_24BPP, 0, 0, 0, 0, 0, 0, 0, BMF_32BPP};
  spec.format = kFormats[b.pattern.bitCount];
  spec.size = {b.pattern.width, b.pattern.height};
  spec.bits.assign(b.pattern.bits.begin(), b.pattern.bits.end());
  // A monochrome pattern maps bit 0 to the text colour and bit 1 to the background colour.
  if (b.monochrome) {
    spec.xlateTable = {DeviceColor(s.textColor), DeviceColor(s.bkColor)};
  } else if (b.pattern.bitCount <= 8) {
    spec.xlateTable = b.colors;
  } else {
    // Direct formats: 16 bits are read as 5-5-5, and 24 and 32 bits pass through unchanged.
    spec.xlateKind = b.pattern.bitCount == 16 ? XlateKind::k555 : XlateKind::kIdentity;
  }
  return spec;
}

// The engine brush of a logical brush for this DC; null for a null brush.
BRUSHOBJ* EngineBrushFor(const LogicalBrush& b, const DrawState& s, PFN_DrvRealizeBrush realize, SURFOBJ* so) {
  switch (b.style) {
    case BS_SOLID: {
      BrushSpec spec;
      spec.solidColor = DeviceColor(b.color);
      return CreateBrush(spec, realize, so);
    }
    case BS_HATCHED: return CreateBrush(HatchSpec(b.hatch, b.color, s.bkColor), realize, so);
    case BS_PATTERN:
    case BS_DIBPATTERNPT: return CreateBrush(PatternSpec(b, s), realize, so);
    default: return nullptr;
  }
}

// A hatched pen brush keeps its hatch. Every other pen brush style becomes a solid brush of
// lbColor.
BRUSHOBJ* EngineBrushForPen(const LogicalPen& pen, const DrawState& s, PFN_DrvRealizeBrush realize, SURFOBJ* so) {
  if (pen.brush.lbStyle == BS_HATCHED) {
    return CreateBrush(HatchSpec(int(pen.brush.lbHatch), pen.brush.lbColor, s.bkColor), realize, so);
  }
  BrushSpec spec;
  spec.solidColor = DeviceColor(pen.brush.lbColor);
  return CreateBrush(spec, realize, so);
}

// When the surface lookup fails, the record stays zeroed and the rectangle is empty.
RECTL SurfaceRect(const Dc& dc) {
  SurfaceRecord record{};
  GetSurfaceRecord(dc.pdev.hsurf, &record);
  return {0, 0, record.so.sizlBitmap.cx, record.so.sizlBitmap.cy};
}

// The DC's clip region, already in device pixels, or the whole surface when no clip is set.
Region ClipOrSurface(const Dc& dc) {
  if (dc.draw.clip) return *dc.draw.clip;
  const RECTL s = SurfaceRect(dc);
  return Region::FromRect(s.left, s.top, s.right, s.bottom);
}

XFORML ToXforml(const Affine& a) {
  return {FLOAT(a.m11), FLOAT(a.m12), FLOAT(a.m21), FLOAT(a.m22), FLOAT(a.dx), FLOAT(a.dy)};
}

// Owns the engine objects of one drawing call.
struct CallObjects {
  PATHOBJ* path = nullptr;
  CLIPOBJ* clip = nullptr;
  XFORMOBJ* xform = nullptr;
  ~CallObjects() {
    if (path) EngDeletePath(path);
    if (clip) DeleteClip(clip);
    if (xform) DeleteXform(xform);
  }
};

// The DC's engine brush for a logical object under the DC's colours, made
// anew when the object or the colours a pattern takes have changed.
template <typename Make>
BRUSHOBJ* Cached(CachedBrush& cache, const GdiObject& source, const DrawState& s, Make make) {
  // A cache hit needs the same object serial and the same background and text colours, since
  // patterns and hatches take those colours. Changing either colour therefore remakes even a solid
  // brush. `make` runs only on a miss, after the old brush is deleted.
  if (cache.brush && cache.serial == source.serial && cache.bkColor == s.bkColor && cache.textColor == s.textColor) {
    return cache.brush;
  }
  if (cache.brush) DeleteBrush(cache.brush);
  cache = {source.serial, s.bkColor, s.textColor, make()};
  return cache.brush;
}

// Right and bottom edges are exclusive, so rectangles that only touch count as disjoint: a.right =
// 5 and b.left = 5 do not overlap.
bool Disjoint(const RECTL& a, const RECTL& b) {
  return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

// Draws a path with the DC's pen (stroke) and, for closed shapes, brush.
BOOL DrawPath(const AnyDc& any, PathSpec spec, bool stroke, bool fill) {
  // Inside a path bracket the figures are only collected, whatever the pen and brush. Nothing is
  // drawn until the path is taken.
  DrawState& s = *any.state;
  if (s.inPath) {
    for (PathFigure& f : spec.figures) s.path.figures.push_back(std::move(f));
    return TRUE;
  }
  // Screen, window and memory DCs draw through the rasteriser. Everything below is for printer DCs
  // only.
  if (any.raster) return RasterDrawPath(*any.raster, spec, stroke, fill);
  Dc& dc = *any.printer;
  const GdiObject* pen = FindObject(s.pen, ObjectKind::kPen);
  const GdiObject* brush = FindObject(s.brush, ObjectKind::kBrush);
  stroke = stroke && pen && pen->pen.style != PS_NULL && pen->pen.brush.lbStyle != BS_NULL;
  fill = fill && brush && brush->brush.style != BS_NULL;
  if (!stroke && !fill) return TRUE;
  const Driver& drv = *dc.driver;
  auto strokeFn = drv.Get<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
  auto fillFn = drv.Get<PFN_DrvFillPath>(INDEX_DrvFillPath);
  auto bothFn = drv.Get<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
  // Stroking and filling together needs all three driver calls hooked, not just
  // DrvStrokeAndFillPath.
  if ((stroke && !strokeFn) || (fill && !fillFn) || (stroke && fill && !bothFn)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  CallObjects objects;
  const RECTL surface = SurfaceRect(dc);
  objects.clip = CreateClip(ClipOrSurface(dc), surface);
  // An empty clip draws nothing and still reports success, without calling the driver.
  if (ClipRegion(objects.clip)->empty()) return TRUE;
  objects.path = CreatePath(spec);
  // CreatePath can fail, for example when a fault is requested for it; the call then fails with
  // the error it set.
  if (objects.path == nullptr) return FALSE;
  // Nothing to draw when the shape, with its pen, lies outside the clip.
  const Affine toDevice = DeviceTransform(s);
  // How far the pen reaches past the path in device pixels: a geometric pen's width times the
  // longer transformed axis, otherwise one pixel.
  const double penReach =
      stroke && pen->pen.geometric
          ? pen->pen.width * std::max(std::hypot(toDevice.m11, toDevice.m12), std::hypot(toDevice.m21, toDevice.m22))
          : 1.0;
  RECTFX b;
  PATHOBJ_vGetBounds(objects.path, &b);
  // Path bounds in 28.4 are floored to pixels and widened by the reach plus one, with one more
  // pixel at the exclusive right and bottom. Bounds of x 160..320 (pixels 10..20) with a cosmetic
  // pen give reach 2 and a span of 8..23.
  const LONG reach = LONG(std::ceil(penReach)) + 1;
  const RECTL drawn{(b.xLeft >> 4) - reach, (b.yTop >> 4) - reach, (b.xRight >> 4) + reach + 1,
                    (b.yBottom >> 4) + reach + 1};
  if (Disjoint(drawn, objects.clip->rclBounds)) return TRUE;

  // The surface stays locked until return, and it is locked before the brushes because a
  // realization is made on this target surface.
  LockedSurface locked(dc.pdev);
  SURFOBJ* so = locked.get();
  auto realize = drv.Get<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
  const int background = s.bkMode == TRANSPARENT ? R2_NOP : s.rop2;
  // The low byte is the foreground mix and the next byte the background. R2_COPYPEN (13) on an
  // opaque background gives 0x0D0D; a transparent background puts R2_NOP (11) in the high byte,
  // giving 0x0B0D.
  const MIX mix = MIX(s.rop2) | MIX(background) << 8;
  const FLONG fillMode = s.polyFillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  POINTL origin{0, 0};
  BRUSHOBJ* fillBrush =
      fill ? Cached(s.fillBrush, *brush, s, [&] { return EngineBrushFor(brush->brush, s, realize, so); }) : nullptr;
  // Filling alone needs neither line attributes nor a transform object.
  if (!stroke) return fillFn(so, objects.path, objects.clip, fillBrush, &origin, mix, fillMode);
  LineStyle line = LineAttributesOf(pen->pen, s.miterLimit);
  BRUSHOBJ* penBrush = Cached(s.penBrush, *pen, s, [&] { return EngineBrushForPen(pen->pen, s, realize, so); });
  // The transform object carries the logical-to-device mapping so that the driver can widen
  // geometric pens through it.
  objects.xform = CreateXform(ToXforml(toDevice));
  if (!fill) return strokeFn(so, objects.path, objects.clip, objects.xform, penBrush, &origin, &line.la, mix);
  return bothFn(so, objects.path, objects.clip, objects.xform, penBrush, &line.la, fillBrush, &origin, mix, fillMode);
}

PathSpec OneFigure(PathFigure figure, FLONG fl = 0) {
  PathSpec spec;
  spec.figures.push_back(std::move(figure));
  spec.fl = fl;
  return spec;
}

// The figures of a path, flattened to polygons in 28.4 (béziers in steps).
std::vector<std::vector<POINT>> Flatten(const PathSpec& spec) {
  std::vector<std::vector<POINT>> polygons;
  for (const PathFigure& f : spec.figures) {
    std::vector<POINT> poly{{f.start.x, f.start.y}};
    POINTFIX current = f.start;
    for (const PathPiece& piece : f.pieces) {
      if (!piece.bezier) {
        for (const POINTFIX& p : piece.points) poly.push_back({p.x, p.y});
        if (!piece.points.empty()) current = piece.points.back();
        continue;
      }
      // Each bézier adds 16 points, evaluated from the current point. Leftover points fewer than
      // three are skipped.
      for (size_t i = 0; i + 2 < piece.points.size(); i += 3) {
        const POINTFIX &p1 = piece.points[i], &p2 = piece.points[i + 1], &p3 = piece.points[i + 2];
        for (int step = 1; step <= 16; ++step) {
          const double t = step / 16.0, u = 1 - t;
          const double x = u * u * u * current.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
          const double y = u * u * u * current.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
          poly.push_back({LONG(std::lround(x)), LONG(std::lround(y))});
        }
        current = p3;
      }
    }
    // Figures with fewer than three points enclose no area and are dropped.
    if (poly.size() >= 3) polygons.push_back(std::move(poly));
  }
  return polygons;
}

// No clip means the whole surface, which counts as one rectangle.
int RegionKind(const std::optional<Region>& r) {
  if (!r) return SIMPLEREGION;
  return r->empty() ? NULLREGION : r->size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CombineClip(const AnyDc& dc, const Region* region, int mode) {
  DrawState& s = *dc.state;
  // RGN_COPY with no region removes the clip entirely.
  if (mode == RGN_COPY) {
    if (region) {
      s.clip = *region;
    } else {
      s.clip.reset();
    }
    return RegionKind(s.clip);
  }
  if (region == nullptr || mode < RGN_AND || mode > RGN_DIFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return RGN_ERROR;
  }
  // Indexed by mode - 1, which relies on RGN_AND through RGN_DIFF being 1 to 4; the range check
  // above keeps the index in bounds.
  static constexpr Region::Op kOps[] = {Region::Op::kAnd, Region::Op::kOr, Region::Op::kXor, Region::Op::kDiff};
  // With no clip set, the combination starts from what DrawableOf gives for the DC.
  s.clip = Region::Combine(s.clip ? *s.clip : DrawableOf(dc), *region, kOps[mode - 1]);
  return RegionKind(s.clip);
}

// A logical rectangle as a device region (its corners transformed).
Region DeviceRect(const DrawState& s, int l, int t, int r, int b) {
  // Only the two corners are transformed, and FromRect takes them in any order. Under a rotating
  // world transform the result is the rectangle those corners span, not the turned shape.
  const Affine a = DeviceTransform(s);
  const PointD p0 = Apply(a, {double(l), double(t)}), p1 = Apply(a, {double(r), double(b)});
  return Region::FromRect(LONG(std::lround(p0.x)), LONG(std::lround(p0.y)), LONG(std::lround(p1.x)),
                          LONG(std::lround(p1.y)));
}

// The figure starts at the rightmost point (angle 0) and a full turn adds four béziers. Absolute
// radii make reversed boxes draw the same ellipse.
Figure Ellipse(const Affine& a, double l, double t, double r, double b) {
  Figure f(a);
  const PointD c{(l + r) / 2, (t + b) / 2};
  const double rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
  f.Start({c.x + rx, c.y});
  f.Arc(c, rx, ry, 0, 2 * kPi);
  return f;
}

enum class ArcKind { kArc, kPie, kChord };

BOOL ArcShape(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, ArcKind kind) {
  AnyDc dc = FindAnyDc(hdc);
  if (!dc) return FALSE;
  const Affine a = BoxTransform(hdc, l, t, r, b);
  const PointD c{(l + r) / 2.0, (t + b) / 2.0};
  const double rx = std::abs(r - l) / 2.0, ry = std::abs(b - t) / 2.0;
  // A degenerate box draws nothing and still succeeds.
  if (rx == 0 || ry == 0) return TRUE;
  // Angles are taken on the ellipse scaled to a circle, with y flipped because page y grows
  // downward. A point on a radial line then gives that radial's angle.
  auto angle = [&](int x, int y) { return std::atan2((c.y - y) / ry, (x - c.x) / rx); };
  const double t0 = angle(xs, ys);
  double t1 = angle(xe, ye);
  // The sweep always runs counter-clockwise from start to end. Equal start and end points give a
  // full ellipse. For the box 0,0,100,100, a start of (100,50) gives 0 and an end of (50,0) gives
  // π/2: the top-right quarter.
  if (t1 <= t0) t1 += 2 * kPi;
  Figure f(a);
  // The arc starts on the ellipse, where the start radial crosses it, not at the given point.
  const PointD start{c.x + rx * std::cos(t0), c.y - ry * std::sin(t0)};
  // A pie runs from the centre out to the arc and closes back to the centre. A chord closes with a
  // straight line from end to start. An arc stays open and is only stroked.
  if (kind == ArcKind::kPie) {
    f.Start(c);
    f.Line(start);
  } else {
    f.Start(start);
  }
  f.Arc(c, rx, ry, t0, t1);
  return DrawPath(dc, OneFigure(f.Close(kind != ArcKind::kArc)), true, kind != ArcKind::kArc);
}

// Stores the new value and returns the old one, the shape most Set calls here return.
template <typename T>
T Previous(T* field, T value) {
  T old = *field;
  *field = value;
  return old;
}

}  // namespace

void ReleaseDrawState(DrawState& state) {
  // Caches are reset after their brushes are deleted, so that Cached never hands out a freed
  // brush.
  for (CachedBrush* cache : {&state.fillBrush, &state.penBrush}) {
    if (cache->brush) DeleteBrush(cache->brush);
    *cache = {};
  }
  ReleaseTextObjects(state.textObjects);
  ReleaseTextState(state);
}

// Entry points for the other files of the front end.
Affine DeviceTransformOf(const DrawState& s) { return DeviceTransform(s); }
RECTL SurfaceRectOf(const Dc& dc) { return SurfaceRect(dc); }
Region ClipOf(const Dc& dc) { return ClipOrSurface(dc); }

}  // namespace gdi::detail

using gdi::detail::Dc;
using gdi::detail::FindDc;
using gdi::detail::Figure;
using gdi::detail::PointD;

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  // Window, screen and memory DCs keep their own selection.
  if (gdi::detail::RasterDc* raster = gdi::detail::FindRasterDc(hdc)) return gdi::detail::SelectIntoRasterDc(*raster, h);
  Dc* dc = FindDc(hdc);
  gdi::detail::GdiObject* object = dc ? gdi::detail::FindObject(h) : nullptr;
  if (object == nullptr) return nullptr;
  auto& s = dc->draw;
  // Empty slots take the stock objects before the swap, so the first selection into a DC returns
  // the stock pen, brush or font.
  if (s.pen == nullptr) s.pen = static_cast<HPEN>(gdi::detail::StockPen());
  if (s.brush == nullptr) s.brush = static_cast<HBRUSH>(gdi::detail::StockBrush());
  if (s.font == nullptr) s.font = static_cast<HFONT>(gdi::detail::StockFont());
  switch (object->kind) {
    case gdi::detail::ObjectKind::kPen: return gdi::detail::Previous(&s.pen, static_cast<HPEN>(h));
    case gdi::detail::ObjectKind::kBrush: return gdi::detail::Previous(&s.brush, static_cast<HBRUSH>(h));
    case gdi::detail::ObjectKind::kFont: return gdi::detail::Previous(&s.font, static_cast<HFONT>(h));
    // A region is not kept as a selection. It replaces the clip (RGN_COPY), and the return value
    // is the region kind cast to a handle, not a previous object.
    case gdi::detail::ObjectKind::kRegion: {
      gdi::detail::AnyDc any;
      any.printer = dc;
      any.state = &dc->draw;
      int kind = gdi::detail::CombineClip(any, &object->region, RGN_COPY);
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(kind));
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

namespace {
// The DC's state, with its pen and brush set to the stock ones at first use.
gdi::detail::DrawState* State(HDC hdc) { return gdi::detail::FindAnyDc(hdc).state; }
}  // namespace

int SetPolyFillMode(HDC hdc, int mode) {
  auto* s = gdi::detail::AnyDrawState(hdc);
  // Modes other than ALTERNATE and WINDING return 0 and change nothing.
  if (s == nullptr || (mode != ALTERNATE && mode != WINDING)) return 0;
  return gdi::detail::Previous(&s->polyFillMode, mode);
}

int SetROP2(HDC hdc, int rop2) {
  auto* s = gdi::detail::AnyDrawState(hdc);
  // Only the sixteen binary raster operations, R2_BLACK to R2_WHITE, are accepted.
  if (s == nullptr || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  return gdi::detail::Previous(&s->rop2, rop2);
}

int SetBkMode(HDC hdc, int mode) {
  auto* s = gdi::detail::AnyDrawState(hdc);
  if (s == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return gdi::detail::Previous(&s->bkMode, mode);
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  auto* s = gdi::detail::AnyDrawState(hdc);
  // An unknown DC returns 0xFFFFFFFF. Any colour value is stored unchecked.
  return s ? gdi::detail::Previous(&s->bkColor, color) : 0xFFFFFFFF;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  auto* s = gdi::detail::AnyDrawState(hdc);
  return s ? gdi::detail::Previous(&s->textColor, color) : 0xFFFFFFFF;
}

BOOL SetMiterLimit(HDC hdc, FLOAT limit, FLOAT* old) {
  auto* s = gdi::detail::AnyDrawState(hdc);
  // Limits below 1 are refused and leave the old limit in place.
  if (s == nullptr || limit < 1.0f) return FALSE;
  FLOAT was = gdi::detail::Previous(&s->miterLimit, limit);
  if (old) *old = was;
  return TRUE;
}

int SetMapMode(HDC hdc, int iMode) {
  auto* s = gdi::detail::AnyDrawState(hdc);
  // Only MM_TEXT, MM_ISOTROPIC and MM_ANISOTROPIC are accepted; the metric and English modes
  // return 0.
  if (s == nullptr || (iMode != MM_TEXT && iMode != MM_ISOTROPIC && iMode != MM_ANISOTROPIC)) return 0;
  return gdi::detail::Previous(&s->mapMode, iMode);
}

namespace {
// Sets one DrawState member through a member pointer. The old value is reported even when nothing
// changes. Outside the isotropic and anisotropic modes, extents are ignored but the call succeeds:
// SetWindowExtEx in MM_TEXT returns TRUE and fills *old, but leaves windowExt as it was.
template <typename T>
BOOL SetPair(HDC hdc, T gdi::detail::DrawState::*field, T value, T* old, bool extent) {
  auto* s = gdi::detail::AnyDrawState(hdc);
  if (s == nullptr) return FALSE;
  if (old) *old = s->*field;
  if (extent && s->mapMode != MM_ISOTROPIC && s->mapMode != MM_ANISOTROPIC) return TRUE;
  s->*field = value;
  return TRUE;
}
}  // namespace

BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* lpsz) {
  // Zero extents are refused before the DC is looked up, which keeps PageTransform from dividing
  // by a zero extent set this way.
  if (x == 0 || y == 0) return FALSE;
  return SetPair(hdc, &gdi::detail::DrawState::windowExt, SIZE{x, y}, lpsz, true);
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* lpsz) {
  if (x == 0 || y == 0) return FALSE;
  return SetPair(hdc, &gdi::detail::DrawState::viewportExt, SIZE{x, y}, lpsz, true);
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* lppt) {
  return SetPair(hdc, &gdi::detail::DrawState::windowOrg, POINT{x, y}, lppt, false);
}
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt) {
  return SetPair(hdc, &gdi::detail::DrawState::viewportOrg, POINT{x, y}, lppt, false);
}

int SetGraphicsMode(HDC hdc, int iMode) {
  auto* s = gdi::detail::AnyDrawState(hdc);
  if (s == nullptr || (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED)) return 0;
  // Leaving advanced mode resets the world transform to Affine{}, the value MWT_IDENTITY also
  // sets.
  if (iMode == GM_COMPATIBLE) s->world = {};
  return gdi::detail::Previous(&s->graphicsMode, iMode);
}

BOOL SetWorldTransform(HDC hdc, const XFORM* x) {
  auto* s = gdi::detail::AnyDrawState(hdc);
  // A world transform is accepted only in GM_ADVANCED.
  if (s == nullptr || x == nullptr || s->graphicsMode != GM_ADVANCED) return FALSE;
  s->world = {x->eM11, x->eM12, x->eM21, x->eM22, x->eDx, x->eDy};
  return TRUE;
}

BOOL ModifyWorldTransform(HDC hdc, const XFORM* x, DWORD mode) {
  auto* s = gdi::detail::AnyDrawState(hdc);
  if (s == nullptr || s->graphicsMode != GM_ADVANCED) return FALSE;
  if (mode == MWT_IDENTITY) {
    s->world = {};
    return TRUE;
  }
  if (x == nullptr) return FALSE;
  const gdi::detail::Affine m{x->eM11, x->eM12, x->eM21, x->eM22, x->eDx, x->eDy};
  // Left multiplying applies `x` before the current world transform; right multiplying applies it
  // after.
  if (mode == MWT_LEFTMULTIPLY) {
    s->world = gdi::detail::Multiply(m, s->world);
  } else if (mode == MWT_RIGHTMULTIPLY) {
    s->world = gdi::detail::Multiply(s->world, m);
  } else {
    return FALSE;
  }
  return TRUE;
}

BOOL LPtoDP(HDC hdc, POINT* lppt, int c) {
  auto* s = gdi::detail::AnyDrawState(hdc);
  // A count of zero or less converts nothing and succeeds.
  if (s == nullptr || (c > 0 && lppt == nullptr)) return FALSE;
  const gdi::detail::Affine a = gdi::detail::DeviceTransform(*s);
  for (int i = 0; i < c; ++i) {
    PointD d = gdi::detail::Apply(a, gdi::detail::P(lppt[i]));
    // Each point is rounded to the nearest device pixel. Under a scale of 0.3, x = 5 gives 1.5 and
    // rounds to 2.
    lppt[i] = {LONG(std::lround(d.x)), LONG(std::lround(d.y))};
  }
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* lppt) {
  auto* s = State(hdc);
  if (s == nullptr) return FALSE;
  if (lppt) *lppt = s->position;
  // The new position is in logical coordinates.
  s->position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto* s = State(hdc);
  if (s == nullptr) return FALSE;
  // The figure is built in device 28.4. The position moves even when drawing later fails.
  Figure f(gdi::detail::DeviceTransform(*s));
  f.Start(gdi::detail::P(s->position));
  f.Line({double(x), double(y)});
  s->position = {x, y};
  gdi::PathFigure line = f.Close(false);
  // In a path bracket a line from the end of the open figure continues it.
  if (s->inPath && !s->path.figures.empty()) {
    gdi::PathFigure& last = s->path.figures.back();
    const POINTFIX end = last.pieces.empty() || last.pieces.back().points.empty() ? last.start
                                                                                   : last.pieces.back().points.back();
    // The join is exact in 28.4: an open figure whose last point equals this line's start takes
    // the end point, in its last line piece or in a new one after a bézier, so the figure keeps
    // running.
    if (!last.closed && end.x == line.start.x && end.y == line.start.y) {
      if (last.pieces.empty() || last.pieces.back().bezier) last.pieces.push_back({false, {}});
      last.pieces.back().points.push_back(line.pieces[0].points[0]);
      return TRUE;
    }
  }
  // Otherwise the line is drawn, or inside a bracket is added as a new open figure.
  return gdi::detail::DrawPath(gdi::detail::FindAnyDc(hdc), gdi::detail::OneFigure(std::move(line)), true, false);
}

namespace {
BOOL Poly(HDC hdc, const POINT* apt, DWORD cpt, bool closed, bool bezier) {
  auto* s = State(hdc);
  if (s == nullptr) return FALSE;
  // Béziers need 3n + 1 points, such as 4 or 7, so that every step below reads three points that
  // exist.
  if (apt == nullptr || cpt < 2 || (bezier && (cpt - 1) % 3 != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Figure f(gdi::detail::DeviceTransform(*s));
  f.Start(gdi::detail::P(apt[0]));
  for (DWORD i = 1; i < cpt; i += bezier ? 3 : 1) {
    if (bezier) {
      f.Bezier(gdi::detail::P(apt[i]), gdi::detail::P(apt[i + 1]), gdi::detail::P(apt[i + 2]));
    } else {
      f.Line(gdi::detail::P(apt[i]));
    }
  }
  // Closed shapes are stroked and filled; open ones are only stroked.
  return gdi::detail::DrawPath(gdi::detail::FindAnyDc(hdc), gdi::detail::OneFigure(f.Close(closed)), true, closed);
}
}  // namespace

// Negative counts become 0, which the check in Poly then refuses.
BOOL Polyline(HDC hdc, const POINT* apt, int cpt) { return Poly(hdc, apt, DWORD(std::max(cpt, 0)), false, false); }
BOOL PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) { return Poly(hdc, apt, cpt, false, true); }
BOOL Polygon(HDC hdc, const POINT* apt, int cpt) { return Poly(hdc, apt, DWORD(std::max(cpt, 0)), true, false); }

// All polygons go into one path, so the fill mode applies across them. Any count below two fails
// the whole call before anything is drawn. Counts {3, 4} take apt[0..2] and then apt[3..6].
BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
  auto* s = State(hdc);
  if (s == nullptr) return FALSE;
  if (apt == nullptr || asz == nullptr || csz <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gdi::PathSpec spec;
  const gdi::detail::Affine a = gdi::detail::DeviceTransform(*s);
  for (int k = 0; k < csz; ++k) {
    if (asz[k] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    Figure f(a);
    f.Start(gdi::detail::P(apt[0]));
    for (int i = 1; i < asz[k]; ++i) f.Line(gdi::detail::P(apt[i]));
    spec.figures.push_back(f.Close(true));
    apt += asz[k];
  }
  return gdi::detail::DrawPath(gdi::detail::FindAnyDc(hdc), std::move(spec), true, true);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto* s = State(hdc);
  if (s == nullptr) return FALSE;
  // On a raster DC in compatible mode the box is laid one pixel short of its right and bottom
  // edges.
  Figure f(gdi::detail::BoxTransform(hdc, left, top, right, bottom));
  f.Start({double(left), double(top)});
  f.Line({double(right), double(top)});
  f.Line({double(right), double(bottom)});
  f.Line({double(left), double(bottom)});
  return gdi::detail::DrawPath(gdi::detail::FindAnyDc(hdc), gdi::detail::OneFigure(f.Close(true)), true, true);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  auto* s = State(hdc);
  if (s == nullptr) return FALSE;
  // The box is ordered first, so reversed corners draw the same shape.
  const double l = std::min(left, right), r = std::max(left, right), t = std::min(top, bottom),
               b = std::max(top, bottom);
  // Corner radii are half the given ellipse size, capped at half the box. A width of 300 on a box
  // 100 wide gives rx = 50.
  const double rx = std::min(std::abs(width) / 2.0, (r - l) / 2), ry = std::min(std::abs(height) / 2.0, (b - t) / 2);
  constexpr double q = gdi::detail::kPi / 2;
  Figure f(gdi::detail::BoxTransform(hdc, l, t, r, b));
  // The figure runs clockwise on the page: each corner arc turns from one quarter angle down to
  // the next, starting at the top edge.
  f.Start({l + rx, t});
  f.Line({r - rx, t});
  f.Arc({r - rx, t + ry}, rx, ry, q, 0);
  f.Line({r, b - ry});
  f.Arc({r - rx, b - ry}, rx, ry, 0, -q);
  f.Line({l + rx, b});
  f.Arc({l + rx, b - ry}, rx, ry, -q, -2 * q);
  f.Line({l, t + ry});
  f.Arc({l + rx, t + ry}, rx, ry, 2 * q, q);
  return gdi::detail::DrawPath(gdi::detail::FindAnyDc(hdc), gdi::detail::OneFigure(f.Close(true)), true, true);
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  auto* s = State(hdc);
  if (s == nullptr) return FALSE;
  Figure f = gdi::detail::Ellipse(gdi::detail::BoxTransform(hdc, left, top, right, bottom), left, top, right, bottom);
  // PO_ELLIPSE tells the driver the path is an ellipse.
  return gdi::detail::DrawPath(gdi::detail::FindAnyDc(hdc), gdi::detail::OneFigure(f.Close(true), PO_ELLIPSE), true, true);
}

// The first four coordinates are the bounding box; (x3, y3) and (x4, y4) set the start and end
// radials.
BOOL Arc(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return gdi::detail::ArcShape(hdc, x1, y1, x2, y2, x3, y3, x4, y4, gdi::detail::ArcKind::kArc);
}
BOOL Pie(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return gdi::detail::ArcShape(hdc, x1, y1, x2, y2, x3, y3, x4, y4, gdi::detail::ArcKind::kPie);
}
BOOL Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  return gdi::detail::ArcShape(hdc, x1, y1, x2, y2, x3, y3, x4, y4, gdi::detail::ArcKind::kChord);
}

// Starting a bracket discards any earlier path, including a finished one not yet used.
BOOL BeginPath(HDC hdc) {
  auto* s = State(hdc);
  if (s == nullptr) return FALSE;
  s->inPath = true;
  s->pathDone = false;
  s->path = {};
  return TRUE;
}

BOOL EndPath(HDC hdc) {
  auto* s = State(hdc);
  // Fails when no bracket is open. pathDone makes the path available to the calls that take it.
  if (s == nullptr || !s->inPath) return FALSE;
  s->inPath = false;
  s->pathDone = true;
  return TRUE;
}

BOOL AbortPath(HDC hdc) {
  auto* s = State(hdc);
  if (s == nullptr) return FALSE;
  s->inPath = s->pathDone = false;
  s->path = {};
  return TRUE;
}

BOOL CloseFigure(HDC hdc) {
  auto* s = State(hdc);
  if (s == nullptr || !s->inPath || s->path.figures.empty()) return FALSE;
  // Closed figures are not extended by a later LineTo, which then starts a new figure.
  s->path.figures.back().closed = true;
  return TRUE;
}

namespace {
// Takes the path EndPath made; false (ERROR_INVALID_PARAMETER) without one.
bool TakePath(gdi::detail::DrawState* s, gdi::PathSpec* out) {
  if (s == nullptr) return false;
  if (!s->pathDone) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *out = std::move(s->path);
  s->path = {};
  s->pathDone = false;
  return true;
}

// Taking the path consumes it even when drawing then fails.
BOOL DrawTakenPath(HDC hdc, bool stroke, bool fill) {
  gdi::PathSpec spec;
  if (!TakePath(State(hdc), &spec)) return FALSE;
  // Filling closes every figure.
  if (fill) {
    for (auto& f : spec.figures) f.closed = true;
  }
  return gdi::detail::DrawPath(gdi::detail::FindAnyDc(hdc), std::move(spec), stroke, fill);
}
}  // namespace

BOOL FillPath(HDC hdc) { return DrawTakenPath(hdc, false, true); }
BOOL StrokePath(HDC hdc) { return DrawTakenPath(hdc, true, false); }
BOOL StrokeAndFillPath(HDC hdc) { return DrawTakenPath(hdc, true, true); }

BOOL SelectClipPath(HDC hdc, int mode) {
  auto* s = State(hdc);
  gdi::PathSpec spec;
  if (!TakePath(s, &spec)) return FALSE;
  // Béziers are flattened, and the region is filled under the DC's current polygon fill mode.
  gdi::Region region = gdi::Region::FromPolygons(gdi::detail::Flatten(spec), s->polyFillMode == WINDING);
  // The path is consumed even when the mode is refused.
  return gdi::detail::CombineClip(gdi::detail::FindAnyDc(hdc), &region, mode) != RGN_ERROR;
}

// A null region with RGN_COPY removes the clip.
int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  gdi::detail::AnyDc dc = gdi::detail::FindAnyDc(hdc);
  if (!dc) return RGN_ERROR;
  const gdi::detail::GdiObject* r = hrgn ? gdi::detail::FindObject(hrgn, gdi::detail::ObjectKind::kRegion) : nullptr;
  // A handle that is not a region fails without setting a last error. A null handle is accepted
  // only with RGN_COPY; CombineClip refuses it for the other modes.
  if (hrgn && r == nullptr) return RGN_ERROR;
  return gdi::detail::CombineClip(dc, r ? &r->region : nullptr, mode);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto* s = State(hdc);
  if (s == nullptr) return RGN_ERROR;
  // The rectangle is converted to device pixels from its two corners before it is combined with
  // the clip, or with the drawable area when there is no clip.
  gdi::Region r = gdi::detail::DeviceRect(*s, left, top, right, bottom);
  return gdi::detail::CombineClip(gdi::detail::FindAnyDc(hdc), &r, RGN_AND);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto* s = State(hdc);
  if (s == nullptr) return RGN_ERROR;
  gdi::Region r = gdi::detail::DeviceRect(*s, left, top, right, bottom);
  return gdi::detail::CombineClip(gdi::detail::FindAnyDc(hdc), &r, RGN_DIFF);
}

int GetClipBox(HDC hdc, RECT* lprect) {
  if (gdi::detail::RasterDc* raster = gdi::detail::FindRasterDc(hdc)) {
    if (lprect == nullptr) return RGN_ERROR;
    // Logical coordinates, as a window's painting uses them.
    const gdi::Region r = gdi::detail::RasterClip(*raster);
    const RECTL b = r.Bounds();
    POINT corners[2] = {{b.left, b.top}, {b.right, b.bottom}};
    // An empty region keeps its all-zero bounds unconverted. The corners are reordered because the
    // mapping may flip an axis.
    if (!r.empty()) DPtoLP(hdc, corners, 2);
    *lprect = {std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
               std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    return r.empty() ? NULLREGION : r.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
  }
  Dc* dc = FindDc(hdc);
  if (dc == nullptr || lprect == nullptr) return RGN_ERROR;
  // Printer DCs report the box in device pixels, with no conversion.
  gdi::Region r = gdi::detail::ClipOrSurface(*dc);
  *lprect = r.Bounds();
  return r.empty() ? NULLREGION : r.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Bit-block transfers.
namespace {

// The colour table follows the header, whatever its declared size.
const RGBQUAD* Colors(const BITMAPINFO* bmi) {
  // The table starts right after the header, at biSize, so larger header versions are skipped
  // correctly.
  return reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(bmi) + bmi->bmiHeader.biSize);
}

// The colour translation of a DIB: its colour table for indexed formats,
// the pixel layout for direct ones; null for a header the engine does not
// take.
XLATEOBJ* DibXlate(const BITMAPINFO* bmi, ULONG* format) {
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  switch (h.biBitCount) {
    case 1: case 4: case 8: {
      *format = h.biBitCount == 1 ? BMF_1BPP : h.biBitCount == 4 ? BMF_4BPP : BMF_8BPP;
      const DWORD max = 1u << h.biBitCount;
      // Entries are taken from biClrUsed, capped at the format's maximum, or the maximum when
      // biClrUsed is 0. An 8-bit DIB with biClrUsed 0 reads 256 entries, each packed as
      // 0x00RRGGBB.
      const DWORD n = h.biClrUsed == 0 ? max : std::min(h.biClrUsed, max);
      std::vector<ULONG> table(n);
      for (DWORD i = 0; i < n; ++i) {
        const RGBQUAD& q = Colors(bmi)[i];
        table[i] = ULONG(q.rgbRed) << 16 | ULONG(q.rgbGreen) << 8 | q.rgbBlue;
      }
      return gdi::CreateXlate(gdi::XlateKind::kTable, table);
    }
    case 16: {
      *format = BMF_16BPP;
      // Bit fields are accepted only as the standard 5-6-5 or 5-5-5 masks; plain 16-bit RGB is
      // read as 5-5-5.
      if (h.biCompression == BI_BITFIELDS) {
        const auto* masks = reinterpret_cast<const DWORD*>(Colors(bmi));
        if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F) return gdi::CreateXlate(gdi::XlateKind::k565);
        if (masks[0] != 0x7C00 || masks[1] != 0x03E0 || masks[2] != 0x001F) return nullptr;
      }
      return gdi::CreateXlate(gdi::XlateKind::k555);
    }
    case 24: case 32:
      *format = h.biBitCount == 24 ? BMF_24BPP : BMF_32BPP;
      if (h.biCompression == BI_BITFIELDS) {
        const auto* masks = reinterpret_cast<const DWORD*>(Colors(bmi));
        // 24-bit DIBs take no bit fields, and 32-bit ones only the standard 8-8-8 masks.
        if (h.biBitCount != 32 || masks[0] != 0xFF0000 || masks[1] != 0xFF00 || masks[2] != 0xFF) return nullptr;
      }
      return gdi::CreateXlate(gdi::XlateKind::kIdentity);
    default:
      return nullptr;
  }
}

}  // namespace

namespace gdi::detail {

bool ValidDibHeader(const BITMAPINFO* bmi) {
  if (bmi == nullptr) return false;
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  // A height of 0x80000000 is refused because its absolute value would overflow a LONG.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG(0x80000000) ||
      h.biPlanes != 1) {
    return false;
  }
  // Compression is limited to BI_RGB, or BI_BITFIELDS at 16 or 32 bits. The bit count itself is
  // checked later by DibXlate.
  if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32))) {
    return false;
  }
  // The bits must be addressable: rows of at most 2 GB in all.
  const unsigned long long stride = (static_cast<unsigned long long>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  return stride * static_cast<unsigned long long>(std::abs(static_cast<long long>(h.biHeight))) < 0x80000000ull;
}

// Each surface is unlocked before it is deleted.
BlitObjects::~BlitObjects() {
  if (src) EngUnlockSurface(src);
  if (bitmap) EngDeleteSurface(bitmap);
  if (mask) EngUnlockSurface(mask);
  if (maskBitmap) EngDeleteSurface(maskBitmap);
  if (xlate) gdi::DeleteXlate(xlate);
  if (clip) gdi::DeleteClip(clip);
}

// Every object made goes into `objects`, whose destructor frees it whichever way this returns.
bool MakeDibSource(const BITMAPINFO* bmi, const void* bits, BlitObjects* objects) {
  const BITMAPINFOHEADER& h = bmi->bmiHeader;
  ULONG format = 0;
  objects->xlate = DibXlate(bmi, &format);
  if (objects->xlate == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const LONG height = std::abs(h.biHeight);
  // A negative height is a top-down DIB, passed on as BMF_TOPDOWN.
  HBITMAP bm = EngCreateBitmap(SIZEL{h.biWidth, height}, 0, format, h.biHeight < 0 ? BMF_TOPDOWN : 0,
                               const_cast<void*>(bits));
  // An EngCreateBitmap failure returns false without setting an error here.
  if (bm == nullptr) return false;
  objects->bitmap = reinterpret_cast<HSURF>(bm);
  objects->src = EngLockSurface(objects->bitmap);
  return objects->src != nullptr;
}

BOOL DeviceBlit(Dc& dc, const BlitRequest& blit) {
  const Driver& drv = *dc.driver;
  DrawState& s = dc.draw;
  LockedSurface locked(dc.pdev);
  SURFOBJ* so = locked.get();
  auto realize = drv.Get<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
  const BYTE fore = BYTE(blit.rop4), back = BYTE(blit.rop4 >> 8);
  // A raster operation reads the pattern when its result differs with the pattern bit, that is,
  // when the high nibble differs from the low one. PATCOPY 0xF0 does; SRCCOPY 0xCC does not.
  auto usesPattern = [](BYTE rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); };
  const GdiObject* brush = FindObject(s.brush, ObjectKind::kBrush);
  BRUSHOBJ* bo = nullptr;
  // The brush is realized only when either half of the ROP4 needs it.
  if ((usesPattern(fore) || usesPattern(back)) && brush) {
    bo = Cached(s.fillBrush, *brush, s, [&] { return EngineBrushFor(brush->brush, s, realize, so); });
  }
  RECTL d = blit.dest;
  ROP4 rop4 = blit.rop4;
  POINTL origin{0, 0};
  POINTL maskPoint = blit.maskPoint;
  auto bitBlt = drv.Get<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
  // Without a source, only DrvBitBlt can do the work.
  if (blit.src == nullptr) {
    if (!bitBlt) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
    return bitBlt(so, nullptr, blit.mask, blit.clip, nullptr, &d, nullptr, blit.mask ? &maskPoint : nullptr, bo,
                  &origin, rop4);
  }
  RECTL sr = blit.srcRect;
  // Same size also requires positive extents, so mirrored destinations go through the stretch
  // calls.
  const bool sameSize = d.right - d.left == sr.right - sr.left && d.bottom - d.top == sr.bottom - sr.top &&
                        d.right > d.left && d.bottom > d.top;
  if (blit.sameSizeBitBlt && sameSize && bitBlt) {
    POINTL from{sr.left, sr.top};
    return bitBlt(so, blit.src, blit.mask, blit.clip, blit.xlate, &d, &from, blit.mask ? &maskPoint : nullptr, bo,
                  &origin, rop4);
  }
  // A plain copy in both halves prefers DrvStretchBlt when hooked; anything else needs
  // DrvStretchBltROP.
  if (rop4 == 0xCCCC) {
    if (auto stretch = drv.Get<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)) {
      return stretch(so, blit.src, nullptr, blit.clip, blit.xlate, nullptr, nullptr, &d, &sr, nullptr,
                     ULONG(s.stretchMode));
    }
  }
  auto stretchRop = drv.Get<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP);
  if (!stretchRop) return SetLastError(ERROR_NOT_SUPPORTED), FALSE;
  return stretchRop(so, blit.src, blit.mask, blit.clip, blit.xlate, nullptr, nullptr, &d, &sr,
                    blit.mask ? &maskPoint : nullptr, ULONG(s.stretchMode), bo, rop4);
}

// The result is not reordered, so negative extents keep their direction. In MM_TEXT with viewport
// origin (10, 0), x = 5 and w = 20 give left 15 and right 35.
RECTL DeviceRectOf(const DrawState& s, int x, int y, int w, int h) {
  const Affine a = DeviceTransform(s);
  const PointD p0 = Apply(a, {double(x), double(y)});
  const PointD p1 = Apply(a, {double(x) + w, double(y) + h});
  return {LONG(std::lround(p0.x)), LONG(std::lround(p0.y)), LONG(std::lround(p1.x)), LONG(std::lround(p1.y))};
}

}  // namespace gdi::detail

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
  gdi::detail::AnyDc any = gdi::detail::FindAnyDc(hdc);
  if (!any) return 0;
  const BYTE rop3 = BYTE(rop >> 16);
  // A raster operation reads the source when its result differs with the source bit. SRCCOPY 0xCC:
  // 0x33 against 0x00, so it needs a source. PATCOPY 0xF0: 0x30 against 0x30, so it does not.
  const bool needsSource = ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
  if (needsSource && (lpBits == nullptr || !gdi::detail::ValidDibHeader(lpbmi) || iUsage != DIB_RGB_COLORS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Zero extents draw nothing and return 0.
  if (DestWidth == 0 || DestHeight == 0 || (needsSource && (SrcWidth == 0 || SrcHeight == 0))) return 0;
  // GDI measures a bottom-up bitmap's source rectangle from its last row.
  RECTL srcRect{};
  if (needsSource) {
    const LONG height = std::abs(lpbmi->bmiHeader.biHeight);
    // For a bottom-up DIB of height 100, ySrc = 10 and SrcHeight = 20 give rows 70 to 90 of the
    // stored bits.
    const LONG top = lpbmi->bmiHeader.biHeight < 0 ? ySrc : height - ySrc - SrcHeight;
    srcRect = {xSrc, top, xSrc + SrcWidth, top + SrcHeight};
    // The source rectangle is ordered; any mirroring is left to the signed destination rectangle.
    if (SrcWidth < 0) std::swap(srcRect.left, srcRect.right);
    if (SrcHeight < 0) std::swap(srcRect.top, srcRect.bottom);
  }
  if (any.raster) {
    gdi::detail::RasterBlitArgs args;
    args.dest = gdi::detail::DeviceRectOf(*any.state, xDest, yDest, DestWidth, DestHeight);
    // The same operation applies to foreground and background, since no mask is involved.
    args.rop4 = ROP4(rop3) << 8 | rop3;
    std::optional<gdi::detail::DibReader> reader;
    gdi::detail::BlitSource source;
    if (needsSource) {
      reader.emplace(lpbmi, lpBits);
      if (!reader->ok()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      source.dib = &*reader;
      source.width = reader->width();
      source.height = reader->height();
      args.source = &source;
      args.src = srcRect;
    }
    if (!gdi::detail::RasterBlit(*any.raster, args)) return 0;
    // Success reports the source's scan-line count, or 1 when there was no source.
    return needsSource ? std::abs(SrcHeight) : 1;
  }
  Dc* dc = any.printer;
  gdi::detail::BlitObjects objects;
  objects.clip = gdi::CreateClip(gdi::detail::ClipOrSurface(*dc), gdi::detail::SurfaceRect(*dc));
  // An empty clip counts as success without calling the driver.
  if (gdi::ClipRegion(objects.clip)->empty()) return needsSource ? std::abs(SrcHeight) : 1;
  gdi::detail::BlitRequest blit;
  blit.dest = gdi::detail::DeviceRectOf(dc->draw, xDest, yDest, DestWidth, DestHeight);
  blit.rop4 = ROP4(rop3) << 8 | rop3;
  blit.clip = objects.clip;
  if (needsSource) {
    if (!gdi::detail::MakeDibSource(lpbmi, lpBits, &objects)) return 0;
    blit.src = objects.src;
    blit.xlate = objects.xlate;
    blit.srcRect = srcRect;
  }
  const BOOL ok = gdi::detail::DeviceBlit(*dc, blit);
  return ok ? (needsSource ? std::abs(SrcHeight) : 1) : 0;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                      UINT cLines, const void* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  if (!gdi::detail::ValidDibHeader(lpbmi) || w > 0x7FFFFFFF || h > 0x7FFFFFFF || cLines == 0 || StartScan > 0x7FFFFFFF ||
      cLines > 0x7FFFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The bits hold the rows StartScan to StartScan + cLines of the bitmap:
  // a header of that many rows over them, with the same colour table.
  const BITMAPINFOHEADER& full = lpbmi->bmiHeader;
  // Size of the colour information to copy: indexed formats take min(biClrUsed, 2^bits) entries
  // (2^bits when 0), bit fields take three masks, and others take none. An 8-bit DIB with
  // biClrUsed 0 copies 1024 bytes.
  const size_t table = full.biBitCount <= 8 ? (full.biClrUsed ? std::min<DWORD>(full.biClrUsed, 1u << full.biBitCount)
                                                              : 1u << full.biBitCount) * sizeof(RGBQUAD)
                       : full.biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD)
                                                            : 0;
  std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + table + sizeof(RGBQUAD));
  std::memcpy(header.data() + sizeof(BITMAPINFOHEADER), reinterpret_cast<const BYTE*>(lpbmi) + full.biSize, table);
  // The new header describes only the band of cLines rows the bits hold, with biSize reset so that
  // its table sits right after it.
  BITMAPINFOHEADER part = full;
  part.biSize = sizeof(BITMAPINFOHEADER);
  part.biHeight = full.biHeight < 0 ? -LONG(cLines) : LONG(cLines);
  std::memcpy(header.data(), &part, sizeof part);
  // ySrc is shifted into the band. A bottom-up band of 20 rows from scan 40, with ySrc = 45 and h
  // = 10, reads band rows 5 to 15 top-down.
  const int drawn = StretchDIBits(hdc, xDest, yDest, int(w), int(h), xSrc, ySrc - LONG(StartScan), int(w), int(h),
                                  lpvBits, reinterpret_cast<const BITMAPINFO*>(header.data()), ColorUse, SRCCOPY);
  return drawn ? int(cLines) : 0;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  const BYTE rop3 = BYTE(rop >> 16);
  // Operations that read a source are refused here.
  if (((rop3 >> 2) & 0x33) != (rop3 & 0x33)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (gdi::detail::RasterDc* raster = gdi::detail::FindRasterDc(hdc)) {
    gdi::detail::RasterBlitArgs args;
    args.dest = gdi::detail::DeviceRectOf(raster->draw, x, y, w, h);
    args.rop4 = ROP4(rop3) << 8 | rop3;
    return gdi::detail::RasterBlit(*raster, args);
  }
  // Zero width or height counts as success, though StretchDIBits returns 0 for them.
  return StretchDIBits(hdc, x, y, w, h, 0, 0, 0, 0, nullptr, nullptr, DIB_RGB_COLORS, rop) != 0 || w == 0 || h == 0;
}

int SetStretchBltMode(HDC hdc, int mode) {
  auto* s = gdi::detail::AnyDrawState(hdc);
  // Modes BLACKONWHITE to HALFTONE are accepted; the previous mode is returned.
  if (s == nullptr || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return std::exchange(s->stretchMode, mode);
}
