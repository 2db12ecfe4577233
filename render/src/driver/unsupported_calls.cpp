// Table entries whose work is not built yet answer as the interface does for
// a call the driver does not carry out: FALSE (or null, or the error value)
// with the last error set. An invalid PDEV is refused first, as everywhere.
#include "kernel/last_error.h"
#include "render/driver.h"
#include "render/pdev.h"

namespace {

constexpr LONG FD_ERROR = -1;

bool CheckPdev(DHPDEV dhpdev) {
  if (IsValidPdev(reinterpret_cast<PDEV*>(dhpdev))) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return true;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

}  // namespace

PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR*) {
  CheckPdev(dhpdev);
  return nullptr;
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) {
  CheckPdev(dhpdev);
  return nullptr;
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  CheckPdev(dhpdev);
  return FD_ERROR;
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) {
  CheckPdev(dhpdev);
  return FALSE;
}

