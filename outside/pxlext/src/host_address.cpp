// The stand-in answers the address named by PXL_HOST_IPV4, or 127.0.0.1; an
// address that does not read as dotted decimal gives no address (zeros).
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "kernel/ordinals.h"
#include "win/base.h"

namespace {

constexpr DWORD kRequestIPv4 = 257;

// Fills `address` (4 bytes, network order) for the request 257; answers 1
// when it did, 0 otherwise.
int GetHostAddress(BYTE* address, DWORD request) {
  if (address == nullptr || request != kRequestIPv4) return 0;
  const char* text = std::getenv("PXL_HOST_IPV4");
  if (text == nullptr || text[0] == '\0') text = "127.0.0.1";
  in_addr a{};
  if (inet_pton(AF_INET, text, &a) != 1) return 0;
  std::memcpy(address, &a.s_addr, 4);
  return 1;
}

}  // namespace

PXL_EXPORT const PXL_ORDINAL_ENTRY pxl_ordinals[] = {
    {1, "GetHostAddress", reinterpret_cast<void*>(&GetHostAddress)},
    {0, nullptr, nullptr},
};
