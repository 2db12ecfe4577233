// Test fixture support: each test gets its own state folder, removed after.
#pragma once

#include <string>

namespace pxltest {

// Creates a fresh temporary folder and points PXL_STATE_DIR at it for the
// lifetime of the object; restores the previous value and removes the folder
// (with everything in it) on destruction.
class ScopedStateDir {
 public:
  ScopedStateDir();
  ~ScopedStateDir();
  ScopedStateDir(const ScopedStateDir&) = delete;
  ScopedStateDir& operator=(const ScopedStateDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
  bool had_previous_ = false;
};

// The source tree (for data/ and fixtures) and the build tree (for built
// libraries and models), as the build passed them to the test.
std::string SourceDir();
std::string BinaryDir();

}  // namespace pxltest
