// Document and page control: the least the PDEV, the byte router and the
// reorder file need. The document code replaces these bodies with the full
// ones (job header, session and data source, BeginPage and EndPage, banners,
// booklets, the document monitor) and keeps what they do here.
#include "doc_control.h"
#include "kernel/last_error.h"
#include "render/driver.h"

namespace {

constexpr WORD kSimplex = 1;

BOOL CopyDocName(PDEV* pdev, LPCWSTR name) {
  PdevFree(pdev, pdev->pwszDocName);
  pdev->pwszDocName = nullptr;
  if (name == nullptr) return TRUE;
  SIZE_T chars = 0;
  while (name[chars]) ++chars;
  auto* copy = static_cast<LPWSTR>(PdevAlloc(pdev, (chars + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return FALSE;
  for (SIZE_T i = 0; i < chars; ++i) copy[i] = name[i];
  pdev->pwszDocName = copy;
  return TRUE;
}

}  // namespace

// STUB (document code): page-start values of the encoder's cache.
void ResetPageGState(PDEV* pdev) { pdev->gs.clip.kind = 3; }

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  PDEV* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(pdev->dwFlags & PDEVF_RESUMED)) {
    pdev->dwFlags &= ~(PDEVF_SESSIONOPEN | PDEVF_PAGEOPEN);
    pdev->nPagesStarted = 0;
    pdev->wSheetSide = 1;
    if (!CopyDocName(pdev, pwszDocName)) return FALSE;
    pdev->dwJobId = dwJobId;
  }
  pdev->dwFlags |= PDEVF_DOCSTARTED;
  return TRUE;
}

BOOL DrvStartPage(SURFOBJ* pso) {
  PDEV* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (PdevWriteFailed(pdev)) return FALSE;
  if (pdev->dwFlags & PDEVF_PAGEOPEN) return TRUE;
  pdev->dwFlags &= ~PDEVF_RESUMED;
  if (!(pdev->dwFlags & PDEVF_SESSIONOPEN)) {
    // STUB (document code): the job header, session and data source go here,
    // into the reorder file when there is one.
    if (!OpenReorderSpool(pdev)) {
      PdevSetWriteFailed(pdev);
      return FALSE;
    }
    pdev->dwFlags |= PDEVF_SESSIONOPEN;
  }
  ++pdev->nPagesStarted;
  // STUB (document code): sides follow the sheet counter and the imposition.
  bool duplex = pdev->dmJob.dm.dmDuplex != kSimplex;
  BOOL backSide = duplex && (pdev->nPagesStarted % 2) == 0;
  if (!RecordReorderPage(pdev, backSide)) {
    PdevSetWriteFailed(pdev);
    return FALSE;
  }
  ResetPageGState(pdev);
  pdev->dwFlags |= PDEVF_PAGEOPEN;
  return TRUE;
}

BOOL DrvSendPage(SURFOBJ* pso) {
  PDEV* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pdev->dwFlags &= ~PDEVF_PAGEOPEN;
  return !PdevWriteFailed(pdev);
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) {
  PDEV* pdev = PdevFromSurface(pso);
  if (pdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (fl & ED_ABORTDOC) {
    CloseReorderSpool(pdev);
  } else {
    ReplayReorderedPages(pdev);
    // STUB (document code): session end and job trailer go here.
  }
  FlushSpool(pdev);
  CloseReorderSpool(pdev);
  pdev->dwFlags &= ~(PDEVF_DOCSTARTED | PDEVF_SESSIONOPEN | PDEVF_RESUMED | PDEVF_PAGEOPEN);
  // A job whose output failed anywhere is reported failed, never printed.
  if (PdevWriteFailed(pdev)) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  return TRUE;
}
