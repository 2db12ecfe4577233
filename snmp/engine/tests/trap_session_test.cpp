#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's allocator keeps the count of what it has handed out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "snmp_peer.h"
#include "snmp_test_util.h"
#include "logkit/log.h"
#include "snmpeng/trap_session.h"

namespace {

using namespace snmptest;
using namespace std::chrono_literals;

// The bytes the heap has handed out and not taken back (AddressSanitizer
// counts the bytes asked for, the system's heap its blocks).
size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The threads of this process, the test's own included.
size_t threads_running() {
  size_t n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) n += task.is_directory();
  return n;
}

// The session's log lines, caught while a test runs.
class LogCapture {
 public:
  LogCapture() {
    {
      std::lock_guard<std::mutex> lock(mutex());
      store().clear();
    }
    previous_ = vrc_log_set_sink(&LogCapture::sink);
  }
  ~LogCapture() { vrc_log_set_sink(previous_); }
  static std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex());
    return store();
  }

 private:
  static void sink(const char* module, int level, const char* text) {
    std::lock_guard<std::mutex> lock(mutex());
    store().push_back(std::string(module) + "[" + std::to_string(level) + "] " + text);
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& store() {
    static std::vector<std::string> v;
    return v;
  }
  VrcLogSink previous_;
};

// A listener that, while shut, holds the dispatcher in its call until opened;
// it counts its calls.
class Gate : public IVrsSnmpTrapListener {
 public:
  void on_packet(IVrsSnmpPacket*) override {
    std::unique_lock<std::mutex> lock(m_);
    ++calls_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  void set_open(bool open) {
    std::lock_guard<std::mutex> lock(m_);
    open_ = open;
    cv_.notify_all();
  }
  bool wait_for_calls(int n) {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, 10s, [&] { return calls_ >= n; });
  }
  int calls() {
    std::lock_guard<std::mutex> lock(m_);
    return calls_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  int calls_ = 0;
};

// What a listener saw of one packet.
struct Seen {
  std::string listener;
  std::thread::id thread;
  int type;
  std::string enterprise;
  std::string sender;
  std::vector<std::string> bindings;  // name=value
};

class Log {
 public:
  void add(Seen s) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(std::move(s));
  }
  std::vector<Seen> all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }
  size_t size() const { return all().size(); }

 private:
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
};

class Recorder : public IVrsSnmpTrapListener {
 public:
  Recorder(const char* name, Log* log, std::function<void(IVrsSnmpPacket*)> also = nullptr)
      : name_(name), log_(log), also_(std::move(also)) {}
  void on_packet(IVrsSnmpPacket* packet) override {
    Seen s{name_, std::this_thread::get_id(), packet->get_pdu()->get_type(),
           text_of(packet->get_pdu()->get_enterprise()), address_text(packet->get_target()->get_address()), {}};
    if (const IVrsVarBindList* l = packet->get_pdu()->get_var_bind_list()) {
      for (size_t i = 0; i < l->count(); ++i) {
        s.bindings.push_back(text_of(l->get(i)->get_oid()) + "=" + text_of(l->get(i)->get_value()));
      }
    }
    log_->add(std::move(s));
    if (also_) also_(packet);
  }

 private:
  std::string name_;
  Log* log_;
  std::function<void(IVrsSnmpPacket*)> also_;
};

// A v1 trap; with payload > 0 it carries one OCTET STRING of that many bytes.
Bytes v1_trap(const char* enterprise, uint32_t ticks, int version = 0, size_t payload = 0) {
  IVrsPdu* p = vrs_create_pdu();
  p->set_type(NVrsPdu::eTrap);
  p->set_enterprise(oid(enterprise));
  p->set_timestamp(vrc_create_asn_value(static_cast<long>(ticks), NVrcAsnValue::eTimeTicks));
  if (payload != 0) {
    IVrcAsnValue* text = vrc_create_asn_value(NVrcAsnValue::eOctetString);
    text->set_bytes(std::string(payload, 'x').data(), payload);
    p->add(oid("1.3.6.1.4.1.32473.1.1.0"), text);
  }
  IVrsSnmpTarget* t = target(version, "public", payload != 0 ? 65507 : 1472);
  Bytes b = encode(p, t);
  t->release();
  p->release();
  return b;
}

// A sender of datagrams to 127.0.0.1:port.
class Sender {
 public:
  explicit Sender(uint16_t port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    to_.sin_family = AF_INET;
    to_.sin_port = htons(port);
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~Sender() { ::close(fd_); }
  void send(const Bytes& b) {
    ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
  }

 private:
  int fd_;
  sockaddr_in to_{};
};

uint16_t port_of(IVrsSnmpTrapSession* s) {
  IVrcAddress* a = nullptr;
  EXPECT_EQ(s->get_local_address(&a), NVrcResult::eOk);
  uint16_t port = a->get_port();
  a->release();
  return port;
}

bool port_is_free(uint16_t port) {
  IVrcSocket* s = nullptr;
  if (vrc_create_bound_socket(NVrcSocket::eUdp, port, &s) != NVrcResult::eOk) return false;
  s->release();
  return true;
}

// Stops the session and waits until it is gone (its port is free again).
void stop_and_wait(IVrsSnmpTrapSession* session, uint16_t port) {
  session->stop();
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(eventually([&] { return port_is_free(port); }, 3s));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2500ms) << "a stop takes about one receive slice of 1 s";
}

IVrsSnmpTrapSession* started_session() {
  NVrcResult::ECode err = NVrcResult::eBadArgument;
  IVrsSnmpTrapSession* s = vrs_create_snmp_trap_session(NVrcSocket::eIp, 0, &err);
  EXPECT_EQ(err, NVrcResult::eOk);
  EXPECT_EQ(s->start(), NVrcResult::eOk);
  return s;
}

TEST(TrapSession, CreationAndLocalAddress) {
  NVrcResult::ECode err = NVrcResult::eOk;
  EXPECT_EQ(vrs_create_snmp_trap_session(3, 0, &err), nullptr);
  EXPECT_EQ(err, NVrcResult::eBadArgument);
  EXPECT_EQ(vrs_create_snmp_trap_session(NVrcSocket::eIpxTransport, 0, &err), nullptr);
  EXPECT_EQ(err, NVrcResult::eNotSupported);

  uint16_t port = free_udp_port();
  IVrsSnmpTrapSession* s = vrs_create_snmp_trap_session(NVrcSocket::eIp, port, &err);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(vrs_create_snmp_trap_session(NVrcSocket::eIp, port, &err), nullptr);
  EXPECT_EQ(err, NVrcResult::eAddressInUse);
  IVrcAddress* local = nullptr;
  EXPECT_EQ(s->get_local_address(nullptr), NVrcResult::eBadArgument);
  ASSERT_EQ(s->get_local_address(&local), NVrcResult::eOk);
  EXPECT_EQ(local->get_port(), port);
  EXPECT_EQ(address_text(local).rfind("0.0.0.0", 0), std::string::npos) << "a real address, not the any-address";
  IVrcAddress* printer = nullptr;
  vrc_create_ip_address("127.0.0.1", 161, &printer);
  IVrcAddress* toward = nullptr;
  ASSERT_EQ(s->get_local_address_toward(printer, &toward), NVrcResult::eOk);
  EXPECT_EQ(address_text(toward), "127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(s->add_listener(nullptr), NVrcResult::eBadArgument);
  EXPECT_EQ(s->remove_listener(nullptr), NVrcResult::eBadArgument);
  toward->release();
  printer->release();
  local->release();
  s->release();  // never started
  EXPECT_TRUE(port_is_free(port));
}

TEST(TrapSession, TrapsReachEveryListenerInOrderOnTheDispatcherThread) {
  ASSERT_TRUE(have_program("snmptrap")) << kNeedsNetSnmp;
  Log log;
  Recorder a("A", &log), b("B", &log);
  IVrsSnmpTrapSession* s = started_session();
  uint16_t port = port_of(s);
  ASSERT_EQ(s->add_listener(&a), NVrcResult::eOk);
  ASSERT_EQ(s->add_listener(&b), NVrcResult::eOk);
  ASSERT_EQ(s->add_listener(&a), NVrcResult::eOk);
  std::string to = "127.0.0.1:" + std::to_string(port);
  ASSERT_EQ(run_tool({"snmptrap", "-v1", "-c", "public", to, "1.3.6.1.4.1.9", "127.0.0.1", "6", "12", "",
                      "1.3.6.1.2.1.1.5.0", "s", "x"}),
            0);
  ASSERT_TRUE(eventually([&] { return log.size() == 3; }));
  std::vector<Seen> seen = log.all();
  EXPECT_EQ(seen[0].listener + seen[1].listener + seen[2].listener, "ABA");
  for (const Seen& x : seen) {
    EXPECT_EQ(x.type, NVrsPdu::eTrap);
    EXPECT_EQ(x.enterprise, "1.3.6.1.4.1.9.0.12");
    EXPECT_EQ(x.bindings, (std::vector<std::string>{"1.3.6.1.2.1.1.5.0=x"}));
    EXPECT_EQ(x.sender.rfind("127.0.0.1:", 0), 0u);
    EXPECT_EQ(x.thread, seen[0].thread);
    EXPECT_NE(x.thread, std::this_thread::get_id());
  }

  // Removing A removes both of its entries.
  ASSERT_EQ(s->remove_listener(&a), NVrcResult::eOk);
  ASSERT_EQ(run_tool({"snmptrap", "-v1", "-c", "public", to, "1.3.6.1.4.1.9", "127.0.0.1", "0", "0", ""}), 0);
  ASSERT_TRUE(eventually([&] { return log.size() == 4; }));
  EXPECT_EQ(log.all()[3].listener, "B");
  EXPECT_EQ(log.all()[3].enterprise, "1.3.6.1.6.3.1.1.5.0.1");

  // An SNMPv2c trap and a datagram that is not SNMP are dropped; the v1 trap after them arrives alone.
  ASSERT_EQ(run_tool({"snmptrap", "-v2c", "-c", "public", to, "", "1.3.6.1.6.3.1.1.5.1"}), 0);
  Sender(port).send(hex("DE AD BE EF"));
  Sender(port).send(v1_trap("1.3.6.1.4.1.32473.0.7", 1));
  ASSERT_TRUE(eventually([&] { return log.size() == 5; }));
  EXPECT_EQ(log.all()[4].enterprise, "1.3.6.1.4.1.32473.0.7");
  // The counts follow the calls: a trap is counted dispatched once its
  // listeners are done, received once it is queued.
  EXPECT_TRUE(eventually([&] {
    VrsTrapSessionStatistics st = s->get_statistics();
    return st.dispatched == 3 && st.received == 5;
  }));
  VrsTrapSessionStatistics stats = s->get_statistics();
  EXPECT_EQ(stats.received, 5u);
  EXPECT_EQ(stats.undecodable, 2u);
  EXPECT_EQ(stats.dispatched, 3u);
  stop_and_wait(s, port);
  // After the stop nobody is called.
  Sender(port).send(v1_trap("1.3.6.1.4.1.32473.0.8", 1));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(log.size(), 5u);
}

TEST(TrapSession, ListenerRemovedDuringDispatchIsNotCalledAgain) {
  Log log;
  IVrsSnmpTrapSession* s = started_session();
  uint16_t port = port_of(s);
  Recorder b("B", &log);
  int a_calls = 0;
  Recorder* a_ptr = nullptr;
  // A removes B on the first trap and itself on the second.
  Recorder a("A", &log, [&](IVrsSnmpPacket*) {
    ++a_calls;
    s->remove_listener(a_calls == 1 ? static_cast<IVrsSnmpTrapListener*>(&b) : a_ptr);
  });
  a_ptr = &a;
  Recorder c("C", &log);
  s->add_listener(&a);
  s->add_listener(&b);
  s->add_listener(&c);
  Sender sender(port);
  for (uint32_t i = 1; i <= 3; ++i) sender.send(v1_trap("1.3.6.1.4.1.32473.0.1", i));
  ASSERT_TRUE(eventually([&] { return s->get_statistics().dispatched == 3; }));
  std::string order;
  for (const Seen& x : log.all()) order += x.listener;
  EXPECT_EQ(order, "ACACC");

  // From another thread, a removal waits for the delivery under way.
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, release = false;
  Recorder blocker("D", &log, [&](IVrsSnmpPacket*) {
    std::unique_lock<std::mutex> lock(m);
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  });
  s->remove_listener(&c);
  s->add_listener(&blocker);
  sender.send(v1_trap("1.3.6.1.4.1.32473.0.2", 4));
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return entered; }));
  }
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    s->remove_listener(&blocker);
    removed = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(removed.load()) << "the removal waits for the delivery";
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  remover.join();
  size_t before = log.size();
  sender.send(v1_trap("1.3.6.1.4.1.32473.0.3", 5));
  ASSERT_TRUE(eventually([&] { return s->get_statistics().dispatched == 5; }));
  EXPECT_EQ(log.size(), before);
  stop_and_wait(s, port);
}

TEST(TrapSession, MoreThanTenQueuedTrapsAreAllServedAndStopStillWorks) {
  Log log;
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  Recorder slow("S", &log, [&](IVrsSnmpPacket*) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return release; });
  });
  IVrsSnmpTrapSession* s = started_session();
  uint16_t port = port_of(s);
  s->add_listener(&slow);
  Sender sender(port);
  for (uint32_t i = 0; i < 50; ++i) sender.send(v1_trap("1.3.6.1.4.1.32473.0.1", i));
  ASSERT_TRUE(eventually([&] { return s->get_statistics().received == 50; }));
  EXPECT_GE(s->get_statistics().queued, 40u) << "the listener holds the first one";
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(eventually([&] { return s->get_statistics().dispatched == 50; }));
  EXPECT_EQ(log.size(), 50u);
  EXPECT_EQ(s->get_statistics().queued, 0u);
  stop_and_wait(s, port);
}

// A flood of large traps against a listener that does not keep up: the queue
// stays within its budget, what does not fit is dropped, counted and logged
// (the first drop at once, the count when the queue takes traps again or the
// session stops), and a stop releases what is still queued instead of
// delivering it.
TEST(TrapSession, FloodOfLargeTrapsStaysWithinTheQueueBudgetAndStopReleasesTheRest) {
  LogCapture log;
  Gate gate;
  IVrsSnmpTrapSession* s = started_session();
  uint16_t port = port_of(s);
  s->add_listener(&gate);
  const Bytes trap = v1_trap("1.3.6.1.4.1.32473.0.5", 1, 0, 60000);
  Sender sender(port);
  uint64_t sent = 0;
  // Sends in slices the receiver takes before the next, so that the kernel drops none.
  auto send = [&](uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) {
      sender.send(trap);
      ++sent;
      if (i % 32 == 31 || i + 1 == n) {
        ASSERT_TRUE(eventually([&] { return s->get_statistics().received == sent; }));
      }
    }
  };
  const std::string over_budget =
      "VrsTrapSession[1] trap queue over its budget of " + std::to_string(kVrsTrapQueueBudget) + " bytes";
  auto dropped_line = [](uint64_t n) {
    return "VrsTrapSession[1] dropped " + std::to_string(n) + " traps while the trap queue was over its budget";
  };

  send(1);
  ASSERT_TRUE(gate.wait_for_calls(1));
  // Each trap counts what it holds, the one under delivery too.
  const uint64_t cost = s->get_statistics().queued_bytes;
  ASSERT_GT(cost, trap.size());
  const uint64_t fit = kVrsTrapQueueBudget / cost;  // with the one under delivery
  send(fit + 40);
  VrsTrapSessionStatistics st = s->get_statistics();
  EXPECT_EQ(st.dispatched, 0u);
  EXPECT_LE(st.queued_bytes, kVrsTrapQueueBudget);
  EXPECT_EQ(st.queued_bytes, (st.queued + 1) * cost) << "each trap at its own size, the one under delivery too";
  EXPECT_EQ(st.queued, fit - 1);
  EXPECT_EQ(st.dropped, 41u);
  std::vector<std::string> lines = LogCapture::lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind(over_budget, 0), 0u) << lines[0];

  // The listener catches up; the next trap is taken and the drops are counted.
  gate.set_open(true);
  ASSERT_TRUE(eventually([&] { return s->get_statistics().dispatched == fit; }));
  EXPECT_EQ(s->get_statistics().queued_bytes, 0u);
  send(1);
  ASSERT_TRUE(eventually([&] { return s->get_statistics().dispatched == fit + 1; }));
  lines = LogCapture::lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], dropped_line(41));

  // Held again and flooded again, then stopped: what is queued is released.
  gate.set_open(false);
  send(1);
  ASSERT_TRUE(gate.wait_for_calls(static_cast<int>(fit) + 2));
  send(fit + 10);
  st = s->get_statistics();
  EXPECT_EQ(st.queued, fit - 1);
  EXPECT_EQ(st.dropped, 41u + 11u);
  s->stop();
  lines = LogCapture::lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2].rfind(over_budget, 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], dropped_line(11));
  gate.set_open(true);
  EXPECT_TRUE(eventually([&] { return port_is_free(port); }, 3s));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(gate.calls(), static_cast<int>(fit) + 2) << "the queued traps are released, not delivered";
}

// What the heap holds for the traps queued meanwhile, against what the
// queue's budget counts for them: each trap must count at least what it
// holds, whatever its shape, and not much more.
TEST(TrapSession, EachQueuedTrapCountsWhatItHoldsInMemory) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's allocator rounds blocks up to size classes of its own: what it holds says "
                  "nothing of the system's heap (the other builds run this test)";
#endif
  struct Shape {
    const char* what;
    size_t bindings;
    size_t name_subids;  // of each binding's name, at least 10
    size_t text;         // bytes of each binding's OCTET STRING value
    size_t enterprise_subids;
    size_t community;
  };
  const Shape shapes[] = {
      {"one short binding", 1, 10, 16, 9, 6},
      {"twenty short bindings", 20, 10, 16, 9, 6},
      {"twenty bindings named by 128 sub-identifiers", 20, 128, 16, 9, 6},
      {"one text of 60,000 bytes", 1, 10, 60000, 9, 6},
      {"an enterprise of 128 sub-identifiers", 1, 10, 16, 128, 6},
      {"a community of 20,000 bytes", 1, 10, 16, 9, 20000},
      {"no binding", 0, 10, 0, 9, 6},
  };
  // The heap is the whole process's: the threads of earlier sessions, which
  // end on their own after a stop, must be gone before it is read.
  ASSERT_TRUE(eventually([] { return threads_running() == 1; }, 60s)) << "other threads never ended";
  Gate gate;
  IVrsSnmpTrapSession* s = started_session();
  uint16_t port = port_of(s);
  s->add_listener(&gate);
  Sender sender(port);
  constexpr uint64_t kQueued = 40;
  uint64_t sent = 0;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    IVrsPdu* p = vrs_create_pdu();
    p->set_type(NVrsPdu::eTrap);
    std::string enterprise = "1.3.6.1.4.1.32473";
    for (size_t n = 7; n + 2 < shape.enterprise_subids; ++n) enterprise += ".3";
    p->set_enterprise(oid((enterprise + ".0.5").c_str()));
    p->set_timestamp(vrc_create_asn_value(7L, NVrcAsnValue::eTimeTicks));
    for (size_t i = 0; i < shape.bindings; ++i) {
      std::string name = "1.3.6.1.4.1.32473.1.1." + std::to_string(i);
      for (size_t n = 10; n < shape.name_subids; ++n) name += ".7";
      IVrcAsnValue* text = vrc_create_asn_value(NVrcAsnValue::eOctetString);
      text->set_bytes(std::string(shape.text, 'x').data(), shape.text);
      p->add(oid(name.c_str()), text);
    }
    IVrsSnmpTarget* t = target(0, std::string(shape.community, 'c').c_str(), 65507);
    const Bytes trap = encode(p, t);
    t->release();
    p->release();
    ASSERT_FALSE(trap.empty());

    // The first holds the dispatcher; the others wait in the queue, sent
    // one at a time so that the socket drops none.
    gate.set_open(false);
    sender.send(trap);
    ASSERT_TRUE(gate.wait_for_calls(static_cast<int>(++sent)));
    const uint64_t counted_before = s->get_statistics().queued_bytes;
    const size_t held_before = heap_in_use();
    for (uint64_t i = 1; i <= kQueued; ++i) {
      sender.send(trap);
      ++sent;
      ASSERT_TRUE(eventually([&] { return s->get_statistics().received == sent; }));
    }
    const size_t held = (heap_in_use() - held_before) / kQueued;
    const VrsTrapSessionStatistics st = s->get_statistics();
    ASSERT_EQ(st.queued, kQueued);
    const uint64_t counted = (st.queued_bytes - counted_before) / kQueued;
    EXPECT_GE(counted, held) << "a queued trap counts less than it holds";
    EXPECT_LE(counted, held + held / 2 + 256) << "a queued trap counts far more than it holds";
    gate.set_open(true);
    ASSERT_TRUE(eventually([&] { return s->get_statistics().dispatched == sent; }));
  }
  stop_and_wait(s, port);
}

// A burst larger than a default socket buffer: the session asks the kernel
// for the buffer it needs and tells what it got. It loses none of what it
// receives; when the buffer was granted in full, nothing is lost at all.
TEST(TrapSession, BurstOfTenThousandTrapsIsDispatchedWhole) {
  constexpr uint32_t kTraps = 10000;
  std::atomic<uint64_t> calls{0};
  struct Counting : IVrsSnmpTrapListener {
    std::atomic<uint64_t>* n;
    void on_packet(IVrsSnmpPacket*) override { n->fetch_add(1); }
  } listener;
  listener.n = &calls;
  IVrsSnmpTrapSession* s = started_session();
  uint16_t port = port_of(s);
  s->add_listener(&listener);
  const int granted = s->get_receive_buffer();
  const bool in_full = granted >= kVrsTrapReceiveBuffer;
  ASSERT_GT(granted, 0);
  Bytes trap = v1_trap("1.3.6.1.4.1.32473.0.9", 1);
  Sender sender(port);
  // With the buffer granted, the burst is sent with up to 600 traps in
  // flight: more than a default socket buffer holds (some 250 of these), so
  // that the socket's own buffer is what the burst leans on, and fewer than
  // the kernel queues for delivery to sockets (1000), which a busy machine
  // would otherwise overflow before the socket sees them.
  constexpr uint64_t kInFlight = 600;
  for (uint32_t i = 0; i < kTraps; ++i) {
    if (in_full && i >= kInFlight) {
      ASSERT_TRUE(eventually([&] { return s->get_statistics().received + kInFlight > i; }, 30s));
    }
    sender.send(trap);
  }
  auto t0 = std::chrono::steady_clock::now();
  // Done when nothing more arrives and everything that arrived is dispatched.
  uint64_t last = 0;
  auto quiet_since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - t0 < 60s) {
    VrsTrapSessionStatistics st = s->get_statistics();
    if (st.received != last) {
      last = st.received;
      quiet_since = std::chrono::steady_clock::now();
    } else if (st.dispatched == st.received && (st.received == kTraps ||
                                                std::chrono::steady_clock::now() - quiet_since > 300ms)) {
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  VrsTrapSessionStatistics st = s->get_statistics();
  std::printf("receive buffer asked %d, granted %d; traps sent %u, received %llu, dispatched %llu, "
              "dropped by the kernel %llu\n",
              kVrsTrapReceiveBuffer, granted, kTraps, static_cast<unsigned long long>(st.received),
              static_cast<unsigned long long>(st.dispatched), static_cast<unsigned long long>(kTraps - st.received));
  RecordProperty("receive_buffer", granted);
  RecordProperty("received", static_cast<int>(st.received));
  EXPECT_GT(st.received, 0u);
  EXPECT_EQ(st.undecodable, 0u);
  EXPECT_EQ(st.dropped, 0u);
  EXPECT_EQ(st.dispatched, st.received) << "the session loses nothing it received";
  EXPECT_EQ(st.queued, 0u);
  EXPECT_EQ(calls.load(), st.dispatched);
  if (in_full) {
    EXPECT_EQ(st.received, kTraps) << "with the buffer granted in full the kernel drops nothing";
  }
  stop_and_wait(s, port);
}

}  // namespace
