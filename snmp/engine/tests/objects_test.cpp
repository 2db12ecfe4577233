/*
 * Tests the engine's object library from outside: its factories under allocation failure and by
 * ordinal, then var binds, var bind lists, PDUs, targets, packets, raw packets and lists. Each
 * test builds objects through the factories and the snmptest helpers, drives them through their
 * calls and releases each object it still owns with release(). The tests check defaults and who
 * owns an object after add, set, remove, detach and erase. They also check what clone and equals
 * compare, and that refused or out-of-memory calls leave the object as it was. The three helpers
 * below turn a list into vectors so a whole list can be compared in one expectation.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "basekit/memory.h"
#include "kernel/ordinals.h"
#include "snmp_test_util.h"
#include "snmpeng/objects.h"

namespace {

using namespace snmptest;

// Per-binding status in list order.
std::vector<int> statuses(const IVrsVarBindList* list) {
  std::vector<int> s;
  for (size_t i = 0; i < list->count(); ++i) s.push_back(list->get(i)->get_status());
  return s;
}

// Binding OIDs as dotted text, in list order.
std::vector<std::string> names(const IVrsVarBindList* list) {
  std::vector<std::string> n;
  for (size_t i = 0; i < list->count(); ++i) n.push_back(text_of(list->get(i)->get_oid()));
  return n;
}

// Each OID is added with a null value, which a binding stores as ASN NULL. A failed add is
// recorded without stopping the test. The caller releases the list.
IVrsVarBindList* list_of(const std::vector<const char*>& oids) {
  IVrsVarBindList* l = vrs_create_var_bind_list();
  for (const char* o : oids) EXPECT_EQ(l->add(oid(o), nullptr), NVrcResult::eOk);
  return l;
}

// While a ScopedAllocationFailure(0) is in scope, every factory must return null and report
// eOutOfMemory through its out-parameter.
TEST(Factories, OutOfMemoryGivesNullAndMinusThree) {
  // Each factory is wrapped to return void* so that one table holds them all. The target factory
  // gets type 0, the only type TargetTypesAndDefaults shows it accepts.
  const std::pair<const char*, std::function<void*(NVrcResult::ECode*)>> factories[] = {
      {"var bind", [](NVrcResult::ECode* e) { return static_cast<void*>(vrs_create_var_bind(e)); }},
      {"var bind list", [](NVrcResult::ECode* e) { return static_cast<void*>(vrs_create_var_bind_list(e)); }},
      {"pdu", [](NVrcResult::ECode* e) { return static_cast<void*>(vrs_create_pdu(e)); }},
      {"target", [](NVrcResult::ECode* e) { return static_cast<void*>(vrs_create_snmp_target(0, e)); }},
      {"c target", [](NVrcResult::ECode* e) { return static_cast<void*>(vrs_create_snmp_c_target(e)); }},
      {"packet", [](NVrcResult::ECode* e) { return static_cast<void*>(vrs_create_snmp_packet(e)); }},
      {"packet list", [](NVrcResult::ECode* e) { return static_cast<void*>(vrs_create_snmp_packet_list(e)); }},
      {"pdu list", [](NVrcResult::ECode* e) { return static_cast<void*>(vrs_create_pdu_list(e)); }},
      {"raw packet", [](NVrcResult::ECode* e) { return static_cast<void*>(vrs_create_raw_packet(e)); }},
  };
  for (const auto& [name, make] : factories) {
    SCOPED_TRACE(name);
    NVrcResult::ECode err = NVrcResult::eOk;
    // The guard ends with each loop pass, so every factory meets a fresh one.
    vrc::ScopedAllocationFailure fail(0);
    EXPECT_EQ(make(&err), nullptr);
    EXPECT_EQ(err, NVrcResult::eOutOfMemory);
  }
}

// Programs built against the library reach its factories by number.
TEST(Factories, OrdinalsNameTheirExports) {
  // RTLD_NOLOAD returns a handle only if the library is already loaded. The test thereby reaches
  // the copy it is linked with instead of loading another.
  void* library = dlopen(SNMPENG_PATH, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << dlerror();
  // A null name means no export may sit at that ordinal. Ordinals 9 and 202 lie just past the used
  // ranges 1–8 and 200–201.
  const std::pair<unsigned, const char*> exports[] = {
      {1, "vrs_create_var_bind"},
      {2, "vrs_create_var_bind_list"},
      {3, "vrs_create_pdu"},
      {4, "vrs_create_snmp_target"},
      {5, "vrs_create_snmp_c_target"},
      {6, "vrs_create_snmp_packet"},
      {7, "vrs_create_snmp_packet_list"},
      {8, "vrs_create_pdu_list"},
      {100, "vrs_create_snmp_request_session"},
      {101, "vrs_create_snmp_trap_session"},
      {200, "vrs_get_snmp_translator"},
      {201, "vrs_create_raw_packet"},
      {9, nullptr},
      {202, nullptr},
  };
  for (const auto& [ordinal, name] : exports) {
    SCOPED_TRACE(ordinal);
    // The address found by ordinal must equal the one dlsym finds by name, so both reach the same
    // function.
    void* found = PxlProcByOrdinal(library, ordinal);
    if (name == nullptr) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found, dlsym(library, name)) << name;
    }
  }
  // Drops the reference this dlopen added.
  dlclose(library);
}

TEST(Factories, TargetTypesAndDefaults) {
  NVrcResult::ECode err = NVrcResult::eOk;
  EXPECT_EQ(vrs_create_snmp_target(1, &err), nullptr);
  EXPECT_EQ(err, NVrcResult::eBadArgument);
  // A null error pointer is accepted.
  IVrsSnmpTarget* t = vrs_create_snmp_target(0, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->get_type(), 0);
  EXPECT_EQ(t->get_version(), -1);
  EXPECT_EQ(t->get_timeout(), -1);
  EXPECT_EQ(t->get_retries(), 0);
  EXPECT_EQ(t->get_max_size(), 0u);
  EXPECT_EQ(t->get_address(), nullptr);
  t->release();

  IVrsPdu* p = vrs_create_pdu(&err);
  EXPECT_EQ(err, NVrcResult::eOk);
  // A fresh PDU has type -1 and error status 0, but after reset below its error status reads -1.
  EXPECT_EQ(p->get_type(), -1);
  EXPECT_EQ(p->get_request_id(), 0);
  EXPECT_EQ(p->get_error_status(), 0);
  EXPECT_EQ(p->get_error_index(), 0);
  EXPECT_EQ(p->get_var_bind_list(), nullptr);
  p->set_request_id(77);
  p->set_type(NVrsPdu::eGet);
  p->add(oid("1.3.6"), nullptr);
  // reset drops the bindings and the type but keeps the request id.
  p->reset();
  EXPECT_EQ(p->get_type(), -1);
  EXPECT_EQ(p->get_error_status(), -1);
  EXPECT_EQ(p->get_request_id(), 77) << "reset keeps the request id";
  EXPECT_EQ(p->get_var_bind_list(), nullptr);
  p->release();
}

TEST(VarBind, SetCloneDetach) {
  IVrsVarBind* b = vrs_create_var_bind();
  ASSERT_EQ(b->set(oid("1.3.6.1"), nullptr), NVrcResult::eOk);
  ASSERT_NE(b->get_value(), nullptr);
  EXPECT_EQ(b->get_value()->type(), NVrcAsnValue::eNull) << "a NULL value stores an ASN NULL";
  b->set_status(3);
  // A clone copies the OID and value but not the status, so equals, which compares status, first
  // fails.
  IVrsVarBind* c = b->clone();
  EXPECT_EQ(c->get_status(), 0) << "a clone starts with status 0";
  EXPECT_FALSE(b->equals(c));
  c->set_status(3);
  EXPECT_TRUE(b->equals(c));
  EXPECT_FALSE(b->equals(nullptr));
  // The values now differ, so equals compares values too.
  c->set_value(vrc_create_asn_value(1L, NVrcAsnValue::eInteger));
  EXPECT_FALSE(b->equals(c));

  IVrcAsnObjectID* o = nullptr;
  // Hands the OID to the caller and leaves the binding empty; o must be released by the test.
  b->detach(&o, nullptr);
  EXPECT_EQ(text_of(o), "1.3.6.1");
  EXPECT_EQ(b->get_oid(), nullptr);
  EXPECT_EQ(b->get_value(), nullptr);
  o->release();
  {
    // This proves the guard makes an allocation fail at all, so the failure in the next block
    // comes from set.
    vrc::ScopedAllocationFailure fail(0);
    IVrcAsnObjectID* keep = vrc_create_asn_object_id();
    EXPECT_EQ(keep, nullptr);
  }
  IVrcAsnObjectID* keep = oid("1.2");
  {
    vrc::ScopedAllocationFailure fail(0);
    // The failed set does not take keep, so the test still releases it below.
    EXPECT_EQ(c->set(keep, nullptr), NVrcResult::eOutOfMemory);
  }
  EXPECT_EQ(text_of(c->get_oid()), "1.3.6.1") << "a failed set changes nothing";
  keep->release();
  c->release();
  b->release();
}

TEST(VarBindList, OperationsKeepOrderAndOwnership) {
  IVrsVarBindList* l = list_of({"1.1", "1.2", "1.3"});
  // A null OID or a null binding is refused.
  EXPECT_EQ(l->add(nullptr, nullptr), NVrcResult::eBadArgument);
  EXPECT_EQ(l->push_back(nullptr), NVrcResult::eBadArgument);
  ASSERT_EQ(l->add_front(oid("1.0"), nullptr), NVrcResult::eOk);
  IVrsVarBind* b = vrs_create_var_bind();
  b->set(oid("1.4"), nullptr);
  ASSERT_EQ(l->push_back(b), NVrcResult::eOk);
  EXPECT_EQ(names(l), (std::vector<std::string>{"1.0", "1.1", "1.2", "1.3", "1.4"}));
  // Five bindings have indices 0 to 4, so index 5 is refused.
  EXPECT_EQ(l->remove(5, nullptr), NVrcResult::eBadArgument);
  IVrsVarBind* removed = nullptr;
  // With an out-pointer the removed binding, the very object pushed, goes back to the caller, who
  // releases it.
  ASSERT_EQ(l->remove(4, &removed), NVrcResult::eOk);
  EXPECT_EQ(removed, b);
  removed->release();
  ASSERT_EQ(l->remove(0, nullptr), NVrcResult::eOk);
  // After two removals three bindings are left, so index 3 is past the end.
  EXPECT_EQ(l->get(3), nullptr);

  NVrcResult::ECode err = NVrcResult::eOk;
  // Start 3 equals the count of 3, so nothing can be taken.
  EXPECT_EQ(l->sublist(3, 1, &err), nullptr);
  EXPECT_EQ(err, NVrcResult::eBadArgument);
  // A length past the end is cut at the end: from index 1 of "1.1", "1.2", "1.3" that leaves two
  // bindings.
  IVrsVarBindList* tail = l->sublist(1, 10, &err);
  EXPECT_EQ(names(tail), (std::vector<std::string>{"1.2", "1.3"}));
  IVrsVarBindList* copy = l->clone();
  EXPECT_TRUE(copy->equals(l));
  EXPECT_FALSE(copy->equals(tail));

  // Asked for 5 with 3 present, split_front moves all 3 and leaves l empty.
  IVrsVarBindList* front = l->split_front(5, &err);
  EXPECT_EQ(front->count(), 3u) << "split_front moves at most what there is";
  EXPECT_EQ(l->count(), 0u);
  EXPECT_EQ(l->pop_front(), nullptr);
  // The non-null placeholder shows that take_front writes null when the list is empty.
  IVrcAsnObjectID* o = reinterpret_cast<IVrcAsnObjectID*>(1);
  l->take_front(&o, nullptr);
  EXPECT_EQ(o, nullptr);
  // Takes the first binding's OID and drops that binding, leaving two.
  front->take_front(&o, nullptr);
  EXPECT_EQ(text_of(o), "1.1");
  o->release();
  EXPECT_EQ(front->count(), 2u);

  for (auto* x : {l, tail, copy, front}) x->release();
}

TEST(VarBindList, MarkErrorNamesOneBinding) {
  struct Case {
    int status, index;
    std::vector<int> expected;
  };
  // The index is 1-based: {5, 2} marks the second binding with 5. Index 0, 4 (past three bindings)
  // and -1 mark none. Every unmarked binding gets 100.
  const Case cases[] = {
      {5, 2, {100, 5, 100}},
      {5, 0, {100, 100, 100}},
      {2, 3, {100, 100, 2}},
      {2, 4, {100, 100, 100}},
      {2, -1, {100, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    IVrsVarBindList* l = list_of({"1.1", "1.2", "1.3"});
    // set_all_status below then overwrites every status, marked or not.
    l->mark_error(c.status, c.index);
    EXPECT_EQ(statuses(l), c.expected);
    l->set_all_status(0);
    EXPECT_EQ(statuses(l), (std::vector<int>{0, 0, 0}));
    l->release();
  }
}

TEST(VarBindList, OutOfMemoryLeavesTheListAsItWas) {
  IVrsVarBindList* l = list_of({"1.1"});
  IVrcAsnObjectID* o = oid("1.2");
  {
    vrc::ScopedAllocationFailure fail(0);
    // The list does not take o when the add fails, so the test releases it below.
    EXPECT_EQ(l->add(o, nullptr), NVrcResult::eOutOfMemory);
  }
  EXPECT_EQ(l->count(), 1u);
  o->release();
  l->release();
}

TEST(Pdu, TrapFieldsHeaderCopyAndEquality) {
  IVrsPdu* p = vrs_create_pdu();
  IVrcAsnValue* ticks = vrc_create_asn_value(100L, NVrcAsnValue::eTimeTicks);
  ASSERT_EQ(p->set_timestamp(ticks), NVrcResult::eOk);
  IVrcAsnValue* integer = vrc_create_asn_value(5L, NVrcAsnValue::eInteger);
  // Only a TimeTicks value is taken as a timestamp.
  EXPECT_EQ(p->set_timestamp(integer), NVrcResult::eBadArgument);
  EXPECT_EQ(p->get_timestamp(), ticks) << "a refused timestamp keeps the old one";
  // Only an OID is taken as an enterprise, so the refused integer stays the test's to release.
  EXPECT_EQ(p->set_enterprise(integer), NVrcResult::eBadArgument);
  integer->release();
  // The accepted values belong to p from here on; the test never releases them itself.
  EXPECT_EQ(p->set_enterprise(oid("1.3.6.1.4.1.9.0.12")), NVrcResult::eOk);
  p->set_type(NVrsPdu::eTrap);

  IVrsPdu* q = vrs_create_pdu();
  EXPECT_FALSE(q->equals(p)) << "a PDU of type -1 equals nothing";
  IVrcAsnValue* own = vrc_create_asn_value(7L, NVrcAsnValue::eTimeTicks);
  q->set_timestamp(own);
  IVrsPdu* plain = pdu(NVrsPdu::eGet, 9, {"1.3.6.1"});
  // Copies header fields such as the request id (9). It leaves the bindings and, because plain has
  // no timestamp, q's own timestamp untouched.
  ASSERT_EQ(q->copy_header(plain), NVrcResult::eOk);
  EXPECT_EQ(q->get_timestamp(), own) << "a source without timestamp leaves this one";
  EXPECT_EQ(q->get_request_id(), 9);
  EXPECT_EQ(q->get_var_bind_list(), nullptr) << "copy_header copies no bindings";
  // After a full copy, equality holds in both directions.
  ASSERT_EQ(q->copy_from(p), NVrcResult::eOk);
  EXPECT_TRUE(q->equals(p));
  EXPECT_TRUE(p->equals(q));
  // Changing q's enterprise leaves p's unchanged, so copy_from gave q an enterprise of its own.
  q->get_enterprise()->append(1);
  EXPECT_FALSE(q->equals(p));

  IVrsPdu* c = plain->clone();
  EXPECT_TRUE(c->equals(plain));
  // equals compares the error index.
  c->set_error_index(1);
  EXPECT_FALSE(c->equals(plain));

  IVrsPdu* empty = vrs_create_pdu();
  // The non-null placeholder shows that take_front writes null when a PDU has no list.
  IVrcAsnObjectID* o = reinterpret_cast<IVrcAsnObjectID*>(1);
  empty->take_front(&o, nullptr);
  EXPECT_EQ(o, nullptr) << "no list: nothing happens";
  EXPECT_EQ(empty->pop_front(), nullptr);
  for (auto* x : {p, q, plain, c, empty}) x->release();
}

// Counts the visits of accept.
class TargetVisitor final : public IVrsTargetVisitor {
 public:
  // Holds the target handed to the last visit_target call; it stays null until accept calls it.
  IVrsSnmpCTarget* seen = nullptr;
  NVrcResult::ECode visit_target(IVrsSnmpCTarget* t) override {
    seen = t;
    return NVrcResult::eOk;
  }
};

TEST(Target, EqualityCopyAndViews) {
  IVrsSnmpTarget* a = target(0, "public");
  IVrsSnmpTarget* b = target(1, "public", 99);
  IVrcAddress* addr = nullptr;
  ASSERT_EQ(vrc_create_ip_address("127.0.0.1", 161, &addr), NVrcResult::eOk);
  ASSERT_EQ(a->set_address(addr), NVrcResult::eOk);
  // The caller keeps ownership of addr and releases it.
  EXPECT_NE(a->get_address(), addr) << "the target keeps a clone";
  EXPECT_TRUE(a->get_address()->equals(addr));
  addr->release();
  // Target equality looks at the community only; address and version may differ.
  EXPECT_TRUE(a->equals(b)) << "same community, other address and version";
  // A target without a community equals only another without one.
  IVrsSnmpTarget* none = vrs_create_snmp_target(0);
  EXPECT_FALSE(a->equals(none));
  EXPECT_FALSE(none->equals(a));
  IVrsSnmpTarget* none2 = vrs_create_snmp_target(0);
  EXPECT_TRUE(none->equals(none2));

  // Each setter returns the value it set.
  EXPECT_EQ(a->set_retries(4), 4);
  EXPECT_EQ(a->set_timeout(250), 250);
  IVrsSnmpTarget* c = a->clone();
  EXPECT_EQ(c->get_retries(), 4);
  EXPECT_EQ(c->get_timeout(), 250);
  EXPECT_EQ(c->get_max_size(), 1472u);
  EXPECT_EQ(address_text(c->get_address()), "127.0.0.1:161");
  EXPECT_STREQ(c->community_view()->get_community(), "public");

  // An unknown interface id (7) writes null into the placeholder, id 0 yields the target itself,
  // and a null out-pointer is accepted.
  void* view = reinterpret_cast<void*>(1);
  c->query_interface(7, &view);
  EXPECT_EQ(view, nullptr);
  c->query_interface(0, &view);
  EXPECT_EQ(view, static_cast<void*>(c));
  c->query_interface(3, nullptr);
  TargetVisitor v;
  // accept passes the visitor the community view of the target.
  ASSERT_EQ(c->accept(&v), NVrcResult::eOk);
  EXPECT_EQ(v.seen, c->community_view());

  // reset clears the address, community and version.
  c->reset();
  EXPECT_EQ(c->get_address(), nullptr);
  EXPECT_EQ(c->community_view()->get_community(), nullptr);
  EXPECT_EQ(c->get_version(), -1);
  for (auto* x : {a, b, c, none, none2}) x->release();
}

TEST(Packet, CloneEqualsDetach) {
  IVrsSnmpPacket* p = vrs_create_snmp_packet();
  IVrsSnmpPacket* q = vrs_create_snmp_packet();
  EXPECT_TRUE(p->equals(q)) << "both empty";
  // The packet takes the PDU and the target; the test never releases them itself.
  p->set_pdu(pdu(NVrsPdu::eGet, 1, {"1.3.6.1"}));
  p->set_target(target(0, "public"));
  EXPECT_FALSE(p->equals(q));
  IVrsSnmpPacket* c = p->clone();
  EXPECT_TRUE(c->equals(p));
  // detach_pdu hands the PDU to the caller and leaves the packet without one.
  IVrsPdu* taken = c->detach_pdu();
  EXPECT_EQ(c->get_pdu(), nullptr);
  taken->release();
  // Changing only the community is enough to make the packets differ.
  c->set_target(target(0, "private"));
  EXPECT_FALSE(c->equals(p));
  for (auto* x : {p, q, c}) x->release();
}

TEST(RawPacket, OwnerKindsCursorAndBounds) {
  IVrsRawPacket* r = vrs_create_raw_packet();
  // A fresh raw packet's owner kind is eBlock.
  EXPECT_EQ(r->get_owner_kind(), NVrsRawPacket::eBlock);
  uint8_t stack[8] = {};
  r->attach(stack, sizeof stack, NVrsRawPacket::eBorrowed);
  EXPECT_EQ(r->get_cursor(), stack);
  // remaining is the size minus the cursor's offset: 8 at the start, then 8 − 3 = 5.
  EXPECT_EQ(r->remaining(), 8u);
  EXPECT_EQ(r->set_cursor(3), stack + 3);
  EXPECT_EQ(r->remaining(), 5u);
  // A cursor past size 8 is refused and the old cursor stays.
  EXPECT_EQ(r->set_cursor(9), nullptr) << "past the size: refused";
  EXPECT_EQ(r->get_cursor(), stack + 3);
  r->free_buffer();  // borrowed: not freed (the sanitizer would see it)
  EXPECT_EQ(r->get_buffer(), nullptr);
  // A library-allocated block of 16 bytes replaces the dropped stack buffer.
  ASSERT_TRUE(r->allocate(16));
  EXPECT_EQ(r->get_size(), 16u);
  size_t n = 0;
  // The block and its size go to the caller, who frees it with vrc::block_free and not free().
  uint8_t* block = r->detach(&n);
  EXPECT_EQ(n, 16u);
  EXPECT_EQ(r->get_buffer(), nullptr);
  vrc::block_free(block);
  {
    vrc::ScopedAllocationFailure fail(0);
    // Under the guard allocate reports failure with false.
    EXPECT_FALSE(r->allocate(16));
  }
  // A malloc'd buffer attached as eHeap is left for release to dispose of.
  r->attach(static_cast<uint8_t*>(std::malloc(4)), 4, NVrsRawPacket::eHeap);
  r->release();
}

TEST(List, EraseLeavesTheItemAliveWhilePopReleasesIt) {
  IVrsList* l = vrs_create_pdu_list();
  // A null item is refused.
  EXPECT_EQ(l->push_back(nullptr), NVrcResult::eBadArgument);
  IVrsPdu* first = pdu(NVrsPdu::eGet, 1, {});
  IVrsPdu* second = pdu(NVrsPdu::eGet, 2, {});
  IVrsPdu* third = pdu(NVrsPdu::eGet, 3, {});
  ASSERT_EQ(l->push_back(second), NVrcResult::eOk);
  ASSERT_EQ(l->push_front(first), NVrcResult::eOk);
  ASSERT_EQ(l->push_back(third), NVrcResult::eOk);
  EXPECT_EQ(l->size(), 3u);

  // The order is first, second, third, because first went to the front.
  IVrsList::Iterator* it = l->begin();
  EXPECT_EQ(l->get(it), first);
  l->next(it);
  // After erase the iterator stands on the next item, third.
  l->erase(it);  // second leaves the list and stays ours
  EXPECT_EQ(l->get(it), third);
  l->next(it);
  // Past the last item get yields null.
  EXPECT_EQ(l->get(it), nullptr);
  l->next(it);
  l->erase(it);  // at the end: nothing
  l->free_iterator(it);
  EXPECT_EQ(l->size(), 2u);
  EXPECT_EQ(second->get_request_id(), 2);
  second->release();

  // pop_front, unlike erase, releases the item itself.
  EXPECT_EQ(l->pop_front(), NVrcResult::eOk);  // first released by the list
  EXPECT_EQ(l->size(), 1u);
  l->release();  // third released by the list
  IVrsList* empty = vrs_create_snmp_packet_list();
  // Popping from an empty list still reports eOk.
  EXPECT_EQ(empty->pop_back(), NVrcResult::eOk);
  empty->release();
}

}  // namespace
