// Where the page code calls on the imposition, the downloaded-font and
// document-monitor code. Each has a body in
// imposition_hooks.cpp that does the least a job of plain pages needs until
// that code stands.
#pragma once

#include "render/pdev.h"

// Imposition: whether logical page `page` (1-based) starts a new side of a
// sheet; placing a logical page; the log sheets; the tiles of the repeat and
// poster layouts and the sheets of a booklet, from the page store.
BOOL IsNewSheet(PDEV* pdev, LONG page);
int StartLogicalPage(PDEV* pdev);
int PrintLogSheet(PDEV* pdev, BOOL atStart);
int PrintStoredTiles(PDEV* pdev);
int PrintBookletSheets(PDEV* pdev);

// Downloaded fonts: the list emptied at the first page; fonts removed from
// the printer at a sheet's end (unless kept) and at the job's end.
void ResetDownloadedFonts(PDEV* pdev);
int RemoveDownloadedFonts(PDEV* pdev);

// The document monitor's session of the job: run and released (the job
// identity code, job/job_monitor.cpp).
void RunMonitorJob(PDEV* pdev);
