// The listener's work per received trap that does not depend on the tree's
// size: naming the trap against the trap definitions and taking its
// identifier text (with the trap line to a discarding log), then one
// notification for a client. Run on a decoded SNMPv1 trap.
#include <benchmark/benchmark.h>

#include <string>

#include "logkit/log.h"
#include "mib_access.h"
#include "snmpeng/translator.h"

namespace {

void discard(const char*, int, const char*) {}

// An SNMPv1 trap of enterprise 1.3.6.1.4.1.9, specific type 12, with one
// binding, as the trap session hands it over.
IVrsSnmpPacket* decoded_trap() {
  IVrsPdu* pdu = vrs_create_pdu();
  pdu->set_type(NVrsPdu::eTrap);
  pdu->set_enterprise(vrc_create_asn_object_id("1.3.6.1.4.1.9.0.12"));
  pdu->set_timestamp(vrc_create_asn_value(42L, NVrcAsnValue::eTimeTicks));
  pdu->add(vrc_create_asn_object_id("1.3.6.1.2.1.1.5.0"), vrc_create_asn_value("printer", NVrcAsnValue::eOctetString));
  IVrsSnmpCTarget* target = vrs_create_snmp_c_target();
  target->set_version(NVrsVersion::eV1);
  target->set_community("public");
  target->set_max_size(1472);
  IVrsRawPacket* raw = vrs_create_raw_packet();
  vrs_get_snmp_translator()->encode_pdu(pdu, target, raw, nullptr);
  IVrsSnmpPacket* packet = vrs_create_snmp_packet();
  IVrsRawPacket* copy = vrs_create_raw_packet();
  copy->attach(raw->get_cursor(), raw->remaining(), NVrsRawPacket::eBorrowed);
  vrs_get_snmp_translator()->decode(copy, packet, NVrsTarget::kCommunityTarget);
  IVrcAddress* sender = nullptr;
  vrc_create_ip_address("192.0.2.7", 161, &sender);
  packet->get_target()->set_address(sender);
  sender->release();
  copy->release();
  raw->release();
  target->release();
  pdu->release();
  return packet;
}

void BM_NameTrapAndNotify(benchmark::State& state) {
  vrc_log_set_sink(discard);
  CVrtMibAccess* mib = nullptr;
  if (CVrtMibAccess::instance(&mib) != NVrcResult::eOk) {
    state.SkipWithError("the MIB did not load");
    return;
  }
  IVrsSnmpPacket* packet = decoded_trap();
  std::string identifier;
  for (auto _ : state) {
    IVraTrapName* name = nullptr;
    mib->get_trap_name(packet, &name, &identifier);
    IVraNotification* notification = nullptr;
    name->new_notification(&notification);
    benchmark::DoNotOptimize(notification->get_trap_definition());
    notification->release();
    name->release();
  }
  packet->release();
  vrc_log_set_sink(nullptr);
}
BENCHMARK(BM_NameTrapAndNotify);

}  // namespace

BENCHMARK_MAIN();
