// One A4 page at 600 dpi holding a full-page 24-bit photograph (4960 x 7016
// pixels, made here: smooth gradients, a detailed band of fine texture and
// white margins), printed through StretchDIBits into a job file with JPEG
// quality 1, with RLE, and uncompressed; and the same photograph in grays
// (a neutral picture, which goes out in the gray colour space), as 24-bit
// pixels and as 16-bit ones (which every pixel's translation reaches). Reports source bytes per second of
// job generation, also as a multiple of 125 MB/s (a gigabit printer link);
// the time is the printing thread's processor time, user and system, which
// the load of a shared machine does not stretch as it does the wall clock.
// Also the job's bytes as a share of the raw image, and the peak resident
// memory of the printing beside the image's own size: the process's
// high-water mark, reset before each case, so it includes the photograph
// itself, which the application holds while it prints; and how much of it
// the printing added to what was resident before.
// PXL_BENCH_JOB names a file that keeps the last job, for a look at it.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_printer.h"
#include "gdi/dc_draw.h"
#include "model/defaults.h"
#include "model/items.h"
#include "model/modeldb.h"

using pxlbench::BenchPrinter;

namespace {

constexpr int kWidth = 4960, kHeight = 7016;
constexpr ITEMID kItemRle = 460, kItemJpegQuality = 544;

enum Picture { kColour, kGray, kGray16 };

// Bottom-up rows of blue, green, red, padded to four bytes; in grays, each
// pixel's three bytes alike; at 16 bits, five bits each.
std::vector<BYTE> Photograph(Picture picture) {
  const size_t stride = (size_t(kWidth) * 3 + 3) / 4 * 4;
  std::vector<BYTE> bits(stride * kHeight, 255);
  uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = bits.data() + size_t(kHeight - 1 - y) * stride;
    for (int x = 0; x < kWidth; ++x) {
      if (x < 200 || x >= kWidth - 200 || y < 200 || y >= kHeight - 200) continue;  // white margin
      BYTE* p = row + 3 * size_t(x);
      if (y > kHeight / 3 && y < kHeight / 2) {
        noise = noise * 1103515245 + 12345;
        const int t = int((noise >> 16) & 63);
        p[0] = BYTE(60 + t + (x & 15) * 4), p[1] = BYTE(90 + t), p[2] = BYTE(120 + ((x ^ y) & 63));
      } else {
        p[0] = BYTE(128 + 100 * std::sin(x / 700.0)), p[1] = BYTE(y * 255 / kHeight), p[2] = BYTE(x * 255 / kWidth);
      }
      if (picture != kColour) p[0] = p[1] = p[2] = BYTE((p[0] + p[1] + p[2]) / 3);
    }
  }
  if (picture != kGray16) return bits;
  const size_t stride16 = (size_t(kWidth) * 2 + 3) / 4 * 4;
  std::vector<BYTE> bits16(stride16 * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const WORD v = WORD(bits[size_t(y) * stride + 3 * size_t(x)] >> 3);
      const WORD pixel = WORD(v << 10 | v << 5 | v);
      bits16[size_t(y) * stride16 + 2 * size_t(x)] = BYTE(pixel);
      bits16[size_t(y) * stride16 + 2 * size_t(x) + 1] = BYTE(pixel >> 8);
    }
  }
  return bits16;
}

DRVDEVMODE Settings(int rle, int quality) {
  DRVDEVMODE dm{};
  PRINTERDATA pd{};
  MODELDB db{};
  std::u16string model(PXL_MODEL_FILE, PXL_MODEL_FILE + std::strlen(PXL_MODEL_FILE));
  OpenModelFile(model.c_str(), &db.named, &db.linked);
  BuildDefaultSettings(&db, &dm, &pd, u"Bench Printer");
  CloseModelFiles(&db.named, &db.linked);
  for (auto [id, value] : {std::pair{kItemRle, rle}, std::pair{kItemJpegQuality, quality}}) {
    const ITEMDEF* def = LookupItem(id);
    ITEMVALUE v{};
    LONG size = 2;
    if (def->type == ITEMTYPE_I16 || def->type == ITEMTYPE_U16) {
      v.w = WORD(value);
    } else {
      v.l = value;
      size = 4;
    }
    SetItemValue(id, &dm, &pd, def->type, size, &v);
  }
  return dm;
}

// A figure of /proc/self/status in bytes: VmHWM, the resident high-water
// mark (getrusage's never goes down again), or VmRSS, what is resident now.
double StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') {
      return std::atof(line.c_str() + n + 1) * 1024.0;  // the figure is in kB
    }
  }
  return 0;
}

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_FullPagePhotograph(benchmark::State& state) {
  static BenchPrinter printer;
  const int rle = int(state.range(0)), quality = int(state.range(1));
  const auto picture = Picture(state.range(2));
  const std::vector<BYTE> photo = Photograph(picture);
  const DRVDEVMODE dm = Settings(rle, quality);
  BITMAPINFO bmi{};
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, WORD(picture == kGray16 ? 16 : 24), BI_RGB, 0, 0, 0,
                   0, 0};
  const char* keep = std::getenv("PXL_BENCH_JOB");
  const std::string out = keep && *keep ? keep : printer.state() + "/photo.pxl";
  double jobBytes = 0;
  ResetPeakResident();
  const double before = StatusBytes("VmRSS");
  for (auto _ : state) {
    HDC hdc = CreateDCW(nullptr, u"Bench Printer", nullptr, &dm.dm);
    std::u16string file(out.begin(), out.end());
    DOCINFOW doc{sizeof(DOCINFOW), u"bench", file.c_str(), nullptr, 0};
    StartDocW(hdc, &doc);
    StartPage(hdc);
    StretchDIBits(hdc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, photo.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
    EndPage(hdc);
    EndDoc(hdc);
    DeleteDC(hdc);
    struct stat st{};
    if (stat(out.c_str(), &st) == 0) jobBytes = double(st.st_size);
  }
  const double raw = double(kWidth) * kHeight * 3;
  state.SetBytesProcessed(int64_t(state.iterations() * raw));
  state.counters["over_gigabit_link"] =
      benchmark::Counter(double(state.iterations()) * raw / 125e6, benchmark::Counter::kIsRate);
  state.counters["job_share_of_raw"] = jobBytes / raw;
  const double peak = StatusBytes("VmHWM");
  state.counters["peak_rss_over_image"] = peak / raw;
  // What printing added to what was resident before it (the photograph,
  // the libraries): the driver's own working memory.
  state.counters["printing_growth_over_image"] = (peak - before) / raw;
}
// (RLE, JPEG quality, picture): uncompressed, RLE, JPEG quality 1; the gray
// pictures with RLE.
BENCHMARK(BM_FullPagePhotograph)
    ->Args({0, 0, kColour})
    ->Args({1, 0, kColour})
    ->Args({0, 1, kColour})
    ->Args({1, 0, kGray})
    ->Args({1, 0, kGray16})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
