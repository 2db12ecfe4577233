// Compresses a typical image block (400 x 292 RGB pixels, 350,400 bytes)
// through QZXZJC and through libjpeg directly with the same settings, and
// prints, per quality code, how QZXZJC's speed compares (libjpeg's time
// divided by QZXZJC's: 1.0 means the glue costs nothing): as the ratio of
// the medians of interleaved repetitions, and as the median ratio of calls
// made in pairs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "jpeg/buffer_compress.h"
#include "median_reporter.h"
// After win/base.h: libjpeg defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace {

constexpr unsigned kWidth = 400;
constexpr unsigned kHeight = 292;

// A photograph-like scene: a sky gradient, soft-edged shapes with shading,
// a textured ground and a little sensor noise.
std::vector<BYTE> SceneImage() {
  std::vector<BYTE> img(std::size_t{kWidth} * kHeight * 3);
  std::uint32_t seed = 2024;
  for (unsigned y = 0; y < kHeight; ++y) {
    for (unsigned x = 0; x < kWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const double noise = double(int(seed >> 28) - 8);
      double r, g, b;
      if (y < kHeight * 3 / 5) {
        const double t = double(y) / kHeight;
        r = 90 + 80 * t;
        g = 140 + 60 * t;
        b = 230 - 30 * t;
      } else {
        const double tex = 20 * std::sin(x * 0.37) * std::cos(y * 0.21) + 12 * std::sin(x * 1.7 + y);
        r = 95 + tex;
        g = 120 + tex;
        b = 60 + tex / 2;
      }
      const double dx = double(x) - 130, dy = double(y) - 120;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d < 70) {
        const double shade = 1.0 - d / 140;
        const double edge = std::min(1.0, (70 - d) / 2);
        r = r * (1 - edge) + 220 * shade * edge;
        g = g * (1 - edge) + 60 * shade * edge;
        b = b * (1 - edge) + 40 * shade * edge;
      }
      if (x > 260 && x < 360 && y > 70 && y < 230) {
        const double stripe = ((x / 6 + y / 6) % 2) ? 30 : -30;
        r = 180 + stripe;
        g = 180 + stripe;
        b = 170 + stripe;
      }
      BYTE* p = &img[(std::size_t{y} * kWidth + x) * 3];
      p[0] = BYTE(std::clamp(r + noise, 0.0, 255.0));
      p[1] = BYTE(std::clamp(g + noise, 0.0, 255.0));
      p[2] = BYTE(std::clamp(b + noise, 0.0, 255.0));
    }
  }
  return img;
}

const std::vector<BYTE>& Scene() {
  static const std::vector<BYTE> img = SceneImage();
  return img;
}

int QualityPercent(int code) { return code == 1 ? 95 : code == 2 ? 80 : 60; }

// The output buffer the renderer gives: one and a half times the block.
constexpr std::size_t kCapacity = std::size_t{kWidth} * kHeight * 3 * 3 / 2;

void BM_QZXZJC(benchmark::State& state) {
  const auto code = static_cast<DWORD>(state.range(0));
  const std::vector<BYTE>& in = Scene();
  std::vector<BYTE> out(kCapacity);
  DWORD n = 0;
  for (auto _ : state) {
    n = QZXZJC(out.data(), in.data(), kHeight, kWidth, code, DWORD(kCapacity));
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  if (n == 0) state.SkipWithError("QZXZJC failed");
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
  state.counters["jpeg_bytes"] = double(n);
}

// libjpeg called directly: every row in one call, the stream straight into
// the output buffer. Answers the stream's length, 0 when it did not fit.
class DirectCompressor {
 public:
  DirectCompressor() : out_(kCapacity), rows_(kHeight) {
    for (unsigned r = 0; r < kHeight; ++r) {
      rows_[r] = const_cast<JSAMPROW>(Scene().data() + std::size_t{r} * kWidth * 3);
    }
  }

  unsigned long Compress(int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = out_.data();
    unsigned long n = out_.size();
    jpeg_mem_dest(&cinfo, &buffer, &n);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    jpeg_write_scanlines(&cinfo, rows_.data(), kHeight);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (buffer != out_.data()) {  // libjpeg grew its own buffer: the block did not fit
      std::free(buffer);
      return 0;
    }
    return n;
  }

 private:
  std::vector<BYTE> out_;
  std::vector<JSAMPROW> rows_;
};

void BM_LibjpegDirect(benchmark::State& state) {
  const int quality = QualityPercent(int(state.range(0)));
  DirectCompressor direct;
  unsigned long n = 0;
  for (auto _ : state) {
    n = direct.Compress(quality);
    if (n == 0) {
      state.SkipWithError("output larger than the capacity");
      break;
    }
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(Scene().size()));
  state.counters["jpeg_bytes"] = double(n);
}

// Both sides in turn, each timed on its own, the order swapped every time:
// on a machine whose speed changes from one moment to the next, the two
// calls of a pair see the same machine, so the median of the pairs' ratios
// is steadier than a ratio of two medians taken at different moments.
std::map<int, std::vector<double>>& PairRatios() {
  static std::map<int, std::vector<double>> ratios;
  return ratios;
}

void BM_Paired(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int code = int(state.range(0));
  const int quality = QualityPercent(code);
  const std::vector<BYTE>& in = Scene();
  std::vector<BYTE> out(kCapacity);
  DirectCompressor direct;
  std::vector<double>& ratios = PairRatios()[code];
  bool glue_first = false;
  for (auto _ : state) {
    glue_first = !glue_first;
    Clock::duration glue{}, lib{};
    for (int side = 0; side < 2; ++side) {
      const bool glue_now = (side == 0) == glue_first;
      const Clock::time_point t0 = Clock::now();
      const unsigned long n = glue_now ? QZXZJC(out.data(), in.data(), kHeight, kWidth, DWORD(code), DWORD(kCapacity))
                                       : direct.Compress(quality);
      const Clock::duration took = Clock::now() - t0;
      if (n == 0) state.SkipWithError("a compression failed");
      (glue_now ? glue : lib) = took;
      benchmark::ClobberMemory();
    }
    ratios.push_back(std::chrono::duration<double>(lib) / std::chrono::duration<double>(glue));
  }
}

// Each quality code, in many short repetitions interleaved at random (see
// main), so that a drift of the machine's speed during the run affects both
// sides alike.
void Settings(benchmark::internal::Benchmark* b) {
  b->DenseRange(1, 3)
      ->Repetitions(75)
      ->MinTime(0.04)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_QZXZJC)->Apply(Settings);
BENCHMARK(BM_LibjpegDirect)->Apply(Settings);
BENCHMARK(BM_Paired)->DenseRange(1, 3)->Repetitions(5)->MinTime(0.5)->ReportAggregatesOnly(true);

// Per quality code, libjpeg's median time over QZXZJC's, by the wall clock
// and by the processor time of the benchmark's thread.
void PrintRatios(const pxlbench::MedianReporter& reporter) {
  using Clock = pxlbench::MedianReporter::Clock;
  for (int code = 1; code <= 3; ++code) {
    const std::string glue = "BM_QZXZJC/" + std::to_string(code);
    const std::string direct = "BM_LibjpegDirect/" + std::to_string(code);
    const std::optional<double> g = reporter.median(glue, Clock::kReal), d = reporter.median(direct, Clock::kReal);
    const std::optional<double> cpu = reporter.ratio(direct, glue, Clock::kCpu);
    if (!g || !d || !cpu) {
      std::printf("quality code %d: not measured\n", code);
      continue;
    }
    std::printf("quality code %d: QZXZJC %.1f us, libjpeg directly %.1f us, ratio %.3f (processor time: %.3f)\n",
                code, *g * 1e6, *d * 1e6, *d / *g, *cpu);
  }
  for (auto& [code, ratios] : PairRatios()) {
    if (ratios.empty()) continue;
    std::sort(ratios.begin(), ratios.end());
    std::printf("quality code %d: median ratio of %zu paired calls %.3f (middle half %.3f to %.3f)\n", code,
                ratios.size(), ratios[ratios.size() / 2], ratios[ratios.size() / 4], ratios[ratios.size() * 3 / 4]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Interleave the repetitions unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  pxlbench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
