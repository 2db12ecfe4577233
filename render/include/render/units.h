// The internal length unit (1/18432 inch) and its conversions. Every product
// is taken in 64 bits: a length of A4 (297 mm) times 18432 no longer fits
// 32 bits.
#pragma once

#include "win/base.h"

inline constexpr DWORD UNITS_PER_INCH = 18432;
inline constexpr DWORD MICROMETRES_PER_INCH = 25400;

DWORD UnitsToPixels(DWORD units, DWORD resolution);
DWORD MicrometresToUnits(DWORD micrometres);
DWORD UnitsToMicrometres(DWORD units);
// 0.1 mm to units, and back to the nearest 0.1 mm: the unit the DEVMODE
// carries a paper's size in.
DWORD TenthsMmToUnits(DWORD tenths);
DWORD UnitsToTenthsMm(DWORD units);
ULONG HalftoneSizeForResolution(ULONG xResolution, ULONG yResolution, BOOL smaller);
