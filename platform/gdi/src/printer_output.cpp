#include "engine_faults.h"
#include "gdi/engine.h"
#include "kernel/last_error.h"
#include "win/errors.h"

// The spooler's write; resolved when the spooler library is linked in.
BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten)
    __attribute__((weak));

BOOL EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (pcWritten) *pcWritten = 0;
  if (gdi::detail::TakeFault(gdi::EngFault::kWritePrinter)) return FALSE;
  if (WritePrinter == nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return WritePrinter(hPrinter, pBuf, cbBuf, pcWritten);
}

ULONG EngGetLastError() { return GetLastError(); }
void EngSetLastError(ULONG iError) { SetLastError(iError); }
