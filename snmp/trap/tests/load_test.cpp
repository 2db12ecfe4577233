// Traps arriving while clients register and unregister: every trap for a
// registered matching client is delivered once, none to anyone else, and
// no registration or removal waits forever on a delivery or a renewal.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "printer.h"
#include "snmp_test_util.h"
#include "trapwatch/tuning.h"

namespace {

using namespace trapprinter;
using NVrcResult::ECode;

// An SNMPv1 trap (enterprise 1.3.6.1.4.1.9, specific type) whose one
// binding carries the tag, as BER bytes.
snmptest::Bytes trap_bytes(int specific, int tag) {
  IVrsPdu* pdu = vrs_create_pdu();
  pdu->set_type(NVrsPdu::eTrap);
  pdu->set_enterprise(snmptest::oid(("1.3.6.1.4.1.9.0." + std::to_string(specific)).c_str()));
  pdu->set_timestamp(vrc_create_asn_value(0L, NVrcAsnValue::eTimeTicks));
  pdu->add(snmptest::oid("1.3.6.1.4.1.32473.9.1"), vrc_create_asn_value(static_cast<long>(tag), NVrcAsnValue::eInteger));
  IVrsSnmpTarget* target = snmptest::target(0, kTrapCommunity);
  snmptest::Bytes bytes = snmptest::encode(pdu, target);
  target->release();
  pdu->release();
  return bytes;
}

// A UDP socket bound to a loopback address, sending to 127.0.0.1.
class Sender {
 public:
  explicit Sender(const char* ip) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, ip, &from.sin_addr);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0;
  }
  ~Sender() { ::close(fd_); }
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;
  bool bound() const { return bound_; }
  void send(const snmptest::Bytes& bytes, uint16_t port) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// Runs work on a thread of its own; a run that does not end within the
// limit has deadlocked, and the process cannot go on.
void within(std::chrono::seconds limit, const char* what, std::function<void()> work) {
  auto done = std::async(std::launch::async, std::move(work));
  if (done.wait_for(limit) != std::future_status::ready) {
    std::fprintf(stderr, "%s did not end within %lld s: deadlock\n", what, static_cast<long long>(limit.count()));
    stop_all_printers();
    std::abort();
  }
  done.get();
}

class UnderLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printer_.ready());
    ASSERT_TRUE(other_.ready());
  }
  void TearDown() override { vrt_set_renewal_period(previous_); }

  ECode enrol(IVrtTrapClient* client, const Printer& printer, const char* text, uint16_t port) {
    IVrtTrapTarget* target = make_target(printer.agent(), NVraMibId::eEnterprises, text, port);
    ECode rc = manager_->register_client(client, target);
    target->release();
    return rc;
  }

  LogCapture log_;  // no line per trap on the console
  Printer printer_{"127.0.0.2"};
  Printer other_{"127.0.0.3"};
  IVrtTrapManager* manager_ = vrt_create_trap_manager();
  std::chrono::milliseconds previous_ = vrt_set_renewal_period(std::chrono::milliseconds(200));
};

TEST_F(UnderLoad, ReceiversComeAndGoWhileTrapsArrive) {
  // Each round opens a receiver and ends it while traps pour in: ending it
  // must not hold the receiver's lock while waiting for a delivery that
  // waits for that lock.
  std::atomic<uint16_t> port{0};
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    Sender sender(printer_.ip().c_str());
    snmptest::Bytes bytes = trap_bytes(1, 1);
    while (!stop) {
      sender.send(bytes, port.load());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  within(std::chrono::seconds(60), "registering and unregistering under traps", [&] {
    for (int round = 0; round < 5; ++round) {
      RecordingClient client;
      port = snmptest::free_udp_port();
      ASSERT_EQ(enrol(&client, printer_, "9", port), NVrcResult::eOk);
      EXPECT_TRUE(client.wait_for(5));
      ASSERT_EQ(manager_->unregister_client(&client), NVrcResult::eOk);
      size_t after = client.count();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_EQ(client.count(), after) << "notified after its unregistration";
    }
  });
  stop = true;
  flood.join();
}

TEST_F(UnderLoad, PrinterHandlersGoWhileTheirKeepAliveRenews) {
  // Renewing back to back: ending a printer's handler must stop its
  // keep-alive before anything takes the handler's write lock, which the
  // renewal waits for.
  vrt_set_renewal_period(std::chrono::milliseconds(0));
  uint16_t port = snmptest::free_udp_port();
  RecordingClient anchor;  // keeps the receiver while the other printer's handler comes and goes
  ASSERT_EQ(enrol(&anchor, other_, "9", port), NVrcResult::eOk);
  within(std::chrono::seconds(60), "removing handlers while they renew", [&] {
    for (int round = 0; round < 8; ++round) {
      RecordingClient client;
      ASSERT_EQ(enrol(&client, printer_, "9", port), NVrcResult::eOk);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_EQ(manager_->unregister_client(&client), NVrcResult::eOk);
    }
  });
  EXPECT_TRUE(printer_.tables().clients.empty());
  ASSERT_EQ(manager_->unregister_client(&anchor), NVrcResult::eOk);
}

TEST_F(UnderLoad, TenThousandTrapsFromSeveralPrintersWhileClientsComeAndGo) {
  Printer third("127.0.0.4");
  ASSERT_TRUE(third.ready());
  const Printer* printers[] = {&printer_, &other_, &third};
  const char* stranger = "127.0.0.5";
  constexpr int kTraps = 10000;
  constexpr int kSources = 4;  // the three printers and a host that is none
  uint16_t port = snmptest::free_udp_port();

  // Registered throughout: each must see every trap of its printer once.
  RecordingClient steady[3];
  for (int p = 0; p < 3; ++p) ASSERT_EQ(enrol(&steady[p], *printers[p], "9", port), NVrcResult::eOk);
  auto steady_total = [&] { return steady[0].count() + steady[1].count() + steady[2].count(); };

  // Registered and unregistered over and over for one kind of trap.
  std::vector<std::unique_ptr<RecordingClient>> passing[3];
  std::atomic<bool> sending{true};
  std::atomic<int> churn_failures{0};
  std::thread churn([&] {
    for (int round = 0; sending; ++round) {
      int p = round % 3;
      auto client = std::make_unique<RecordingClient>();
      if (enrol(client.get(), *printers[p], "9.0.7", port) != NVrcResult::eOk) ++churn_failures;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      if (manager_->unregister_client(client.get()) != NVrcResult::eOk) ++churn_failures;
      passing[p].push_back(std::move(client));
      // A pause between rounds, so that the rounds are spread over the
      // whole flood of traps.
      for (int i = 0; i < 40 && sending; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  Sender senders[kSources] = {Sender(printers[0]->ip().c_str()), Sender(printers[1]->ip().c_str()),
                              Sender(printers[2]->ip().c_str()), Sender(stranger)};
  for (const Sender& s : senders) ASSERT_TRUE(s.bound());
  size_t from_printers = 0;  // the sending thread's only
  within(std::chrono::seconds(120), "sending the traps", [&] {
    for (int tag = 0; tag < kTraps; ++tag) {
      int source = tag % kSources;
      // A window of traps in flight, so that none is lost in the socket.
      while (from_printers > steady_total() + 200) std::this_thread::sleep_for(std::chrono::microseconds(200));
      senders[source].send(trap_bytes(tag % 10, tag), port);
      if (source < 3) ++from_printers;
    }
    ASSERT_TRUE(eventually([&] { return steady_total() >= from_printers; }, 30s));
  });
  sending = false;
  churn.join();
  EXPECT_EQ(churn_failures.load(), 0);

  size_t total_passing = 0;
  for (int p = 0; p < 3; ++p) {
    SCOPED_TRACE(printers[p]->ip());
    std::vector<int> expected;
    for (int tag = p; tag < kTraps; tag += kSources) expected.push_back(tag);
    std::vector<int> got = steady[p].tags();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << "each trap of its printer, once";
    for (const Notice& n : steady[p].notices()) ASSERT_EQ(n.sender, printers[p]->ip());
    size_t passing_notices = 0;
    for (const auto& client : passing[p]) {
      std::set<int> once;
      for (const Notice& n : client->notices()) {
        ASSERT_EQ(n.sender, printers[p]->ip());
        ASSERT_EQ(n.identifier, "1.3.6.1.4.1.9.0.7");
        ASSERT_EQ(n.tag % kSources, p);
        ASSERT_TRUE(once.insert(n.tag).second) << "trap " << n.tag << " twice";
        ++passing_notices;
      }
    }
    total_passing += passing_notices;
  }
  EXPECT_GT(total_passing, 0u) << "no passing client was ever notified";
  for (int p = 0; p < 3; ++p) ASSERT_EQ(manager_->unregister_client(&steady[p]), NVrcResult::eOk);
  EXPECT_TRUE(printer_.tables().clients.empty());
}

}  // namespace
