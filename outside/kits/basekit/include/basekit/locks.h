// Locks: a recursive critical section, a readers-writer lock and a counting
// semaphore with a maximum count.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

// Recursive: the thread that holds it may enter again.
class CVrcCriticalSection {
 public:
  void enter() { mutex_.lock(); }
  void leave() { mutex_.unlock(); }
  // For std::lock_guard and friends.
  void lock() { enter(); }
  void unlock() { leave(); }

 private:
  std::recursive_mutex mutex_;
};

// Several readers at once, or one writer alone.
class CVrcReadWriteLock {
 public:
  void read_lock() { mutex_.lock_shared(); }
  void read_unlock() { mutex_.unlock_shared(); }
  void write_lock() { mutex_.lock(); }
  void write_unlock() { mutex_.unlock(); }

 private:
  std::shared_mutex mutex_;
};

class CVrcSemaphore {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

  CVrcSemaphore(long initial, long maximum) : count_(initial), maximum_(maximum) {}

  // Takes one count, waiting at most ms milliseconds (kInfinite: no limit).
  // 0 when a count was taken, -203 on time-out.
  int get(uint32_t ms);
  // Adds n counts; false (and nothing added) when that would pass the maximum.
  bool release(long n = 1);

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  long count_;
  long maximum_;
};
