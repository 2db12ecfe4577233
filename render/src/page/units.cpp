/*
 * Converts lengths between device units, pixels, micrometres and tenths of a millimetre, and picks
 * a halftone size from a resolution.
 */
#include "render/units.h"

DWORD UnitsToPixels(DWORD units, DWORD resolution) {
  // The product is formed in 64 bits so that large values do not wrap; the quotient truncates.
  return static_cast<DWORD>(static_cast<ULONGLONG>(units) * resolution / UNITS_PER_INCH);
}

DWORD MicrometresToUnits(DWORD micrometres) {
  return static_cast<DWORD>(static_cast<ULONGLONG>(micrometres) * UNITS_PER_INCH /
                            MICROMETRES_PER_INCH);
}

DWORD UnitsToMicrometres(DWORD units) {
  return static_cast<DWORD>(static_cast<ULONGLONG>(units) * MICROMETRES_PER_INCH /
                            UNITS_PER_INCH);
}

DWORD TenthsMmToUnits(DWORD tenths) {
  return static_cast<DWORD>(static_cast<ULONGLONG>(tenths) * 100 * UNITS_PER_INCH /
                            MICROMETRES_PER_INCH);
}

DWORD UnitsToTenthsMm(DWORD units) {
  // Adding half the divisor rounds to the nearest tenth instead of truncating.
  return static_cast<DWORD>((static_cast<ULONGLONG>(units) * MICROMETRES_PER_INCH + UNITS_PER_INCH * 50ull) /
                            (UNITS_PER_INCH * 100ull));
}

ULONG HalftoneSizeForResolution(ULONG xResolution, ULONG yResolution, BOOL smaller) {
  // The lower of the two resolutions decides: 600 by 1200 gives 7, or 5 when smaller is set.
  ULONG r = xResolution < yResolution ? xResolution : yResolution;
  ULONG size = r >= 2400 ? 15 : r >= 1800 ? 13 : r >= 1200 ? 11 : r >= 900 ? 9 : r >= 400 ? 7
             : r < 180   ? 3
                         : 5;
  return smaller ? size - 2 : size;
}
