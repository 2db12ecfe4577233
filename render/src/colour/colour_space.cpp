/*
 * Holds the colour arithmetic the matching code shares: a byte table of the sRGB encoding built
 * once on first use, the 3 x 3 matrix product and inverse, and the matrix that adapts a profile's
 * white to D65 before taking XYZ to linear sRGB, which AdaptationToSrgb builds from the inverse of
 * the adaptation primaries.
 */
#include "colour/colour_space.h"

#include <cmath>

namespace colour {
namespace {

// Adaptation primaries (rows) and the reference white D65.
constexpr Matrix3 kPrimaries = {{0.7465, -5.9428, 0.1748}, {0.2535, 6.914, 0.0044}, {0, 0.0288, 0.8208}};
constexpr double kD65x = 0.3127035830618893;
constexpr double kD65y = 0.32902313032606195;

// Inverse by cofactors over the determinant; a singular matrix yields infinities or NaN rather
// than an error.
void Invert(const Matrix3 m, Matrix3 out) {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  out[0][0] = c00 / det;
  out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  out[1][0] = c01 / det;
  out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  out[2][0] = c02 / det;
  out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
}

double Dot(const double row[3], const double v[3]) { return row[0] * v[0] + row[1] * v[1] + row[2] * v[2]; }

struct OutputTable {
  BYTE entry[4096];
  OutputTable() {
    for (int i = 0; i < 4096; ++i) {
      const double x = i / 4095.0;
      // Example: i = 4095 gives x = 1 and s = 1.055 - 0.055 = 1, so entry 255.
      const double s = x < 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
      entry[i] = static_cast<BYTE>(std::lround(255.0 * s));
    }
  }
};

}  // namespace

const Matrix3 kXyzToSrgb = {{3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}};

const BYTE* OutputCurve() {
  static const OutputTable table;
  return table.entry;
}

void Multiply(const Matrix3 a, const Matrix3 b, Matrix3 out) {
  // Summed into a temporary first so that out may be the same array as a or b.
  Matrix3 r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    }
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i][j] = r[i][j];
  }
}

bool AdaptationToSrgb(const double white[3], Matrix3 out) {
  // Both whites as XYZ with Y = 1, from their chromaticities.
  const double sum = white[0] + white[1] + white[2];
  const double xw = white[0] / sum, yw = white[1] / sum;
  const double source[3] = {xw / yw, 1.0, (1 - xw - yw) / yw};
  const double target[3] = {kD65x / kD65y, 1.0, (1 - kD65x - kD65y) / kD65y};
  Matrix3 inverse;
  Invert(kPrimaries, inverse);
  for (int k = 0; k < 3; ++k) {
    // Component k of P^-1 applied to each white is compared, and row k is scaled by target over
    // source, so P times the scaled inverse takes the white to D65; a white already at D65 gives s
    // = 1 and the identity.
    const double s = Dot(inverse[k], target) / Dot(inverse[k], source);
    for (int j = 0; j < 3; ++j) inverse[k][j] *= s;
  }
  Matrix3 adapt;
  Multiply(kPrimaries, inverse, adapt);
  Multiply(kXyzToSrgb, adapt, out);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (!std::isfinite(out[i][j])) return false;
    }
  }
  return true;
}

}  // namespace colour
