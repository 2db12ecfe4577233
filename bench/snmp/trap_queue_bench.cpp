// What a trap waiting in a trap session's queue takes in memory, against
// what the queue's budget counts for it: a listener holds the dispatcher
// while traps of one size are sent from loopback, and the heap in use is read
// before and after. Counters: heap bytes per queued trap, the budget's count
// for it, and the datagram's own size.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "snmpeng/objects.h"
#include "snmpeng/trap_session.h"
#include "snmpeng/translator.h"

namespace {

// A v1 trap with `bindings` OCTET STRING bindings of `payload` bytes each,
// named by identifiers of `name_subids` sub-identifiers (at least 10).
std::vector<uint8_t> TrapBytes(int bindings, size_t payload, int name_subids) {
  IVrsPdu* pdu = vrs_create_pdu();
  pdu->set_type(NVrsPdu::eTrap);
  pdu->set_enterprise(vrc_create_asn_object_id("1.3.6.1.4.1.32473.0.5"));
  pdu->set_timestamp(vrc_create_asn_value(1L, NVrcAsnValue::eTimeTicks));
  const std::string text(payload, 'x');
  for (int i = 0; i < bindings; ++i) {
    IVrcAsnValue* v = vrc_create_asn_value(NVrcAsnValue::eOctetString);
    v->set_bytes(text.data(), text.size());
    std::string name = "1.3.6.1.4.1.32473.1.1." + std::to_string(i);
    for (int n = 10; n < name_subids; ++n) name += ".7";
    pdu->add(vrc_create_asn_object_id(name.c_str()), v);
  }
  IVrsSnmpCTarget* target = vrs_create_snmp_c_target();
  target->set_version(0);
  target->set_community("public");
  target->set_max_size(65507);
  IVrsRawPacket* raw = vrs_create_raw_packet();
  vrs_get_snmp_translator()->encode_pdu(pdu, target, raw, nullptr);
  std::vector<uint8_t> bytes(raw->get_cursor(), raw->get_cursor() + raw->remaining());
  raw->release();
  target->release();
  pdu->release();
  return bytes;
}

class Gate : public IVrsSnmpTrapListener {
 public:
  void on_packet(IVrsSnmpPacket*) override {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return open_; });
  }
  void open() {
    std::lock_guard<std::mutex> lock(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

bool WaitFor(IVrsSnmpTrapSession* s, uint64_t received) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (s->get_statistics().received < received) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void BM_QueuedTrapMemory(benchmark::State& state) {
  const int bindings = int(state.range(0));
  const size_t payload = size_t(state.range(1));
  const std::vector<uint8_t> trap = TrapBytes(bindings, payload, int(state.range(2)));
  uint64_t cost = 0;
  double per_trap = 0;
  for (auto _ : state) {
    IVrsSnmpTrapSession* s = vrs_create_snmp_trap_session(NVrcSocket::eIp, 0);
    Gate gate;
    s->add_listener(&gate);
    s->start();
    IVrcAddress* local = nullptr;
    s->get_local_address(&local);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(local->get_port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local->release();
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    auto send = [&] {
      ::sendto(fd, trap.data(), trap.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    };
    // The first one holds the dispatcher; the heap is read once it is taken.
    send();
    WaitFor(s, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // What the budget counts for one trap: the one under delivery.
    cost = s->get_statistics().queued_bytes;
    // As many as the budget holds, less a few for the slack of the slices.
    const uint64_t count = kVrsTrapQueueBudget / cost - 4;
    const size_t before = mallinfo2().uordblks;
    for (uint64_t i = 1; i <= count; ++i) {
      send();
      if (i % 64 == 0) WaitFor(s, i + 1);
    }
    WaitFor(s, count + 1);
    const size_t after = mallinfo2().uordblks;
    if (s->get_statistics().queued != count) state.SkipWithError("not every trap was queued");
    per_trap = double(after - before) / double(count);
    ::close(fd);
    s->stop();
    gate.open();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  }
  state.counters["heap_per_trap"] = per_trap;
  state.counters["budget_per_trap"] = double(cost);
  state.counters["datagram"] = double(trap.size());
}

// One small binding; twenty small bindings; one binding of 60,000 bytes;
// twenty small bindings named by identifiers of 128 sub-identifiers.
BENCHMARK(BM_QueuedTrapMemory)
    ->Args({1, 16, 10})
    ->Args({20, 16, 10})
    ->Args({1, 60000, 10})
    ->Args({20, 16, 128})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
