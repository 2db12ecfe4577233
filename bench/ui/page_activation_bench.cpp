// A page activation as the user meets it: the paper page of the sample
// printer's document sheet is shown again (PSN_SETACTIVE), which re-reads
// its bindings, checks every option of every bound setting and refills its
// controls. Reports the time per activation. (The sheet runs in the library
// the spooler loads, whose model reader keeps its own record count, so no
// count of decoded records is reported here.)
#include <benchmark/benchmark.h>

#include "sheet_bench.h"

namespace {

void BM_PaperPageActivation(benchmark::State& state) {
  pxlbench::BenchPrinter bench(pxlbench::Wide(PXLREND_LIBRARY), pxlbench::Wide(PXLUI_LIBRARY));
  const bool ran = pxlbench::RunPaperPage(bench, [&](HWND frame, HWND page) {
    NMHDR shown{frame, 0, PSN_SETACTIVE};
    for (auto _ : state) SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown));
  });
  if (!ran) state.SkipWithError("the sheet did not open");
}
BENCHMARK(BM_PaperPageActivation)->Unit(benchmark::kMicrosecond);

}  // namespace
