// Critical sections: recursive locks owned by one thread at a time, with a
// live counter so tests can prove every lock made is deleted, and a fault
// hook for the one creation call that can fail.
#pragma once

#include <cstddef>

#include "win/base.h"

struct CRITICAL_SECTION {
  PVOID DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;
static_assert(sizeof(CRITICAL_SECTION) == 40);

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD dwSpinCount);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);

// Suspends the calling thread for at least this many milliseconds.
void Sleep(DWORD dwMilliseconds);

namespace pxl::sync {
// Critical sections initialised and not yet deleted.
std::size_t LiveCriticalSections();
// The next InitializeCriticalSectionAndSpinCount fails once.
void FailNextCriticalSectionInit();
}  // namespace pxl::sync
