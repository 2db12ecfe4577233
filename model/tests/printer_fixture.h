// A state folder with one printer on the sample model, opened with full
// access, for the tests of printer data, defaults and forms.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model/defaults.h"
#include "model/items.h"
#include "model/modeldb.h"
#include "registry/platform_control.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "win/winspool.h"

namespace printertest {

inline constexpr char16_t kPrinter[] = u"Office Laser";
inline constexpr char16_t kDriver[] = u"Sample Colour Laser";

// The sample model's data file as the build makes it.
inline std::u16string SampleModelPath() {
  std::string path = pxltest::BinaryDir() + "/data/models/KVC4520.DDD";
  return std::u16string(path.begin(), path.end());
}

// A text item of the printer data, or "<unreadable>".
inline std::u16string GetText(const PRINTERDATA* pd, ITEMID id) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  if (GetItemValue(id, nullptr, pd, &type, &size, &v) != ITEM_OK) return u"<unreadable>";
  return v.psz;
}

inline void AddSamplePrinter(const char16_t* printer = kPrinter) {
  std::u16string model = SampleModelPath();
  DRIVER_INFO_2W driver{};
  driver.cVersion = 3;
  driver.pName = const_cast<LPWSTR>(kDriver);
  driver.pDriverPath = const_cast<LPWSTR>(u"libpxlrend.so");
  driver.pDataFile = model.data();
  driver.pConfigFile = const_cast<LPWSTR>(u"libpxlui.so");
  AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver));
  pxltest::AddPrinterOnDriver(printer, kDriver);
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddSamplePrinter();
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, &defaults));
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    pxl::ClearFailures();
    pxl::ResetUserIsAdministrator();
  }
  pxltest::ScopedStateDir state_;
  HANDLE printer_ = nullptr;
};

// The printer with the sample model opened and default settings built.
class SampleSettingsTest : public PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    std::u16string path = SampleModelPath();
    ASSERT_EQ(OpenModelFile(path.c_str(), &model_.named, &model_.linked), MODEL_OK);
    ASSERT_TRUE(BuildDefaultSettings(&model_, &dm_, &pd_, kPrinter));
  }
  void TearDown() override {
    CloseModelFiles(&model_.named, &model_.linked);
    PrinterTest::TearDown();
  }
  MODELDB model_{};
  DRVDEVMODE dm_{};
  PRINTERDATA pd_{};
};

}  // namespace printertest
