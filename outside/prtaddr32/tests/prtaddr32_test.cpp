/*
 * Checks GetAddressFromPort against a table of ports with their expected kinds and addresses, then
 * the header's two address checks on their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "prtaddr32/prtaddr32.h"

namespace {

TEST(GetAddressFromPort, KindsAndAddresses) {
  struct Case {
    const char* port;
    int32_t result;
    const char* address;
  } cases[] = {
      {"IP_127.0.0.2", 0, "127.0.0.2"},
      {"ip_10.1.2.3", 0, "10.1.2.3"},
      {"IP_010.1.2.3", 0, "010.1.2.3"},
      {"IP_256.1.2.3", -1, ""},
      {"IP_1.2.3", -1, ""},
      {"IP_1.2.3.4.5", -1, ""},
      {"IP_1.2.3.4; rm", -1, ""},
      {"IPX_0000000A:00001B2C3D4E", 1, "0000000a:00001b2c3d4e"},
      {"IPX_0000000A:00001B2C3D", -1, ""},
      {"NDS_Queue1", 3, "Queue1"},
      {"LPT1:", 4, ""},
      {"FILE:", 4, ""},
      {"Unknown", -1, ""},
  };
  for (const Case& c : cases) {
    // Seeding out with "x" makes a call that never touched the buffer visible.
    char out[32] = "x";
    EXPECT_EQ(GetAddressFromPort(c.port, out), c.result) << c.port;
    // Only kinds 0, 1 and 3 copy an address, so the other rows check just the returned value.
    if (c.result == 0 || c.result == 1 || c.result == 3) {
      EXPECT_STREQ(out, c.address) << c.port;
    }
  }
}

TEST(AddressText, DecimalOctetsOnly) {
  EXPECT_TRUE(prtaddr::IsDottedIPv4("192.168.1.20"));
  EXPECT_TRUE(prtaddr::IsDottedIPv4("0.0.0.0"));
  EXPECT_FALSE(prtaddr::IsDottedIPv4("192.168.1.2000"));
  EXPECT_FALSE(prtaddr::IsDottedIPv4("192.168.1."));
  // "0" is read as one octet and then "x" is neither a digit nor ".", so hexadecimal text fails.
  EXPECT_FALSE(prtaddr::IsDottedIPv4("0x7f.0.0.1"));
  // Shortened forms with fewer than four octets are refused.
  EXPECT_FALSE(prtaddr::IsDottedIPv4("127.1"));
  EXPECT_FALSE(prtaddr::IsDottedIPv4("1.2.3.4/x"));
  EXPECT_TRUE(prtaddr::IsIpxAddress("0000000a:00001b2c3d4e"));
  // 'g' lies outside the hexadecimal digits.
  EXPECT_FALSE(prtaddr::IsIpxAddress("0000000g:00001b2c3d4e"));
  EXPECT_FALSE(prtaddr::IsIpxAddress("0000000a-00001b2c3d4e"));
}

}  // namespace
