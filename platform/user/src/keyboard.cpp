// The desktop's keyboard: which keys are down for every program of the
// desktop (the user's runtime folder), as a real keyboard is one for all of
// them. A key held in one process is down for a program another process
// starts while it is held; GetAsyncKeyState reads this state, and a thread
// takes it as its own key state when it first uses the window system.
//
// Each process that holds keys keeps them in a record of its own,
// <runtime>/keyboard/<pid>: the process's start time and the keys, replaced
// whole by rename and removed when it holds none (and at its exit). A
// record whose process has ended, or whose pid now belongs to another
// process, holds nothing: the keys of a program that died went up with it.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>

#include "user/published_windows.h"
#include "window_state.h"

namespace pxl::user {
namespace {

using Keys = std::bitset<256>;

struct OwnKeys {
  std::mutex lock;
  Keys held;
  std::string record;  // the path written, "" when none is
};
OwnKeys& Own() {
  static auto* own = new OwnKeys;
  return *own;
}

// The start time of a process (field 22 of its stat record), "" when it is
// not running.
std::string StartTime(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name (field 2) is in parentheses and may hold blanks.
  const std::size_t close = all.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream fields(all.substr(close + 1));
  std::string field;
  for (int n = 3; n <= 22 && fields >> field; ++n) {
    if (n == 22) return field;
  }
  return "";
}

// The keys of another process's record; none when its process is gone.
Keys ReadRecord(const std::string& path, long pid) {
  Keys keys;
  std::ifstream in(path);
  std::string word, start;
  if (!(in >> word >> start) || word != "start" || start != StartTime(pid)) return keys;
  if (!(in >> word) || word != "keys") return keys;
  for (int vk; in >> vk;) {
    if (vk > 0 && vk < 256) keys.set(static_cast<std::size_t>(vk));
  }
  return keys;
}

void RemoveOwnRecord() {
  OwnKeys& own = Own();
  std::lock_guard guard(own.lock);
  if (!own.record.empty()) unlink(own.record.c_str());
  own.record.clear();
}

// Writes this process's record (own.lock held): replaced whole, or removed
// when no key is held.
void WriteOwnRecord(OwnKeys& own) {
  if (own.held.none()) {
    if (!own.record.empty()) unlink(own.record.c_str());
    own.record.clear();
    return;
  }
  const std::string runtime = RuntimeDir();
  if (runtime.empty()) return;
  const std::string dir = runtime + "/keyboard";
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
  const std::string path = dir + "/" + std::to_string(getpid());
  const std::string temp = dir + "/." + std::to_string(getpid()) + ".new";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << "start " << StartTime(getpid()) << "\nkeys";
    for (int vk = 1; vk < 256; ++vk) {
      if (own.held.test(static_cast<std::size_t>(vk))) out << ' ' << vk;
    }
    out << "\n";
    if (!out) return;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return;
  }
  if (own.record.empty()) {
    static const bool registered = (std::atexit(RemoveOwnRecord), true);
    (void)registered;
  }
  own.record = path;
}

// Every key down on the desktop: this process's and those of the records
// of the other live processes.
Keys DesktopKeys() {
  Keys keys;
  {
    OwnKeys& own = Own();
    std::lock_guard guard(own.lock);
    keys = own.held;
  }
  const std::string runtime = ExistingRuntimeDir();
  if (runtime.empty()) return keys;
  const std::string dir = runtime + "/keyboard";
  DIR* d = opendir(dir.c_str());
  if (!d) return keys;
  const long self = static_cast<long>(getpid());
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (e->d_name[0] == '.' || pid <= 0 || *end != '\0' || pid == self) continue;
    keys |= ReadRecord(dir + "/" + e->d_name, pid);
  }
  closedir(d);
  return keys;
}

}  // namespace

void TakeDesktopKeys(BYTE (&keys)[256]) {
  const Keys down = DesktopKeys();
  for (std::size_t vk = 0; vk < 256; ++vk) keys[vk] = down.test(vk) ? 1 : 0;
}

void HoldKey(int virtual_key, bool held) {
  if (virtual_key <= 0 || virtual_key >= 256) return;
  CurrentQueue()->keys[virtual_key] = held ? 1 : 0;
  OwnKeys& own = Own();
  std::lock_guard guard(own.lock);
  if (own.held.test(static_cast<std::size_t>(virtual_key)) == held) return;
  own.held.set(static_cast<std::size_t>(virtual_key), held);
  WriteOwnRecord(own);
}

}  // namespace pxl::user

SHORT GetAsyncKeyState(int virtualKey) {
  if (virtualKey <= 0 || virtualKey >= 256) return 0;
  return pxl::user::DesktopKeys().test(static_cast<std::size_t>(virtualKey)) ? static_cast<SHORT>(0x8000) : 0;
}
