// Interoperability with net-snmp: what its tools send decodes into what
// their command lines asked; what the translator encodes, snmpd answers and
// snmptrapd reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "snmp_peer.h"
#include "snmp_test_util.h"

namespace {

using namespace snmptest;

// One binding a decoded packet must hold: its OID as dotted text, the ASN type the decoder must
// report, and the value as text_of renders it. A request's bindings carry eNull with an empty
// text.
struct Binding {
  const char* name;
  NVrcAsnValue::EAsnType type;
  const char* value;  // text form
};

// One net-snmp tool run and the fields its datagram must decode into. version is 0 for a -v1
// command line and 1 for -v2c, as the cases pair them.
struct ToolCase {
  const char* corpus_name;
  std::vector<std::string> argv;  // "@" stands for 127.0.0.1:<catcher port>
  int version;
  const char* community;
  int type;
  std::vector<Binding> bindings;
  int error_status = 0;  // for GetBulk: non-repeaters
  int error_index = 0;   // for GetBulk: max-repetitions
  // Checked only for trap cases, in place of the two error fields. For a specific trap the
  // expected enterprise is the tool's enterprise with .0 and the specific number appended:
  // 1.3.6.1.4.1.9 with generic 6 and specific 12 gives 1.3.6.1.4.1.9.0.12.
  const char* enterprise = nullptr;
  uint32_t timestamp = 0;
};

// Keeps what the tools sent as seeds for the decoder's fuzz target.
void keep_for_corpus(const char* name, const Bytes& bytes) {
  // This does nothing unless PXL_SNMP_CORPUS_DIR is set and something arrived. The file is named
  // after the case, so a later run replaces it.
  const char* dir = std::getenv("PXL_SNMP_CORPUS_DIR");
  if (dir == nullptr || bytes.empty()) return;
  std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(NetSnmpTools, WhatTheToolsSendDecodesFieldForField) {
  // A missing tool fails the test rather than skipping it, as kNeedsNetSnmp says.
  ASSERT_TRUE(have_program("snmpget") && have_program("snmptrap")) << kNeedsNetSnmp;
  const char* d = "1.3.6.1.2.1.1.1.0";
  const ToolCase cases[] = {
      {"get_v1", {"snmpget", "-v1", "-c", "public", "-r0", "-t5", "@", d, "1.3.6.1.2.1.1.3.0"}, 0, "public",
       NVrsPdu::eGet, {{d, NVrcAsnValue::eNull, ""}, {"1.3.6.1.2.1.1.3.0", NVrcAsnValue::eNull, ""}}},
      {"get_v2c", {"snmpget", "-v2c", "-c", "s3cret", "-r0", "-t5", "@", d}, 1, "s3cret", NVrsPdu::eGet,
       {{d, NVrcAsnValue::eNull, ""}}},
      {"getnext_v1", {"snmpgetnext", "-v1", "-c", "public", "-r0", "-t5", "@", "1.3.6.1.2.1.1"}, 0, "public",
       NVrsPdu::eGetNext, {{"1.3.6.1.2.1.1", NVrcAsnValue::eNull, ""}}},
      {"getbulk_v2c",
       {"snmpbulkget", "-v2c", "-c", "public", "-r0", "-t5", "-Cn1", "-Cr7", "@", d, "1.3.6.1.2.1.2"}, 1, "public",
       NVrsPdu::eGetBulk, {{d, NVrcAsnValue::eNull, ""}, {"1.3.6.1.2.1.2", NVrcAsnValue::eNull, ""}}, 1, 7},
      {"set_v2c",
       {"snmpset", "-v2c", "-c", "private", "-r0", "-t5", "@", "1.3.6.1.2.1.1.4.0", "s", "ops@example.org",
        "1.3.6.1.4.1.32473.1.1", "i", "-42", "1.3.6.1.4.1.32473.1.2", "o", "1.3.6.1.4.1.9", "1.3.6.1.4.1.32473.1.3",
        "a", "10.0.0.1", "1.3.6.1.4.1.32473.1.4", "u", "4000000000", "1.3.6.1.4.1.32473.1.5", "t", "99"},
       1, "private", NVrsPdu::eSet,
       {{"1.3.6.1.2.1.1.4.0", NVrcAsnValue::eOctetString, "ops@example.org"},
        {"1.3.6.1.4.1.32473.1.1", NVrcAsnValue::eInteger, "-42"},
        {"1.3.6.1.4.1.32473.1.2", NVrcAsnValue::eObjectId, "1.3.6.1.4.1.9"},
        {"1.3.6.1.4.1.32473.1.3", NVrcAsnValue::eIpAddress, "10.0.0.1"},
        {"1.3.6.1.4.1.32473.1.4", NVrcAsnValue::eGauge, "4000000000"},
        {"1.3.6.1.4.1.32473.1.5", NVrcAsnValue::eTimeTicks, "99"}}},
      {"trap_v1_specific",
       {"snmptrap", "-v1", "-c", "public", "@", "1.3.6.1.4.1.9", "127.0.0.1", "6", "12", "4242", "1.3.6.1.2.1.1.5.0",
        "s", "x"},
       0, "public", NVrsPdu::eTrap, {{"1.3.6.1.2.1.1.5.0", NVrcAsnValue::eOctetString, "x"}}, 0, 0,
       "1.3.6.1.4.1.9.0.12", 4242},
      {"trap_v1_cold_start", {"snmptrap", "-v1", "-c", "public", "@", "1.3.6.1.4.1.9", "127.0.0.1", "0", "0", "7"}, 0,
       "public", NVrsPdu::eTrap, {}, 0, 0, "1.3.6.1.6.3.1.1.5.0.1", 7},
  };
  // Each case gets a fresh Catcher and home folder, so it catches only its own datagram. -r0 stops
  // the tool from retrying, so it sends once.
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.corpus_name);
    Catcher catcher;
    std::vector<std::string> argv = c.argv;
    for (std::string& a : argv) {
      // Points the tool at the catcher's port in place of an agent.
      if (a == "@") a = "127.0.0.1:" + std::to_string(catcher.port());
    }
    TempDir home;
    Bytes got;
    {
      // With an empty MIBS and a MIBDIRS that does not exist, the tool loads no MIB files and
      // takes the OIDs as numbers. HOME and SNMPCONFPATH name an empty folder, so no user settings
      // change the request. The tool waits in vain for an answer, so the Child's destructor at the
      // block's end kills and reaps it.
      Child tool(argv, {"MIBS=", "MIBDIRS=/nonexistent", "HOME=" + home.path(), "SNMPCONFPATH=" + home.path()}, "");
      ASSERT_TRUE(tool.started());
      got = catcher.next();
    }
    // An empty result means no datagram reached the catcher.
    ASSERT_FALSE(got.empty()) << "nothing caught";
    keep_for_corpus(c.corpus_name, got);
    NVrcResult::ECode rc = NVrcResult::eOk;
    // On a decode failure the caught bytes are printed in hex.
    IVrsSnmpPacket* p = decode(got, &rc);
    ASSERT_EQ(rc, NVrcResult::eOk) << to_hex(got);
    EXPECT_EQ(p->get_target()->get_version(), c.version);
    EXPECT_STREQ(p->get_target()->community_view()->get_community(), c.community);
    IVrsPdu* pdu = p->get_pdu();
    EXPECT_EQ(pdu->get_type(), c.type);
    // Trap PDUs carry an enterprise and a timestamp instead of error fields. For GetBulk the error
    // fields must hold 1 and 7, from -Cn1 and -Cr7.
    if (c.type == NVrsPdu::eTrap) {
      EXPECT_EQ(text_of(pdu->get_enterprise()), c.enterprise);
      EXPECT_EQ(pdu->get_timestamp()->get_uint32(), c.timestamp);
    } else {
      EXPECT_EQ(pdu->get_error_status(), c.error_status);
      EXPECT_EQ(pdu->get_error_index(), c.error_index);
    }
    IVrsVarBindList* list = pdu->get_var_bind_list();
    // This is fatal so the index loop below cannot read past the decoded list.
    ASSERT_EQ(list->count(), c.bindings.size());
    for (size_t i = 0; i < c.bindings.size(); ++i) {
      EXPECT_EQ(text_of(list->get(i)->get_oid()), c.bindings[i].name);
      EXPECT_EQ(list->get(i)->get_value()->type(), c.bindings[i].type);
      EXPECT_EQ(text_of(list->get(i)->get_value()), c.bindings[i].value);
    }
    p->release();
  }
}

// The response to a request the translator encoded.
IVrsSnmpPacket* ask(const Agent& agent, int version, int type, const std::vector<const char*>& names, int bulk_max = 0) {
  // Request id 0x5151 is checked against the response below. GetBulk's max-repetitions travels in
  // the error-index field.
  IVrsPdu* request = pdu(type, 0x5151, names);
  if (type == NVrsPdu::eGetBulk) request->set_error_index(bulk_max);
  IVrsSnmpTarget* t = target(version, "public");
  // exchange waits at most five seconds for the agent's answer. The request and target are
  // released at once because only the encoded bytes are needed.
  Bytes answer = exchange(encode(request, t), agent.port(), std::chrono::seconds(5));
  request->release();
  t->release();
  EXPECT_FALSE(answer.empty()) << "no answer";
  // The file name combines version and PDU type, so each pair keeps one seed file.
  keep_for_corpus(("response_v" + std::to_string(version) + "_" + std::to_string(type)).c_str(), answer);
  NVrcResult::ECode rc = NVrcResult::eOk;
  // Non-fatal checks are used because a fatal gtest assertion cannot return from a function that
  // yields a value. The caller releases the returned packet.
  IVrsSnmpPacket* p = decode(answer, &rc);
  EXPECT_EQ(rc, NVrcResult::eOk);
  EXPECT_EQ(p->get_pdu()->get_type(), NVrsPdu::eResponse);
  EXPECT_EQ(p->get_pdu()->get_request_id(), 0x5151);
  return p;
}

const char* kSysDescr = "1.3.6.1.2.1.1.1.0";
const char* kSysObjectId = "1.3.6.1.2.1.1.2.0";
const char* kSysUpTime = "1.3.6.1.2.1.1.3.0";
// An OID the agent has no object for, which the noSuchName and noSuchObject checks below rely on.
const char* kMissing = "1.3.6.1.4.1.32473.99.0";

TEST(NetSnmpAgent, AnswersWhatTheTranslatorAsks) {
  Agent agent;
  ASSERT_TRUE(agent.ready()) << kNeedsNetSnmp;
  // 0 is SNMPv1 and 1 is SNMPv2c, as in the tool cases.
  for (int version : {0, 1}) {
    SCOPED_TRACE(version);
    IVrsSnmpPacket* p = ask(agent, version, NVrsPdu::eGet, {kSysDescr, kSysObjectId, kSysUpTime});
    IVrsVarBindList* l = p->get_pdu()->get_var_bind_list();
    ASSERT_EQ(l->count(), 3u);
    EXPECT_EQ(p->get_pdu()->get_error_status(), 0);
    EXPECT_EQ(l->get(0)->get_value()->type(), NVrcAsnValue::eOctetString);
    EXPECT_EQ(text_of(l->get(0)->get_value()), Agent::kDescr);
    EXPECT_EQ(l->get(1)->get_value()->type(), NVrcAsnValue::eObjectId);
    EXPECT_EQ(text_of(l->get(1)->get_value()), Agent::kObjectId);
    // Only the type of sysUpTime is checked, because its value grows with time.
    EXPECT_EQ(l->get(2)->get_value()->type(), NVrcAsnValue::eTimeTicks);
    EXPECT_EQ(p->get_target()->get_version(), version);
    p->release();

    // GetNext on the group's OID must return the group's first instance, sysDescr.0.
    p = ask(agent, version, NVrsPdu::eGetNext, {"1.3.6.1.2.1.1"});
    l = p->get_pdu()->get_var_bind_list();
    ASSERT_EQ(l->count(), 1u);
    EXPECT_EQ(text_of(l->get(0)->get_oid()), kSysDescr);
    EXPECT_EQ(text_of(l->get(0)->get_value()), Agent::kDescr);
    p->release();
  }
  // A missing object: noSuchName at its index in v1, an exception value in v2c.
  IVrsSnmpPacket* p = ask(agent, 0, NVrsPdu::eGet, {kSysDescr, kMissing});
  // In v1 the whole PDU fails with noSuchName (2), and error-index 2 is the 1-based position of
  // kMissing in the request.
  EXPECT_EQ(p->get_pdu()->get_error_status(), 2);
  EXPECT_EQ(p->get_pdu()->get_error_index(), 2);
  IVrsVarBindList* l = p->get_pdu()->get_var_bind_list();
  // These are the statuses mark_error gives: the named binding gets the error status and the
  // others get 100.
  EXPECT_EQ(l->get(0)->get_status(), 100);
  EXPECT_EQ(l->get(1)->get_status(), 2);
  p->release();
  p = ask(agent, 1, NVrsPdu::eGet, {kSysDescr, kMissing});
  // In v2c the PDU carries no error; the failure sits in the second binding's value instead.
  EXPECT_EQ(p->get_pdu()->get_error_status(), 0);
  l = p->get_pdu()->get_var_bind_list();
  EXPECT_EQ(l->get(1)->get_value()->type(), NVrcAsnValue::eNoSuchObject);
  p->release();
  // GetBulk: three successors of the system group.
  p = ask(agent, 1, NVrsPdu::eGetBulk, {"1.3.6.1.2.1.1"}, 3);
  l = p->get_pdu()->get_var_bind_list();
  ASSERT_EQ(l->count(), 3u);
  EXPECT_EQ(text_of(l->get(0)->get_oid()), kSysDescr);
  EXPECT_EQ(text_of(l->get(1)->get_oid()), kSysObjectId);
  EXPECT_EQ(text_of(l->get(2)->get_oid()), kSysUpTime);
  p->release();
}

TEST(NetSnmpTrapReceiver, ReadsTheTranslatorsV1Trap) {
  TrapReceiver receiver;
  ASSERT_TRUE(receiver.ready()) << kNeedsNetSnmp;
  // The v1 trap is built by hand, without an agent address, so its fields are known exactly.
  IVrsPdu* trap = vrs_create_pdu();
  trap->set_type(NVrsPdu::eTrap);
  trap->set_enterprise(oid("1.3.6.1.4.1.9.0.12"));
  trap->set_timestamp(vrc_create_asn_value(4242L, NVrcAsnValue::eTimeTicks));
  trap->add(oid("1.3.6.1.2.1.1.5.0"), vrc_create_asn_value("pxl", NVrcAsnValue::eOctetString));
  IVrsSnmpTarget* t = target(0, "public");
  Bytes bytes = encode(trap, t);
  ASSERT_FALSE(bytes.empty());
  std::vector<std::string> traps;
  // snmptrapd may take a moment after its start line before it reads.
  for (int i = 0; i < 50 && traps.empty(); ++i) {
    // A zero wait sends without waiting for an answer, since a trap gets none.
    exchange(bytes, receiver.port(), std::chrono::milliseconds(0));
    for (int j = 0; j < 10 && traps.empty(); ++j) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      traps = receiver.traps();
    }
  }
  ASSERT_FALSE(traps.empty());
  EXPECT_EQ(traps[0], "TRAP|0.0.0.0|.1.3.6.1.4.1.9|6|.12|4242|.1.3.6.1.2.1.1.5.0 = STRING: \"pxl\"");
  t->release();
  trap->release();
}

// The peers a test starts end with it: stopped by their process id when the
// test is done, and by the system when the thread that started them ends
// without stopping them (a test that crashed or aborted).
TEST(TestPeers, AChildEndsWithTheThreadThatStartedIt) {
  // The starter ends at once, before the child may even have run; the
  // child would sleep far longer than the wait for its end.
  Child* orphan = nullptr;
  // The join guarantees orphan is set, and that the starting thread has ended, before the checks
  // run.
  std::thread([&] { orphan = new Child({"sleep", "600"}, {}, ""); }).join();
  ASSERT_TRUE(orphan->started());
  // The 60 s wait is far shorter than the child's 600 s sleep, so it ends early only if the child
  // was signalled when its thread ended.
  orphan->wait(std::chrono::seconds(60));
  // The test expects wait to clear the process id once it has reaped the child, which started()
  // then reports as false.
  EXPECT_FALSE(orphan->started()) << "still running after its starter ended";
  delete orphan;
}

}  // namespace
