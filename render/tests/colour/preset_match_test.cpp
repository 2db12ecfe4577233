// The white point and gamma presets against a floating-point model of the
// same conversion: gamma curve, colour-temperature matrix, XYZ to sRGB, sRGB
// encoding, and for the whites other than D65 the cell next to white, which
// leads to pure white.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "colour/colour_match.h"

namespace {

using Matrix = double[3][3];

// XYZ to linear sRGB, one row per output channel; Linear() applies it after a preset's own matrix,
// so the whole model is a single 3x3 product with no clamping until encoding.
constexpr Matrix kXyzToSrgb = {{3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}};

// kelvin is what InitPresetColorMatch is given; nearWhite makes Expected model the cell next to
// white by tetrahedral interpolation instead of the plain matrix.
struct Preset {
  LONG kelvin;
  Matrix rgbToXyz;
  bool nearWhite;
};
const Preset kPresets[] = {
    {5000, {{0.4333, 0.3961, 0.1349}, {0.2178, 0.7125, 0.0697}, {0.0147, 0.0911, 0.7236}}, true},
    {6500, {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}, false},
    {9300, {{0.3918, 0.3208, 0.2368}, {0.2074, 0.7177, 0.0749}, {0.0249, 0.1534, 1.2275}}, true},
};
// Gamma is in tenths: Expected raises each channel to gammaCode / 10, so 22 is a gamma of 2.2.
constexpr LONG kGammaCodes[] = {10, 14, 18, 22, 26};

// Clamps to [0, 1] and applies the sRGB encoding scaled to bytes; a linear 0.5, for example,
// becomes about 187.5.
double EncodeGamma(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return 255 * (x < 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055);
}

// Linear sRGB for linear input `in` (red, green, blue).
void Linear(const Preset& p, const double in[3], double out[3]) {
  for (int i = 0; i < 3; ++i) {
    out[i] = 0;
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 3; ++j) out[i] += kXyzToSrgb[i][k] * p.rgbToXyz[k][j] * in[j];
    }
  }
}

// The expected bytes (red, green, blue) of one colour.
void Expected(const Preset& p, LONG gammaCode, const int rgb[3], double out[3]) {
  double lin[3], v16[3];
  for (int c = 0; c < 3; ++c) {
    // The channel is rounded to 16 bits before the cell test below, so the test sees whole 16-bit
    // values.
    lin[c] = std::pow(rgb[c] / 255.0, gammaCode / 10.0);
    v16[c] = std::round(65535 * lin[c]);
  }
  double result[3];
  // All three channels must be at least 0xF000. At gamma 2.2 a level of 250 gives about 62744 and
  // falls in this cell; 240 gives about 57351 and goes through the matrix.
  if (p.nearWhite && v16[0] > 0xEFFF && v16[1] > 0xEFFF && v16[2] > 0xEFFF) {
    // The corners are the matrix at 0xEFFF / 0xFFFF, the white corner
    // white; the tetrahedron walks from the low corner along the axes in
    // the order of their fractions, largest first.
    double corner[8][3];
    for (int k = 0; k < 8; ++k) {
      // Bit 4 of k is red, bit 2 green and bit 1 blue; a clear bit takes the cell's low edge
      // 0xEFFF / 65535.
      const double in[3] = {(k & 4) ? 1.0 : 0xEFFF / 65535.0, (k & 2) ? 1.0 : 0xEFFF / 65535.0,
                            (k & 1) ? 1.0 : 0xEFFF / 65535.0};
      Linear(p, in, corner[k]);
      // Corner 7, all channels at full, is set to pure white, overriding the matrix there.
      if (k == 7) corner[k][0] = corner[k][1] = corner[k][2] = 1;
    }
    // Each fraction is the position inside the 4096-wide cell from 0xF000; 65535 gives 4095/4096.
    const double f[3] = {(v16[0] - 0xF000) / 4096, (v16[1] - 0xF000) / 4096, (v16[2] - 0xF000) / 4096};
    int axes[3] = {0, 1, 2};
    // stable_sort keeps tied fractions in red, green, blue order, so equal channels always take
    // the same path.
    std::stable_sort(axes, axes + 3, [&](int a, int b) { return f[a] > f[b]; });
    // 4 >> axis turns an axis into its corner bit; with axes {1, 0, 2}, step1 is 2 (green) and
    // step2 is 6 (green and red).
    const int step1 = 4 >> axes[0], step2 = step1 | (4 >> axes[1]);
    const double f1 = f[axes[0]], f2 = f[axes[1]], f3 = f[axes[2]];
    // The four weights sum to 1; when all three fractions are equal, only the low corner and the
    // white corner contribute.
    for (int i = 0; i < 3; ++i) {
      result[i] = (1 - f1) * corner[0][i] + (f1 - f2) * corner[step1][i] + (f2 - f3) * corner[step2][i] +
                  f3 * corner[7][i];
    }
  } else {
    Linear(p, lin, result);
  }
  for (int i = 0; i < 3; ++i) out[i] = EncodeGamma(result[i]);
}

std::vector<int> Levels() { return {0, 1, 9, 40, 64, 100, 128, 170, 200, 230, 240, 247, 250, 253, 255}; }

TEST(PresetMatchTest, EveryWhitePointAndGammaAgreesWithTheFormulas) {
  for (const Preset& p : kPresets) {
    for (LONG gamma : kGammaCodes) {
      COLORMATCH cm{};
      ASSERT_EQ(InitPresetColorMatch(&cm, p.kelvin, gamma), 0);
      double worst = 0;
      for (int r : Levels()) {
        for (int g : Levels()) {
          for (int b : Levels()) {
            // The pixel is stored blue first, so the output is read back reversed below.
            const BYTE px[3] = {BYTE(b), BYTE(g), BYTE(r)};
            BYTE out[3];
            MatchColors(&cm, px, out, 1);
            const int rgb[3] = {r, g, b};
            double want[3];
            Expected(p, gamma, rgb, want);
            const double got[3] = {double(out[2]), double(out[1]), double(out[0])};
            for (int c = 0; c < 3; ++c) {
              worst = std::max(worst, std::fabs(got[c] - want[c]));
              ASSERT_LE(std::fabs(got[c] - want[c]), 1.5)
                  << p.kelvin << " K, gamma " << gamma << ", (" << r << "," << g << "," << b << ") channel " << c;
            }
          }
        }
      }
      RecordProperty("worst_" + std::to_string(p.kelvin) + "_" + std::to_string(gamma), std::to_string(worst));
    }
  }
}

// Returns out[0], the blue byte; the callers read all of out.
BYTE Gray(const COLORMATCH& cm, BYTE v, BYTE out[3]) {
  const BYTE px[3] = {v, v, v};
  MatchColors(&cm, px, out, 1);
  return out[0];
}

TEST(PresetMatchTest, Daylight65KeepsBlackWhiteAndMidGray) {
  COLORMATCH cm{};
  ASSERT_EQ(InitPresetColorMatch(&cm, 6500, 22), 0);
  BYTE out[3];
  Gray(cm, 0, out);
  EXPECT_EQ(out[0] | out[1] | out[2], 0);
  Gray(cm, 255, out);
  EXPECT_TRUE(out[0] == 255 && out[1] == 255 && out[2] == 255);
  Gray(cm, 128, out);
  // At 6500 K the preset matrix times kXyzToSrgb is close to identity, so mid gray stays within
  // one step.
  for (BYTE c : out) EXPECT_NEAR(c, 128, 1);
}

TEST(PresetMatchTest, WarmAndColdWhitesLeadToPureWhiteButTintNearWhite) {
  for (LONG kelvin : {5000L, 9300L}) {
    COLORMATCH cm{};
    ASSERT_EQ(InitPresetColorMatch(&cm, kelvin, 22), 0);
    BYTE out[3];
    Gray(cm, 255, out);
    EXPECT_TRUE(out[0] == 255 && out[1] == 255 && out[2] == 255) << kelvin;
    // 240 lies below the near-white cell at gamma 2.2, so the white point's tint shows here while
    // 255 is forced to white.
    Gray(cm, 240, out);
    // 5000 K is warm (blue lower than red), 9300 K cold.
    if (kelvin == 5000) {
      EXPECT_LT(out[0] + 3, out[2]) << "blue " << int(out[0]) << " red " << int(out[2]);
    } else {
      EXPECT_GT(out[0], out[2] + 3) << "blue " << int(out[0]) << " red " << int(out[2]);
    }
  }
}

TEST(PresetMatchTest, AnUnknownPresetLeavesAnObjectThatCopies) {
  const std::pair<LONG, LONG> bad[] = {{5500, 22}, {6500, 20}, {0, 0}};
  for (auto [kelvin, gamma] : bad) {
    COLORMATCH cm{};
    // Unknown presets return -1 and leave the object unusable; MatchColors then copies the pixels
    // unchanged, and it does the same for a null object.
    EXPECT_EQ(InitPresetColorMatch(&cm, kelvin, gamma), -1);
    EXPECT_EQ(cm.lMode, COLORMATCH_UNUSABLE);
    const BYTE px[6] = {1, 2, 3, 200, 100, 50};
    BYTE out[6];
    MatchColors(&cm, px, out, 2);
    EXPECT_TRUE(std::equal(px, px + 6, out));
  }
  const BYTE px[3] = {9, 8, 7};
  BYTE out[3];
  MatchColors(nullptr, px, out, 1);
  EXPECT_TRUE(std::equal(px, px + 3, out));
}

TEST(PresetMatchTest, RowsMatchInPlaceAsPixelByPixel) {
  COLORMATCH cm{};
  ASSERT_EQ(InitPresetColorMatch(&cm, 9300, 18), 0);
  std::vector<BYTE> row(3 * 256);
  for (int i = 0; i < 256; ++i) {
    row[3 * i] = BYTE(i);
    row[3 * i + 1] = BYTE(255 - i);
    row[3 * i + 2] = BYTE(i * 7);
  }
  std::vector<BYTE> each(row.size());
  for (int i = 0; i < 256; ++i) MatchColors(&cm, &row[3 * i], &each[3 * i], 1);
  // Source and destination are the same buffer; the result must equal the pixel-by-pixel run into
  // a separate buffer.
  MatchColors(&cm, row.data(), row.data(), 256);
  EXPECT_EQ(row, each);
}

TEST(GrayAdjustTest, GainAndOffsetFromContrastAndBrightness) {
  struct Case {
    LONG brightness, contrast;
    LONG gain, offset;
  };
  // gain = 1 + 0.003 c; offset = (1 - gain) 255 + 0.5 b; both x 65536, truncated.
  const Case cases[] = {
      {0, 0, 65536, 0},
      {20, 0, 65536, 655360},
      {0, 50, LONG(1.15 * 65536), LONG((1 - 1.15) * 255 * 65536)},
      {-300, -300, LONG(0.7 * 65536), LONG((0.3 * 255 - 50) * 65536)},  // both clamped to -100
  };
  for (const Case& c : cases) {
    GRAYADJUST pair{};
    // With 20 and 0, the offset is 0.5 times 20, scaled by 65536, which gives 655360.
    EXPECT_EQ(SetupGrayAdjust(&pair, c.brightness, c.contrast), 0);
    EXPECT_EQ(pair.lGain, c.gain) << c.brightness << "," << c.contrast;
    EXPECT_EQ(pair.lOffset, c.offset) << c.brightness << "," << c.contrast;
  }
  EXPECT_EQ(SetupGrayAdjust(nullptr, 0, 0), -1);
}

}  // namespace
