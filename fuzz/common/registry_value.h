// A registry value written as another program (or a hand-edited registry)
// leaves it: any type and any bytes, its key made when missing. False when
// the registry refuses it.
#pragma once

#include <string>

#include "win/winreg.h"

namespace fuzzcommon {

inline bool SetRegistryValue(HKEY root, const char16_t* path, const char16_t* name, DWORD type,
                             const std::string& bytes) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return false;
  const LONG set = RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                  static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
  return set == ERROR_SUCCESS;
}

}  // namespace fuzzcommon
