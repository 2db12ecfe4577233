// Bytes that are not a message this translator reads: each answers -250,
// never crashes and never reads past the datagram (each case sits in a heap
// block of exactly its size, under the address sanitizer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "snmp_test_util.h"

namespace {

using namespace snmptest;

// A v1 GetRequest for 1.3.6.1.2.1.1.1.0.
const char* kRequest =
    "30 27 02 01 00 04 06 70 75 62 6C 69 63 A0 1A 02 02 12 34 02 01 00 02 01 00 30 0E 30 0C 06 08 2B 06 01 02 01 01 "
    "01 00 05 00";
// A v1 Trap (1.3.6.1.4.1.9, generic 6, specific 12) with one binding.
const char* kTrap =
    "30 2F 02 01 00 04 06 70 75 62 6C 69 63 A4 22 06 06 2B 06 01 04 01 09 40 04 7F 00 00 01 02 01 06 02 01 0C 43 01 "
    "2A 30 09 30 07 06 03 2B 06 01 05 00";

// Reduces a decode to its result code and releases the packet the helper returns, whatever that
// code is, so each case below needs only one line.
NVrcResult::ECode decode_code(const Bytes& bytes) {
  NVrcResult::ECode rc = NVrcResult::eOk;
  IVrsSnmpPacket* p = decode(bytes, &rc);
  p->release();
  return rc;
}

// Copies a message that decodes and overwrites the byte at offset `at`, so each malformed case
// differs from a good message in that one byte only; `at` must lie inside the message, since
// operator[] does no bounds check.
Bytes with_byte(const char* base, size_t at, uint8_t value) {
  Bytes b = hex(base);
  b[at] = value;
  return b;
}

// Every strict prefix, from the empty datagram up to one byte short, must fail. The whole message
// is checked first, so a failure here comes from the cut and not from the reference bytes.
TEST(BerBadInput, TruncatedAtEveryLength) {
  for (const char* base : {kRequest, kTrap}) {
    Bytes whole = hex(base);
    ASSERT_EQ(decode_code(whole), NVrcResult::eOk);
    for (size_t n = 0; n < whole.size(); ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(decode_code(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))),
                NVrcResult::eUndecodable);
    }
  }
}

// n starts at 2 so that byte 1 exists to overwrite. For n = 10, for example, byte 1 becomes 8,
// exactly the bytes left after the two header bytes.
TEST(BerBadInput, TruncatedContentWithMatchingOuterLength) {
  // The outer length is fixed up to what is there, so the inner lengths run past the end.
  Bytes whole = hex(kRequest);
  for (size_t n = 2; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    cut[1] = static_cast<uint8_t>(n - 2);
    EXPECT_EQ(decode_code(cut), NVrcResult::eUndecodable);
  }
}

TEST(BerBadInput, MalformedMessagesAreUndecodable) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Cases made by with_byte are named after the field at the overwritten offset. The
  // response_with_value cases change only a binding's value: numbers too long for the 32- or
  // 64-bit field they are read into, sub-identifiers past 32 bits, and contents longer than the
  // bytes given.
  const Case cases[] = {
      {"empty datagram", {}},
      {"one byte", hex("30")},
      {"message tag", with_byte(kRequest, 0, 0x31)},
      {"outer length past the end", with_byte(kRequest, 1, 0x28)},
      {"outer length indefinite", with_byte(kRequest, 1, 0x80)},
      {"long length of 5 bytes", hex("30 85 00 00 00 00 03 02 01 00")},
      {"long length wrapping 32 bits", hex("30 84 FF FF FF FF 02 01 00")},
      {"long length with no bytes after it", hex("30 82 00")},
      {"version tag", with_byte(kRequest, 2, 0x04)},
      {"version 2", with_byte(kRequest, 4, 0x02)},
      {"version 3", with_byte(kRequest, 4, 0x03)},
      {"version -1", with_byte(kRequest, 4, 0xFF)},
      {"version length past the end", with_byte(kRequest, 3, 0x7F)},
      {"community tag", with_byte(kRequest, 5, 0x02)},
      {"community length past the end", with_byte(kRequest, 6, 0x30)},
      {"community length indefinite", with_byte(kRequest, 6, 0x80)},
      {"pdu tag A9", with_byte(kRequest, 13, 0xA9)},
      {"pdu tag 30", with_byte(kRequest, 13, 0x30)},
      {"pdu length short", with_byte(kRequest, 14, 0x19)},
      {"pdu length indefinite", with_byte(kRequest, 14, 0x80)},
      {"request id tag", with_byte(kRequest, 15, 0x04)},
      {"error status 19", with_byte(kRequest, 21, 0x13)},
      {"error status -1", with_byte(kRequest, 21, 0xFF)},
      {"list tag", with_byte(kRequest, 25, 0x31)},
      {"list length short", with_byte(kRequest, 26, 0x0D)},
      {"list length indefinite", with_byte(kRequest, 26, 0x80)},
      {"binding tag", with_byte(kRequest, 27, 0x31)},
      {"binding length short", with_byte(kRequest, 28, 0x0B)},
      {"binding length indefinite", with_byte(kRequest, 28, 0x80)},
      {"name tag", with_byte(kRequest, 29, 0x04)},
      {"name length past the binding", with_byte(kRequest, 30, 0x0A)},
      {"name sub-identifier never ends", with_byte(kRequest, 38, 0x80)},
      {"value tag 45", with_byte(kRequest, 39, 0x45)},
      {"value tag 47", with_byte(kRequest, 39, 0x47)},
      {"value tag 03", with_byte(kRequest, 39, 0x03)},
      {"value length indefinite", with_byte(kRequest, 40, 0x80)},
      {"null with content", response_with_value("05 01 00")},
      {"integer of 6 bytes", response_with_value("02 06 00 00 00 00 00 01")},
      {"integer of 5 bytes without a leading 00", response_with_value("02 05 01 00 00 00 00")},
      {"negative integer of 5 bytes", response_with_value("02 05 FF 7F FF FF FF")},
      {"counter of 5 bytes without a leading 00", response_with_value("41 05 01 00 00 00 00")},
      {"counter64 of 10 bytes", response_with_value("46 0A 00 00 00 00 00 00 00 00 00 01")},
      {"counter64 of 9 bytes above 64 bits", response_with_value("46 09 01 00 00 00 00 00 00 00 00")},
      {"sub-identifier of 2^32", response_with_value("06 06 2B 90 80 80 80 00")},
      {"first sub-identifier past 32 bits", response_with_value("06 05 90 80 80 80 00")},
      {"sub-identifier of 2^35", response_with_value("06 07 2B 81 80 80 80 80 00")},
      {"octets past the end", response_with_value("04 05 61 62")},
      {"trap generic 7", with_byte(kTrap, 31, 0x07)},
      {"trap generic -1", with_byte(kTrap, 31, 0xFF)},
      {"trap agent-addr tag", with_byte(kTrap, 23, 0x04)},
      {"trap time-stamp tag", with_byte(kTrap, 35, 0x42)},
      {"trap enterprise tag", with_byte(kTrap, 15, 0x04)},
  };
  // The failing input's hex goes into the message of a failed check, next to the case name that
  // SCOPED_TRACE adds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_code(c.bytes), NVrcResult::eUndecodable) << to_hex(c.bytes);
  }
}

// peek reads only the status and request id, yet it must refuse what a full decode refuses. The
// inputs here are an empty datagram, an error status out of range and an indefinite PDU length.
TEST(BerBadInput, PeekRefusesWhatDecodeRefuses) {
  int status = 0, rid = 0;
  for (const Bytes& b : {Bytes{}, with_byte(kRequest, 21, 0x13), with_byte(kRequest, 14, 0x80)}) {
    IVrsRawPacket* raw = raw_of(b);
    EXPECT_EQ(vrs_get_snmp_translator()->peek(raw, &status, &rid, 0), NVrcResult::eUndecodable);
    raw->release();
  }
}

}  // namespace
