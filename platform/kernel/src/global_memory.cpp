/*
 * Emulates the Win32 global heap over malloc. Each allocation gets a Block recorded in two maps,
 * one keyed by handle and one by data pointer, both guarded by one mutex. Moveable blocks use the
 * Block's address as their handle and count locks, while fixed blocks use the data pointer as the
 * handle and skip lock counting. Atomic counters track live blocks and held locks, and a countdown
 * can make one later allocation fail.
 */
#include "kernel/global_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "kernel/last_error.h"
#include "win/errors.h"

namespace {

struct Block {
  void* data;
  SIZE_T bytes;
  UINT flags;
  UINT locks;
};

// A moveable block's handle is the address of its Block; a fixed block's
// handle is its data pointer. Both maps are keyed so that any pointer can be
// checked without touching memory that is not a live block.
struct Table {
  std::mutex mutex;
  std::unordered_map<const void*, Block*> byHandle;
  std::unordered_map<const void*, Block*> byData;
};
Table& table() {
  static Table* t = new Table;  // outlives every static destructor that frees
  return *t;
}

std::atomic<long> g_blocks{0};
std::atomic<long> g_locks{0};
std::atomic<long> g_failAfter{-1};  // successful allocations before the failure

// Decrements the countdown with compare-exchange, and the call that finds it at 0 fails and leaves
// it at -1, which turns it off. After FailNextGlobalAlloc(2), two calls succeed, the third fails
// and later ones succeed.
bool AllocationMayProceed() {
  long n = g_failAfter.load();
  while (n >= 0) {
    if (g_failAfter.compare_exchange_weak(n, n - 1)) {
      if (n == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
      }
      return true;
    }
  }
  return true;
}

// A zero-byte request still allocates one byte so the block has its own non-null pointer, while
// the recorded size stays 0.
void* AllocData(SIZE_T bytes, bool zero) {
  SIZE_T n = bytes == 0 ? 1 : bytes;
  return zero ? std::calloc(1, n) : std::malloc(n);
}

HGLOBAL HandleOf(Block* b) {
  return (b->flags & GMEM_MOVEABLE) ? static_cast<HGLOBAL>(b) : b->data;
}

Block* Find(Table& t, HGLOBAL mem) {
  auto it = t.byHandle.find(mem);
  if (it == t.byHandle.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (!AllocationMayProceed()) return nullptr;
  void* data = AllocData(bytes, (flags & GMEM_ZEROINIT) != 0);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Only the moveable, zero-init and discardable bits are kept.
  auto* b = new Block{data, bytes, flags & (GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DISCARDABLE), 0};
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.byHandle[HandleOf(b)] = b;
  t.byData[data] = b;
  ++g_blocks;
  return HandleOf(b);
}

// Shrinking only lowers the recorded size. Growing a fixed block needs GMEM_MOVEABLE in flags, and
// the block's own flags do not change. When growing, new memory is allocated, the old bytes are
// copied and only the new tail is zeroed under GMEM_ZEROINIT. For a fixed block, the handle
// changes to the new data pointer.
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  Table& t = table();
  std::unique_lock lock(t.mutex);
  Block* b = Find(t, mem);
  if (b == nullptr) return nullptr;
  if (flags & GMEM_MODIFY) return mem;  // flags stay as they were made
  bool moveable = (b->flags & GMEM_MOVEABLE) != 0;
  if (bytes <= b->bytes) {
    b->bytes = bytes;  // shrinking keeps the block where it is
    return mem;
  }
  if (!moveable && !(flags & GMEM_MOVEABLE)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The mutex is released around the failure countdown, and the block is looked up again
  // afterwards because another thread may free mem in between.
  lock.unlock();
  if (!AllocationMayProceed()) return nullptr;
  lock.lock();
  b = Find(t, mem);
  if (b == nullptr) return nullptr;
  void* data = AllocData(bytes, false);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memcpy(data, b->data, b->bytes);
  if (flags & GMEM_ZEROINIT) std::memset(static_cast<BYTE*>(data) + b->bytes, 0, bytes - b->bytes);
  t.byData.erase(b->data);
  if (!moveable) t.byHandle.erase(b->data);
  std::free(b->data);
  b->data = data;
  b->bytes = bytes;
  t.byData[data] = b;
  t.byHandle[HandleOf(b)] = b;
  return HandleOf(b);
}

LPVOID GlobalLock(HGLOBAL mem) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Block* b = Find(t, mem);
  if (b == nullptr) return nullptr;
  if (b->flags & GMEM_MOVEABLE) {
    if ((b->locks & GMEM_LOCKCOUNT) == GMEM_LOCKCOUNT) return b->data;  // count saturates
    ++b->locks;
    ++g_locks;
  }
  return b->data;
}

// Fixed blocks always return TRUE. When a moveable block's count drops to zero, the call returns
// FALSE with NO_ERROR, so FALSE means failure only when the last error is set.
BOOL GlobalUnlock(HGLOBAL mem) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Block* b = Find(t, mem);
  if (b == nullptr) return FALSE;
  if (!(b->flags & GMEM_MOVEABLE)) return TRUE;
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  --b->locks;
  --g_locks;
  if (b->locks == 0) {
    SetLastError(NO_ERROR);
    return FALSE;
  }
  return TRUE;
}

// An unknown handle is returned unchanged as the failure value. The freed block's outstanding
// locks are taken off the lock counter.
HGLOBAL GlobalFree(HGLOBAL mem) {
  if (mem == nullptr) return nullptr;
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Block* b = Find(t, mem);
  if (b == nullptr) return mem;
  t.byHandle.erase(mem);
  t.byData.erase(b->data);
  g_locks -= b->locks;
  --g_blocks;
  std::free(b->data);
  delete b;
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Block* b = Find(t, mem);
  return b == nullptr ? 0 : b->bytes;
}

UINT GlobalFlags(HGLOBAL mem) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  Block* b = Find(t, mem);
  if (b == nullptr) return GMEM_INVALID_HANDLE;
  // Reports only the discardable bit and the lock count.
  return (b->flags & GMEM_DISCARDABLE) | (b->locks & GMEM_LOCKCOUNT);
}

// Maps a data pointer back to its handle for either kind of block.
HGLOBAL GlobalHandle(LPCVOID mem) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.byData.find(mem);
  if (it == t.byData.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return HandleOf(it->second);
}

namespace pxl {
long GlobalBlocksLive() { return g_blocks.load(); }
long GlobalLocksHeld() { return g_locks.load(); }
// skip allocations succeed, then the next one fails once.
void FailNextGlobalAlloc(unsigned skip) { g_failAfter.store(static_cast<long>(skip)); }
void ClearGlobalAllocFailure() { g_failAfter.store(-1); }
}  // namespace pxl
