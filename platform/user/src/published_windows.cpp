// Published windows: one record file per window in <runtime>/windows, named
// <pid>-<window>. The record holds "visible 0|1" and the caption (UTF-8);
// requests from other processes are appended to <record>.req and carried
// out by the owner's timer. Records are replaced by rename, so a reader
// never sees half of one.
#include "user/published_windows.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// Applies the requests waiting for this window and refreshes its record.
void Poll(HWND hwnd, UINT, UINT_PTR, DWORD) {
  std::string path;
  {
    std::lock_guard<std::mutex> l(g_lock);
    auto it = Table().find(hwnd);
    if (it == Table().end()) return;
    path = it->second.path;
  }
  const std::string req = path + ".req", taking = path + ".req.taking";
  std::vector<std::string> requests;
  if (rename(req.c_str(), taking.c_str()) == 0) {
    std::ifstream in(taking);
    for (std::string line; std::getline(in, line);) requests.push_back(line);
    unlink(taking.c_str());
  }
  for (const std::string& r : requests) {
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
    unlink((p.path + ".req").c_str());
  }
  Table().clear();
}

bool AppendRequest(const RemoteWindow& w, const std::string& line) {
  const std::string dir = WindowsDir();
  if (dir.empty() || !IsRemoteWindow(w)) return false;
  const int fd = open((dir + "/" + w.record + ".req").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                      0600);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

}  // namespace

std::string RuntimeDir() {
  std::string dir;
  if (const char* e = std::getenv("PXL_RUNTIME_DIR"); e && *e) dir = e;
  else if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x) dir = std::string(x) + "/pxldriver";
  else dir = "/tmp/pxldriver-" + std::to_string(geteuid());
  return OwnerOnlyDir(dir) ? dir : "";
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
  if (!WriteRecord(p)) return false;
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
  unlink((it->second.path + ".req").c_str());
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
