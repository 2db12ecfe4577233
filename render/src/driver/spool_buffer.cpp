// The 4096-byte output buffer in front of the spooler. A failed or short
// write marks the job failed for good: nothing is written after a gap.
#include <cstring>

#include "render/pdev.h"
#include "win/winspool.h"

namespace {

// Bytes more than this are written straight through rather than buffered.
constexpr DWORD kDirectThreshold = 1024;

bool SendToSpooler(PDEV* pdev, const BYTE* bytes, DWORD count) {
  DWORD written = 0;
  if (!WritePrinter(pdev->hPrinter, const_cast<BYTE*>(bytes), count, &written) ||
      written != count) {
    PdevSetWriteFailed(pdev);
    return false;
  }
  return true;
}

}  // namespace

void ResetSpoolBuffer(PDEV* pdev) {
  pdev->spool.cbCapacity = SPOOLBUF_CAPACITY;
  pdev->spool.cbUsed = 0;
  pdev->spool.pWrite = pdev->spool.data;
}

BOOL FlushSpool(PDEV* pdev) {
  SPOOLBUF& buf = pdev->spool;
  if (buf.cbUsed == 0 || PdevWriteFailed(pdev)) {
    ResetSpoolBuffer(pdev);
    return TRUE;
  }
  bool sent = SendToSpooler(pdev, buf.data, buf.cbUsed);
  ResetSpoolBuffer(pdev);
  return sent ? TRUE : FALSE;
}

BOOL WriteSpool(PDEV* pdev, const void* bytes, DWORD count) {
  if (PdevWriteFailed(pdev)) return FALSE;
  SPOOLBUF& buf = pdev->spool;
  const BYTE* p = static_cast<const BYTE*>(bytes);
  if (count > buf.cbCapacity - buf.cbUsed) {
    if (!FlushSpool(pdev)) return FALSE;
    while (count > kDirectThreshold) {
      DWORD piece = count < buf.cbCapacity ? count : buf.cbCapacity;
      if (!SendToSpooler(pdev, p, piece)) return FALSE;
      p += piece;
      count -= piece;
    }
  }
  if (count) {
    std::memcpy(buf.pWrite, p, count);
    buf.pWrite += count;
    buf.cbUsed += count;
  }
  return TRUE;
}
