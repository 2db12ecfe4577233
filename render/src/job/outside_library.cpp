/*
 * Loads a library by file name from the folder of the module holding this code, then from ../lib
 * beside that folder, and only then by bare name, so the loader's own search comes last.
 */
#include "job/outside_library.h"

#include <dlfcn.h>

#include <string>

namespace {

std::u16string Utf16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

HMODULE LoadOutsideLibrary(const char* fileName) {
  const std::string name = fileName;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&LoadOutsideLibrary), &info) != 0 && info.dli_fname) {
    std::string folder = info.dli_fname;
    folder.erase(folder.find_last_of('/') + 1);
    for (const std::string& candidate : {folder + name, folder + "../lib/" + name}) {
      if (HMODULE lib = LoadLibraryW(Utf16(candidate).c_str())) return lib;
    }
  }
  return LoadLibraryW(Utf16(name).c_str());
}
