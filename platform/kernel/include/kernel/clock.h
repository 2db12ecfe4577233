// Wall clock and tick count. They follow the real clock unless a test has
// frozen them; a frozen clock moves only when the test advances it.
#pragma once

#include "win/base.h"

void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTime(LPSYSTEMTIME time);
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// File times (100 ns since 1601, UTC) as calendar times, and in local time:
// the offset of the clock now (a frozen clock's own), as Windows takes it.
BOOL FileTimeToSystemTime(const FILETIME* file_time, LPSYSTEMTIME system_time);
BOOL SystemTimeToFileTime(const SYSTEMTIME* system_time, FILETIME* file_time);
BOOL FileTimeToLocalFileTime(const FILETIME* file_time, FILETIME* local_time);

namespace pxl {
// Freezes the clock at this local time and tick count; the system time is the
// local time minus utcOffsetMinutes.
void FreezeClock(const SYSTEMTIME& local, ULONGLONG tick, int utcOffsetMinutes = 0);
// Moves a frozen clock forward (time and tick count together).
void AdvanceClock(ULONGLONG milliseconds);
void UseRealClock();
}  // namespace pxl
