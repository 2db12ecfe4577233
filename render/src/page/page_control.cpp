// Pages and sheets: DrvStartPage and DrvSendPage, the BeginPage and EndPage
// of each sheet side with its media, tray, duplex and colour attributes, the
// automatic colour mode (a page held back until its first coloured drawing),
// and the page-start state of the graphics-state cache.
#include <cstring>

#include "model/item_ids.h"
#include "draw/draw.h"
#include "job/doc_control.h"
#include "layout/imposition_hooks.h"
#include "kernel/last_error.h"
#include "model/model_query.h"
#include "pclxl/pclxl_operators.h"
#include "render/driver.h"
#include "render/paper.h"
#include "render/units.h"

namespace {

// The dmDuplex value of a one-sided job; DrvSendPage advances the sheet side for any other value.
constexpr SHORT kSimplex = 1;

// Duplex means dmDuplex 2 or 3, the DEVMODE long-edge and short-edge values; EmitBeginPage treats
// even wSheetSide values as back sides.
bool IsDuplex(PDEV* pdev) { return pdev->dmJob.dm.dmDuplex == 2 || pdev->dmJob.dm.dmDuplex == 3; }
WORD Layout(PDEV* pdev) { return PdevGetItemValue(pdev, kItemLayout); }
// Only these layouts have their BeginPage written, or held back, by DrvStartPage at the start of a
// sheet.
bool IsPageLayout(PDEV* pdev) { return Layout(pdev) == LAYOUT_NUP || Layout(pdev) == LAYOUT_GRID; }


void SetPaperSource(PDEV* pdev, WORD source) { PdevSetItemWord(&pdev->dmJob, kItemPaperSource, source); }

// A new tray starts a new sheet, on its front side.
void SyncTray(PDEV* pdev) {
  WORD defaultSource = WORD(pdev->dmJob.dm.dmDefaultSource);
  if (PdevGetItemValue(pdev, kItemPaperSource) == defaultSource) return;
  // On an even (back) side the count steps to the next odd side, so the page lands on the front of
  // a new sheet; on simplex the side count is left as it is.
  if (IsDuplex(pdev) && pdev->wSheetSide % 2 == 0) ++pdev->wSheetSide;
  SetPaperSource(pdev, defaultSource);
}

void HandleTray(PDEV* pdev) {
  // Without a front cover the tray simply follows the devmode; a simplex cover job changes the
  // tray without touching the side count.
  if (PdevGetItemValue(pdev, kItemFrontCover) != 1) {
    SyncTray(pdev);
  } else if (!IsDuplex(pdev)) {
    WORD defaultSource = WORD(pdev->dmJob.dm.dmDefaultSource);
    if (PdevGetItemValue(pdev, kItemPaperSource) != defaultSource) SetPaperSource(pdev, defaultSource);
  } else if (LogicalPagesPerSheet(pdev) / 2 == pdev->nPagesStarted) {
    if (pdev->wSheetSide % 2 == 1) ++pdev->wSheetSide;
  } else {
    SyncTray(pdev);
  }
}

// The first logical page of the sheet side that page `page` lies on.
LONG FirstPageOfSide(PDEV* pdev, LONG page) {
  // LogicalPagesPerSheet counts both sides of a duplex sheet, so it is halved to get the pages per
  // side.
  LONG perSide = IsDuplex(pdev) ? LogicalPagesPerSheet(pdev) / 2 : LogicalPagesPerSheet(pdev);
  if (perSide < 1 || page < 1) return page;
  // Example: 4 pages per side and page 7 give (7 - 1) / 4 * 4 + 1 = 5.
  return (page - 1) / perSide * perSide + 1;
}

// The media size of the output sheet: its model code, or its size in
// millimetres when the model has no code for it.
void SetSheetMedia(PDEV* pdev, const PAPERINFO& paper, XLPAGEINFO* page) {
  const MODELREC* record = paper.pPaperRecord;
  WORD code = GetPaperXlCode(record);
  // A fixed-size paper record whose code is not PAPER_NO_XL_SIZE is sent by its code; a range, a
  // missing record or PAPER_NO_XL_SIZE falls through to the custom size.
  if (record != nullptr && !IsPaperRange(record) && code != PAPER_NO_XL_SIZE) {
    page->mediaSize = code;
    return;
  }
  // The size as the caller gave it, in whole 0.1 mm: 250 mm is written as
  // 250.0, not as the 249.999 its trip through the internal unit leaves.
  page->mediaSize = XL_CUSTOM_SIZE;
  page->customWidth = FLOAT(UnitsToTenthsMm(pdev->sheetPaper.ulWidth)) / 10.0f;
  page->customHeight = FLOAT(UnitsToTenthsMm(pdev->sheetPaper.ulLength)) / 10.0f;
  page->customUnits = xl::eMillimeter;
}

// Each BeginPage starts from this: portrait orientation, the tray code of the paper-source item,
// the sheet media and the output bin, with all three duplex fields absent until SetSides or the
// caller fills them.
XLPAGEINFO PageBase(PDEV* pdev, const PAPERINFO& paper) {
  XLPAGEINFO page{};
  page.orientation = xl::ePortraitOrientation;
  page.mediaSource = SHORT(MapItemToXlCode(pdev, kItemPaperSource, MODELKEY_TRAY));
  SetSheetMedia(pdev, paper, &page);
  LONG bin = MapItemToXlCode(pdev, kItemOutputBin, MODELKEY_BIN);
  // MapItemToXlCode gives -1 when the model has no tray or bin record for the item, and the bin is
  // then left out.
  page.destination = bin < 0 ? XL_ABSENT : WORD(bin);
  page.simplexMode = page.duplexMode = page.duplexSide = XL_ABSENT;
  return page;
}

// Simplex sheets get simplexMode 0 and no duplex fields; duplex sheets get duplexMode 1 for
// dmDuplex 2 and 0 for 3, with `side` as the duplex side.
void SetSides(PDEV* pdev, XLPAGEINFO* page, WORD side) {
  if (!IsDuplex(pdev)) {
    page->simplexMode = 0;
    return;
  }
  page->duplexMode = pdev->dmJob.dm.dmDuplex == 2 ? 1 : 0;
  page->duplexSide = side;
}

// The held-back page of an automatic-colour sheet is kept in the page store
// as stored page 0.
bool PageHeldBack(PDEV* pdev) { return IsPageLayout(pdev) && pdev->pageStore.pFile != nullptr; }

// Opens the page store on first use; returns 0 when the store cannot be opened or the entry cannot
// be begun.
int StartStoredPage(PDEV* pdev, DWORD index) {
  if (pdev->pageStore.pFile == nullptr && !OpenPageStore(pdev)) return 0;
  return BeginStoredPage(pdev, index);
}

}  // namespace

// Clears the text part of the graphics-state cache and invalidates the cached text name.
void ResetFontState(PDEV* pdev) {
  ResetGsTextState(&pdev->gs);
  pdev->textName.bValid = FALSE;
}

// Frees the clip path saved in the cache, then resets the cache; DrvStartPage calls this both
// before and after the BeginPage of a new sheet.
void ResetPageGState(PDEV* pdev) {
  PdevFree(pdev, pdev->gs.clip.pSavedPath);
  ResetGsCache(&pdev->gs);
}

LONG LogicalPagesPerSheet(PDEV* pdev) {
  // The code of item 263 is bucketed into a logical page count: 0 gives 1, 1-2 give 2, 3-6 give 4,
  // 7-10 give 8, 11-14 give 16, 15-18 give 32, and anything above gives 1. Duplex doubles the
  // count to cover both sides, so code 5 on a duplex job gives 4 * 2 = 8.
  WORD code = PdevGetItemValue(pdev, 263);
  LONG n = code == 0 ? 1 : code <= 2 ? 2 : code <= 6 ? 4 : code <= 10 ? 8 : code <= 14 ? 16 : code <= 18 ? 32 : 1;
  return IsDuplex(pdev) ? n * 2 : n;
}

LONG MapItemToXlCode(PDEV* pdev, ITEMID item, WORD section) {
  return ModelXlCode(pdev, section, PdevGetItemValue(pdev, item));
}

// Looks up the item value `id` in the model section and returns the low byte of a tray or bin
// record's range value. It returns -1 when the read fails, yields no record, or yields a record of
// another type. The record is freed with the type the reader reported.
LONG ModelXlCode(PDEV* pdev, WORD section, WORD id) {
  ITEMVALUE value = ItemWord(id);
  int type = 0;
  MODELREC* record = nullptr;
  LONG code = -1;
  if (ReadModelRecordForItem(FALSE, pdev->pModelFile, pdev->pLinkedModelFile, section, &value, &type,
                             &record) == MODEL_OK &&
      record != nullptr) {
    if (record->type == MODELREC_TRAY || record->type == MODELREC_BIN) code = record->range.value & 0xFF;
    FreeModelRecord(&record, type);
  }
  return code;
}

// Returns the extra1 field of a paper record, or 0 for a null or non-paper record.
WORD GetPaperXlCode(const MODELREC* record) {
  return record != nullptr && record->type == MODELREC_PAPER ? record->paper.extra1 : 0;
}

// With `reset` the sheet's decision becomes undecided; otherwise it is made once and kept until
// the next reset. Flag 478 off gives 0. In direct mode, sub-mode 0 gives 2, sub-mode 1 gives 1 and
// any other gives automatic; outside direct mode, colour-mode item 2 gives automatic and any other
// value gives 0. Always returns 1.
int UpdateColorMode(PDEV* pdev, BOOL reset) {
  if (reset) {
    pdev->lColorDecision = COLOR_UNDECIDED;
    return 1;
  }
  if (pdev->lColorDecision != COLOR_UNDECIDED) return 1;
  if (!PdevGetItemFlag(pdev, 478)) {
    pdev->lColorDecision = 0;
  } else if (pdev->bDirectMode) {
    pdev->lColorDecision = pdev->wDirectSubMode == 0 ? 2 : pdev->wDirectSubMode == 1 ? 1 : COLOR_AUTOMATIC;
  } else {
    pdev->lColorDecision = PdevGetItemValue(pdev, kItemColorMode) == 2 ? COLOR_AUTOMATIC : 0;
  }
  return 1;
}

// Decided modes of zero or more pass through. The automatic decision gives 3 once the page has
// drawn colour (lPageColor), else 1. Anything else, such as undecided, gives 0.
LONG GetPageColorMode(PDEV* pdev) {
  if (pdev->lColorDecision >= 0) return pdev->lColorDecision;
  if (pdev->lColorDecision == COLOR_AUTOMATIC) return pdev->lPageColor ? 3 : 1;
  return 0;
}

int EmitBeginPage(PDEV* pdev) {
  // Even sheet sides of a duplex job are backs, and are recorded as such in the reorder table.
  BOOL backSide = IsDuplex(pdev) && pdev->wSheetSide % 2 == 0;
  if (!RecordReorderPage(pdev, backSide) || xl_TimingComment(pdev, "BeginPage") != 0) return 0;
  LONG mode = GetPageColorMode(pdev);
  // Only modes 1 to 3 get a colour comment; mode 0 writes none.
  if (mode >= 1 && mode <= 3 && xl_ColorComment(pdev, DWORD(mode)) != 0) return 0;
  // Flag 434 adds 4 and flag 433 adds 1, so both set give 5.
  DWORD status = (PdevGetItemFlag(pdev, 434) ? 4 : 0) + (PdevGetItemFlag(pdev, 433) ? 1 : 0);
  if (xl_StatusComment(pdev, status) != 0) return 0;
  XLPAGEINFO page = PageBase(pdev, pdev->sheetPaper);
  // Odd sheet sides are fronts and get duplex side 0; even ones get 1.
  SetSides(pdev, &page, pdev->wSheetSide % 2 == 1 ? 0 : 1);
  // The front cover is the document's first sheet. A sheet's BeginPage is
  // written before its first page is counted, unless it was held back.
  if (PdevGetItemValue(pdev, kItemFrontCover) == 1) {
    LONG page1 = PageHeldBack(pdev) ? pdev->nPagesStarted : pdev->nPagesStarted + 1;
    // Example for 2-up duplex, where LogicalPagesPerSheet is 4 and a side holds 2 pages: with 2
    // pages started and no hold-back, page1 is 3 and its side starts at 3 <= 4, so the cover tray
    // is used. With 4 started, page1 is 5 and its side starts at 5 > 4.
    if (FirstPageOfSide(pdev, page1) <= LogicalPagesPerSheet(pdev)) {
      page.mediaSource = SHORT(MapItemToXlCode(pdev, kItemFrontCoverTray, MODELKEY_TRAY));
    }
  }
  return xl_BeginPage(pdev, &page) == 0;
}

int EmitEndPage(PDEV* pdev) {
  // Downloaded fonts are dropped at the end of each page unless the keep item is set.
  if (!PdevGetItemFlag(pdev, kItemKeepDownloadedFonts)) RemoveDownloadedFonts(pdev);
  if (xl_TimingComment(pdev, "EndPage") != 0) return 0;
  // Flag 334 forces one copy per page; otherwise the device copy count is passed to EndPage.
  DWORD copies = PdevGetItemFlag(pdev, 334) ? 1 : pdev->dwCopyCount;
  return xl_EndPage(pdev, copies) == 0;
}

// The separator sheet is recorded as a separator in the reorder table, always gets colour comment
// 1, uses the separator paper, and gets duplex side 0 on a duplex job.
int EmitBeginBannerPage(PDEV* pdev) {
  if (!RecordSeparatorPage(pdev) || xl_TimingComment(pdev, "BeginPage(Banner)") != 0 ||
      xl_ColorComment(pdev, 1) != 0) {
    return 0;
  }
  XLPAGEINFO page = PageBase(pdev, pdev->separatorPaper);
  SetSides(pdev, &page, 0);
  return xl_BeginPage(pdev, &page) == 0;
}

int EmitEndBannerPage(PDEV* pdev) {
  if (!PdevGetItemFlag(pdev, kItemKeepDownloadedFonts)) RemoveDownloadedFonts(pdev);
  if (xl_TimingComment(pdev, "EndPage(Banner)") != 0) return 0;
  // Always one copy, unlike EmitEndPage.
  return xl_EndPage(pdev, 1) == 0;
}

// Booklet sheets take their side, colour mode and sheet index from the caller; colour modes
// outside 1 to 3 write no comment.
int EmitBeginBookletPage(PDEV* pdev, int side, LONG colorMode, LONG sheetIndex) {
  if (!RecordReorderPage(pdev, side) || xl_TimingComment(pdev, "BeginPage(Booklet)") != 0) return 0;
  if (colorMode >= 1 && colorMode <= 3 && xl_ColorComment(pdev, DWORD(colorMode)) != 0) return 0;
  XLPAGEINFO page = PageBase(pdev, pdev->sheetPaper);
  // With paper-source item 258, the tray is taken from dmDefaultSource through the tray section of
  // the model.
  if (PdevGetItemValue(pdev, kItemPaperSource) == 258) {
    page.mediaSource = SHORT(ModelXlCode(pdev, MODELKEY_TRAY, WORD(pdev->dmJob.dm.dmDefaultSource)));
  }
  // Sheet indexes 0 and 1 take the front-cover tray when a front cover is set.
  if (PdevGetItemValue(pdev, kItemFrontCover) == 1 && (sheetIndex == 0 || sheetIndex == 1)) {
    page.mediaSource = SHORT(MapItemToXlCode(pdev, kItemFrontCoverTray, MODELKEY_TRAY));
  }
  // duplexMode is always 0 here, whatever dmDuplex holds.
  page.duplexMode = 0;
  page.duplexSide = WORD(side);
  return xl_BeginPage(pdev, &page) == 0;
}

int EnsurePageOpen(PDEV* pdev) {
  // Without a held-back page, the sheet's BeginPage is already out.
  if (!PageHeldBack(pdev)) return 1;
  if (!EndStoredPage(pdev)) return 0;
  // BeginPage goes out first and stored page 0 is copied after it. The store is closed even when
  // either step fails, and both must succeed for the result to be 1.
  int ok = EmitBeginPage(pdev) && ReplayStoredPage(pdev, 0);
  return ClosePageStore(pdev) && ok;
}

int FinishSheet(PDEV* pdev) {
  if (!PdevGetItemFlag(pdev, kItemKeepDownloadedFonts)) RemoveDownloadedFonts(pdev);
  // N-up and grid settle the colour decision, write a held-back BeginPage, then write EndPage.
  // Repeat and poster print their stored tiles. Booklet closes its stored page and prints sheets
  // only at the point below. Any other layout only writes EndPage.
  switch (Layout(pdev)) {
    case LAYOUT_NUP:
    case LAYOUT_GRID:
      UpdateColorMode(pdev, FALSE);
      return EnsurePageOpen(pdev) && EmitEndPage(pdev);
    case LAYOUT_REPEAT:
    case LAYOUT_POSTER:
      return PrintStoredTiles(pdev);
    case LAYOUT_BOOKLET: {
      NoteBookletPageColor(pdev, pdev->nBookletPages - 1);
      if (!EndStoredPage(pdev)) return 0;
      LONG quarter = PdevGetItemValue(pdev, 420);
      // Example: with item 420 at 3 and flag 419 set, the sheets go out when the twelfth booklet
      // page ends (12 % 4 == 0 and 12 / 4 == 3), and a new store is then opened for the following
      // pages.
      if (PdevGetItemFlag(pdev, 419) && pdev->nBookletPages % 4 == 0 && pdev->nBookletPages / 4 == quarter) {
        return PrintBookletSheets(pdev) && OpenPageStore(pdev);
      }
      return 1;
    }
    default:
      return EmitEndPage(pdev);
  }
}

BOOL DrvStartPage(SURFOBJ* pso) {
  PDEV* pdev = PdevFromSurface(pso);
  // A surface without a PDEV fails with ERROR_INVALID_PARAMETER.
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (PdevWriteFailed(pdev)) return FALSE;
  // A page that is already open makes a repeated call a no-op.
  if (pdev->dwFlags & PDEVF_PAGEOPEN) return TRUE;
  auto fail = [&] {
    // Nothing more of this job may reach the printer: a retried first page
    // would write a second job header.
    PdevSetWriteFailed(pdev);
    return FALSE;
  };

  // Job set-up runs once, before the first page; PDEVF_SESSIONOPEN keeps it from running again.
  if (pdev->nPagesStarted == 0 && !(pdev->dwFlags & PDEVF_SESSIONOPEN)) {
    ResetDownloadedFonts(pdev);
    // Direct mode forces colour-mode item 2 in the job's settings.
    if (pdev->bDirectMode) PdevSetItemWord(&pdev->dmJob, kItemColorMode, 2);
    if (!OpenJobStream(pdev)) return fail();
    pdev->dwFlags |= PDEVF_SESSIONOPEN;
    WORD layoutOrientation = PdevGetItemValue(pdev, 335);
    // Values 1 and 2 of item 335 are taken as the layout orientation; any other value uses
    // dmOrientation.
    pdev->wLayoutOrientation =
        SHORT(layoutOrientation == 1 || layoutOrientation == 2 ? layoutOrientation : pdev->dmJob.dm.dmOrientation);
    // When item 414 is set, the separator paper copies the sheet paper but reads a record of its
    // own, so each PAPERINFO frees only its own record; a failed read fails the job.
    if (PdevGetItemValue(pdev, 414) != 0) {
      ReleasePaperRecord(&pdev->separatorPaper);
      pdev->separatorPaper = pdev->sheetPaper;
      pdev->separatorPaper.pPaperRecord = nullptr;
      if (pdev->sheetPaper.pPaperRecord != nullptr) {
        ITEMVALUE id = ItemWord(pdev->sheetPaper.pPaperRecord->id);
        int type = 0;
        if (ReadModelRecordForItem(FALSE, pdev->pModelFile, pdev->pLinkedModelFile, MODELKEY_PAPER, &id, &type,
                                   &pdev->separatorPaper.pPaperRecord) != MODEL_OK) {
          return fail();
        }
      }
    }
    PrintLogSheet(pdev, TRUE);
    // Booklet pages are stored from the first one, so the store is opened here.
    if (Layout(pdev) == LAYOUT_BOOKLET && !OpenPageStore(pdev)) return fail();
  }

  // This asks about the page about to start; nPagesStarted is raised only below.
  if (IsNewSheet(pdev, pdev->nPagesStarted + 1)) {
    ResetPageGState(pdev);
    pdev->lPageColor = 0;
    // Colour is decided afresh for each sheet: the drawn-colour mark and the decision are both
    // cleared before the tray is set.
    UpdateColorMode(pdev, TRUE);
    HandleTray(pdev);
    if (IsPageLayout(pdev)) {
      UpdateColorMode(pdev, FALSE);
      // An automatic-colour sheet is held back as stored page 0 until EnsurePageOpen writes its
      // BeginPage with the colour the page turned out to have; any other decision writes BeginPage
      // now.
      int ok = pdev->lColorDecision == COLOR_AUTOMATIC ? StartStoredPage(pdev, 0) : EmitBeginPage(pdev);
      if (!ok) return fail();
    }
    ResetPageGState(pdev);
  }

  // The page now counts as started and open, and PDEVF_RESUMED is cleared for it.
  ++pdev->nPagesStarted;
  pdev->dwFlags |= PDEVF_PAGEOPEN;
  pdev->dwFlags &= ~PDEVF_RESUMED;

  int ok = 1;
  switch (Layout(pdev)) {
    case LAYOUT_NUP:
    case LAYOUT_GRID:
      // N-up and grid pages begin logical page 0 and clip to the page.
      ok = StartLogicalPage(pdev, 0) && xl_SetClipToPage(pdev) == 0;
      break;
    case LAYOUT_REPEAT:
    case LAYOUT_POSTER: {
      // Repeat and poster pages are stored, then placed by the sheet side and the page count.
      ok = StartStoredPage(pdev, 0);
      PAGELAYOUT layout;
      FillPageLayout(pdev, &layout, pdev->wSheetSide, 0);
      ComputePagePlacement(&pdev->placement, layout, pdev->nPagesStarted, pdev->wSheetSide);
      break;
    }
    case LAYOUT_BOOKLET:
      ++pdev->nBookletPages;
      // Booklet page n (the 1-based count) is stored at index n - 1.
      ok = StoreBookletPage(pdev, pdev->nBookletPages - 1) && StartStoredPage(pdev, DWORD(pdev->nBookletPages - 1));
      break;
    default:
      break;
  }
  // A write failure anywhere during set-up also fails the call and marks the job as failed.
  if (!ok || PdevWriteFailed(pdev)) return fail();
  return TRUE;
}

BOOL DrvSendPage(SURFOBJ* pso) {
  PDEV* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (PdevWriteFailed(pdev)) return FALSE;
  // The page's last queued image bands belong to it.
  if (!FlushPendingGraphics(pdev)) return FALSE;
  if (xl_TimingComment(pdev, "EndPage(Log)") != 0) return FALSE;
  // The sheet ends only when the next page would start a new one. Only then is the sheet finished
  // and, for any dmDuplex other than simplex, the side counter advanced.
  if (IsNewSheet(pdev, pdev->nPagesStarted + 1)) {
    if (!FinishSheet(pdev)) return FALSE;
    if (pdev->dmJob.dm.dmDuplex != kSimplex) ++pdev->wSheetSide;
  }
  // Returns FALSE if a write failed while the page was being ended.
  pdev->dwFlags &= ~PDEVF_PAGEOPEN;
  return !PdevWriteFailed(pdev);
}
