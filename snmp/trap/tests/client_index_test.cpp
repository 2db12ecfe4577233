/*
 * Tests the row indexes a listener's address and port become, and the subscription index built
 * from a client id and a prefix. Both the IP and IPX text forms are covered, as are malformed
 * text, an unknown transport and a missing address. A fake address supplies forms a real address
 * never makes.
 */
#include <gtest/gtest.h>

#include <string>

#include "client_index.h"
#include "sockkit/socket.h"

namespace {

using NVrcResult::ECode;

// An address as a socket library may report it, including forms the real
// one never makes (no text at all, an unknown transport).
class FakeAddress final : public IVrcAddress {
 public:
  // The fake keeps the text pointer without copying it, so the text must outlive the fake.
  FakeAddress(const char* text, int transport, uint16_t port) : text_(text), transport_(transport), port_(port) {}
  void release() override {}
  ECode get_text(CVrsOctetBuffer** out) const override {
    *out = CVrsOctetBuffer::create();
    return (*out)->set_text(text_);
  }
  int get_transport() const override { return transport_; }
  uint16_t get_port() const override { return port_; }
  bool equals(const IVrcAddress*) const override { return false; }
  ECode clone(IVrcAddress**) const override { return NVrcResult::eNotSupported; }
  bool equals_host(const IVrcAddress*) const override { return false; }
  bool is_broadcast() const override { return false; }

 private:
  const char* text_;
  int transport_;
  uint16_t port_;
};

// In each accepted index, the second number counts the bytes that follow. For IP that is four
// address bytes plus two port bytes: port 1024 is 4*256+0, giving "4.0".
TEST(ClientIndex, FromTheListenersAddressAndPort) {
  struct Case {
    const char* text;
    int transport;
    uint16_t port;
    ECode rc;
    const char* index;
  };
  // IPX text is read as hex pairs. "0000ABCD" gives 0.0.171.205. In "ABCZ", "CZ" reads as C0,
  // which is 192, and "4G" reads as 64. A node one digit short, a missing colon, or a colon in the
  // wrong place is refused.
  const Case cases[] = {
      {"192.168.1.10", NVrcSocket::eIp, 162, NVrcResult::eOk, "1.6.192.168.1.10.0.162"},
      {"192.168.1.10", NVrcSocket::eIp, 1024, NVrcResult::eOk, "1.6.192.168.1.10.4.0"},
      {"127.0.0.1", NVrcSocket::eIp, 65535, NVrcResult::eOk, "1.6.127.0.0.1.255.255"},
      {"0000ABCD:00001B2C3D4E", NVrcSocket::eIpxTransport, 0x4000, NVrcResult::eOk,
       "5.12.0.0.171.205.0.0.27.44.61.78.64.0"},
      {"0000abcd:00001b2c3d4e", NVrcSocket::eIpxTransport, 0x4000, NVrcResult::eOk,
       "5.12.0.0.171.205.0.0.27.44.61.78.64.0"},
      // A character that is not a hexadecimal digit counts as 0.
      {"0000ABCZ:00001B2C3D4G", NVrcSocket::eIpxTransport, 1, NVrcResult::eOk, "5.12.0.0.171.192.0.0.27.44.61.64.0.1"},
      {"0000ABCD:00001B2C3D4", NVrcSocket::eIpxTransport, 1, NVrcResult::eBadArgument, ""},
      {"0000ABCD000001B2C3D4E", NVrcSocket::eIpxTransport, 1, NVrcResult::eBadArgument, ""},
      {"0000ABC:D00001B2C3D4E", NVrcSocket::eIpxTransport, 1, NVrcResult::eBadArgument, ""},
      {"192.168.1.10", 3, 162, NVrcResult::eBadArgument, ""},
      // No address text would give "1.6..0.162", a row naming no listener.
      {"", NVrcSocket::eIp, 162, NVrcResult::eHandlerNotSet, ""},
      {"", NVrcSocket::eIpxTransport, 162, NVrcResult::eHandlerNotSet, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FakeAddress address(c.text, c.transport, c.port);
    // The preset text shows that a refused address leaves the output string untouched.
    std::string index = "untouched";
    EXPECT_EQ(vrt_make_client_index(&address, &index), c.rc);
    EXPECT_EQ(index, c.rc == NVrcResult::eOk ? c.index : "untouched");
  }
  std::string index;
  EXPECT_EQ(vrt_make_client_index(nullptr, &index), NVrcResult::eHandlerNotSet);
}

// The socket kit's own addresses must give the same indexes as the fake's text for the same
// address and port.
TEST(ClientIndex, ARealAddressOfTheSocketKit) {
  IVrcAddress* address = nullptr;
  ASSERT_EQ(vrc_create_ip_address("10.1.2.3", 162, &address), NVrcResult::eOk);
  std::string index;
  EXPECT_EQ(vrt_make_client_index(address, &index), NVrcResult::eOk);
  EXPECT_EQ(index, "1.6.10.1.2.3.0.162");
  address->release();
  ASSERT_EQ(vrc_create_ipx_address("0000ABCD:00001B2C3D4E", 0x4000, &address), NVrcResult::eOk);
  EXPECT_EQ(vrt_make_client_index(address, &index), NVrcResult::eOk);
  EXPECT_EQ(index, "5.12.0.0.171.205.0.0.27.44.61.78.64.0");
  address->release();
}

// The index is the client id, then the count of the prefix's components, then the prefix itself:
// "1.3.6.1.4.1.9" has 7 components.
TEST(SubscriptionIndex, ClientIdLengthAndPrefix) {
  EXPECT_EQ(vrt_make_subscription_index(3, "1.3.6.1.4.1.9"), "3.7.1.3.6.1.4.1.9");
  EXPECT_EQ(vrt_make_subscription_index(12, "1.3.6.1.4.1.9.0.12"), "12.9.1.3.6.1.4.1.9.0.12");
  EXPECT_EQ(vrt_make_subscription_index(1, "1"), "1.1.1");
}

}  // namespace
