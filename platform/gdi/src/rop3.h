// Raster operations on 24-bit colours, shared by the engine's blits and the
// screen raster.
#pragma once

#include "win/base.h"

namespace gdi::detail {

// One ROP3: bit i of the code gives the result where pattern, source and
// destination bits form the index 4p + 2s + d.
inline ULONG Rop3(BYTE rop, ULONG p, ULONG s, ULONG d) {
  switch (rop) {  // the common ones, without the loop
    case 0xCC: return s & 0xFFFFFF;
    case 0xF0: return p & 0xFFFFFF;
    case 0x66: return (s ^ d) & 0xFFFFFF;
    case 0x88: return s & d & 0xFFFFFF;
    case 0xEE: return (s | d) & 0xFFFFFF;
    case 0x5A: return (p ^ d) & 0xFFFFFF;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    default: break;
  }
  ULONG out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out & 0xFFFFFF;
}

// The ROP3 of a binary raster operation (SetROP2's R2_*): the pen stands
// for the pattern and the source is not read.
inline BYTE Rop3OfRop2(int rop2) {
  const unsigned table = unsigned(rop2 - 1) & 0xF;  // bit 2p + d
  BYTE rop3 = 0;
  for (int i = 0; i < 8; ++i) {
    const int p = (i >> 2) & 1, d = i & 1;
    if ((table >> (2 * p + d)) & 1) rop3 |= BYTE(1 << i);
  }
  return rop3;
}

// Whether a ROP3 reads the source, the pattern.
inline bool RopUsesSource(BYTE rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }
inline bool RopUsesPattern(BYTE rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }

}  // namespace gdi::detail
