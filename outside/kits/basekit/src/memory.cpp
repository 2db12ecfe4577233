#include "basekit/memory.h"

#include <atomic>
#include <cstdlib>
#include <pthread.h>

#include <utility>

namespace vrc {

namespace {
// Allocations still allowed before failing; negative: no limit.
std::atomic<long> g_allowed{-1};
}  // namespace

void fail_allocations_after(long n) { g_allowed.store(n < 0 ? -1 : n); }

bool allocation_allowed() {
  long left = g_allowed.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (left == 0) return false;
    if (g_allowed.compare_exchange_weak(left, left - 1)) return true;
  }
  return true;
}

namespace {

// Builds with a sanitizer (as gcc and clang say so) start with the cache off.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif
#else
constexpr bool kSanitizedBuild = false;
#endif

std::atomic<bool> g_use_cache{!kSanitizedBuild};

constexpr size_t kGranule = 16;
constexpr size_t kClasses = 16;  // blocks up to 256 bytes
constexpr size_t kPerClass = 128;

// A message's buffer (a raw packet's maximum size) is kept for the next
// message of the same size: from 64 bytes to 64 KiB.
constexpr size_t kLeastMessageBlock = 64;
constexpr size_t kMostMessageBlock = 64 * 1024;
// The memory of the last shared block freed is kept for the next one that
// fits it (without wasting more than half of it), up to 128 KiB.
constexpr size_t kMostSpareShared = 128 * 1024;

struct BlockCache {
  void* blocks[kClasses][kPerClass];
  size_t counts[kClasses];
  uint8_t* message_block;  // the last message buffer given back, or NULL
  size_t message_bytes;    // its size
  void* spare_shared;      // the memory of the last shared block freed, or NULL
  size_t spare_bytes;      // its size
  bool registered;         // for the drain at thread exit
  bool gone;               // drained: this thread's blocks go to the heap
};

// Plain per-thread data, reached without a call into the dynamic loader.
__attribute__((tls_model("initial-exec"))) thread_local BlockCache t_cache{};

void drain(void* data) {
  auto* cache = static_cast<BlockCache*>(data);
  for (size_t c = 0; c < kClasses; ++c) {
    for (size_t i = 0; i < cache->counts[c]; ++i) std::free(cache->blocks[c][i]);
    cache->counts[c] = 0;
  }
  delete[] cache->message_block;
  cache->message_block = nullptr;
  std::free(cache->spare_shared);
  cache->spare_shared = nullptr;
  cache->gone = true;
}

pthread_key_t drain_key() {
  static pthread_key_t key = [] {
    pthread_key_t k;
    pthread_key_create(&k, drain);
    return k;
  }();
  return key;
}

// The calling thread's cache, or NULL once it is gone.
inline __attribute__((always_inline)) BlockCache* thread_cache() {
  BlockCache* cache = &t_cache;
  if (cache->gone) return nullptr;
  if (__builtin_expect(!cache->registered, 0)) {
    cache->registered = true;
    pthread_setspecific(drain_key(), cache);
  }
  return cache;
}

size_t class_of(size_t n) { return (n + kGranule - 1) / kGranule - 1; }

bool message_sized(size_t n) { return n >= kLeastMessageBlock && n <= kMostMessageBlock; }

}  // namespace

uint8_t* block_allocate(size_t n) {
  if (!allocation_allowed()) return nullptr;
  if (message_sized(n) && g_use_cache.load(std::memory_order_relaxed)) {
    BlockCache* cache = thread_cache();
    if (cache != nullptr && cache->message_block != nullptr && cache->message_bytes == n) {
      return std::exchange(cache->message_block, nullptr);
    }
  }
  return new (std::nothrow) uint8_t[n == 0 ? 1 : n];
}

void block_free(uint8_t* block) { delete[] block; }

void block_free(uint8_t* block, size_t n) {
  if (block != nullptr && message_sized(n) && g_use_cache.load(std::memory_order_relaxed)) {
    if (BlockCache* cache = thread_cache()) {
      delete[] cache->message_block;
      cache->message_block = block;
      cache->message_bytes = n;
      return;
    }
  }
  delete[] block;
}

void* cached_allocate(size_t n) noexcept {
  if (!allocation_allowed()) return nullptr;
  size_t c = class_of(n);
  if (c >= kClasses) return std::malloc(n);
  if (g_use_cache.load(std::memory_order_relaxed)) {
    if (BlockCache* cache = thread_cache()) {
      if (cache->counts[c] != 0) return cache->blocks[c][--cache->counts[c]];
    }
  }
  // Always the whole size class: the block may be cached when it is freed.
  return std::malloc((c + 1) * kGranule);
}

void cached_free(void* block, size_t n) noexcept {
  if (block == nullptr) return;
  size_t c = class_of(n);
  if (c < kClasses && g_use_cache.load(std::memory_order_relaxed)) {
    BlockCache* cache = thread_cache();
    if (cache != nullptr && cache->counts[c] < kPerClass) {
      cache->blocks[c][cache->counts[c]++] = block;
      return;
    }
  }
  std::free(block);
}

bool use_block_cache(bool on) { return g_use_cache.exchange(on); }

void* heap_allocate(size_t n) {
  if (!allocation_allowed()) return nullptr;
  return std::malloc(n == 0 ? 1 : n);
}

namespace {
// The maker's hold on a block: far above any count of objects, so that
// objects released while the block is being filled never bring it to 0.
constexpr intptr_t kMaking = intptr_t{1} << 40;
constexpr size_t kHeader = SharedBlock::room_for(sizeof(SharedBlock));
std::atomic<long> g_blocks_alive{0};
}  // namespace

SharedBlock::SharedBlock(size_t bytes, size_t memory_bytes, bool alone) noexcept
    : live_(kMaking),
      left_(bytes),
      next_(reinterpret_cast<uint8_t*>(this) + kHeader),
      memory_bytes_(memory_bytes),
      alone_(alone) {}

SharedBlock* SharedBlock::create(size_t bytes) noexcept {
  if (!allocation_allowed() || bytes > SIZE_MAX / 2) return nullptr;
  const bool alone = !g_use_cache.load(std::memory_order_relaxed);
  size_t n = kHeader + (alone ? 0 : bytes);
  void* memory = nullptr;
  if (!alone) {
    BlockCache* cache = thread_cache();
    if (cache != nullptr && cache->spare_shared != nullptr && cache->spare_bytes >= n && cache->spare_bytes / 2 <= n) {
      memory = std::exchange(cache->spare_shared, nullptr);
      n = cache->spare_bytes;
    }
  }
  if (memory == nullptr && (memory = std::malloc(n)) == nullptr) return nullptr;
  g_blocks_alive.fetch_add(1, std::memory_order_relaxed);
  return ::new (memory) SharedBlock(bytes, n, alone);
}

void* SharedBlock::take_alone(size_t n) noexcept {
  void* object = std::malloc(n);
  if (object == nullptr) return nullptr;
  left_ -= n;
  ++made_;
  return object;
}

void SharedBlock::drop_alone(void* object) noexcept { std::free(object); }

void SharedBlock::seal() noexcept {
  const intptr_t hold = kMaking - made_;
  if (live_.fetch_sub(hold, std::memory_order_acq_rel) == hold) destroy();
}

void SharedBlock::destroy() noexcept {
  g_blocks_alive.fetch_sub(1, std::memory_order_relaxed);
  const size_t n = memory_bytes_;
  const bool alone = alone_;
  this->~SharedBlock();
  // The memory of a block of objects alone is its header only: not kept.
  if (!alone && n <= kMostSpareShared && g_use_cache.load(std::memory_order_relaxed)) {
    if (BlockCache* cache = thread_cache()) {
      std::free(cache->spare_shared);
      cache->spare_shared = this;
      cache->spare_bytes = n;
      return;
    }
  }
  std::free(this);
}

long shared_blocks_alive() { return g_blocks_alive.load(std::memory_order_relaxed); }

}  // namespace vrc
