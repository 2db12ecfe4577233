// The graphics-state cache of the current page. The clip part is per PDEV
// (a reset does not carry it); the rest is the state the stream encoder
// keeps current and skips when asked again. The encoder owns the members
// after the clip part and their page-start values.
#pragma once

#include "win/base.h"
#include "win/ddi.h"

struct GSCLIP {
  LONG kind;  // 3: undetermined
  RECTL rect;
  BYTE* pSavedPath;  // heap copy of the saved clip path, or null
  DWORD cbSavedPath;
  DWORD cSavedPoints;
};

struct GSCACHE {
  GSCLIP clip;
  // The encoder's cached state follows; it is plain data, copied as a whole.
  BYTE state[1536];
};
