// The job check before printing, its message, and the message formatter.
#include <gtest/gtest.h>

#include <cstring>

#include "model/drvdevmode.h"
#include "ui_fixture.h"
#include "ui_internal.h"

using namespace uitest;

namespace {

// Fixture for the job-check tests: builds the DEVMODE buffers and DEVQUERYPRINT_INFO records that
// are handed to ui_.query_print.
class JobCheckTest : public UiTest {
 protected:
  // The printer's own default DEVMODE, as an application gets it.
  std::vector<BYTE> DefaultDevmode(const char16_t* printer) {
    // The vector starts zero-filled at DRVDEVMODE_SIZE bytes, and size passes that capacity to
    // convert. A failed convert is only a non-fatal expectation, so the zeroed buffer is still
    // returned.
    std::vector<BYTE> dm(DRVDEVMODE_SIZE);
    LONG size = DRVDEVMODE_SIZE;
    EXPECT_TRUE(ui_.convert(const_cast<LPWSTR>(printer), nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), &size,
                            CDM_DRIVER_DEFAULT));
    return dm;
  }
  // Fields in order: the record size, level 1, the printer handle, the DEVMODE (null when dm is
  // null), the message buffer and its capacity in characters, and cchNeeded starting at 0.
  DEVQUERYPRINT_INFO Query(HANDLE h, std::vector<BYTE>* dm, WCHAR* text, DWORD chars) {
    DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO), 1, h, dm ? reinterpret_cast<DEVMODEW*>(dm->data()) : nullptr,
                            text, chars, 0};
    return info;
  }
};

TEST_F(JobCheckTest, PrintableDevmodePasses) {
  auto dm = DefaultDevmode(kSample);
  WCHAR text[64] = {};
  auto info = Query(Open(kSample), &dm, text, 64);
  EXPECT_TRUE(ui_.query_print(&info));
  // A passing job writes nothing into the message, so the first character keeps its 0.
  EXPECT_EQ(text[0], 0);
}

TEST_F(JobCheckTest, NothingToCheckAndNothingToAskAbout) {
  // A null record is refused.
  EXPECT_FALSE(ui_.query_print(nullptr));
  // A job without a DEVMODE passes without the printer being asked at all.
  pxl::FailCall(pxl::PlatformCall::kGetPrinter, ERROR_ACCESS_DENIED, 0, 0);
  pxl::FailCall(pxl::PlatformCall::kGetPrinterDriver, ERROR_ACCESS_DENIED, 0, 0);
  auto info = Query(Open(kSample), nullptr, nullptr, 0);
  EXPECT_TRUE(ui_.query_print(&info));
}

TEST_F(JobCheckTest, UnprintableDevmodeIsRefusedWithItsMessage) {
  auto dm = DefaultDevmode(kSample);
  auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
  // A spec version no driver knows and a 12-byte dmSize make this DEVMODE unprintable.
  devmode->dmSpecVersion = 0x0123;  // no version a driver knows
  devmode->dmSize = 12;
  struct Case {
    DWORD chars;
    std::u16string text;
  };
  // The message has 26 characters, so cchNeeded is 27 with the terminator. With capacity 10 it is
  // cut to 9 characters plus the terminator, and with capacity 1 only the terminator fits.
  for (const Case& c : {Case{64, u"Invalid DEVMODE structure."}, Case{10, u"Invalid D"}, Case{1, u""}}) {
    WCHAR text[65];
    // The '#' filler shows any write past the capacity; 65 slots keep text[64] in range for the
    // largest case.
    std::fill(std::begin(text), std::end(text), u'#');
    auto info = Query(Open(kSample), &dm, text, c.chars);
    EXPECT_FALSE(ui_.query_print(&info));
    EXPECT_EQ(std::u16string(text), c.text);
    EXPECT_EQ(info.cchNeeded, 27u);
    EXPECT_EQ(text[c.chars], u'#') << "written past the capacity";
  }
  // No buffer at all: only the count.
  auto info = Query(Open(kSample), &dm, nullptr, 0);
  EXPECT_FALSE(ui_.query_print(&info));
  EXPECT_EQ(info.cchNeeded, 27u);
}

TEST(FormatDriverMessageTest, DirectivesExpandAsTheDriverWritesThem) {
  struct Case {
    const char16_t* format;
    std::u16string text;
  };
  WCHAR buffer[64];
  DWORD needed = 0;
  // The returned count leaves out the terminator, while needed includes it, hence needed == n + 1.
  auto run = [&](const char16_t* format, auto... args) {
    const DWORD n = FormatDriverMessage(nullptr, buffer, 64, &needed, format, args...);
    EXPECT_EQ(needed, n + 1);
    return std::u16string(buffer);
  };
  EXPECT_EQ(run(u"%d items", -5), u"-5 items");
  EXPECT_EQ(run(u"%X/%x", 255, 255), u"FF/ff");
  // -1 read as unsigned prints as 4294967295.
  EXPECT_EQ(run(u"%u", -1), u"4294967295");
  EXPECT_EQ(run(u"[%s]", u"tray"), u"[tray]");
  EXPECT_EQ(run(u"%c%c", static_cast<int>(u'o'), static_cast<int>(u'k')), u"ok");
  EXPECT_EQ(run(u"100%%"), u"100%");
  // An unknown directive writes its letter alone, and a lone trailing % stays literal.
  EXPECT_EQ(run(u"%q"), u"q");
  EXPECT_EQ(run(u"trailing %"), u"trailing %");
  // A missing string writes one space, and the count includes it.
  EXPECT_EQ(run(u"[%s]", static_cast<const char16_t*>(nullptr)), u"[ ]");
  // "[ ]" is 3 characters, plus the terminator gives 4.
  EXPECT_EQ(needed, 4u);
}

TEST(FormatDriverMessageTest, NoBufferOrNoRoomCountsWithoutWriting) {
  DWORD needed = 0;
  // With no buffer nothing is written and 0 is returned, yet needed still counts "abc 12" (6) plus
  // the terminator: 7.
  EXPECT_EQ(FormatDriverMessage(nullptr, nullptr, 50, &needed, u"abc %d", 12), 0u);
  EXPECT_EQ(needed, 7u);
  WCHAR guard[2] = {u'#', u'#'};
  // Capacity 0 leaves the buffer untouched but still reports 4 for "abc".
  EXPECT_EQ(FormatDriverMessage(nullptr, guard, 0, &needed, u"abc"), 0u);
  EXPECT_EQ(guard[0], u'#');
  EXPECT_EQ(needed, 4u);
  WCHAR small[4];
  // Capacity 4 cuts "abcdef" to 3 characters plus the terminator. The count pointer may be null.
  EXPECT_EQ(FormatDriverMessage(nullptr, small, 4, nullptr, u"abcdef"), 3u);
  EXPECT_EQ(std::u16string(small), u"abc");
}

TEST(FormatDriverMessageTest, StringDirectiveLoadsFromTheResourceLibrary) {
  std::string path = std::string(PXL_BINARY_DIR) + "/lib/libpxlres.so";
  HMODULE resources = LoadLibraryW(Wide(path).c_str());
  ASSERT_NE(resources, nullptr);
  WCHAR buffer[64];
  DWORD needed = 0;
  // %! takes a string id and loads that string from the given module.
  FormatDriverMessage(resources, buffer, 64, &needed, u"<%!>", 12804);
  EXPECT_EQ(std::u16string(buffer), u"<User>");
  // An id with no string expands to nothing.
  FormatDriverMessage(resources, buffer, 64, &needed, u"<%!>", 4);  // no such string
  EXPECT_EQ(std::u16string(buffer), u"<>");
  FreeLibrary(resources);
}

}  // namespace
