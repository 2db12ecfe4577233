#include "kernel/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kernel/handles.h"
#include "kernel/last_error.h"
#include "kernel/state_dir.h"
#include "kernel/utf.h"
#include "win/errors.h"

namespace pxl {
namespace {

constexpr char kHeld = 'H';
std::atomic<unsigned long> g_timeouts{0};
constexpr char kFree = '-';

HANDLE CurrentThreadToken() {
  thread_local char token;
  return &token;
}

// The lock file of a name: every character that is no letter or digit is
// written as its code, so each name has one file and none leaves the folder.
std::string LockPath(std::u16string_view name) {
  for (std::u16string_view prefix : {std::u16string_view(u"Global\\"), std::u16string_view(u"Local\\")}) {
    if (name.substr(0, prefix.size()) == prefix) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  std::string file;
  for (char16_t c : name) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
      file.push_back(static_cast<char>(c));
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "_%04x", static_cast<unsigned>(c));
      file += code;
    }
  }
  // Long names keep their start and end in a hash, within a file name's limit.
  if (file.size() > 160) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (char c : file) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    char tail[24];
    std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(h));
    file = file.substr(0, 120) + tail;
  }
  return pxl::StateDir() + "/mutex/" + file + ".lock";
}

// What the process knows of one mutex: which thread owns it, how often it
// took it, and the locked descriptor while it is owned.
struct MutexState {
  std::string path;
  std::mutex guard;  // guards the fields below, never held while waiting
  HANDLE owner = nullptr;
  DWORD count = 0;
  int fd = -1;
};

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
std::map<std::string, std::weak_ptr<MutexState>>& Registry() {
  static std::map<std::string, std::weak_ptr<MutexState>> states;
  return states;
}

std::shared_ptr<MutexState> StateFor(const std::string& path) {
  std::lock_guard<std::mutex> lock(RegistryLock());
  auto& slot = Registry()[path];
  std::shared_ptr<MutexState> state = slot.lock();
  if (!state) {
    state = std::make_shared<MutexState>();
    state->path = path;
    slot = state;
  }
  return state;
}

class MutexObject : public KernelObject {
 public:
  explicit MutexObject(std::shared_ptr<MutexState> state) : state_(std::move(state)) {}
  MutexState& state() { return *state_; }

 private:
  std::shared_ptr<MutexState> state_;
};

// Takes the file lock on a descriptor of its own, waiting at most `ms`.
// Returns the descriptor, -1 on timeout, -2 on failure.
int LockFile(const std::string& path, DWORD ms) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -2;
  if (ms == INFINITE) {
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd);
        return -2;
      }
    }
    return fd;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      ::close(fd);
      return -2;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return -1;
    }
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(5)) pause *= 2;
  }
}

bool MakeFolder(const std::string& path) {
  std::string folder = path.substr(0, path.rfind('/'));
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace
}  // namespace pxl

using namespace pxl;

HANDLE CreateMutexW(SECURITY_ATTRIBUTES*, BOOL initial_owner, LPCWSTR name) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string path = LockPath(name);
  if (!MakeFolder(path)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  const bool existed = ::access(path.c_str(), F_OK) == 0;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  ::close(fd);
  HANDLE h = RegisterHandle(std::make_shared<MutexObject>(StateFor(path)));
  if (initial_owner && WaitForSingleObject(h, INFINITE) == WAIT_FAILED) {
    CloseHandle(h);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string path = LockPath(name);
  if (::access(path.c_str(), F_OK) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return RegisterHandle(std::make_shared<MutexObject>(StateFor(path)));
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (auto waitable = LookupHandleAs<WaitableObject>(handle)) return waitable->Wait(milliseconds);
  auto object = LookupHandleAs<MutexObject>(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  MutexState& state = object->state();
  {
    std::lock_guard<std::mutex> lock(state.guard);
    if (state.owner == CurrentThreadToken()) {
      ++state.count;
      return WAIT_OBJECT_0;
    }
  }
  // Other threads of this process hold their own descriptors, so the file
  // lock keeps them out as it keeps out other processes.
  int fd = LockFile(state.path, milliseconds);
  if (fd == -1) {
    g_timeouts.fetch_add(1, std::memory_order_relaxed);
    return WAIT_TIMEOUT;
  }
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return WAIT_FAILED;
  }
  char mark = kFree;
  const bool abandoned = ::pread(fd, &mark, 1, 0) == 1 && mark == kHeld;
  if (::pwrite(fd, &kHeld, 1, 0) != 1) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return WAIT_FAILED;
  }
  std::lock_guard<std::mutex> lock(state.guard);
  state.owner = CurrentThreadToken();
  state.count = 1;
  state.fd = fd;
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

BOOL ReleaseMutex(HANDLE handle) {
  auto object = LookupHandleAs<MutexObject>(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  MutexState& state = object->state();
  std::lock_guard<std::mutex> lock(state.guard);
  if (state.owner != CurrentThreadToken() || state.count == 0) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--state.count > 0) return TRUE;
  // Cleared before the lock goes: a release is never taken for a death.
  (void)::pwrite(state.fd, &kFree, 1, 0);
  ::close(state.fd);
  state.fd = -1;
  state.owner = nullptr;
  return TRUE;
}

namespace pxl {
unsigned long MutexWaitTimeouts() { return g_timeouts.load(std::memory_order_relaxed); }
}  // namespace pxl
