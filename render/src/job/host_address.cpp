#include "job/host_address.h"

#include <cstring>

#include "job/outside_library.h"

namespace {

// Ordinal 1: (address buffer of 4 bytes, request 257); the result is not used.
using PFN_GETHOSTADDRESS = int (*)(BYTE* address, DWORD request);
constexpr WORD kOrdinalHostAddress = 1;
constexpr DWORD kRequestIPv4 = 257;

}  // namespace

void GetHostIPv4Address(BYTE address[4]) {
  std::memset(address, 0, 4);
  HMODULE lib = LoadOutsideLibrary(kHostAddressLibrary);
  if (lib == nullptr) return;
  auto fn = reinterpret_cast<PFN_GETHOSTADDRESS>(GetProcAddress(lib, MAKEINTRESOURCEA(kOrdinalHostAddress)));
  if (fn != nullptr) fn(address, kRequestIPv4);
  FreeLibrary(lib);
}
