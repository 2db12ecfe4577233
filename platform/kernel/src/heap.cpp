/*
 * Implements Win32-style heaps on top of malloc and free. Each heap records every block and its
 * requested size in a map, so frees, resizes and size queries refuse pointers the heap did not
 * hand out. A handle is a Heap pointer that is checked against a registry of live heaps. The
 * process heap is a separate singleton that is never destroyed. Atomic counters track heaps,
 * blocks and bytes. Test hooks can make the next HeapCreate fail, make a chosen allocation or
 * growing resize fail, or watch the blocks released by HeapFree and HeapDestroy.
 */
#include "kernel/heap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "kernel/last_error.h"
#include "win/errors.h"

namespace {

struct Heap {
  std::mutex lock;
  // The size stored is the requested size, which may be zero even though at least one byte is
  // allocated.
  std::unordered_map<void*, std::size_t> blocks;  // block -> size
  std::size_t bytes = 0;
  // When nonzero, Fits keeps bytes from ever going above it.
  std::size_t maximum = 0;  // 0: growable
};

// The registry of live heaps, so that a stale or foreign handle is refused
// instead of being dereferenced.
struct Registry {
  std::mutex lock;
  std::unordered_set<Heap*> heaps;
};
Registry& Heaps() {
  // It is never deleted, so the registry outlives static destruction at exit.
  static Registry* registry = new Registry;
  return *registry;
}

std::atomic<std::size_t> g_heaps{0};
std::atomic<std::size_t> g_blocks{0};
std::atomic<std::size_t> g_bytes{0};
// Counts blocks that were still live when their heap was destroyed. Only ResetStats clears it.
std::atomic<std::size_t> g_left_at_destroy{0};

// Fault hooks: -1 means none pending.
std::atomic<long> g_fail_alloc_after{-1};
std::atomic<bool> g_fail_create{false};
std::atomic<pxl::heap::FreeObserver> g_free_observer{nullptr};

void Observe(const void* block, std::size_t bytes) {
  if (auto observer = g_free_observer.load()) observer(block, bytes);
}

// Counts the armed value down once per call. With 2 armed, three calls see 2, 1 and 0, and only
// the third returns true; the count is then left at -1. The compare-exchange retries if another
// thread changed the value, so each step is taken by exactly one caller.
bool TakeAllocationFault() {
  long n = g_fail_alloc_after.load();
  while (n >= 0) {
    if (g_fail_alloc_after.compare_exchange_weak(n, n - 1)) return n == 0;
  }
  return false;
}

Heap* ProcessHeap() {
  static Heap* heap = new Heap;
  return heap;
}

// The heap behind a handle, or null with ERROR_INVALID_HANDLE.
Heap* Lookup(HANDLE handle) {
  auto* heap = static_cast<Heap*>(handle);
  if (heap == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The process heap is not in the registry, so it is matched first, without taking the registry
  // lock.
  if (heap == ProcessHeap()) return heap;
  std::lock_guard guard(Heaps().lock);
  if (Heaps().heaps.count(heap) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return heap;
}

bool Fits(const Heap& heap, std::size_t more) {
  // Written so that bytes + more cannot wrap. For example, with a maximum of 100 and 60 bytes in
  // use, a request of 40 fits (60 <= 60) and a request of 41 does not.
  return heap.maximum == 0 || (more <= heap.maximum && heap.bytes <= heap.maximum - more);
}

}  // namespace

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T dwMaximumSize) {
  // exchange(false) uses up the one-shot fault, so only one create fails.
  if (g_fail_create.exchange(false)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* heap = new Heap;
  heap->maximum = dwMaximumSize;
  {
    std::lock_guard guard(Heaps().lock);
    Heaps().heaps.insert(heap);
  }
  ++g_heaps;
  return heap;
}

BOOL HeapDestroy(HANDLE hHeap) {
  auto* heap = static_cast<Heap*>(hHeap);
  if (heap == nullptr || heap == ProcessHeap()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard guard(Heaps().lock);
    // Once the heap is erased, Lookup refuses it, and a second HeapDestroy of the same pointer
    // finds nothing and fails.
    if (Heaps().heaps.erase(heap) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  // Every remaining block is reported to the observer and freed, and the global counters drop by
  // what the heap still held.
  for (auto& [block, size] : heap->blocks) {
    Observe(block, size);
    std::free(block);
  }
  g_blocks -= heap->blocks.size();
  g_bytes -= heap->bytes;
  g_left_at_destroy += heap->blocks.size();
  --g_heaps;
  delete heap;
  return TRUE;
}

LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  Heap* heap = Lookup(hHeap);
  if (heap == nullptr) return nullptr;
  if (TakeAllocationFault()) return nullptr;
  std::lock_guard guard(heap->lock);
  if (!Fits(*heap, dwBytes)) return nullptr;
  // A zero-byte block is still a distinct block the caller frees.
  void* block = (dwFlags & HEAP_ZERO_MEMORY) ? std::calloc(1, dwBytes ? dwBytes : 1)
                                             : std::malloc(dwBytes ? dwBytes : 1);
  if (block == nullptr) return nullptr;
  // The map key is the real address, and the value is dwBytes, not the one byte allocated for a
  // zero request.
  heap->blocks.emplace(block, dwBytes);
  heap->bytes += dwBytes;
  ++g_blocks;
  g_bytes += dwBytes;
  return block;
}

LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  Heap* heap = Lookup(hHeap);
  if (heap == nullptr) return nullptr;
  std::lock_guard guard(heap->lock);
  auto it = heap->blocks.find(lpMem);
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::size_t old_size = it->second;
  // Only growth consults the fault hook and the maximum. Growing from 10 to 25 bytes asks Fits
  // about 15 more bytes.
  if (dwBytes > old_size) {
    if (TakeAllocationFault() || !Fits(*heap, dwBytes - old_size)) return nullptr;
  }
  // In-place-only never moves the block, so it cannot grow. Shrinking in place keeps lpMem and
  // changes only the recorded size.
  if ((dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) && dwBytes > old_size) return nullptr;
  void* block = lpMem;
  if (!(dwFlags & HEAP_REALLOC_IN_PLACE_ONLY)) {
    block = std::realloc(lpMem, dwBytes ? dwBytes : 1);
    if (block == nullptr) return nullptr;
  }
  if ((dwFlags & HEAP_ZERO_MEMORY) && dwBytes > old_size) {
    std::memset(static_cast<char*>(block) + old_size, 0, dwBytes - old_size);
  }
  // The entry is re-keyed because realloc may have moved the block. The block count stays the
  // same.
  heap->blocks.erase(it);
  heap->blocks.emplace(block, dwBytes);
  heap->bytes = heap->bytes - old_size + dwBytes;
  // Adding the new size before taking away the old one keeps the unsigned total from passing below
  // zero between the two steps.
  g_bytes += dwBytes;
  g_bytes -= old_size;
  return block;
}

BOOL HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem) {
  Heap* heap = Lookup(hHeap);
  if (heap == nullptr) return FALSE;
  // Freeing null succeeds, but only after the handle has been checked.
  if (lpMem == nullptr) return TRUE;
  std::lock_guard guard(heap->lock);
  auto it = heap->blocks.find(lpMem);
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  heap->bytes -= it->second;
  g_bytes -= it->second;
  --g_blocks;
  // The observer runs before free, so it can still read the block.
  Observe(lpMem, it->second);
  heap->blocks.erase(it);
  std::free(lpMem);
  return TRUE;
}

SIZE_T HeapSize(HANDLE hHeap, DWORD, LPCVOID lpMem) {
  Heap* heap = Lookup(hHeap);
  // A bad handle and an unknown block both return -1 converted to SIZE_T.
  if (heap == nullptr) return static_cast<SIZE_T>(-1);
  std::lock_guard guard(heap->lock);
  auto it = heap->blocks.find(const_cast<void*>(lpMem));
  if (it == heap->blocks.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return it->second;
}

HANDLE GetProcessHeap() { return ProcessHeap(); }

namespace pxl::heap {

Stats GetStats() {
  return Stats{g_heaps.load(), g_blocks.load(), g_bytes.load(), g_left_at_destroy.load()};
}

// Only the destroy count is cleared; the other counters follow live state.
void ResetStats() { g_left_at_destroy = 0; }

std::size_t LiveBlocks(HANDLE handle) {
  Heap* heap = Lookup(handle);
  if (heap == nullptr) return 0;
  std::lock_guard guard(heap->lock);
  return heap->blocks.size();
}

std::size_t LiveBytes(HANDLE handle) {
  Heap* heap = Lookup(handle);
  if (heap == nullptr) return 0;
  std::lock_guard guard(heap->lock);
  return heap->bytes;
}

// The first skip allocations succeed and the one after them fails.
void FailAllocation(unsigned skip) { g_fail_alloc_after = static_cast<long>(skip); }
void FailNextCreate() { g_fail_create = true; }
void ClearFaults() {
  g_fail_alloc_after = -1;
  g_fail_create = false;
}

void SetFreeObserver(FreeObserver observer) { g_free_observer = observer; }

}  // namespace pxl::heap
