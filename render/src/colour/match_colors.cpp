// MatchColors: each channel through its input curve to a 16-bit linear
// value, then the matrix (or the look-up table) to a 12-bit linear sRGB
// value, then the sRGB output curve to a byte. Image rows come through here
// a pixel at a time, so each mode has its own loop.
#include <cstring>

#include "colour/colour_match.h"
#include "colour/colour_space.h"

namespace {

constexpr LONG kNearWhiteFloor = 0xEFFF;

inline LONG Clamp12(int64_t v) { return v < 0 ? 0 : (v > 4095 ? 4095 : LONG(v)); }

void MatchByMatrix(const COLORMATCH* cm, const BYTE* src, BYTE* dst, DWORD count) {
  const BYTE* out = colour::OutputCurve();
  // Coefficients with 14 fraction bits; products of a 16-bit value and a
  // profile-derived coefficient can pass 32 bits, so they add up in 64.
  int64_t m[9];
  for (int i = 0; i < 9; ++i) m[i] = cm->alMatrix[i] / 4;
  const WORD* red = cm->awCurve[0];
  const WORD* green = cm->awCurve[1];
  const WORD* blue = cm->awCurve[2];
  const bool nearWhite = cm->bNearWhite != 0;
  for (DWORD n = 0; n < count; ++n, src += 3, dst += 3) {
    const int64_t vr = red[src[2]], vg = green[src[1]], vb = blue[src[0]];
    int64_t o[3];
    if (nearWhite && vr > kNearWhiteFloor && vg > kNearWhiteFloor && vb > kNearWhiteFloor) {
      const LONG* corners = cm->alNearWhite;
      colour::Tetrahedral<int64_t>(
          [corners](int dr, int dg, int db, int k) -> int64_t { return corners[(dr * 4 + dg * 2 + db) * 3 + k]; },
          vr & 0xFFF, vg & 0xFFF, vb & 0xFFF, 4096, o);
      for (int64_t& v : o) v >>= 16;
    } else {
      o[0] = (vr * m[0] + vg * m[1] + vb * m[2]) >> 18;
      o[1] = (vr * m[3] + vg * m[4] + vb * m[5]) >> 18;
      o[2] = (vr * m[6] + vg * m[7] + vb * m[8]) >> 18;
    }
    dst[2] = out[Clamp12(o[0])];
    dst[1] = out[Clamp12(o[1])];
    dst[0] = out[Clamp12(o[2])];
  }
}

void MatchByTable(const COLORMATCH* cm, const BYTE* src, BYTE* dst, DWORD count) {
  const BYTE* out = colour::OutputCurve();
  const WORD* lut = cm->pLut;
  constexpr int kB = 3, kG = 3 * COLORMATCH_GRID, kR = 3 * COLORMATCH_GRID * COLORMATCH_GRID;
  for (DWORD n = 0; n < count; ++n, src += 3, dst += 3) {
    const uint32_t vr = cm->awCurve[0][src[2]], vg = cm->awCurve[1][src[1]], vb = cm->awCurve[2][src[0]];
    const WORD* cell = lut + (vr >> 12) * kR + (vg >> 12) * kG + (vb >> 12) * kB;
    uint32_t o[3];
    colour::Tetrahedral<uint32_t>(
        [cell](int dr, int dg, int db, int k) -> uint32_t { return cell[dr * kR + dg * kG + db * kB + k]; },
        vr & 0xFFF, vg & 0xFFF, vb & 0xFFF, 4096, o);
    dst[2] = out[Clamp12(o[0] >> 16)];
    dst[1] = out[Clamp12(o[1] >> 16)];
    dst[0] = out[Clamp12(o[2] >> 16)];
  }
}

}  // namespace

void MatchColors(const COLORMATCH* cm, const BYTE* src, BYTE* dst, DWORD count) {
  if (src == nullptr || dst == nullptr || count == 0) return;
  if (cm != nullptr && cm->lMode == COLORMATCH_MATRIX) {
    MatchByMatrix(cm, src, dst, count);
  } else if (cm != nullptr && cm->lMode == COLORMATCH_LUT && cm->pLut != nullptr) {
    MatchByTable(cm, src, dst, count);
  } else if (src != dst) {
    std::memmove(dst, src, SIZE_T(count) * 3);
  }
}
