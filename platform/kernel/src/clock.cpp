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
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

SYSTEMTIME FromMilliseconds(long long ms) {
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
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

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
  if (g_frozen) return g_frozenTick;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

namespace pxl {
void FreezeClock(const SYSTEMTIME& local, ULONGLONG tick, int utcOffsetMinutes) {
  std::lock_guard lock(g_mutex);
  g_frozen = true;
  g_offsetMinutes = utcOffsetMinutes;
  g_frozenUtcMs = ToMilliseconds(local) - utcOffsetMinutes * 60000LL;
  g_frozenTick = tick;
}
void AdvanceClock(ULONGLONG milliseconds) {
  std::lock_guard lock(g_mutex);
  g_frozenUtcMs += static_cast<long long>(milliseconds);
  g_frozenTick += milliseconds;
}
void UseRealClock() {
  std::lock_guard lock(g_mutex);
  g_frozen = false;
}
}  // namespace pxl
