// Page placement: every layout's pages carried through their page transform
// land inside the cell the layout gives them, fitted and turned as the
// layout reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "job/doc_control.h"
#include "layout/page_layout.h"

namespace {

// A4 in points with 12-point margins all round.
constexpr FLOAT kW = 595.0f, kH = 842.0f, kM = 12.0f;

struct Rect {
  FLOAT x0, y0, x1, y1;
};

PAGELAYOUT A4Layout(WORD layout, SHORT dmOrientation, SHORT layoutOrientation) {
  PAGELAYOUT L{};
  L.layout = SHORT(layout);
  L.dmOrientation = dmOrientation;
  // The document page: A4 turned for landscape.
  FLOAT pw = dmOrientation == 2 ? kH : kW, ph = dmOrientation == 2 ? kW : kH;
  L.pageX0 = kM, L.pageY0 = kM, L.pageX1 = pw - kM, L.pageY1 = ph - kM;
  L.sheetWidth = kW, L.sheetLength = kH;
  L.sheetX0 = kM, L.sheetY0 = kM, L.sheetX1 = kW - kM, L.sheetY1 = kH - kM;
  L.sheetOrientation = 1;
  L.layoutOrientation = L.wLayoutOrientation = layoutOrientation;
  if (layoutOrientation == 1) {
    L.orientedWidth = kW, L.orientedLength = kH;
    L.orientedX0 = kM, L.orientedY0 = kM, L.orientedX1 = kW - kM, L.orientedY1 = kH - kM;
  } else {
    L.orientedWidth = kH, L.orientedLength = kW;
    L.orientedX0 = kM, L.orientedY0 = kM, L.orientedX1 = kH - kM, L.orientedY1 = kW - kM;
  }
  L.zoom = 100;
  L.dmDuplex = 1;
  L.centre = 1;
  L.columns = L.rows = L.repeat = L.posterSize = 1;
  return L;
}

// A page point through the placement: the page's x axis turns
// anticlockwise on the sheet by the rotation.
void Transform(const PLACEMENT& p, FLOAT u, FLOAT v, FLOAT* x, FLOAT* y) {
  FLOAT xu = 0, yu = 0, xv = 0, yv = 0;
  switch (p.rotation) {
    case 0: xu = 1, yv = 1; break;
    case 90: yu = -1, xv = 1; break;
    case 180: xu = -1, yv = -1; break;
    default: yu = 1, xv = -1; break;
  }
  *x = p.x + p.scaleX * (u * xu + v * xv);
  *y = p.y + p.scaleY * (u * yu + v * yv);
}

// Where a page-sized rectangle drawn on the page lands on the sheet.
Rect PageOnSheet(const PLACEMENT& p, const PAGELAYOUT& L) {
  FLOAT w = L.pageX1 - L.pageX0, h = L.pageY1 - L.pageY0;
  Rect r{1e9f, 1e9f, -1e9f, -1e9f};
  for (FLOAT u : {0.0f, w}) {
    for (FLOAT v : {0.0f, h}) {
      FLOAT x, y;
      Transform(p, u, v, &x, &y);
      r.x0 = std::min(r.x0, x), r.y0 = std::min(r.y0, y);
      r.x1 = std::max(r.x1, x), r.y1 = std::max(r.y1, y);
    }
  }
  return r;
}

// Cell (c, r) of a grid of the imageable area as the layout sees the sheet,
// turned onto the sheet when the layout is landscape.
Rect ExpectedCell(const PAGELAYOUT& L, LONG cols, LONG rows, LONG c, LONG r) {
  FLOAT cw = (L.orientedX1 - L.orientedX0) / FLOAT(cols), ch = (L.orientedY1 - L.orientedY0) / FLOAT(rows);
  Rect v{L.orientedX0 + FLOAT(c) * cw, L.orientedY0 + FLOAT(r) * ch, L.orientedX0 + FLOAT(c + 1) * cw,
         L.orientedY0 + FLOAT(r + 1) * ch};
  if (L.layoutOrientation == 1) return v;
  return Rect{v.y0, kH - v.x1, v.y1, kH - v.x0};
}

// The grid orders, cell m at column and row.
void OrderCell(LONG order, LONG cols, LONG rows, LONG m, LONG* c, LONG* r) {
  switch (order) {
    case 0: *c = m % cols, *r = m / cols; break;
    case 1: *c = m / rows, *r = m % rows; break;
    case 2: *c = cols - 1 - m % cols, *r = m / cols; break;
    case 3: *c = cols - 1 - m / rows, *r = m % rows; break;
    case 4: *c = m % cols, *r = rows - 1 - m / cols; break;
    case 5: *c = m / rows, *r = rows - 1 - m % rows; break;
    case 6: *c = cols - 1 - m % cols, *r = rows - 1 - m / cols; break;
    default: *c = cols - 1 - m / rows, *r = rows - 1 - m % rows; break;
  }
}

struct LayoutCase {
  std::string name;
  WORD layout;
  SHORT nup;
  SHORT dmOrientation;
  SHORT layoutOrientation;
  SHORT columns, rows, order;  // the grid layout's settings
  LONG cols, rows_, gridOrder;  // the grid the pages must land in
  LONG rotation;                // the pages' turn on the sheet
};

class Placement : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Placement, EveryPageLandsFittedInsideItsCell) {
  const LayoutCase& t = GetParam();
  PAGELAYOUT L = A4Layout(t.layout, t.dmOrientation, t.layoutOrientation);
  L.nupCode = t.nup;
  L.columns = t.columns, L.rows = t.rows, L.gridOrder = t.order;
  const LONG cells = t.cols * t.rows_;
  for (LONG p = 1; p <= cells + 1; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    PLACEMENT placement{};
    ComputePagePlacement(&placement, L, p, 1);
    EXPECT_EQ(placement.rotation, t.rotation);
    LONG c, r;
    OrderCell(t.gridOrder, t.cols, t.rows_, (p - 1) % cells, &c, &r);
    Rect cell = ExpectedCell(L, t.cols, t.rows_, c, r);
    Rect page = PageOnSheet(placement, L);
    constexpr FLOAT eps = 0.01f;
    EXPECT_GE(page.x0, cell.x0 - eps);
    EXPECT_GE(page.y0, cell.y0 - eps);
    EXPECT_LE(page.x1, cell.x1 + eps);
    EXPECT_LE(page.y1, cell.y1 + eps);
    // Fitted: it fills the cell one way, centred across the other (a
    // single page keeps its place at the cell's corner).
    bool fillsX = page.x1 - page.x0 >= cell.x1 - cell.x0 - eps;
    bool fillsY = page.y1 - page.y0 >= cell.y1 - cell.y0 - eps;
    EXPECT_TRUE(fillsX || fillsY);
    if (cells > 1) {
      EXPECT_NEAR(page.x0 - cell.x0, cell.x1 - page.x1, eps);
      EXPECT_NEAR(page.y0 - cell.y0, cell.y1 - page.y1, eps);
    }
  }
}

// Each N-up code in both layout orientations, grids in each order, both
// page orientations.
const LayoutCase kCases[] = {
    {"Plain", LAYOUT_NUP, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0},
    {"PlainLandscape", LAYOUT_NUP, 0, 2, 2, 1, 1, 0, 1, 1, 0, 90},
    {"TwoUpPortraitSheet", LAYOUT_NUP, 1, 1, 1, 1, 1, 0, 1, 2, 5, 90},
    {"TwoUpBOrder", LAYOUT_NUP, 2, 1, 1, 1, 1, 0, 1, 2, 1, 90},
    {"TwoUpLandscapeSheet", LAYOUT_NUP, 1, 2, 2, 1, 1, 0, 2, 1, 2, 0},
    {"TwoUpLandscapeSheetB", LAYOUT_NUP, 2, 2, 2, 1, 1, 0, 2, 1, 0, 0},
    {"FourUp0", LAYOUT_NUP, 3, 1, 1, 1, 1, 0, 2, 2, 0, 0},
    {"FourUp1", LAYOUT_NUP, 4, 1, 1, 1, 1, 0, 2, 2, 1, 0},
    {"FourUp2", LAYOUT_NUP, 5, 1, 1, 1, 1, 0, 2, 2, 2, 0},
    {"FourUp3", LAYOUT_NUP, 6, 1, 1, 1, 1, 0, 2, 2, 3, 0},
    {"FourUpLandscape", LAYOUT_NUP, 3, 2, 2, 1, 1, 0, 2, 2, 0, 90},
    {"EightUp7", LAYOUT_NUP, 7, 1, 1, 1, 1, 0, 2, 4, 5, 90},
    {"EightUp8", LAYOUT_NUP, 8, 1, 1, 1, 1, 0, 2, 4, 4, 90},
    {"EightUp9", LAYOUT_NUP, 9, 1, 1, 1, 1, 0, 2, 4, 1, 90},
    {"EightUp10", LAYOUT_NUP, 10, 1, 1, 1, 1, 0, 2, 4, 0, 90},
    {"EightUpLandscape7", LAYOUT_NUP, 7, 2, 2, 1, 1, 0, 4, 2, 3, 0},
    {"EightUpLandscape8", LAYOUT_NUP, 8, 2, 2, 1, 1, 0, 4, 2, 2, 0},
    {"EightUpLandscape9", LAYOUT_NUP, 9, 2, 2, 1, 1, 0, 4, 2, 7, 0},
    {"EightUpLandscape10", LAYOUT_NUP, 10, 2, 2, 1, 1, 0, 4, 2, 6, 0},
    {"SixteenUp", LAYOUT_NUP, 11, 1, 1, 1, 1, 0, 4, 4, 0, 0},
    {"SixteenUp3", LAYOUT_NUP, 14, 1, 1, 1, 1, 0, 4, 4, 3, 0},
    {"ThirtyTwoUp", LAYOUT_NUP, 15, 1, 1, 1, 1, 0, 4, 8, 5, 90},
    {"ThirtyTwoUp18", LAYOUT_NUP, 18, 1, 1, 1, 1, 0, 4, 8, 0, 90},
    {"ThirtyTwoUpLandscape", LAYOUT_NUP, 16, 2, 2, 1, 1, 0, 8, 4, 2, 0},
    {"UnknownCodeIsOneUp", LAYOUT_NUP, 19, 1, 1, 1, 1, 0, 1, 1, 0, 0},
    {"Grid3x2", LAYOUT_GRID, 0, 1, 1, 3, 2, 0, 3, 2, 0, 0},
    {"Grid3x2Down", LAYOUT_GRID, 0, 1, 1, 3, 2, 1, 3, 2, 1, 0},
    {"Grid2x3Mirrored", LAYOUT_GRID, 0, 1, 1, 2, 3, 2, 2, 3, 2, 0},
    {"Grid2x3DownMirrored", LAYOUT_GRID, 0, 1, 1, 2, 3, 3, 2, 3, 3, 0},
    {"GridOtherOrderIsZero", LAYOUT_GRID, 0, 1, 1, 2, 2, 6, 2, 2, 0, 0},
    {"GridZeroIsOne", LAYOUT_GRID, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0},
    {"GridLandscapePages", LAYOUT_GRID, 0, 2, 2, 3, 3, 0, 3, 3, 0, 90},
};

INSTANTIATE_TEST_SUITE_P(Layouts, Placement, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(Placement, RepeatPutsTheSamePageInEachTile) {
  PAGELAYOUT L = A4Layout(LAYOUT_REPEAT, 1, 1);
  for (SHORT n : {SHORT(0), SHORT(1), SHORT(2), SHORT(3)}) {
    L.repeat = n;
    LONG side = n < 1 ? 1 : n;
    for (LONG tile = 0; tile < side * side; ++tile) {
      SCOPED_TRACE("repeat " + std::to_string(n) + " tile " + std::to_string(tile));
      L.tileIndex = SHORT(tile);
      PLACEMENT p{};
      ComputePagePlacement(&p, L, 7, 1);  // the page number plays no part
      Rect cell = ExpectedCell(L, side, side, tile % side, tile / side);
      Rect page = PageOnSheet(p, L);
      EXPECT_GE(page.x0, cell.x0 - 0.01f);
      EXPECT_LE(page.x1, cell.x1 + 0.01f);
      EXPECT_GE(page.y0, cell.y0 - 0.01f);
      EXPECT_LE(page.y1, cell.y1 + 0.01f);
    }
  }
}

// A poster of size n: each tile enlarges the page n times and shows its own
// part of it in the sheet's imageable area.
TEST(Placement, PosterTilesShowEachPartOfThePageOnce) {
  for (SHORT n : {SHORT(2), SHORT(3)}) {
    PAGELAYOUT L = A4Layout(LAYOUT_POSTER, 1, 1);
    L.posterSize = n;
    const FLOAT pw = L.pageX1 - L.pageX0, ph = L.pageY1 - L.pageY0;
    for (LONG tile = 0; tile < n * n; ++tile) {
      SCOPED_TRACE("size " + std::to_string(n) + " tile " + std::to_string(tile));
      L.posterTile = L.tileIndex = SHORT(tile);
      PLACEMENT p{};
      ComputePagePlacement(&p, L, 1, 1);
      EXPECT_NEAR(p.scaleX, FLOAT(n), 1e-4);
      // The part of the page at this tile's column and row starts at the
      // sheet's imageable corner.
      FLOAT x, y;
      Transform(p, pw * FLOAT(tile % n) / FLOAT(n), ph * FLOAT(tile / n) / FLOAT(n), &x, &y);
      EXPECT_NEAR(x, kM, 0.05f);
      EXPECT_NEAR(y, kM, 0.05f);
    }
    // The whole-poster view (for the crop marks) is the page at full size.
    L.posterTile = L.tileIndex = -1;
    PLACEMENT whole{};
    ComputePagePlacement(&whole, L, 1, 1);
    EXPECT_EQ(whole.scaleX, 1.0f);
    EXPECT_EQ(whole.rotation, 0);
  }
}

// A booklet: landscape view, two pages side by side; with the default
// binding the lower page number of a pair's first cell goes right.
TEST(Placement, BookletPagesSitSideBySideOnTheTurnedSheet) {
  for (DWORD binding : {0u, 1u}) {
    SCOPED_TRACE("binding " + std::to_string(binding));
    PAGELAYOUT L = A4Layout(LAYOUT_BOOKLET, 1, 2);
    L.bookletBinding = binding;
    for (LONG p = 1; p <= 2; ++p) {
      PLACEMENT placement{};
      ComputePagePlacement(&placement, L, p, 1);
      LONG c = binding ? p - 1 : 2 - p;  // order 0 or 2 of a 2 x 1 grid
      Rect cell = ExpectedCell(L, 2, 1, c, 0);
      Rect page = PageOnSheet(placement, L);
      EXPECT_GE(page.x0, cell.x0 - 0.01f);
      EXPECT_LE(page.x1, cell.x1 + 0.01f);
      EXPECT_GE(page.y0, cell.y0 - 0.01f);
      EXPECT_LE(page.y1, cell.y1 + 0.01f);
      EXPECT_EQ(placement.rotation % 180, 90);
    }
  }
}

// A page larger than the sheet (a big custom paper on A4) is reduced to fit.
TEST(Placement, APageLargerThanTheSheetIsScaledToFit) {
  PAGELAYOUT L = A4Layout(LAYOUT_NUP, 1, 1);
  L.pageX1 = 1000, L.pageY1 = 1400;  // a page of 988 x 1388 points
  PLACEMENT p{};
  ComputePagePlacement(&p, L, 1, 1);
  Rect page = PageOnSheet(p, L);
  EXPECT_LE(page.x1, kW - kM + 0.01f);
  EXPECT_LE(page.y1, kH - kM + 0.01f);
  EXPECT_NEAR(p.scaleX, std::min((kW - 2 * kM) / 988.0f, (kH - 2 * kM) / 1388.0f), 1e-5);
  // With zoom on the setting's percentage stands instead.
  L.zoomOn = 1;
  L.zoom = 50;
  ComputePagePlacement(&p, L, 1, 1);
  EXPECT_FLOAT_EQ(p.scaleX, 0.5f);
}

TEST(Placement, BindingMarginShiftsFrontAndBackPagesApart) {
  PAGELAYOUT L = A4Layout(LAYOUT_NUP, 1, 1);
  L.bindingEdge = 1;  // left edge on the front
  L.dmDuplex = 2;
  L.frontMargin = 40, L.backMargin = 30;
  PLACEMENT front{}, back{};
  ComputePagePlacement(&front, L, 1, 1);
  ComputePagePlacement(&back, L, 2, 2);
  EXPECT_FLOAT_EQ(front.x, 40);  // shifted off the left edge
  // The back's binding is on its right: the page is moved left of it.
  Rect page = PageOnSheet(back, L);
  EXPECT_LE(page.x1, kW - 30 + 0.01f);
}

}  // namespace
