// Least bodies of the hooks in renderer_hooks.h and driver_state.h that
// still wait for their own code (the document monitor's are in job/, the
// colour objects' in colour/), and the device-font hooks, which hand over
// to fonts/.
#include "driver/driver_state.h"
#include "driver/renderer_hooks.h"
#include "fonts/device_fonts.h"

BOOL EnableDeviceFonts() { return CreateDriverGlyphSet() == 1; }
void DisableDeviceFonts() { FreeDriverGlyphSets(); }

void BuildDeviceFonts(PDEV* pdev) { BuildDeviceFontList(pdev); }

void FreeDeviceFonts(PDEV* pdev) {
  FreeDeviceFontList(pdev);
  pdev->pDevFonts = nullptr;
  pdev->cDevFonts = 0;
}

// The table is loaded when the text path first asks for a substitute, so a
// model without substitution pairs costs nothing at enable.
bool LoadPdevFontSubstitution(PDEV* pdev) {
  pdev->pFontSubTable = nullptr;
  return true;
}

void FreePdevFontSubstitution(PDEV* pdev) {
  FreeFontSubstitutionTable(static_cast<FONTSUBTABLE*>(pdev->pFontSubTable));
  pdev->pFontSubTable = nullptr;
}
