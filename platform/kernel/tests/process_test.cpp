/*
 * Starts programs through pxl::StartProcess and checks the returned handle with the usual wait,
 * exit-code and registered-wait calls. A normal exit reports its status, an end by signal reports
 * EXIT_CODE_SIGNAL_BASE plus the signal number, and a running program reports STILL_ACTIVE. The
 * tests also check that the program gets only the standard descriptors, and that a registered wait
 * fires exactly once, or never if it was unregistered first.
 */
#include "kernel/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "kernel/last_error.h"
#include "kernel/named_mutex.h"
#include "win/errors.h"

namespace {

// Reads the code through GetExitCodeProcess, recording a non-fatal failure if the call fails.
DWORD ExitCode(HANDLE process) {
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(process, &code));
  return code;
}

// How a program ended: its exit status, or the signal that ended it.
TEST(Process, TellsHowTheProgramEnded) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    DWORD code;
  } cases[] = {
      {"exit status 0", {"-c", "exit 0"}, 0},
      {"exit status 3", {"-c", "exit 3"}, 3},
      {"killed", {"-c", "kill -KILL $$"}, EXIT_CODE_SIGNAL_BASE + SIGKILL},
      {"terminated", {"-c", "kill -TERM $$"}, EXIT_CODE_SIGNAL_BASE + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE process = pxl::StartProcess("/bin/sh", c.arguments);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCode(process), c.code);
    EXPECT_TRUE(CloseHandle(process));
  }
}

TEST(Process, ARunningProgramIsStillActiveAndAMissingOneIsNoProcess) {
  HANDLE process = pxl::StartProcess("/bin/sleep", {"600"});
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
  EXPECT_EQ(ExitCode(process), STILL_ACTIVE);
  // GetProcessId gives the host pid, so the test can send the signal directly.
  ASSERT_EQ(kill(static_cast<pid_t>(GetProcessId(process)), SIGKILL), 0);
  EXPECT_EQ(WaitForSingleObject(process, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ExitCode(process), EXIT_CODE_SIGNAL_BASE + SIGKILL);
  CloseHandle(process);

  EXPECT_EQ(pxl::StartProcess("/nonexistent/program", {}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // /dev/null exists but cannot be run, which yields ERROR_ACCESS_DENIED rather than
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(pxl::StartProcess("/dev/null", {}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// The program gets the standard streams and no other descriptor of the
// caller's, whether or not the caller marked it close-on-exec.
TEST(Process, TheProgramInheritsNoOtherDescriptor) {
  // Opened without O_CLOEXEC, so only StartProcess can keep this descriptor from reaching the
  // program.
  const int open = ::open("/dev/null", O_RDONLY);  // inheritable
  ASSERT_GE(open, 3);
  // The shell exits 1 if it can see the caller's descriptor and 2 if it lacks standard error, so
  // an exit code of 0 means both checks held.
  const std::string check = "[ -e /proc/self/fd/" + std::to_string(open) + " ] && exit 1; [ -e /proc/self/fd/2 ] || exit 2";
  HANDLE process = pxl::StartProcess("/bin/sh", {"-c", check});
  ASSERT_NE(process, nullptr);
  WaitForSingleObject(process, INFINITE);
  EXPECT_EQ(ExitCode(process), 0u);
  CloseHandle(process);
  ::close(open);
}

// Shared by the test and the wait callback: count changes only under lock, and each change is
// signalled on changed.
struct Calls {
  std::mutex lock;
  std::condition_variable changed;
  int count = 0;
};
void Count(PVOID context, BOOLEAN timedOut) {
  auto* calls = static_cast<Calls*>(context);
  // Every registration here waits with INFINITE, so the callback must not report a timeout.
  EXPECT_FALSE(timedOut);
  std::lock_guard<std::mutex> guard(calls->lock);
  ++calls->count;
  calls->changed.notify_all();
}

// A registered wait is called back once when the program ends, also when
// it had ended before; one unregistered before the end is never called.
TEST(Process, ARegisteredWaitIsCalledOnceAfterTheEnd) {
  for (bool ended_first : {false, true}) {
    SCOPED_TRACE(ended_first ? "registered after the end" : "registered before the end");
    HANDLE process = pxl::StartProcess("/bin/sleep", {"600"});
    ASSERT_NE(process, nullptr);
    const pid_t pid = static_cast<pid_t>(GetProcessId(process));
    if (ended_first) {
      kill(pid, SIGKILL);
      WaitForSingleObject(process, INFINITE);
    }
    Calls calls;
    HANDLE wait = nullptr;
    ASSERT_TRUE(RegisterWaitForSingleObject(&wait, process, Count, &calls, INFINITE, WT_EXECUTEONLYONCE));
    if (!ended_first) kill(pid, SIGKILL);
    {
      std::unique_lock<std::mutex> guard(calls.lock);
      calls.changed.wait(guard, [&] { return calls.count > 0; });
    }
    // INVALID_HANDLE_VALUE makes the unregister wait for any running callback, so count can be
    // read afterwards without the lock.
    EXPECT_TRUE(UnregisterWaitEx(wait, INVALID_HANDLE_VALUE));
    EXPECT_EQ(calls.count, 1);
    CloseHandle(process);
  }

  HANDLE process = pxl::StartProcess("/bin/sleep", {"600"});
  ASSERT_NE(process, nullptr);
  Calls calls;
  HANDLE wait = nullptr;
  ASSERT_TRUE(RegisterWaitForSingleObject(&wait, process, Count, &calls, INFINITE, WT_EXECUTEONLYONCE));
  // Unregistered while the program still runs, so its later end must not call Count.
  EXPECT_TRUE(UnregisterWaitEx(wait, INVALID_HANDLE_VALUE));
  kill(static_cast<pid_t>(GetProcessId(process)), SIGKILL);
  WaitForSingleObject(process, INFINITE);
  EXPECT_EQ(calls.count, 0);
  EXPECT_FALSE(UnregisterWaitEx(wait, INVALID_HANDLE_VALUE)) << "a registration ends once";
  CloseHandle(process);
}

}  // namespace
