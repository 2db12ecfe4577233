// Least bodies of the hooks in imposition_hooks.h: plain pages, one logical
// page to a sheet side unless N-up or a grid asks for more, no downloaded
// fonts, no document monitor.
#include "layout/imposition_hooks.h"

#include "job/doc_control.h"
#include "driver/renderer_hooks.h"

namespace {

LONG PagesPerSide(PDEV* pdev) {
  switch (PdevGetItemValue(pdev, 341)) {
    case LAYOUT_NUP: {
      LONG perSheet = LogicalPagesPerSheet(pdev);
      return pdev->dmJob.dm.dmDuplex == 2 || pdev->dmJob.dm.dmDuplex == 3 ? perSheet / 2 : perSheet;
    }
    case LAYOUT_GRID: {
      LONG n = LONG(PdevGetItemValue(pdev, 342)) * LONG(PdevGetItemValue(pdev, 343));
      return n > 0 ? n : 1;
    }
    default:
      return 1;
  }
}

}  // namespace

BOOL IsNewSheet(PDEV* pdev, LONG page) { return page >= 1 && (page - 1) % PagesPerSide(pdev) == 0; }

int StartLogicalPage(PDEV*) { return 1; }
int PrintLogSheet(PDEV*, BOOL) { return 1; }

// Each stored page comes out as a sheet of its own.
int PrintStoredTiles(PDEV* pdev) {
  if (!EndStoredPage(pdev)) return 0;
  int ok = EmitBeginPage(pdev) && ReplayStoredPage(pdev, 0) && EmitEndPage(pdev);
  return ClosePageStore(pdev) && ok;
}

int PrintBookletSheets(PDEV* pdev) {
  if (pdev->pageStore.pFile == nullptr) return 1;
  int ok = 1;
  for (LONG i = 0; ok && i < pdev->nBookletPages; ++i) {
    ok = EmitBeginBookletPage(pdev, 0, GetPageColorMode(pdev), i / 2) && ReplayStoredPage(pdev, DWORD(i)) &&
         EmitEndPage(pdev);
  }
  pdev->nBookletPages = 0;
  return ClosePageStore(pdev) && ok;
}

