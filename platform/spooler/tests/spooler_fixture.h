// A state folder with one printer on a driver, as the add-printer tool sets
// one up, and the two-call reading of spooler structures.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "kernel/last_error.h"
#include "registry/platform_control.h"
#include "spooler/spooler_control.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "win/winspool.h"

namespace spltest {

inline constexpr char16_t kPrinter[] = u"Office Laser";
inline constexpr char16_t kDriver[] = u"Model X";

inline void AddDriverAndPrinter(const char16_t* printer = kPrinter) {
  DRIVER_INFO_3W driver{};
  driver.cVersion = 3;
  driver.pName = const_cast<LPWSTR>(kDriver);
  driver.pDriverPath = const_cast<LPWSTR>(u"/opt/pxl/lib/libpxlrend.so");
  driver.pDataFile = const_cast<LPWSTR>(u"/opt/pxl/models/modelx.ddd");
  driver.pConfigFile = const_cast<LPWSTR>(u"/opt/pxl/lib/libpxlui.so");
  driver.pHelpFile = const_cast<LPWSTR>(u"/opt/pxl/help/modelx.hlp");
  driver.pDependentFiles = const_cast<LPWSTR>(u"a.dll\0b.dll\0");
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&driver)));
  pxltest::AddPrinterOnDriver(printer, kDriver);
}

class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override { AddDriverAndPrinter(); }
  void TearDown() override {
    pxl::ResetUserIsAdministrator();
    pxl::ClearFailures();
    pxl::spooler::ClearWriteLimit();
    pxl::spooler::SetJobOwnerName(std::nullopt);
  }
  HANDLE Open(ACCESS_MASK access, const char16_t* name = kPrinter) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, &defaults)) << GetLastError();
    return h;
  }
  pxltest::ScopedStateDir state_;
};

// Reads a structure with the two-call protocol: the size first (the call
// must fail with ERROR_INSUFFICIENT_BUFFER), then the data.
template <class Call>
std::vector<BYTE> TwoCall(Call call) {
  DWORD needed = 0;
  SetLastError(0);
  EXPECT_FALSE(call(nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GT(needed, 0u);
  std::vector<BYTE> buf(needed);
  DWORD again = 0;
  if (needed > 1) {
    EXPECT_FALSE(call(buf.data(), needed - 1, &again)) << "one byte short must fail";
    EXPECT_EQ(again, needed);
  }
  EXPECT_TRUE(call(buf.data(), needed, &again)) << GetLastError();
  return buf;
}

}  // namespace spltest
