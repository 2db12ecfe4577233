// Datagram sockets and addresses. Kind 1 is UDP over IPv4; kind 3 (IPX)
// exists as addresses only, since current kernels have no IPX sockets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "basekit/octet_buffer.h"
#include "basekit/result.h"

namespace NVrcSocket {
enum EKind : int32_t { eUdp = 1, eIpx = 3 };
enum ETransport : int32_t { eIp = 1, eIpxTransport = 2 };
enum EOption : int32_t { eBroadcast = 1, eReceiveBuffer = 2 };
}  // namespace NVrcSocket

class IVrcAddress {
 public:
  virtual void release() = 0;
  // IP: dotted IPv4 ("127.0.0.1"); IPX: "NNNNNNNN:HHHHHHHHHHHH".
  virtual NVrcResult::ECode get_text(CVrsOctetBuffer** out) const = 0;
  // 1 IP, 2 IPX.
  virtual int get_transport() const = 0;
  virtual uint16_t get_port() const = 0;
  // Same transport, host and port.
  virtual bool equals(const IVrcAddress* other) const = 0;
  virtual NVrcResult::ECode clone(IVrcAddress** out) const = 0;
  // Same transport and host, whatever the port.
  virtual bool equals_host(const IVrcAddress* other) const = 0;
  // The limited broadcast 255.255.255.255 or the broadcast address of one
  // of this host's interfaces.
  virtual bool is_broadcast() const = 0;

 protected:
  ~IVrcAddress() = default;
};

class IVrcSocketAddress {
 public:
  virtual void release() = 0;
  virtual NVrcResult::ECode make_address(IVrcAddress** out) const = 0;

 protected:
  ~IVrcSocketAddress() = default;
};

class IVrcSocket {
 public:
  virtual void release() = 0;
  virtual NVrcResult::ECode send_to(const void* bytes, size_t n, const IVrcSocketAddress* to) = 0;
  // Waits at most ms milliseconds (negative: no limit) for one datagram;
  // -203 when none came. A datagram longer than size is cut to size.
  virtual NVrcResult::ECode receive_from(void* buffer, size_t size, int ms, size_t* length,
                                         IVrcSocketAddress** sender) = 0;
  // The local address. A socket bound to the any-address reports the
  // address of this host's first non-loopback interface (127.0.0.1 when it
  // has none) rather than 0.0.0.0.
  virtual NVrcResult::ECode get_local_address(IVrcSocketAddress** out) = 0;
  // Option 1: allow broadcasts (value non-zero). Option 2: the receive
  // buffer in bytes, so that bursts wait in the kernel (beyond the system's
  // limit where the process may).
  virtual NVrcResult::ECode set_option(int option, int value) = 0;
  // The local address as a peer at that address would see it: the host's
  // address on the route to the peer, with this socket's port.
  virtual NVrcResult::ECode get_local_address_toward(const IVrcAddress* peer, IVrcSocketAddress** out) = 0;
  // Reads an option back as the system holds it. Option 1: 1 when
  // broadcasts are allowed, else 0. Option 2: the receive buffer in bytes as
  // set_option asks for it, i.e. what the kernel granted (Linux keeps twice
  // the asked size for its own bookkeeping; that half is not counted).
  virtual NVrcResult::ECode get_option(int option, int* value) const = 0;

 protected:
  ~IVrcSocket() = default;
};

extern "C" {
// Ordinal 2.
NVrcResult::ECode vrc_create_socket_address(const IVrcAddress* address, IVrcSocketAddress** out);
// Ordinal 3: a socket not bound to a port (the system binds it at the first send).
NVrcResult::ECode vrc_create_socket(int kind, IVrcSocket** out);
// Ordinal 4: a socket bound to this local port on every interface (port 0:
// a port the system chooses). -201 when the port is in use.
NVrcResult::ECode vrc_create_bound_socket(int kind, uint16_t port, IVrcSocket** out);

// An IP address from dotted text and a port; -2 for bad text.
NVrcResult::ECode vrc_create_ip_address(const char* dotted, uint16_t port, IVrcAddress** out);
// An IPX address from "NNNNNNNN:HHHHHHHHHHHH" and a socket number; -2 for bad text.
NVrcResult::ECode vrc_create_ipx_address(const char* text, uint16_t socket, IVrcAddress** out);

// Where a datagram sent to a broadcast address goes, as a comma-separated
// list of loopback IPv4 addresses ("127.0.0.2,127.0.0.3"): each gets a copy
// at the destination port. NULL or "" sends real broadcasts. Read from the
// environment variable PXL_SOCKKIT_BROADCAST until first set. -2 for a list
// with an address outside 127.0.0.0/8.
NVrcResult::ECode vrc_set_broadcast_addresses(const char* list);
}
