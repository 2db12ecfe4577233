// Printer ports to network addresses. "IP_a.b.c.d" is an IP port (0),
// "IPX_<8 hex>:<12 hex>" an IPX port (1), "NDS_<name>" a port of the third
// kind (3); "LPTn:", "COMn:", "FILE:" and other local ports give 4. Any other
// text, or an address that is not well formed, is a failure (-1).
#pragma once

#include <cstdint>

extern "C" {
// out holds 32 bytes.
int32_t GetAddressFromPort(const char* port, char out[32]);
}

#include <string_view>

namespace prtaddr {
// Four decimal numbers 0-255 joined by "." (leading zeros are decimal, never
// octal; at most three digits each).
inline bool IsDottedIPv4(std::string_view s) {
  int octets = 0;
  size_t i = 0;
  while (true) {
    size_t digits = 0;
    unsigned value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 4) value = value * 10 + unsigned(s[i++] - '0'), ++digits;
    if (digits == 0 || digits > 3 || value > 255) return false;
    if (++octets == 4) return i == s.size();
    if (i >= s.size() || s[i] != '.') return false;
    ++i;
  }
}
// 8 hexadecimal digits, ":", 12 hexadecimal digits.
inline bool IsIpxAddress(std::string_view s) {
  if (s.size() != 21 || s[8] != ':') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i == 8) continue;
    const char c = s[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}
}  // namespace prtaddr
