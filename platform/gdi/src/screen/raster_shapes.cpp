// Lines, shapes and fills on a raster DC. The front end hands over the
// path in device coordinates; cairo fills and strokes it without
// antialiasing, placed so that the pixels are GDI's: a fill takes the
// pixels whose centres lie inside (a left or top edge through a centre
// takes it, a right or bottom one does not), a cosmetic pen is one pixel
// wide through the pixel centres and a line leaves out its last pixel, so
// that Rectangle(l, t, r, b) covers [l, r) x [t, b) and its fill alone
// one pixel less. Brushes become cairo sources (hatches and patterns as
// repeated pictures from the brush origin); a ROP2 other than R2_COPYPEN is
// applied pixel by pixel over cairo's coverage.
#include <algorithm>
#include <cmath>

#include "rop3.h"
#include "screen/raster.h"

namespace gdi::detail {
namespace {

// The brush as a cairo source; null for a null brush.
cairo_pattern_t* BrushPattern(const LogicalBrush& b, const DrawState& s, bool mono) {
  BrushPixels pixels;
  if (!PixelsOfBrush(b, s, mono, s.bkMode == TRANSPARENT, &pixels)) return nullptr;
  return PatternOf(pixels);
}

cairo_pattern_t* PenPattern(const LogicalPen& pen, const DrawState& s, bool mono) {
  const ULONG c = ResolveColour(s, pen.brush.lbColor, mono);
  if (pen.brush.lbStyle == BS_HATCHED) {
    return PatternOf(HatchPixels(int(pen.brush.lbHatch), c, s, mono, s.bkMode == TRANSPARENT));
  }
  return SolidPattern(c);
}

double X(const POINTFIX& p) { return p.x / 16.0; }
double Y(const POINTFIX& p) { return p.y / 16.0; }

// The path for a fill: nudged so that edges through pixel centres fall on
// GDI's side of them.
void AppendFillPath(cairo_t* cr, const PathSpec& spec) {
  constexpr double kShift = 0.5 - 1.0 / 256;
  for (const PathFigure& f : spec.figures) {
    cairo_move_to(cr, X(f.start) + kShift, Y(f.start) + kShift);
    for (const PathPiece& piece : f.pieces) {
      if (!piece.bezier) {
        for (const POINTFIX& p : piece.points) cairo_line_to(cr, X(p) + kShift, Y(p) + kShift);
        continue;
      }
      for (size_t i = 0; i + 2 < piece.points.size(); i += 3) {
        cairo_curve_to(cr, X(piece.points[i]) + kShift, Y(piece.points[i]) + kShift, X(piece.points[i + 1]) + kShift,
                       Y(piece.points[i + 1]) + kShift, X(piece.points[i + 2]) + kShift, Y(piece.points[i + 2]) + kShift);
      }
    }
    cairo_close_path(cr);
  }
}

// The path for a pen, through the pixel centres. A cosmetic pen draws each
// line of an open figure from its first pixel up to, not including, its
// last.
void AppendStrokePath(cairo_t* cr, const PathSpec& spec, bool cosmetic) {
  for (const PathFigure& f : spec.figures) {
    double cx = X(f.start) + 0.5, cy = Y(f.start) + 0.5;
    const bool split = cosmetic && !f.closed;
    if (!split) cairo_move_to(cr, cx, cy);
    for (const PathPiece& piece : f.pieces) {
      if (!piece.bezier) {
        for (const POINTFIX& p : piece.points) {
          const double nx = X(p) + 0.5, ny = Y(p) + 0.5;
          if (split) {
            const double len = std::hypot(nx - cx, ny - cy);
            if (len > 0) {
              const double ux = (nx - cx) / len * 0.5, uy = (ny - cy) / len * 0.5;
              cairo_move_to(cr, cx - ux, cy - uy);
              cairo_line_to(cr, nx - ux, ny - uy);
            }
          } else {
            cairo_line_to(cr, nx, ny);
          }
          cx = nx, cy = ny;
        }
        continue;
      }
      if (split) cairo_move_to(cr, cx, cy);
      for (size_t i = 0; i + 2 < piece.points.size(); i += 3) {
        cairo_curve_to(cr, X(piece.points[i]) + 0.5, Y(piece.points[i]) + 0.5, X(piece.points[i + 1]) + 0.5,
                       Y(piece.points[i + 1]) + 0.5, X(piece.points[i + 2]) + 0.5, Y(piece.points[i + 2]) + 0.5);
        cx = X(piece.points[i + 2]) + 0.5, cy = Y(piece.points[i + 2]) + 0.5;
      }
    }
    if (f.closed) cairo_close_path(cr);
  }
}

// Screen dash lengths of the cosmetic styles, in pixels.
std::vector<double> DashesOf(const LogicalPen& pen, double width) {
  std::vector<double> d;
  const double unit = pen.geometric ? std::max(width, 1.0) : 3;
  switch (pen.style) {
    case PS_DASH: d = {6, 2}; break;
    case PS_DOT: d = {1, 1}; break;
    case PS_DASHDOT: d = {3, 2, 1, 2}; break;
    case PS_DASHDOTDOT: d = {3, 1, 1, 1, 1, 1}; break;
    case PS_ALTERNATE: return {1, 1};
    case PS_USERSTYLE:
      for (DWORD v : pen.userStyle) d.push_back(std::max<double>(v, 0.01));
      return d;
    default: return {};
  }
  for (double& v : d) v *= unit;
  return d;
}

// Paints the current path of `cr` (already set up for a fill or a stroke)
// under a ROP2 other than copy: cairo's coverage, taken into a mask, tells
// which pixels take the operation with the source's colour.
void RopPaint(PixelTarget& t, cairo_t* cr, cairo_pattern_t* source, int rop2, bool stroke) {
  double x1, y1, x2, y2;
  if (stroke) {
    cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
  } else {
    cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
  }
  cairo_user_to_device(cr, &x1, &y1);
  cairo_user_to_device(cr, &x2, &y2);
  const RECTL clip = t.clip().Bounds();
  const int left = std::max<int>(clip.left, int(std::floor(std::min(x1, x2))) - 1);
  const int top = std::max<int>(clip.top, int(std::floor(std::min(y1, y2))) - 1);
  const int right = std::min<int>(clip.right, int(std::ceil(std::max(x1, x2))) + 1);
  const int bottom = std::min<int>(clip.bottom, int(std::ceil(std::max(y1, y2))) + 1);
  if (right <= left || bottom <= top) {
    cairo_new_path(cr);
    return;
  }
  const int w = right - left, h = bottom - top;
  cairo_path_t* path = cairo_copy_path(cr);
  cairo_new_path(cr);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_surface_t* colour = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  for (cairo_surface_t* s : {mask, colour}) {
    cairo_t* m = cairo_create(s);
    cairo_translate(m, -left, -top);
    cairo_transform(m, &ctm);
    cairo_set_source(m, source);
    if (s == colour) {
      cairo_paint(m);
    } else {
      cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
      cairo_set_fill_rule(m, cairo_get_fill_rule(cr));
      cairo_set_line_width(m, cairo_get_line_width(cr));
      cairo_set_line_cap(m, cairo_get_line_cap(cr));
      cairo_set_line_join(m, cairo_get_line_join(cr));
      cairo_set_miter_limit(m, cairo_get_miter_limit(cr));
      const int dashes = cairo_get_dash_count(cr);
      if (dashes > 0) {
        std::vector<double> d(static_cast<size_t>(dashes));
        double offset = 0;
        cairo_get_dash(cr, d.data(), &offset);
        cairo_set_dash(m, d.data(), dashes, offset);
      }
      cairo_append_path(m, path);
      if (stroke) {
        cairo_stroke(m);
      } else {
        cairo_fill(m);
      }
    }
    cairo_destroy(m);
    cairo_surface_flush(s);
  }
  cairo_path_destroy(path);
  const unsigned char* coverage = cairo_image_surface_get_data(mask);
  const int maskStride = cairo_image_surface_get_stride(mask);
  const unsigned char* colours = cairo_image_surface_get_data(colour);
  const int colourStride = cairo_image_surface_get_stride(colour);
  const BYTE rop3 = Rop3OfRop2(rop2);
  for (const RECTL& r : t.clip().rects()) {
    for (int y = std::max<int>(r.top, top); y < std::min<int>(r.bottom, bottom); ++y) {
      for (int x = std::max<int>(r.left, left); x < std::min<int>(r.right, right); ++x) {
        if (coverage[(y - top) * maskStride + (x - left)] < 128) continue;
        const ULONG p = reinterpret_cast<const std::uint32_t*>(colours + (y - top) * colourStride)[x - left];
        std::uint32_t& d = t.At(x, y);
        d = Rop3(rop3, p, 0, d);
      }
    }
  }
  cairo_surface_destroy(mask);
  cairo_surface_destroy(colour);
}

void Paint(PixelTarget& t, cairo_t* cr, cairo_pattern_t* source, int rop2, bool stroke) {
  if (rop2 == R2_COPYPEN) {
    cairo_set_source(cr, source);
    if (stroke) {
      cairo_stroke(cr);
    } else {
      cairo_fill(cr);
    }
    return;
  }
  RopPaint(t, cr, source, rop2, stroke);
}

double DeviceWidth(const LogicalPen& pen, const DrawState& s) {
  if (!pen.geometric) return 1;
  const Affine a = DeviceTransformOf(s);
  const double scale = std::max(std::hypot(a.m11, a.m12), std::hypot(a.m21, a.m22));
  return std::max(1.0, pen.width * scale);
}

}  // namespace

BOOL RasterDrawPath(RasterDc& dc, const PathSpec& spec, bool stroke, bool fill) {
  DrawState& s = dc.draw;
  const GdiObject* pen = FindObject(s.pen, ObjectKind::kPen);
  const GdiObject* brush = FindObject(s.brush, ObjectKind::kBrush);
  stroke = stroke && pen && pen->pen.style != PS_NULL && pen->pen.brush.lbStyle != BS_NULL;
  fill = fill && brush && brush->brush.style != BS_NULL;
  if ((!stroke && !fill) || s.rop2 == R2_NOP || spec.figures.empty()) return TRUE;
  PixelTarget t(dc);
  if (!t.ok()) return FALSE;
  if (t.clip().empty()) return TRUE;
  cairo_t* cr = t.Cairo();
  if (fill) {
    if (cairo_pattern_t* source = BrushPattern(brush->brush, s, t.mono())) {
      cairo_new_path(cr);
      cairo_set_fill_rule(cr, s.polyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      AppendFillPath(cr, spec);
      Paint(t, cr, source, s.rop2, false);
      cairo_pattern_destroy(source);
    }
  }
  if (stroke) {
    const LogicalPen& p = pen->pen;
    const double width = DeviceWidth(p, s);
    cairo_new_path(cr);
    AppendStrokePath(cr, spec, !p.geometric);
    cairo_set_line_width(cr, width);
    if (p.geometric) {
      cairo_set_line_cap(cr, p.endCap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                             : p.endCap == PS_ENDCAP_FLAT ? CAIRO_LINE_CAP_BUTT
                                                          : CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, p.join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                              : p.join == PS_JOIN_MITER ? CAIRO_LINE_JOIN_MITER
                                                        : CAIRO_LINE_JOIN_ROUND);
    } else {
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    }
    cairo_set_miter_limit(cr, s.miterLimit);
    const std::vector<double> dashes = DashesOf(p, width);
    if (!dashes.empty() && s.bkMode == OPAQUE && p.style != PS_USERSTYLE) {
      // The gaps of a styled line take the background colour.
      cairo_path_t* path = cairo_copy_path(cr);
      cairo_pattern_t* back = SolidPattern(ResolveColour(s, s.bkColor, t.mono()));
      Paint(t, cr, back, s.rop2, true);
      cairo_pattern_destroy(back);
      cairo_append_path(cr, path);
      cairo_path_destroy(path);
    }
    if (!dashes.empty()) cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
    cairo_pattern_t* source = PenPattern(p, s, t.mono());
    Paint(t, cr, source, s.rop2, true);
    cairo_pattern_destroy(source);
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  return TRUE;
}

}  // namespace gdi::detail
