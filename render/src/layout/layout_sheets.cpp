// The sheets of the stored-page layouts: the repeat sheet (one page n x n
// times), the poster (one page enlarged over n x n sheets, with crop marks)
// and the booklet (pages collected and printed two per side in folding
// order).
#include <algorithm>

#include "job/doc_control.h"
#include "layout/imposition_hooks.h"
#include "layout/page_layout.h"
#include "model/item_ids.h"
#include "pclxl/pclxl_operators.h"

namespace {

constexpr ITEMID kItemCropMarks = 417;

LONG AtLeastOne(LONG v) { return v < 1 ? 1 : v; }

// One stored page replayed inside its own graphics state at a tile.
int ReplayTile(PDEV* pdev, SHORT tile) {
  return xl_PushGS(pdev) == 0 && StartLogicalPage(pdev, tile) && ReplayStoredPage(pdev, 0) &&
         xl_PopGS(pdev) == 0;
}

// A row of five 1.6 mm dashes with 0.5 mm gaps from (x, y) in direction
// (ux, uy).
int MarkRow(PDEV* pdev, LONG x, LONG y, LONG ux, LONG uy, LONG dash, LONG gap) {
  for (int i = 0; i < 5; ++i) {
    if (xl_SetCursor(pdev, x, y) != 0 || xl_LineTo(pdev, x + ux * dash, y + uy * dash) != 0) return 0;
    x += ux * (dash + gap);
    y += uy * (dash + gap);
  }
  return xl_PaintPath(pdev) == 0;
}

}  // namespace

int DrawCropMarks(PDEV* pdev) {
  if (PdevGetItemValue(pdev, kItemWholePage) == 1) {
    // Marks would fall on the page itself: the whole paper is printed.
    PdevSetItemWord(&pdev->dmJob, kItemCropMarks, 0);
  }
  if (!PdevGetItemFlag(pdev, kItemCropMarks)) return 1;
  ResetPageGState(pdev);
  if (!StartLogicalPage(pdev, -1)) return 0;
  if (xl_SetClipToPage(pdev) != 0 || xl_SetLineJoin(pdev, 2) != 0 || xl_SetLineCap(pdev, 0) != 0 ||
      xl_SetMiterLimit(pdev, 1) != 0 || xl_SetPenWidth(pdev, 1) != 0 || xl_SetLineSolid(pdev) != 0 ||
      xl_SetROP(pdev, 204) != 0 || xl_SetPatternTxMode(pdev, 0) != 0 || xl_SetSourceTxMode(pdev, 0) != 0 ||
      xl_SetColorSpace(pdev, xl::eRGB) != 0 || xl_SetPenRgb(pdev, 0, 0, 0) != 0 || xl_SetBrushNull(pdev) != 0) {
    return 0;
  }
  const LONG r = LONG(pdev->ulLogPixels);
  const PAPERINFO& sheet = pdev->sheetPaper;
  LONG w = LONG((ULONGLONG(sheet.ulRight - sheet.ulLeft) * ULONGLONG(r)) / 18432);
  LONG h = LONG((ULONGLONG(sheet.ulBottom - sheet.ulTop) * ULONGLONG(r)) / 18432);
  if ((pdev->dmJob.dm.dmFields & DM_ORIENTATION) && pdev->dmJob.dm.dmOrientation == 2) std::swap(w, h);
  const LONG e = r > 300 ? 1 : 0;
  const LONG b = 100 * r / 254;
  const LONG dash = 16 * r / 254, gap = 5 * r / 254;
  struct Row {
    LONG x, y, ux, uy;
  };
  const Row rows[] = {
      {e, e, 1, 0},          {e, e, 0, 1},          {w - e - 1, e, -1, 0},       {w - e - 1, e, 0, 1},
      {e, h - e - 1, 1, 0},  {e, h - e - 1, 0, -1}, {w - e - 1, h - e - 1, -1, 0}, {w - e - 1, h - e - 1, 0, -1},
      {e, (h - b) / 2, 0, 1}, {w - e - 1, (h - b) / 2, 0, 1}, {(w - b) / 2, e, 1, 0}, {(w - b) / 2, h - e - 1, 1, 0},
  };
  for (const Row& row : rows) {
    if (!MarkRow(pdev, row.x, row.y, row.ux, row.uy, dash, gap)) return 0;
  }
  return 1;
}

int PrintRepeatTiles(PDEV* pdev) {
  if (!EndStoredPage(pdev)) return 0;
  const LONG n = AtLeastOne(SHORT(PdevGetItemValue(pdev, 352)));
  int ok = EmitBeginPage(pdev);
  if (ok) ResetPageGState(pdev);
  for (LONG i = 0; ok && i < n * n; ++i) ok = ReplayTile(pdev, SHORT(i));
  ok = ok && EmitEndPage(pdev);
  return ClosePageStore(pdev) && ok;
}

int PrintPosterTiles(PDEV* pdev) {
  if (!EndStoredPage(pdev)) return 0;
  const LONG n = AtLeastOne(SHORT(PdevGetItemValue(pdev, 416)));
  int ok = 1;
  for (LONG i = 0; ok && i < n * n; ++i) {
    ok = EmitBeginPage(pdev);
    if (ok) ResetPageGState(pdev);
    ok = ok && ReplayTile(pdev, SHORT(i)) && DrawCropMarks(pdev) && EmitEndPage(pdev);
  }
  return ClosePageStore(pdev) && ok;
}

int PrintStoredTiles(PDEV* pdev) {
  return PdevGetItemValue(pdev, kItemLayout) == LAYOUT_POSTER ? PrintPosterTiles(pdev) : PrintRepeatTiles(pdev);
}

LONG BookletPairColorMode(LONG a, LONG b) {
  if (a == 0 || b == 0) return 0;
  if (a == 2 || b == 2) return 2;
  if (a == 3 || b == 3) return 3;
  return 1;
}

BOOL StoreBookletPage(PDEV* pdev, LONG index) {
  if (index < 0) return FALSE;
  if (DWORD(index) >= pdev->cPageLayouts) {
    DWORD capacity = std::max<DWORD>(16, pdev->cPageLayouts * 2);
    while (capacity <= DWORD(index)) capacity *= 2;
    auto* grown = static_cast<PAGELAYOUT*>(PdevAlloc(pdev, SIZE_T(capacity) * sizeof(PAGELAYOUT)));
    if (grown == nullptr) return FALSE;
    if (pdev->pPageLayouts) {
      std::copy_n(pdev->pPageLayouts, pdev->cPageLayouts, grown);
      PdevFree(pdev, pdev->pPageLayouts);
    }
    pdev->pPageLayouts = grown;
    pdev->cPageLayouts = capacity;
  }
  PAGELAYOUT& page = pdev->pPageLayouts[index];
  FillPageLayout(pdev, &page, pdev->wSheetSide, 0);
  page.colorMode = -1;
  ComputePagePlacement(&pdev->placement, page, index + 1, pdev->wSheetSide);
  return TRUE;
}

void NoteBookletPageColor(PDEV* pdev, LONG index) {
  if (index < 0 || DWORD(index) >= pdev->cPageLayouts) return;
  pdev->pPageLayouts[index].colorMode = GetPageColorMode(pdev);
}

int PrintBookletSheets(PDEV* pdev) {
  if (pdev->pageStore.pFile == nullptr) return 1;
  EndStoredPage(pdev);
  const LONG N = pdev->nBookletPages;
  PAGELAYOUT* pages = pdev->pPageLayouts;
  // Only pages whose layout was kept can be placed.
  auto kept = [&](LONG k) { return k < N && pages != nullptr && DWORD(k) < pdev->cPageLayouts; };
  auto colorOf = [&](LONG k) { return kept(k) ? pages[k].colorMode : -1; };
  auto place = [&](LONG k) {
    if (!kept(k)) return 1;
    return int(xl_PushGS(pdev) == 0 && ApplyPagePlacement(pdev, pages[k], k + 1) &&
               ReplayStoredPage(pdev, DWORD(k)) && xl_PopGS(pdev) == 0);
  };
  // Sheets from the innermost out: each side holds pages i and j, the two
  // that face each other once the sheets are folded.
  LONG i = (N + 3) / 4 * 2, j = i - 1;
  int ok = 1;
  for (LONG sheet = 0; ok && j >= 0; ++sheet) {
    for (int side = 0; ok && side < 2 && j >= 0; ++side) {
      if (i < N || j < N) {
        ok = EmitBeginBookletPage(pdev, side, BookletPairColorMode(colorOf(i), colorOf(j)), j);
        if (ok) ResetPageGState(pdev);
        ok = ok && place(i) && place(j) && EmitEndPage(pdev);
      }
      ++i;
      --j;
    }
  }
  ClosePageStore(pdev);
  pdev->nBookletPages = 0;
  return ok;
}
