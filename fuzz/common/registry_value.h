// A registry value written as another program (or a hand-edited registry)
// leaves it: any type and any bytes, its key made when missing.
#pragma once

#include <cstdlib>
#include <string>

#include "win/winreg.h"

namespace fuzzcommon {

inline void SetRegistryValue(HKEY root, const char16_t* path, const char16_t* name, DWORD type,
                             const std::string& bytes) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) std::abort();
  const LONG set = RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                  static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  if (set != ERROR_SUCCESS) std::abort();
}

}  // namespace fuzzcommon
