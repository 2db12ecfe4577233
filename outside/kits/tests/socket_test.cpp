/*
 * Tests the sockkit socket and address layer on loopback. It covers UDP send and receive with
 * timeouts, local addresses of bound sockets, bind errors and unsupported transports, and parsing
 * and comparison of IP and IPX addresses. It also checks fan-out of a broadcast send to a
 * configured address list and option values as the kernel reports them. Helpers turn addresses
 * into text and fetch a socket's local address, optionally the one toward a peer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "sockkit/socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::string text_of(const IVrcAddress* a) {
  CVrsOctetBuffer* b = nullptr;
  EXPECT_EQ(a->get_text(&b), NVrcResult::eOk);
  std::string s = b->c_str();
  b->release();
  return s;
}

IVrcAddress* ip(const char* text, uint16_t port) {
  IVrcAddress* a = nullptr;
  EXPECT_EQ(vrc_create_ip_address(text, port, &a), NVrcResult::eOk);
  return a;
}

// With a peer, the result is the local address used to reach that peer, which differs from the
// bound one when bound to the any-address.
IVrcAddress* local_of(IVrcSocket* s, const IVrcAddress* toward = nullptr) {
  IVrcSocketAddress* sa = nullptr;
  NVrcResult::ECode rc = toward != nullptr ? s->get_local_address_toward(toward, &sa) : s->get_local_address(&sa);
  EXPECT_EQ(rc, NVrcResult::eOk);
  IVrcAddress* a = nullptr;
  EXPECT_EQ(sa->make_address(&a), NVrcResult::eOk);
  sa->release();
  return a;
}

TEST(Sockets, DatagramTravelsOnLoopbackAndAnEmptyWaitTimesOut) {
  IVrcSocket* server = nullptr;
  // Port 0 lets the system choose a free port, which is read back to address the datagram.
  ASSERT_EQ(vrc_create_bound_socket(NVrcSocket::eUdp, 0, &server), NVrcResult::eOk);
  IVrcAddress* bound = local_of(server);
  IVrcAddress* to = ip("127.0.0.1", bound->get_port());
  IVrcSocketAddress* dest = nullptr;
  ASSERT_EQ(vrc_create_socket_address(to, &dest), NVrcResult::eOk);

  IVrcSocket* client = nullptr;
  ASSERT_EQ(vrc_create_socket(NVrcSocket::eUdp, &client), NVrcResult::eOk);
  ASSERT_EQ(client->send_to("hello", 5, dest), NVrcResult::eOk);

  char buf[16];
  size_t len = 0;
  IVrcSocketAddress* from = nullptr;
  ASSERT_EQ(server->receive_from(buf, sizeof buf, 2000, &len, &from), NVrcResult::eOk);
  EXPECT_EQ(std::string(buf, len), "hello");
  IVrcAddress* sender = nullptr;
  ASSERT_EQ(from->make_address(&sender), NVrcResult::eOk);
  EXPECT_EQ(text_of(sender), "127.0.0.1");
  // The client was never bound, so its port is the one assigned at send_to and must match the
  // source port the server saw.
  IVrcAddress* client_local = local_of(client, sender);
  EXPECT_EQ(sender->get_port(), client_local->get_port());

  auto t0 = std::chrono::steady_clock::now();
  // Nothing more was sent, so a 50 ms wait must end in eTimeout. The 45 ms floor allows for clock
  // granularity while proving the call really waited.
  EXPECT_EQ(server->receive_from(buf, sizeof buf, 50, &len, nullptr), NVrcResult::eTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));

  client_local->release();
  sender->release();
  from->release();
  client->release();
  dest->release();
  to->release();
  bound->release();
  server->release();
}

TEST(Sockets, AnyAddressReportsARealLocalAddress) {
  IVrcSocket* s = nullptr;
  ASSERT_EQ(vrc_create_bound_socket(NVrcSocket::eUdp, 0, &s), NVrcResult::eOk);
  IVrcAddress* local = local_of(s);
  EXPECT_NE(text_of(local), "0.0.0.0");
  EXPECT_NE(local->get_port(), 0);
  IVrcAddress* peer = ip("127.0.0.1", 162);
  IVrcAddress* toward = local_of(s, peer);
  EXPECT_EQ(text_of(toward), "127.0.0.1") << "the address on the route to the peer";
  EXPECT_EQ(toward->get_port(), local->get_port());
  toward->release();
  peer->release();
  local->release();
  s->release();
}

TEST(Sockets, PortInUseAndIpxAreErrors) {
  IVrcSocket* a = nullptr;
  ASSERT_EQ(vrc_create_bound_socket(NVrcSocket::eUdp, 0, &a), NVrcResult::eOk);
  IVrcAddress* local = local_of(a);
  IVrcSocket* b = nullptr;
  // The port is already held by a, so the bind fails and b stays null. IPX is a known transport
  // that sockets reject, while 7 is no transport at all.
  EXPECT_EQ(vrc_create_bound_socket(NVrcSocket::eUdp, local->get_port(), &b), NVrcResult::eAddressInUse);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(vrc_create_socket(NVrcSocket::eIpx, &b), NVrcResult::eNotSupported);
  EXPECT_EQ(vrc_create_socket(7, &b), NVrcResult::eBadArgument);
  local->release();
  a->release();
}

TEST(Addresses, TextEqualityAndClone) {
  IVrcAddress* a = ip("192.168.1.10", 162);
  IVrcAddress* same_host = ip("192.168.1.10", 1024);
  IVrcAddress* copy = nullptr;
  ASSERT_EQ(a->clone(&copy), NVrcResult::eOk);
  EXPECT_TRUE(a->equals(copy));
  // equals compares host and port, and equals_host compares only the host, so port 1024 against
  // 162 fails the first and passes the second.
  EXPECT_FALSE(a->equals(same_host));
  EXPECT_TRUE(a->equals_host(same_host));
  EXPECT_EQ(text_of(a), "192.168.1.10");
  EXPECT_EQ(a->get_transport(), NVrcSocket::eIp);
  EXPECT_FALSE(a->is_broadcast());
  IVrcAddress* all = ip("255.255.255.255", 161);
  EXPECT_TRUE(all->is_broadcast());
  IVrcAddress* bad = nullptr;
  EXPECT_EQ(vrc_create_ip_address("1.2.3", 1, &bad), NVrcResult::eBadArgument);

  IVrcAddress* ipx = nullptr;
  // The IPX text is 8 hex digits, a colon, then 12 hex digits. It is accepted in lower case and
  // printed in upper case. The rejected forms have 11 node digits, a dash for the colon, and the
  // non-hex G.
  ASSERT_EQ(vrc_create_ipx_address("0000abcd:00001B2C3D4E", 0x4000, &ipx), NVrcResult::eOk);
  EXPECT_EQ(text_of(ipx), "0000ABCD:00001B2C3D4E");
  EXPECT_EQ(ipx->get_transport(), NVrcSocket::eIpxTransport);
  EXPECT_FALSE(ipx->equals(a));
  for (const char* wrong : {"0000ABCD:00001B2C3D4", "0000ABCD-00001B2C3D4E", "0000ABCD:00001B2C3D4G"}) {
    EXPECT_EQ(vrc_create_ipx_address(wrong, 1, &bad), NVrcResult::eBadArgument) << wrong;
  }
  ipx->release();
  all->release();
  copy->release();
  same_host->release();
  a->release();
}

TEST(Sockets, BroadcastFansOutToTheConfiguredLoopbackAddresses) {
  EXPECT_EQ(vrc_set_broadcast_addresses("127.0.0.2,10.0.0.1"), NVrcResult::eBadArgument);
  IVrcSocket* first = nullptr;
  ASSERT_EQ(vrc_create_bound_socket(NVrcSocket::eUdp, 0, &first), NVrcResult::eOk);
  IVrcAddress* local = local_of(first);
  uint16_t port = local->get_port();
  local->release();
  // The throwaway socket only found a free port; releasing it frees the port so both listeners can
  // bind to it.
  first->release();
  // Listeners on 127.0.0.2 and 127.0.0.3 at one port, standing in for hosts.
  ASSERT_EQ(vrc_set_broadcast_addresses("127.0.0.2,127.0.0.3"), NVrcResult::eOk);
  IVrcSocket* client = nullptr;
  ASSERT_EQ(vrc_create_socket(NVrcSocket::eUdp, &client), NVrcResult::eOk);
  ASSERT_EQ(client->set_option(NVrcSocket::eBroadcast, 1), NVrcResult::eOk);
  IVrcAddress* all = ip("255.255.255.255", port);
  IVrcSocketAddress* dest = nullptr;
  ASSERT_EQ(vrc_create_socket_address(all, &dest), NVrcResult::eOk);
  // The listeners are raw POSIX sockets, bound to their own loopback address.
  int fds[2];
  for (int i = 0; i < 2; ++i) {
    fds[i] = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(0x7F000002u + static_cast<uint32_t>(i));
    ASSERT_EQ(::bind(fds[i], reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  }
  ASSERT_EQ(client->send_to("who", 3, dest), NVrcResult::eOk);
  for (int fd : fds) {
    char buf[8];
    // Without the two-second timeout, a missing datagram would block recv and hang the test.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    EXPECT_EQ(::recv(fd, buf, sizeof buf, 0), 3);
    ::close(fd);
  }
  vrc_set_broadcast_addresses(nullptr);
  dest->release();
  all->release();
  client->release();
}

// What the options read back is what the kernel holds: a receive buffer is
// granted in full or up to the system's limit (beyond it only for a process
// that may override the limit).
TEST(Sockets, OptionsReadBackWhatTheSystemGranted) {
  IVrcSocket* s = nullptr;
  ASSERT_EQ(vrc_create_bound_socket(NVrcSocket::eUdp, 0, &s), NVrcResult::eOk);
  int value = -1;
  EXPECT_EQ(s->get_option(NVrcSocket::eReceiveBuffer, nullptr), NVrcResult::eBadArgument);
  EXPECT_EQ(s->get_option(99, &value), NVrcResult::eNotSupported);
  ASSERT_EQ(s->get_option(NVrcSocket::eBroadcast, &value), NVrcResult::eOk);
  EXPECT_EQ(value, 0);
  ASSERT_EQ(s->set_option(NVrcSocket::eBroadcast, 1), NVrcResult::eOk);
  ASSERT_EQ(s->get_option(NVrcSocket::eBroadcast, &value), NVrcResult::eOk);
  EXPECT_EQ(value, 1);

  ASSERT_EQ(s->set_option(NVrcSocket::eReceiveBuffer, 65536), NVrcResult::eOk);
  ASSERT_EQ(s->get_option(NVrcSocket::eReceiveBuffer, &value), NVrcResult::eOk);
  // Reading back exactly 65536 means get_option reports the size that was asked for, not the
  // doubled figure Linux returns from SO_RCVBUF.
  EXPECT_EQ(value, 65536);

  int limit = 0;
  std::ifstream("/proc/sys/net/core/rmem_max") >> limit;
  ASSERT_GT(limit, 0);
  // Twice the limit is asked unless the limit is 2^29 or more. A normal process is then granted
  // the limit, and one allowed to override it gets what it asked.
  const int asked = limit < (1 << 29) ? limit * 2 : limit;
  ASSERT_EQ(s->set_option(NVrcSocket::eReceiveBuffer, asked), NVrcResult::eOk);
  ASSERT_EQ(s->get_option(NVrcSocket::eReceiveBuffer, &value), NVrcResult::eOk);
  EXPECT_TRUE(value == asked || value == limit) << "asked " << asked << ", limit " << limit << ", granted " << value;
  s->release();
}

}  // namespace
