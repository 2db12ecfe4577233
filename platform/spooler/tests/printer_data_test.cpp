/*
 * Tests per-printer data values through the Win32 printer-data calls. It covers the size protocol
 * of reads and the enumeration of a key's values in the order they were set. It also covers the
 * split between the driver's key, used by the plain calls, and the keys the Ex calls name. Further
 * tests check the access writes need, injected failures of chosen writes and reads, and sharing
 * with child processes. Set wraps SetPrinterDataW and returns its status code, ERROR_SUCCESS on
 * success. The two child steps run in separate processes and report through their output and exit
 * codes.
 */
#include <cstring>
#include <string>

#include "child_process.h"
#include "spooler_fixture.h"

namespace {

using spltest::kPrinter;
using spltest::SpoolerTest;

// The vector's bytes and size are passed as they are, so an empty vector stores a value of zero
// bytes.
DWORD Set(HANDLE h, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
  return SetPrinterDataW(h, const_cast<LPWSTR>(name), type, const_cast<BYTE*>(data.data()),
                         static_cast<DWORD>(data.size()));
}

TEST_F(SpoolerTest, PrinterDataFollowsTheSizeProtocol) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  const std::vector<BYTE> chunk(768, 0x5A);
  const std::vector<BYTE> text = {'M', 0, 'X', 0};
  ASSERT_EQ(Set(h, u"PrinterDataSize", REG_DWORD, {0xC4, 0x06, 0, 0}), ERROR_SUCCESS);
  ASSERT_EQ(Set(h, u"PrinterData1", REG_BINARY, chunk), ERROR_SUCCESS);
  ASSERT_EQ(Set(h, u"SPLUserModePrinterDriver", REG_SZ, text), ERROR_SUCCESS);
  // A value of no bytes is accepted and reads back with size 0.
  ASSERT_EQ(Set(h, u"Empty", REG_BINARY, {}), ERROR_SUCCESS);

  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // The second name is lower case although the value was set as "PrinterData1", because lookups
  // ignore case.
  const Case cases[] = {{u"PrinterDataSize", REG_DWORD, {0xC4, 0x06, 0, 0}},
                        {u"printerdata1", REG_BINARY, chunk},
                        {u"SPLUserModePrinterDriver", REG_SZ, text},
                        {u"Empty", REG_BINARY, {}}};
  for (const Case& c : cases) {
    DWORD type = 0, needed = 0;
    const auto size = static_cast<DWORD>(c.data.size());
    // An empty buffer asks for the size.
    DWORD rc = GetPrinterDataW(h, const_cast<LPWSTR>(c.name), &type, nullptr, 0, &needed);
    // With a null buffer of size 0, a value with bytes answers ERROR_MORE_DATA and the empty value
    // answers ERROR_SUCCESS. Both report their exact size in needed.
    EXPECT_EQ(rc, size ? ERROR_MORE_DATA : ERROR_SUCCESS);
    EXPECT_EQ(needed, size);
    // The extra byte, filled with 0xEE, must come back untouched, which shows a read writes no
    // more than the value's size.
    std::vector<BYTE> buf(size + 1, 0xEE);
    if (size) {
      // A buffer one byte short still fails: the 768-byte chunk read into 767 bytes answers
      // ERROR_MORE_DATA with needed 768.
      EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(c.name), &type, buf.data(), size - 1, &needed), ERROR_MORE_DATA);
      EXPECT_EQ(needed, size);
    }
    ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(c.name), &type, buf.data(), size, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + size), c.data);
    EXPECT_EQ(buf[size], 0xEE);
  }
  DWORD needed = 0;
  // A name never set answers ERROR_FILE_NOT_FOUND, and type and buffer may both be null.
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"FontSubTableSize"), nullptr, nullptr, 0, &needed),
            ERROR_FILE_NOT_FOUND);

  // Every value of the key in one answer, in the order they were first
  // set; a buffer too small is told the size it needs.
  DWORD count = 0;
  // The enumeration keeps the same protocol as the reads: a zero-size call reports the size of the
  // whole answer, and one byte less is still refused.
  EXPECT_EQ(EnumPrinterDataExW(h, u"PrinterDriverData", nullptr, 0, &needed, &count), ERROR_MORE_DATA);
  std::vector<BYTE> answer(needed);
  EXPECT_EQ(EnumPrinterDataExW(h, u"PrinterDriverData", answer.data(), needed - 1, &needed, &count), ERROR_MORE_DATA);
  ASSERT_EQ(EnumPrinterDataExW(h, u"PrinterDriverData", answer.data(), needed, &needed, &count), ERROR_SUCCESS);
  ASSERT_EQ(count, 4u);
  const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(answer.data());
  for (DWORD i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    // Entry 1 is listed under its stored name, which differs in case from the lookup name in
    // cases. Its name is therefore checked on its own after the loop.
    EXPECT_TRUE(std::u16string(values[i].pValueName) == c.name || i == 1) << "in the order they were set";
    // The name's length is counted in bytes with its terminator, so "Empty" (5 characters) gives
    // 12.
    EXPECT_EQ(values[i].cbValueName, (std::char_traits<char16_t>::length(values[i].pValueName) + 1) * 2);
    EXPECT_EQ(values[i].dwType, c.type);
    ASSERT_EQ(values[i].cbData, c.data.size());
    // Only values with bytes are compared byte for byte; the empty one is checked by its zero size
    // alone.
    if (!c.data.empty()) {
      EXPECT_EQ(std::vector<BYTE>(values[i].pData, values[i].pData + values[i].cbData), c.data);
    }
  }
  EXPECT_EQ(std::u16string(values[1].pValueName), u"PrinterData1") << "the name as it was set";
  // An unknown key is no error: the call succeeds and reports no values.
  EXPECT_EQ(EnumPrinterDataExW(h, u"NoSuchKey", nullptr, 0, &needed, &count), ERROR_SUCCESS);
  EXPECT_EQ(count, 0u);

  // The Ex calls name their key; the plain calls use the driver's key.
  BYTE one = 1;
  // Written under DsDriver, this value is found by the Ex read that names that key but not by the
  // plain read, which looks only in PrinterDriverData.
  ASSERT_EQ(SetPrinterDataExW(h, u"DsDriver", u"printDuplexSupported", REG_BINARY, &one, 1), ERROR_SUCCESS);
  BYTE got = 0;
  DWORD type = 0;
  EXPECT_EQ(GetPrinterDataExW(h, u"DsDriver", u"printDuplexSupported", &type, &got, 1, &needed), ERROR_SUCCESS);
  EXPECT_EQ(got, 1);
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"printDuplexSupported"), &type, &got, 1, &needed),
            ERROR_FILE_NOT_FOUND);
  // The other way round, the Ex read naming PrinterDriverData finds the value the plain call set
  // there. ERROR_MORE_DATA shows the value exists and has bytes.
  EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"PrinterDataSize", &type, nullptr, 0, &needed),
            ERROR_MORE_DATA);
  EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Empty")), ERROR_SUCCESS);
  // The first delete removed the value, so the second finds nothing.
  EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Empty")), ERROR_FILE_NOT_FOUND);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, OnlyAnAdministeringHandleWritesPrinterData) {
  HANDLE use = Open(PRINTER_ACCESS_USE);
  BYTE one = 1;
  // Both the plain and the Ex write are refused on a handle opened for use.
  EXPECT_EQ(SetPrinterDataW(use, const_cast<LPWSTR>(u"Permission"), REG_DWORD, &one, 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetPrinterDataExW(use, u"DsDriver", u"x", REG_BINARY, &one, 1), ERROR_ACCESS_DENIED);
  DWORD needed = 0;
  // The refused write stored nothing.
  EXPECT_EQ(GetPrinterDataW(use, const_cast<LPWSTR>(u"Permission"), nullptr, nullptr, 0, &needed),
            ERROR_FILE_NOT_FOUND);
  ClosePrinter(use);
  // Once closed, the handle is refused outright.
  EXPECT_EQ(GetPrinterDataW(use, const_cast<LPWSTR>(u"Permission"), nullptr, nullptr, 0, &needed),
            ERROR_INVALID_HANDLE);
}

// Writes of every kind are counted together: the nth of them is refused,
// whatever it is, and the ones after it run.
TEST_F(SpoolerTest, TheNthWriteOfAnyKindCanBeRefused) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  const std::vector<BYTE> value(4, 7);
  ASSERT_EQ(Set(h, u"Kept", REG_BINARY, value), ERROR_SUCCESS);
  // Writes are counted from this call on, so the Set of Kept above is not among them. First is
  // write 1, the DsDriver Set is 2, and the first delete is 3 and fails. The second delete is 4
  // and can still remove Kept, which the refused delete left in place.
  pxl::FailNthWrite(3, ERROR_DISK_FULL);
  EXPECT_EQ(Set(h, u"First", REG_BINARY, value), ERROR_SUCCESS);
  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"Kept"), nullptr, nullptr, 0, &needed), ERROR_MORE_DATA)
      << "reads are not counted";
  EXPECT_EQ(SetPrinterDataExW(h, u"DsDriver", u"Second", REG_BINARY, const_cast<BYTE*>(value.data()), 4), ERROR_SUCCESS);
  EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Kept")), ERROR_DISK_FULL);
  EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"Kept")), ERROR_SUCCESS);
  EXPECT_EQ(pxl::CountedWrites(), 4u);
  // Clears the injected failure so later tests don't inherit it.
  pxl::ClearFailures();
  ClosePrinter(h);
}

TEST_F(SpoolerTest, TheNthWriteCanBeRefused) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  // The last argument lets that many calls through before the one failure, so here the third Set
  // is refused.
  pxl::FailCall(pxl::PlatformCall::kSetPrinterData, ERROR_NOT_ENOUGH_MEMORY, 2);
  const std::vector<BYTE> chunk(16, 1);
  EXPECT_EQ(Set(h, u"PrinterData1", REG_BINARY, chunk), ERROR_SUCCESS);
  EXPECT_EQ(Set(h, u"PrinterData2", REG_BINARY, chunk), ERROR_SUCCESS);
  EXPECT_EQ(Set(h, u"PrinterData3", REG_BINARY, chunk), ERROR_NOT_ENOUGH_MEMORY);
  DWORD needed = 0;
  // The refused Set stored nothing.
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"PrinterData3"), nullptr, nullptr, 0, &needed),
            ERROR_FILE_NOT_FOUND);
  // Without a count, the next read fails although PrinterData1 exists. The read after it succeeds,
  // so the failure is spent after one call.
  pxl::FailCall(pxl::PlatformCall::kGetPrinterData, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"PrinterData1"), nullptr, nullptr, 0, &needed),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"PrinterData1"), nullptr, nullptr, 0, &needed), ERROR_MORE_DATA);
  ClosePrinter(h);
}

// Child step that reads the value named by its first argument, sizing the buffer with a first
// call. It prints the type in decimal, a colon and the bytes in hex. Exit code 1 means the printer
// didn't open, and 2 means the read failed.
PXL_CHILD_STEP(ReadPrinterDataHex) {
  HANDLE h = nullptr;
  if (!OpenPrinterW(const_cast<LPWSTR>(spltest::kPrinter), &h, nullptr)) return 1;
  std::u16string name(args.at(0).begin(), args.at(0).end());
  DWORD needed = 0, type = 0;
  GetPrinterDataW(h, name.data(), &type, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  if (GetPrinterDataW(h, name.data(), &type, buf.data(), needed, &needed) != ERROR_SUCCESS) return 2;
  std::printf("%u:", type);
  for (BYTE b : buf) std::printf("%02x", b);
  ClosePrinter(h);
  return 0;
}

// Child step that opens the printer with full access and sets four bytes under FromChild. It exits
// 0 on success, 2 if the write failed and 1 if the printer didn't open.
PXL_CHILD_STEP(WritePrinterData) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(spltest::kPrinter), &h, &defaults)) return 1;
  BYTE data[] = {0xDE, 0xAD, 0xBE, 0xEF};
  DWORD rc = SetPrinterDataW(h, const_cast<LPWSTR>(u"FromChild"), REG_BINARY, data, 4);
  ClosePrinter(h);
  return rc == ERROR_SUCCESS ? 0 : 2;
}

TEST_F(SpoolerTest, PrinterDataIsSharedBetweenProcesses) {
  HANDLE h = Open(PRINTER_ALL_ACCESS);
  ASSERT_EQ(Set(h, u"PrinterData2", REG_BINARY, {1, 2, 0xFF}), ERROR_SUCCESS);
  auto child = pxltest::RunChild("ReadPrinterDataHex", {"PrinterData2"});
  EXPECT_EQ(child.exit_code, 0);
  // REG_BINARY is type 3, so the child reports exactly the type and three bytes the parent set.
  EXPECT_EQ(child.output, "3:0102ff");

  // In the reverse direction, a value the child wrote is read through the parent's handle, which
  // stayed open.
  ASSERT_EQ(pxltest::RunChild("WritePrinterData").exit_code, 0);
  BYTE buf[4] = {};
  DWORD needed = 0, type = 0;
  ASSERT_EQ(GetPrinterDataW(h, const_cast<LPWSTR>(u"FromChild"), &type, buf, 4, &needed), ERROR_SUCCESS);
  EXPECT_EQ(std::vector<BYTE>(buf, buf + 4), (std::vector<BYTE>{0xDE, 0xAD, 0xBE, 0xEF}));
  ClosePrinter(h);
}

}  // namespace
