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
  std::vector<std::string> expected = {"SetROP", "SetBrushSource", "SetPenSource", "SetFillMode", "Rectangle", "Rectangle",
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
  EXPECT_EQ(first.Count("RectanglePath"), 4u);
  EXPECT_EQ(first.Get("SetClipMode").Enum("ClipMode"), 1);  // even-odd
  EXPECT_EQ(first.Get("SetClipReplace").Enum("ClipRegion"), 0);
  EXPECT_EQ(Box(first.Get("RectanglePath")), (std::vector<int64_t>{100, 100, 500, 200}));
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
  // Rectangles sent for each clip: the union in three bands, the triangle
  // one a pixel row, the ellipse a band wherever its rows differ.
  std::vector<long> perClip;
  long count = 0;
  for (const auto& op : ops) {
    if (op.name == "RectanglePath") ++count;
    if (op.name == "SetClipReplace") {
      perClip.push_back(count);
      count = 0;
    }
  }
  ASSERT_EQ(perClip.size(), 3u);
  EXPECT_EQ(perClip[0], 3);
  EXPECT_EQ(perClip[1], 299);  // the last row holds no pixel centre
  EXPECT_GT(perClip[2], 50);
  EXPECT_LE(perClip[2], 200);
}

}  // namespace
}  // namespace rendertest
