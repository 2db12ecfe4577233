// Published windows: one record file per window in <runtime>/windows, named
// <pid>-<window>. The record holds "visible 0|1" and the caption (UTF-8).
// Each request from another process is a file of its own: written whole
// under a unique hidden name, then renamed into the window's queue folder
// <record>.q, where the owner's timer takes the requests in the order of
// their names. Records are replaced by rename too, so a reader never sees
// half of one, and a request is either in the queue whole or not at all.
#include "user/published_windows.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "kernel/utf.h"

namespace pxl::user {
namespace {

constexpr UINT_PTR kPollTimer = 0x7055;

bool OwnerOnlyDir(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

std::string WindowsDir() {
  const std::string runtime = RuntimeDir();
  if (runtime.empty()) return "";
  const std::string dir = runtime + "/windows";
  return OwnerOnlyDir(dir) ? dir : "";
}

struct Published {
  std::string path;  // record file
  bool visible = false;
  std::u16string caption;
};
std::mutex g_lock;
std::map<HWND, Published>& Table() {
  static auto* t = new std::map<HWND, Published>;
  return *t;
}

bool WriteRecord(const Published& p) {
  const std::string temp = p.path + ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    if (!out) return false;
    out << "visible " << (p.visible ? 1 : 0) << "\n" << pxl::Utf16ToUtf8(p.caption);
    if (!out) return false;
  }
  return rename(temp.c_str(), p.path.c_str()) == 0;
}

struct Record {
  bool visible = false;
  std::string caption;
};
bool ReadRecord(const std::string& path, Record* r) {
  std::ifstream in(path);
  if (!in) return false;
  std::string word;
  int visible = 0;
  if (!(in >> word >> visible) || word != "visible") return false;
  in.get();
  std::ostringstream rest;
  rest << in.rdbuf();
  r->visible = visible != 0;
  r->caption = rest.str();
  return true;
}

bool OwnerAlive(const std::string& name) {
  const long pid = std::strtol(name.c_str(), nullptr, 10);
  return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

std::string QueueOf(const std::string& record_path) { return record_path + ".q"; }

// Removes a window's queue with whatever requests are still in it.
void RemoveQueue(const std::string& record_path) {
  const std::string queue = QueueOf(record_path);
  if (DIR* d = opendir(queue.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") unlink((queue + "/" + name).c_str());
    }
    closedir(d);
  }
  rmdir(queue.c_str());
}

// The requests waiting in a window's queue, oldest first; each is taken
// out of the queue as it is read.
std::vector<std::string> TakeRequests(const std::string& record_path) {
  const std::string queue = QueueOf(record_path);
  std::vector<std::string> names;
  if (DIR* d = opendir(queue.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> requests;
  for (const std::string& name : names) {
    const std::string file = queue + "/" + name;
    {
      std::ifstream in(file);
      for (std::string line; std::getline(in, line);) requests.push_back(line);
    }
    unlink(file.c_str());
  }
  return requests;
}

// Applies the requests waiting for this window and refreshes its record.
void Poll(HWND hwnd, UINT, UINT_PTR, DWORD) {
  std::string path;
  {
    std::lock_guard<std::mutex> l(g_lock);
    auto it = Table().find(hwnd);
    if (it == Table().end()) return;
    path = it->second.path;
  }
  for (const std::string& r : TakeRequests(path)) {
    if (r.rfind("show ", 0) == 0) ShowWindow(hwnd, std::atoi(r.c_str() + 5));
    else if (r == "top") SetActiveWindow(hwnd);
    else if (r == "close") PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
  std::lock_guard<std::mutex> l(g_lock);
  auto it = Table().find(hwnd);
  if (it == Table().end()) return;
  const bool visible = IsWindowVisible(hwnd) != FALSE;
  if (visible != it->second.visible) {
    it->second.visible = visible;
    WriteRecord(it->second);
  }
}

void RemoveAll() {
  std::lock_guard<std::mutex> l(g_lock);
  for (auto& [hwnd, p] : Table()) {
    unlink(p.path.c_str());
    RemoveQueue(p.path);
  }
  Table().clear();
}

// Queues one request for the window: the whole request is written under a
// hidden name no other sender uses, then renamed into the queue in one step.
// Its name in the queue orders it after every request queued before it.
bool AppendRequest(const RemoteWindow& w, const std::string& line) {
  const std::string dir = WindowsDir();
  if (dir.empty() || !IsRemoteWindow(w)) return false;
  static std::atomic<unsigned long> sequence{0};
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char key[96];
  std::snprintf(key, sizeof key, "%020llu-%010ld-%010lu",
                static_cast<unsigned long long>(now.tv_sec) * 1000000000ULL + static_cast<unsigned long long>(now.tv_nsec),
                static_cast<long>(getpid()), ++sequence);
  const std::string temp = dir + "/." + w.record + "-" + key;
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = close(fd) == 0;
  // The queue is gone once the owner unpublished the window: nothing is queued.
  if (!written || !closed || rename(temp.c_str(), (dir + "/" + w.record + ".q/" + key).c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

namespace {
std::string RuntimePath() {
  if (const char* e = std::getenv("PXL_RUNTIME_DIR"); e && *e) return e;
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) return std::string(x) + "/pxldriver";
  return "/tmp/pxldriver-" + std::to_string(geteuid());
}
}  // namespace

std::string RuntimeDir() {
  const std::string dir = RuntimePath();
  return OwnerOnlyDir(dir) ? dir : "";
}

std::string ExistingRuntimeDir() {
  const std::string dir = RuntimePath();
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
    return "";
  return dir;
}

bool PublishWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return false;
  const std::string dir = WindowsDir();
  if (dir.empty()) return false;
  Published p;
  char name[64];
  std::snprintf(name, sizeof name, "%ld-%lx", static_cast<long>(getpid()), reinterpret_cast<unsigned long>(hwnd));
  p.path = dir + "/" + name;
  p.visible = IsWindowVisible(hwnd) != FALSE;
  const int n = GetWindowTextLengthW(hwnd);
  p.caption.resize(static_cast<size_t>(n) + 1);
  GetWindowTextW(hwnd, p.caption.data(), n + 1);
  p.caption.resize(static_cast<size_t>(n));
  if (mkdir(QueueOf(p.path).c_str(), 0700) != 0 && errno != EEXIST) return false;
  if (!WriteRecord(p)) {
    RemoveQueue(p.path);
    return false;
  }
  {
    std::lock_guard<std::mutex> l(g_lock);
    static const bool registered = (std::atexit(RemoveAll), true);
    (void)registered;
    Table()[hwnd] = p;
  }
  SetTimer(hwnd, kPollTimer, kPublishedPollMs, Poll);
  return true;
}

void UnpublishWindow(HWND hwnd) {
  std::lock_guard<std::mutex> l(g_lock);
  auto it = Table().find(hwnd);
  if (it == Table().end()) return;
  unlink(it->second.path.c_str());
  RemoveQueue(it->second.path);
  Table().erase(it);
  if (IsWindow(hwnd)) KillTimer(hwnd, kPollTimer);
}

std::optional<RemoteWindow> FindPublishedWindow(std::u16string_view caption) {
  const std::string dir = WindowsDir();
  if (dir.empty()) return std::nullopt;
  const std::string want = pxl::Utf16ToUtf8(caption);
  DIR* d = opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<RemoteWindow> found;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name[0] == '.' || name.find('.') != std::string::npos || !OwnerAlive(name)) continue;
    Record r;
    if (ReadRecord(dir + "/" + name, &r) && r.caption == want) {
      found = RemoteWindow{name};
      break;
    }
  }
  closedir(d);
  return found;
}

bool IsRemoteWindow(const RemoteWindow& w) {
  const std::string dir = WindowsDir();
  struct stat st {};
  return !dir.empty() && OwnerAlive(w.record) && stat((dir + "/" + w.record).c_str(), &st) == 0;
}

bool IsRemoteWindowVisible(const RemoteWindow& w) {
  Record r;
  return IsRemoteWindow(w) && ReadRecord(WindowsDir() + "/" + w.record, &r) && r.visible;
}

bool ShowRemoteWindow(const RemoteWindow& w, int command) { return AppendRequest(w, "show " + std::to_string(command)); }
bool BringRemoteWindowToTop(const RemoteWindow& w) { return AppendRequest(w, "top"); }
bool CloseRemoteWindow(const RemoteWindow& w) { return AppendRequest(w, "close"); }

}  // namespace pxl::user
