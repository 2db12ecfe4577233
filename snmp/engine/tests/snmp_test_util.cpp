/*
 * Test helpers that turn hex text into byte vectors and back, build engine objects such as OIDs,
 * community targets and PDUs, and run them through the shared translator's encode and decode. A
 * set of BER builders (tlv, cat) composes raw messages by hand, and response_with_value uses them
 * to wrap one value in a fixed GetResponse. Callers release the objects these helpers return.
 */
#include "snmp_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sstream>

#include <gtest/gtest.h>

namespace snmptest {

// Splits the text on whitespace and parses each token as base 16 into one byte, so "30 27" gives
// {0x30, 0x27} and empty text gives no bytes.
Bytes hex(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}

std::string to_hex(const Bytes& bytes) {
  std::string s;
  char b[4];
  for (uint8_t x : bytes) {
    // The buffer of 4 fits the separating space, two digits and the terminator, so {0x30, 0x27}
    // becomes "30 27".
    std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", x);
    s += b;
  }
  return s;
}

IVrcAsnObjectID* oid(const char* dotted) {
  IVrcAsnObjectID* o = vrc_create_asn_object_id(dotted);
  EXPECT_NE(o, nullptr) << dotted;
  return o;
}

std::string text_of(const IVrcAsnValue* value) {
  if (value == nullptr) return "<none>";
  CVrsOctetBuffer* b = nullptr;
  if (value->get_text(&b) != NVrcResult::eOk) return "<error>";
  // Takes the buffer's length, so zero bytes inside a value are kept; address_text reads up to the
  // first zero instead.
  std::string s(b->c_str(), b->length());
  b->release();
  return s;
}

std::string address_text(const IVrcAddress* address) {
  if (address == nullptr) return "<none>";
  CVrsOctetBuffer* b = nullptr;
  if (address->get_text(&b) != NVrcResult::eOk) return "<error>";
  std::string s = b->c_str();
  b->release();
  return s + ":" + std::to_string(address->get_port());
}

IVrsSnmpTarget* target(int version, const char* community, unsigned max_size) {
  IVrsSnmpCTarget* t = vrs_create_snmp_c_target();
  t->set_version(version);
  t->set_community(community);
  t->set_max_size(max_size);
  return t;
}

IVrsPdu* pdu(int type, int request_id, const std::vector<const char*>& names) {
  IVrsPdu* p = vrs_create_pdu();
  p->set_type(type);
  p->set_request_id(request_id);
  // Each name becomes a binding with a NULL value; a failed add is recorded as a test failure, but
  // the PDU is still returned.
  for (const char* n : names) EXPECT_EQ(p->add(oid(n), nullptr), NVrcResult::eOk);
  return p;
}

Bytes encode(IVrsPdu* pdu, IVrsSnmpTarget* target, NVrcResult::ECode* rc, size_t* written) {
  IVrsRawPacket* raw = vrs_create_raw_packet();
  NVrcResult::ECode r = vrs_get_snmp_translator()->encode_pdu(pdu, target, raw, written);
  if (rc != nullptr) *rc = r;
  Bytes out;
  // Copies from the cursor to the end; on failure the result stays empty, so only rc tells failure
  // from an empty message.
  if (r == NVrcResult::eOk) out.assign(raw->get_cursor(), raw->get_cursor() + raw->remaining());
  raw->release();
  return out;
}

IVrsRawPacket* raw_of(const Bytes& bytes) {
  IVrsRawPacket* raw = vrs_create_raw_packet();
  // Allocates at least one byte so even empty input has a block, but attaches it with the true
  // size.
  auto* block = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  raw->attach(block, bytes.size(), NVrsRawPacket::eHeap);
  return raw;
}

IVrsSnmpPacket* decode(const Bytes& bytes, NVrcResult::ECode* rc) {
  IVrsRawPacket* raw = raw_of(bytes);
  IVrsSnmpPacket* packet = vrs_create_snmp_packet();
  *rc = vrs_get_snmp_translator()->decode(raw, packet, 0);
  raw->release();
  return packet;
}

Bytes tlv(uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  size_t n = content.size();
  // Lengths under 128 take one byte, and up to 255 take 0x81 then the length; 300 becomes 82 01
  // 2C.
  if (n < 0x80) {
    out.push_back(static_cast<uint8_t>(n));
  } else if (n < 0x100) {
    out.insert(out.end(), {0x81, static_cast<uint8_t>(n)});
  } else {
    out.insert(out.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes response_with_value(const std::string& value_hex) {
  Bytes binding = tlv(0x30, cat({hex("06 01 2B"), hex(value_hex)}));
  // Request id 1, error status 0 and error index 0, then the binding list; the outer message adds
  // version 1 (v2c), community 0x63 and PDU tag A2.
  Bytes body = cat({hex("02 01 01 02 01 00 02 01 00"), tlv(0x30, binding)});
  return tlv(0x30, cat({hex("02 01 01 04 01 63"), tlv(0xA2, body)}));
}

}  // namespace snmptest
