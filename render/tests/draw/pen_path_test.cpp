// Pens and paths through the front end: widths, dashes, caps and joins of
// cosmetic and geometric pens, lines, béziers, closed figures, ellipses and
// path brackets.
#include "draw/draw.h"
#include "draw/draw_fixture.h"

namespace rendertest {
namespace {

TEST_F(DrawTest, PensGiveTheirLineAttributes) {
  const LOGBRUSH red{BS_SOLID, RGB(255, 0, 0), 0};
  const DWORD user[] = {5, 3, 1};
  const int unit = 16 * Resolution() / 1200;  // device pixels a cosmetic style unit
  const struct {
    const char* what;
    HPEN (*make)(const LOGBRUSH&, const DWORD*);
    int64_t width, cap, join;
    std::vector<int64_t> dashes;  // empty: solid
    int64_t offset;
  } cases[] = {
      {"cosmetic solid", [](const LOGBRUSH&, const DWORD*) { return CreatePen(PS_SOLID, 1, RGB(255, 0, 0)); }, 1, 1, 1, {}, 0},
      {"cosmetic dash", [](const LOGBRUSH&, const DWORD*) { return CreatePen(PS_DASH, 1, RGB(255, 0, 0)); }, 1, 1, 1,
       {6 * unit, 2 * unit}, 0},
      {"cosmetic alternate",
       [](const LOGBRUSH& b, const DWORD*) { return ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &b, 0, nullptr); }, 1, 1,
       1, {1, 1}, 0},
      {"geometric flat miter",
       [](const LOGBRUSH& b, const DWORD*) {
         return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 12, &b, 0, nullptr);
       },
       12, 0, 0, {}, 0},
      {"geometric square bevel user style",
       [](const LOGBRUSH& b, const DWORD* u) {
         return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 7, &b, 3, u);
       },
       7, 2, 2, {5, 3, 1}, 0},
      {"wide pen", [](const LOGBRUSH&, const DWORD*) { return CreatePen(PS_SOLID, 9, RGB(255, 0, 0)); }, 9, 1, 1, {}, 0},
  };
  for (const auto& c : cases) {
    Begin();
    HPEN pen = c.make(red, user);
    ASSERT_NE(pen, nullptr) << c.what;
    Use(pen);
    const POINT line[] = {{100, 100}, {400, 100}, {400, 300}};
    EXPECT_TRUE(Polyline(hdc_, line, 3)) << c.what;
    xl::Operators ops = FinishPage();
    // What is not written is the page start's: width 1, butt caps, miter joins.
    const xl::Operator* width = ops.Find("SetPenWidth");
    EXPECT_EQ(width ? width->Int("PenWidth") : 1, c.width) << c.what << ops.Dump();
    const xl::Operator* cap = ops.Find("SetLineCap");
    EXPECT_EQ(cap ? cap->Enum("LineCapStyle") : 0, c.cap) << c.what;
    const xl::Operator* join = ops.Find("SetLineJoin");
    EXPECT_EQ(join ? join->Enum("LineJoinStyle") : 0, c.join) << c.what;
    const xl::Operator* dash = ops.Find("SetLineDash");
    EXPECT_EQ(dash ? dash->Ints("LineDashStyle") : std::vector<int64_t>{}, c.dashes) << c.what;
    // The miter limit of the DC (10) is current at the page start.
    EXPECT_EQ(ops.Count("SetMiterLimit"), 0u);
    EXPECT_EQ(ops.Get("SetPenSource").Ints("RGBColor"), (std::vector<int64_t>{255, 0, 0})) << c.what;
  }
}

TEST_F(DrawTest, AGeometricPenIsPaintedInsideItsTransform) {
  Begin();
  SetMapMode(hdc_, MM_ANISOTROPIC);
  SetWindowExtEx(hdc_, 72, 72, nullptr);
  SetViewportExtEx(hdc_, Resolution(), Resolution(), nullptr);
  const LOGBRUSH black{BS_SOLID, 0, 0};
  Use(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 2, &black, 0, nullptr));
  const POINT line[] = {{72, 72}, {144, 72}};
  Polyline(hdc_, line, 2);
  SelectObject(hdc_, GetStockObject(NULL_BRUSH));
  ::Ellipse(hdc_, 72, 144, 144, 216);
  xl::Operators ops = FinishPage();
  // Points in device pixels; the width of 2 points scaled by the page scale.
  const xl::Operator& run = ops.Get("LinePath");
  EXPECT_EQ(run.points, (std::vector<xl::Point>{{2 * Resolution(), Resolution()}}));
  EXPECT_EQ(ops.Get("SetPenWidth").Int("PenWidth"), 2);
  auto names = Names(ops);
  auto paint = std::find(names.begin(), names.end(), "PaintPath");
  ASSERT_NE(paint, names.end());
  EXPECT_EQ(*(paint - 1), "SetPageScale");
  EXPECT_EQ(*(paint + 1), "SetPageScale");
  // The first scale is the page's placement on the sheet.
  const auto scale = ops.Get("SetPageScale", 1).Attr("PageScale").Reals();
  EXPECT_NEAR(scale[0], Resolution() / 72.0, 1e-4);
  // A geometric ellipse is not the Ellipse short-cut but a bézier path.
  EXPECT_EQ(ops.Count("Ellipse"), 0u);
  EXPECT_EQ(ops.Count("BezierPath"), 1u);
  EXPECT_EQ(ops.Get("BezierPath").points.size(), 12u);
}

// A wide pen reaches past its path: half its width, more at the square cap
// of a slanted line (half the width times the square root of two) and at a
// miter join (up to the miter limit). A rectangular clip that holds the path
// but not the whole stroke is kept; one that holds the stroke is not sent.
TEST_F(DrawTest, AClipIsKeptWhereTheStrokeReachesPastIt) {
  const std::vector<POINT> flat = {{1500, 1050}, {2500, 1050}}, lower = {{1500, 1150}, {2500, 1150}},
                           slant = {{1500, 1130}, {1700, 1330}}, turn = {{1400, 1400}, {1500, 1200}, {1600, 1400}},
                           box = {{1050, 1500}, {2000, 2000}};
  const struct {
    const char* what;
    DWORD style;
    FLOAT miterLimit;
    const std::vector<POINT>& line;
    bool clipped;
    bool filled = false;  // a rectangle between the two points, stroked and filled
  } cases[] = {
      {"round cap, 50 pixels under the clip's top", PS_ENDCAP_ROUND | PS_JOIN_ROUND, 10, flat, true},
      {"round cap, 150 pixels under it", PS_ENDCAP_ROUND | PS_JOIN_ROUND, 10, lower, false},
      {"square cap of a slanted line", PS_ENDCAP_SQUARE | PS_JOIN_ROUND, 10, slant, true},
      {"round cap of the same line", PS_ENDCAP_ROUND | PS_JOIN_ROUND, 10, slant, false},
      {"miter join of a sharp turn", PS_ENDCAP_FLAT | PS_JOIN_MITER, 10, turn, true},
      {"the same join, a miter limit of 2", PS_ENDCAP_FLAT | PS_JOIN_MITER, 2, turn, false},
      {"round join of the turn", PS_ENDCAP_FLAT | PS_JOIN_ROUND, 10, turn, false},
      {"a filled rectangle 50 pixels right of the clip's left", PS_ENDCAP_FLAT | PS_JOIN_MITER, 10, box, true, true},
  };
  const LOGBRUSH black{BS_SOLID, 0, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Begin();
    Use(ExtCreatePen(PS_GEOMETRIC | PS_SOLID | c.style, 200, &black, 0, nullptr));
    SetMiterLimit(hdc_, c.miterLimit, nullptr);
    IntersectClipRect(hdc_, 1000, 1000, 3000, 3000);
    if (c.filled) {
      Use(CreateSolidBrush(RGB(0, 0, 200)));
      ::Rectangle(hdc_, c.line[0].x, c.line[0].y, c.line[1].x, c.line[1].y);
    } else {
      Polyline(hdc_, c.line.data(), int(c.line.size()));
    }
    xl::Operators ops = FinishPage();
    ASSERT_EQ(ops.Count("PaintPath") + ops.Count("Rectangle"), 1u) << ops.Dump();
    EXPECT_EQ(ops.Count("SetClipRectangle"), c.clipped ? 1u : 0u) << ops.Dump();
    if (c.clipped && ops.Count("SetClipRectangle") == 1) {
      EXPECT_EQ(Box(ops.Get("SetClipRectangle")), (std::vector<int64_t>{1000, 1000, 3000, 3000}));
    }
  }
}

TEST_F(DrawTest, ShapesBecomePathsAndShortCuts) {
  Begin();
  Use(CreateSolidBrush(RGB(0, 0, 255)));
  const POINT curve[] = {{100, 100}, {150, 50}, {250, 150}, {300, 100}};
  PolyBezier(hdc_, curve, 4);
  const POINT tri[] = {{500, 500}, {700, 500}, {600, 650}};
  Polygon(hdc_, tri, 3);
  ::Ellipse(hdc_, 1000, 1000, 1200, 1100);
  ::Rectangle(hdc_, 1300, 1300, 1400, 1350);
  MoveToEx(hdc_, 10, 10, nullptr);
  LineTo(hdc_, 20, 30);
  Pie(hdc_, 0, 2000, 400, 2400, 400, 2200, 200, 2000);
  xl::Operators ops = FinishPage();
  auto names = Names(ops);
  auto has = [&](std::vector<std::string> run) { return std::search(names.begin(), names.end(), run.begin(), run.end()) != names.end(); };
  EXPECT_TRUE(has({"NewPath", "SetCursor", "BezierPath", "PaintPath"})) << ops.Dump();
  EXPECT_TRUE(has({"NewPath", "SetCursor", "LinePath", "CloseSubPath", "PaintPath"}));
  EXPECT_EQ(Box(ops.Get("Ellipse")), (std::vector<int64_t>{1000, 1000, 1200, 1100}));
  EXPECT_EQ(Box(ops.Get("Rectangle")), (std::vector<int64_t>{1300, 1300, 1400, 1350}));
  EXPECT_EQ(ops.Get("BezierPath").points, (std::vector<xl::Point>{{150, 50}, {250, 150}, {300, 100}}));
  // The pie: centre, a line to the arc's start, a quarter turn, closed.
  const xl::Operator* pieBezier = ops.FindAll("BezierPath").back();
  EXPECT_EQ(pieBezier->points.size(), 3u);
  EXPECT_EQ(pieBezier->points.back(), (xl::Point{200, 2000}));
}

TEST_F(DrawTest, PathBracketsAreDrawnOnceAndCanBeFilled) {
  Begin();
  Use(CreateSolidBrush(RGB(0, 128, 0)));
  SetPolyFillMode(hdc_, WINDING);
  BeginPath(hdc_);
  MoveToEx(hdc_, 100, 100, nullptr);
  LineTo(hdc_, 300, 100);
  LineTo(hdc_, 200, 300);
  CloseFigure(hdc_);
  ::Rectangle(hdc_, 400, 400, 500, 500);
  EndPath(hdc_);
  EXPECT_TRUE(FillPath(hdc_));
  EXPECT_FALSE(StrokePath(hdc_));  // the path is used up
  xl::Operators ops = FinishPage();
  EXPECT_EQ(ops.Count("PaintPath"), 1u) << ops.Dump();
  EXPECT_EQ(ops.Count("SetFillMode"), 0u);  // nonzero winding, as the page starts
  EXPECT_EQ(ops.Get("SetPenSource").Enum("NullPen"), 0);
  // Two figures in one path: the lines, then the rectangle.
  EXPECT_EQ(ops.Count("SetCursor"), 2u);
  EXPECT_EQ(ops.Count("CloseSubPath"), 2u);
}

TEST_F(DrawTest, TheCacheDropsARepeatedPen) {
  Begin();
  Use(CreatePen(PS_DOT, 1, RGB(0, 0, 200)));
  for (int i = 0; i < 3; ++i) {
    MoveToEx(hdc_, 10, 10 + 10 * i, nullptr);
    LineTo(hdc_, 300, 10 + 10 * i);
  }
  xl::Operators ops = FinishPage();
  EXPECT_EQ(ops.Count("PaintPath"), 3u);
  EXPECT_EQ(ops.Count("SetLineDash"), 1u);
  EXPECT_EQ(ops.Count("SetPenSource"), 1u);
  EXPECT_EQ(ops.Count("SetBrushSource"), 1u);
}

}  // namespace
}  // namespace rendertest
