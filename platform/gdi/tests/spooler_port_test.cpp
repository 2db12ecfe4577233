// The front end on the real spooler stand-in: a printer set up in the state
// folder is found by name, its driver loaded from the path the spooler
// names, and a job's bytes reach the job's output file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "fake_setup.h"
#include "gdi/dc.h"
#include "gdi/engine.h"
#include "gdi/engine_state.h"
#include "spooler/spooler_control.h"
#include "testing/state_dir.h"
#include "win/winspool.h"

namespace {

void AddPrinter(const std::u16string& name, const std::u16string& driver_path) {
  std::u16string driver_name = u"Fake Driver", data = u"/nonexistent/model.ddd", env = u"Windows NT x86";
  DRIVER_INFO_3W info{};
  info.cVersion = 3;
  info.pName = driver_name.data();
  info.pEnvironment = env.data();
  info.pDriverPath = const_cast<LPWSTR>(driver_path.c_str());
  info.pDataFile = data.data();
  info.pConfigFile = const_cast<LPWSTR>(driver_path.c_str());
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
  std::u16string port = u"FILE:";
  PRINTER_INFO_2W printer{};
  printer.pPrinterName = const_cast<LPWSTR>(name.c_str());
  printer.pPortName = port.data();
  printer.pDriverName = driver_name.data();
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
  ASSERT_NE(h, nullptr);
  ClosePrinter(h);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A document on "Front Desk" (output: the spooler's own file, or the one
// named) with `bytes` written by the driver through the engine on the
// spooler handle it was given; null when any step failed.
HDC StartDocWriting(const char16_t* output, const std::string& bytes) {
  HDC dc = CreateDCW(nullptr, u"Front Desk", nullptr, nullptr);
  EXPECT_NE(dc, nullptr) << GetLastError();
  DOCINFOW doc{sizeof(DOCINFOW), u"Letter", output, nullptr, 0};
  gdi::DcRecord record{};
  DWORD written = 0;
  std::string copy = bytes;
  if (dc == nullptr || StartDocW(dc, &doc) <= 0 || !gdi::GetDcRecord(dc, &record) ||
      !EngWritePrinter(record.printer, copy.data(), DWORD(copy.size()), &written) || written != copy.size()) {
    ADD_FAILURE() << "the document did not start and take its bytes";
    if (dc) DeleteDC(dc);
    return nullptr;
  }
  return dc;
}

TEST(SpoolerPort, PrinterOfTheSpoolerIsEnabledAndItsJobReachesTheOutputFile) {
  pxltest::ScopedStateDir state;
  gditest::FakeDriver driver;
  AddPrinter(u"Front Desk", gditest::FakeDriverPath());

  HDC dc = StartDocWriting(nullptr, "job bytes");
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(ReadFile(pxl::spooler::LastJobOutputPath()), "job bytes");
  EXPECT_EQ(gdi::LiveDcs(), 0u);
}

// A document whose driver fails its end is aborted: the file the caller
// named keeps what it held, and the job's partial bytes are gone.
TEST(SpoolerPort, AFailedDocumentLeavesTheNamedOutputAsItWas) {
  pxltest::ScopedStateDir state;
  gditest::FakeDriver driver;
  AddPrinter(u"Front Desk", gditest::FakeDriverPath());
  const std::string named = state.path() + "/report.pxl";
  const std::u16string named16(named.begin(), named.end());
  for (bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "the driver's end fails" : "the document ends well");
    std::ofstream(named, std::ios::binary | std::ios::trunc) << "yesterday's job";
    HDC dc = StartDocWriting(named16.c_str(), "half a job");
    ASSERT_NE(dc, nullptr);
    if (fails) driver.Fail("EndDoc");
    EXPECT_EQ(EndDoc(dc) > 0, !fails);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(ReadFile(named), fails ? "yesterday's job" : "half a job");
  }
  EXPECT_EQ(gdi::LiveDcs(), 0u);
}

TEST(SpoolerPort, UnknownPrinterIsRefused) {
  pxltest::ScopedStateDir state;
  EXPECT_EQ(CreateDCW(nullptr, u"Nobody", nullptr, nullptr), nullptr);
  EXPECT_EQ(gdi::LiveDcs(), 0u);
}

}  // namespace
