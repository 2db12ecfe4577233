// Clipping through the front end: rectangles, regions of several
// rectangles, polygon and path clips, and the cache that sends a clip once.
#include "draw/draw.h"
#include "draw/draw_fixture.h"

namespace rendertest {
namespace {

TEST_F(DrawTest, RectangleClipsAreSentOnlyWhenTheyCut) {
  Begin();
  Use(CreateSolidBrush(RGB(255, 0, 0)));
  SelectObject(hdc_, GetStockObject(NULL_PEN));
  EXPECT_EQ(IntersectClipRect(hdc_, 100, 100, 500, 500), SIMPLEREGION);
  ::Rectangle(hdc_, 200, 200, 300, 300);  // inside: no clip
  ::Rectangle(hdc_, 400, 400, 600, 600);  // pokes out: cut by hand
  ::Ellipse(hdc_, 450, 450, 550, 550);    // pokes out: the clip is set
  ::Ellipse(hdc_, 420, 420, 480, 480);    // inside again: back to the page
  ::Rectangle(hdc_, 700, 700, 800, 800);  // outside: nothing drawn at all
  xl::Operators ops = FinishPage();
  // The page's placement on the sheet, then the drawing.
  std::vector<std::string> expected = {"SetPageOrigin", "SetPageScale", "SetPageRotation", "SetROP", "SetBrushSource", "SetPenSource", "SetFillMode", "Rectangle", "Rectangle",
                                       "SetClipRectangle", "Ellipse", "SetClipToPage", "Ellipse"};
  std::vector<std::string> names = Names(ops);
  names.erase(std::remove(names.begin(), names.end(), "Comment"), names.end());
  EXPECT_EQ(names, expected) << ops.Dump();
  EXPECT_EQ(Box(*ops.FindAll("Rectangle")[1]), (std::vector<int64_t>{400, 400, 500, 500}));
  EXPECT_EQ(Box(ops.Get("SetClipRectangle")), (std::vector<int64_t>{100, 100, 500, 500}));
  EXPECT_EQ(ops.Get("SetClipRectangle").Enum("ClipRegion"), 0);
}

TEST_F(DrawTest, AComplexClipIsSentOnceAsItsRectanglesAndAgainOnTheNextPage) {
  Begin();
  Use(CreatePen(PS_SOLID, 1, RGB(0, 0, 255)));
  // A frame: the middle of a square excluded.
  IntersectClipRect(hdc_, 100, 100, 500, 500);
  EXPECT_EQ(ExcludeClipRect(hdc_, 200, 200, 400, 400), COMPLEXREGION);
  for (int i = 0; i < 3; ++i) {
    MoveToEx(hdc_, 50, 150 + 100 * i, nullptr);
    LineTo(hdc_, 550, 150 + 100 * i);
  }
  NextPage();
  MoveToEx(hdc_, 50, 150, nullptr);
  LineTo(hdc_, 550, 150);
  Finish();
  xl::Operators first = Page(1), second = Page(0);
  EXPECT_EQ(first.Count("SetClipReplace"), 1u) << first.Dump();
  // The frame's outline: the outer square as a rectangle, the hole as lines.
  EXPECT_EQ(first.Count("RectanglePath"), 1u);
  EXPECT_EQ(first.Count("SetCursor"), 1u + 3u);
  EXPECT_EQ(first.Get("SetClipMode").Enum("ClipMode"), 1);  // even-odd
  EXPECT_EQ(first.Get("SetClipReplace").Enum("ClipRegion"), 0);
  EXPECT_EQ(Box(first.Get("RectanglePath")), (std::vector<int64_t>{100, 100, 500, 500}));
  EXPECT_EQ(first.Count("PaintPath"), 3u);
  EXPECT_EQ(second.Count("SetClipReplace"), 1u);
  // Each clip path fetched from the engine was deleted once.
  gdi::DrawingCalls calls = gdi::DrawingCallCounts();
  EXPECT_EQ(calls.clipPaths, 4u);
  EXPECT_EQ(calls.pathsDeleted, calls.clipPaths + 4);  // and the four drawn paths
}

TEST_F(DrawTest, PolygonCombinedAndPathClips) {
  Begin();
  Use(CreateSolidBrush(RGB(0, 200, 0)));
  SelectObject(hdc_, GetStockObject(NULL_PEN));
  // Two squares combined into one region, selected as the clip.
  HRGN a = CreateRectRgn(100, 100, 300, 300);
  HRGN b = CreateRectRgn(200, 200, 400, 400);
  HRGN both = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(both, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(SelectClipRgn(hdc_, both), COMPLEXREGION);
  ::Rectangle(hdc_, 0, 0, 500, 500);
  // A triangle region.
  const POINT tri[] = {{600, 100}, {900, 100}, {600, 400}};
  HRGN triangle = CreatePolygonRgn(tri, 3, ALTERNATE);
  EXPECT_EQ(SelectClipRgn(hdc_, triangle), COMPLEXREGION);
  ::Rectangle(hdc_, 600, 100, 900, 400);
  // An ellipse path as the clip.
  SelectClipRgn(hdc_, nullptr);
  BeginPath(hdc_);
  ::Ellipse(hdc_, 1000, 1000, 1400, 1200);
  EndPath(hdc_);
  EXPECT_TRUE(SelectClipPath(hdc_, RGN_COPY));
  ::Rectangle(hdc_, 1000, 1000, 1400, 1200);
  for (HRGN r : {a, b, both, triangle}) DeleteObject(r);
  xl::Operators ops = FinishPage();
  EXPECT_EQ(ops.Count("SetClipReplace"), 3u) << ops.Dump();
  // Each clip is its outline: one figure for the union, the triangle's
  // staircase and the ellipse's, each a closed run of lines.
  std::vector<long> figures, points;
  long f = 0, n = 0;
  for (const auto& op : ops) {
    if (op.name == "SetCursor") ++f, ++n;
    if (op.name == "LinePath") n += long(op.points.size());
    if (op.name == "SetClipReplace") {
      figures.push_back(f);
      points.push_back(n);
      f = n = 0;
    }
  }
  ASSERT_EQ(figures.size(), 3u);
  EXPECT_EQ(figures, (std::vector<long>{1, 1, 1}));
  // Clip paths end back at their start (points + 1). The union has eight
  // corners; the triangle's 299 rows (the last holds no pixel centre) have
  // a straight left side and a step at each of the 298 row changes.
  EXPECT_EQ(points[0], 8 + 1);
  EXPECT_EQ(points[1], 2 + 2 + 2 * 298 + 1);
  EXPECT_GT(points[2], 100);
}

}  // namespace
}  // namespace rendertest
