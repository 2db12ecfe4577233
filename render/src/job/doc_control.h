// Document and page control: the job stream opened at the first page and
// closed at the end of the document, the sheets started and ended with their
// media, tray, duplex and colour attributes, and the page and side counters.
#pragma once

#include "render/pdev.h"

// Colour decisions of a page (lColorDecision).
inline constexpr LONG COLOR_UNDECIDED = -999;
inline constexpr LONG COLOR_AUTOMATIC = -1;

// Layouts (ITEMID 341).
inline constexpr WORD LAYOUT_NUP = 0;
inline constexpr WORD LAYOUT_GRID = 1;
inline constexpr WORD LAYOUT_REPEAT = 2;
inline constexpr WORD LAYOUT_POSTER = 3;
inline constexpr WORD LAYOUT_BOOKLET = 4;

// Restores the graphics-state cache to its page-start values, clip and text
// state included; the saved clip path is freed.
void ResetPageGState(PDEV* pdev);
// The text part of the cache back to its page-start values.
void ResetFontState(PDEV* pdev);

// 1 / 0.
int OpenJobStream(PDEV* pdev);
int CloseJobStream(PDEV* pdev);
int EmitBeginPage(PDEV* pdev);
int EmitEndPage(PDEV* pdev);
int EmitBeginBannerPage(PDEV* pdev);
int EmitEndBannerPage(PDEV* pdev);
int EmitBeginBookletPage(PDEV* pdev, int side, LONG colorMode, LONG sheetIndex);
int FinishSheet(PDEV* pdev);
int EnsurePageOpen(PDEV* pdev);
int UpdateColorMode(PDEV* pdev, BOOL reset);
LONG GetPageColorMode(PDEV* pdev);

// Logical pages on one sheet (both sides counted in duplex).
LONG LogicalPagesPerSheet(PDEV* pdev);
// The PCL XL value the model gives for the item's current value in the tray
// (0x8002) or bin (0x8003) section, or -1.
LONG MapItemToXlCode(PDEV* pdev, ITEMID item, WORD section);
// The same for a tray or bin code itself.
LONG ModelXlCode(PDEV* pdev, WORD section, WORD id);
// The MediaSize value of a paper record, 0 for any other record; 81: the
// size has none.
WORD GetPaperXlCode(const MODELREC* record);
inline constexpr WORD PAPER_NO_XL_SIZE = 81;
