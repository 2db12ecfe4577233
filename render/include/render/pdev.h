// The PDEV: the per-device-context state of one job. It is allocated
// zero-filled from a private heap, and everything it owns comes from that
// heap and dies with it. GDI calls one PDEV from one thread at a time.
#pragma once

#include <cstring>
#include <tuple>

#include "model/drvdevmode.h"
#include "model/items.h"
#include "model/printerdata.h"
#include "render/gscache.h"
#include "render/paper.h"
#include "render/spool.h"
#include "render/temp_spool.h"
#include "win/base.h"
#include "win/ddi.h"
#include "win/errors.h"

struct MODELFILE;
struct MODELDB;

// "ZRTD" as the four bytes of a little-endian u32.
inline constexpr DWORD PDEV_SIGNATURE = 0x4454525A;
inline constexpr int PDEV_NAME_CHARS = 260;

// dwFlags bits.
inline constexpr DWORD PDEVF_DOCSTARTED = 0x00000001;
inline constexpr DWORD PDEVF_WRITEFAILED = 0x00000002;  // sticky for the whole job
inline constexpr DWORD PDEVF_SESSIONOPEN = 0x00000004;
inline constexpr DWORD PDEVF_PAGEOPEN = 0x00000008;
inline constexpr DWORD PDEVF_RESUMED = 0x00000010;

// The bands of one image that GDI sends in successive blits, merged into
// one queued batch (image code). Kinds of the last call: 0 DrvStretchBlt,
// 1 DrvCopyBits, 2 DrvBitBlt, 4 DrvStretchBltROP, 3 any other drawing.
struct BANDMERGE {
  LONG lastKind;
  LONG lastWidth;
  LONG lastHeight;
  LONG format;
  LONG firstWidth;
  LONG firstHeight;
  LONG bActive;
};

// Device-font selection carried over a reset (device-font code).
struct DEVFONTSELECT {
  LONG iSelected;
  LONG iSymbolSet;
};

// Downloaded fonts (text code): list head, count and memory budget.
struct DLFONTLIST {
  void* pHead;
  DWORD cFonts;
  DWORD cbBudget;
  DWORD cbTotal;
};

// The TrueType faces the text code has read in this document: what was read
// of each file and each glyph's outline check, so that a face is read and
// a glyph checked once a document (global memory, carried over a reset as
// it stands), and the number of glyph checks made.
struct FACECHECKLIST {
  void* pHead;
  DWORD cGlyphChecks;
};

// The name the text code last gave a downloaded font, with all it was made
// from: the code page, the font kind, the face name, the face's bold and
// italic selection and the engine's simulations and, for glyph bitmaps,
// size, angle and width. A batch with the same inputs takes the name and
// symbol set as they stand instead of converting the face name again.
// Face names of TEXTNAME_FACE_CHARS or more characters are not kept.
inline constexpr int TEXTNAME_FACE_CHARS = 96;
struct TEXTNAMECACHE {
  BOOL bValid;
  UINT codePage;
  BYTE jKind;
  WORD fsSelection;
  FLONG flSimulations;
  DWORD sizeBits;
  DWORD widthBits;
  WORD wAngle;
  WCHAR wszFace[TEXTNAME_FACE_CHARS];
  CHAR szName[GS_FONTNAME_MAX];
  WORD wSymbolSet;
};

// Where the current logical page sits on the sheet (imposition code): the
// page origin in points, its scale and its rotation (0, 90, 180 or 270).
struct PLACEMENT {
  FLOAT x;
  FLOAT y;
  FLOAT scaleX;
  FLOAT scaleY;
  SHORT rotation;
};

struct PAGELAYOUT;

// The document in progress: everything a PDEV holds for the job rather than
// for its device context. A reset in the middle of a document hands this
// part of the old PDEV to the new one whole (MoveDocument), so a member
// added here is carried over without a list that could forget it; what
// the device context builds for itself (settings, paper, model, fonts of
// the model, colour objects, blit state) stays in PDEV. Members that point
// into the PDEV's heap are moved into the new PDEV's heap with the rest.
struct DOCUMENTSTATE {
  DWORD dwFlags;
  // The write that failed the job (PDEVF_WRITEFAILED) found the disk full:
  // the end of the job says so rather than only that it failed.
  BOOL bDiskFull;
  LONG nPagesStarted;
  SHORT wLayoutOrientation;
  LPWSTR pwszDocName;  // heap
  WCHAR wszPortName[PDEV_NAME_CHARS];
  WCHAR wszPrinterName[PDEV_NAME_CHARS];
  DWORD dwJobId;
  DWORD dwSessionTick;
  // The printer's graphics state; its clip part belongs to the device
  // context and stays with it.
  GSCACHE gs;
  DEVFONTSELECT devFontSelect;
  // The fonts the printer holds for this job.
  DLFONTLIST dlFonts;
  FACECHECKLIST faceChecks;
  PAPERINFO separatorPaper;
  PAGELAYOUT* pPageLayouts;  // heap
  DWORD cPageLayouts;
  LONG nBookletPages;
  LONG lPageColor;
  LONG lColorDecision;
  // Direct drawing (escape code).
  BOOL bDirectEnabled;
  WORD wPacketId;
  WORD wCurrentPacket;
  DWORD cbPacketTotal;
  DWORD cbPacketReceived;
  BOOL bDirectMode;
  WORD wDirectSubMode;
  void* pDirectPacket;  // the JPEG packet being received, global memory
  REORDERSTATE reorder;  // its page table: heap
  PAGESTORE pageStore;   // its page table: heap
  HANDLE hWendleJob;
};

// Every member of the document that points into the PDEV's heap.
inline auto DocumentHeapBlocks(DOCUMENTSTATE& doc) {
  return std::tie(doc.pwszDocName, doc.pPageLayouts, doc.reorder.pEntries, doc.pageStore.pEntries);
}

// The signature comes first, so that a pointer to anything else is told
// apart before more of it is read.
struct PDEVSIGNATURE {
  DWORD dwSignature;
};

struct PDEV : PDEVSIGNATURE, DOCUMENTSTATE {
  DRVDEVMODE dmJob;
  PRINTERDATA* pPrinterData;
  HANDLE hDriverModule;
  HANDLE hHeap;
  HANDLE hPrinter;
  ULONG ulLogPixels;
  DWORD dwCopyCount;
  HDEV hdev;
  HSURF hsurf;
  HPALETTE hpal;
  PAPERINFO formPaper;
  PAPERINFO sheetPaper;
  WORD wSheetSide;
  SPOOLBUF spool;
  MODELFILE* pModelFile;
  MODELFILE* pLinkedModelFile;
  void* pDevFonts;
  DWORD cDevFonts;
  void* pFontSubTable;
  void* pDevFontRecs;
  void* pDevFontMap;  // DEVFONTCOVER table substituted text is checked against; null: the built-in one
  WORD cDevFontRecs;
  BANDMERGE* pBandMerge;
  LONG bMergeThisBlit;
  BYTE bandState[64];  // blit code's band state, cleared by a reset
  DWORD bStampDrawing;
  // Set while font operators are written that must reach the printer ahead
  // of the pages being recorded (fonts kept for the whole job).
  BOOL bFontsAhead;
  // Dropped with the text state (ResetFontState) and with the downloaded
  // fonts.
  TEXTNAMECACHE textName;
  PLACEMENT placement;
  // Colour objects (colour-matching code).
  void* pColorMatch;
  void* pImageColorMatch;
  void* pTextMatrix;
  void* pTextGray;
  void* pGraphicsMatrix;
  void* pGraphicsGray;
  void* pImageMatrix;
  void* pImageQueue;
  void* pImageAdjustLib;  // the image-adjustment library while the PDEV lives
  HANDLE hImageAdjust;
  LONG bImageAdjustUsable;
  LONG bGrayBrushCompatible;
  DWORD dwSignatureEnd;
};
using PPDEV = PDEV*;

bool IsValidPdev(const PDEV* pdev);
// The PDEV behind a surface object (its dhpdev), or null when invalid.
PDEV* PdevFromSurface(SURFOBJ* pso);
void FreePdevResources(PDEV* pdev);
BOOL LoadPdevSettings(PDEV* pdev, const DEVMODEW* pdmApp, LPCWSTR deviceName,
                      const DEVMODEW* pdmPrinter);
BOOL FillGdiInfo(PDEV* pdev, ULONG cjCaps, ULONG* pdevcaps);
BOOL FillDevInfo(PDEV* pdev, ULONG cjDevInfo, DEVINFO* pdi);
// A decimal string of digits only; false (and *value untouched) otherwise.
bool ParseModelStringNumber(LPCWSTR text, LONG* value);

// Heap memory of the PDEV, zero-filled.
void* PdevAlloc(PDEV* pdev, SIZE_T bytes);
void PdevFree(PDEV* pdev, void* block);

// A MODELDB view over the PDEV's two model files, valid while they stay
// open (no allocation).
MODELDB* PdevModel(PDEV* pdev);

// Settings by ITEMID over dmJob and pPrinterData.
DWORD PdevGetItemFlag(PDEV* pdev, ITEMID id);
WORD PdevGetItemValue(PDEV* pdev, ITEMID id);
LPCWSTR PdevGetItemString(PDEV* pdev, ITEMID id);
WORD PdevGetItem16(PDEV* pdev, ITEMID id);
DWORD PdevGetItem32(PDEV* pdev, ITEMID id);
WORD PdevSetItemShort(DRVDEVMODE* owner, ITEMID id, SHORT value);
WORD PdevSetItemWord(DRVDEVMODE* owner, ITEMID id, WORD value);

// Accessors.
PRINTERDATA* PdevPrinterData(PDEV* pdev);
DRVDEVMODE* PdevDevmode(PDEV* pdev);
HANDLE PdevHeap(PDEV* pdev);
LPCWSTR PdevDocName(PDEV* pdev);
DWORD PdevJobId(PDEV* pdev);
HANDLE PdevPrinter(PDEV* pdev);
LPCWSTR PdevPortName(PDEV* pdev);
LPCWSTR PdevPrinterName(PDEV* pdev);
HANDLE PdevMonitorJob(PDEV* pdev);
void PdevSetMonitorJob(PDEV* pdev, HANDLE job);
inline bool PdevWriteFailed(const PDEV* pdev) { return (pdev->dwFlags & PDEVF_WRITEFAILED) != 0; }
// Marks the job failed for good, just after the write that failed (whose
// last error tells a full disk).
void PdevSetWriteFailed(PDEV* pdev);
// WriteOutput's common case, inline for the encoder's one write per
// operator: while no page is being stored or reordered and the job has not
// failed, bytes that fit the output buffer's free room are copied straight
// in. Answers false, having done nothing, when WriteOutput must take them.
inline bool BufferOutput(PDEV* pdev, const void* bytes, DWORD count) {
  SPOOLBUF& buf = pdev->spool;
  if (PdevWriteFailed(pdev) || (pdev->pageStore.pFile && pdev->pageStore.bActive) ||
      pdev->reorder.pFile || count > buf.cbCapacity - buf.cbUsed) {
    return false;
  }
  if (count == 0) return true;
  std::memcpy(buf.pWrite, bytes, count);
  buf.pWrite += count;
  buf.cbUsed += count;
  return true;
}
// Hands bytes to the stream (the encoder's raw-byte writer): 0 or -1.
int PdevWriteBytes(PDEV* pdev, const void* bytes, DWORD count);
