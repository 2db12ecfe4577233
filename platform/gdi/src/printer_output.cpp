/*
 * Passes engine output and last-error calls through to the spooler's WritePrinter and the thread's
 * last error, with a test fault able to fail the write.
 */
#include "engine_faults.h"
#include "gdi/engine.h"
#include "kernel/last_error.h"
#include "win/errors.h"
#include "win/winspool.h"

BOOL EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  // Zeroed first, so a write failed by an injected fault reports nothing written.
  if (pcWritten) *pcWritten = 0;
  if (gdi::detail::TakeFault(gdi::EngFault::kWritePrinter)) return FALSE;
  return WritePrinter(hPrinter, pBuf, cbBuf, pcWritten);
}

ULONG EngGetLastError() { return GetLastError(); }
void EngSetLastError(ULONG iError) { SetLastError(iError); }
