// Adding a printer in a test. Header-only: the suite that includes it links
// the spooler.
#pragma once

#include <gtest/gtest.h>

#include "win/winspool.h"

namespace pxltest {

// Adds `printer` on the installed driver `driver`, port LPT1:, and closes the
// handle AddPrinterW gives; a test failure when the spooler refuses.
inline void AddPrinterOnDriver(const char16_t* printer, const char16_t* driver) {
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(printer);
  info.pPortName = const_cast<LPWSTR>(u"LPT1:");
  info.pDriverName = const_cast<LPWSTR>(driver);
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(h, nullptr);
  ClosePrinter(h);
}

}  // namespace pxltest
