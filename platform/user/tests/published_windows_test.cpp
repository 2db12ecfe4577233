// Windows published for other processes: found by exact caption, shown,
// hidden and closed through requests their owner carries out.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "kernel/clock.h"
#include "user/published_windows.h"
#include "user/test_driver.h"

using namespace pxl::user;

namespace {

int g_closes = 0;
LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    ++g_closes;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class Published : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/pxl-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    setenv("PXL_RUNTIME_DIR", dir_.c_str(), 1);
    WNDCLASSW wc{};
    wc.lpfnWndProc = BoxProc;
    wc.lpszClassName = u"PublishedBox";
    RegisterClassW(&wc);
    box_ = CreateWindowExW(0, u"PublishedBox", u"/tmp/AC120000.TXT", WS_OVERLAPPED, 0, 0, 100, 40, nullptr, nullptr,
                           nullptr, nullptr);
    ShowWindow(box_, SW_SHOWNORMAL);
    g_closes = 0;
  }
  void TearDown() override {
    UnpublishWindow(box_);
    DestroyWindow(box_);
    std::filesystem::remove_all(dir_);
    unsetenv("PXL_RUNTIME_DIR");
  }
  // Lets the owner's timer carry out what was asked.
  void Settle() {
    for (int i = 0; i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPublishedPollMs + 2));
      Pump();
    }
  }
  std::string dir_;
  HWND box_ = nullptr;
};

TEST_F(Published, FoundByExactCaptionAndDrivenByRequests) {
  ASSERT_TRUE(PublishWindow(box_));
  EXPECT_FALSE(FindPublishedWindow(u"/tmp/AC120000.TX"));
  EXPECT_FALSE(FindPublishedWindow(u"/tmp/ac120000.txt"));
  auto remote = FindPublishedWindow(u"/tmp/AC120000.TXT");
  ASSERT_TRUE(remote);
  EXPECT_TRUE(IsRemoteWindowVisible(*remote));
  ASSERT_TRUE(ShowRemoteWindow(*remote, SW_HIDE));
  Settle();
  EXPECT_FALSE(IsWindowVisible(box_));
  EXPECT_FALSE(IsRemoteWindowVisible(*remote));
  ShowRemoteWindow(*remote, SW_SHOWNORMAL);
  CloseRemoteWindow(*remote);
  Settle();
  EXPECT_TRUE(IsWindowVisible(box_));
  EXPECT_EQ(g_closes, 1);
  UnpublishWindow(box_);
  EXPECT_FALSE(IsRemoteWindow(*remote));
  EXPECT_FALSE(FindPublishedWindow(u"/tmp/AC120000.TXT"));
}

TEST_F(Published, RecordsOfEndedProcessesAreNotFound) {
  // A record left by a process that is gone.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  int status = 0;
  waitpid(child, &status, 0);
  std::filesystem::create_directories(dir_ + "/windows");
  std::ofstream(dir_ + "/windows/" + std::to_string(child) + "-1") << "visible 1\n/tmp/AC120000.TXT";
  EXPECT_FALSE(FindPublishedWindow(u"/tmp/AC120000.TXT"));
}

TEST_F(Published, RefusesARuntimeFolderOthersMayEnter) {
  chmod(dir_.c_str(), 0755);
  EXPECT_EQ(RuntimeDir(), "");
  EXPECT_FALSE(PublishWindow(box_));
  EXPECT_FALSE(FindPublishedWindow(u"/tmp/AC120000.TXT"));
  chmod(dir_.c_str(), 0700);
  EXPECT_EQ(RuntimeDir(), dir_);
}

// Several processes ask at once while the owner takes the requests as fast
// as it can: every request arrives, exactly once. (A request appended to a
// file the owner was taking at that moment went into a deleted file.)
TEST_F(Published, EveryRequestOfConcurrentSendersArrivesOnce) {
  ASSERT_TRUE(PublishWindow(box_));
  constexpr int kSenders = 6, kEach = 4000;
  std::vector<pid_t> senders;
  for (int s = 0; s < kSenders; ++s) {
    const pid_t child = fork();
    if (child == 0) {
      auto remote = FindPublishedWindow(u"/tmp/AC120000.TXT");
      bool sent = remote.has_value();
      for (int i = 0; sent && i < kEach; ++i) sent = CloseRemoteWindow(*remote);
      _exit(sent ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    senders.push_back(child);
  }
  // The owner's timer fires at every turn: the clock moves by its period.
  pxl::FreezeClock(SYSTEMTIME{2026, 1, 4, 1, 12, 0, 0, 0}, GetTickCount64());
  auto running = senders.size();
  while (running > 0) {
    pxl::AdvanceClock(kPublishedPollMs);
    Pump();
    for (pid_t& child : senders) {
      int status = 0;
      if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        child = 0;
        --running;
      }
    }
  }
  pxl::AdvanceClock(kPublishedPollMs);
  Pump();
  pxl::UseRealClock();
  EXPECT_EQ(g_closes, kSenders * kEach);
}

}  // namespace
