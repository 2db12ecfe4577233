// Processes: fork and exec with an argument vector, one reaping thread per
// process (it waits for the end, records how it ended, wakes the waiters and
// runs the registered callbacks), and the handles of the process and of
// each registered wait.
#include "kernel/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "kernel/handles.h"
#include "kernel/last_error.h"
#include "kernel/named_mutex.h"
#include "win/errors.h"

extern char** environ;

namespace pxl {
namespace {

struct Registration {
  WAITORTIMERCALLBACK callback;
  PVOID context;
};

// What the reaping thread and the handles share.
struct ProcessState {
  pid_t pid = 0;
  std::mutex lock;
  std::condition_variable ended_signal;
  bool ended = false;
  DWORD exit_code = STILL_ACTIVE;
  // Held while callbacks run, so that a wait unregistered after it is taken
  // never sees its callback run; recursive, so that a callback may
  // unregister itself.
  std::recursive_mutex callbacks_lock;
  std::map<unsigned long, Registration> callbacks;
  unsigned long next_registration = 0;
};

// Runs each registered callback once and forgets it.
void RunCallbacks(ProcessState& state) {
  std::lock_guard<std::recursive_mutex> guard(state.callbacks_lock);
  while (!state.callbacks.empty()) {
    const Registration r = state.callbacks.begin()->second;
    state.callbacks.erase(state.callbacks.begin());
    r.callback(r.context, FALSE);
  }
}

void Reap(const std::shared_ptr<ProcessState>& state) {
  int status = 0;
  while (::waitpid(state->pid, &status, 0) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard<std::mutex> guard(state->lock);
    state->ended = true;
    state->exit_code = WIFSIGNALED(status) ? EXIT_CODE_SIGNAL_BASE + static_cast<DWORD>(WTERMSIG(status))
                                           : static_cast<DWORD>(WEXITSTATUS(status));
  }
  state->ended_signal.notify_all();
  RunCallbacks(*state);
}

class ProcessObject : public WaitableObject {
 public:
  explicit ProcessObject(std::shared_ptr<ProcessState> state) : state_(std::move(state)) {}
  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock<std::mutex> guard(state_->lock);
    auto ended = [&] { return state_->ended; };
    if (milliseconds == INFINITE) {
      state_->ended_signal.wait(guard, ended);
      return WAIT_OBJECT_0;
    }
    return state_->ended_signal.wait_for(guard, std::chrono::milliseconds(milliseconds), ended) ? WAIT_OBJECT_0
                                                                                                : WAIT_TIMEOUT;
  }
  const std::shared_ptr<ProcessState>& state() const { return state_; }

 private:
  std::shared_ptr<ProcessState> state_;
};

class WaitRegistration : public KernelObject {
 public:
  WaitRegistration(std::shared_ptr<ProcessState> state, unsigned long id) : state_(std::move(state)), id_(id) {}
  void Unregister() {
    std::lock_guard<std::recursive_mutex> guard(state_->callbacks_lock);
    state_->callbacks.erase(id_);
  }

 private:
  std::shared_ptr<ProcessState> state_;
  unsigned long id_;
};

// In the child, before exec: every descriptor past the standard three is
// closed when the program starts. Only calls that are safe in the copy of
// a threaded process.
void CloseOnExecBeyondStandard() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  rlimit limit{};
  const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur : 65536;
  for (rlim_t fd = 3; fd < last; ++fd) ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

DWORD StartError(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case ENOMEM:
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
  }
}

}  // namespace

HANDLE StartProcess(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A failed exec reports its errno through this pipe; a started program
  // closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    CloseOnExecBeyondStandard();
    ::execve(program.c_str(), argv.data(), environ);
    const int error = errno;
    ssize_t ignored = ::write(report[1], &error, sizeof error);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  int error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got != 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    SetLastError(got == static_cast<ssize_t>(sizeof error) ? StartError(error) : ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto state = std::make_shared<ProcessState>();
  state->pid = pid;
  std::thread([state] { Reap(state); }).detach();
  return RegisterHandle(std::make_shared<ProcessObject>(state));
}

}  // namespace pxl

using pxl::LookupHandleAs;

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  auto object = LookupHandleAs<pxl::ProcessObject>(process);
  if (!object || !exitCode) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(object->state()->lock);
  *exitCode = object->state()->exit_code;
  return TRUE;
}

DWORD GetProcessId(HANDLE process) {
  auto object = LookupHandleAs<pxl::ProcessObject>(process);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(object->state()->pid);
}

BOOL RegisterWaitForSingleObject(PHANDLE wait, HANDLE object, WAITORTIMERCALLBACK callback, PVOID context,
                                 ULONG milliseconds, ULONG flags) {
  auto process = LookupHandleAs<pxl::ProcessObject>(object);
  if (!wait || !callback || milliseconds != INFINITE || (flags & ~WT_EXECUTEONLYONCE) != 0 || !process) {
    SetLastError(process ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const std::shared_ptr<pxl::ProcessState>& state = process->state();
  unsigned long id = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(state->callbacks_lock);
    id = ++state->next_registration;
    state->callbacks.emplace(id, pxl::Registration{callback, context});
  }
  *wait = pxl::RegisterHandle(std::make_shared<pxl::WaitRegistration>(state, id));
  bool ended = false;
  {
    std::lock_guard<std::mutex> guard(state->lock);
    ended = state->ended;
  }
  // The end came first: the callback runs on a thread of its own, as it
  // would have on the reaping thread.
  if (ended) std::thread([state] { pxl::RunCallbacks(*state); }).detach();
  return TRUE;
}

BOOL UnregisterWaitEx(HANDLE wait, HANDLE) {
  auto registration = LookupHandleAs<pxl::WaitRegistration>(wait);
  if (!registration) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  registration->Unregister();
  CloseHandle(wait);
  return TRUE;
}
