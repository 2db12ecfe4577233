// Least bodies of the hooks in renderer_hooks.h and driver_state.h. Each is
// replaced by its own code (device fonts, font substitution, document
// monitor) as that code is built; the colour objects have theirs in colour/.
#include "driver/driver_state.h"
#include "driver/renderer_hooks.h"

BOOL EnableDeviceFonts() { return TRUE; }
void DisableDeviceFonts() {}

void BuildDeviceFonts(PDEV* pdev) {
  pdev->pDevFonts = nullptr;
  pdev->cDevFonts = 0;
}
void FreeDeviceFonts(PDEV* pdev) {
  pdev->pDevFonts = nullptr;
  pdev->cDevFonts = 0;
}

namespace {
// An empty table: no face is substituted.
struct EMPTYFONTSUBTABLE {
  DWORD cEntries;
};
}  // namespace

bool LoadPdevFontSubstitution(PDEV* pdev) {
  pdev->pFontSubTable = PdevAlloc(pdev, sizeof(EMPTYFONTSUBTABLE));
  return pdev->pFontSubTable != nullptr;
}

void FreePdevFontSubstitution(PDEV* pdev) {
  PdevFree(pdev, pdev->pFontSubTable);
  pdev->pFontSubTable = nullptr;
}

