/*
 * Exercises the engine's drawing objects directly, with no DC or driver: regions as banded
 * rectangle lists and their outlines, clip objects made from regions, paths, brushes realized
 * through a callback, colour translations and transforms. Objects are made through gdi helpers and
 * read back through the driver-facing CLIPOBJ, PATHOBJ, BRUSHOBJ, XLATEOBJ and XFORMOBJ calls.
 * FailNext makes the next matching engine call fail. The fixture resets call counters before each
 * test and, after it, clears pending failures and checks that no drawing object is left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gdi/engine_draw.h"
#include "gdi/engine_objects.h"
#include "gdi/engine_state.h"
#include "gdi/region.h"

namespace {

using gdi::Region;

struct Box {
  LONG l, t, r, b;
  bool operator==(const Box&) const = default;
};
// Rectangles come out in the region's stored order, top to bottom by band and left to right within
// one, which the expected vectors follow.
std::vector<Box> Boxes(const Region& region) {
  std::vector<Box> out;
  for (const RECTL& r : region.rects()) out.push_back({r.left, r.top, r.right, r.bottom});
  return out;
}

class DrawingObjects : public ::testing::Test {
 protected:
  void SetUp() override { gdi::ResetDrawingCallCounts(); }
  void TearDown() override {
    // Cleared before the leak check, so a failure armed but never reached cannot leak into the
    // next test.
    gdi::ClearEngineFaults();
    // Paths, clips, brushes, translations and transforms all gone.
    EXPECT_EQ(gdi::LiveDrawingObjects(), gdi::DrawingCounts{});
  }
};

TEST_F(DrawingObjects, RegionOperationsGiveDisjointBandedRectangles) {
  const Region a = Region::FromRect(0, 0, 100, 100);
  const Region b = Region::FromRect(50, 50, 150, 150);
  // With a = (0,0,100,100) and b = (50,50,150,150), y splits into bands 0-50, 50-100 and 100-150.
  // For OR, the middle band holds 0-100 and 50-150, which join into 0-150. DIFF keeps 0-100, then
  // 0-50. XOR keeps 0-50 and 100-150 as two boxes in the middle band.
  const struct {
    Region::Op op;
    std::vector<Box> boxes;
  } cases[] = {
      {Region::Op::kAnd, {{50, 50, 100, 100}}},
      {Region::Op::kOr, {{0, 0, 100, 50}, {0, 50, 150, 100}, {50, 100, 150, 150}}},
      {Region::Op::kDiff, {{0, 0, 100, 50}, {0, 50, 50, 100}}},
      {Region::Op::kXor, {{0, 0, 100, 50}, {0, 50, 50, 100}, {100, 50, 150, 100}, {50, 100, 150, 150}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Boxes(Region::Combine(a, b, c.op)), c.boxes) << int(c.op);
  }
  // A hole: a frame made by excluding the middle; bands with equal spans merge.
  Region frame = Region::Combine(a, Region::FromRect(25, 25, 75, 75), Region::Op::kDiff);
  // Inside rows 25-75 only the sides 0-25 and 75-100 remain; the rows above and below keep the
  // full width.
  EXPECT_EQ(Boxes(frame), (std::vector<Box>{{0, 0, 100, 25}, {0, 25, 25, 75}, {75, 25, 100, 75}, {0, 75, 100, 100}}));
  // Side by side rectangles of the same rows join into one.
  EXPECT_EQ(Boxes(Region::Combine(Region::FromRect(0, 0, 10, 10), Region::FromRect(10, 0, 20, 10), Region::Op::kOr)),
            (std::vector<Box>{{0, 0, 20, 10}}));
  EXPECT_TRUE(Region::Combine(a, Region::FromRect(200, 200, 300, 300), Region::Op::kAnd).empty());
  EXPECT_TRUE(Region::FromRect(5, 5, 5, 50).empty());
  RECTL bounds = Region::Combine(a, b, Region::Op::kXor).Bounds();
  EXPECT_EQ((Box{bounds.left, bounds.top, bounds.right, bounds.bottom}), (Box{0, 0, 150, 150}));
}

TEST_F(DrawingObjects, PolygonRegionsHoldThePixelsWhoseCentresAreInside) {
  // Turns whole-pixel points into 28.4 fixed point, 16 units per pixel.
  auto fix = [](std::vector<POINT> pts) {
    for (POINT& p : pts) p = {p.x * 16, p.y * 16};
    return pts;
  };
  // A right triangle: row y keeps the pixels whose centres lie left of the
  // hypotenuse (x < y + 0.5), so the first row is empty.
  Region tri = Region::FromPolygon(fix({{0, 0}, {4, 4}, {0, 4}}), false);
  // Row 1 has its centres at y = 1.5, so only pixel 0, centred at x = 0.5, lies left of the
  // hypotenuse; row 3 keeps pixels 0 to 2.
  EXPECT_EQ(Boxes(tri), (std::vector<Box>{{0, 1, 1, 2}, {0, 2, 2, 3}, {0, 3, 3, 4}}));
  // Two overlapping squares traced the same way: the overlap is a hole
  // under the alternate rule and filled under winding.
  std::vector<std::vector<POINT>> squares = {fix({{0, 0}, {4, 0}, {4, 4}, {0, 4}}),
                                             fix({{2, 2}, {6, 2}, {6, 6}, {2, 6}})};
  Region alternate = Region::FromPolygons(squares, false);
  Region winding = Region::FromPolygons(squares, true);
  // The overlap 2-4 by 2-4 is enclosed twice: even-odd splits the middle band into 0-2 and 4-6,
  // while winding keeps 0-6 whole.
  EXPECT_EQ(Boxes(alternate), (std::vector<Box>{{0, 0, 4, 2}, {0, 2, 2, 4}, {4, 2, 6, 4}, {2, 4, 6, 6}}));
  EXPECT_EQ(Boxes(winding), (std::vector<Box>{{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}));
}

TEST_F(DrawingObjects, OutlinesAreTheRegionsBoundaryLoops) {
  using Loops = std::vector<std::vector<std::pair<LONG, LONG>>>;
  auto loops = [](const Region& r) {
    Loops out;
    for (const auto& loop : r.Outline()) {
      out.emplace_back();
      for (const POINT& p : loop) out.back().emplace_back(p.x, p.y);
    }
    return out;
  };
  // One rectangle: counter-clockwise on the page from its top right.
  EXPECT_EQ(loops(Region::FromRect(10, 20, 30, 40)), (Loops{{{30, 20}, {10, 20}, {10, 40}, {30, 40}}}));
  // Two overlapping squares: one loop of eight corners.
  Region both = Region::Combine(Region::FromRect(0, 0, 100, 100), Region::FromRect(50, 50, 150, 150), Region::Op::kOr);
  Loops l = loops(both);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].size(), 8u);
  // A frame: the outer loop and the hole, which runs the other way.
  Region frame = Region::Combine(Region::FromRect(0, 0, 100, 100), Region::FromRect(25, 25, 75, 75), Region::Op::kDiff);
  l = loops(frame);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], (std::vector<std::pair<LONG, LONG>>{{100, 0}, {0, 0}, {0, 100}, {100, 100}}));
  EXPECT_EQ(l[1].size(), 4u);
  // Filled even-odd, the loops give the region back.
  std::vector<std::vector<POINT>> fix;
  for (const auto& loop : frame.Outline()) {
    fix.emplace_back();
    for (const POINT& p : loop) fix.back().push_back({p.x * 16, p.y * 16});
  }
  // Scaling the loops back to 28.4 and filling them even-odd gives exactly the frame again.
  EXPECT_TRUE(Region::FromPolygons(fix, false) == frame);
  EXPECT_TRUE(Region().Outline().empty());
}

TEST_F(DrawingObjects, ClipComplexityBoundsAndOutlineFollowTheRegion) {
  const RECTL surface{0, 0, 1000, 1000};
  struct Case {
    Region region;
    BYTE complexity;
    Box bounds;
  };
  Region two = Region::Combine(Region::FromRect(10, 10, 50, 50), Region::FromRect(100, 10, 150, 50), Region::Op::kOr);
  // A clip that covers the surface, even one reaching past it, is trivial, with bounds cut to the
  // surface. One rectangle inside is DC_RECT, and two are DC_COMPLEX.
  const Case cases[] = {
      {Region::FromRect(0, 0, 1000, 1000), DC_TRIVIAL, {0, 0, 1000, 1000}},
      {Region::FromRect(-50, -50, 2000, 2000), DC_TRIVIAL, {0, 0, 1000, 1000}},
      {Region::FromRect(10, 20, 30, 40), DC_RECT, {10, 20, 30, 40}},
      {two, DC_COMPLEX, {10, 10, 150, 50}},
  };
  for (const Case& c : cases) {
    CLIPOBJ* co = gdi::CreateClip(c.region, surface);
    EXPECT_EQ(co->iDComplexity, c.complexity);
    EXPECT_EQ((Box{co->rclBounds.left, co->rclBounds.top, co->rclBounds.right, co->rclBounds.bottom}), c.bounds);
    gdi::DeleteClip(co);
  }

  CLIPOBJ* co = gdi::CreateClip(two, surface);
  PATHOBJ* outline = CLIPOBJ_ppoGetPath(co);
  ASSERT_NE(outline, nullptr);
  PATHOBJ_vEnumStart(outline);
  PATHDATA pd;
  std::vector<std::vector<POINTFIX>> figures;
  BOOL more;
  // PATHOBJ_bEnum fills pd and returns whether more follow, so the last figure arrives on the call
  // that returns FALSE.
  do {
    more = PATHOBJ_bEnum(outline, &pd);
    EXPECT_EQ(pd.flags, PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE);
    figures.emplace_back(pd.pptfx, pd.pptfx + pd.count);
  } while (more);
  ASSERT_EQ(figures.size(), 2u);
  // From the top right, counter-clockwise on the page, in 28.4.
  EXPECT_EQ(figures[0][0].x, 50 * 16);
  EXPECT_EQ(figures[0][1].x, 10 * 16);
  EXPECT_EQ(figures[0][2].y, 50 * 16);
  RECTFX b;
  PATHOBJ_vGetBounds(outline, &b);
  EXPECT_EQ(b.xLeft, 160);
  EXPECT_EQ(b.xRight, 150 * 16);

  ULONG n = CLIPOBJ_cEnumStart(co, TRUE, CT_RECTANGLES, CD_ANY, 0);
  EXPECT_EQ(n, 2u);
  struct {
    ULONG c;
    RECTL r[1];
  } batch;
  // batch holds room for one rectangle, so each call yields one. The first call returns TRUE while
  // more remain. The second returns FALSE with the last, the right-hand box at x 100.
  EXPECT_TRUE(CLIPOBJ_bEnum(co, sizeof batch, reinterpret_cast<ULONG*>(&batch)));
  EXPECT_FALSE(CLIPOBJ_bEnum(co, sizeof batch, reinterpret_cast<ULONG*>(&batch)));
  EXPECT_EQ(batch.r[0].left, 100);

  EngDeletePath(outline);
  EngDeletePath(outline);  // a stale path is refused, not freed twice
  gdi::FailNext(gdi::EngFault::kGetClipPath);
  EXPECT_EQ(CLIPOBJ_ppoGetPath(co), nullptr);
  gdi::DeleteClip(co);
  gdi::DrawingCalls calls = gdi::DrawingCallCounts();
  // Counted are only the outline request that succeeded and the one real deletion.
  EXPECT_EQ(calls.clipPaths, 1u);
  EXPECT_EQ(calls.pathsDeleted, 1u);
}

TEST_F(DrawingObjects, PathsEnumerateFiguresAsLineAndBezierRecords) {
  gdi::PathSpec spec;
  // Figure one starts at (0,0), has a line piece of two points and then a Bézier of three, and is
  // closed. Figure two starts at (16,16) with one line point and stays open.
  spec.figures.push_back({{0, 0}, {{false, {{160, 0}, {160, 160}}}, {true, {{200, 200}, {240, 200}, {0, 320}}}}, true});
  spec.figures.push_back({{16, 16}, {{false, {{32, 32}}}}, false});
  PATHOBJ* po = gdi::CreatePath(spec);
  ASSERT_NE(po, nullptr);
  EXPECT_EQ(po->fl & PO_BEZIERS, PO_BEZIERS);
  std::vector<std::pair<FLONG, ULONG>> records;
  for (int pass = 0; pass < 2; ++pass) {
    records.clear();
    PATHOBJ_vEnumStart(po);
    PATHDATA pd;
    BOOL more;
    do {
      more = PATHOBJ_bEnum(po, &pd);
      records.emplace_back(pd.flags, pd.count);
    } while (more);
  }
  // The start point joins the first record, so start plus two line points gives 3. The Bézier
  // record carries its figure's end and close flags. The open figure is one record of 2 points.
  // The bounds below take x 240 from a Bézier control point.
  EXPECT_EQ(records, (std::vector<std::pair<FLONG, ULONG>>{
                         {PD_BEGINSUBPATH, 3},
                         {PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, 3},
                         {PD_BEGINSUBPATH | PD_ENDSUBPATH, 2}}));
  RECTFX b;
  PATHOBJ_vGetBounds(po, &b);
  EXPECT_EQ(b.xRight, 240);
  EXPECT_EQ(b.yBottom, 320);
  gdi::PathSpec back = gdi::PathFigures(po);
  ASSERT_EQ(back.figures.size(), 2u);
  EXPECT_TRUE(back.figures[0].closed);
  EXPECT_EQ(back.figures[0].pieces[1].points.size(), 3u);
  EngDeletePath(po);
  gdi::FailNext(gdi::EngFault::kCreatePath);
  EXPECT_EQ(gdi::CreatePath(spec), nullptr);
}

// A stand-in driver realization: records what the engine hands over.
struct RealizeLog {
  int calls = 0;
  ULONG hatch = 0;
  ULONG format = 0;
  ULONG firstEntry = 0;
  bool fail = false;
};
RealizeLog g_log;
// Realization callback for CreateBrush. It records the hatch, the pattern's format and the first
// translated colour, then gets 64 bytes from the engine for pvRbrush. It returns FALSE when fail
// is set or the allocation fails.
BOOL RecordRealize(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlo, ULONG hatch) {
  ++g_log.calls;
  g_log.hatch = hatch;
  g_log.format = pattern->iBitmapFormat;
  g_log.firstEntry = xlo && xlo->cEntries ? xlo->pulXlate[0] : 0xDEAD;
  if (g_log.fail) return FALSE;
  void* mem = BRUSHOBJ_pvAllocRbrush(pbo, 64);
  if (mem == nullptr) return FALSE;
  pbo->pvRbrush = mem;
  return TRUE;
}

TEST_F(DrawingObjects, BrushesRealizeOnceThroughTheDriverWhenFirstAsked) {
  g_log = {};
  gdi::BrushSpec spec;
  spec.hatch = 2;
  spec.size = {16, 16};
  // A 16 by 16 pattern given as 64 bytes, four per row; the callback sees it as a 1 bpp surface
  // whose translation starts with 0xFFFFFF.
  spec.bits.assign(16 * 4, 0xFF);
  spec.xlateTable = {0xFFFFFF, 0xFF0000};
  SURFOBJ target{};
  BRUSHOBJ* bo = gdi::CreateBrush(spec, RecordRealize, &target);
  EXPECT_EQ(bo->iSolidColor, BRUSHOBJ_NOT_SOLID);
  void* first = BRUSHOBJ_pvGetRbrush(bo);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(bo), first);
  EXPECT_EQ(g_log.calls, 1);
  EXPECT_EQ(g_log.hatch, 2u);
  EXPECT_EQ(g_log.format, BMF_1BPP);
  EXPECT_EQ(g_log.firstEntry, 0xFFFFFFu);
  gdi::DeleteBrush(bo);

  // The driver refusing, or the engine out of memory: no realization.
  for (bool engineFails : {false, true}) {
    // With engineFails false, the callback refuses; with it true, the callback accepts but the
    // engine's allocation fails. Either way pvGetRbrush gives null.
    g_log = {};
    g_log.fail = !engineFails;
    if (engineFails) gdi::FailNext(gdi::EngFault::kAllocRbrush);
    bo = gdi::CreateBrush(spec, RecordRealize, &target);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(bo), nullptr);
    gdi::DeleteBrush(bo);
  }

  gdi::BrushSpec solid;
  solid.solidColor = 0x123456;
  bo = gdi::CreateBrush(solid, RecordRealize, &target);
  EXPECT_EQ(bo->iSolidColor, 0x123456u);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(bo), nullptr);
  gdi::DeleteBrush(bo);
  // One realization for the first brush despite two requests, one for each failing brush, and none
  // for the solid brush.
  EXPECT_EQ(gdi::DrawingCallCounts().realizations, 3u);
}

TEST_F(DrawingObjects, TranslationsAndTransforms) {
  XLATEOBJ* table = gdi::CreateXlate(gdi::XlateKind::kTable, {0x000000, 0xFFFFFF});
  // A table maps an index to its entry: 1 gives 0xFFFFFF, and 7, beyond the two entries, gives 0.
  EXPECT_EQ(table->flXlate & XO_TABLE, XO_TABLE);
  EXPECT_EQ(XLATEOBJ_iXlate(table, 1), 0xFFFFFFu);
  EXPECT_EQ(XLATEOBJ_iXlate(table, 7), 0u);
  XLATEOBJ* swap = gdi::CreateXlate(gdi::XlateKind::kSwapRedBlue);
  EXPECT_EQ(XLATEOBJ_iXlate(swap, 0x112233), 0x332211u);
  XLATEOBJ* r565 = gdi::CreateXlate(gdi::XlateKind::k565);
  // Packed 16-bit colours widen to 24 bits: a full red field in 565 and a full green field in 555
  // each become 0xFF in that channel.
  EXPECT_EQ(XLATEOBJ_iXlate(r565, 0xF800), 0xFF0000u);
  XLATEOBJ* r555 = gdi::CreateXlate(gdi::XlateKind::k555);
  EXPECT_EQ(XLATEOBJ_iXlate(r555, 0x03E0), 0x00FF00u);
  for (XLATEOBJ* x : {table, swap, r565, r555}) gdi::DeleteXlate(x);

  // A negative diagonal counts as general, not as a scale, just like the quarter turn.
  const struct {
    XFORML m;
    ULONG complexity;
  } cases[] = {
      {{1, 0, 0, 1, 0, 0}, GX_IDENTITY}, {{1, 0, 0, 1, 5, 0}, GX_OFFSET}, {{2, 0, 0, 3, 0, 0}, GX_SCALE},
      {{-1, 0, 0, -1, 0, 0}, GX_GENERAL}, {{0, 1, -1, 0, 0, 0}, GX_GENERAL},
  };
  for (const auto& c : cases) {
    XFORMOBJ* xo = gdi::CreateXform(c.m);
    XFORML got{};
    EXPECT_EQ(XFORMOBJ_iGetXform(xo, &got), c.complexity);
    EXPECT_EQ(got.eM11, c.m.eM11);
    gdi::DeleteXform(xo);
  }
}

}  // namespace
