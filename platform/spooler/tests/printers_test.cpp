/*
 * Tests the spooler's printer and driver queries against a fixture that installs one driver and
 * one printer on it. Most reads go through TwoCall, which asks for the size first and then fills a
 * buffer of exactly that size. The string pointers in the structures that come back point into
 * that same buffer. Tests change the administrator flag and inject call failures. The fixture's
 * TearDown resets both, so one test's settings do not reach the next.
 */
#include <string>

#include "spooler_fixture.h"

namespace {

using spltest::kDriver;
using spltest::kPrinter;
using spltest::SpoolerTest;
using spltest::TwoCall;

// Maps a null string pointer to "(null)", so a failed EXPECT_EQ prints a readable value instead of
// building a string from null.
std::u16string Text(const WCHAR* p) { return p ? std::u16string(p) : u"(null)"; }

TEST_F(SpoolerTest, DriverInformationLevelTwoNamesTheRenderingLibraryAndTheModel) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  auto buf = TwoCall([&](LPBYTE out, DWORD size, LPDWORD needed) {
    return GetPrinterDriverW(h, nullptr, 2, out, size, needed);
  });
  // info and the strings it points to live inside buf, so buf must outlive every read through
  // info.
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
  EXPECT_EQ(info->cVersion, 3u);
  EXPECT_EQ(Text(info->pName), kDriver);
  EXPECT_EQ(Text(info->pEnvironment), u"Windows NT x86");
  EXPECT_EQ(Text(info->pDriverPath), u"/opt/pxl/lib/libpxlrend.so");
  EXPECT_EQ(Text(info->pDataFile), u"/opt/pxl/models/modelx.ddd");
  EXPECT_EQ(Text(info->pConfigFile), u"/opt/pxl/lib/libpxlui.so");

  auto buf3 = TwoCall([&](LPBYTE out, DWORD size, LPDWORD needed) {
    return GetPrinterDriverW(h, nullptr, 3, out, size, needed);
  });
  const auto* info3 = reinterpret_cast<const DRIVER_INFO_3W*>(buf3.data());
  EXPECT_EQ(Text(info3->pHelpFile), u"/opt/pxl/help/modelx.hlp");
  // pDependentFiles is a list of strings: "a.dll\0b.dll\0" is 5+1+5+1 = 12 units. The explicit
  // length lets the embedded nulls be compared, and unit 12 must be the extra terminator that ends
  // the list.
  EXPECT_EQ(std::u16string(info3->pDependentFiles, 12), std::u16string(u"a.dll\0b.dll\0", 12));
  EXPECT_EQ(info3->pDependentFiles[12], u'\0');

  DWORD needed = 0;
  // An unsupported level fails with ERROR_INVALID_LEVEL, not with the size answer, even though no
  // buffer is given.
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 7, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, PrinterInformationLevelsFollowTheSizeProtocol) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  auto buf = TwoCall([&](LPBYTE out, DWORD size, LPDWORD needed) { return GetPrinterW(h, 2, out, size, needed); });
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(info->pServerName, nullptr);
  EXPECT_EQ(Text(info->pPrinterName), kPrinter);
  EXPECT_EQ(Text(info->pPortName), u"LPT1:");
  EXPECT_EQ(Text(info->pDriverName), kDriver);
  // The fixture sets no default DEVMODE, so level 2 reports null here.
  EXPECT_EQ(info->pDevMode, nullptr) << "no default DEVMODE was set";
  EXPECT_NE(info->Attributes & PRINTER_ATTRIBUTE_LOCAL, 0u);

  // Level 1 carries the name in pName, while levels 4 and 5 carry it in pPrinterName, so the cast
  // is chosen per level.
  for (DWORD level : {1u, 4u, 5u}) {
    auto other = TwoCall([&](LPBYTE out, DWORD size, LPDWORD needed) { return GetPrinterW(h, level, out, size, needed); });
    const WCHAR* name = level == 1 ? reinterpret_cast<const PRINTER_INFO_1W*>(other.data())->pName
                        : level == 4 ? reinterpret_cast<const PRINTER_INFO_4W*>(other.data())->pPrinterName
                                     : reinterpret_cast<const PRINTER_INFO_5W*>(other.data())->pPrinterName;
    EXPECT_EQ(Text(name), kPrinter) << "level " << level;
  }
  ClosePrinter(h);
}

TEST_F(SpoolerTest, TheDefaultDevmodeIsKeptWhole) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  // A DEVMODE-shaped block: dmSize 220 at offset 68, 16 private bytes.
  std::vector<BYTE> devmode(236, 0);
  // Bytes 68–69 hold dmSize (220) and bytes 70–71 hold 16 private bytes, as little-endian 16-bit
  // values. That makes 220 + 16 = 236 bytes, the block's whole size.
  devmode[68] = 220;
  devmode[70] = 16;
  // Each byte from 72 on holds the low byte of its offset, so a truncated or shifted copy fails
  // the comparison.
  for (std::size_t i = 72; i < devmode.size(); ++i) devmode[i] = static_cast<BYTE>(i);
  auto buf = TwoCall([&](LPBYTE out, DWORD size, LPDWORD needed) { return GetPrinterW(h, 2, out, size, needed); });
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  // Only pDevMode is replaced. Every other level-2 field is written back as it was just read.
  info->pDevMode = reinterpret_cast<DEVMODEW*>(devmode.data());
  ASSERT_TRUE(SetPrinterW(h, 2, buf.data(), 0)) << GetLastError();

  auto again = TwoCall([&](LPBYTE out, DWORD size, LPDWORD needed) { return GetPrinterW(h, 2, out, size, needed); });
  const auto* read = reinterpret_cast<const PRINTER_INFO_2W*>(again.data());
  ASSERT_NE(read->pDevMode, nullptr);
  const auto* bytes = reinterpret_cast<const BYTE*>(read->pDevMode);
  // Exactly 236 bytes are compared, so the stored DEVMODE must include the private bytes after
  // dmSize.
  EXPECT_EQ(std::vector<BYTE>(bytes, bytes + devmode.size()), devmode);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, OpeningGrantsOnlyTheAccessTheUserHas) {
  struct Case {
    bool administrator;
    ACCESS_MASK asked;
    bool opens;
  };
  // Access 0 and PRINTER_ACCESS_USE open for anyone. A non-administrator asking for administer
  // rights, alone or within PRINTER_ALL_ACCESS, is refused.
  const Case cases[] = {
      {true, PRINTER_ALL_ACCESS, true},        {true, PRINTER_ACCESS_USE, true}, {true, 0, true},
      {false, PRINTER_ALL_ACCESS, false},      {false, PRINTER_ACCESS_ADMINISTER, false},
      {false, PRINTER_ACCESS_USE, true},       {false, 0, true},
  };
  for (const Case& c : cases) {
    pxl::SetUserIsAdministrator(c.administrator);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, c.asked};
    HANDLE h = nullptr;
    // Cleared so that a refusal's check reads this open's error, not an earlier one.
    SetLastError(0);
    BOOL ok = OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &defaults);
    EXPECT_EQ(ok != FALSE, c.opens) << "admin " << c.administrator << " access " << std::hex << c.asked;
    if (ok) {
      ClosePrinter(h);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
      EXPECT_EQ(h, nullptr);
    }
  }
  pxl::ResetUserIsAdministrator();

  HANDLE h = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"No Such Printer"), &h, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  // "OFFICE LASER" finds "Office Laser" only because printer names compare without case.
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"OFFICE LASER"), &h, nullptr)) << "names compare without case";
  ASSERT_TRUE(ClosePrinter(h));
  // Once closed, the handle is invalid, so a second close fails.
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerTest, PrintersAndDriversAreAddedByAdministratorsOnly) {
  PRINTER_INFO_2W info{};
  info.pPrinterName = const_cast<LPWSTR>(u"Second");
  info.pPortName = const_cast<LPWSTR>(u"FILE:");
  info.pDriverName = const_cast<LPWSTR>(u"Unknown Driver");
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
  info.pDriverName = const_cast<LPWSTR>(kDriver);
  info.pPrinterName = const_cast<LPWSTR>(u"office laser");
  // "office laser" clashes with the existing printer because names compare without case.
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PRINTER_ALREADY_EXISTS);

  pxl::SetUserIsAdministrator(false);
  info.pPrinterName = const_cast<LPWSTR>(u"Second");
  EXPECT_EQ(AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  pxl::ResetUserIsAdministrator();

  // With the administrator flag reset, the same request for "Second" succeeds.
  HANDLE h = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  ASSERT_NE(h, nullptr);
  DWORD needed = 0, count = 0;
  // The first call only reports the size. The listing comes back in the order the printers were
  // added.
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count));
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buf.data(), needed, &needed, &count));
  ASSERT_EQ(count, 2u);
  const auto* list = reinterpret_cast<const PRINTER_INFO_4W*>(buf.data());
  EXPECT_EQ(Text(list[0].pPrinterName), kPrinter);
  EXPECT_EQ(Text(list[1].pPrinterName), u"Second");
  ASSERT_TRUE(DeletePrinter(h));
  DWORD size = 0;
  // After DeletePrinter the handle can still be closed, but queries through it fail with
  // ERROR_INVALID_PRINTER_NAME.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &size));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, AQueryToldToFailReachesItsCaller) {
  HANDLE h = Open(PRINTER_ACCESS_USE);
  // The injected error is returned once in place of the size answer. The identical call that
  // follows behaves normally.
  pxl::FailCall(pxl::PlatformCall::kGetPrinterDriver, ERROR_NOT_ENOUGH_MEMORY);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << "not the size answer";
  EXPECT_FALSE(GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The injected error makes an otherwise valid open fail. Any failure left unused is removed by
  // ClearFailures in TearDown.
  pxl::FailCall(pxl::PlatformCall::kOpenPrinter, ERROR_INVALID_PRINTER_NAME);
  HANDLE other = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &other, nullptr));
  ClosePrinter(h);
}

}  // namespace
