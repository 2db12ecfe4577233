// Port names to addresses by the port's prefix (see the header).
#include "prtaddr32/prtaddr32.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {
// True only when s begins with prefix, because rfind starting at position 0 can match nowhere but
// the start.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Copies the address with its ending NUL into out, which holds 32 bytes, so 31 characters is the
// most that fits; an empty or longer address gives -1, so "NDS_" alone fails.
int32_t Answer(const std::string& address, char out[32], int32_t kind) {
  if (address.empty() || address.size() > 31) return -1;
  std::memcpy(out, address.c_str(), address.size() + 1);
  return kind;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t GetAddressFromPort(const char* port, char out[32]) {
  if (!port || !out) return -1;
  // Clearing out first means every failure after this point leaves an empty string.
  out[0] = 0;
  std::string p(port);
  std::string upper;
  for (char c : p) upper += char(std::toupper(static_cast<unsigned char>(c)));
  if (StartsWith(upper, "IP_")) {
    std::string a = p.substr(3);
    return prtaddr::IsDottedIPv4(a) ? Answer(a, out, 0) : -1;
  }
  if (StartsWith(upper, "IPX_")) {
    std::string a = p.substr(4);
    // Lower-casing before the check and the copy turns "IPX_0000000A:..." into "0000000a:...".
    for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
    return prtaddr::IsIpxAddress(a) ? Answer(a, out, 1) : -1;
  }
  if (StartsWith(upper, "NDS_")) return Answer(p.substr(4), out, 3);
  // Local ports answer 4 without writing an address, so out stays empty.
  if (StartsWith(upper, "LPT") || StartsWith(upper, "COM") || upper == "FILE:" || upper == "NUL:") return 4;
  return -1;
}
