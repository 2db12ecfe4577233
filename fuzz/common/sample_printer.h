// The sample printer of the fuzz targets that drive the linked-in driver,
// made once per process: the sample model compiled into a state folder of
// its own, a driver whose files are that model (its code is linked in, and
// its files are only opened for resources these targets never load, so any
// readable file serves), a printer on it opened with full access, its
// settings stored as its installation leaves them, and the driver enabled.
// A printer with none stored has the model's defaults built afresh by every
// entry point that loads them.
#pragma once

#include <cstdlib>
#include <string>

#include "keep_until_exit.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "modelc/modelc.h"
#include "render/driver.h"
#include "testing/state_dir.h"
#include "win/winspool.h"

namespace fuzzprinter {

struct SamplePrinter {
  pxltest::ScopedStateDir state;
  std::u16string model;
  std::u16string name;
  HANDLE handle = nullptr;
  ~SamplePrinter() {
    if (handle != nullptr) ClosePrinter(handle);
  }
};

// Made once per process; its handle is closed and its state folder goes at
// exit.
inline SamplePrinter* MakeSamplePrinter(const char16_t* name) {
  auto* p = new SamplePrinter;
  p->name = name;
  std::string error;
  if (!modelc::CompileFile(PXL_SAMPLE_MODEL, p->state.path(), "KVC4520.DDD", &error)) std::abort();
  const std::string path = p->state.path() + "/KVC4520.DDD";
  p->model.assign(path.begin(), path.end());
  std::u16string driver_name = p->name + u" Driver";
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = driver_name.data();
  driver.pDriverPath = p->model.data();
  driver.pDataFile = p->model.data();
  driver.pConfigFile = p->model.data();
  if (!AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver))) std::abort();
  PRINTER_INFO_2W info{};
  info.pPrinterName = p->name.data();
  info.pPortName = const_cast<LPWSTR>(u"IP_127.0.0.1");
  info.pDriverName = driver.pName;
  HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (added == nullptr) std::abort();
  ClosePrinter(added);
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(p->name.data(), &p->handle, &defaults)) std::abort();
  MODELDB* model = OpenPrinterModelData(p->handle);
  PRINTERDATA settings{};
  if (model == nullptr || !LoadPrinterData(p->handle, &settings, model) || !SavePrinterData(p->handle, &settings))
    std::abort();
  ClosePrinterModelData(model);
  DRVENABLEDATA ded{};
  if (!DrvEnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(ded), &ded)) std::abort();
  // Kept from now on: the spooler's own state made above outlasts it at exit.
  return fuzzcommon::KeepUntilExit(p);
}

}  // namespace fuzzprinter
