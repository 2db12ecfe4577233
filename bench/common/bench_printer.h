// The sample printer for a benchmark that prints through the device-context
// front end: added to a spooler in a state folder of its own, removed with
// it at the end.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gdi/dc.h"
#include "win/winspool.h"

namespace pxlbench {

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class BenchPrinter {
 public:
#ifdef PXLREND_LIBRARY
  BenchPrinter() : BenchPrinter(Wide(PXLREND_LIBRARY), Wide(PXLREND_LIBRARY)) {}
#endif
  // The driver on the rendering library `library` whose configuration
  // library (the one the spooler asks for sheets) is `config`.
  BenchPrinter(std::u16string library, std::u16string config) : BenchPrinter(library, config, Wide(PXL_MODEL_FILE)) {}
  // The same on the model file `model`.
  BenchPrinter(std::u16string library, std::u16string config, std::u16string model) {
    char folder[] = "/tmp/pxl-bench-XXXXXX";
    state_ = ::mkdtemp(folder);
    ::setenv("PXL_STATE_DIR", state_.c_str(), 1);
    std::u16string driverName = u"Bench Driver", port = u"FILE:";
    DRIVER_INFO_3W driver{};
    driver.cVersion = 3;
    driver.pName = driverName.data();
    driver.pDriverPath = library.data();
    driver.pDataFile = model.data();
    driver.pConfigFile = config.data();
    AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver));
    PRINTER_INFO_2W info{};
    info.pPrinterName = name_.data();
    info.pPortName = port.data();
    info.pDriverName = driverName.data();
    ClosePrinter(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  }
  ~BenchPrinter() {
    std::string rm = "rm -rf '" + state_ + "'";
    if (std::system(rm.c_str()) != 0) std::perror("rm");
  }
  // A DC with a document open on `output` (with the settings of `dm` over
  // the printer's, when given).
  HDC Open(const std::string& output, const DEVMODEW* dm = nullptr) {
    HDC hdc = CreateDCW(nullptr, name_.c_str(), nullptr, dm);
    std::u16string out = Wide(output);
    DOCINFOW doc{sizeof(DOCINFOW), u"bench", out.c_str(), nullptr, 0};
    StartDocW(hdc, &doc);
    return hdc;
  }
  const std::string& state() const { return state_; }
  const std::u16string& name() const { return name_; }
  std::u16string& name() { return name_; }

 private:
  std::string state_;
  std::u16string name_ = u"Bench Printer";
};

}  // namespace pxlbench
