// DrvConvertDevMode: DEVMODE conversion between versions, and the driver's
// default DEVMODE when one is asked for; what a DEVMODE keeps when the
// spooler stores it as a printer's default.
#include <memory>

#include "model/conversions.h"
#include "model/defaults.h"
#include "model/drvdevmode.h"
#include "model/job_secrets.h"
#include "model/printer_record.h"
#include "ui/pxlui.h"
#include "ui_internal.h"
#include "win/winspool.h"

namespace {

constexpr DRIVERSIZES kDriverSizes{PRIVATE_DEVMODE_SIZE, 0x0351, 120};

}  // namespace

void pxl_stored_devmode(DEVMODEW* pDevMode, DWORD cbDevMode) { BlankDevmodeJobSecrets(pDevMode, cbDevMode); }

BOOL DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded, DWORD fMode) {
  // The old 3.51 form is not produced: such a caller gets the driver's default.
  if (fMode == CDM_CONVERT351) fMode = CDM_DRIVER_DEFAULT;
  LONG result = ConvertDevmodeVersion(pPrinterName, pdmIn, pdmOut, pcbNeeded, fMode, &kDriverSizes);
  if (result == 2 && fMode == CDM_DRIVER_DEFAULT) {
    result = 0;
    OpenedPrinter printer(pPrinterName, false);
    auto* driver = printer ? static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(printer.get(), 2)) : nullptr;
    if (driver) {
      ModelForPrinter model(printer.get());
      auto scratch = std::make_unique<PRINTERDATA>();
      if (model && pdmOut &&
          BuildDefaultSettings(model.get(), reinterpret_cast<DRVDEVMODE*>(pdmOut), scratch.get(), driver->pName))
        result = 1;
      FreePrinterInfo(driver);
    }
  }
  return result == 1 ? TRUE : FALSE;
}
