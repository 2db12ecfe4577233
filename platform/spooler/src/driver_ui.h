// The spooler's calls into a driver's user-interface library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/winddiui.h"
#include "win/winspool.h"

namespace pxl::spooler {

// The printer event of the printer's driver, when it has such a library.
void RunPrinterEvent(const std::u16string& printer, int event);
// The upgrade of one printer by the library of its new driver.
void RunDriverUpgrade(const std::u16string& printer, const std::u16string& driver_path,
                      const std::u16string& config_file);

// The bytes of a DEVMODE the spooler keeps as a printer's default
// settings: as the caller passes it, less what the driver's user-interface
// library takes out of it (pxl_stored_devmode). Empty for no DEVMODE.
std::vector<BYTE> StoredDevmode(std::u16string_view driver_name, const DEVMODEW* devmode);

}  // namespace pxl::spooler
