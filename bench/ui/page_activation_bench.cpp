// A page activation as the user meets it: the paper page of the sample
// printer's document sheet is shown again (PSN_SETACTIVE), which re-reads
// its bindings, checks every option of every bound setting and refills its
// controls. Reports the time per activation. (The sheet runs in the library
// the spooler loads, whose model reader keeps its own record count, so no
// count of decoded records is reported here.)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_printer.h"
#include "commctrl/commctrl.h"
#include "commctrl/prsht.h"
#include "model/drvdevmode.h"
#include "user/winuser.h"
#include "win/winspool.h"

namespace {

void BM_PaperPageActivation(benchmark::State& state) {
  pxlbench::BenchPrinter bench(pxlbench::Wide(PXLREND_LIBRARY), pxlbench::Wide(PXLUI_LIBRARY));
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(bench.name().data(), &printer, &defaults)) {
    state.SkipWithError("no printer");
    return;
  }
  InitCommonControls();
  bool ran = false;
  pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
    HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
    NMHDR shown{frame, 0, PSN_SETACTIVE};
    for (auto _ : state) {
      SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown));
    }
    ran = true;
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  std::vector<BYTE> out(DRVDEVMODE_SIZE);
  DocumentPropertiesW(nullptr, printer, bench.name().data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                      DM_IN_PROMPT | DM_OUT_BUFFER);
  ClosePrinter(printer);
  if (!ran) state.SkipWithError("the sheet did not open");
}
BENCHMARK(BM_PaperPageActivation)->Unit(benchmark::kMicrosecond);

}  // namespace
