// The two papers of a job: the document's paper (turned for landscape) and
// the output sheet (never turned), each with its size and imageable area in
// the internal unit of 1/18432 inch, and the model paper record where the
// model describes it.
#pragma once

#include "win/base.h"

struct MODELDB;
struct MODELREC;
struct PDEV;

inline constexpr int PAPER_NAME_CHARS = 48;

struct PAPERINFO {
  WCHAR wszFormName[PAPER_NAME_CHARS];
  // Imageable area, from the paper's top-left corner.
  DWORD ulLeft;
  DWORD ulTop;
  DWORD ulRight;
  DWORD ulBottom;
  DWORD ulWidth;
  DWORD ulLength;
  DWORD bRotated;  // 1 after the landscape swap
  MODELREC* pPaperRecord;  // owned paper record (type 10), or null
};

// Paper records the paper set-up reads specially.
inline constexpr WORD PAPER_CUSTOM_FIRST = 262;  // custom size 1: the allowed custom range
inline constexpr WORD PAPER_CUSTOM_LAST = 266;
inline constexpr WORD PAPER_SAME_AS_DOCUMENT = 267;  // output size: as the document
inline constexpr WORD PAPER_A4 = 9;

// Answers of GetSpoolerFormRect.
inline constexpr int FORMRECT_FOUND = 1;
inline constexpr int FORMRECT_NONE = 2;
inline constexpr int FORMRECT_FAILED = 3;
inline constexpr int FORMRECT_BAD_ARGUMENT = 10;

// A spooler form in 0.1 mm. Held in 32 bits: forms larger than 6553.5 mm
// exist (banner forms) and must not wrap.
struct FORMRECT {
  DWORD width;
  DWORD length;
  DWORD left;
  DWORD top;
  DWORD right;
  DWORD bottom;
};

// Margin pairs of a paper record in 0.1 mm: (left, top) and the distances
// of the right and bottom edges of the imageable area from the paper's
// right and bottom edges.
struct PAPERMARGINS {
  WORD left;
  WORD top;
  WORD right;
  WORD bottom;
};

BOOL SetupPaper(PDEV* pdev);
// The device surface in pixels, from (0, 0): the form paper's imageable
// area, or the whole paper when the page is printed whole (item 432).
RECTL PageSurfaceRect(PDEV* pdev);
BOOL SetupFormPaper(PDEV* pdev, PAPERINFO* paper);
BOOL SetupSheetPaper(PDEV* pdev, PAPERINFO* sheet, const PAPERINFO* form);
void RotatePaperLandscape(PDEV* pdev, PAPERINFO* paper);
BOOL MarginsFromRecord(PAPERINFO* paper, const MODELREC* record, DWORD width, DWORD length);
BOOL CustomRecordMargins(PAPERMARGINS* margins, PDEV* pdev);
BOOL FillPaperFromRecord(const MODELREC* record, PAPERINFO* paper);
BOOL DefaultModelPaper(PDEV* pdev, PAPERINFO* paper);
WORD FindPaperRecordByName(MODELDB* model, LPCWSTR name, MODELREC** record);
WORD FindPaperRecordBySize(MODELDB* model, DWORD width, DWORD length, MODELREC** record);
WORD ReadDefaultPaperRecord(MODELDB* model, MODELREC** record);
bool IsPaperRange(const MODELREC* record);
bool FitsPaperRange(const MODELREC* record, DWORD width, DWORD length);
// True when a custom size (0.1 mm, as the DEVMODE gives it) lies outside the
// range of the model's custom size 1. Such a size prints on A4. A model
// without custom sizes has no range to be outside of.
bool IsOutsideCustomRange(MODELDB* model, LONG width, LONG length);
int GetSpoolerFormRect(HANDLE printer, LPCWSTR formName, DWORD index, FORMRECT* rect,
                       MODELDB* model);
bool IsSameTray(PDEV* pdevNew, PDEV* pdevOld);
bool IsSameSheet(PDEV* pdevNew, PDEV* pdevOld);

// Frees the record a paper owns.
void ReleasePaperRecord(PAPERINFO* paper);
