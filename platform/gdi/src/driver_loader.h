// Driver libraries shared by the DCs that use them: loaded and enabled at
// the first DC, disabled and unloaded after the last.
#pragma once

#include <string>

#include "win/ddi.h"

namespace gdi::detail {

struct Driver {
  std::u16string path;
  HMODULE library = nullptr;
  ULONG version = 0;          // the driver's iDriverVersion
  PFN table[INDEX_LAST] = {};  // by function index; null where not given
  PFN_DrvDisableDriver disable = nullptr;
  std::size_t users = 0;

  template <typename Fn>
  Fn Get(ULONG index) const {
    return reinterpret_cast<Fn>(table[index]);
  }
};

// The enabled driver of that file, one more user; null with the last error.
Driver* AcquireDriver(const std::u16string& path);
void ReleaseDriver(Driver* driver);
std::size_t DriverCount();

}  // namespace gdi::detail
