// The sample printer's document sheet, run as an application opens it
// through the spooler, for a benchmark that acts on its paper page.
#pragma once

#include <functional>
#include <vector>

#include "bench_printer.h"
#include "commctrl/commctrl.h"
#include "commctrl/prsht.h"
#include "model/drvdevmode.h"
#include "user/winuser.h"
#include "win/winspool.h"

namespace pxlbench {

// Runs the printer's document sheet; `act` gets the sheet's frame and its
// first page (the paper page) and the sheet is cancelled after it. False
// when the printer cannot be opened or the sheet did not open.
inline bool RunPaperPage(BenchPrinter& bench, const std::function<void(HWND frame, HWND page)>& act) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(bench.name().data(), &printer, &defaults)) return false;
  InitCommonControls();
  bool ran = false;
  pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
    act(frame, reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)));
    ran = true;
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  std::vector<BYTE> out(DRVDEVMODE_SIZE);
  DocumentPropertiesW(nullptr, printer, bench.name().data(), reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                      DM_IN_PROMPT | DM_OUT_BUFFER);
  ClosePrinter(printer);
  return ran;
}

}  // namespace pxlbench
