// MatchColors' matrix mode with coefficients as large as a profile can make
// them: the sums of three 16-bit values times 14-bit-fraction coefficients
// pass 32 bits even for a plain matrix at white, and must neither wrap nor
// lose their sign.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "colour/colour_match.h"

namespace {

double Encode(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return 255 * (x < 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055);
}

TEST(MatchColorsTest, LargeCoefficientsNeitherWrapNorLoseTheirSign) {
  struct Case {
    const char* what;
    double row[3];  // the same row for all three outputs
  };
  const Case cases[] = {
      {"ones: three full products pass 2^31", {1.0, 1.0, 1.0}},
      {"large and positive", {20.0, 0.5, 0.25}},
      {"large and negative", {-20.0, 0.5, 0.25}},
      {"opposite halves that cancel", {12000.0, -12000.0, 0.5}},
  };
  const BYTE colours[][3] = {{255, 255, 255}, {0, 0, 255}, {10, 200, 30}, {128, 128, 128}, {0, 0, 0}};
  for (const Case& c : cases) {
    COLORMATCH cm{};
    for (auto& curve : cm.awCurve) {
      for (int i = 0; i < 256; ++i) curve[i] = WORD(i * 257);
    }
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) cm.alMatrix[i * 3 + j] = LONG(c.row[j] * 65536);
    }
    cm.lMode = COLORMATCH_MATRIX;
    for (const auto& px : colours) {
      BYTE out[3];
      MatchColors(&cm, px, out, 1);
      // Red, green and blue of the pixel (stored blue first).
      const double v[3] = {px[2] / 255.0, px[1] / 255.0, px[0] / 255.0};
      const double want = Encode(c.row[0] * v[0] + c.row[1] * v[1] + c.row[2] * v[2]);
      for (BYTE o : out) EXPECT_NEAR(o, want, 1.0) << c.what << " at " << int(px[2]) << "," << int(px[1]) << "," << int(px[0]);
    }
  }
}

}  // namespace
