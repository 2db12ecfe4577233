// Raster patterns selected for the brush or the pen with a cache key that
// holds everything that changes the pattern's output: the colour space,
// palette and data the definition emitters compare, and the mapping, depth,
// source size, destination size, origin and data length besides.
#pragma once

#include "pclxl/pclxl_operators.h"

// 0, or -1 when the output failed. Nothing is written when the same pattern
// is the current source.
int xl_SelectBrushPattern(PDEV* pdev, const XLPATTERN* pattern);
int xl_SelectPenPattern(PDEV* pdev, const XLPATTERN* pattern);
