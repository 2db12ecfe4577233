// The document entry points and the job stream: PJL header, PCL XL session
// and data source at the first page; session end, UEL and trailer at the end
// of the document.
#include "job/doc_control.h"
#include "colour/colour_match.h"
#include "layout/imposition_hooks.h"
#include "kernel/last_error.h"
#include "pclxl/pclxl_operators.h"
#include "job/pjl_header.h"
#include "render/driver.h"
#include "driver/renderer_hooks.h"

namespace {

BOOL CopyDocName(PDEV* pdev, LPCWSTR name) {
  SIZE_T chars = 0;
  while (name[chars]) ++chars;
  auto* copy = static_cast<LPWSTR>(PdevAlloc(pdev, (chars + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return FALSE;
  for (SIZE_T i = 0; i < chars; ++i) copy[i] = name[i];
  PdevFree(pdev, pdev->pwszDocName);
  pdev->pwszDocName = copy;
  return TRUE;
}

// What a document leaves behind, on every way out of it.
void EndDocumentState(PDEV* pdev) {
  ClosePageStore(pdev);
  CloseReorderSpool(pdev);
  FreeColorObjects(pdev);
  pdev->dwFlags &= ~(PDEVF_DOCSTARTED | PDEVF_SESSIONOPEN | PDEVF_RESUMED | PDEVF_PAGEOPEN);
}

}  // namespace

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  PDEV* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pdev->dwFlags |= PDEVF_DOCSTARTED;
  if (!(pdev->dwFlags & PDEVF_RESUMED)) {
    pdev->nPagesStarted = 0;
    pdev->wSheetSide = 1;
    pdev->dwFlags &= ~(PDEVF_SESSIONOPEN | PDEVF_PAGEOPEN);
    if (pwszDocName != nullptr && !CopyDocName(pdev, pwszDocName)) return FALSE;
  }
  pdev->dwJobId = dwJobId;
  return TRUE;
}

int OpenJobStream(PDEV* pdev) {
  if (!OpenReorderSpool(pdev)) return 0;
  if (!SetupColorMatching(pdev)) return 0;
  if (WriteJobHeader(pdev) != 0) return 0;
  BYTE errorReport = PdevGetItemValue(pdev, 1031) ? 3 : 0;
  if (xl_BeginSession(pdev, PdevGetItemValue(pdev, 20), PdevGetItemValue(pdev, 21), xl::eInch,
                      errorReport) != 0 ||
      xl_OpenDataSource(pdev, 0, xl::eBinaryLowByteFirst) != 0 ||
      xl_TimingComment(pdev, nullptr) != 0) {
    return 0;
  }
  return !PdevWriteFailed(pdev);
}

int CloseJobStream(PDEV* pdev) {
  // No text is drawn after the pages: the faces read for them may go.
  ResetFaceChecks(pdev);
  // Fonts kept for the job are removed after the replayed pages, which may
  // use any of them.
  if (!ReplayReorderedPages(pdev)) return 0;
  RemoveDownloadedFonts(pdev);
  // A job without its session end, UEL or trailer leaves the printer inside
  // the stream: any of them missing fails the job.
  bool ended = xl_CloseDataSource(pdev) == 0 && xl_TimingComment(pdev, "EndSession") == 0 &&
               xl_EndSession(pdev) == 0 && WriteJobUel(pdev) == 0 && WriteJobTrailer(pdev) == 0;
  CloseReorderSpool(pdev);
  FreeColorObjects(pdev);
  return ended && !PdevWriteFailed(pdev);
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  PDEV* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BOOL closed = TRUE;
  if (pdev->dwFlags & PDEVF_SESSIONOPEN) {
    if (!IsNewSheet(pdev, pdev->nPagesStarted + 1)) closed = FinishSheet(pdev);
    if (closed) {
      if (PdevGetItemValue(pdev, 341) == LAYOUT_BOOKLET) PrintBookletSheets(pdev);
      PrintLogSheet(pdev, FALSE);
      closed = CloseJobStream(pdev);
    }
  } else if (pdev->reorder.pFile != nullptr && !(fl & ED_ABORTDOC)) {
    // Recorded bytes without a session still belong to the job.
    closed = ReplayReorderedPages(pdev);
  }
  if (closed) FlushSpool(pdev);
  // A job whose output failed anywhere, or that was aborted, is never handed
  // on to be printed: its monitor session is only released.
  bool failed = PdevWriteFailed(pdev) || !closed;
  if (pdev->hWendleJob != nullptr) {
    if (failed || (fl & ED_ABORTDOC)) {
      ReleaseMonitorJob(pdev);
    } else {
      RunMonitorJob(pdev);
    }
    pdev->hWendleJob = nullptr;
  }
  EndDocumentState(pdev);
  if (failed) {
    SetLastError(pdev->bDiskFull ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}
