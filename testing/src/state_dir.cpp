/*
 * ScopedStateDir creates a fresh temporary directory and points PXL_STATE_DIR at it for the
 * object's lifetime. Its destructor removes the directory and restores the earlier value of the
 * variable, or unsets it if there was none. SourceDir and BinaryDir read like-named variables,
 * falling back to build-time macros or ".".
 */
#include "testing/state_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace pxltest {

ScopedStateDir::ScopedStateDir() {
  // The earlier value is saved before being overwritten so the destructor can put it back.
  if (const char* prev = std::getenv("PXL_STATE_DIR")) {
    had_previous_ = true;
    previous_ = prev;
  }
  std::string tmpl = (std::filesystem::temp_directory_path() / "pxlstate-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, which is why it gets the string's own buffer.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  ::setenv("PXL_STATE_DIR", path_.c_str(), 1);
}

ScopedStateDir::~ScopedStateDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
  if (had_previous_) {
    ::setenv("PXL_STATE_DIR", previous_.c_str(), 1);
  } else {
    ::unsetenv("PXL_STATE_DIR");
  }
}

namespace {
std::string EnvOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  // A variable that is set but empty counts as unset.
  return (v && *v) ? v : fallback;
}
}  // namespace

#ifndef PXL_SOURCE_DIR
// Used only when the build defines no source directory.
#define PXL_SOURCE_DIR "."
#endif
#ifndef PXL_BINARY_DIR
#define PXL_BINARY_DIR "."
#endif
std::string SourceDir() { return EnvOr("PXL_SOURCE_DIR", PXL_SOURCE_DIR); }
std::string BinaryDir() { return EnvOr("PXL_BINARY_DIR", PXL_BINARY_DIR); }

}  // namespace pxltest
