/*
 * Windows clock calls (system and local time, file-time conversions, tick counts) over the host's
 * clocks, with a test hook that freezes them. While frozen, the system time, UTC offset and tick
 * come from stored values that only AdvanceClock moves; UseRealClock returns to the host. Every
 * conversion goes through milliseconds since 1970, split into civil dates by the day-count
 * functions below, and g_mutex guards the shared frozen state for every call that reads or writes
 * it.
 */
#include "kernel/clock.h"

#include <time.h>

#include <mutex>

namespace {

std::mutex g_mutex;
bool g_frozen = false;
long long g_frozenUtcMs = 0;  // milliseconds since 1970 of the frozen system time
ULONGLONG g_frozenTick = 0;
int g_offsetMinutes = 0;

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian).
long long DaysFromCivil(int y, unsigned m, unsigned d) {
  // The year is shifted so it starts in March and a leap day falls last. Example: 1970-01-01 gives
  // y=1969, doy=306, era=4, yoe=369, doe=135080, and 584388+135080-719468 = 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

SYSTEMTIME FromMilliseconds(long long ms) {
  // Floor division, so rest stays within 0..86399999 before 1970: ms=-1 gives days=-1 and
  // rest=86399999, that is 1969-12-31 23:59:59.999.
  long long days = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
  long long rest = ms - days * 86400000;
  long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  // Adding 11 keeps the remainder non-negative for days before 1970: days=0 gives 4 (Thursday),
  // days=-1 gives 3.
  t.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t.wHour = static_cast<WORD>(rest / 3600000);
  t.wMinute = static_cast<WORD>(rest / 60000 % 60);
  t.wSecond = static_cast<WORD>(rest / 1000 % 60);
  t.wMilliseconds = static_cast<WORD>(rest % 1000);
  return t;
}

long long ToMilliseconds(const SYSTEMTIME& t) {
  return DaysFromCivil(t.wYear, t.wMonth, t.wDay) * 86400000 + t.wHour * 3600000LL +
         t.wMinute * 60000LL + t.wSecond * 1000LL + t.wMilliseconds;
}

long long RealUtcMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Nanoseconds are truncated to whole milliseconds.
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr long long kEpochDifference = 116444736000000000LL;

// The 64-bit count is read as signed, so a value with its top bit set comes out negative.
long long FileTimeValue(const FILETIME& t) {
  return static_cast<long long>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

FILETIME FromFileTimeValue(long long v) {
  const auto u = static_cast<ULONGLONG>(v);
  return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

// Minutes local time is ahead of UTC now.
long long LocalOffsetMs() {
  // Returns milliseconds; when not frozen, the host's offset at the present moment is used,
  // whatever date is being converted.
  if (g_frozen) return g_offsetMinutes * 60000LL;
  const time_t secs = static_cast<time_t>(RealUtcMs() / 1000);
  tm local{};
  localtime_r(&secs, &local);
  return local.tm_gmtoff * 1000LL;
}

}  // namespace

BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time) {
  if (file_time == nullptr || system_time == nullptr) return FALSE;
  const long long v = FileTimeValue(*file_time);
  // Negative counts are refused; the rest are turned from 100-ns units since 1601 into
  // milliseconds since 1970.
  if (v < 0) return FALSE;
  *system_time = FromMilliseconds((v - kEpochDifference) / 10000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, FILETIME* file_time) {
  // Only the month, a day of 1..31 and a year from 1601 are checked; the other fields go into the
  // sum unchecked.
  if (system_time == nullptr || file_time == nullptr || system_time->wMonth < 1 || system_time->wMonth > 12 ||
      system_time->wDay < 1 || system_time->wDay > 31 || system_time->wYear < 1601)
    return FALSE;
  *file_time = FromFileTimeValue(ToMilliseconds(*system_time) * 10000 + kEpochDifference);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local_time) {
  if (file_time == nullptr || local_time == nullptr) return FALSE;
  // Held because LocalOffsetMs reads the frozen flag and offset.
  std::lock_guard lock(g_mutex);
  *local_time = FromFileTimeValue(FileTimeValue(*file_time) + LocalOffsetMs() * 10000);
  return TRUE;
}

void GetSystemTime(LPSYSTEMTIME time) {
  if (time == nullptr) return;
  std::lock_guard lock(g_mutex);
  *time = FromMilliseconds(g_frozen ? g_frozenUtcMs : RealUtcMs());
}

void GetLocalTime(LPSYSTEMTIME time) {
  if (time == nullptr) return;
  std::lock_guard lock(g_mutex);
  if (g_frozen) {
    *time = FromMilliseconds(g_frozenUtcMs + g_offsetMinutes * 60000LL);
    return;
  }
  long long ms = RealUtcMs();
  time_t secs = static_cast<time_t>(ms / 1000);
  tm local{};
  localtime_r(&secs, &local);
  *time = FromMilliseconds(ms + local.tm_gmtoff * 1000LL);
}

ULONGLONG GetTickCount64() {
  std::lock_guard lock(g_mutex);
  // A frozen tick only changes through AdvanceClock.
  if (g_frozen) return g_frozenTick;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
}

// The low 32 bits, so it wraps after about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

namespace pxl {
void FreezeClock(const SYSTEMTIME& local, ULONGLONG tick, int utcOffsetMinutes) {
  std::lock_guard lock(g_mutex);
  g_frozen = true;
  g_offsetMinutes = utcOffsetMinutes;
  // Stored as UTC: a local 12:00 with an offset of +60 minutes is kept as 11:00.
  g_frozenUtcMs = ToMilliseconds(local) - utcOffsetMinutes * 60000LL;
  g_frozenTick = tick;
}
// Moves the system time and the tick by the same amount, so they stay in step.
void AdvanceClock(ULONGLONG milliseconds) {
  std::lock_guard lock(g_mutex);
  g_frozenUtcMs += static_cast<long long>(milliseconds);
  g_frozenTick += milliseconds;
}
void UseRealClock() {
  std::lock_guard lock(g_mutex);
  // The frozen values are kept; only the flag is cleared.
  g_frozen = false;
}
}  // namespace pxl
