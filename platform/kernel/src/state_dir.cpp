/*
 * Picks the folder for persisted state from PXL_STATE_DIR, then XDG_STATE_HOME, then HOME, then a
 * fixed folder under /tmp, and drops trailing slashes. When the result is not already a directory,
 * it creates that folder and every missing parent, owner-only.
 */
#include "kernel/state_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace pxl {
namespace {
void MakeDirs(const std::string& path) {
  // Stops at each '/' and at the end, so "/a/b" tries "/a" and then "/a/b"; starting at 1 means a
  // leading slash never yields an empty path.
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      std::string part = path.substr(0, pos);
      // A part that already exists is passed over; any other failure ends the walk, and StateDir
      // still returns the path.
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
  }
}
}  // namespace

std::string StateDir() {
  std::string dir;
  if (const char* env = std::getenv("PXL_STATE_DIR"); env && *env) {
    dir = env;
  } else if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) {
    dir = std::string(xdg) + "/pxldriver";
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dir = std::string(home) + "/.local/state/pxldriver";
  } else {
    dir = "/tmp/pxldriver-state";
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // Asked for by every registry and spooler call: made only when missing.
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) MakeDirs(dir);
  return dir;
}
}  // namespace pxl
