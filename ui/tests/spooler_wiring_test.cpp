// The spooler stand-in calling the library as the spooler does: the
// printer event when a printer is added, the upgrade when its driver is
// replaced, DeviceCapabilitiesW, DocumentPropertiesW and the job check.
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/last_error.h"
#include "model/drvdevmode.h"
#include "model/printer_record.h"
#include "spooler/spooler_control.h"
#include "gdi/dc.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// The printer AddSpooled creates on kDriver; kSample is the fixture's other printer.
constexpr char16_t kSpooled[] = u"Spooled";
constexpr char16_t kDriver[] = u"Spooled Driver";

class SpoolerWiringTest : public UiTest {
 protected:
  // A second call reinstalls the same driver, which is how the tests replace it and set off the
  // upgrade of its printers.
  void InstallDriver() {
    std::u16string data = Wide(pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    std::u16string ui = Wide(PXLUI_LIBRARY);
    std::u16string render = Wide(pxltest::BinaryDir() + "/lib/libpxlrend.so");
    // The fields are, in order, version, name, environment (null), render path, data file and
    // configuration library.
    DRIVER_INFO_2W info{3, const_cast<LPWSTR>(kDriver), nullptr, render.data(), data.data(), ui.data()};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  }
  // The handle AddPrinterW returns is closed at once, and callers reopen the printer with Open. On
  // false, GetLastError keeps AddPrinterW's reason.
  bool AddSpooled() {
    PRINTER_INFO_2W info{};
    info.pPrinterName = const_cast<LPWSTR>(kSpooled);
    info.pPortName = const_cast<LPWSTR>(u"FILE:");
    info.pDriverName = const_cast<LPWSTR>(kDriver);
    HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (h) ClosePrinter(h);
    return h != nullptr;
  }
  // An empty vector when the read fails makes any comparison with a stored record fail. The bytes
  // are copied before the blob is freed.
  std::vector<BYTE> Stored(HANDLE h) {
    DWORD size = 0;
    BYTE* blob = nullptr;
    if (!ReadPrinterDataBlob(h, &size, BLOB_PRINTERDATA, 0, &blob, 0)) return {};
    std::vector<BYTE> bytes(blob, blob + size);
    FreePrinterDataBlob(blob);
    return bytes;
  }
  // The first call learns the needed size and the second fills the buffer; the count comes from
  // the second.
  DWORD FormCount(HANDLE h) {
    DWORD needed = 0, count = 0;
    EnumFormsW(h, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    EnumFormsW(h, 1, buffer.data(), needed, &needed, &count);
    return count;
  }
};

TEST_F(SpoolerWiringTest, AddingAPrinterSetsItUpOnce) {
  // Forms are counted before the driver is added, so the difference is only what adding kSpooled
  // made.
  const DWORD forms_before = FormCount(Open(kSample));
  InstallDriver();
  ASSERT_TRUE(AddSpooled());
  HANDLE h = Open(kSpooled);
  const auto data = Stored(h);
  ASSERT_EQ(data.size(), PRINTERDATA_SIZE);
  const DWORD forms = FormCount(h);
  EXPECT_EQ(forms, forms_before + 5);  // the five custom sizes
  // A second add is refused and changes nothing; a driver upgrade keeps all.
  EXPECT_FALSE(AddSpooled());
  EXPECT_EQ(GetLastError(), ERROR_PRINTER_ALREADY_EXISTS);
  InstallDriver();
  EXPECT_EQ(Stored(h), data);
  EXPECT_EQ(FormCount(h), forms);
}

TEST_F(SpoolerWiringTest, ReplacingTheDriverUpgradesItsPrinters) {
  InstallDriver();
  ASSERT_TRUE(AddSpooled());
  HANDLE h = Open(kSpooled);
  // A 1500-byte record of version 0x1202 is written: only the first 8 bytes of header are copied,
  // and the rest stays zero.
  std::vector<BYTE> old(1500, 0);
  PRINTERDATA header{};
  header.wSize = 1500;
  header.wFormat = PRINTERDATA_FORMAT;
  header.wVersion = 0x1202;
  std::memcpy(old.data(), &header, 8);
  ASSERT_TRUE(WritePrinterDataBlob(h, old.data(), 1500, BLOB_PRINTERDATA, 0));
  // The reinstall must rewrite the record at the current size and version.
  InstallDriver();
  const auto data = Stored(h);
  ASSERT_EQ(data.size(), PRINTERDATA_SIZE);
  PRINTERDATA record;
  std::memcpy(&record, data.data(), sizeof record);
  EXPECT_EQ(record.wVersion, PRINTERDATA_VERSION);
  EXPECT_EQ(record.wSize, PRINTERDATA_SIZE);
}

TEST_F(SpoolerWiringTest, ApplicationsReachTheLibrary) {
  InstallDriver();
  ASSERT_TRUE(AddSpooled());
  // DC_BINS with no buffer answers the count of 7; with a buffer it writes one WORD per bin, hence
  // the WORD vector passed as LPWSTR.
  EXPECT_EQ(DeviceCapabilitiesW(kSpooled, u"FILE:", DC_COPIES, nullptr, nullptr), 999);
  const int bins = DeviceCapabilitiesW(kSpooled, u"FILE:", DC_BINS, nullptr, nullptr);
  ASSERT_EQ(bins, 7);
  std::vector<WORD> trays(static_cast<std::size_t>(bins));
  EXPECT_EQ(DeviceCapabilitiesW(kSpooled, u"FILE:", DC_BINS, reinterpret_cast<LPWSTR>(trays.data()), nullptr), 7);
  EXPECT_EQ(trays.front(), 7);
  // An unknown printer answers -1.
  EXPECT_EQ(DeviceCapabilitiesW(u"Nobody", u"FILE:", DC_COPIES, nullptr, nullptr), -1);
  // A driver without a user-interface library answers nothing.
  EXPECT_EQ(DeviceCapabilitiesW(kSample, u"LPT1:", DC_COPIES, nullptr, nullptr), -1);

  HANDLE h = Open(kSpooled);
  EXPECT_EQ(DocumentPropertiesW(nullptr, h, const_cast<LPWSTR>(kSpooled), nullptr, nullptr, 0), DRVDEVMODE_SIZE);

  std::vector<BYTE> dm(DRVDEVMODE_SIZE);
  LONG size = DRVDEVMODE_SIZE;
  // CDM_DRIVER_DEFAULT fills dm with the driver's default settings; size gives the buffer length.
  ASSERT_TRUE(ui_.convert(const_cast<LPWSTR>(kSpooled), nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), &size,
                          CDM_DRIVER_DEFAULT));
  std::u16string message;
  EXPECT_TRUE(pxl::spooler::CheckJob(h, reinterpret_cast<DEVMODEW*>(dm.data()), &message));
  EXPECT_TRUE(message.empty());
  // A dmSize of 40 is less than a DEVMODEW, so the check refuses and fills message.
  reinterpret_cast<DEVMODEW*>(dm.data())->dmSize = 40;
  EXPECT_FALSE(pxl::spooler::CheckJob(h, reinterpret_cast<DEVMODEW*>(dm.data()), &message));
  EXPECT_EQ(message, u"Invalid DEVMODE structure.");
}

// A job whose settings the driver's check refuses does not start, and the
// spooler keeps the check's message; one it takes starts and prints.
TEST_F(SpoolerWiringTest, TheSpoolerChecksAJobAsItStarts) {
  InstallDriver();
  ASSERT_TRUE(AddSpooled());
  std::vector<BYTE> dm(DRVDEVMODE_SIZE);
  LONG size = DRVDEVMODE_SIZE;
  ASSERT_TRUE(ui_.convert(const_cast<LPWSTR>(kSpooled), nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), &size,
                          CDM_DRIVER_DEFAULT));
  const std::u16string output = Wide(state_.path() + "/checked.prn");
  // The job's output goes to a file in the test's state directory.
  DOCINFOW doc{sizeof(DOCINFOW), u"checked", output.c_str(), nullptr, 0};
  // This copy supplies the spec version and size that the first case restores.
  const DEVMODEW good = *reinterpret_cast<DEVMODEW*>(dm.data());
  struct Case {
    const char* what;
    WORD specVersion;
    WORD size;
    bool starts;
  } cases[] = {{"settings the printer takes", good.dmSpecVersion, good.dmSize, true},
               {"settings of no version a driver knows", 0x0123, static_cast<WORD>(good.dmSize - 4), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reinterpret_cast<DEVMODEW*>(dm.data())->dmSpecVersion = c.specVersion;
    reinterpret_cast<DEVMODEW*>(dm.data())->dmSize = c.size;
    // The DC is created even for refused settings; the check runs at StartDocW.
    HDC dc = CreateDCW(nullptr, kSpooled, nullptr, reinterpret_cast<DEVMODEW*>(dm.data()));
    ASSERT_NE(dc, nullptr);
    const int job = StartDocW(dc, &doc);
    if (c.starts) {
      EXPECT_GT(job, 0);
      EXPECT_EQ(EndDoc(dc), 1);
    } else {
      // A refused start answers SP_ERROR with ERROR_INVALID_DATA, and the spooler keeps the
      // check's message.
      EXPECT_EQ(job, SP_ERROR);
      EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
      EXPECT_EQ(pxl::spooler::LastJobRefusal(), u"Invalid DEVMODE structure.");
    }
    DeleteDC(dc);
  }
}

}  // namespace
