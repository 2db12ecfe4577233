// The preset colour match: a gamma curve for the three channels and the
// matrix of a colour temperature followed by XYZ to sRGB. The whites of
// 5000 K and 9300 K are not sRGB's, so pure white would come out tinted:
// for them the cell next to white interpolates towards a forced white.
#include <cmath>
#include <cstring>

#include "colour/colour_match.h"
#include "colour/colour_space.h"

namespace {

struct WhitePoint {
  LONG kelvin;
  colour::Matrix3 rgbToXyz;  // rows X, Y, Z; columns red, green, blue
  bool nearWhite;
};

constexpr WhitePoint kWhitePoints[] = {
    {5000, {{0.4333, 0.3961, 0.1349}, {0.2178, 0.7125, 0.0697}, {0.0147, 0.0911, 0.7236}}, true},
    {6500, {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}, false},
    {9300, {{0.3918, 0.3208, 0.2368}, {0.2074, 0.7177, 0.0749}, {0.0249, 0.1534, 1.2275}}, true},
};

constexpr LONG kGammaCodes[] = {10, 14, 18, 22, 26};

struct GammaTables {
  WORD curve[5][256];
  GammaTables() {
    for (int t = 0; t < 5; ++t) {
      const double g = kGammaCodes[t] / 10.0;
      for (int i = 0; i < 256; ++i) curve[t][i] = static_cast<WORD>(std::lround(65535.0 * std::pow(i / 255.0, g)));
    }
  }
};

const WORD* GammaCurve(LONG code) {
  static const GammaTables tables;
  for (int t = 0; t < 5; ++t) {
    if (kGammaCodes[t] == code) return tables.curve[t];
  }
  return nullptr;
}

// The corners of the cell [0xEFFF, 0xFFFF]^3 through the integer matrix,
// in 16-bit units; the white corner is white.
void ComputeNearWhiteCorners(COLORMATCH* cm) {
  constexpr int64_t kInput[2] = {0xEFFF, 0xFFFF};
  for (int corner = 0; corner < 8; ++corner) {
    const int64_t v[3] = {kInput[(corner >> 2) & 1], kInput[(corner >> 1) & 1], kInput[corner & 1]};
    for (int i = 0; i < 3; ++i) {
      int64_t sum = 0;
      for (int j = 0; j < 3; ++j) sum += v[j] * (cm->alMatrix[i * 3 + j] / 4);
      cm->alNearWhite[corner * 3 + i] = corner == 7 ? 0xFFFF : LONG(sum >> 14);
    }
  }
}

}  // namespace

LONG InitPresetColorMatch(COLORMATCH* cm, LONG kelvin, LONG gammaCode) {
  if (cm == nullptr) return -1;
  cm->lMode = COLORMATCH_UNUSABLE;
  cm->bNearWhite = 0;
  const WhitePoint* white = nullptr;
  for (const WhitePoint& w : kWhitePoints) {
    if (w.kelvin == kelvin) white = &w;
  }
  const WORD* curve = GammaCurve(gammaCode);
  if (white == nullptr || curve == nullptr) return -1;
  for (auto& channel : cm->awCurve) std::memcpy(channel, curve, sizeof channel);
  colour::Matrix3 m;
  colour::Multiply(colour::kXyzToSrgb, white->rgbToXyz, m);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) cm->alMatrix[i * 3 + j] = colour::Fixed16(m[i][j]);
  }
  cm->lMode = COLORMATCH_MATRIX;
  if (white->nearWhite) {
    cm->bNearWhite = 1;
    ComputeNearWhiteCorners(cm);
  }
  return 0;
}
