#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "threadkit/thread.h"

namespace {

// Runs until stopped; tells through a flag when it is destroyed.
class Worker final : public CVrcThread {
 public:
  explicit Worker(std::atomic<bool>* gone) : gone_(gone) {}
  ~Worker() override { gone_->store(true); }
  void run() override {
    while (!is_cancelation()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::atomic<bool>* gone_;
};

bool wait_for(const std::atomic<bool>& flag) {
  for (int i = 0; i < 2000 && !flag.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return flag.load();
}

TEST(Threads, SelfDestroyingThreadEndsAfterStop) {
  std::atomic<bool> gone{false};
  auto* w = new Worker(&gone);
  EXPECT_EQ(w->start(), NVrcResult::eThreadNotInitialized);
  ASSERT_EQ(w->_initialize(nullptr, IVrcThread::eDestroySelf), NVrcResult::eOk);
  EXPECT_EQ(w->_initialize(nullptr, IVrcThread::eDestroySelf), NVrcResult::eAlreadySet);
  EXPECT_EQ(w->get_status(), 0);
  EXPECT_EQ(w->get_destroy_type(), IVrcThread::eDestroySelf);
  EXPECT_EQ(w->suspend(), NVrcResult::eNotSupported);
  ASSERT_EQ(w->start(), NVrcResult::eOk);
  EXPECT_EQ(w->get_status(), 1);
  EXPECT_EQ(w->start(), NVrcResult::eAlreadySet);
  w->stop();
  EXPECT_TRUE(wait_for(gone));
}

// A thread stopped before it starts ends at once and deletes itself, maybe
// before start has returned: start must not touch the object after the
// thread exists (ThreadSanitizer and AddressSanitizer see it when it does).
TEST(Threads, SelfDestroyingThreadStoppedBeforeStartIsNotTouchedAfterItEnds) {
  for (int i = 0; i < 200; ++i) {
    std::atomic<bool> gone{false};
    auto* w = new Worker(&gone);
    ASSERT_EQ(w->_initialize(nullptr, IVrcThread::eDestroySelf), NVrcResult::eOk);
    w->stop();
    ASSERT_EQ(w->start(), NVrcResult::eOk);
    ASSERT_TRUE(wait_for(gone));
  }
}

TEST(Threads, RunnableRunsOnTheThread) {
  struct Job final : IVrcRunnable {
    std::atomic<bool> ran{false};
    std::thread::id on;
    void run() override {
      on = std::this_thread::get_id();
      ran = true;
    }
  } job;
  struct Plain final : CVrcThread {};
  auto* t = new Plain;
  ASSERT_EQ(t->_initialize(&job, IVrcThread::eDestroyByOwner), NVrcResult::eOk);
  EXPECT_EQ(t->get_runnable(), &job);
  ASSERT_EQ(t->start(), NVrcResult::eOk);
  EXPECT_TRUE(wait_for(job.ran));
  t->release();
  EXPECT_NE(job.on, std::this_thread::get_id());
}

}  // namespace
