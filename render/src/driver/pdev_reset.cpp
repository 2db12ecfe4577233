// A reset in the middle of a document: the new PDEV carries on the old one's
// document (pages, sheet, names, recorded pages, write failure).
#include <cstring>

#include "model/item_ids.h"
#include "kernel/last_error.h"
#include "render/driver.h"
#include "render/pdev.h"
#include "driver/renderer_hooks.h"
#include "layout/imposition_hooks.h"

namespace {


bool CopyDocName(PDEV* from, PDEV* to) {
  PdevFree(to, to->pwszDocName);
  to->pwszDocName = nullptr;
  if (from->pwszDocName == nullptr) return true;
  SIZE_T chars = 0;
  while (from->pwszDocName[chars]) ++chars;
  auto* copy = static_cast<LPWSTR>(PdevAlloc(to, (chars + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return false;
  std::memcpy(copy, from->pwszDocName, (chars + 1) * sizeof(WCHAR));
  to->pwszDocName = copy;
  return true;
}

// The new settings are the old ones with the new paper and tray fields.
void TakePaperFields(PDEV* pdevOld, PDEV* pdevNew) {
  const DEVMODEW fresh = pdevNew->dmJob.dm;
  pdevNew->dmJob = pdevOld->dmJob;
  DEVMODEW& dm = pdevNew->dmJob.dm;
  dm.dmOrientation = fresh.dmOrientation;
  dm.dmPaperSize = fresh.dmPaperSize;
  dm.dmPaperLength = fresh.dmPaperLength;
  dm.dmPaperWidth = fresh.dmPaperWidth;
  dm.dmDefaultSource = fresh.dmDefaultSource;
  std::memcpy(dm.dmFormName, fresh.dmFormName, sizeof(dm.dmFormName));
}

void MovePaper(PAPERINFO* from, PAPERINFO* to) {
  ReleasePaperRecord(to);
  *to = *from;
  from->pPaperRecord = nullptr;
}

}  // namespace

BOOL DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew) {
  auto* pdevOld = reinterpret_cast<PDEV*>(dhpdevOld);
  auto* pdevNew = reinterpret_cast<PDEV*>(dhpdevNew);
  if (!IsValidPdev(pdevOld) || !IsValidPdev(pdevNew)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // What the old PDEV still holds goes out first; a failure there is the
  // new PDEV's failure too, so nothing is written after the gap.
  FlushSpool(pdevOld);

  if (pdevOld->dwFlags & PDEVF_DOCSTARTED) {
    pdevNew->nPagesStarted = pdevOld->nPagesStarted;
    if (pdevOld->nPagesStarted > 0) {
      const WORD newSource = PdevGetItemValue(pdevNew, kItemPaperSource);
      const SHORT newDuplex = pdevOld->dmJob.dm.dmDuplex;
      const bool sameTray = IsSameTray(pdevNew, pdevOld);
      const bool sameSheet = IsSameSheet(pdevNew, pdevOld);
      TakePaperFields(pdevOld, pdevNew);
      if (sameSheet) {
        pdevNew->wSheetSide = pdevOld->wSheetSide;
      } else if (PdevGetItemValue(pdevNew, kItemOutputSize) != PAPER_SAME_AS_DOCUMENT ||
                 PdevGetItemValue(pdevNew, kItemNup) != 0 ||
                 PdevGetItemValue(pdevNew, kItemLayout) == 1 ||
                 PdevGetItemValue(pdevNew, kItemLayout) == 4) {
        MovePaper(&pdevOld->sheetPaper, &pdevNew->sheetPaper);
        pdevNew->wSheetSide = pdevOld->wSheetSide;
      } else if (!sameTray) {
        PdevSetItemWord(&pdevNew->dmJob, kItemPaperSource, newSource);
      }
      pdevNew->dmJob.dm.dmDuplex = newDuplex;
    }
  }

  pdevNew->dwFlags |= PDEVF_RESUMED |
                      (pdevOld->dwFlags & (PDEVF_DOCSTARTED | PDEVF_SESSIONOPEN | PDEVF_WRITEFAILED));
  pdevNew->wLayoutOrientation = pdevOld->wLayoutOrientation;
  pdevNew->devFontSelect = pdevOld->devFontSelect;
  if (!CopyDocName(pdevOld, pdevNew)) return FALSE;
  std::memcpy(pdevNew->wszPortName, pdevOld->wszPortName, sizeof(pdevNew->wszPortName));
  std::memcpy(pdevNew->wszPrinterName, pdevOld->wszPrinterName, sizeof(pdevNew->wszPrinterName));
  MovePaper(&pdevOld->separatorPaper, &pdevNew->separatorPaper);
  if (!MoveBookletPages(pdevOld, pdevNew)) return FALSE;
  pdevNew->lPageColor = pdevOld->lPageColor;
  pdevNew->lColorDecision = pdevOld->lColorDecision;
  pdevNew->bDirectEnabled = pdevOld->bDirectEnabled;
  pdevNew->wPacketId = pdevOld->wPacketId;
  pdevNew->wCurrentPacket = pdevOld->wCurrentPacket;
  pdevNew->cbPacketTotal = pdevOld->cbPacketTotal;
  pdevNew->cbPacketReceived = pdevOld->cbPacketReceived;
  pdevNew->bDirectMode = pdevOld->bDirectMode;
  pdevNew->wDirectSubMode = pdevOld->wDirectSubMode;
  pdevNew->pDirectPacket = pdevOld->pDirectPacket;
  pdevOld->pDirectPacket = nullptr;
  const GSCLIP clip = pdevNew->gs.clip;
  pdevNew->gs = pdevOld->gs;
  pdevNew->gs.clip = clip;
  pdevNew->dwJobId = pdevOld->dwJobId;
  pdevNew->dwSessionTick = pdevOld->dwSessionTick;
  MoveReorderState(pdevOld, pdevNew);
  FreeColorObjects(pdevOld);
  BuildColorObjects(pdevNew);
  std::memset(pdevNew->bandState, 0, sizeof(pdevNew->bandState));
  pdevNew->bMergeThisBlit = 0;
  pdevNew->hWendleJob = pdevOld->hWendleJob;
  pdevOld->hWendleJob = nullptr;
  return TRUE;
}
