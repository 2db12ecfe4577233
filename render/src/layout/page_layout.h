// Page placement: where each logical page of the document lands on a sheet
// (N-up, a grid of columns and rows, repeat, poster and booklet) and the
// page transform that puts it there.
//
// Boxes are in points (1/72 inch), in the stream's own directions: x to the
// right and y down from the paper's top-left corner, as the page origin is
// set. A paper's imageable box runs from its left and top margins to its
// width and length less the right and bottom margins.
#pragma once

#include "render/pdev.h"

struct PAGELAYOUT {
  // The document page's box: the imageable area of the form paper.
  FLOAT pageX0, pageY0, pageX1, pageY1;
  SHORT dmOrientation;
  // The output sheet, its size and imageable box.
  FLOAT sheetWidth, sheetLength;
  FLOAT sheetX0, sheetY0, sheetX1, sheetY1;
  SHORT sheetOrientation;  // always 1: the sheet is never turned
  // The sheet as the layout sees it: turned for layout orientation 2 (a
  // quarter turn that brings the sheet's lower edge to the left).
  FLOAT orientedWidth, orientedLength;
  FLOAT orientedX0, orientedY0, orientedX1, orientedY1;
  SHORT layoutOrientation;
  SHORT wLayoutOrientation;
  SHORT zoom;  // percent
  SHORT dmDuplex;
  DWORD turnLandscape;  // landscape pages turned by 180 degrees
  SHORT nupCode;
  FLOAT frontMargin, backMargin;  // binding margins
  SHORT bindingEdge;              // 0 none, 1-4
  DWORD reduce;                   // reduce the page instead of shifting it
  DWORD zoomOn;
  SHORT layout, columns, rows, gridOrder, repeat;
  SHORT tileIndex;
  DWORD centre;
  DWORD turn180;
  FLOAT gutter;
  DWORD gutterOn, gutterOneHalf, bookletBinding;
  SHORT posterSize, posterTile;  // tile -1: the whole poster
  // A stored booklet page's colour mode, noted at its end (-1 before).
  LONG colorMode;
};

// The imageable box of a paper in points, or the whole paper when `whole`.
void ImageableBox(const PAPERINFO& paper, bool whole, FLOAT* x0, FLOAT* y0, FLOAT* x1, FLOAT* y1);

// A grid of columns x rows and the order its cells are filled in (0-7).
struct LAYOUTGRID {
  LONG columns;
  LONG rows;
  LONG order;
};

// Layout grids for a PAGELAYOUT: the N-up table, the free grid, repeat,
// poster and booklet. Counts below one count as one.
LAYOUTGRID LayoutGrid(const PAGELAYOUT& layout);
// Column and row of cell `m` (0-based) of a grid in its order.
void GridCell(const LAYOUTGRID& grid, LONG m, LONG* column, LONG* row);

BOOL IsNewSheet(PDEV* pdev, LONG page);
int FillPageLayout(PDEV* pdev, PAGELAYOUT* layout, LONG side, SHORT tile);
int ComputePagePlacement(PLACEMENT* out, const PAGELAYOUT& layout, LONG page, LONG side);
// Stores the placement and writes the page transform; 0 when an operator
// failed.
int ApplyPagePlacement(PDEV* pdev, const PAGELAYOUT& layout, LONG page);
// Writes a placement as SetPageDefaultCTM, SetPageOrigin (in steps that fit
// its 16-bit operands), SetPageScale and SetPageRotation; 0 on failure.
int WritePagePlacement(PDEV* pdev, const PLACEMENT& placement);
int StartLogicalPage(PDEV* pdev, SHORT tile);
