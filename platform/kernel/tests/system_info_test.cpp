/*
 * Checks the locale, OS version and clock calls against values a test sets, restoring each one
 * through the value the setter returns or UseRealClock.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/clock.h"
#include "kernel/locale.h"
#include "kernel/os_version.h"

namespace {

TEST(Locale, TheCountryIsSettable) {
  WCHAR buf[32];
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 32), 0);
  EXPECT_EQ(std::u16string(buf), u"1");
  pxl::LocaleSetting previous = pxl::SetLocale({0x0407, 49});
  // A null buffer of size 0 asks for the needed length: 3, for "49" plus its NUL; a buffer of 2 is
  // too small and the call returns 0.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, nullptr, 0), 3);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 32), 3);
  EXPECT_EQ(std::u16string(buf), u"49");
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, buf, 2), 0);
  EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
  DWORD number = 0;
  // With LOCALE_RETURN_NUMBER the value comes back as a DWORD, and the return value is 2, the
  // DWORD's size in WCHARs.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER,
                           reinterpret_cast<LPWSTR>(&number), 2),
            2);
  EXPECT_EQ(number, 49u);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x4242, buf, 32), 0);
  pxl::SetLocale(previous);
}

TEST(OsVersion, ReportsWhatTheTestSets) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(info.dwMajorVersion, 5u);
  pxl::OsVersion previous = pxl::SetOsVersion({VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, false});
  OSVERSIONINFOA a{};
  a.dwOSVersionInfoSize = sizeof a;
  ASSERT_TRUE(GetVersionExA(&a));
  EXPECT_EQ(a.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_EQ(a.dwMinorVersion, 10u);
  a.dwOSVersionInfoSize = 0;
  EXPECT_FALSE(GetVersionExA(&a));
  pxl::SetOsVersion({VER_PLATFORM_WIN32_NT, 5, 1, 2600, true});
  a.dwOSVersionInfoSize = sizeof a;
  // With the last field of the setting true, the ANSI call fails even though the size is correct.
  EXPECT_FALSE(GetVersionExA(&a));
  pxl::SetOsVersion(previous);
}

TEST(Clock, AFrozenClockMovesOnlyWhenAdvanced) {
  SYSTEMTIME local{2024, 2, 0, 29, 23, 59, 59, 500};
  pxl::FreezeClock(local, 1000, 60);
  SYSTEMTIME t{};
  GetLocalTime(&t);
  EXPECT_EQ(t.wYear, 2024);
  EXPECT_EQ(t.wDay, 29);
  // The day of week, given as 0, is worked out from the date instead.
  EXPECT_EQ(t.wDayOfWeek, 4);  // a Thursday
  GetSystemTime(&t);
  EXPECT_EQ(t.wHour, 22);
  EXPECT_EQ(GetTickCount(), 1000u);
  // Adding 600 ms to 23:59:59.500 on the last day of February rolls over into March at
  // 00:00:00.100, and the tick count goes from 1000 to 1600.
  pxl::AdvanceClock(600);
  GetLocalTime(&t);
  EXPECT_EQ(t.wMonth, 3);
  EXPECT_EQ(t.wDay, 1);
  EXPECT_EQ(t.wHour, 0);
  EXPECT_EQ(t.wMilliseconds, 100);
  EXPECT_EQ(GetTickCount(), 1600u);
  pxl::UseRealClock();
  GetLocalTime(&t);
  EXPECT_GE(t.wYear, 2024);
}

}  // namespace
