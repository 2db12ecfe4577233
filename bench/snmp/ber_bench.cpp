// Encodes and decodes one typical GetResponse (20 bindings of mixed types)
// with the translator and with net-snmp's library, in one run, and prints
// net-snmp's time over the translator's for both (above 1: the translator
// is faster), from the medians of the repetitions when run with
// --benchmark_repetitions.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "median_reporter.h"
#include "snmpeng/objects.h"
#include "snmpeng/translator.h"

namespace {

// One binding of the response: an interface-table column of row 1..n.
struct Row {
  // Sub-identifiers of the binding's name: the interface-table prefix, then the column and the
  // row.
  std::vector<oid> name;
  char kind;  // s string, i integer, c counter, g gauge, t ticks, a address, o oid, C counter64
  // Used by the 's', 'a' and 'o' kinds; the other kinds ignore it.
  std::string text;
  // Used by the integer kinds; for 'C' both encoders scale it by 1,000,000 before encoding.
  long number;
};

// Both the translator's packet and net-snmp's PDU are built from this list, so each side encodes
// the same twenty bindings in the same order.
std::vector<Row> response_rows() {
  std::vector<Row> rows;
  // Twenty letters, one per row; the kinds cycle through all eight types, so 'C' falls on rows 7
  // and 15.
  const char kinds[] = "sicgtaoCsicgtaoCsicg";
  for (int i = 0; i < 20; ++i) {
    Row r;
    // Column is 2 + i % 8 and row is 1 + i / 8; for i = 9 the name ends in 3.2.
    r.name = {1, 3, 6, 1, 2, 1, 2, 2, 1, static_cast<oid>(2 + i % 8), static_cast<oid>(1 + i / 8)};
    r.kind = kinds[i];
    // Kinds other than 's' and 'a' get object-identifier text, but only 'o' rows read it.
    r.text = r.kind == 's' ? "Ethernet adapter port " + std::to_string(i)
             : r.kind == 'a' ? "192.0.2." + std::to_string(i)
                             : "1.3.6.1.4.1.32473.1." + std::to_string(i);
    // For i = 7, 1000003 * 8 = 8,000,024; scaled for Counter64, that is 8,000,024,000,000, which
    // needs more than 32 bits.
    r.number = 1000003L * (i + 1);
    rows.push_back(r);
  }
  return rows;
}

// Joins the sub-identifiers with dots and no leading dot; {1, 3, 6} gives "1.3.6".
std::string dotted(const std::vector<oid>& name) {
  std::string s;
  for (oid o : name) s += (s.empty() ? "" : ".") + std::to_string(o);
  return s;
}

IVrsSnmpPacket* translator_packet() {
  IVrsPdu* pdu = vrs_create_pdu();
  pdu->set_type(NVrsPdu::eResponse);
  pdu->set_request_id(0x12345);
  for (const Row& r : response_rows()) {
    IVrcAsnValue* v = nullptr;
    // The switch has no default, so a kind outside the eight would add a null value; all twenty
    // rows use listed kinds.
    switch (r.kind) {
      case 's': v = vrc_create_asn_value(r.text.c_str(), NVrcAsnValue::eOctetString); break;
      case 'i': v = vrc_create_asn_value(r.number, NVrcAsnValue::eInteger); break;
      case 'c': v = vrc_create_asn_value(r.number, NVrcAsnValue::eCounter); break;
      case 'g': v = vrc_create_asn_value(r.number, NVrcAsnValue::eGauge); break;
      case 't': v = vrc_create_asn_value(r.number, NVrcAsnValue::eTimeTicks); break;
      case 'a': v = vrc_create_asn_value(r.text.c_str(), NVrcAsnValue::eIpAddress); break;
      case 'o': v = vrc_create_asn_value(r.text.c_str(), NVrcAsnValue::eObjectId); break;
      case 'C': v = vrc_create_asn_value(r.number * 1000000L, NVrcAsnValue::eCounter64); break;
    }
    pdu->add(vrc_create_asn_object_id(dotted(r.name).c_str()), v);
  }
  IVrsSnmpCTarget* target = vrs_create_snmp_c_target();
  target->set_version(1);
  target->set_community("public");
  // Same size as the buffer net-snmp starts with in BM_NetSnmpEncode.
  target->set_max_size(1472);
  IVrsSnmpPacket* packet = vrs_create_snmp_packet();
  packet->set_pdu(pdu);
  packet->set_target(target);
  return packet;
}

netsnmp_pdu* netsnmp_response() {
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
  pdu->reqid = 0x12345;
  pdu->version = SNMP_VERSION_2c;
  for (const Row& r : response_rows()) {
    const oid* name = r.name.data();
    size_t n = r.name.size();
    // The 32-bit kinds pass either the signed or the unsigned copy by address, with that
    // variable's own size.
    u_long u = static_cast<u_long>(r.number);
    long l = r.number;
    switch (r.kind) {
      case 's': snmp_pdu_add_variable(pdu, name, n, ASN_OCTET_STR, r.text.data(), r.text.size()); break;
      case 'i': snmp_pdu_add_variable(pdu, name, n, ASN_INTEGER, &l, sizeof l); break;
      case 'c': snmp_pdu_add_variable(pdu, name, n, ASN_COUNTER, &u, sizeof u); break;
      case 'g': snmp_pdu_add_variable(pdu, name, n, ASN_GAUGE, &u, sizeof u); break;
      case 't': snmp_pdu_add_variable(pdu, name, n, ASN_TIMETICKS, &u, sizeof u); break;
      case 'a': {
        // inet_addr returns the address already in network byte order, the four bytes an IpAddress
        // carries.
        in_addr_t a = inet_addr(r.text.c_str());
        snmp_pdu_add_variable(pdu, name, n, ASN_IPADDRESS, &a, 4);
        break;
      }
      case 'o': {
        oid o[MAX_OID_LEN];
        // On input, the capacity of o; read_objid replaces it with the count of sub-identifiers it
        // parsed.
        size_t on = MAX_OID_LEN;
        read_objid(r.text.c_str(), o, &on);
        snmp_pdu_add_variable(pdu, name, n, ASN_OBJECT_ID, o, on * sizeof(oid));
        break;
      }
      case 'C': {
        counter64 c;
        // counter64 stores the value as two 32-bit halves, so the scaled number is split into high
        // and low words.
        uint64_t v = static_cast<uint64_t>(r.number) * 1000000u;
        c.high = static_cast<u_long>(v >> 32);
        c.low = static_cast<u_long>(v & 0xFFFFFFFFu);
        snmp_pdu_add_variable(pdu, name, n, ASN_COUNTER64, &c, sizeof c);
        break;
      }
    }
  }
  return pdu;
}

// Built once and kept in statics, so every encode iteration reuses one v2c session; community_len
// 6 is the length of "public".
netsnmp_session* netsnmp_session_v2c() {
  static netsnmp_session session;
  static bool made = false;
  if (!made) {
    snmp_sess_init(&session);
    session.version = SNMP_VERSION_2c;
    session.community = reinterpret_cast<u_char*>(const_cast<char*>("public"));
    session.community_len = 6;
    made = true;
  }
  return &session;
}

// Encodes the packet once and copies the bytes from the cursor; both decode benchmarks parse these
// same bytes.
std::vector<uint8_t> translator_bytes() {
  IVrsSnmpPacket* packet = translator_packet();
  IVrsRawPacket* raw = vrs_create_raw_packet();
  vrs_get_snmp_translator()->encode(packet, raw, nullptr);
  std::vector<uint8_t> bytes(raw->get_cursor(), raw->get_cursor() + raw->remaining());
  raw->release();
  packet->release();
  return bytes;
}

void BM_TranslatorEncode(benchmark::State& state) {
  IVrsSnmpPacket* packet = translator_packet();
  IVrsSnmpTranslator* t = vrs_get_snmp_translator();
  for (auto _ : state) {
    IVrsRawPacket* raw = vrs_create_raw_packet();
    if (t->encode(packet, raw, nullptr) != NVrcResult::eOk) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(raw->get_cursor());
    raw->release();
  }
  packet->release();
}

void BM_NetSnmpEncode(benchmark::State& state) {
  netsnmp_pdu* pdu = netsnmp_response();
  netsnmp_session* session = netsnmp_session_v2c();
  for (auto _ : state) {
    // buf and len are passed by address, so snmp_build can swap in a larger buffer; free releases
    // whichever buffer it ends with.
    size_t len = 1472, offset = 0;
    u_char* buf = static_cast<u_char*>(malloc(len));
    if (snmp_build(&buf, &len, &offset, session, pdu) != 0) state.SkipWithError("snmp_build failed");
    benchmark::DoNotOptimize(buf);
    free(buf);
  }
  // The PDU is built once outside the loop, so only encoding is timed.
  snmp_free_pdu(pdu);
}

void BM_TranslatorDecode(benchmark::State& state) {
  std::vector<uint8_t> bytes = translator_bytes();
  IVrsSnmpTranslator* t = vrs_get_snmp_translator();
  IVrsRawPacket* raw = vrs_create_raw_packet();
  // Borrowed: raw reads the vector's bytes in place, so bytes must outlive raw, which is released
  // before the function returns.
  raw->attach(bytes.data(), bytes.size(), NVrsRawPacket::eBorrowed);
  for (auto _ : state) {
    IVrsSnmpPacket* packet = vrs_create_snmp_packet();
    if (t->decode(raw, packet, 0) != NVrcResult::eOk) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(packet->get_pdu());
    packet->release();
  }
  raw->release();
}

void BM_NetSnmpDecode(benchmark::State& state) {
  // The same bytes, read as net-snmp reads a v1/v2c message: the header,
  // then the PDU.
  std::vector<uint8_t> bytes = translator_bytes();
  for (auto _ : state) {
    netsnmp_pdu* pdu = snmp_pdu_create(0);
    u_char community[256];
    // In, the capacity of community; out, the length of the community string found.
    size_t community_len = sizeof community;
    long version = 0;
    // In/out: snmp_comstr_parse leaves in length what follows the header, which snmp_pdu_parse
    // then reads.
    size_t length = bytes.size();
    u_char* data = snmp_comstr_parse(bytes.data(), &length, community, &community_len, &version);
    // A parse that yields no bindings also counts as a failure.
    if (data == nullptr || snmp_pdu_parse(pdu, data, &length) != 0 || pdu->variables == nullptr) {
      state.SkipWithError("net-snmp parse failed");
    }
    benchmark::DoNotOptimize(pdu->variables);
    snmp_free_pdu(pdu);
  }
}

// With --benchmark_repetitions, each of these runs several times and main takes the medians.
BENCHMARK(BM_TranslatorEncode);
BENCHMARK(BM_NetSnmpEncode);
BENCHMARK(BM_TranslatorDecode);
BENCHMARK(BM_NetSnmpDecode);

}  // namespace

int main(int argc, char** argv) {
  // An empty MIBS plus the disabled configuration and persistent-state options make init_snmp load
  // no MIB files or configuration, so start-up files cannot vary between machines.
  setenv("MIBS", "", 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
  init_snmp("pxlbench");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  pxlbench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names must match the registered benchmark names, because the reporter looks up results by
  // name.
  auto print = [&](const char* what, const char* theirs, const char* ours) {
    if (std::optional<double> r = reporter.ratio(theirs, ours, pxlbench::MedianReporter::kCpu)) {
      std::printf("%s ratio (net-snmp / translator, median CPU times): %.2f\n", what, *r);
    } else {
      std::printf("%s ratio (net-snmp / translator): not measured\n", what);
    }
  };
  print("encode", "BM_NetSnmpEncode", "BM_TranslatorEncode");
  print("decode", "BM_NetSnmpDecode", "BM_TranslatorDecode");
  benchmark::Shutdown();
  return 0;
}
