// An application's DEVMODE on the user-interface paths: the document sheet
// (DocumentPropertiesW) and the job check (DevQueryPrintEx) read it only as
// far as its size fields say it reaches, and take its private part only
// when it is this driver's own. Each DEVMODE lies in a buffer exactly as
// large as the bytes it has, so AddressSanitizer sees any read past it.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kernel/module.h"
#include "model/conversions.h"
#include "model/drvdevmode.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "ui/pxlui.h"
#include "ui_fixture.h"
#include "win/winspool.h"

namespace outside_devmode_test {

constexpr char16_t kPrinter[] = u"Outside Devmode Printer";

class OutsideDevmodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The spooler finds the user-interface library by its full path.
    config_ = uitest::Wide(PXLUI_LIBRARY);
    uitest::AddDriverAndPrinter(kPrinter, u"Outside Devmode Driver",
                                pxltest::BinaryDir() + "/data/models/KVC4520.DDD", config_);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, &defaults));
    library_ = LoadLibraryW(config_.c_str());
    ASSERT_NE(library_, nullptr);
    query_ = reinterpret_cast<PFN_DevQueryPrintEx>(GetProcAddress(library_, "DevQueryPrintEx"));
    ASSERT_NE(query_, nullptr);
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    if (library_) FreeLibrary(library_);
  }

  // The printer's defaults as an application gets them, with landscape and
  // four pages a sheet of its own, in a buffer of `bytes` bytes whose size
  // fields then claim what the case says.
  std::unique_ptr<BYTE[]> Devmode(std::size_t bytes, WORD size, WORD extra) {
    std::vector<BYTE> full(DRVDEVMODE_SIZE, 0);
    EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter),
                                  reinterpret_cast<DEVMODEW*>(full.data()), nullptr, DM_OUT_BUFFER),
              IDOK);
    auto* dm = reinterpret_cast<DRVDEVMODE*>(full.data());
    dm->dm.dmFields |= DM_ORIENTATION;
    dm->dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm->wPagesPerSheet = 4;
    std::unique_ptr<BYTE[]> out(new BYTE[bytes]);
    std::memcpy(out.get(), full.data(), bytes < full.size() ? bytes : full.size());
    auto* claimed = reinterpret_cast<DEVMODEW*>(out.get());
    claimed->dmSize = size;
    claimed->dmDriverExtra = extra;
    return out;
  }

  std::u16string config_;
  pxltest::ScopedStateDir state_;
  HANDLE printer_ = nullptr;
  HMODULE library_ = nullptr;
  PFN_DevQueryPrintEx query_ = nullptr;
};

TEST_F(OutsideDevmodeTest, SheetAndJobCheckReadOnlyWhatTheDevmodeHas) {
  struct Case {
    const char* what;
    std::size_t bytes;
    WORD size;
    WORD extra;
    bool private_taken;
  } cases[] = {
      {"the driver's own record", DRVDEVMODE_SIZE, 220, 1820, true},
      {"236 bytes that claim 4000 private bytes", 236, 220, 4000, false},
      {"236 bytes that claim a larger public part", 236, 236, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The document sheet's silent path merges the DEVMODE into its output.
    auto in = Devmode(c.bytes, c.size, c.extra);
    std::vector<BYTE> out(DRVDEVMODE_SIZE, 0);
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter),
                                  reinterpret_cast<DEVMODEW*>(out.data()), reinterpret_cast<DEVMODEW*>(in.get()),
                                  DM_IN_BUFFER | DM_OUT_BUFFER),
              IDOK);
    const auto* merged = reinterpret_cast<const DRVDEVMODE*>(out.data());
    EXPECT_EQ(merged->dm.dmOrientation, DMORIENT_LANDSCAPE) << "the public part is taken";
    EXPECT_EQ(merged->wPagesPerSheet == 4, c.private_taken);
    // The job check takes the same DEVMODE as printable.
    WCHAR text[64] = {};
    DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO), 1, printer_, reinterpret_cast<DEVMODEW*>(in.get()), text, 64, 0};
    EXPECT_TRUE(query_(&info));
    EXPECT_EQ(text[0], 0);
  }
}

}  // namespace outside_devmode_test
