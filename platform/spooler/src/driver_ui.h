// The spooler's calls into a driver's user-interface library.
#pragma once

#include <string>

#include "win/winddiui.h"
#include "win/winspool.h"

namespace pxl::spooler {

// The printer event of the printer's driver, when it has such a library.
void RunPrinterEvent(const std::u16string& printer, int event);
// The upgrade of one printer by the library of its new driver.
void RunDriverUpgrade(const std::u16string& printer, const std::u16string& driver_path,
                      const std::u16string& config_file);

}  // namespace pxl::spooler
