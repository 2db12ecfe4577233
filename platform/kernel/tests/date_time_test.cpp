// Dates and times as the locale writes them, and file times in local time
// by the clock's offset.

#include <gtest/gtest.h>

#include <string>

#include "kernel/clock.h"
#include "kernel/locale.h"

namespace {

// Fields in order are year, month, day of week, day, hour, minute, second and milliseconds: 4
// March 2021 at 05:06:07.
const SYSTEMTIME kMorning{2021, 3, 4, 4, 5, 6, 7, 0};
// 31 December 2021 at 23:59:00, with the day of week left at 0.
const SYSTEMTIME kEvening{2021, 12, 0, 31, 23, 59, 0, 0};

std::u16string Date(LCID locale, const SYSTEMTIME& t, LPCWSTR picture = nullptr) {
  WCHAR out[64] = {};
  const int n = GetDateFormatW(locale, DATE_SHORTDATE, &t, picture, out, 64);
  // A second call with no buffer must report the same count the filled call returned.
  EXPECT_EQ(n, GetDateFormatW(locale, DATE_SHORTDATE, &t, picture, nullptr, 0)) << "the size asked for";
  return out;
}

std::u16string Time(LCID locale, const SYSTEMTIME& t, LPCWSTR picture = nullptr) {
  WCHAR out[64] = {};
  GetTimeFormatW(locale, 0, &t, picture, out, 64);
  return out;
}

TEST(DateTimeFormat, EachLocaleWritesItsOwnAndPicturesTheirFields) {
  struct Case {
    LCID lcid;
    std::u16string morningDate, morningTime, eveningTime;
  } cases[] = {
      {0x0409, u"3/4/2021", u"5:06:07 AM", u"11:59:00 PM"},
      {0x0411, u"2021/03/04", u"5:06:07", u"23:59:00"},
      {0x0407, u"2021-03-04", u"5:06:07", u"23:59:00"},
  };
  for (const Case& c : cases) {
    // SetLocale returns the setting it replaced, which is put back at the end of each case.
    const pxl::LocaleSetting before = pxl::SetLocale({c.lcid, 1});
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, kMorning), c.morningDate) << c.lcid;
    EXPECT_EQ(Time(LOCALE_USER_DEFAULT, kMorning), c.morningTime) << c.lcid;
    EXPECT_EQ(Time(LOCALE_USER_DEFAULT, kEvening), c.eveningTime) << c.lcid;
    pxl::SetLocale(before);
  }
  // Quoted text is copied as written; yy gives the last two digits of the year and yyyy all four.
  EXPECT_EQ(Date(LOCALE_USER_DEFAULT, kEvening, u"dd.MM.yy 'and' yyyy"), u"31.12.21 and 2021");
  // t gives one letter of the AM/PM marker, and HH pads the hour to two digits.
  EXPECT_EQ(Time(LOCALE_USER_DEFAULT, kMorning, u"HH'h'mm t"), u"05h06 A");
  WCHAR small[4] = {};
  // Four characters can't hold the short date and its NUL, so the call returns 0.
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, 0, &kMorning, nullptr, small, 4), 0) << "a buffer too small";
}

TEST(DateTimeFormat, FileTimesTakeTheClocksOffset) {
  FILETIME utc{};
  ASSERT_TRUE(SystemTimeToFileTime(&kMorning, &utc));
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&utc, &back));
  EXPECT_EQ(back.wHour, 5);
  EXPECT_EQ(back.wDayOfWeek, 4) << "a Thursday";
  // With an offset of -90 minutes, 05:06 UTC reads as 03:36 local on the same day.
  pxl::FreezeClock(kEvening, 0, -90);
  FILETIME local{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  ASSERT_TRUE(FileTimeToSystemTime(&local, &back));
  EXPECT_EQ(back.wDay, 4);
  EXPECT_EQ(back.wHour, 3);
  EXPECT_EQ(back.wMinute, 36);
  // Put back so that later tests run on the real clock.
  pxl::UseRealClock();
}

}  // namespace
