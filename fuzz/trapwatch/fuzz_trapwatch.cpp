// The trap listener against a printer that answers anything and sends any
// traps: a client registered for a printer (the printer's client-table
// answers at the registration and the unregistration come from the input),
// then the input's traps sent from the printer's address to the listener,
// which names each one and hands it to the clients whose printer and
// identifier prefix match. Nothing may crash, read outside a packet or
// leak, and a client hears only of traps from its own printer.
//
// The printer is a loopback UDP socket of this process answering on a
// thread of its own. A second printer, whose client is registered once for
// the whole run and which always answers as a printer should, sends a
// closing trap after each input's traps: traps on the listener's socket are
// handed over in the order they came, so once the closing trap is heard
// every earlier one has been delivered.
//
// Input: u8 the registration's MIB object (an index into kMibIds), u8 the
// client type, u8 bit 0 whether the listener's port is left to the
// printer's transport (port 0), u8 length and the identifier text under the
// MIB object, u8 the number of planned answers and the answers, 4 bytes
// each (u8 kind, u8 error status or value type, u8 error index, u8 value;
// the printer's later answers are a printer's own), then traps until the
// end, each u8 kind (0 the datagram's own bytes, 1 SNMPv1 trap, 2 SNMPv2c
// trap), u8 length and that many bytes: for an SNMPv1 trap the generic and
// specific type and the enterprise's sub-identifiers, one a byte; for an
// SNMPv2c trap the trap identifier's sub-identifiers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "input_reader.h"
#include "logkit/log.h"
#include "mibkit/mib.h"
#include "snmpeng/objects.h"
#include "snmpeng/translator.h"
#include "sockkit/socket.h"
#include "trapwatch/trapwatch.h"
#include "trapwatch/tuning.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr char kCommunity[] = "public";
constexpr int kMibIds[] = {NVraMibId::eEnterprises, NVraMibId::eGenericTraps, NVraMibId::eClientId, 7, 0, 54321};
constexpr std::uint32_t kTagBinding[] = {1, 3, 6, 1, 4, 1, 32473, 9, 1};

void Check(bool ok) {
  if (!ok) std::abort();
}

// ---- BER, as a printer writes its traps ----

Bytes Tlv(std::uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  const std::size_t n = content.size();
  if (n < 0x80) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else if (n < 0x100) {
    out.insert(out.end(), {0x81, static_cast<std::uint8_t>(n)});
  } else {
    out.insert(out.end(), {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Integer(long value, std::uint8_t tag = 0x02) {
  Bytes content;
  for (int shift = 24; shift > 0; shift -= 8) {
    const auto byte = static_cast<std::uint8_t>(value >> shift);
    const auto next = static_cast<std::uint8_t>(value >> (shift - 8));
    if (!content.empty() || !((byte == 0 && !(next & 0x80)) || (byte == 0xFF && (next & 0x80))))
      content.push_back(byte);
  }
  content.push_back(static_cast<std::uint8_t>(value));
  return Tlv(tag, content);
}

// Sub-identifiers as given; the first two are made to fit their byte.
Bytes Oid(std::vector<std::uint32_t> arcs) {
  while (arcs.size() < 2) arcs.push_back(0);
  arcs[0] %= 3;
  if (arcs[0] < 2) arcs[1] %= 40;
  Bytes content;
  auto put = [&](std::uint32_t arc) {
    Bytes base128{static_cast<std::uint8_t>(arc & 0x7F)};
    for (arc >>= 7; arc != 0; arc >>= 7) base128.insert(base128.begin(), static_cast<std::uint8_t>(0x80 | (arc & 0x7F)));
    content.insert(content.end(), base128.begin(), base128.end());
  };
  put(arcs[0] * 40 + arcs[1]);
  for (std::size_t i = 2; i < arcs.size(); ++i) put(arcs[i]);
  return Tlv(0x06, content);
}

Bytes TagBinding(int tag) {
  return Tlv(0x30, Cat({Oid({std::begin(kTagBinding), std::end(kTagBinding)}), Integer(tag)}));
}

Bytes V1Trap(const std::vector<std::uint32_t>& enterprise, const in_addr& agent, int generic, long specific, int tag) {
  Bytes address(4);
  std::memcpy(address.data(), &agent.s_addr, 4);
  const Bytes pdu = Cat({Oid(enterprise), Tlv(0x40, address), Integer(generic), Integer(specific),
                         Integer(0, 0x43), Tlv(0x30, TagBinding(tag))});
  return Tlv(0x30, Cat({Integer(0), Tlv(0x04, Bytes(kCommunity, kCommunity + 6)), Tlv(0xA4, pdu)}));
}

Bytes V2Trap(const std::vector<std::uint32_t>& identifier, int tag) {
  const Bytes uptime = Tlv(0x30, Cat({Oid({1, 3, 6, 1, 2, 1, 1, 3, 0}), Integer(0, 0x43)}));
  const Bytes trap_oid = Tlv(0x30, Cat({Oid({1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0}), Oid(identifier)}));
  const Bytes pdu = Cat({Integer(tag), Integer(0), Integer(0), Tlv(0x30, Cat({uptime, trap_oid, TagBinding(tag)}))});
  return Tlv(0x30, Cat({Integer(1), Tlv(0x04, Bytes(kCommunity, kCommunity + 6)), Tlv(0xA7, pdu)}));
}

// ---- The printers ----

// How a printer answers one request.
struct Answer {
  std::uint8_t kind = 0;  // 0 each binding a value, 1 an error, 2 silence, 3 bytes that are no answer,
                          // 4 the first binding only, 5 one binding more
  std::uint8_t detail = 0;  // the error status, or the values' type
  std::uint8_t index = 0;   // the error index
  std::uint8_t value = 1;
};

IVrcAsnValue* ValueOf(const Answer& a, NVrcResult::ECode* rc) {
  switch (a.detail % 8) {
    case 0: return vrc_create_asn_value(static_cast<long>(a.value), NVrcAsnValue::eInteger, rc);
    case 1: return vrc_create_asn_value(-static_cast<long>(a.value) - 1, NVrcAsnValue::eInteger, rc);
    case 2: return vrc_create_asn_value(std::string(a.value % 40, 'x').c_str(), NVrcAsnValue::eOctetString, rc);
    case 3: return vrc_create_asn_value(NVrcAsnValue::eNull, rc);
    case 4: return vrc_create_asn_value("1.3.6.1.4.1.9", NVrcAsnValue::eObjectId, rc);
    case 5: return vrc_create_asn_value(static_cast<long>(a.value), NVrcAsnValue::eCounter, rc);
    case 6: return vrc_create_asn_value(static_cast<long>(a.value), NVrcAsnValue::eTimeTicks, rc);
    default: return vrc_create_asn_value(NVrcAsnValue::eNoSuchInstance, rc);
  }
}

// A printer on a loopback address of its own, answering on its thread: the
// planned answers first, then as a printer whose rows all exist and whose
// every set is taken.
class Printer {
 public:
  explicit Printer(const std::string& ip) : ip_(ip) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = Address(ip, 0);
    Check(fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0);
    socklen_t length = sizeof at;
    Check(::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length) == 0);
    port_ = ntohs(at.sin_port);
    sender_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from = Address(ip, 0);
    Check(sender_ >= 0 && ::bind(sender_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0);
    thread_ = std::thread([this] { Serve(); });
  }
  ~Printer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
    ::close(sender_);
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  static sockaddr_in Address(const std::string& ip, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    Check(::inet_pton(AF_INET, ip.c_str(), &a.sin_addr) == 1);
    return a;
  }
  const std::string& ip() const { return ip_; }
  // A new agent for this printer, the caller's: v1, 20 ms a try, no retry.
  IVraAgent* Agent() const {
    IVrcAddress* address = nullptr;
    Check(vrc_create_ip_address(ip_.c_str(), port_, &address) == NVrcResult::eOk);
    IVraAgent* agent = nullptr;
    Check(vra_create_agent(address, kCommunity, 0, 20, 0, &agent) == NVrcResult::eOk);
    address->release();
    return agent;
  }
  void Plan(std::vector<Answer> answers) {
    std::lock_guard<std::mutex> lock(mutex_);
    plan_ = std::move(answers);
    next_ = 0;
  }
  void Send(const Bytes& datagram, std::uint16_t to_port) const {
    const sockaddr_in to = Address("127.0.0.1", to_port);
    ::sendto(sender_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

 private:
  Answer Next() {
    std::lock_guard<std::mutex> lock(mutex_);
    return next_ < plan_.size() ? plan_[next_++] : Answer{};
  }

  void Serve() {
    std::vector<std::uint8_t> buffer(65536);
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) != 1) continue;
      sockaddr_in from{};
      socklen_t from_length = sizeof from;
      const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_length);
      if (n <= 0) continue;
      const Bytes reply = Reply(Bytes(buffer.begin(), buffer.begin() + n), Next());
      if (!reply.empty())
        ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), from_length);
    }
  }

  // The answer to a request, as the plan says.
  static Bytes Reply(const Bytes& request, const Answer& a) {
    if (a.kind % 6 == 2) return {};
    if (a.kind % 6 == 3) return Bytes{0x30, 0x03, 0x02, 0x01, a.value};
    NVrcResult::ECode rc = NVrcResult::eOk;
    IVrsRawPacket* raw = vrs_create_raw_packet();
    auto* block = static_cast<std::uint8_t*>(std::malloc(request.size()));
    std::memcpy(block, request.data(), request.size());
    raw->attach(block, request.size(), NVrsRawPacket::eHeap);
    IVrsSnmpPacket* packet = vrs_create_snmp_packet();
    rc = vrs_get_snmp_translator()->decode(raw, packet, 0);
    raw->release();
    Bytes out;
    if (rc == NVrcResult::eOk && packet->get_pdu() != nullptr) {
      const IVrsPdu* asked = packet->get_pdu();
      IVrsPdu* pdu = vrs_create_pdu();
      pdu->set_type(NVrsPdu::eResponse);
      pdu->set_request_id(asked->get_request_id());
      if (a.kind % 6 == 1) {
        pdu->set_error_status(a.detail % 19);
        pdu->set_error_index(a.index);
      }
      const IVrsVarBindList* list = asked->get_var_bind_list();
      std::size_t count = list != nullptr ? list->count() : 0;
      if (a.kind % 6 == 4 && count > 1) count = 1;
      for (std::size_t i = 0; i < count; ++i) {
        Answer value = a;
        if (a.kind % 6 == 1) value = Answer{};
        pdu->add(list->get(i)->get_oid()->clone(&rc), ValueOf(value, &rc));
      }
      if (a.kind % 6 == 5 && count > 0) pdu->add(list->get(0)->get_oid()->clone(&rc), ValueOf(a, &rc));
      IVrsSnmpCTarget* target = vrs_create_snmp_c_target();
      target->set_version(packet->get_target() != nullptr ? packet->get_target()->get_version() : 0);
      target->set_community(kCommunity);
      target->set_max_size(65535);
      IVrsRawPacket* encoded = vrs_create_raw_packet();
      if (vrs_get_snmp_translator()->encode_pdu(pdu, target, encoded, nullptr) == NVrcResult::eOk)
        out.assign(encoded->get_cursor(), encoded->get_cursor() + encoded->remaining());
      encoded->release();
      target->release();
      pdu->release();
    }
    packet->release();
    return out;
  }

  std::string ip_;
  int fd_ = -1;
  int sender_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<Answer> plan_;
  std::size_t next_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// ---- The clients ----

class Client final : public IVrtTrapClient {
 public:
  explicit Client(std::string printer) : printer_(std::move(printer)) {}
  void notify(IVraNotification* notification) override {
    // A client hears only of its own printer's traps.
    Check(printer_ == notification->get_sender_text());
    notification->release();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++heard_;
    }
    changed_.notify_all();
  }
  std::size_t Heard() {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_;
  }
  // Waits (a bounded time: a datagram lost on the way ends no run) until it
  // heard more than `seen`.
  void WaitBeyond(std::size_t seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, 5s, [&] { return heard_ > seen; });
  }

 private:
  std::string printer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t heard_ = 0;
};

// A loopback address of this process's own, so that runs at once never
// meet: 127.<from the process id>.<host>.
std::string OwnAddress(int host) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  return "127." + std::to_string(1 + pid % 254) + "." + std::to_string(1 + (pid >> 8) % 254) + "." +
         std::to_string(host);
}

std::uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a = Printer::Address("127.0.0.1", 0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
  ::close(fd);
  return ntohs(a.sin_port);
}

IVrtTrapTarget* Target(IVraAgent* printer, int mib_id, const char* text, int client_type, std::uint16_t port,
                       bool any_port) {
  IVrtTrapTarget* target = vrt_create_trap_target();
  Check(target != nullptr);
  target->set_printer(printer);
  target->set_mib_id(mib_id);
  target->set_oid_text(text);
  target->set_client_type(client_type);
  target->set_port(any_port ? 0 : port);
  return target;
}

struct Run {
  IVrtTrapManager* manager = nullptr;
  std::uint16_t port = 0;
  Printer* printer = nullptr;
  Printer* closing = nullptr;
  Client* closing_client = nullptr;
  Client* client = nullptr;
};
Run* g_run = nullptr;

// The listener logs every trap: the lines go nowhere (a sink still gets
// each formatted line).
void DropLine(const char*, int, const char*) {}

void Setup() {
  auto* run = new Run;
  vrc_log_set_sink(DropLine);
  // The keep-alives renew the rows only when the run is long past its end.
  vrt_set_renewal_period(std::chrono::hours(24));
  run->manager = vrt_create_trap_manager();
  run->port = FreePort();
  run->printer = new Printer(OwnAddress(7));
  run->closing = new Printer(OwnAddress(8));
  run->client = new Client(run->printer->ip());
  run->closing_client = new Client(run->closing->ip());
  IVrtTrapTarget* target = Target(run->closing->Agent(), NVraMibId::eEnterprises, "9", 3, run->port, false);
  Check(run->manager->register_client(run->closing_client, target) == NVrcResult::eOk);
  target->release();
  g_run = run;
}

using Reader = fuzzcommon::InputReader;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  Reader in{data, size};
  const int mib_id = kMibIds[in.U8() % std::size(kMibIds)];
  const int client_type = in.U8() % 5;
  const bool any_port = (in.U8() & 1) != 0;
  const Bytes text = in.Take(in.U8() % 33);
  std::vector<Answer> answers(in.U8() % 17);
  for (Answer& a : answers) a = Answer{in.U8(), in.U8(), in.U8(), in.U8()};
  g_run->printer->Plan(answers);

  const std::string identifier(text.begin(), text.end());
  IVrtTrapTarget* target =
      Target(g_run->printer->Agent(), mib_id, identifier.c_str(), client_type, g_run->port, any_port);
  const bool registered = g_run->manager->register_client(g_run->client, target) == NVrcResult::eOk;
  target->release();

  int tag = 0;
  in_addr agent{};
  Check(::inet_pton(AF_INET, g_run->printer->ip().c_str(), &agent) == 1);
  while (in.Has(2)) {
    const std::uint8_t kind = in.U8() % 3;
    const Bytes bytes = in.Take(in.U8());
    if (kind == 0) {
      g_run->printer->Send(bytes, g_run->port);
      continue;
    }
    std::vector<std::uint32_t> arcs(bytes.begin() + (kind == 1 ? std::min<std::size_t>(2, bytes.size()) : 0),
                                    bytes.end());
    if (kind == 1) {
      const int generic = bytes.size() > 0 ? bytes[0] % 8 : 6;
      const long specific = bytes.size() > 1 ? bytes[1] : 1;
      g_run->printer->Send(V1Trap(arcs, agent, generic, specific, ++tag), g_run->port);
    } else {
      g_run->printer->Send(V2Trap(arcs, ++tag), g_run->port);
    }
  }
  // Every trap above has been handed over once the closing one is heard.
  in_addr closing{};
  Check(::inet_pton(AF_INET, g_run->closing->ip().c_str(), &closing) == 1);
  const std::size_t seen = g_run->closing_client->Heard();
  g_run->closing->Send(V1Trap({1, 3, 6, 1, 4, 1, 9}, closing, 6, 1, 0), g_run->port);
  g_run->closing_client->WaitBeyond(seen);

  if (registered) Check(g_run->manager->unregister_client(g_run->client) == NVrcResult::eOk);
  Check(g_run->manager->unregister_client(g_run->client) == NVrcResult::eNotRegistered);
  return 0;
}
