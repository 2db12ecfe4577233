// A printer's model is opened through the data file its driver names.
#include "model/conversions.h"
#include "model/model_query.h"
#include "modeldb_fixture.h"
#include "win/winspool.h"

namespace {
// Registers a version-3 driver whose data file is the given path, then a printer on the FILE: port
// that uses that driver. Level 2 tells both calls to read the buffer as the *_INFO_2W layout. The
// handle from AddPrinterW is closed at once, because the test reopens each printer by name.
void AddPrinter(const char16_t* printer, const char16_t* driver_name, const std::u16string& data_file) {
  DRIVER_INFO_2W driver{};
  driver.cVersion = 3;
  driver.pName = const_cast<LPWSTR>(driver_name);
  driver.pDriverPath = const_cast<LPWSTR>(u"/opt/pxl/lib/libpxlrend.so");
  driver.pDataFile = const_cast<LPWSTR>(data_file.c_str());
  driver.pConfigFile = const_cast<LPWSTR>(u"/opt/pxl/lib/libpxlui.so");
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&driver)));
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(printer);
  info.pPortName = const_cast<LPWSTR>(u"FILE:");
  info.pDriverName = const_cast<LPWSTR>(driver_name);
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(h, nullptr);
  ClosePrinter(h);
}

// Uses EXPECT rather than ASSERT, so a failed open still returns the null handle and the test goes
// on to check what the model calls do with it.
HANDLE Open(const char16_t* printer) {
  HANDLE h = nullptr;
  EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &h, nullptr));
  return h;
}
}  // namespace

TEST(ModelPrinter, OpensTheModelTheDriverNames) {
  pxltest::ScopedStateDir state;
  const std::u16string sample = modeltest::Wide(modeltest::SampleModelPath());
  AddPrinter(u"Office Colour", u"Korvane C4520", sample);
  // The data file is the sample path with its three-letter extension lower-cased, "DDD" to "ddd".
  // The test expects no model from it.
  AddPrinter(u"Not A Model", u"Lower Case", modeltest::Wide(modeltest::SampleModelPath().substr(0, modeltest::SampleModelPath().size() - 3) + "ddd"));
  AddPrinter(u"Gone", u"Missing", u"/no/such/folder/MODEL.DDD");
  // Taken after the printers are added, so only the model calls that follow are counted. The count
  // is compared again at the end.
  const long blocks = LiveBlockCount();

  HANDLE h = Open(u"Office Colour");
  // The returned name is the driver's data file exactly as registered. It is allocated by the
  // model code, so it is released with FreeModelMemory.
  LPWSTR name = GetPrinterDataFileName(h);
  EXPECT_EQ(std::u16string(name), sample);
  FreeModelMemory(name);
  MODELDB* db = OpenPrinterModelData(h);
  ASSERT_NE(db, nullptr);
  int error = -1;
  LPWSTR model = GetModelName(db, &error);
  EXPECT_EQ(modeltest::Narrow(model), "Korvane ChromaPage C4520");
  FreeModelMemory(model);
  // The sample model names a linked file, and opening through the printer loads that file too.
  EXPECT_TRUE(db->linked.loaded);
  EXPECT_TRUE(ClosePrinterModelData(db));
  ClosePrinter(h);

  // A lower-case extension and a missing folder both give no MODELDB, yet ClosePrinter is still
  // called on each handle.
  for (const char16_t* printer : {u"Not A Model", u"Gone"}) {
    HANDLE other = Open(printer);
    EXPECT_EQ(OpenPrinterModelData(other), nullptr);
    ClosePrinter(other);
  }
  EXPECT_EQ(GetPrinterDataFileName(nullptr), nullptr);
  EXPECT_EQ(OpenPrinterModelData(nullptr), nullptr);
  EXPECT_EQ(LiveBlockCount(), blocks);
}
