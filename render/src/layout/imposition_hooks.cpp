// Least bodies of the downloaded-font hooks in imposition_hooks.h: no
// downloaded fonts yet.
#include "layout/imposition_hooks.h"

#include "job/doc_control.h"
#include "driver/renderer_hooks.h"

void ResetDownloadedFonts(PDEV*) {}
int RemoveDownloadedFonts(PDEV*) { return 1; }
