// Installs the document-monitor client stand-in in the machine's registry as
// a setup program would: the key's default value names an installed file,
// "VtqApi" the library. For suites that link the registry stand-in.
#pragma once

#include <fstream>
#include <string>

#include "testing/docmon.h"
#include "win/winreg.h"

namespace pxltest::docmon {

inline constexpr char kKey[] = "SOFTWARE\\Ardel\\Linmarsh\\Client\\Wendle";

// Writes the key; an empty text leaves its value out.
inline bool Install(const std::string& library, const std::string& installedFile) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = true;
  auto set = [&](const char* name, const std::string& text) {
    if (text.empty()) return;
    ok = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1)) ==
             ERROR_SUCCESS &&
         ok;
  };
  set(nullptr, installedFile);
  set("VtqApi", library);
  RegCloseKey(key);
  return ok;
}

// The usual installation: an installed file in `folder` and the whole client
// (or the build named) by its absolute path.
inline bool InstallInto(const std::string& folder, const char* build = kWhole) {
  std::string installed = folder + "/wendle.ini";
  std::ofstream(installed) << "[Wendle]\n";
  return Install(LibraryPath(build), installed);
}

inline void Uninstall() { RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Ardel\\Linmarsh\\Client\\Wendle"); }

}  // namespace pxltest::docmon
