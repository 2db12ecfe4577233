// Allocation for the SNMP libraries: every object and block goes through
// here so that tests can make the next allocations fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "basekit/result.h"

namespace vrc {

// Lets the next n allocations succeed and fails every one after them, until
// called again with a negative n (the default: never fail). For tests.
void fail_allocations_after(long n);

// False when the allocation about to be made must fail.
bool allocation_allowed();

// new (nothrow) behind the failure hook.
template <class T, class... A>
T* create(A&&... args) {
  if (!allocation_allowed()) return nullptr;
  return new (std::nothrow) T(std::forward<A>(args)...);
}

// create, reporting eOk or eOutOfMemory through err (when not null).
template <class T, class... A>
T* create_reporting(NVrcResult::ECode* err, A&&... args) {
  T* made = create<T>(std::forward<A>(args)...);
  vrc_set_result(err, made != nullptr ? NVrcResult::eOk : NVrcResult::eOutOfMemory);
  return made;
}

// The block allocator (raw packet owner kind 1). Blocks from here are freed
// with block_free only, never with free().
uint8_t* block_allocate(size_t n);
void block_free(uint8_t* block);

// The general heap (raw packet owner kind 2): malloc behind the hook.
void* heap_allocate(size_t n);

// What a heap block of n bytes takes in memory: the allocator's header of 8
// bytes, rounded up to its 16-byte granule, 32 bytes at the least.
constexpr size_t heap_block_bytes(size_t n) {
  const size_t chunk = (n + 8 + 15) / 16 * 16;
  return chunk < 32 ? 32 : chunk;
}

// Small objects made and released in bursts (values, bindings) come from a
// per-thread cache of freed blocks before the heap. Blocks may be released
// on any thread. Builds with a sanitizer go to the heap every time, so that
// the sanitizer sees every use.
void* cached_allocate(size_t n) noexcept;
// Turns the cache on or off for the whole process (for tests); gives the
// previous setting.
bool use_block_cache(bool on);
void cached_free(void* block, size_t n) noexcept;

// Base of a class whose objects use the cache.
struct Cached {
  static void* operator new(size_t n, const std::nothrow_t&) noexcept { return cached_allocate(n); }
  static void* operator new(size_t n) {
    void* p = cached_allocate(n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  static void operator delete(void* p, size_t n) noexcept { cached_free(p, n); }
  static void operator delete(void* p, size_t n, const std::nothrow_t&) noexcept { cached_free(p, n); }
};

// Scoped failure of allocations for tests: fails every allocation after the
// first n while alive.
class ScopedAllocationFailure {
 public:
  explicit ScopedAllocationFailure(long n) { fail_allocations_after(n); }
  ~ScopedAllocationFailure() { fail_allocations_after(-1); }
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

}  // namespace vrc
