/*
 * Checks that the translator writes SNMP messages byte for byte as the cases expect and reads them
 * back into equal objects. The cases cover single values in minimal form, v1 trap identities,
 * messages it must refuse to write, error status and index, the size limit, decoding into an
 * existing PDU, and objects made with the block cache on or off. Helpers from snmp_test_util build
 * PDUs and targets, encode them to bytes and decode bytes to packets, and each test releases every
 * object it makes. The last test installs a report sink, checks the lines that encoding and
 * decoding send to it, and removes it again.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "basekit/memory.h"
#include "snmp_test_util.h"
#include "snmpeng/diagnostics.h"
#include "snmpeng/translator.h"

namespace {

using namespace snmptest;

// The exact bytes expected from a v1 GetRequest with community public, request id 0x1234 and one
// binding for 1.3.6.1.2.1.1.1.0. They are the same as the message the bad-input tests start from.
const char* kReference =
    "30 27 02 01 00 04 06 70 75 62 6C 69 63 A0 1A 02 02 12 34 02 01 00 02 01 00 30 0E 30 0C 06 08 2B 06 01 02 01 01 "
    "01 00 05 00";

TEST(Ber, GetRequestEncodesToTheStandardBytesAndBack) {
  IVrsPdu* request = pdu(NVrsPdu::eGet, 0x1234, {"1.3.6.1.2.1.1.1.0"});
  IVrsSnmpTarget* t = target(0, "public");
  NVrcResult::ECode rc = NVrcResult::eOk;
  Bytes bytes = encode(request, t, &rc);
  ASSERT_EQ(rc, NVrcResult::eOk);
  EXPECT_EQ(to_hex(bytes), kReference);

  // The message must decode the same alone and with three stray bytes after it: same PDU, version
  // 0 and community. The extra bytes are cut off rather than refused.
  for (const char* trailing : {"", "DE AD BE"}) {
    SCOPED_TRACE(trailing);
    Bytes with = bytes;
    for (uint8_t b : hex(trailing)) with.push_back(b);
    IVrsSnmpPacket* p = decode(with, &rc);
    ASSERT_EQ(rc, NVrcResult::eOk);
    EXPECT_TRUE(p->get_pdu()->equals(request));
    EXPECT_EQ(p->get_target()->get_version(), 0);
    EXPECT_STREQ(p->get_target()->community_view()->get_community(), "public");
    p->release();
  }
  request->release();
  t->release();
}

// The bytes a value takes inside a message: after the name of its binding.
Bytes value_bytes(IVrcAsnValue* value) {
  // The value is added under name 1.3 to a v1 response, and the PDU is released right after
  // encoding. The caller does not touch the value again.
  IVrsPdu* p = vrs_create_pdu();
  p->set_type(NVrsPdu::eResponse);
  p->add(oid("1.3"), value);
  IVrsSnmpTarget* t = target(1, "c");
  Bytes all = encode(p, t);
  p->release();
  t->release();
  // Name 1.3 is 06 01 2B; the value follows it to the end.
  for (size_t i = 0; i + 2 < all.size(); ++i) {
    // The first match is taken, and i + 2 < size keeps all[i + 2] in range. The value runs from
    // just after the name to the end of the message.
    if (all[i] == 0x06 && all[i + 1] == 0x01 && all[i + 2] == 0x2B) return Bytes(all.begin() + i + 3, all.end());
  }
  // No name found gives an empty result, which then fails the caller's head and size checks.
  return {};
}

// Fills n bytes with 'x', which is 78 in the expected heads. Any type that holds bytes works, such
// as OctetString or Opaque.
IVrcAsnValue* octets(NVrcAsnValue::EAsnType type, size_t n) {
  IVrcAsnValue* v = vrc_create_asn_value(type);
  std::string s(n, 'x');
  v->set_bytes(s.data(), n);
  return v;
}

IVrcAsnValue* counter64(uint32_t high, uint32_t low) {
  IVrcAsnValue* v = vrc_create_asn_value(NVrcAsnValue::eCounter64);
  v->set_counter64(high, low);
  return v;
}

// n is clamped to the size, so a short encoding compares as a shorter hex string instead of
// reading past the end.
std::string prefix_of(const Bytes& b, size_t n) { return to_hex(Bytes(b.begin(), b.begin() + std::min(n, b.size()))); }

TEST(Ber, ValuesEncodeMinimallyAndDecodeBack) {
  struct Case {
    const char* name;
    IVrcAsnValue* value;
    const char* head;  // first bytes of the encoded value
    size_t total;      // its whole length
  };
  // Minimal two's-complement form: 128 needs a leading 00, since 80 alone would read as negative,
  // and counter max takes five content bytes for the same reason. Lengths above 127 use the long
  // form, so octets 128 total 1 + 2 + 128 = 131 and octets 256 total 1 + 3 + 256 = 260.
  const Case cases[] = {
      {"integer 0", vrc_create_asn_value(0L, NVrcAsnValue::eInteger), "02 01 00", 3},
      {"integer 127", vrc_create_asn_value(127L, NVrcAsnValue::eInteger), "02 01 7F", 3},
      {"integer 128", vrc_create_asn_value(128L, NVrcAsnValue::eInteger), "02 02 00 80", 4},
      {"integer -1", vrc_create_asn_value(-1L, NVrcAsnValue::eInteger), "02 01 FF", 3},
      {"integer -129", vrc_create_asn_value(-129L, NVrcAsnValue::eInteger), "02 02 FF 7F", 4},
      {"integer min", vrc_create_asn_value(-2147483648L, NVrcAsnValue::eInteger), "02 04 80 00 00 00", 6},
      {"gauge 0x80", vrc_create_asn_value(0x80L, NVrcAsnValue::eGauge), "42 02 00 80", 4},
      {"counter max", vrc_create_asn_value(4294967295L, NVrcAsnValue::eCounter), "41 05 00 FF FF FF FF", 7},
      {"ticks 0", vrc_create_asn_value(0L, NVrcAsnValue::eTimeTicks), "43 01 00", 3},
      {"counter64 2^32", counter64(1, 0), "46 05 01 00 00 00 00", 7},
      {"counter64 max", counter64(0xFFFFFFFF, 0xFFFFFFFF), "46 09 00 FF FF FF FF FF FF FF FF", 11},
      {"counter64 small", counter64(0, 5), "46 01 05", 3},
      {"oid arc 2, b >= 40", vrc_create_asn_value("2.100.3", NVrcAsnValue::eObjectId), "06 03 81 34 03", 5},
      {"oid empty", vrc_create_asn_value(NVrcAsnValue::eObjectId), "06 00", 2},
      {"oid big arc", vrc_create_asn_value("1.3.4294967295", NVrcAsnValue::eObjectId), "06 06 2B 8F FF FF FF 7F", 8},
      {"octets 127", octets(NVrcAsnValue::eOctetString, 127), "04 7F 78", 129},
      {"octets 128", octets(NVrcAsnValue::eOctetString, 128), "04 81 80 78", 131},
      {"octets 256", octets(NVrcAsnValue::eOctetString, 256), "04 82 01 00 78", 260},
      {"octets empty", octets(NVrcAsnValue::eOctetString, 0), "04 00", 2},
      {"opaque", octets(NVrcAsnValue::eOpaque, 2), "44 02 78 78", 4},
      {"ip address", vrc_create_asn_value("10.1.2.3", NVrcAsnValue::eIpAddress), "40 04 0A 01 02 03", 6},
      {"null", vrc_create_asn_value(NVrcAsnValue::eNull), "05 00", 2},
      {"noSuchObject", vrc_create_asn_value(NVrcAsnValue::eNoSuchObject), "80 00", 2},
      {"noSuchInstance", vrc_create_asn_value(NVrcAsnValue::eNoSuchInstance), "81 00", 2},
      {"endOfMibView", vrc_create_asn_value(NVrcAsnValue::eEndOfMibView), "82 00", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A creator that could not make its value returns null, and the case stops here rather than
    // crashing below.
    ASSERT_NE(c.value, nullptr);
    // c.value is handed to value_bytes and not used afterwards, so a clone taken first is the one
    // that gets compared.
    IVrcAsnValue* kept = c.value->clone();
    Bytes b = value_bytes(c.value);
    EXPECT_EQ(prefix_of(b, hex(c.head).size()), c.head);
    EXPECT_EQ(b.size(), c.total);
    // Back through a whole message.
    IVrsPdu* p = vrs_create_pdu();
    p->set_type(NVrsPdu::eResponse);
    // A second clone goes into this PDU, so kept stays with the test for the comparison and is
    // released at the end.
    p->add(oid("1.3"), kept->clone());
    IVrsSnmpTarget* t = target(1, "c");
    NVrcResult::ECode rc = NVrcResult::eOk;
    IVrsSnmpPacket* back = decode(encode(p, t), &rc);
    ASSERT_EQ(rc, NVrcResult::eOk);
    EXPECT_TRUE(back->get_pdu()->get_var_bind_list()->get(0)->get_value()->equals(kept));
    back->release();
    t->release();
    p->release();
    kept->release();
  }
}

TEST(Ber, ReceivedNumbersReadIntoThirtyTwoBits) {
  struct Case {
    const char* value;
    uint32_t bits;
  };
  // Contents are read as two's complement into 32 bits: 02 01 80 is -128 and reads as 0xFFFFFF80.
  // A five-byte integer with a leading 00 is accepted, an empty integer reads 0, and the counter,
  // ticks and gauge tags read their bits the same way.
  const Case cases[] = {
      {"02 05 00 FF FF FF FF", 4294967295u},  // -1 as signed
      {"02 00", 0},
      {"02 01 80", 0xFFFFFF80u},
      {"02 02 00 80", 128},
      {"41 05 00 80 00 00 00", 0x80000000u},
      {"43 03 01 00 00", 65536},
      {"42 01 FF", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    NVrcResult::ECode rc = NVrcResult::eOk;
    IVrsSnmpPacket* p = decode(response_with_value(c.value), &rc);
    ASSERT_EQ(rc, NVrcResult::eOk);
    EXPECT_EQ(p->get_pdu()->get_var_bind_list()->get(0)->get_value()->get_uint32(), c.bits);
    p->release();
  }
}

// A trap with no bindings, a TimeTicks time stamp and an enterprise in the object model's
// prefix.0.n form, which the encoder splits into the v1 fields.
IVrsPdu* trap(const char* enterprise, uint32_t ticks) {
  IVrsPdu* p = vrs_create_pdu();
  p->set_type(NVrsPdu::eTrap);
  p->set_enterprise(oid(enterprise));
  p->set_timestamp(vrc_create_asn_value(static_cast<long>(ticks), NVrcAsnValue::eTimeTicks));
  return p;
}

// The trap fields of a v1 Trap-PDU as they read in the message.
std::string trap_fields(const Bytes& message) {
  // 30 L 02 01 00 04 n <community> A4 L <fields>
  size_t at = 2 + 3 + 2 + message[6];
  // The community starts at index 7. For public, which is 6 bytes, at = 2 + 3 + 2 + 6 = 13 lands
  // on the PDU tag, and skipping its tag and one-byte length gives 15. Only short-form lengths are
  // handled.
  at += 2;
  return to_hex(Bytes(message.begin() + static_cast<std::ptrdiff_t>(at), message.end()));
}

TEST(Ber, V1TrapIdentitiesMapBothWays) {
  struct Case {
    const char* enterprise;  // as the object model holds it
    const char* fields;      // enterprise, agent-addr, generic, specific, time-stamp, empty list
  };
  const Case cases[] = {
      {"1.3.6.1.6.3.1.1.5.0.1", "06 08 2B 06 01 06 03 01 01 05 40 04 00 00 00 00 02 01 00 02 01 00 43 01 2A 30 00"},
      {"1.3.6.1.6.3.1.1.5.0.6", "06 08 2B 06 01 06 03 01 01 05 40 04 00 00 00 00 02 01 05 02 01 00 43 01 2A 30 00"},
      {"1.3.6.1.4.1.9.0.12", "06 06 2B 06 01 04 01 09 40 04 00 00 00 00 02 01 06 02 01 0C 43 01 2A 30 00"},
  };
  // Each identity is written and its fields compared, then it is decoded back to the same
  // enterprise text and time stamp 42, so the mapping is checked in both directions.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enterprise);
    IVrsPdu* p = trap(c.enterprise, 42);
    IVrsSnmpTarget* t = target(0, "public");
    NVrcResult::ECode rc = NVrcResult::eOk;
    Bytes b = encode(p, t, &rc);
    ASSERT_EQ(rc, NVrcResult::eOk);
    EXPECT_EQ(trap_fields(b), c.fields);
    IVrsSnmpPacket* back = decode(b, &rc);
    ASSERT_EQ(rc, NVrcResult::eOk);
    EXPECT_EQ(back->get_pdu()->get_type(), NVrsPdu::eTrap);
    EXPECT_EQ(text_of(back->get_pdu()->get_enterprise()), c.enterprise);
    EXPECT_EQ(back->get_pdu()->get_timestamp()->get_uint32(), 42u);
    back->release();
    t->release();
    p->release();
  }
}

TEST(Ber, TrapsThatCannotBeWritten) {
  struct Case {
    const char* enterprise;
    int version;
    NVrcResult::ECode rc;
  };
  // An enterprise must have the form prefix.0.n with a prefix of at least two sub-identifiers, or
  // encoding gives eBadArgument. A well-formed v1 trap is refused as eNotSupported for any version
  // other than 0.
  const Case cases[] = {
      {"1.3.6.1.4.1.9.1.12", 0, NVrcResult::eBadArgument},  // not prefix.0.n
      {"12", 0, NVrcResult::eBadArgument},
      {"5.0.3", 0, NVrcResult::eBadArgument},  // a prefix of one sub-identifier
      {"1.3.6.1.4.1.9.0.12", 1, NVrcResult::eNotSupported},
      {"1.3.6.1.4.1.9.0.12", -1, NVrcResult::eNotSupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enterprise);
    IVrsPdu* p = trap(c.enterprise, 1);
    IVrsSnmpTarget* t = target(c.version, "public");
    NVrcResult::ECode rc = NVrcResult::eOk;
    encode(p, t, &rc);
    EXPECT_EQ(rc, c.rc);
    t->release();
    p->release();
  }
  // A trap with a valid enterprise but no time stamp cannot be written either.
  IVrsPdu* no_timestamp = vrs_create_pdu();
  no_timestamp->set_type(NVrsPdu::eTrap);
  no_timestamp->set_enterprise(oid("1.3.6.1.4.1.9.0.12"));
  IVrsSnmpTarget* t = target(0, "public");
  NVrcResult::ECode rc = NVrcResult::eOk;
  encode(no_timestamp, t, &rc);
  EXPECT_EQ(rc, NVrcResult::eBadArgument);
  t->release();
  no_timestamp->release();
}

TEST(Ber, UnsetVersionIsWrittenAsMinusOneWhileAnUnsetTypeIsRefused) {
  IVrsPdu* p = pdu(NVrsPdu::eGet, 1, {"1.3"});
  IVrsSnmpTarget* t = target(-1, "x");
  Bytes b = encode(p, t);
  // Version -1 goes out as the one-byte integer FF in the version field. Type values -1, 7 and 9,
  // by contrast, make encoding fail.
  EXPECT_EQ(prefix_of(b, 5), "30 1A 02 01 FF");
  for (int type : {-1, 7, 9}) {
    p->set_type(type);
    NVrcResult::ECode rc = NVrcResult::eOk;
    encode(p, t, &rc);
    EXPECT_EQ(rc, NVrcResult::eBadArgument) << type;
  }
  // A target with no community set, only a maximum size, is refused as well.
  IVrsSnmpTarget* no_community = vrs_create_snmp_target(0);
  no_community->set_max_size(100);
  p->set_type(NVrsPdu::eGet);
  NVrcResult::ECode rc = NVrcResult::eOk;
  encode(p, no_community, &rc);
  EXPECT_EQ(rc, NVrcResult::eBadArgument);
  no_community->release();
  t->release();
  p->release();
}

TEST(Ber, SnmpV2TrapTagIsRefused) {
  // v2c, tag A7, request id 1, no bindings.
  NVrcResult::ECode rc = NVrcResult::eOk;
  // A v2c message with tag A7 is well formed, so it gives eNotSupported rather than eUndecodable.
  IVrsSnmpPacket* p = decode(hex("30 13 02 01 01 04 01 63 A7 0B 02 01 01 02 01 00 02 01 00 30 00"), &rc);
  EXPECT_EQ(rc, NVrcResult::eNotSupported);
  p->release();
}

TEST(Ber, ErrorStatusMarksTheNamedBinding) {
  // The error index counts from one: index 3 marks the third binding, at position 2, with status
  // 2, and the others read 100.
  IVrsPdu* r = pdu(NVrsPdu::eResponse, 5, {"1.1", "1.2", "1.3", "1.4"});
  r->set_error_status(2);
  r->set_error_index(3);
  IVrsSnmpTarget* t = target(0, "public");
  NVrcResult::ECode rc = NVrcResult::eOk;
  IVrsSnmpPacket* p = decode(encode(r, t), &rc);
  ASSERT_EQ(rc, NVrcResult::eOk);
  IVrsVarBindList* l = p->get_pdu()->get_var_bind_list();
  std::vector<int> s;
  for (size_t i = 0; i < l->count(); ++i) s.push_back(l->get(i)->get_status());
  EXPECT_EQ(s, (std::vector<int>{100, 100, 2, 100}));
  p->release();
  t->release();
  r->release();
}

TEST(Ber, MaximumSizeIsAHardLimit) {
  IVrsPdu* p = pdu(NVrsPdu::eGet, 1, {"1.3.6.1.2.1.1.1.0", "1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.3.0"});
  struct Case {
    unsigned max;
    NVrcResult::ECode rc;
    size_t written;
  };
  // Each binding takes 14 bytes, the list header 2, the rest 24.
  const Case cases[] = {
      {0, NVrcResult::eTooLarge, 0},
      {13, NVrcResult::eTooLarge, 0},  // not even the last binding
      {28, NVrcResult::eTooLarge, 2},  // the last two
      {42, NVrcResult::eTooLarge, 3},  // every binding, not the headers
      {67, NVrcResult::eTooLarge, 3},
      {68, NVrcResult::eOk, 3},
  };
  // Each case checks 3 × 14 + 2 + 24 = 68 bytes against the limit. Only 68 succeeds, and it fills
  // the limit exactly. On failure, written counts the bindings that fit: 28 holds two, 42 all
  // three but no headers.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    IVrsSnmpTarget* t = target(0, "public", c.max);
    NVrcResult::ECode rc = NVrcResult::eOk;
    // written starts at 99, so each case sees the value encode sets, including 0.
    size_t written = 99;
    Bytes b = encode(p, t, &rc, &written);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(written, c.written);
    if (rc == NVrcResult::eOk) {
      EXPECT_EQ(b.size(), c.max);
    }
    t->release();
  }
  p->release();
}

TEST(Ber, ResponseDecodesIntoTheRequestsOwnBindings) {
  IVrsPdu* request = pdu(NVrsPdu::eGet, 3, {"1.1", "1.2", "1.3"});
  IVrsVarBind* first = request->get_var_bind_list()->get(0);
  IVrcAsnObjectID* first_name = first->get_oid();
  IVrsPdu* answer = pdu(NVrsPdu::eResponse, 3, {"1.1", "1.2"});
  answer->get_var_bind_list()->get(0)->set_value(vrc_create_asn_value("hi", NVrcAsnValue::eOctetString));
  IVrsSnmpTarget* t = target(1, "public");
  Bytes two = encode(answer, t);
  IVrsRawPacket* raw = raw_of(two);
  IVrsSnmpTarget* into = vrs_create_snmp_target(0);
  // Decoding into an existing request reuses its binding objects. The check below compares the
  // same pointers for the first binding and its name, and the type becomes Response while the
  // target takes version 1.
  ASSERT_EQ(vrs_get_snmp_translator()->decode_pdu(raw, request, into, -1), NVrcResult::eOk);
  EXPECT_EQ(request->get_type(), NVrsPdu::eResponse);
  ASSERT_EQ(request->get_var_bind_list()->count(), 2u) << "the surplus binding is released";
  EXPECT_EQ(request->get_var_bind_list()->get(0), first);
  EXPECT_EQ(first->get_oid(), first_name);
  EXPECT_EQ(text_of(first->get_value()), "hi");
  EXPECT_EQ(into->get_version(), 1);

  // Two bindings added without values make a four-binding answer. Decoding it into the two-binding
  // request appends what is missing.
  answer->add(oid("1.4"), nullptr);
  answer->add(oid("1.5"), nullptr);
  raw->release();
  raw = raw_of(encode(answer, t));
  ASSERT_EQ(vrs_get_snmp_translator()->decode_pdu(raw, request, into, -1), NVrcResult::eOk);
  EXPECT_EQ(request->get_var_bind_list()->count(), 4u) << "extra bindings are appended";

  int status = -1, rid = -1;
  ASSERT_EQ(vrs_get_snmp_translator()->peek(raw, &status, &rid, 0), NVrcResult::eOk);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rid, 3);
  // peek needs both out pointers. decode_pdu with no target and type -1 has nothing to build one
  // from, so both calls give eBadArgument.
  EXPECT_EQ(vrs_get_snmp_translator()->peek(raw, nullptr, &rid, 0), NVrcResult::eBadArgument);
  EXPECT_EQ(vrs_get_snmp_translator()->decode_pdu(raw, request, nullptr, -1), NVrcResult::eBadArgument)
      << "no target and no type to make one";
  raw->release();
  into->release();
  t->release();
  answer->release();
  request->release();
}

// A response of n bindings of every kind (the kinds turned by `turn`), names
// 1.3.6.1.4.1.<i>.<i % 7>.
IVrsPdu* mixed_response(size_t n, int request_id, size_t turn = 0) {
  IVrsPdu* p = vrs_create_pdu();
  p->set_type(NVrsPdu::eResponse);
  p->set_request_id(request_id);
  for (size_t i = 0; i < n; ++i) {
    const long x = static_cast<long>(i) * 1000003L;
    IVrcAsnValue* v = nullptr;
    // (i + turn) % 10 chooses the kind, so turn = 3 puts at place i the kind that place i + 3
    // would get with turn 0. A PDU decoded into then holds other kinds than each answer brings.
    switch ((i + turn) % 10) {
      // Lengths run from 0 to 89 as i grows, so some strings are longer than a value holds on its
      // own.
      case 0: v = octets(NVrcAsnValue::eOctetString, i % 90); break;  // some beyond a value's own room
      case 1: v = vrc_create_asn_value(-x, NVrcAsnValue::eInteger); break;
      case 2: v = vrc_create_asn_value(x, NVrcAsnValue::eCounter); break;
      case 3: v = vrc_create_asn_value(x, NVrcAsnValue::eGauge); break;
      case 4: v = vrc_create_asn_value(x, NVrcAsnValue::eTimeTicks); break;
      case 5: v = vrc_create_asn_value("192.0.2.7", NVrcAsnValue::eIpAddress); break;
      case 6: v = vrc_create_asn_value("1.3.6.1.4.1.32473.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15", NVrcAsnValue::eObjectId); break;
      case 7: v = counter64(static_cast<uint32_t>(i), 0xFFFFFFFFu); break;
      case 8: v = vrc_create_asn_value(NVrcAsnValue::eNull); break;
      case 9: v = vrc_create_asn_value(NVrcAsnValue::eNoSuchInstance); break;
    }
    std::string name = "1.3.6.1.4.1." + std::to_string(i) + "." + std::to_string(i % 7);
    // Names repeat their last sub-identifier every 7 places but stay unique through i, and each
    // add must succeed.
    EXPECT_EQ(p->add(oid(name.c_str()), v), NVrcResult::eOk);
  }
  return p;
}

// A message's objects are made together in one block when the block cache is
// on (each alone when it is off): they read the same either way, and so they
// do when decoded into the bindings of a PDU that has fewer or more of them.
TEST(Ber, DecodedMessagesReadTheSameWithTheBlockCacheOnOrOff) {
  struct Case {
    const char* what;
    size_t bindings;
    size_t community;  // its length
  };
  const Case cases[] = {
      {"a typical response", 20, 6},
      {"more bindings than a block holds", 300, 6},
      {"no bindings", 0, 6},
      {"the longest community kept in the target", 23, 23},
      {"the shortest one kept apart", 24, 24},
      {"a long community", 3, 300},
  };
  for (bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "block cache on" : "block cache off");
    // use_block_cache returns the previous setting, which is restored at the end of each pass.
    bool was = vrc::use_block_cache(cache);
    // The count of live shared blocks is taken before the cases and must be the same once every
    // object of the pass is released.
    const long blocks = vrc::shared_blocks_alive();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      IVrsPdu* sent = mixed_response(c.bindings, 77);
      std::string community(c.community, 'k');
      IVrsSnmpTarget* t = target(1, community.c_str(), 65000);
      NVrcResult::ECode rc = NVrcResult::eOk;
      Bytes bytes = encode(sent, t, &rc);
      ASSERT_EQ(rc, NVrcResult::eOk);
      IVrsSnmpPacket* got = decode(bytes, &rc);
      ASSERT_EQ(rc, NVrcResult::eOk);
      EXPECT_TRUE(got->get_pdu()->equals(sent));
      EXPECT_EQ(got->get_target()->community_view()->get_community(), community);
      got->release();
      t->release();
      sent->release();
    }
    // Read again into the same PDU: with more bindings (one in error), then
    // fewer; the statuses of an error go with the next answer.
    IVrsPdu* into = mixed_response(5, 1, 3);  // other kinds at the same places
    IVrsSnmpTarget* from = vrs_create_snmp_target(0);
    IVrsSnmpTarget* t = target(1, "public");
    // Into a PDU of 5 bindings: 12 with an error at index 2, then 3, then none, then 25. The
    // binding list grows, shrinks, empties and grows past its former size.
    const std::pair<size_t, int> answers[] = {{12, 2}, {3, 0}, {0, 0}, {25, 0}};
    for (auto [n, error_index] : answers) {
      SCOPED_TRACE(n);
      IVrsPdu* sent = mixed_response(n, static_cast<int>(n));
      // Status 5 is set only when an error index is given. An answer without an error must read
      // with the statuses that replace the earlier ones.
      sent->set_error_status(error_index != 0 ? 5 : 0);
      sent->set_error_index(error_index);
      IVrsRawPacket* raw = raw_of(encode(sent, t));
      ASSERT_EQ(vrs_get_snmp_translator()->decode_pdu(raw, into, from, -1), NVrcResult::eOk);
      // Bindings compare with their statuses: those of the answer read.
      if (error_index != 0) sent->get_var_bind_list()->mark_error(5, error_index);
      // equals also compares each binding's status, which is why the sent PDU is marked the way
      // the decoder marks the received one.
      EXPECT_TRUE(into->equals(sent));
      raw->release();
      sent->release();
    }
    into->release();
    from->release();
    t->release();
    EXPECT_EQ(vrc::shared_blocks_alive(), blocks) << "every block went with its objects";
    vrc::use_block_cache(was);
  }
}

// Guards g_lines, since the sink is called from inside the translator and not by the test itself.
std::mutex g_lines_mutex;
std::vector<std::pair<int, std::string>> g_lines;
void collect(int level, const char* text) {
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  // Keeps each report as its level and text, in the order the reports arrive.
  g_lines.emplace_back(level, text);
}

TEST(Translator, RegistryAndDiagnostics) {
  IVrsSnmpTranslator* tr = vrs_get_snmp_translator();
  EXPECT_STREQ(tr->get_current_name(), "TransStream");
  // An unknown name is refused and leaves the current translator in place.
  EXPECT_EQ(tr->select("Other"), NVrcResult::eBadArgument);
  EXPECT_STREQ(tr->get_current_name(), "TransStream");
  IVrsPdu* p = pdu(NVrsPdu::eGet, 1, {"1.3"});
  IVrsSnmpTarget* t = target(0, "public");
  IVrsRawPacket* raw = vrs_create_raw_packet();
  // Selecting null leaves no translator: encode_pdu and peek then answer eNoTranslator until one
  // is selected again.
  ASSERT_EQ(tr->select(nullptr), NVrcResult::eOk);
  EXPECT_EQ(tr->get_current_name(), nullptr);
  EXPECT_EQ(tr->encode_pdu(p, t, raw, nullptr), NVrcResult::eNoTranslator);
  int s = 0, r = 0;
  EXPECT_EQ(tr->peek(raw, &s, &r, 0), NVrcResult::eNoTranslator);
  ASSERT_EQ(tr->select("TransStream"), NVrcResult::eOk);
  EXPECT_EQ(tr->encode(nullptr, raw, nullptr), NVrcResult::eBadArgument);

  // With no sink installed, a report goes nowhere and says so with eNoTranslator.
  EXPECT_EQ(vrs_report_error(1, "nobody listens"), NVrcResult::eNoTranslator);
  vrs_set_report_sink(collect);
  IVrsPdu* one = pdu(NVrsPdu::eGet, 1, {"5"});
  NVrcResult::ECode rc = NVrcResult::eOk;
  // An identifier of one sub-identifier cannot be encoded, so this adds the level 1 line to the
  // expected lines.
  encode(one, t, &rc);
  EXPECT_EQ(rc, NVrcResult::eBadArgument);
  Bytes bytes = encode(p, t);
  // One byte after a whole message still decodes, and it adds the level 4 line.
  bytes.push_back(0);
  IVrsSnmpPacket* back = decode(bytes, &rc);
  EXPECT_EQ(rc, NVrcResult::eOk);
  back->release();
  // The sink is removed before the comparison, so only the two reports above are collected, in the
  // order of the calls.
  vrs_set_report_sink(nullptr);
  EXPECT_EQ(g_lines, (std::vector<std::pair<int, std::string>>{
                         {1, "encode error:oid size is 1."}, {4, "received packet is redundancy. be cut down."}}));
  one->release();
  raw->release();
  t->release();
  p->release();
}

}  // namespace
