#include "job/host_address.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "kernel/module.h"

namespace {

// Ordinal 1: (address buffer of 4 bytes, request 257); the result is not used.
using PFN_GETHOSTADDRESS = int (*)(BYTE* address, DWORD request);
constexpr WORD kOrdinalHostAddress = 1;
constexpr DWORD kRequestIPv4 = 257;
constexpr char kLibrary[] = "libpxlext.so";

std::u16string Utf16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The outside library sits beside the driver (or in the library folder
// beside the program folder), as the system's libraries do.
HMODULE LoadOutsideLibrary() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&GetHostIPv4Address), &info) != 0 && info.dli_fname) {
    std::string folder = info.dli_fname;
    folder.erase(folder.find_last_of('/') + 1);
    for (const std::string& candidate : {folder + kLibrary, folder + "../lib/" + kLibrary}) {
      if (HMODULE lib = LoadLibraryW(Utf16(candidate).c_str())) return lib;
    }
  }
  return LoadLibraryW(Utf16(kLibrary).c_str());
}

}  // namespace

void GetHostIPv4Address(BYTE address[4]) {
  std::memset(address, 0, 4);
  HMODULE lib = LoadOutsideLibrary();
  if (lib == nullptr) return;
  auto fn = reinterpret_cast<PFN_GETHOSTADDRESS>(GetProcAddress(lib, MAKEINTRESOURCEA(kOrdinalHostAddress)));
  if (fn != nullptr) fn(address, kRequestIPv4);
  FreeLibrary(lib);
}
