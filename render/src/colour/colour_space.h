// The colour science the matching objects share: the sRGB output curve, the
// XYZ-to-sRGB matrix, the adaptation from a profile's white to D65, and the
// tetrahedral interpolation of a cube cell.
#pragma once

#include <cstdint>

#include "win/base.h"

namespace colour {

using Matrix3 = double[3][3];

// XYZ (D65) to linear sRGB.
extern const Matrix3 kXyzToSrgb;

// Entry i = round(255 x sRGB encoding of i / 4095): every conversion ends
// with it.
const BYTE* OutputCurve();

// A = C x P x (P^-1 with row k scaled): the adaptation of a white with XYZ
// `white` to D65 followed by the XYZ-to-sRGB matrix. False when a profile's
// white is so far off that the adaptation is not a finite matrix.
bool AdaptationToSrgb(const double white[3], Matrix3 out);

void Multiply(const Matrix3 a, const Matrix3 b, Matrix3 out);

// 16.16 fixed point, truncated toward zero.
inline LONG Fixed16(double v) { return static_cast<LONG>(v * 65536.0); }

// Tetrahedral interpolation in a cube cell: `node(dr, dg, db, k)` is output k
// of the corner (dr, dg, db), each 0 or 1; fr, fg, fb are the fractions in
// units of `one`. Answers sum of weight x node, in units of `one`.
template <typename T, typename Node>
inline void Tetrahedral(Node node, T fr, T fg, T fb, T one, T out[3]) {
  for (int k = 0; k < 3; ++k) {
    T c000 = node(0, 0, 0, k), c111 = node(1, 1, 1, k);
    if (fr >= fg) {
      if (fg >= fb) {
        out[k] = (one - fr) * c000 + (fr - fg) * node(1, 0, 0, k) + (fg - fb) * node(1, 1, 0, k) + fb * c111;
      } else if (fr >= fb) {
        out[k] = (one - fr) * c000 + (fr - fb) * node(1, 0, 0, k) + (fb - fg) * node(1, 0, 1, k) + fg * c111;
      } else {
        out[k] = (one - fb) * c000 + (fb - fr) * node(0, 0, 1, k) + (fr - fg) * node(1, 0, 1, k) + fg * c111;
      }
    } else {
      if (fr >= fb) {
        out[k] = (one - fg) * c000 + (fg - fr) * node(0, 1, 0, k) + (fr - fb) * node(1, 1, 0, k) + fb * c111;
      } else if (fg >= fb) {
        out[k] = (one - fg) * c000 + (fg - fb) * node(0, 1, 0, k) + (fb - fr) * node(0, 1, 1, k) + fr * c111;
      } else {
        out[k] = (one - fb) * c000 + (fb - fg) * node(0, 0, 1, k) + (fg - fr) * node(0, 1, 1, k) + fr * c111;
      }
    }
  }
}

}  // namespace colour
