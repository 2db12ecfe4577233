// The byte router: every byte of the job goes to the page being stored, else
// to the reorder file once it holds a page, else to the output buffer. The
// bytes before the first page (the PJL header with the job's passwords, the
// session's opening) never reach a temp file: they go out once, first, as
// they would at the replay. So do fonts the job keeps while its pages are
// recorded: whatever order the pages come back in, each font is on the
// printer before the first page that uses it. The common case (straight
// into the output buffer's free room) is BufferOutput, inline in pdev.h so
// the encoder can take it without the call.
#include "render/pdev.h"

LONG WriteOutput(PDEV* pdev, const void* bytes, DWORD count) {
  if (BufferOutput(pdev, bytes, count)) return static_cast<LONG>(count);
  if (PdevWriteFailed(pdev)) return -1;
  TEMPSPOOL* file = nullptr;
  ULONGLONG* offset = nullptr;
  if (pdev->bFontsAhead) {
    // Straight to the output buffer, ahead of every recorded page.
  } else if (pdev->pageStore.pFile && pdev->pageStore.bActive) {
    file = pdev->pageStore.pFile;
    offset = &pdev->pageStore.ullOffset;
  } else if (pdev->reorder.pFile && pdev->reorder.cEntries > 0) {
    file = pdev->reorder.pFile;
    offset = &pdev->reorder.ullOffset;
  }
  if (file == nullptr) return WriteSpool(pdev, bytes, count) ? static_cast<LONG>(count) : -1;
  if (count == 0) return 0;
  if (WriteTempSpool(file, *offset, bytes, count) != static_cast<LONG>(count)) {
    // The user gave up on the disk: what was recorded is lost, so the job
    // must end as failed rather than go on with a hole.
    CloseReorderSpool(pdev);
    PdevSetWriteFailed(pdev);
    return -1;
  }
  *offset += count;
  return static_cast<LONG>(count);
}
