#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "asnkit/asn_value.h"

namespace {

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

TEST(AsnObjectId, AppendEraseAndCompareOrder) {
  IVrcAsnObjectID* oid = vrc_create_asn_object_id("1.3.6.1.4.1.9");
  IVrcAsnObjectID* tail = vrc_create_asn_object_id("0.12");
  ASSERT_EQ(oid->append_oid(tail), NVrcResult::eOk);
  EXPECT_EQ(oid->compare("1.3.6.1.4.1.9.0.12"), 0);
  ASSERT_EQ(oid->erase(oid->count() - 2, 2), NVrcResult::eOk);
  EXPECT_EQ(oid->compare("1.3.6.1.4.1.9"), 0);
  EXPECT_LT(oid->compare("1.3.6.1.4.1.10"), 0);
  EXPECT_GT(oid->compare("1.3.6.1.4.1"), 0);
  ASSERT_EQ(oid->append(42), NVrcResult::eOk);
  EXPECT_EQ(oid->compare("1.3.6.1.4.1.9.42"), 0);
  IVrcAsnObjectID* copy = oid->clone();
  EXPECT_TRUE(copy->equals(oid));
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

  IVrcAsnValue* t = vrc_create_asn_value(4294967295L, NVrcAsnValue::eTimeTicks);
  EXPECT_EQ(t->get_uint32(), 4294967295u);
  t->release();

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
