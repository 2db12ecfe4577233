// The local heap: fixed blocks that some platform calls hand to their caller
// (the data-protection output, for one), freed with LocalFree.
#pragma once

#include "win/base.h"

inline constexpr UINT LMEM_FIXED = 0x0000;
inline constexpr UINT LMEM_ZEROINIT = 0x0040;
inline constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
// Null on success, the block itself on failure (as the platform answers).
HLOCAL LocalFree(HLOCAL hMem);
SIZE_T LocalSize(HLOCAL hMem);
