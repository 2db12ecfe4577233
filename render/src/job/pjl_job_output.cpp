// The PJL texts of a job, built into heap buffers and written to its stream.
#include "job/pjl_header.h"
#include "render/pdev.h"
#include "win/memory.h"

namespace {

// Builds a text with `build` into a fresh buffer of `size` bytes and writes
// it. A buffer that cannot be had fails: a job without its header or its
// end would reach the printer corrupted. The header carries the user's
// credentials, which belong in the job only: the buffer is wiped before it
// is freed.
template <class F>
int WriteBuilt(PDEV* pdev, size_t size, F&& build) {
  char* buffer = static_cast<char*>(PdevAlloc(pdev, size));
  if (buffer == nullptr) return -1;
  size_t length = build(buffer, size);
  int result = PdevWriteBytes(pdev, buffer, DWORD(length));
  SecureZeroMemory(buffer, size);
  PdevFree(pdev, buffer);
  return result;
}

}  // namespace

int WriteJobHeader(PDEV* pdev) {
  JOBIDENTITY id;
  GatherJobIdentity(pdev, &id);
  return WriteBuilt(pdev, GetPjlBufferSize(), [&](char* buffer, size_t size) {
    return WritePjlJobHeader(&pdev->dmJob, pdev->pPrinterData, id.szDocName, id.szUserName,
                             id.szHostName, id.szUserId, id.szJobClientId, buffer, size);
  });
}

int WriteJobUel(PDEV* pdev) {
  return WriteBuilt(pdev, GetUelBufferSize(), [](char* buffer, size_t) { return WriteUel(buffer); });
}

int WriteJobTrailer(PDEV* pdev) {
  return WriteBuilt(pdev, GetPjlBufferSize(), [](char* buffer, size_t size) {
    return WritePjlJobTrailer(buffer, size);
  });
}
