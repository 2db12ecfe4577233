// Allocation for the SNMP libraries: every object and block goes through
// here so that tests can make the next allocations fail.
#pragma once

#include <atomic>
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
// The same for a block known to be of n bytes (as asked of block_allocate):
// the thread keeps the last block of a message's size it gives back, for
// its next block_allocate of that size (a raw packet's buffer per message).
void block_free(uint8_t* block, size_t n);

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

// The same for the storage of a standard container: blocks from the cache,
// behind the failure hook (std::bad_alloc when it fails).
template <typename T>
struct CachedAllocator {
  using value_type = T;
  CachedAllocator() = default;
  template <typename U>
  CachedAllocator(const CachedAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    void* p = cached_allocate(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept { cached_free(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const CachedAllocator<U>&) const noexcept { return true; }
};

// A block that the objects made from one message share: one allocation for
// all of them, freed with the last of them to be released, on whatever
// thread. The maker takes room object by object (objects aligned to 8
// bytes), then seals the block; objects released before the seal are
// counted as well. An object made in a block ends through free_object with
// the block as its home. Creating a block is one allocation for the failure
// hook; taking room from it is none. A block created while the block cache
// is off (builds with a sanitizer, unless a test turns it on) gives each
// object a heap block of its own, so that the sanitizer sees every use.
class SharedBlock {
 public:
  static constexpr size_t kAlign = 8;
  // The room an object of n bytes takes.
  static constexpr size_t room_for(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

  // A block with `bytes` bytes of room; NULL when out of memory.
  static SharedBlock* create(size_t bytes) noexcept;
  // Room for one object of n bytes; NULL when the block has not that much
  // left. For the maker only, before seal.
  void* take(size_t n) noexcept {
    n = room_for(n);
    if (n > left_) return nullptr;
    if (alone_) return take_alone(n);
    void* object = next_;
    next_ += n;
    left_ -= n;
    ++made_;
    return object;
  }
  // The maker is done: the block now goes with the last object made in it,
  // at once when none is left.
  void seal() noexcept;
  // An object made in the block has been destroyed (any thread).
  void drop(void* object) noexcept {
    if (alone_) drop_alone(object);
    if (live_.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
  }

  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

 private:
  SharedBlock(size_t bytes, size_t memory_bytes, bool alone) noexcept;
  ~SharedBlock() = default;
  void destroy() noexcept;
  // An object's own heap block (a block of objects alone).
  void* take_alone(size_t n) noexcept;
  static void drop_alone(void* object) noexcept;

  // Objects alive, plus kMaking until the seal.
  std::atomic<intptr_t> live_;
  // Objects made (the maker's count) and the room left.
  intptr_t made_ = 0;
  size_t left_;
  uint8_t* next_;
  // The size of the block's memory, header included.
  size_t memory_bytes_;
  // Each object has a heap block of its own.
  bool alone_;
};

// Blocks not yet freed in this process. For tests.
long shared_blocks_alive();

// Frees the storage of an object of n bytes whose destructor has run: made
// by create (home NULL) or in the shared block `home`.
inline void free_object(void* object, size_t n, SharedBlock* home) noexcept {
  if (home != nullptr) {
    home->drop(object);
  } else {
    cached_free(object, n);
  }
}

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
