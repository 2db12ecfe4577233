// Where the page code calls on the imposition, the downloaded-font and
// document-monitor code. Each has a body in
// imposition_hooks.cpp that does the least a job of plain pages needs until
// that code stands.
#pragma once

#include "render/pdev.h"

// Imposition (layout/page_layout.h): whether logical page `page` (1-based)
// starts a new side of a sheet; placing a logical page. Here: the log
// sheets; the tiles of the repeat and poster layouts and the sheets of a
// booklet, from the page store.
#include "layout/page_layout.h"

int PrintLogSheet(PDEV* pdev, BOOL atStart);
int PrintStoredTiles(PDEV* pdev);
int PrintRepeatTiles(PDEV* pdev);
int PrintPosterTiles(PDEV* pdev);
int DrawCropMarks(PDEV* pdev);
int PrintBookletSheets(PDEV* pdev);
// A booklet page's layout kept at `index` (0-based) for the booklet
// sheets, and its placement computed; its colour mode noted at its end.
BOOL StoreBookletPage(PDEV* pdev, LONG index);
void NoteBookletPageColor(PDEV* pdev, LONG index);
// The colour mode of a booklet side from its two pages' (-1: no page).
LONG BookletPairColorMode(LONG a, LONG b);

// Downloaded fonts: the list emptied (without a word to the printer) at the
// first page and when the PDEV goes; fonts removed from the printer at a
// sheet's end (unless kept) and at the job's end.
void ResetDownloadedFonts(PDEV* pdev);
int RemoveDownloadedFonts(PDEV* pdev);
// The faces read and glyphs checked in the document forgotten: at the
// first page (with the downloaded fonts), at the job's end and when the
// PDEV goes.
void ResetFaceChecks(PDEV* pdev);

// The document monitor's session of the job: run and released (the job
// identity code, job/job_monitor.cpp).
void RunMonitorJob(PDEV* pdev);
