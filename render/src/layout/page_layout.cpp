// Page placement: the grid of each layout, the cell each logical page lands
// in, its fit, turn and offset on the sheet, and the page transform.
#include "layout/page_layout.h"

#include <algorithm>
#include <cmath>

#include "job/doc_control.h"
#include "model/item_ids.h"
#include "pclxl/pclxl_operators.h"

namespace {

LONG AtLeastOne(LONG v) { return v < 1 ? 1 : v; }

// Returns columns, rows and fill order for an N-up code; unknown codes give one cell. For example,
// code 8 with a landscape layout reads order 2 from the second row of the table, giving four
// columns by two rows filled right to left.
LAYOUTGRID NupGrid(LONG code, bool portraitLayout) {
  // N-up codes in fours from code 3; within a four the order varies.
  static constexpr LONG kEightOrders[2][4] = {{5, 4, 1, 0}, {3, 2, 7, 6}};
  // The two-up codes differ only in order. In a column, order 5 fills bottom up and order 1 top
  // down; in a row, order 2 fills right to left and order 0 left to right.
  if (code == 1) return portraitLayout ? LAYOUTGRID{1, 2, 5} : LAYOUTGRID{2, 1, 2};
  if (code == 2) return portraitLayout ? LAYOUTGRID{1, 2, 1} : LAYOUTGRID{2, 1, 0};
  if (code >= 3 && code <= 6) return {2, 2, code - 3};
  if (code >= 11 && code <= 14) return {4, 4, code - 11};
  if (code >= 7 && code <= 10) {
    LONG order = kEightOrders[portraitLayout ? 0 : 1][code - 7];
    return portraitLayout ? LAYOUTGRID{2, 4, order} : LAYOUTGRID{4, 2, order};
  }
  if (code >= 15 && code <= 18) {
    LONG order = kEightOrders[portraitLayout ? 0 : 1][code - 15];
    return portraitLayout ? LAYOUTGRID{4, 8, order} : LAYOUTGRID{8, 4, order};
  }
  return {1, 1, 0};
}

FLOAT Points(DWORD units) { return FLOAT(units) / 256.0f; }

// Settings outside the listed pairs give edge 0, which leaves the binding margin off.
SHORT BindingEdge(WORD setting) {
  switch (setting) {
    case 1: case 3: return 1;
    case 2: case 7: return 2;
    case 4: case 8: return 4;
    case 5: case 6: return 3;
    default: return 0;
  }
}

// 254 tenths of a millimetre make 72 points, so 100 gives 28.35.
FLOAT TenthsMmToPoints(WORD tenths) { return FLOAT(tenths) * 72.0f / 254.0f; }

struct Box {
  FLOAT x0, y0, x1, y1;
};

// Moves the usable area off the binding margin of the page's side.
void ApplyBindingMargin(const PAGELAYOUT& L, LONG side, bool reduce, Box* a) {
  // e is the side of the box that takes the margin (0 left, 1 top, 2 bottom, 3 right, as the
  // switch below moves them), chosen from the edge and from whether the layout is turned.
  LONG E = L.bindingEdge;
  if (E < 1 || E > 4) return;
  bool t = L.layoutOrientation != 1;
  LONG e = E == 1 ? (t ? 1 : 0) : E == 2 ? (t ? 2 : 3) : E == 3 ? (t ? 3 : 1) : (t ? 0 : 2);
  LONG f = E <= 2 ? 2 : 3;
  // Simplex jobs and odd sides put the front margin on e. On an even side the back margin moves to
  // the opposite side (3 - e) only when the duplex mode equals f, which is 2 for edges 1-2 and 3
  // for edges 3-4.
  bool front = L.dmDuplex == 1 || side % 2 == 1;
  LONG marginSide = front ? e : (L.dmDuplex == f ? 3 - e : e);
  FLOAT margin = front ? L.frontMargin : L.backMargin;
  switch (marginSide) {
    case 0:
      // The margin is a distance from the paper's edge, so a box already that far in is left
      // alone. Otherwise the edge moves in, and without reduce the far edge follows to keep the
      // size: x0 18 with margin 28.35 shifts both edges by 10.35.
      if (margin > a->x0) {
        FLOAT shift = margin - a->x0;
        a->x0 = margin;
        if (!reduce) a->x1 += shift;
      }
      break;
    case 1:
      if (margin > a->y0) {
        FLOAT shift = margin - a->y0;
        a->y0 = margin;
        if (!reduce) a->y1 += shift;
      }
      break;
    case 2:
      if (a->y1 + margin > L.orientedLength) {
        FLOAT excess = a->y1 + margin - L.orientedLength;
        a->y1 -= excess;
        if (!reduce) a->y0 -= excess;
      }
      break;
    default:
      if (a->x1 + margin > L.orientedWidth) {
        FLOAT excess = a->x1 + margin - L.orientedWidth;
        a->x1 -= excess;
        if (!reduce) a->x0 -= excess;
      }
      break;
  }
}

// The turn of the page within its cell.
LONG CellRotation(const PAGELAYOUT& L, LONG o) {
  // Grids turn only when the cell and document orientations differ. Other layouts add one quarter
  // turn for the cell against the layout and one for the document against the layout: a portrait
  // document on a turned layout with a portrait cell gets 270 + 270 = 540, which is 180.
  LONG a = 0;
  if (L.layout == LAYOUT_GRID) {
    if (L.dmOrientation == 1 && o == 2) a = 270;
    else if (L.dmOrientation == 2 && o == 1) a = 90;
  } else {
    if (o == 1 && L.layoutOrientation == 2) a = 270;
    else if (o == 2 && L.layoutOrientation == 1) a = 90;
    if (L.dmOrientation == 1 && L.layoutOrientation == 2) a += 270;
    else if (L.dmOrientation == 2 && L.layoutOrientation == 1) a += 90;
  }
  if (L.turnLandscape && L.dmOrientation == 2) a += 180;
  return a % 360;
}

}  // namespace

void ImageableBox(const PAPERINFO& paper, bool whole, FLOAT* x0, FLOAT* y0, FLOAT* x1, FLOAT* y1) {
  if (whole) {
    *x0 = *y0 = 0;
    *x1 = Points(paper.ulWidth);
    *y1 = Points(paper.ulLength);
    return;
  }
  *x0 = Points(paper.ulLeft);
  *y0 = Points(paper.ulTop);
  *x1 = Points(paper.ulRight);
  *y1 = Points(paper.ulBottom);
}

// Grid orders outside 1-3 fall back to 0. Booklet binding picks the same grids as N-up codes 2 and
// 1.
LAYOUTGRID LayoutGrid(const PAGELAYOUT& L) {
  bool portraitLayout = L.layoutOrientation == 1;
  switch (L.layout) {
    case LAYOUT_NUP:
      return NupGrid(L.nupCode, portraitLayout);
    case LAYOUT_GRID:
      return {AtLeastOne(L.columns), AtLeastOne(L.rows),
              L.gridOrder >= 1 && L.gridOrder <= 3 ? L.gridOrder : 0};
    case LAYOUT_REPEAT:
      return {AtLeastOne(L.repeat), AtLeastOne(L.repeat), 0};
    case LAYOUT_BOOKLET:
      if (L.bookletBinding) return portraitLayout ? LAYOUTGRID{1, 2, 1} : LAYOUTGRID{2, 1, 0};
      return portraitLayout ? LAYOUTGRID{1, 2, 5} : LAYOUTGRID{2, 1, 2};
    default:
      return {1, 1, 0};
  }
}

// Callers pass m already reduced modulo the cell count. With order 5 on one column of two rows, m
// = 0 gives row 1, the bottom cell, because orders 4-7 mirror the rows.
void GridCell(const LAYOUTGRID& g, LONG m, LONG* c, LONG* r) {
  LONG cols = AtLeastOne(g.columns), rows = AtLeastOne(g.rows);
  bool byColumn = g.order % 2 == 1;  // orders 1, 3, 5, 7 fill down first
  LONG along = byColumn ? m / rows : m % cols;
  LONG across = byColumn ? m % rows : m / cols;
  bool mirrorX = g.order == 2 || g.order == 3 || g.order == 6 || g.order == 7;
  bool mirrorY = g.order >= 4;
  *c = mirrorX ? cols - 1 - along : along;
  *r = mirrorY ? rows - 1 - across : across;
}

// A page starts a sheet when it is the first of each group of per pages: with four per sheet that
// is pages 1, 5, 9. With one per sheet, 1 % 1 is 0, so every page starts a sheet; pages below 1
// never do.
BOOL IsNewSheet(PDEV* pdev, LONG page) {
  if (page < 1) return FALSE;
  WORD code = PdevGetItemValue(pdev, kItemNup);
  LONG per = 1;
  if (code >= 1 && code <= 18) {
    per = code <= 2 ? 2 : code <= 6 ? 4 : code <= 10 ? 8 : code <= 14 ? 16 : 32;
  } else if (PdevGetItemValue(pdev, kItemLayout) == LAYOUT_GRID) {
    per = AtLeastOne(SHORT(PdevGetItemValue(pdev, 342))) * AtLeastOne(SHORT(PdevGetItemValue(pdev, 343)));
  }
  return page % per == 1 % per;
}

// The whole layout is reset first, so fields not set here (colorMode, the gutter when off, the
// margins without a binding edge) stay zero. side is not read.
int FillPageLayout(PDEV* pdev, PAGELAYOUT* L, LONG /*side*/, SHORT tile) {
  *L = PAGELAYOUT{};
  const bool whole = PdevGetItemValue(pdev, kItemWholePage) == 1;
  ImageableBox(pdev->formPaper, whole, &L->pageX0, &L->pageY0, &L->pageX1, &L->pageY1);
  L->dmOrientation = pdev->dmJob.dm.dmOrientation;
  L->sheetWidth = Points(pdev->sheetPaper.ulWidth);
  L->sheetLength = Points(pdev->sheetPaper.ulLength);
  ImageableBox(pdev->sheetPaper, whole, &L->sheetX0, &L->sheetY0, &L->sheetX1, &L->sheetY1);
  L->sheetOrientation = 1;

  L->layout = SHORT(PdevGetItemValue(pdev, kItemLayout));
  // Orientations are 1 (portrait) or 2 (landscape); every step below reads
  // them so. A grid whose sheet orientation is not set (or is no
  // orientation) turns the sheet as the pages are turned.
  auto orientation = [](LONG value, SHORT otherwise) {
    return value == 1 || value == 2 ? SHORT(value) : otherwise;
  };
  L->wLayoutOrientation = orientation(pdev->wLayoutOrientation, 1);
  L->layoutOrientation = L->layout == LAYOUT_GRID ? orientation(PdevGetItemValue(pdev, 345), L->wLayoutOrientation)
                         : L->layout == LAYOUT_BOOKLET ? 2
                                                       : L->wLayoutOrientation;
  if (L->layoutOrientation == 1) {
    L->orientedWidth = L->sheetWidth;
    L->orientedLength = L->sheetLength;
    L->orientedX0 = L->sheetX0, L->orientedY0 = L->sheetY0;
    L->orientedX1 = L->sheetX1, L->orientedY1 = L->sheetY1;
  } else {
    // Turned, x runs up the sheet from its lower edge (length - y) and y
    // along the sheet's x.
    L->orientedWidth = L->sheetLength;
    // For example, a 612 x 792 sheet with box 18-594 by 18-774 becomes 792 x 612 with box 18-774
    // by 18-594.
    L->orientedLength = L->sheetWidth;
    L->orientedX0 = L->sheetLength - L->sheetY1, L->orientedY0 = L->sheetX0;
    L->orientedX1 = L->sheetLength - L->sheetY0, L->orientedY1 = L->sheetX1;
  }
  L->zoom = SHORT(PdevGetItemValue(pdev, 332));
  L->dmDuplex = pdev->dmJob.dm.dmDuplex;
  L->turnLandscape = PdevGetItemFlag(pdev, kItemTurnLandscape);
  L->nupCode = SHORT(PdevGetItemValue(pdev, kItemNup));
  L->bindingEdge = BindingEdge(PdevGetItemValue(pdev, 268));
  if (L->bindingEdge != 0) {
    L->frontMargin = TenthsMmToPoints(PdevGetItemValue(pdev, 269));
    L->backMargin = TenthsMmToPoints(PdevGetItemValue(pdev, 270));
  }
  L->reduce = PdevGetItemFlag(pdev, 271);
  L->zoomOn = L->nupCode == 0 ? PdevGetItemFlag(pdev, 262) : 0;
  // Counts below one would leave no cell to place a page in.
  L->columns = SHORT(AtLeastOne(SHORT(PdevGetItemValue(pdev, 342))));
  L->rows = SHORT(AtLeastOne(SHORT(PdevGetItemValue(pdev, 343))));
  L->gridOrder = SHORT(PdevGetItemValue(pdev, 344));
  L->repeat = SHORT(AtLeastOne(SHORT(PdevGetItemValue(pdev, 352))));
  L->tileIndex = tile;
  L->centre = 1;
  L->turn180 = PdevGetItemFlag(pdev, kItemTurnPages);
  L->gutterOn = PdevGetItemFlag(pdev, 421);
  if (L->gutterOn) L->gutter = TenthsMmToPoints(PdevGetItemValue(pdev, 423));
  L->gutterOneHalf = !PdevGetItemFlag(pdev, 422);
  L->bookletBinding = PdevGetItemValue(pdev, 418) == 1;
  L->posterSize = SHORT(AtLeastOne(SHORT(PdevGetItemValue(pdev, 416))));
  L->posterTile = tile;
  return 1;
}

// p is the 1-based page number and s the sheet side. The placement goes into out, and every path
// returns 0.
int ComputePagePlacement(PLACEMENT* out, const PAGELAYOUT& L, LONG p, LONG s) {
  // 1. Grid, centring and zoom.
  const LAYOUTGRID g = LayoutGrid(L);
  const LONG cells = g.columns * g.rows;
  const bool poster = L.layout == LAYOUT_POSTER;
  const bool wholePoster = poster && L.posterTile < 0;
  const bool booklet = L.layout == LAYOUT_BOOKLET;
  // Centring needs more than one cell and never applies to posters. Zoom replaces fitting for a
  // single N-up or grid cell and for a poster tile, and then the reduce flag is ignored.
  const bool centre = L.centre && cells > 1 && !poster;
  const bool zoom = L.zoomOn && ((cells == 1 && (L.layout == LAYOUT_NUP || L.layout == LAYOUT_GRID)) ||
                                 (poster && !wholePoster));
  const bool reduce = L.reduce && !zoom;

  // 2. The usable area, off the gutter and the binding margin.
  Box a{L.orientedX0, L.orientedY0, L.orientedX1, L.orientedY1};
  // With width 500 and gutter 10, the cells run 0-240 and 260-500. With one-half, the area first
  // grows by 10 on each side, giving -10-240 and 260-510.
  if (booklet && L.gutterOn && L.gutterOneHalf) {
    a.x0 -= L.gutter;
    a.x1 += L.gutter;
  }
  ApplyBindingMargin(L, s, reduce, &a);

  // 3. The page's cell.
  FLOAT cw = (a.x1 - a.x0) / FLOAT(g.columns);
  FLOAT ch = (a.y1 - a.y0) / FLOAT(g.rows);
  const bool gutter = booklet && L.gutterOn;
  if (gutter) cw -= L.gutter;
  // Repeat takes the cell from its tile and a poster always uses cell 0. Other layouts cycle the
  // pages through the cells, so page 5 of a 2 x 2 grid lands in cell 0.
  LONG m = L.layout == LAYOUT_REPEAT ? (L.tileIndex < 0 ? 0 : L.tileIndex) % cells
           : poster                  ? 0
                                     : (p < 1 ? 0 : (p - 1) % cells);
  LONG c = 0, r = 0;
  if (g.order >= 8) {
    c = r = p - 1;
  } else {
    GridCell(g, m, &c, &r);
  }
  Box cell{a.x0 + FLOAT(c) * cw, a.y0 + FLOAT(r) * ch, a.x0 + FLOAT(c + 1) * cw, a.y0 + FLOAT(r + 1) * ch};
  if (gutter && c >= 1) {
    cell.x0 += 2 * L.gutter;
    cell.x1 += 2 * L.gutter;
  }

  // 4, 5. Cell orientation and the page's turn in it.
  LONG o = L.layoutOrientation;
  const LONG code = L.nupCode;
  const bool turnedNup = code == 1 || code == 2 || (code >= 7 && code <= 10) || (code >= 15 && code <= 18);
  // o is the cell's orientation: the opposite of the layout for turned N-up codes and booklets,
  // and the job's own layout orientation for grids.
  if ((L.layout == LAYOUT_NUP && turnedNup) || booklet) {
    o = L.layoutOrientation == 1 ? 2 : 1;
  } else if (L.layout == LAYOUT_GRID) {
    o = L.wLayoutOrientation;
  }
  const LONG rot = CellRotation(L, o);

  // 6. Scale: the page fitted into its cell, and centred along the slack.
  const FLOAT pw = L.pageX1 - L.pageX0;
  const FLOAT ph = L.pageY1 - L.pageY0;
  const LONG n = poster ? AtLeastOne(L.posterSize) : 1;
  FLOAT k = 1;
  if (wholePoster) {
    k = 1;
  } else if (zoom) {
    k = FLOAT(L.zoom) / 100.0f;
  } else if (pw > 0 && ph > 0) {
    // d and e are the page's extents along and across the document orientation; F and G are the
    // cell's, multiplied by n for a poster. A 576 x 756 portrait page in a 306 x 396 cell gets kf
    // 0.524 and kg 0.531, so k is 0.524 and the 4.29 points left across are split 2.14 per side.
    const FLOAT d = L.dmOrientation == 2 ? pw : ph;
    const FLOAT e = L.dmOrientation == 2 ? ph : pw;
    const bool fAlongY = o != 2;  // F runs along the cell's height
    const FLOAT F = (fAlongY ? ch : cw) * FLOAT(n);
    const FLOAT G = (fAlongY ? cw : ch) * FLOAT(n);
    const FLOAT kf = F / d, kg = G / e;
    k = std::min(kf, kg);
    if (centre) {
      bool slackAlongF = kg <= kf;
      FLOAT half = slackAlongF ? (F - d * k) / 2 : (G - e * k) / 2;
      bool alongY = slackAlongF ? fAlongY : !fAlongY;
      if (alongY) {
        cell.y0 += half;
        cell.y1 -= half;
      } else {
        cell.x0 += half;
        cell.x1 -= half;
      }
    }
  }

  // 7. The poster tile's offset into the enlarged page.
  FLOAT dx = 0, dy = 0;
  if (poster && !wholePoster) {
    FLOAT fw = L.orientedX1 - L.orientedX0;
    FLOAT fh = L.orientedY1 - L.orientedY0;
    if (L.dmOrientation != L.layoutOrientation) std::swap(fw, fh);
    // Tiles run row by row, and turned landscape reverses them. With n = 2, tile 3 is column 1,
    // row 1, offset one frame each way; rotations 90 and 180 subtract n - 1 frames in x, so under
    // 90 dx falls back to 0.
    LONG l = L.posterTile % (n * n);
    if (L.turnLandscape && L.dmOrientation == 2) l = n * n - 1 - l;
    dx = fw * FLOAT(l % n);
    dy = fh * FLOAT(l / n);
    if (rot == 90 || rot == 180) dx -= fw * FLOAT(n - 1);
    if (rot == 180 || rot == 270) dy -= fh * FLOAT(n - 1);
  }

  // 8. The box the page covers.
  Box b = cell;
  if (!wholePoster) {
    // When the cell orientation differs from the document's, the page's width and height swap in
    // the covered box.
    bool upright = o == L.dmOrientation;
    b.x1 = cell.x0 + k * (upright ? pw : ph);
    b.y1 = cell.y0 + k * (upright ? ph : pw);
  }

  // 9. The box turned with the layout onto the sheet, and the origin.
  LONG turn = 0;
  // FillPageLayout and PlaceBannerPage always set sheetOrientation to 1. The turn is therefore 90
  // for layout orientation 2 and 0 otherwise, plus 180 with turn180.
  if (L.layoutOrientation == 2 && L.sheetOrientation == 1) turn = 90;
  else if (L.layoutOrientation == 1 && L.sheetOrientation == 2) turn = 270;
  if (L.turn180) turn += 180;
  turn %= 360;
  const FLOAT W = L.sheetWidth, H = L.sheetLength;
  Box t = turn == 0    ? b
          : turn == 90 ? Box{b.y0, H - b.x1, b.y1, H - b.x0}
          : turn == 180 ? Box{W - b.x1, H - b.y1, W - b.x0, H - b.y0}
                        : Box{W - b.y1, b.x0, W - b.y0, b.x1};
  const LONG R = (rot + turn) % 360;
  // The origin is the corner of the sheet box where the page's top-left lands once rotated by R.
  FLOAT x = R == 0 || R == 90 ? t.x0 : t.x1;
  FLOAT y = R == 0 || R == 270 ? t.y0 : t.y1;

  // 10. The poster offset, in the turned page's directions.
  switch (R) {
    case 0: x -= dx, y -= dy; break;
    case 90: x -= dy, y += dx; break;
    case 180: x += dx, y += dy; break;
    default: x += dy, y -= dx; break;
  }
  *out = PLACEMENT{x, y, k, k, SHORT(R)};
  return 0;
}

namespace {
// Positive values round to the nearest pixel: 100 points at 600 dpi is 833.3 + 0.5, giving 833.
LONG ToPixels(FLOAT points, ULONG resolution) {
  return LONG(FLOAT(resolution) * points / 72.0f + 0.5f);
}
}  // namespace

int WritePagePlacement(PDEV* pdev, const PLACEMENT& placement) {
  if (xl_SetPageDefaultCTM(pdev) != 0) return 0;
  LONG x = ToPixels(placement.x, pdev->ulLogPixels);
  LONG y = ToPixels(placement.y, pdev->ulLogPixels);
  // SetPageOrigin moves the origin by at most a 16-bit step at a time.
  do {
    LONG sx = std::clamp<LONG>(x, -32768, 32767);
    LONG sy = std::clamp<LONG>(y, -32768, 32767);
    if (xl_SetPageOrigin(pdev, SHORT(sx), SHORT(sy)) != 0) return 0;
    x -= sx;
    y -= sy;
  } while (x != 0 || y != 0);
  return xl_SetPageScale(pdev, placement.scaleX, placement.scaleY) == 0 &&
         xl_SetPageRotation(pdev, placement.rotation) == 0;
}

// The placement is kept in pdev->placement before writing, so it stays there even when an operator
// fails.
int ApplyPagePlacement(PDEV* pdev, const PAGELAYOUT& layout, LONG page) {
  ComputePagePlacement(&pdev->placement, layout, page, pdev->wSheetSide);
  return WritePagePlacement(pdev, pdev->placement);
}

// The page number comes from pdev->nPagesStarted. Tile -1 selects the whole poster.
int StartLogicalPage(PDEV* pdev, SHORT tile) {
  PAGELAYOUT layout;
  FillPageLayout(pdev, &layout, pdev->wSheetSide, tile);
  return ApplyPagePlacement(pdev, layout, pdev->nPagesStarted);
}
