/*
 * Exercises the asnkit values through their C factories. It covers dotted object-identifier text
 * and its rejection, and decoding BER contents both in stand-alone identifiers and in a shared
 * block. It also covers block lifetime, editing and ordering of identifiers, per-kind numbers and
 * texts, and visitor dispatch. text_of and bytes_of convert between values and strings or bytes.
 * Tests that switch the block cache restore the setting they found.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "asnkit/asn_value.h"
#include "basekit/memory.h"

namespace {

// Records a failed get_text through EXPECT_EQ and then returns "" rather than touching a null
// buffer.
std::string text_of(const IVrcAsnValue* v) {
  CVrsOctetBuffer* b = nullptr;
  EXPECT_EQ(v->get_text(&b), NVrcResult::eOk);
  std::string s = b != nullptr ? b->c_str() : "";
  if (b != nullptr) b->release();
  return s;
}

TEST(AsnObjectId, DottedTextRoundTripsThroughSubIdentifiers) {
  struct Case {
    const char* text;
    std::vector<uint32_t> subids;
    const char* printed;
  };
  // A leading dot is accepted and dropped when printed. Empty text gives no sub-identifiers, and
  // 4294967295 is the largest 32-bit arc.
  const Case cases[] = {
      {"1.3.6.1.2.1.1.1.0", {1, 3, 6, 1, 2, 1, 1, 1, 0}, "1.3.6.1.2.1.1.1.0"},
      {".1.3.6.1", {1, 3, 6, 1}, "1.3.6.1"},
      {"", {}, ""},
      {"2.999.4294967295", {2, 999, 4294967295u}, "2.999.4294967295"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NVrcResult::ECode err = NVrcResult::eBadArgument;
    IVrcAsnObjectID* oid = vrc_create_asn_object_id(c.text, &err);
    ASSERT_NE(oid, nullptr);
    EXPECT_EQ(err, NVrcResult::eOk);
    ASSERT_EQ(oid->count(), c.subids.size());
    for (size_t i = 0; i < c.subids.size(); ++i) EXPECT_EQ(oid->at(i), c.subids[i]);
    EXPECT_EQ(text_of(oid), c.printed);
    EXPECT_EQ(oid->compare(c.printed), 0);
    oid->release();
  }
}

TEST(AsnObjectId, RefusesTextThatIsNotDotted) {
  // Empty parts, a trailing dot, letters, 4294967296 (one past 32 bits), spaces and signs are each
  // refused with a null result.
  for (const char* bad : {"1..3", "1.3.", "a.b", "1.3.4294967296", "1 .3", "-1.3"}) {
    SCOPED_TRACE(bad);
    NVrcResult::ECode err = NVrcResult::eOk;
    EXPECT_EQ(vrc_create_asn_object_id(bad, &err), nullptr);
    EXPECT_EQ(err, NVrcResult::eBadArgument);
  }
  IVrcAsnObjectID* oid = vrc_create_asn_object_id("1.3.6");
  EXPECT_EQ(oid->set_dotted("1.x"), NVrcResult::eBadArgument);
  EXPECT_EQ(oid->compare("1.3.6"), 0) << "a refused text leaves the identifier as it was";
  oid->release();
}

// Reads two hex digits per byte and skips spaces, so each group must hold an even number of
// digits.
std::vector<uint8_t> bytes_of(const char* hex) {
  std::vector<uint8_t> out;
  for (const char* p = hex; *p != 0;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out.push_back(static_cast<uint8_t>(std::stoul(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

// Identifiers made alone and in a shared block, with the block cache (and
// so one block for all) on and off.
struct BerCase {
  std::string contents;  // hex
  std::string dotted;    // "-": not decodable
};

std::string repeated(const std::string& part, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += part;
  return out;
}

// The identifier is preset to "9.9.9", so a refused encoding visibly empties it rather than
// leaving stale arcs.
void expect_set_ber(IVrcAsnObjectID* oid, const BerCase& c) {
  SCOPED_TRACE(c.contents);
  ASSERT_EQ(oid->set_dotted("9.9.9"), NVrcResult::eOk);
  std::vector<uint8_t> b = bytes_of(c.contents.c_str());
  NVrcResult::ECode rc = vrc_asn_object_id_set_ber(oid, b.data(), b.size());
  if (c.dotted == "-") {
    EXPECT_EQ(rc, NVrcResult::eUndecodable);
    EXPECT_EQ(oid->count(), 0u) << "a refused encoding leaves the identifier empty";
  } else {
    EXPECT_EQ(rc, NVrcResult::eOk);
    EXPECT_EQ(text_of(oid), c.dotted);
  }
}

// The first byte packs two arcs as 40 * first + second: 0x2B = 43 gives 1.3, 0x50 gives 2.0, 0x7F
// gives 2.47. Groups carry 7 bits each, with the top bit marking continuation: 88 37 is 8 * 128 +
// 55 = 1079, so 2.999. 81 FD 59 is 16384 + 125 * 128 + 89 = 32473. 90 80 80 80 00 is 2^32, too
// large for an arc.
TEST(AsnObjectId, SetFromBerContents) {
  // Sub-identifiers are widened eight bytes at a time up to a group of
  // several bytes: groups sit before, across and after such runs.
  const BerCase cases[] = {
      {"", ""},
      {"2B 06 01 02 01 01 01 00", "1.3.6.1.2.1.1.1.0"},
      {"00", "0.0"},
      {"27", "0.39"},
      {"28", "1.0"},
      {"4F", "1.39"},
      {"50", "2.0"},
      {"7F", "2.47"},
      {"88 37 03", "2.999.3"},
      {"8F FF FF FF 7F", "2.4294967215"},
      {"2B 8F FF FF FF 7F", "1.3.4294967295"},
      {"2B 80 80 01", "1.3.1"},
      {"2B 01 02 03 04 05 06 07 08 81 01", "1.3.1.2.3.4.5.6.7.8.129"},
      {"2B 81 01 01 02 03 04 05 06 07 08", "1.3.129.1.2.3.4.5.6.7.8"},
      {"2B 01 02 03 04 05 06 07 81 00 08 09 0A 0B 0C 0D 0E 0F 10 82 80 00 11",
       "1.3.1.2.3.4.5.6.7.128.8.9.10.11.12.13.14.15.16.32768.17"},
      {"2B 06 01 04 01 81 FD 59 01 07", "1.3.6.1.4.1.32473.1.7"},
      // As long as an identifier holds in itself, and longer.
      {"2B " + repeated("01 ", 12), "1.3" + repeated(".1", 12)},
      {"2B " + repeated("01 ", 13), "1.3" + repeated(".1", 13)},
      {"2B " + repeated("01 ", 40) + "81 00", "1.3" + repeated(".1", 40) + ".128"},
      {"2B " + repeated("81 80 00 ", 30), "1.3" + repeated(".16384", 30)},
      {"2B 90 80 80 80 00", "-"},  // 2^32
      {"90 80 80 80 00", "-"},
      {"2B 06 81", "-"},  // the last group never ends
      {"2B 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 83", "-"},
      {"2B " + repeated("01 ", 40) + "83", "-"},
      {"FF", "-"},
  };
  for (bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "block cache on" : "block cache off");
    bool was = vrc::use_block_cache(cache);
    // Room for two values per case, so the block never fills even if released values give nothing
    // back.
    vrc::SharedBlock* block = vrc::SharedBlock::create(2 * std::size(cases) * vrc_asn_value_room());
    ASSERT_NE(block, nullptr);
    for (const BerCase& c : cases) {
      IVrcAsnObjectID* alone = vrc_create_asn_object_id();
      expect_set_ber(alone, c);
      alone->release();
      // Its neighbour in the block stays as it was.
      IVrcAsnObjectID* shared = vrc_create_asn_object_id_in(block);
      IVrcAsnObjectID* next = vrc_create_asn_object_id_in(block);
      ASSERT_NE(next, nullptr);
      ASSERT_EQ(next->set_dotted("7.7"), NVrcResult::eOk);
      expect_set_ber(shared, c);
      EXPECT_EQ(text_of(next), "7.7");
      shared->release();
      next->release();
    }
    // Sealed only after every value is released; the cache setting is then restored for later
    // tests.
    block->seal();
    vrc::use_block_cache(was);
  }
  // A null identifier is refused before the bytes are read.
  EXPECT_EQ(vrc_asn_object_id_set_ber(nullptr, nullptr, 0), NVrcResult::eBadArgument);
}

TEST(AsnValue, ValuesMadeInABlockAreLikeOthersAndEndWithIt) {
  for (bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "block cache on" : "block cache off");
    bool was = vrc::use_block_cache(cache);
    // Counts are compared with this baseline, so blocks kept alive elsewhere do not matter.
    const long blocks = vrc::shared_blocks_alive();
    vrc::SharedBlock* block = vrc::SharedBlock::create(3 * vrc_asn_value_room());
    ASSERT_NE(block, nullptr);
    // A refused type takes no room: three values still fit in the block afterwards.
    EXPECT_EQ(vrc_create_asn_value_in(block, static_cast<NVrcAsnValue::EAsnType>(0x45)), nullptr);
    IVrcAsnValue* text = vrc_create_asn_value_in(block, NVrcAsnValue::eOctetString);
    IVrcAsnValue* number = vrc_create_asn_value_in(block, NVrcAsnValue::eCounter64);
    IVrcAsnObjectID* name = vrc_create_asn_object_id_in(block);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(number, nullptr);
    ASSERT_NE(name, nullptr);
    // The block was sized for exactly three values, so a fourth is refused.
    EXPECT_EQ(vrc_create_asn_value_in(block, NVrcAsnValue::eNull), nullptr) << "the block is full";
    // Sealing does not end the block while its values live; they stay usable below.
    block->seal();
    EXPECT_EQ(text->type(), NVrcAsnValue::eOctetString);
    EXPECT_EQ(text->get_length(), 0u);
    EXPECT_EQ(number->get_high(), 0u);
    EXPECT_EQ(name->count(), 0u);
    // Longer than a value holds in itself.
    std::string long_text(300, 'q');
    ASSERT_EQ(text->set_bytes(long_text.data(), long_text.size()), NVrcResult::eOk);
    // The copy outlives the block, as text_of(copy) shows after the last block value is gone.
    IVrcAsnValue* copy = text->clone();
    EXPECT_TRUE(copy->equals(text));
    ASSERT_EQ(name->set_dotted("1.3.6.1.4.1.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9"), NVrcResult::eOk);
    text->release();
    number->release();
    // name still lives in the block, so the block counts as alive.
    EXPECT_EQ(vrc::shared_blocks_alive(), blocks + 1) << "one of its values is alive";
    name->release();
    // The block ends with its last value, even though copy is still alive, so a clone does not
    // hold the block.
    EXPECT_EQ(vrc::shared_blocks_alive(), blocks);
    EXPECT_EQ(text_of(copy), long_text);
    copy->release();
    vrc::use_block_cache(was);
  }
}

TEST(AsnObjectId, AppendEraseAndCompareOrder) {
  IVrcAsnObjectID* oid = vrc_create_asn_object_id("1.3.6.1.4.1.9");
  IVrcAsnObjectID* tail = vrc_create_asn_object_id("0.12");
  ASSERT_EQ(oid->append_oid(tail), NVrcResult::eOk);
  EXPECT_EQ(oid->compare("1.3.6.1.4.1.9.0.12"), 0);
  // erase(start, count) removes the two arcs appended from tail.
  ASSERT_EQ(oid->erase(oid->count() - 2, 2), NVrcResult::eOk);
  EXPECT_EQ(oid->compare("1.3.6.1.4.1.9"), 0);
  // Arcs compare as numbers, so 9 sorts before 10.
  EXPECT_LT(oid->compare("1.3.6.1.4.1.10"), 0);
  // A proper prefix sorts before the longer identifier.
  EXPECT_GT(oid->compare("1.3.6.1.4.1"), 0);
  ASSERT_EQ(oid->append(42), NVrcResult::eOk);
  EXPECT_EQ(oid->compare("1.3.6.1.4.1.9.42"), 0);
  IVrcAsnObjectID* copy = oid->clone();
  EXPECT_TRUE(copy->equals(oid));
  // The clone is independent: changing it leaves oid unchanged, and the two no longer compare
  // equal.
  copy->append(1);
  EXPECT_FALSE(copy->equals(oid));
  copy->release();
  tail->release();
  oid->release();
}

TEST(AsnValue, NumbersAndTextsPerKind) {
  IVrcAsnValue* ip = vrc_create_asn_value("0.0.0.0", NVrcAsnValue::eIpAddress);
  ASSERT_NE(ip, nullptr);
  ASSERT_EQ(ip->get_length(), 4u);
  // An IpAddress value is held as four raw bytes.
  EXPECT_EQ(std::memcmp(ip->get_bytes(), "\0\0\0\0", 4), 0);
  EXPECT_EQ(text_of(ip), "0.0.0.0");
  ip->release();
  EXPECT_EQ(vrc_create_asn_value("256.0.0.1", NVrcAsnValue::eIpAddress), nullptr);

  IVrcAsnValue* i = vrc_create_asn_value(-5L, NVrcAsnValue::eInteger);
  EXPECT_EQ(i->get_int32(), -5);
  EXPECT_EQ(text_of(i), "-5");
  i->set_int32(INT32_MIN);
  EXPECT_EQ(i->get_int32(), INT32_MIN);
  i->release();

  // TimeTicks covers the full unsigned 32-bit range.
  IVrcAsnValue* t = vrc_create_asn_value(4294967295L, NVrcAsnValue::eTimeTicks);
  EXPECT_EQ(t->get_uint32(), 4294967295u);
  t->release();

  // 2^64 - 1 is split into 32-bit high and low halves, both all ones.
  IVrcAsnValue* c = vrc_create_asn_value("18446744073709551615", NVrcAsnValue::eCounter64);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->get_high(), 0xFFFFFFFFu);
  EXPECT_EQ(c->get_low(), 0xFFFFFFFFu);
  c->release();

  IVrcAsnValue* s = vrc_create_asn_value("public", NVrcAsnValue::eOctetString);
  IVrcAsnValue* same = s->clone();
  EXPECT_TRUE(s->equals(same));
  same->set_bytes("publix", 6);
  EXPECT_FALSE(s->equals(same));
  same->release();
  s->release();

  IVrcAsnValue* null = vrc_create_asn_value(NVrcAsnValue::eNull);
  EXPECT_EQ(null->type(), NVrcAsnValue::eNull);
  // Asking a value for a kind it is not gives null.
  EXPECT_EQ(null->query(NVrcAsnValue::eObjectId), nullptr);
  null->release();
  EXPECT_EQ(vrc_create_asn_value(static_cast<NVrcAsnValue::EAsnType>(0x45)), nullptr);
}

// Records which visitor operation a value calls.
class RecordingVisitor final : public IVrsAsnVisitor {
 public:
  int called = 0;
  NVrcResult::ECode hit(int n) {
    called = n;
    return NVrcResult::eOk;
  }
  NVrcResult::ECode visit_object_id(IVrcAsnObjectID*) override { return hit(1); }
  NVrcResult::ECode visit_octets(IVrcAsnValue*) override { return hit(2); }
  NVrcResult::ECode visit_integer(IVrcAsnValue*) override { return hit(3); }
  NVrcResult::ECode visit_null(IVrcAsnValue*) override { return hit(4); }
  NVrcResult::ECode visit_counter(IVrcAsnValue*) override { return hit(5); }
  NVrcResult::ECode visit_unsigned(IVrcAsnValue*) override { return hit(6); }
  NVrcResult::ECode visit_time_ticks(IVrcAsnValue*) override { return hit(7); }
  NVrcResult::ECode visit_counter64(IVrcAsnValue*) override { return hit(8); }
  NVrcResult::ECode visit_address(IVrcAsnValue*) override { return hit(9); }
  NVrcResult::ECode visit_unsupported_1(IVrcAsnValue*) override { return hit(10); }
  NVrcResult::ECode visit_unsupported_2(IVrcAsnValue*) override { return hit(11); }
  NVrcResult::ECode visit_exception(IVrcAsnValue*) override { return hit(12); }
};

TEST(AsnValue, AcceptCallsTheOperationOfItsKind) {
  // OctetString and Opaque share visit_octets, and the three exception kinds share
  // visit_exception. No kind is expected to reach the two unsupported operations.
  const std::pair<NVrcAsnValue::EAsnType, int> cases[] = {
      {NVrcAsnValue::eObjectId, 1},      {NVrcAsnValue::eOctetString, 2},  {NVrcAsnValue::eOpaque, 2},
      {NVrcAsnValue::eInteger, 3},       {NVrcAsnValue::eNull, 4},         {NVrcAsnValue::eCounter, 5},
      {NVrcAsnValue::eGauge, 6},         {NVrcAsnValue::eTimeTicks, 7},    {NVrcAsnValue::eCounter64, 8},
      {NVrcAsnValue::eIpAddress, 9},     {NVrcAsnValue::eNoSuchObject, 12}, {NVrcAsnValue::eNoSuchInstance, 12},
      {NVrcAsnValue::eEndOfMibView, 12},
  };
  for (auto [type, op] : cases) {
    SCOPED_TRACE(type);
    RecordingVisitor v;
    IVrcAsnValue* value = vrc_create_asn_value(type);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->accept(&v), NVrcResult::eOk);
    EXPECT_EQ(v.called, op);
    value->release();
  }
}

}  // namespace
