#include "basekit/locks.h"

#include <chrono>

#include "basekit/result.h"

int CVrcSemaphore::get(uint32_t ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto has_count = [this] { return count_ > 0; };
  if (ms == kInfinite) {
    ready_.wait(lock, has_count);
  } else if (!ready_.wait_for(lock, std::chrono::milliseconds(ms), has_count)) {
    return NVrcResult::eTimeout;
  }
  --count_;
  return NVrcResult::eOk;
}

bool CVrcSemaphore::release(long n) {
  if (n <= 0) return false;
  // Notified under the lock: a waiter that takes the count may destroy the
  // semaphore at once, and must not do so while it is still being notified.
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ > maximum_ - n) return false;
  count_ += n;
  if (n == 1) {
    ready_.notify_one();
  } else {
    ready_.notify_all();
  }
  return true;
}
