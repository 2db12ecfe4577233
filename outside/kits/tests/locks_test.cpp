/*
 * Exercises the basekit locks and string type through what they return: a counting semaphore
 * capped at a maximum, a recursive critical section, a read-write lock where readers share and a
 * writer waits, and CVrcString find, erase and append.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "basekit/locks.h"
#include "basekit/result.h"
#include "basekit/vrc_string.h"

namespace {

TEST(Semaphore, CountsUpToItsMaximumAndTimesOut) {
  CVrcSemaphore s(0, 2);
  EXPECT_EQ(s.get(20), NVrcResult::eTimeout);
  // The semaphore starts at 0 with a maximum of 2, so releasing 2 fills it exactly and one more
  // release is refused.
  EXPECT_TRUE(s.release(2));
  EXPECT_FALSE(s.release(1)) << "beyond the maximum";
  EXPECT_EQ(s.get(0), NVrcResult::eOk);
  EXPECT_EQ(s.get(CVrcSemaphore::kInfinite), NVrcResult::eOk);
  EXPECT_EQ(s.get(0), NVrcResult::eTimeout);
}

TEST(Semaphore, WakesAWaiterOnAnotherThread) {
  CVrcSemaphore s(0, 10);
  std::atomic<int> got{0};
  std::thread waiter([&] {
    for (int i = 0; i < 3; ++i) {
      if (s.get(CVrcSemaphore::kInfinite) == NVrcResult::eOk) ++got;
    }
  });
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.release(1));
  waiter.join();
  EXPECT_EQ(got.load(), 3);
}

TEST(Locks, CriticalSectionIsRecursiveAndReadersShare) {
  CVrcCriticalSection cs;
  cs.enter();
  cs.enter();
  cs.leave();
  cs.leave();

  CVrcReadWriteLock rw;
  rw.read_lock();
  std::atomic<bool> second_reader{false};
  std::thread reader([&] {
    rw.read_lock();
    second_reader = true;
    rw.read_unlock();
  });
  reader.join();
  EXPECT_TRUE(second_reader.load());
  std::atomic<bool> wrote{false};
  std::thread writer([&] {
    rw.write_lock();
    wrote = true;
    rw.write_unlock();
  });
  // The pause gives the writer time to block. The main thread still holds its read lock, so wrote
  // stays false until read_unlock.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(wrote.load()) << "a writer waits for the reader";
  rw.read_unlock();
  writer.join();
  EXPECT_TRUE(wrote.load());
}

TEST(Strings, FindEraseAppend) {
  CVrcString s("1.6.");
  s.append("127.0.0.1").append(nullptr);
  EXPECT_STREQ(s.c_str(), "1.6.127.0.0.1");
  EXPECT_EQ(s.find("127"), 4u);
  EXPECT_EQ(s.find("x"), CVrcString::npos);
  // erase(3) keeps the first three characters, "1.6", and drops everything after them.
  s.erase(3);
  EXPECT_STREQ(s.c_str(), "1.6");
  EXPECT_EQ(s.size(), 3u);
}

}  // namespace
