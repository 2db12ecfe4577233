/*
 * Builds the dotted row indexes of the printer's tables as text. A client row's index comes from
 * the listener's local address and port: the IP text is used as it stands, and IPX hexadecimal
 * text is turned into decimal bytes. A subscription row's index is built from a client id and a
 * dotted prefix.
 */
#include "client_index.h"

#include <algorithm>
#include <cstdio>

using NVrcResult::ECode;

namespace {

// 8 network digits, the ':' at position 8, then 12 node digits: 8 + 1 + 12 = 21.
constexpr size_t kIpxTextLength = 21;
constexpr size_t kIpxSeparator = 8;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// Splits the port into its high and low byte: 162 gives ".0.162", and 1000 gives ".3.232".
std::string port_suffix(uint16_t port) {
  char text[16];
  std::snprintf(text, sizeof text, ".%d.%d", port >> 8, port & 0xFF);
  return text;
}

// Each byte is read from two characters, so "0A" gives 10. The network bytes come from characters
// 0–7 and the node bytes from characters 9–20.
ECode ipx_index(const std::string& text, uint16_t socket, std::string* out) {
  if (text.size() != kIpxTextLength || text[kIpxSeparator] != ':') return NVrcResult::eBadArgument;
  std::string index = "5.12";
  auto bytes = [&](size_t from, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      int value = hex_digit(text[from + 2 * i]) * 16 + hex_digit(text[from + 2 * i + 1]);
      index += "." + std::to_string(value);
    }
  };
  bytes(0, 4);
  bytes(kIpxSeparator + 1, 6);
  *out = index + port_suffix(socket);
  return NVrcResult::eOk;
}

}  // namespace

ECode vrt_make_client_index(const IVrcAddress* local, std::string* out) {
  if (out == nullptr) return NVrcResult::eBadArgument;
  if (local == nullptr) return NVrcResult::eHandlerNotSet;
  CVrsOctetBuffer* buffer = nullptr;
  ECode rc = local->get_text(&buffer);
  if (rc != NVrcResult::eOk) return rc;
  // The text is copied out before the buffer is released, so nothing below touches the buffer.
  std::string text = buffer->c_str();
  buffer->release();
  // An index without an address ("1.6..0.162") names no listener.
  if (text.empty()) return NVrcResult::eHandlerNotSet;
  switch (local->get_transport()) {
    case NVrcSocket::eIp:
      *out = "1.6." + text + port_suffix(local->get_port());
      return NVrcResult::eOk;
    case NVrcSocket::eIpxTransport:
      return ipx_index(text, local->get_port(), out);
    default:
      return NVrcResult::eBadArgument;
  }
}

int vrt_prefix_length(const std::string& prefix) {
  return 1 + static_cast<int>(std::count(prefix.begin(), prefix.end(), '.'));
}

// Client id 7 with prefix "1.3.6.1.4.1.9" (6 dots, so length 7) gives "7.7.1.3.6.1.4.1.9".
std::string vrt_make_subscription_index(int client_id, const std::string& prefix) {
  return std::to_string(client_id) + "." + std::to_string(vrt_prefix_length(prefix)) + "." + prefix;
}
