// One user change on the paper page of a running document sheet: the
// orientation is chosen in its combo, which writes it through the change
// path (the model's rules decide it), checks the page's settings again and
// refreshes every control of the page. Reports the time per change on the
// sample model and on the rules model (where landscape also assigns the
// 2-sided printing).
#include <benchmark/benchmark.h>

#include "sheet_bench.h"
#include "sheets/sheet_session.h"

namespace {

constexpr int kOrientation = 1009;

void BM_PaperPageChange(benchmark::State& state, const char* model) {
  pxlbench::BenchPrinter bench(pxlbench::Wide(PXLREND_LIBRARY), pxlbench::Wide(PXLUI_LIBRARY), pxlbench::Wide(model));
  bool changed = true;
  const bool ran = pxlbench::RunPaperPage(bench, [&](HWND, HWND page) {
    HWND combo = GetDlgItem(page, kOrientation);
    const auto* context = reinterpret_cast<const SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER));
    WPARAM line = 0;
    for (auto _ : state) {
      line ^= 1;
      SendMessageW(combo, CB_SETCURSEL, line, 0);
      SendMessageW(page, WM_COMMAND, MAKEWPARAM(kOrientation, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
      changed = changed && context->pdm->dm.dmOrientation == static_cast<SHORT>(line + 1);
    }
  });
  if (!ran) state.SkipWithError("the sheet did not open");
  else if (!changed) state.SkipWithError("a change did not reach the settings");
}
BENCHMARK_CAPTURE(BM_PaperPageChange, sample, PXL_MODEL_FILE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PaperPageChange, rules, PXL_RULES_MODEL_FILE)->Unit(benchmark::kMicrosecond);

}  // namespace
