// The predefined keys: each root of the registry is a row of its own in the
// key table, with a fixed id.
#pragma once

#include <cstdint>

namespace pxl::sysdb {

struct RootInfo {
  std::uint32_t handle;  // the predefined HKEY value
  std::int64_t id;
  const char* name;
  bool machine;  // writable by administrators only
};

inline constexpr RootInfo kRoots[] = {
    {0x80000000u, 3, "HKEY_CLASSES_ROOT", true},
    {0x80000001u, 1, "HKEY_CURRENT_USER", false},
    {0x80000002u, 2, "HKEY_LOCAL_MACHINE", true},
    {0x80000003u, 4, "HKEY_USERS", true},
};

}  // namespace pxl::sysdb
