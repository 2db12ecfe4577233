// ExtEscape and Escape: an application's escape goes to the driver's
// DrvEscape with the device surface, its answer coming back as it stands.
#include "dc_internal.h"
#include "driver_loader.h"
#include "gdi/dc_escape.h"
#include "gdi/engine.h"
#include "kernel/last_error.h"
#include "win/errors.h"

using gdi::detail::Dc;
using gdi::detail::FindDc;
using gdi::detail::LockedSurface;

int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return 0;
  if (cjInput < 0 || cjOutput < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto escape = dc->driver->Get<PFN_DrvEscape>(INDEX_DrvEscape);
  if (escape == nullptr) return 0;  // the driver answers no escape
  LockedSurface surface(dc->pdev);
  return static_cast<int>(escape(surface.get(), ULONG(iEscape), ULONG(cjInput),
                                 const_cast<char*>(lpInData), ULONG(cjOutput), lpOutData));
}

int Escape(HDC hdc, int iEscape, int cjIn, LPCSTR pvIn, LPVOID pvOut) {
  // The old call has no output size. The one escape of it with an output
  // of a known size is the copy count; every other escape gets none.
  int cjOut = iEscape == ESCAPE_SETCOPYCOUNT && pvOut != nullptr ? int(sizeof(int)) : 0;
  return ExtEscape(hdc, iEscape, cjIn, pvIn, cjOut, static_cast<LPSTR>(pvOut));
}
