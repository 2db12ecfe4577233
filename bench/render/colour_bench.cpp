// Colour matching of a 10-megapixel photograph, row by row as the image
// code hands rows over, beside lcms2 transforming the same pixels with the
// same profile into sRGB. Each pair runs in the same program on the same
// pixels; the ratio of their times is the figure to read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "colour/colour_match.h"
// After the driver's own types: lcms2 defines TRUE and FALSE only when
// they are not defined.
#include <lcms2.h>

#include "colour/icc_fixtures.h"

namespace {

constexpr int kWidth = 3648;
constexpr int kHeight = 2736;  // 9.98 megapixels

// Smooth gradients with noise, as a photograph has, blue, green, red.
const std::vector<BYTE>& Photo() {
  static const std::vector<BYTE> pixels = [] {
    std::vector<BYTE> p(size_t(kWidth) * kHeight * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const int noise = int(seed >> 28) - 8;
        BYTE* px = &p[(size_t(y) * kWidth + x) * 3];
        px[0] = BYTE(std::clamp(x * 255 / kWidth + noise, 0, 255));
        px[1] = BYTE(std::clamp(y * 255 / kHeight + noise, 0, 255));
        px[2] = BYTE(std::clamp((x + y) * 255 / (kWidth + kHeight) - noise, 0, 255));
      }
    }
    return p;
  }();
  return pixels;
}

// A system profile by name, or "scanner": a look-up-table scanner profile
// (16-bit table, Lab) made with lcms2, as the colour tests make it.
std::string Profile(const char* name) {
  if (std::string(name) != "scanner") return colourtest::SystemProfile(name);
  static const std::string path = [] {
    std::string p = "/tmp/pxl-bench-scanner-XXXXXX";
    int fd = ::mkstemp(p.data());
    if (fd < 0) std::abort();
    ::close(fd);
    colourtest::WriteBytes(p, colourtest::MakeLutProfile({false, true, 17}));
    return p;
  }();
  return path;
}

void MatchRows(benchmark::State& state, const char* name) {
  COLORMATCH cm{};
  if (LoadIccProfile(&cm, Profile(name).c_str()) != ICC_OK) {
    state.SkipWithError("profile not loaded");
    return;
  }
  const std::vector<BYTE>& in = Photo();
  std::vector<BYTE> out(size_t(kWidth) * 3);
  const size_t stride = size_t(kWidth) * 3;
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) MatchColors(&cm, in.data() + y * stride, out.data(), kWidth);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  FreeColorMatch(&cm);
}

void LcmsRows(benchmark::State& state, const char* name) {
  cmsHPROFILE in = cmsOpenProfileFromFile(Profile(name).c_str(), "r");
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0);
  cmsCloseProfile(in);
  cmsCloseProfile(srgb);
  if (t == nullptr) {
    state.SkipWithError("no transform");
    return;
  }
  const std::vector<BYTE>& pixels = Photo();
  std::vector<BYTE> out(size_t(kWidth) * 3);
  const size_t stride = size_t(kWidth) * 3;
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) cmsDoTransform(t, pixels.data() + y * stride, out.data(), kWidth);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
  cmsDeleteTransform(t);
}

BENCHMARK_CAPTURE(MatchRows, sRGB, "sRGB.icc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LcmsRows, sRGB, "sRGB.icc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MatchRows, AdobeCompatible, "compatibleWithAdobeRGB1998.icc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LcmsRows, AdobeCompatible, "compatibleWithAdobeRGB1998.icc")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MatchRows, ScannerTable, "scanner")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LcmsRows, ScannerTable, "scanner")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ::unlink(Profile("scanner").c_str());
  return 0;
}
