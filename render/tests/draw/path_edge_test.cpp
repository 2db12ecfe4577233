// The path entry points called as the engine calls them, for the shapes the
// front end does not make on its own: thin filled lines, rectangles of either
// winding, bad bézier counts, widened clip edges and empty clip cuts.
#include <string>

#include "draw/draw.h"
#include "encoder_fixture.h"
#include "gdi/engine_draw.h"
#include "gdi/engine_objects.h"
#include "gdi/engine_state.h"
#include "pclxl/pclxl_operators.h"
#include "render/driver.h"

namespace rendertest {
namespace {

namespace xl = pxltest::pclxl;

POINTFIX Px(LONG x, LONG y) { return {x * 16, y * 16}; }

gdi::PathSpec Figure(std::vector<POINTFIX> points, bool closed, bool bezier = false) {
  gdi::PathSpec spec;
  gdi::PathFigure f;
  f.start = points.front();
  f.pieces.push_back({bezier, std::vector<POINTFIX>(points.begin() + 1, points.end())});
  f.closed = closed;
  spec.figures.push_back(f);
  return spec;
}

class PathEntry : public EncoderTest {
 protected:
  void SetUp() override {
    EncoderTest::SetUp();
    so_.dhpdev = reinterpret_cast<DHPDEV>(pdev());
    gdi::BrushSpec solid;
    solid.solidColor = 0x0000FF;
    brush_ = gdi::CreateBrush(solid, nullptr, &so_);
  }
  void TearDown() override {
    gdi::DeleteBrush(brush_);
    EXPECT_EQ(gdi::LiveDrawingObjects(), gdi::DrawingCounts{});
    EncoderTest::TearDown();
  }
  BOOL Fill(const gdi::PathSpec& spec, MIX mix = 0x0D0D, CLIPOBJ* clip = nullptr) {
    PATHOBJ* po = gdi::CreatePath(spec);
    BOOL ok = DrvFillPath(&so_, po, clip, brush_, nullptr, mix, FP_WINDINGMODE);
    EngDeletePath(po);
    return ok;
  }
  BOOL Stroke(const gdi::PathSpec& spec, LINEATTRS la) {
    PATHOBJ* po = gdi::CreatePath(spec);
    BOOL ok = DrvStrokePath(&so_, po, nullptr, nullptr, brush_, nullptr, &la, 0x0D0D);
    EngDeletePath(po);
    return ok;
  }
  xl::Operators Ops() {
    stream_ = DecodeAsPage();
    so_.dhpdev = reinterpret_cast<DHPDEV>(pdev());  // a fresh PDEV follows
    pages_ = stream_.Pages();
    return pages_.at(0).body;
  }

  SURFOBJ so_{};
  BRUSHOBJ* brush_ = nullptr;
  xl::Stream stream_;
  std::vector<xl::Page> pages_;
};

TEST_F(PathEntry, AFilledThinLineWithTheCopyMixBecomesAOnePixelBand) {
  ASSERT_TRUE(Fill(Figure({Px(10, 20), Px(30, 20)}, true)));
  xl::Operators ops = Ops();
  EXPECT_EQ(ops.Get("SetCursor").Attr("Point").Ints(), (std::vector<int64_t>{10, 20}));
  EXPECT_EQ(ops.Get("LinePath").points, (std::vector<xl::Point>{{30, 20}, {30, 21}, {10, 21}})) << ops.Dump();
  EXPECT_EQ(ops.Count("CloseSubPath"), 1u);
  // Steeper than flat: the band steps right. Another mix: the path as it is.
  ASSERT_TRUE(Fill(Figure({Px(10, 20), Px(12, 60), Px(10, 20)}, true)));
  EXPECT_EQ(Ops().Get("LinePath").points, (std::vector<xl::Point>{{12, 60}, {13, 60}, {11, 20}}));
  ASSERT_TRUE(Fill(Figure({Px(10, 20), Px(30, 20)}, true), 0x0707));
  EXPECT_EQ(Ops().Get("LinePath").points, (std::vector<xl::Point>{{30, 20}}));
}

TEST_F(PathEntry, ARectangleRunningAgainstTheClockBecomesARectanglePath) {
  FLOAT_LONG dash[2];
  dash[0].l = 1;
  dash[1].l = 1;
  LINEATTRS styled{};
  styled.elWidth.l = 1;
  styled.cstyle = 2;
  styled.pstyle = dash;
  // Clockwise on the page (right, then down): lines.
  ASSERT_TRUE(Stroke(Figure({Px(10, 10), Px(30, 10), Px(30, 40), Px(10, 40)}, true), styled));
  std::vector<std::string> names;
  for (const auto& op : Ops()) names.emplace_back(op.name);
  EXPECT_NE(std::find(names.begin(), names.end(), "LinePath"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "RectanglePath"), names.end());
  // The other way round (left, then down).
  ASSERT_TRUE(Stroke(Figure({Px(30, 10), Px(10, 10), Px(10, 40), Px(30, 40)}, true), styled));
  xl::Operators ops = Ops();
  EXPECT_EQ(ops.Get("RectanglePath").Attr("BoundingBox").Ints(), (std::vector<int64_t>{10, 10, 30, 40}));
  EXPECT_EQ(ops.Count("LinePath"), 0u);
  // Unstyled: the Rectangle short-cut.
  LINEATTRS plain{};
  plain.elWidth.l = 1;
  ASSERT_TRUE(Stroke(Figure({Px(10, 10), Px(30, 10), Px(30, 40), Px(10, 40)}, true), plain));
  EXPECT_EQ(Ops().Get("Rectangle").Attr("BoundingBox").Ints(), (std::vector<int64_t>{10, 10, 30, 40}));
}

TEST_F(PathEntry, BadArgumentsAndBezierCountsFail) {
  SetLastError(0);
  gdi::PathSpec twoControls = Figure({Px(0, 0), Px(5, 5), Px(9, 9)}, false, true);
  EXPECT_FALSE(Fill(twoControls));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_FALSE(DrvFillPath(&so_, nullptr, nullptr, brush_, nullptr, 0x0D0D, FP_WINDINGMODE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  PATHOBJ* po = gdi::CreatePath(Figure({Px(0, 0), Px(5, 5)}, false));
  LINEATTRS geometric{};
  geometric.fl = LA_GEOMETRIC;
  SetLastError(0);
  EXPECT_FALSE(DrvStrokePath(&so_, po, nullptr, nullptr, brush_, nullptr, &geometric, 0x0D0D));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EngDeletePath(po);
}

TEST_F(PathEntry, NearlyAxisAlignedClipEdgesAreWidenedOntoTheLargerSide) {
  // Widening is on by default, at a threshold of 10 pixels.
  PATHOBJ* po = gdi::CreatePath(Figure({Px(10, 0), Px(11, 50)}, false));
  ASSERT_TRUE(EmitPathObject(pdev(), po, nullptr, 0, nullptr, PATHMODE_CLIP));
  EngDeletePath(po);
  po = gdi::CreatePath(Figure({Px(10, 0), Px(11, 50)}, false));
  ASSERT_TRUE(EmitPathObject(pdev(), po, nullptr, 0, nullptr, PATHMODE_FILL));
  EngDeletePath(po);
  xl_PaintPath(pdev());
  xl::Operators ops = Ops();
  EXPECT_EQ(ops.Get("LinePath", 0).points, (std::vector<xl::Point>{{11, 0}, {11, 50}}));
  EXPECT_EQ(ops.Get("LinePath", 1).points, (std::vector<xl::Point>{{11, 50}}));
}

// A rectangle that pokes out of a rectangular clip is cut to it by hand,
// the same way for a filled path and for a pattern fill: what lies outside
// the clip, or only touches one of its edges, draws nothing.
TEST_F(PathEntry, AFillCutToAnEmptyPartOfItsClipDrawsNothing) {
  CLIPOBJ* clip = gdi::CreateClip(gdi::Region::FromRect(100, 100, 200, 200), RECTL{0, 0, 4000, 4000});
  ASSERT_EQ(clip->iDComplexity, DC_RECT);
  const struct {
    const char* what;
    LONG l, t, r, b;
    size_t rectangles;
  } cases[] = {
      {"wholly right of and below the clip", 300, 300, 400, 400, 0},
      {"below it", 150, 300, 180, 400, 0},
      {"touching its right edge", 200, 120, 300, 180, 0},
      {"touching its bottom edge", 120, 200, 180, 300, 0},
      {"touching its left edge", 0, 120, 100, 180, 0},
      {"touching its top edge", 120, 0, 180, 100, 0},
      {"across its corner: cut", 50, 50, 150, 150, 1},
  };
  for (bool blit : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(blit ? "pattern fill, " : "filled path, ") + c.what);
      if (blit) {
        RECTL dest{c.l, c.t, c.r, c.b};
        ASSERT_TRUE(DrvBitBlt(&so_, nullptr, nullptr, clip, nullptr, &dest, nullptr, nullptr, brush_, nullptr, 0xF0F0));
      } else {
        ASSERT_TRUE(Fill(Figure({Px(c.l, c.t), Px(c.r, c.t), Px(c.r, c.b), Px(c.l, c.b)}, true), 0x0D0D, clip));
      }
      xl::Operators ops = Ops();
      EXPECT_EQ(ops.Count("Rectangle"), c.rectangles) << ops.Dump();
      EXPECT_EQ(ops.Count("SetClipRectangle"), 0u);
      if (c.rectangles) {
        EXPECT_EQ(ops.Get("Rectangle").Attr("BoundingBox").Ints(), (std::vector<int64_t>{100, 100, 150, 150}));
      }
    }
  }
  gdi::DeleteClip(clip);
}

TEST_F(PathEntry, TheSameComplexClipIsSentOnce) {
  gdi::Region two = gdi::Region::Combine(gdi::Region::FromRect(0, 0, 50, 50), gdi::Region::FromRect(100, 0, 150, 50),
                                         gdi::Region::Op::kOr);
  CLIPOBJ* clip = gdi::CreateClip(two, RECTL{0, 0, 4000, 4000});
  gdi::ResetDrawingCallCounts();
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(SelectClip(pdev(), clip, nullptr));
  // A clip that cannot be had fails the drawing; the path is deleted.
  gdi::FailNext(gdi::EngFault::kGetClipPath);
  EXPECT_FALSE(SelectClip(pdev(), clip, nullptr));
  gdi::DeleteClip(clip);
  EXPECT_EQ(Ops().Count("SetClipReplace"), 1u);
  EXPECT_EQ(gdi::DrawingCallCounts().clipPaths, 2u);
  EXPECT_EQ(gdi::DrawingCallCounts().pathsDeleted, 2u);
}

}  // namespace
}  // namespace rendertest
