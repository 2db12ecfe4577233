/*
 * Implements the sockkit address and socket interfaces over POSIX UDP sockets on IPv4. CAddress
 * holds either an IPv4 host or an IPX network and node, each with a port.
 * vrc_create_socket_address turns an IP CAddress into a CSocketAddress that wraps a sockaddr_in;
 * send_to takes that form, receive_from reports senders in it, and make_address turns it back into
 * a CAddress. A process-wide broadcast list, guarded by a mutex, is read from the environment at
 * first use or set by vrc_set_broadcast_addresses. When a socket has broadcasts on, send_to uses
 * the list to send copies to loopback addresses in place of a real broadcast.
 */
#include "sockkit/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "basekit/memory.h"

using NVrcResult::ECode;

namespace {

// One address of either transport. IP keeps the IPv4 address in network
// order; IPX the 4-byte network and the 6-byte node.
class CAddress final : public IVrcAddress {
 public:
  // Selects which fields hold the host: ip for IP, network and node for IPX. The fields of the
  // other transport stay zero.
  int transport = NVrcSocket::eIp;
  uint32_t ip = 0;
  uint8_t network[4] = {};
  uint8_t node[6] = {};
  // Host byte order; it is converted with htons and ntohs only where a sockaddr_in is built or
  // read.
  uint16_t port = 0;

  void release() override { delete this; }

  ECode get_text(CVrsOctetBuffer** out) const override {
    if (out == nullptr) return NVrcResult::eBadArgument;
    *out = nullptr;
    // 32 bytes holds the 21-character IPX form and the longest dotted IPv4 text, each with its
    // terminator.
    char text[32];
    if (transport == NVrcSocket::eIp) {
      in_addr a{};
      a.s_addr = ip;
      ::inet_ntop(AF_INET, &a, text, sizeof text);
    } else {
      std::snprintf(text, sizeof text, "%02X%02X%02X%02X:%02X%02X%02X%02X%02X%02X", network[0], network[1],
                    network[2], network[3], node[0], node[1], node[2], node[3], node[4], node[5]);
    }
    ECode err = NVrcResult::eOk;
    // create reports its failure through err and returns null, so err is what the caller gets.
    CVrsOctetBuffer* b = CVrsOctetBuffer::create(&err);
    if (b == nullptr) return err;
    err = b->set_text(text);
    if (err != NVrcResult::eOk) {
      // The buffer is released on a failed set_text, so *out stays null and nothing leaks.
      b->release();
      return err;
    }
    *out = b;
    return NVrcResult::eOk;
  }

  int get_transport() const override { return transport; }
  uint16_t get_port() const override { return port; }

  bool equals_host(const IVrcAddress* other) const override {
    // An address from another implementation is neither null nor read as a CAddress; it simply
    // compares unequal.
    auto* o = dynamic_cast<const CAddress*>(other);
    if (o == nullptr || o->transport != transport) return false;
    if (transport == NVrcSocket::eIp) return o->ip == ip;
    // IPX compares all ten network and node bytes; the port is ignored here, as for IP.
    return std::memcmp(o->network, network, 4) == 0 && std::memcmp(o->node, node, 6) == 0;
  }

  bool equals(const IVrcAddress* other) const override {
    // equals_host fails first for a null or foreign address, so get_port is only called on a
    // checked CAddress.
    return equals_host(other) && other->get_port() == port;
  }

  ECode clone(IVrcAddress** out) const override {
    if (out == nullptr) return NVrcResult::eBadArgument;
    // Copy-constructs every field, port and transport included.
    CAddress* c = vrc::create<CAddress>(*this);
    *out = c;
    return c != nullptr ? NVrcResult::eOk : NVrcResult::eOutOfMemory;
  }

  bool is_broadcast() const override;
};

class CSocketAddress final : public IVrcSocketAddress {
 public:
  // Address and port in network order, as the kernel uses them; filled by
  // vrc_create_socket_address, recvfrom or getsockname.
  sockaddr_in sa{};

  void release() override { delete this; }

  // The result is always an IP address, because a CSocketAddress only ever holds IPv4.
  ECode make_address(IVrcAddress** out) const override {
    if (out == nullptr) return NVrcResult::eBadArgument;
    CAddress* a = vrc::create<CAddress>();
    *out = a;
    if (a == nullptr) return NVrcResult::eOutOfMemory;
    a->ip = sa.sin_addr.s_addr;
    a->port = ntohs(sa.sin_port);
    return NVrcResult::eOk;
  }
};

ECode make_socket_address(const sockaddr_in& sa, IVrcSocketAddress** out) {
  // The caller supplies a non-null out; on allocation failure *out is set to the null s before
  // returning.
  CSocketAddress* s = vrc::create<CSocketAddress>();
  *out = s;
  if (s == nullptr) return NVrcResult::eOutOfMemory;
  s->sa = sa;
  return NVrcResult::eOk;
}

// Broadcast fan-out list: loopback addresses in network order.
struct BroadcastList {
  std::mutex mutex;
  // Once true, the environment variable is never read again, whether broadcast_fanout or
  // vrc_set_broadcast_addresses set it.
  bool configured = false;
  std::vector<uint32_t> addresses;
};

BroadcastList& broadcast_list() {
  // A function-local static is built once on first call, with thread-safe initialisation.
  static BroadcastList list;
  return list;
}

ECode parse_broadcast_list(const char* text, std::vector<uint32_t>& out) {
  out.clear();
  if (text == nullptr) return NVrcResult::eOk;
  std::string all(text);
  size_t from = 0;
  while (from < all.size()) {
    size_t comma = all.find(',', from);
    // For the last piece the length is npos, meaning up to the end of the text.
    std::string one = all.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    from = comma == std::string::npos ? all.size() : comma + 1;
    if (one.empty()) continue;
    in_addr a{};
    if (::inet_pton(AF_INET, one.c_str(), &a) != 1) return NVrcResult::eBadArgument;
    if ((ntohl(a.s_addr) >> 24) != 127) return NVrcResult::eBadArgument;
    out.push_back(a.s_addr);
  }
  return NVrcResult::eOk;
}

// The fan-out addresses; empty when broadcasts go out for real.
std::vector<uint32_t> broadcast_fanout() {
  // Configures lazily under the lock, then returns a copy, so callers iterate without holding the
  // mutex.
  BroadcastList& list = broadcast_list();
  std::lock_guard<std::mutex> lock(list.mutex);
  if (!list.configured) {
    list.configured = true;
    // A malformed environment value counts as unset, giving real broadcasts. It stays marked
    // configured, so it is not parsed again.
    if (parse_broadcast_list(std::getenv("PXL_SOCKKIT_BROADCAST"), list.addresses) != NVrcResult::eOk) {
      list.addresses.clear();
    }
  }
  return list.addresses;
}

bool CAddress::is_broadcast() const {
  if (transport != NVrcSocket::eIp) return false;
  // INADDR_BROADCAST is all ones, identical in either byte order, so comparing it with the
  // network-order ip is exact.
  if (ip == INADDR_BROADCAST) return true;
  ifaddrs* all = nullptr;
  // The interfaces are listed again on every call; if they cannot be listed, the address is not
  // treated as a broadcast.
  if (::getifaddrs(&all) != 0) return false;
  bool found = false;
  for (ifaddrs* i = all; i != nullptr && !found; i = i->ifa_next) {
    if ((i->ifa_flags & IFF_BROADCAST) == 0 || i->ifa_broadaddr == nullptr ||
        i->ifa_broadaddr->sa_family != AF_INET) {
      continue;
    }
    found = reinterpret_cast<const sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr == ip;
  }
  ::freeifaddrs(all);
  return found;
}

// The address of the first interface that is up and not loopback.
uint32_t host_address() {
  // Network-order loopback: the result when listing fails or no interface is up, IPv4 and
  // non-loopback.
  uint32_t found = htonl(INADDR_LOOPBACK);
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return found;
  for (ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
    // Some interfaces have no address at all, so ifa_addr is checked before its family is read.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
    found = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
    break;
  }
  ::freeifaddrs(all);
  return found;
}

// Owns one UDP descriptor and closes it on release. broadcast_ mirrors SO_BROADCAST; it drives the
// fan-out decision and get_option.
class CSocket final : public IVrcSocket {
 public:
  explicit CSocket(int fd) : fd_(fd) {}
  ~CSocket() { ::close(fd_); }

  void release() override { delete this; }

  ECode send_to(const void* bytes, size_t n, const IVrcSocketAddress* to) override {
    auto* dest = dynamic_cast<const CSocketAddress*>(to);
    if (dest == nullptr || (bytes == nullptr && n != 0)) return NVrcResult::eBadArgument;
    // broadcast_ is tested first, so the interface scan runs only on sockets with broadcasts
    // enabled.
    if (broadcast_ && is_broadcast_destination(dest->sa)) {
      std::vector<uint32_t> fanout = broadcast_fanout();
      if (!fanout.empty()) {
        // Each copy keeps the original destination port. The first failed copy ends the loop, and
        // copies already sent stay sent.
        for (uint32_t a : fanout) {
          sockaddr_in sa = dest->sa;
          sa.sin_addr.s_addr = a;
          ECode rc = send_one(bytes, n, sa);
          if (rc != NVrcResult::eOk) return rc;
        }
        return NVrcResult::eOk;
      }
    }
    return send_one(bytes, n, dest->sa);
  }

  ECode receive_from(void* buffer, size_t size, int ms, size_t* length, IVrcSocketAddress** sender) override {
    if (buffer == nullptr || length == nullptr) return NVrcResult::eBadArgument;
    *length = 0;
    if (sender != nullptr) *sender = nullptr;
    // The deadline is fixed once, so a retry after EINTR or an empty read waits only for the time
    // left. A negative ms leaves it unused.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    for (;;) {
      int wait = -1;
      if (ms >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // With ms = 100 and 40 ms already gone, poll waits 60. Past the deadline it polls with 0,
        // checking once and then timing out.
        wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
      }
      pollfd p{fd_, POLLIN, 0};
      int r = ::poll(&p, 1, wait);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return NVrcResult::eReceiveFailed;
      if (r == 0) return NVrcResult::eTimeout;
      sockaddr_in from{};
      socklen_t from_len = sizeof from;
      // MSG_DONTWAIT: should the datagram poll saw be gone, recvfrom returns EAGAIN and the loop
      // polls again rather than blocking past the deadline. A datagram longer than size fills the
      // buffer and got counts only the bytes copied.
      ssize_t got = ::recvfrom(fd_, buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &from_len);
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        // An ICMP port-unreachable from an earlier send: not a datagram.
        if (errno == ECONNREFUSED) continue;
        return NVrcResult::eReceiveFailed;
      }
      *length = static_cast<size_t>(got);
      if (sender != nullptr) {
        ECode rc = make_socket_address(from, sender);
        // The datagram is already consumed; its bytes and *length stay set even though an error is
        // returned.
        if (rc != NVrcResult::eOk) return rc;
      }
      return NVrcResult::eOk;
    }
  }

  ECode get_local_address(IVrcSocketAddress** out) override {
    if (out == nullptr) return NVrcResult::eBadArgument;
    *out = nullptr;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return NVrcResult::eSocketFailed;
    // A socket bound to the any-address reports host_address() in its place, keeping its own port.
    if (sa.sin_addr.s_addr == htonl(INADDR_ANY)) sa.sin_addr.s_addr = host_address();
    return make_socket_address(sa, out);
  }

  ECode set_option(int option, int value) override {
    if (option == NVrcSocket::eReceiveBuffer) {
      if (value <= 0) return NVrcResult::eBadArgument;
      // SO_RCVBUFFORCE may exceed the system maximum but needs privilege. When refused, SO_RCVBUF
      // asks again within the kernel's cap.
      if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &value, sizeof value) == 0) return NVrcResult::eOk;
      return ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &value, sizeof value) == 0 ? NVrcResult::eOk
                                                                                 : NVrcResult::eSocketFailed;
    }
    if (option != NVrcSocket::eBroadcast) return NVrcResult::eNotSupported;
    int on = value != 0 ? 1 : 0;
    if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return NVrcResult::eSocketFailed;
    // broadcast_ changes only after the kernel accepts the option, so it always matches the
    // socket's real state.
    broadcast_ = on != 0;
    return NVrcResult::eOk;
  }

  ECode get_option(int option, int* value) const override {
    if (value == nullptr) return NVrcResult::eBadArgument;
    if (option == NVrcSocket::eBroadcast) {
      *value = broadcast_ ? 1 : 0;
      return NVrcResult::eOk;
    }
    if (option != NVrcSocket::eReceiveBuffer) return NVrcResult::eNotSupported;
    int held = 0;
    socklen_t len = sizeof held;
    if (::getsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &held, &len) != 0) return NVrcResult::eSocketFailed;
    *value = held / 2;
    return NVrcResult::eOk;
  }

  ECode get_local_address_toward(const IVrcAddress* peer, IVrcSocketAddress** out) override {
    if (out == nullptr || peer == nullptr) return NVrcResult::eBadArgument;
    *out = nullptr;
    auto* p = dynamic_cast<const CAddress*>(peer);
    if (p == nullptr || p->transport != NVrcSocket::eIp) return NVrcResult::eBadArgument;
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return NVrcResult::eSocketFailed;
    // A socket bound to a specific address already reports the right host, so only the any-address
    // needs a route lookup.
    if (sa.sin_addr.s_addr == htonl(INADDR_ANY)) {
      // A connected scratch socket learns the source address the route to
      // the peer uses; connecting a datagram socket sends nothing.
      int scratch = ::socket(AF_INET, SOCK_DGRAM, 0);
      if (scratch < 0) return NVrcResult::eSocketFailed;
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = p->ip;
      // Only the route matters here: the scratch socket's address is taken, never the port used to
      // connect.
      to.sin_port = htons(p->port != 0 ? p->port : 9);
      sockaddr_in via{};
      socklen_t via_len = sizeof via;
      bool ok = ::connect(scratch, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                ::getsockname(scratch, reinterpret_cast<sockaddr*>(&via), &via_len) == 0;
      ::close(scratch);
      // connect fails when, for example, there is no route to the peer.
      if (!ok) return NVrcResult::eBadAddress;
      // Only the host is taken from the scratch socket; sa keeps this socket's own port.
      sa.sin_addr = via.sin_addr;
    }
    return make_socket_address(sa, out);
  }

 private:
  static bool is_broadcast_destination(const sockaddr_in& sa) {
    CAddress a;
    // A temporary IP CAddress lets the destination check reuse is_broadcast's interface scan.
    a.ip = sa.sin_addr.s_addr;
    return a.is_broadcast();
  }

  ECode send_one(const void* bytes, size_t n, const sockaddr_in& to) {
    for (;;) {
      // The loop ends only on success or on an error other than EINTR and ECONNREFUSED.
      ssize_t sent = ::sendto(fd_, bytes, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
      if (sent >= 0) return NVrcResult::eOk;
      if (errno == EINTR) continue;
      // A port-unreachable left over from an earlier datagram.
      if (errno == ECONNREFUSED) continue;
      return NVrcResult::eSendFailed;
    }
  }

  // Owned descriptor, always valid, because wrap_socket is only given descriptors that opened; the
  // destructor closes it.
  int fd_;
  bool broadcast_ = false;
};

ECode open_socket(int kind, int* fd) {
  // IPX is a known kind with no socket, so it gets eNotSupported rather than eBadArgument.
  if (kind == NVrcSocket::eIpx) return NVrcResult::eNotSupported;
  if (kind != NVrcSocket::eUdp) return NVrcResult::eBadArgument;
  *fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  return *fd < 0 ? NVrcResult::eSocketFailed : NVrcResult::eOk;
}

// Takes ownership of fd: it is closed when allocation fails, so neither outcome leaks it.
ECode wrap_socket(int fd, IVrcSocket** out) {
  CSocket* s = vrc::create<CSocket>(fd);
  if (s == nullptr) {
    ::close(fd);
    *out = nullptr;
    return NVrcResult::eOutOfMemory;
  }
  *out = s;
  return NVrcResult::eOk;
}

// Accepts either case; -1 marks a non-hex character.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

extern "C" {

ECode vrc_create_socket_address(const IVrcAddress* address, IVrcSocketAddress** out) {
  if (out == nullptr) return NVrcResult::eBadArgument;
  *out = nullptr;
  auto* a = dynamic_cast<const CAddress*>(address);
  // Foreign implementations are bad arguments; IPX addresses are valid but cannot be sent to.
  if (a == nullptr) return NVrcResult::eBadArgument;
  if (a->transport != NVrcSocket::eIp) return NVrcResult::eNotSupported;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = a->ip;
  sa.sin_port = htons(a->port);
  return make_socket_address(sa, out);
}

ECode vrc_create_socket(int kind, IVrcSocket** out) {
  if (out == nullptr) return NVrcResult::eBadArgument;
  *out = nullptr;
  int fd = -1;
  ECode rc = open_socket(kind, &fd);
  if (rc != NVrcResult::eOk) return rc;
  return wrap_socket(fd, out);
}

ECode vrc_create_bound_socket(int kind, uint16_t port, IVrcSocket** out) {
  if (out == nullptr) return NVrcResult::eBadArgument;
  *out = nullptr;
  int fd = -1;
  ECode rc = open_socket(kind, &fd);
  if (rc != NVrcResult::eOk) return rc;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  sa.sin_port = htons(port);
  // errno is saved before close, which may change it, so the in-use case still maps to
  // eAddressInUse.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    int e = errno;
    ::close(fd);
    return e == EADDRINUSE ? NVrcResult::eAddressInUse : NVrcResult::eSocketFailed;
  }
  return wrap_socket(fd, out);
}

ECode vrc_create_ip_address(const char* dotted, uint16_t port, IVrcAddress** out) {
  if (out == nullptr) return NVrcResult::eBadArgument;
  *out = nullptr;
  in_addr ip{};
  if (dotted == nullptr || ::inet_pton(AF_INET, dotted, &ip) != 1) return NVrcResult::eBadArgument;
  CAddress* a = vrc::create<CAddress>();
  if (a == nullptr) return NVrcResult::eOutOfMemory;
  a->ip = ip.s_addr;
  a->port = port;
  *out = a;
  return NVrcResult::eOk;
}

ECode vrc_create_ipx_address(const char* text, uint16_t socket, IVrcAddress** out) {
  if (out == nullptr) return NVrcResult::eBadArgument;
  *out = nullptr;
  // 21 characters: 8 hex digits, the colon at index 8, then 12 hex digits.
  if (text == nullptr || std::strlen(text) != 21 || text[8] != ':') return NVrcResult::eBadArgument;
  uint8_t bytes[10];
  for (int i = 0, at = 0; i < 10; ++i) {
    // The colon is skipped when at reaches 8: bytes 0 to 3 come from text[0..7], bytes 4 to 9 from
    // text[9..20].
    if (at == 8) ++at;
    int hi = hex_digit(text[at]), lo = hex_digit(text[at + 1]);
    if (hi < 0 || lo < 0) return NVrcResult::eBadArgument;
    // For example "1F" gives 1 * 16 + 15 = 31.
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    at += 2;
  }
  CAddress* a = vrc::create<CAddress>();
  if (a == nullptr) return NVrcResult::eOutOfMemory;
  a->transport = NVrcSocket::eIpxTransport;
  std::memcpy(a->network, bytes, 4);
  std::memcpy(a->node, bytes + 4, 6);
  // The IPX socket number lives in the port field, so get_port and equals treat it as the port.
  a->port = socket;
  *out = a;
  return NVrcResult::eOk;
}

ECode vrc_set_broadcast_addresses(const char* list) {
  // The list is parsed before locking. A bad list returns early and leaves the stored list and
  // flag as they were. NULL and "" parse to an empty list, meaning real broadcasts.
  std::vector<uint32_t> parsed;
  ECode rc = parse_broadcast_list(list, parsed);
  if (rc != NVrcResult::eOk) return rc;
  BroadcastList& b = broadcast_list();
  std::lock_guard<std::mutex> lock(b.mutex);
  b.configured = true;
  b.addresses = std::move(parsed);
  return NVrcResult::eOk;
}

}  // extern "C"
