// One realistic page of operators (about 3000: colour and line state, short
// polylines, rectangles and runs of text with spacing, as a report page
// draws them) emitted through the encoder into the job's 4096-byte output
// buffer, whose full pieces go to a spooler job on /dev/null; beside it a
// plain memory copy of the same bytes. Both report bytes per second; the
// encoder's rate divided by the copy's says how close the encoder comes to
// moving bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_printer.h"
#include "gdi/engine_state.h"
#include "pclxl/pclxl_operators.h"
#include "render/driver.h"
#include "render/pdev.h"
#include "win/winspool.h"

namespace {

using pxlbench::Wide;

// The sample printer with a PDEV on it whose job output goes to a file.
class EncoderPrinter {
 public:
  EncoderPrinter() {
    std::u16string name = printer_.name();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    OpenPrinterW(name.data(), &handle_, &defaults);
    DRVENABLEDATA ded{};
    DrvEnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(ded), &ded);
    hdev_ = gdi::CreateDevice();
    pdev_ = reinterpret_cast<PDEV*>(DrvEnablePDEV(nullptr, nullptr, 0, nullptr, sizeof(caps_),
                                                  reinterpret_cast<ULONG*>(&caps_), sizeof(devinfo_), &devinfo_,
                                                  hdev_, name.data(), handle_));
  }
  ~EncoderPrinter() {
    if (pdev_) DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev_));
    ClosePrinter(handle_);
    gdi::DeleteDevice(hdev_);
    DrvDisableDriver();
  }
  EncoderPrinter(const EncoderPrinter&) = delete;
  EncoderPrinter& operator=(const EncoderPrinter&) = delete;

  PDEV* pdev() { return pdev_; }
  void StartJob(const std::string& output) {
    std::u16string doc = u"bench", out = Wide(output);
    DOC_INFO_1W info{doc.data(), out.data(), nullptr};
    StartDocPrinterW(handle_, 1, reinterpret_cast<LPBYTE>(&info));
  }
  void EndJob() {
    FlushSpool(pdev_);
    EndDocPrinter(handle_);
  }
  const std::string& state() const { return printer_.state(); }

 private:
  pxlbench::BenchPrinter printer_;  // removed last, with its state folder
  HANDLE handle_ = nullptr;
  HDEV hdev_ = nullptr;
  PDEV* pdev_ = nullptr;
  GDIINFO caps_{};
  DEVINFO devinfo_{};
};

// The page: 100 blocks of a coloured box with a frame, a short polyline and
// three text runs, each block with the state changes a real page makes.
void EmitPage(PDEV* p) {
  static const WORD kText[24] = {84, 104, 101, 32, 113, 117, 97, 114, 116, 101, 114, 108,
                                 121, 32, 114, 101, 115, 117, 108, 116, 115, 32, 97, 114};
  static const SHORT kSpacing[24] = {21, 20, 19, 10, 20, 20, 19, 13, 11, 19, 13, 9,
                                     18, 10, 13, 19, 18, 20, 9, 11, 18, 10, 19, 13};
  ResetGsCache(&p->gs);
  for (int block = 0; block < 100; ++block) {
    const LONG y = 300 + block * 60;
    xl_SetROP(p, 252);
    xl_SetBrushRgb(p, BYTE(block * 7), BYTE(255 - block), 128);
    xl_SetPenNull(p);
    xl_NewPath(p);
    xl_Rectangle(p, 400, y, 1400, y + 50);
    xl_SetPenRgb(p, 0, 0, 0);
    xl_SetPenWidth(p, WORD(2 + block % 3));
    xl_SetLineCap(p, BYTE(block % 2));
    xl_SetBrushNull(p);
    xl_NewPath(p);
    const XLPOINT line[8] = {{1500, y},      {1600, y + 40}, {1700, y + 10}, {1800, y + 45},
                             {1900, y + 5},  {2000, y + 30}, {2100, y + 20}, {2200, y + 50}};
    xl_SetCursor(p, line[0].x, line[0].y);
    xl_Polyline(p, line + 1, 7);
    xl_PaintPath(p);
    xl_SetBrushRgb(p, 0, 0, 0);
    for (int run = 0; run < 3; ++run) {
      xl_SetFont(p, run == 0 ? "Arial Bold" : "Arial", run == 0 ? 12.0f : 10.0f, 590);
      xl_SetCursor(p, 2400 + run * 700, y + 40);
      xl_Text(p, 24, kText, kSpacing, nullptr);
    }
  }
}

std::vector<char> PageBytes() {
  EncoderPrinter printer;
  const std::string file = printer.state() + "/page.pxl";
  printer.StartJob(file);
  EmitPage(printer.pdev());
  printer.EndJob();
  std::ifstream in(file, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void BM_EncodePage(benchmark::State& state) {
  const size_t bytes = PageBytes().size();
  EncoderPrinter printer;
  printer.StartJob("/dev/null");
  for (auto _ : state) EmitPage(printer.pdev());
  printer.EndJob();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["page_bytes"] = double(bytes);
}
BENCHMARK(BM_EncodePage)->Unit(benchmark::kMicrosecond);

void BM_CopyPageBytes(benchmark::State& state) {
  const std::vector<char> page = PageBytes();
  std::vector<char> target(page.size());
  for (auto _ : state) {
    std::memcpy(target.data(), page.data(), page.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
  state.counters["page_bytes"] = double(page.size());
}
BENCHMARK(BM_CopyPageBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
