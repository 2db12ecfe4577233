// Profiles for the colour tests: the system's real ones, altered copies,
// look-up-table scanner profiles made with lcms2, and lcms2's own transform
// of a profile to sRGB as the peer to compare with.
#pragma once

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace colourtest {

using Bytes = std::vector<uint8_t>;

inline std::string SystemProfile(const char* name) { return std::string(PXL_ICC_DIR) + "/" + name; }

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline uint32_t GetBe32(const Bytes& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
inline void SetBe32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
inline void SetSig(Bytes& b, size_t at, const char* sig) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(sig[i]);
}

// The place of a tag's table entry (-1 when the profile has none).
inline long TagEntry(const Bytes& b, const char* sig) {
  const uint32_t count = GetBe32(b, 128);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = 132 + 12 * size_t(i);
    if (b[at] == uint8_t(sig[0]) && b[at + 1] == uint8_t(sig[1]) && b[at + 2] == uint8_t(sig[2]) &&
        b[at + 3] == uint8_t(sig[3])) {
      return long(at);
    }
  }
  return -1;
}
inline size_t TagOffset(const Bytes& b, const char* sig) { return GetBe32(b, size_t(TagEntry(b, sig)) + 4); }

struct LutKind {
  bool eightBit;  // 'mft1' rather than 'mft2'
  bool labPcs;    // Lab rather than XYZ connection space
  int grid;
};

// A scanner profile whose A2B0 is: gamma 2.2 input curves, a colour table of
// a made-up camera (sRGB primaries with a little cross-talk, D50), identity
// output curves; the white point D50.
inline Bytes MakeLutProfile(const LutKind& kind) {
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(p, 2.1);
  cmsSetDeviceClass(p, cmsSigInputClass);
  cmsSetColorSpace(p, cmsSigRgbData);
  cmsSetPCS(p, kind.labPcs ? cmsSigLabData : cmsSigXYZData);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
  // Tabulated input curves: 'mft1' holds 256 entries, 'mft2' takes more.
  std::vector<cmsUInt16Number> table(kind.eightBit ? 256 : 1024);
  for (size_t i = 0; i < table.size(); ++i) {
    table[i] = cmsUInt16Number(65535 * std::pow(double(i) / double(table.size() - 1), 2.2) + 0.5);
  }
  cmsToneCurve* gamma = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(table.size()), table.data());
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(kind.grid), 3, 3, nullptr);
  cmsStageSampleCLut16bit(
      clut,
      [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) -> cmsInt32Number {
        const bool lab = *static_cast<const bool*>(cargo);
        const double r = in[0] / 65535.0, g = in[1] / 65535.0, b = in[2] / 65535.0;
        const double r2 = 0.92 * r + 0.05 * g + 0.03 * b, g2 = 0.04 * r + 0.93 * g + 0.03 * b, b2 = b;
        cmsCIEXYZ xyz{0.4361 * r2 + 0.3851 * g2 + 0.1431 * b2, 0.2225 * r2 + 0.7169 * g2 + 0.0606 * b2,
                      0.0139 * r2 + 0.0971 * g2 + 0.7141 * b2};
        auto clamp16 = [](double v) { return cmsUInt16Number(v < 0 ? 0 : (v > 65535 ? 65535 : v + 0.5)); };
        if (lab) {
          cmsCIELab l;
          cmsXYZ2Lab(cmsD50_XYZ(), &l, &xyz);
          out[0] = clamp16(l.L * 652.80);
          out[1] = clamp16((l.a + 128) * 256);
          out[2] = clamp16((l.b + 128) * 256);
        } else {
          out[0] = clamp16(xyz.X * 32768);
          out[1] = clamp16(xyz.Y * 32768);
          out[2] = clamp16(xyz.Z * 32768);
        }
        return TRUE;
      },
      const_cast<bool*>(&kind.labPcs), 0);
  cmsPipelineInsertStage(lut, cmsAT_END, clut);
  cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  if (kind.eightBit) cmsPipelineSetSaveAs8bitsFlag(lut, TRUE);
  cmsWriteTag(p, cmsSigAToB0Tag, lut);
  cmsPipelineFree(lut);
  cmsFreeToneCurve(gamma);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(p, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(p, bytes.data(), &size);
  cmsCloseProfile(p);
  return bytes;
}

using Matrix = double[3][3];

inline void Multiply(const Matrix a, const Matrix b, Matrix out) {
  Matrix r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    }
  }
  std::copy(&r[0][0], &r[0][0] + 9, &out[0][0]);
}

inline void Invert(const Matrix m, Matrix out) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Cofactor of (j, i), by cyclic indices.
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      out[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
    }
  }
}

// The renderer's way from a profile's connection space to linear sRGB, in
// floating point: PCS values scaled to the profile's white (`scale`), then
// a von Kries adaptation of that white to D65 in the cone space of the
// primaries P, then XYZ to sRGB.
inline void PartAdaptation(const cmsCIEXYZ& white, const double scale[3], Matrix out) {
  const Matrix p = {{0.7465, -5.9428, 0.1748}, {0.2535, 6.914, 0.0044}, {0, 0.0288, 0.8208}};
  const Matrix c = {{3.241, -1.5374, -0.4986}, {-0.9692, 1.876, 0.0416}, {0.0556, -0.204, 1.057}};
  const double x65 = 0.3127035830618893, y65 = 0.32902313032606195;
  const double sum = white.X + white.Y + white.Z, xw = white.X / sum, yw = white.Y / sum;
  Matrix cone;
  Invert(p, cone);
  const double from[3] = {xw / yw, 1, (1 - xw - yw) / yw}, to[3] = {x65 / y65, 1, (1 - x65 - y65) / y65};
  for (auto& row : cone) {
    const double k = (row[0] * to[0] + row[1] * to[1] + row[2] * to[2]) /
                     (row[0] * from[0] + row[1] * from[1] + row[2] * from[2]);
    for (double& v : row) v *= k;
  }
  Matrix a;
  Multiply(p, cone, a);
  Multiply(c, a, a);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][j] * scale[j];
  }
}

// An sRGB-encoded output profile whose primaries undo `toLinear` (connection
// space XYZ to linear RGB): lcms2's transform into it takes the renderer's
// way to sRGB, while lcms2 reads the input profile by itself.
inline cmsHPROFILE OutputProfileFor(const Matrix toLinear) {
  Matrix m;
  Invert(toLinear, m);
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(p, 2.1);
  cmsSetDeviceClass(p, cmsSigDisplayClass);
  cmsSetColorSpace(p, cmsSigRgbData);
  cmsSetPCS(p, cmsSigXYZData);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
  for (int k = 0; k < 3; ++k) {
    cmsCIEXYZ column{m[0][k], m[1][k], m[2][k]};
    cmsWriteTag(p, colorants[k], &column);
    cmsWriteTag(p, curves[k], curve);
  }
  cmsFreeToneCurve(curve);
  return p;
}

// lcms2's transform of a profile to sRGB, pixels blue, green, red: either
// by the renderer's adaptation (lcms2 reading and evaluating the profile),
// or by lcms2's own relative colorimetric intent into its built-in sRGB.
class PeerTransform {
 public:
  enum Way { kRendererAdaptation, kLcmsSrgb };
  explicit PeerTransform(const Bytes& profile, Way way = kRendererAdaptation) {
    cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    cmsHPROFILE out = nullptr;
    if (way == kLcmsSrgb) {
      out = cmsCreate_sRGBProfile();
    } else {
      const auto* white = static_cast<const cmsCIEXYZ*>(cmsReadTag(in, cmsSigMediaWhitePointTag));
      double scale[3] = {white->X / 0.9642, white->Y, white->Z / 0.8294};
      const bool lut = cmsIsTag(in, cmsSigAToB0Tag) && cmsGetDeviceClass(in) == cmsSigInputClass;
      Matrix toLinear;
      if (!lut) {
        // Colorant rows scaled to sum to the white.
        const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
        double rows[3] = {};
        for (cmsTagSignature t : tags) {
          const auto* c = static_cast<const cmsCIEXYZ*>(cmsReadTag(in, t));
          rows[0] += c->X;
          rows[1] += c->Y;
          rows[2] += c->Z;
        }
        scale[0] = white->X / rows[0];
        scale[1] = white->Y / rows[1];
        scale[2] = white->Z / rows[2];
      }
      PartAdaptation(*white, scale, toLinear);
      out = OutputProfileFor(toLinear);
    }
    transform_ = cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
  }
  ~PeerTransform() {
    if (transform_) cmsDeleteTransform(transform_);
  }
  PeerTransform(const PeerTransform&) = delete;
  PeerTransform& operator=(const PeerTransform&) = delete;
  bool ok() const { return transform_ != nullptr; }
  void Run(const uint8_t* in, uint8_t* out, size_t pixels) const {
    cmsDoTransform(transform_, in, out, cmsUInt32Number(pixels));
  }

 private:
  cmsHTRANSFORM transform_ = nullptr;
};

}  // namespace colourtest
