#include "basekit/memory.h"

#include <atomic>
#include <cstdlib>
#include <pthread.h>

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

uint8_t* block_allocate(size_t n) {
  if (!allocation_allowed()) return nullptr;
  return new (std::nothrow) uint8_t[n == 0 ? 1 : n];
}

void block_free(uint8_t* block) { delete[] block; }

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
std::atomic<bool> g_use_cache{false};
#else
std::atomic<bool> g_use_cache{true};
#endif

constexpr size_t kGranule = 16;
constexpr size_t kClasses = 16;  // blocks up to 256 bytes
constexpr size_t kPerClass = 128;

struct BlockCache {
  void* blocks[kClasses][kPerClass];
  size_t counts[kClasses];
  bool registered;  // for the drain at thread exit
  bool gone;        // drained: this thread's blocks go to the heap
};

// Plain per-thread data, reached without a call into the dynamic loader.
__attribute__((tls_model("initial-exec"))) thread_local BlockCache t_cache{};

void drain(void* data) {
  auto* cache = static_cast<BlockCache*>(data);
  for (size_t c = 0; c < kClasses; ++c) {
    for (size_t i = 0; i < cache->counts[c]; ++i) std::free(cache->blocks[c][i]);
    cache->counts[c] = 0;
  }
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

}  // namespace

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

}  // namespace vrc
