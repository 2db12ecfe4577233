// Named mutexes across threads and processes: one owner at a time, waits
// counted for the owner, and the abandoned state when the owner died.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "kernel/handles.h"
#include "kernel/last_error.h"
#include "kernel/named_mutex.h"
#include "testing/state_dir.h"
#include "win/errors.h"

namespace {

// Every test in this file uses this one name, which contains a backslash, a colon, a space and
// double quotes.
constexpr char16_t kName[] = u"Global\\PxlTest:printer \"one\"";

TEST(NamedMutex, OwnerMayWaitAgainAndOthersMayNotRelease) {
  pxltest::ScopedStateDir dir;
  const std::size_t handles = pxl::LiveHandleCount();
  HANDLE m = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE again = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // A third handle to the same mutex, this one opened by name instead of created.
  HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, kName);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, u"no such mutex"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  // This thread now holds the mutex twice, which is why it takes two ReleaseMutex calls before
  // another thread can get it.
  EXPECT_EQ(WaitForSingleObject(opened, 0), WAIT_OBJECT_0) << "the owner takes it again";
  std::atomic<DWORD> other{0xDEAD};
  // Starts at TRUE, so a FALSE afterwards can only come from the other thread's ReleaseMutex.
  std::atomic<BOOL> released{TRUE};
  std::thread t([&] {
    released = ReleaseMutex(again);
    other = WaitForSingleObject(again, 0);
  });
  t.join();
  EXPECT_FALSE(released.load());
  EXPECT_EQ(other.load(), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m));
  std::thread t2([&] { other = WaitForSingleObject(again, 0); });
  t2.join();
  EXPECT_EQ(other.load(), WAIT_TIMEOUT) << "one release of two waits keeps it owned";
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  std::thread t3([&] {
    // The mutex is free by now, so this thread takes it at once and releases it before it ends.
    other = WaitForSingleObject(again, 1000);
    if (other == WAIT_OBJECT_0) ReleaseMutex(again);
  });
  t3.join();
  EXPECT_EQ(other.load(), WAIT_OBJECT_0);
  // A handle value that was never handed out makes the wait fail instead of time out.
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x1234), 0), WAIT_FAILED);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, nullptr), nullptr);
  CloseHandle(m);
  CloseHandle(again);
  CloseHandle(opened);
  EXPECT_EQ(pxl::LiveHandleCount(), handles);
}

// Each case: what a child process does with the mutex before it ends, and
// what the parent's wait then answers.
TEST(NamedMutex, OwnerThatDiesLeavesItAbandonedOnce) {
  struct Case {
    const char* what;
    bool take;
    bool release;
    DWORD first;
  } cases[] = {
      {"child never takes it", false, false, WAIT_OBJECT_0},
      {"child takes and releases it", true, true, WAIT_OBJECT_0},
      {"child dies owning it", true, false, WAIT_ABANDONED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pxltest::ScopedStateDir dir;
    HANDLE m = CreateMutexW(nullptr, FALSE, kName);
    ASSERT_NE(m, nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HANDLE h = CreateMutexW(nullptr, FALSE, kName);
      // The child reports a failed wait or release through exit status 2 or 3, and the parent
      // asserts the status is 0 before it waits.
      if (c.take && WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0) _exit(2);
      if (c.release && !ReleaseMutex(h)) _exit(3);
      _exit(0);  // no release of an owned mutex: the process just ends
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // WAIT_ABANDONED also gives the caller ownership, so the release below succeeds in every case.
    EXPECT_EQ(WaitForSingleObject(m, 1000), c.first);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_OBJECT_0) << "abandoned only once";
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);
  }
}

// Processes that each add to a counter in a file under the mutex lose no
// addition.
TEST(NamedMutex, ProcessesTakeTurns) {
  pxltest::ScopedStateDir dir;
  const std::string counter = dir.path() + "/counter";
  std::ofstream(counter) << 0;
  constexpr int kChildren = 4;
  constexpr int kRounds = 100;
  pid_t children[kChildren];
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HANDLE h = CreateMutexW(nullptr, FALSE, kName);
      for (int i = 0; i < kRounds; ++i) {
        if (WaitForSingleObject(h, INFINITE) != WAIT_OBJECT_0) _exit(2);
        int n = 0;
        // The read and the rewrite are two separate opens, so without the mutex two children could
        // read the same n and one addition would be lost.
        std::ifstream(counter) >> n;
        std::ofstream(counter, std::ios::trunc) << n + 1;
        ReleaseMutex(h);
      }
      // _exit keeps the forked child from running atexit handlers or flushing stdio buffers it
      // copied from the parent.
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int n = 0;
  std::ifstream(counter) >> n;
  // 4 children times 100 rounds gives 400.
  EXPECT_EQ(n, kChildren * kRounds);
}

}  // namespace
