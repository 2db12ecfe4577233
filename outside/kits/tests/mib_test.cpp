/*
 * Drives the MIB layer against a local Responder that plays an SNMP agent. Each test fills a mib
 * utility with get or set entries, each a MIB id plus a row instance, and runs it through an
 * IVraMib toward an agent on the responder's port. It then checks the decoded response and the
 * requests the responder recorded. Resolving ids and naming trap packets are checked without any
 * traffic.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mibkit/mib.h"
#include "responder.h"
#include "snmp_test_util.h"

namespace {

using namespace snmptest;

const char* kClientRow = "1.6.127.0.0.1.0.162";

// A response to the request with the given values (NULL: the request's own).
Bytes answer_with(const Request& r, const std::vector<IVrcAsnValue*>& values, int status = 0, int index = 0) {
  IVrsPdu* p = vrs_create_pdu();
  p->set_type(NVrsPdu::eResponse);
  p->set_request_id(r.request_id);
  p->set_error_status(status);
  p->set_error_index(index);
  for (size_t i = 0; i < r.names.size(); ++i) {
    p->add(oid(r.names[i].c_str()), i < values.size() ? values[i] : nullptr);
  }
  IVrsSnmpTarget* t = target(r.version, "public", 65535);
  Bytes b = encode(p, t);
  t->release();
  p->release();
  return b;
}

// The get test looks for "printer-community" in the raw request bytes. The failure cases pass a
// 100 ms timeout so the silent case ends quickly.
IVraAgent* agent_at(uint16_t port, int version = 0, int timeout = 2000) {
  IVrcAddress* a = nullptr;
  vrc_create_ip_address("127.0.0.1", port, &a);
  IVraAgent* agent = nullptr;
  EXPECT_EQ(vra_create_agent(a, "printer-community", version, timeout, 0, &agent), NVrcResult::eOk);
  a->release();
  return agent;
}

struct Mib {
  IVraMib* m = vra_create_mib();
  ~Mib() { m->release(); }
  IVraMib* operator->() const { return m; }
};

TEST(Mib, GetReadsTheIntegerOfTheRow) {
  Responder printer([](const Request& r, size_t) {
    return std::vector<Reply>{{answer_with(r, {vrc_create_asn_value(7L, NVrcAsnValue::eInteger)})}};
  });
  Mib mib;
  IVraAgent* agent = agent_at(printer.port());
  IVraMibUtility* u = vra_create_mib_utility();
  ASSERT_EQ(u->add_get(3881, kClientRow), NVrcResult::eOk);
  IVraMibResponse* response = nullptr;
  ASSERT_EQ(mib->get(agent, u, &response, 1), NVrcResult::eOk);
  long id = 0;
  ASSERT_EQ(response->read_integer(3881, 0, &id, 0, 0), NVrcResult::eOk);
  EXPECT_EQ(id, 7);
  // Reading an id the utility never added is a bad argument, even though the request itself
  // succeeded.
  EXPECT_EQ(response->read_integer(3880, 0, &id, 0, 0), NVrcResult::eBadArgument) << "not asked";
  EXPECT_EQ(response->get_result_pdu()->get_error_status(), 0);
  std::vector<Request> seen = printer.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].type, NVrsPdu::eGet);
  EXPECT_EQ(seen[0].names, (std::vector<std::string>{"1.3.6.1.4.1.32473.1.1.1.2.1.6.127.0.0.1.0.162"}));
  EXPECT_NE(std::string(seen[0].bytes.begin(), seen[0].bytes.end()).find("printer-community"), std::string::npos);
  response->release();
  u->release();
  agent->release();
}

TEST(Mib, AMissingRowOrAWrongValueIsNotAnInteger) {
  struct Case {
    const char* name;
    int version;
    std::function<Bytes(const Request&)> reply;
    NVrcResult::ECode get, read;
  };
  // Each case gives the expected results of get and of read_integer. A v1 error status 2 at index
  // 1 still lets get succeed, but the read fails. A noSuchInstance or an octet string cannot be
  // decoded as an integer. An empty reply makes get time out, and its read expectation applies
  // only if a response comes back anyway.
  const Case cases[] = {
      {"v1 noSuchName", 0, [](const Request& r) { return answer_with(r, {}, 2, 1); }, NVrcResult::eOk,
       NVrcResult::eMibSetFailed},
      {"v2c noSuchInstance", 1,
       [](const Request& r) { return answer_with(r, {vrc_create_asn_value(NVrcAsnValue::eNoSuchInstance)}); },
       NVrcResult::eOk, NVrcResult::eUndecodable},
      {"a text", 1,
       [](const Request& r) { return answer_with(r, {vrc_create_asn_value("7", NVrcAsnValue::eOctetString)}); },
       NVrcResult::eOk, NVrcResult::eUndecodable},
      {"no answer", 0, [](const Request&) { return Bytes{}; }, NVrcResult::eTimeout, NVrcResult::eOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Responder printer([&](const Request& r, size_t) {
      Bytes b = c.reply(r);
      // An empty Bytes becomes no reply at all, so the responder stays silent instead of sending
      // an empty datagram.
      return b.empty() ? std::vector<Reply>{} : std::vector<Reply>{{b}};
    });
    Mib mib;
    IVraAgent* agent = agent_at(printer.port(), c.version, 100);
    IVraMibUtility* u = vra_create_mib_utility();
    u->add_get(3881, kClientRow);
    IVraMibResponse* response = nullptr;
    ASSERT_EQ(mib->get(agent, u, &response, 1), c.get);
    if (response != nullptr) {
      long id = 0;
      EXPECT_EQ(response->read_integer(3881, 0, &id, 0, 0), c.read);
      response->release();
    }
    u->release();
    agent->release();
  }
}

TEST(Mib, SetSendsEveryColumnInOneRequest) {
  Responder printer([](const Request& r, size_t nth) {
    // nth counts the requests received. The first set gets status 0 and the second gets status 17
    // at index 1, so the same utility is sent twice to see both outcomes.
    return std::vector<Reply>{{answer_with(r, {}, nth == 0 ? 0 : 17, nth == 0 ? 0 : 1)}};
  });
  Mib mib;
  IVraAgent* agent = agent_at(printer.port(), 1);
  IVraMibUtility* u = vra_create_mib_utility();
  ASSERT_EQ(u->add_set(3880, kClientRow, NVrcAsnValue::eInteger, 4), NVrcResult::eOk);
  ASSERT_EQ(u->add_set(3882, kClientRow, NVrcAsnValue::eInteger, 2), NVrcResult::eOk);
  // A second entry for 3882 with an octet string is refused, so only the two integer sets are
  // expected on the wire.
  EXPECT_EQ(u->add_set(3882, kClientRow, NVrcAsnValue::eOctetString, 2), NVrcResult::eNotSupported);
  IVraMibResponse* response = nullptr;
  ASSERT_EQ(mib->set(agent, u, &response), NVrcResult::eOk);
  EXPECT_EQ(response->get_result_pdu()->get_error_status(), 0);
  response->release();
  ASSERT_EQ(mib->set(agent, u, &response), NVrcResult::eOk);
  // set still returns eOk when the reply carries an error status.
  EXPECT_EQ(response->get_result_pdu()->get_error_status(), 17) << "the caller judges the status";
  response->release();
  std::vector<Request> seen = printer.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].type, NVrsPdu::eSet);
  // Both columns travel in one set request, in the order they were added. The raw bytes are
  // decoded to check the values 4 and 2.
  EXPECT_EQ(seen[0].names, (std::vector<std::string>{"1.3.6.1.4.1.32473.1.1.1.1.1.6.127.0.0.1.0.162",
                                                     "1.3.6.1.4.1.32473.1.1.1.3.1.6.127.0.0.1.0.162"}));
  NVrcResult::ECode rc = NVrcResult::eOk;
  IVrsSnmpPacket* sent = decode(seen[0].bytes, &rc);
  ASSERT_EQ(rc, NVrcResult::eOk);
  EXPECT_EQ(sent->get_pdu()->get_var_bind_list()->get(0)->get_value()->get_int32(), 4);
  EXPECT_EQ(sent->get_pdu()->get_var_bind_list()->get(1)->get_value()->get_int32(), 2);
  sent->release();
  u->release();
  agent->release();
}

TEST(Mib, ResolveGroupsAndNodesWithoutARequest) {
  Mib mib;
  for (int g : {7, 41, 279, 280, 1514, 1759, 1907, 1213}) EXPECT_EQ(mib->load_group(g), NVrcResult::eOk) << g;
  EXPECT_EQ(mib->load_group(8), NVrcResult::eBadArgument);

  IVraMibUtility* u = vra_create_mib_utility();
  ASSERT_EQ(u->add_get(3888, "3.7.1.3.6.1.4.1.9"), NVrcResult::eOk);
  // An empty component, as in "3..7", is rejected when the entry is added.
  EXPECT_EQ(u->add_get(3888, "3..7"), NVrcResult::eBadArgument);
  IVraMibNode* node = nullptr;
  EXPECT_EQ(u->node(3888, 0, &node), NVrcResult::eBadArgument) << "not resolved yet";
  ASSERT_EQ(mib->resolve(u), NVrcResult::eOk);
  ASSERT_EQ(u->node(3888, 0, &node), NVrcResult::eOk);
  EXPECT_EQ(node->get_mib_id(), 3888);
  EXPECT_EQ(text_of(node->get_object_id()), "1.3.6.1.4.1.32473.1.2.1.1");
  EXPECT_EQ(text_of(node->get_instance()), "3.7.1.3.6.1.4.1.9");
  node->release();
  u->release();

  IVraMibUtility* unknown = vra_create_mib_utility();
  // 4242 has no definition, so resolve fails. Once vra_mib_define registers an object identifier
  // for it, the same utility resolves, and the empty instance text leaves the node without an
  // instance.
  unknown->add_get(4242, "");
  EXPECT_EQ(mib->resolve(unknown), NVrcResult::eBadArgument);
  ASSERT_EQ(vra_mib_define(4242, "1.3.6.1.4.1.32473.9"), NVrcResult::eOk);
  ASSERT_EQ(mib->resolve(unknown), NVrcResult::eOk);
  ASSERT_EQ(unknown->node(4242, 0, &node), NVrcResult::eOk);
  EXPECT_EQ(node->get_instance(), nullptr);
  node->release();
  unknown->release();
}

TEST(TrapName, NamesTheTrapAndMakesNotifications) {
  Mib mib;
  IVraMibUtility* names = vra_create_mib_utility();
  const int table[] = {1907, 1702, 0};
  ASSERT_EQ(names->add_trap_definitions(table), NVrcResult::eOk);
  ASSERT_EQ(mib->resolve(names), NVrcResult::eOk);

  IVrsSnmpPacket* packet = vrs_create_snmp_packet();
  IVrsPdu* p = vrs_create_pdu();
  p->set_type(NVrsPdu::eTrap);
  // The enterprise identifier contains 1702, one of the listed trap definitions, and the
  // notification reports 1702 as its trap definition.
  p->set_enterprise(oid("1.3.6.1.4.1.32473.2.1702.0.3"));
  packet->set_pdu(p);
  IVrsSnmpTarget* t = target(0, "public");
  IVrcAddress* sender = nullptr;
  vrc_create_ip_address("127.0.0.1", 162, &sender);
  t->set_address(sender);
  packet->set_target(t);

  NVrcResult::ECode err = NVrcResult::eBadArgument;
  IVraTrapName* name = vra_get_trap_name(names, packet, &err);
  ASSERT_EQ(err, NVrcResult::eOk);
  EXPECT_TRUE(name->get_sender()->equals(sender));
  IVraNotification* n = nullptr;
  ASSERT_EQ(name->new_notification(&n), NVrcResult::eOk);
  EXPECT_STREQ(n->get_sender_text(), "127.0.0.1");
  EXPECT_STREQ(n->get_trap_oid_text(), "1.3.6.1.4.1.32473.2.1702.0.3");
  EXPECT_EQ(n->get_trap_definition(), 1702);
  // The notification holds its own packet, equal in content but a different object.
  EXPECT_TRUE(n->get_packet()->equals(packet));
  EXPECT_NE(n->get_packet(), packet);
  n->release();
  name->release();

  // Without a target the trap name has no sender, and the notification's sender text is empty
  // rather than null.
  packet->set_target(nullptr);
  name = vra_get_trap_name(names, packet, &err);
  EXPECT_EQ(name->get_sender(), nullptr);
  ASSERT_EQ(name->new_notification(&n), NVrcResult::eOk);
  EXPECT_STREQ(n->get_sender_text(), "");
  n->release();
  name->release();
  // A null packet yields no trap name and sets err to eBadArgument.
  EXPECT_EQ(vra_get_trap_name(names, nullptr, &err), nullptr);
  EXPECT_EQ(err, NVrcResult::eBadArgument);
  sender->release();
  packet->release();
  names->release();
}

}  // namespace
