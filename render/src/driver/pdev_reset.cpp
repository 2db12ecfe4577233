// A reset in the middle of a document: the new PDEV carries on the old one's
// document. The document's state moves whole (DOCUMENTSTATE); only the
// sheet, which depends on the new settings, follows rules of its own.
#include <cstring>
#include <tuple>
#include <type_traits>

#include "model/item_ids.h"
#include "kernel/heap.h"
#include "kernel/last_error.h"
#include "render/driver.h"
#include "render/pdev.h"
#include "driver/renderer_hooks.h"
#include "layout/imposition_hooks.h"

namespace {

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

// The sheet of a document that has started pages: the new settings with
// the old document's own, and the old sheet where the new one must go on
// from it.
void CarryOnTheSheet(PDEV* pdevOld, PDEV* pdevNew) {
  const WORD newSource = PdevGetItemValue(pdevNew, kItemPaperSource);
  const SHORT newDuplex = pdevOld->dmJob.dm.dmDuplex;
  const bool sameTray = IsSameTray(pdevNew, pdevOld);
  const bool sameSheet = IsSameSheet(pdevNew, pdevOld);
  TakePaperFields(pdevOld, pdevNew);
  if (sameSheet) {
    pdevNew->wSheetSide = pdevOld->wSheetSide;
  } else if (PdevGetItemValue(pdevNew, kItemOutputSize) != PAPER_SAME_AS_DOCUMENT ||
             PdevGetItemValue(pdevNew, kItemNup) != 0 || PdevGetItemValue(pdevNew, kItemLayout) == 1 ||
             PdevGetItemValue(pdevNew, kItemLayout) == 4) {
    MovePaper(&pdevOld->sheetPaper, &pdevNew->sheetPaper);
    pdevNew->wSheetSide = pdevOld->wSheetSide;
  } else if (!sameTray) {
    PdevSetItemWord(&pdevNew->dmJob, kItemPaperSource, newSource);
  }
  pdevNew->dmJob.dm.dmDuplex = newDuplex;
}

// A copy of a block of one PDEV's heap in another's; null for none, or
// when the other heap has no room.
void* CopyHeapBlock(PDEV* from, PDEV* to, const void* block) {
  if (block == nullptr) return nullptr;
  const SIZE_T bytes = HeapSize(from->hHeap, 0, block);
  if (bytes == static_cast<SIZE_T>(-1)) return nullptr;
  void* copy = PdevAlloc(to, bytes ? bytes : 1);
  if (copy != nullptr) std::memcpy(copy, block, bytes);
  return copy;
}

// The old PDEV's document becomes the new one's, in one move. Its heap
// blocks are copied into the new heap first: when one does not fit,
// nothing has moved and the old PDEV still holds the whole document.
bool MoveDocument(PDEV* pdevOld, PDEV* pdevNew) {
  DOCUMENTSTATE doc = *pdevOld;
  auto copy = [&](auto& block) {
    using Block = std::remove_reference_t<decltype(block)>;
    if (block == nullptr) return true;
    block = static_cast<Block>(CopyHeapBlock(pdevOld, pdevNew, block));
    return block != nullptr;
  };
  // Every block is tried, so that each one left is a copy in the new heap.
  int missing = 0;
  std::apply([&](auto&... block) { ((missing += copy(block) ? 0 : 1), ...); }, DocumentHeapBlocks(doc));
  if (missing != 0) {
    std::apply([&](auto&... block) { (PdevFree(pdevNew, block), ...); }, DocumentHeapBlocks(doc));
    return false;
  }
  std::apply([&](auto&... block) { (PdevFree(pdevOld, block), ...); }, DocumentHeapBlocks(*pdevOld));
  static_cast<DOCUMENTSTATE&>(*pdevOld) = DOCUMENTSTATE{};
  const GSCLIP clip = pdevNew->gs.clip;
  ReleasePaperRecord(&pdevNew->separatorPaper);
  static_cast<DOCUMENTSTATE&>(*pdevNew) = doc;
  pdevNew->gs.clip = clip;
  // A page is never open across a reset; a document that had ended leaves
  // no pages for the next one to continue.
  pdevNew->dwFlags = PDEVF_RESUMED | (doc.dwFlags & (PDEVF_DOCSTARTED | PDEVF_SESSIONOPEN | PDEVF_WRITEFAILED));
  if (!(doc.dwFlags & PDEVF_DOCSTARTED)) pdevNew->nPagesStarted = 0;
  return true;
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
  const bool pagesStarted = (pdevOld->dwFlags & PDEVF_DOCSTARTED) && pdevOld->nPagesStarted > 0;
  if (!MoveDocument(pdevOld, pdevNew)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  if (pagesStarted) CarryOnTheSheet(pdevOld, pdevNew);
  FreeColorObjects(pdevOld);
  BuildColorObjects(pdevNew);
  std::memset(pdevNew->bandState, 0, sizeof(pdevNew->bandState));
  pdevNew->bMergeThisBlit = 0;
  return TRUE;
}
