#include "kernel/sync.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<bool> g_fail_init{false};

// A per-thread token that names the owner of a critical section.
HANDLE CurrentThreadToken() {
  thread_local char token;
  return &token;
}

std::mutex* MutexOf(LPCRITICAL_SECTION cs) { return static_cast<std::mutex*>(cs->DebugInfo); }

std::atomic_ref<HANDLE> Owner(LPCRITICAL_SECTION cs) { return std::atomic_ref<HANDLE>(cs->OwningThread); }

void Init(LPCRITICAL_SECTION cs, DWORD spin) {
  cs->DebugInfo = new std::mutex;
  cs->LockCount = -1;
  cs->RecursionCount = 0;
  cs->OwningThread = nullptr;
  cs->LockSemaphore = nullptr;
  cs->SpinCount = spin;
  ++g_live;
}

// The calling thread has just taken the mutex, or already owned it.
void Acquired(LPCRITICAL_SECTION cs, bool recursive) {
  if (!recursive) Owner(cs).store(CurrentThreadToken());
  ++cs->RecursionCount;
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { Init(cs, 0); }

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD dwSpinCount) {
  if (g_fail_init.exchange(false)) return FALSE;
  Init(cs, dwSpinCount);
  return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs == nullptr || cs->DebugInfo == nullptr) return;
  delete MutexOf(cs);
  cs->DebugInfo = nullptr;
  cs->OwningThread = nullptr;
  cs->RecursionCount = 0;
  --g_live;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (Owner(cs).load() == CurrentThreadToken()) {
    Acquired(cs, true);
    return;
  }
  MutexOf(cs)->lock();
  Acquired(cs, false);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (Owner(cs).load() == CurrentThreadToken()) {
    Acquired(cs, true);
    return TRUE;
  }
  if (!MutexOf(cs)->try_lock()) return FALSE;
  Acquired(cs, false);
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  // Leaving a section the thread does not own is a caller fault; ignoring
  // it keeps the owner's lock intact.
  if (Owner(cs).load() != CurrentThreadToken()) return;
  if (--cs->RecursionCount > 0) return;
  Owner(cs).store(nullptr);
  MutexOf(cs)->unlock();
}

namespace pxl::sync {
std::size_t LiveCriticalSections() { return g_live.load(); }
void FailNextCriticalSectionInit() { g_fail_init = true; }
}  // namespace pxl::sync

void Sleep(DWORD dwMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds)); }
