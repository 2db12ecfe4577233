// The library's allocator: zeroed moveable global blocks, kept locked while
// in use, with counts of live blocks and locks so that leaks show in tests.
#include <atomic>

#include "kernel/global_memory.h"
#include "model/conversions.h"

namespace {
std::atomic<long> g_blocks{0};
std::atomic<long> g_locks{0};
}  // namespace

LPVOID AllocLocked(SIZE_T bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (h == nullptr) return nullptr;
  LPVOID p = GlobalLock(h);
  if (p == nullptr) {
    GlobalFree(h);
    return nullptr;
  }
  ++g_blocks;
  ++g_locks;
  return p;
}

void FreeLocked(LPVOID mem) {
  if (mem == nullptr) return;
  HGLOBAL h = GlobalHandle(mem);
  if (h == nullptr) return;
  GlobalUnlock(h);
  --g_locks;
  if (GlobalFree(h) == nullptr) --g_blocks;
}

LPVOID LockHandle(HGLOBAL handle) {
  if (handle == nullptr) return nullptr;
  LPVOID p = GlobalLock(handle);
  if (p != nullptr) ++g_locks;
  return p;
}

HGLOBAL UnlockPointer(LPVOID mem) {
  if (mem == nullptr) return nullptr;
  HGLOBAL h = GlobalHandle(mem);
  if (h == nullptr) return nullptr;
  GlobalUnlock(h);
  --g_locks;
  return h;
}

void FreeHandle(HGLOBAL handle) {
  if (handle != nullptr && GlobalFree(handle) == nullptr) --g_blocks;
}

HGLOBAL HandleOf(LPCVOID mem) { return mem == nullptr ? nullptr : GlobalHandle(mem); }

long LiveBlockCount() { return g_blocks.load(); }
long LockCount() { return g_locks.load(); }
