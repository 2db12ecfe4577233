// Traps sent with net-snmp's snmptrap from the printers' addresses reach
// exactly the clients whose printer and identifier prefix match.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "printer.h"
#include "responder.h"
#include "trapwatch/tuning.h"

namespace {

using namespace trapprinter;
using NVrcResult::ECode;

// A printer on 127.0.0.6 whose rows all exist (every binding it is asked
// for is the INTEGER 1, every set is taken) and whose answers a test can
// hold back for as long as it likes: a printer that stops answering.
class HeldPrinter {
 public:
  HeldPrinter() : responder_([this](const snmptest::Request& r, size_t) { return answer(r); }, "127.0.0.6") {}
  ~HeldPrinter() { let_go(); }

  // Long enough never to give up while a test holds it.
  IVraAgent* agent() const {
    IVrcAddress* address = nullptr;
    vrc_create_ip_address("127.0.0.6", responder_.port(), &address);
    IVraAgent* agent = nullptr;
    vra_create_agent(address, "private", 0, 600000, 0, &agent);
    address->release();
    return agent;
  }
  size_t requests() const { return responder_.requests().size(); }
  void hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
  }
  void let_go() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits until a request is held.
  bool holding(std::chrono::milliseconds limit = 60s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return waiting_ > 0; });
  }

 private:
  std::vector<snmptest::Reply> answer(const snmptest::Request& request) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    --waiting_;
    IVrsPdu* pdu = vrs_create_pdu();
    pdu->set_type(NVrsPdu::eResponse);
    pdu->set_request_id(request.request_id);
    for (const std::string& name : request.names) {
      pdu->add(snmptest::oid(name.c_str()), vrc_create_asn_value(1L, NVrcAsnValue::eInteger));
    }
    IVrsSnmpTarget* target = snmptest::target(request.version < 0 ? 0 : request.version, "private");
    snmptest::Bytes bytes = snmptest::encode(pdu, target);
    target->release();
    pdu->release();
    return {snmptest::Reply{bytes}};
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  int waiting_ = 0;
  snmptest::Responder responder_;  // last: it ends (and stops asking answer) first
};

class Delivery : public ::testing::Test {
 protected:
  static constexpr const char* kCommunity = "printer-community-s3cret";

  void SetUp() override {
    ASSERT_TRUE(printer_.ready()) << "snmpd with the tables' handler did not start";
    port_ = snmptest::free_udp_port();
  }
  void TearDown() override {
    for (IVrtTrapClient* client : enrolled_) {
      while (manager_->unregister_client(client) == NVrcResult::eOk) {
      }
    }
  }

  ECode enrol(IVrtTrapClient* client, const Printer& printer, int mib_id, const char* text, int port) {
    IVrtTrapTarget* target = make_target(printer.agent(), mib_id, text, port);
    ECode rc = manager_->register_client(client, target);
    target->release();
    enrolled_.push_back(client);
    return rc;
  }
  ECode enrol(IVrtTrapClient* client, int mib_id, const char* text) {
    return enrol(client, printer_, mib_id, text, port_);
  }
  ECode enrol(IVrtTrapClient* client, IVraAgent* printer, const char* text) {
    IVrtTrapTarget* target = make_target(printer, NVraMibId::eEnterprises, text, port_);
    ECode rc = manager_->register_client(client, target);
    target->release();
    enrolled_.push_back(client);
    return rc;
  }

  // Traps on one socket are handed over in the order they came, so once a
  // closing trap reached its client every earlier one has been delivered.
  // The wait is for the closing trap itself: earlier traps may still be on
  // their way when it is sent.
  void settle(const Printer& printer, const RecordingClient& catcher) {
    const std::vector<int> tags = catcher.tags();
    const size_t closed = size_t(std::count(tags.begin(), tags.end(), kClosingTag));
    ASSERT_TRUE(printer.send_trap(port_, "1.3.6.1.4.1.9", 6, 99, kClosingTag));
    ASSERT_TRUE(catcher.wait_for_tag(kClosingTag, closed)) << "the closing trap never came";
  }
  static constexpr int kClosingTag = 999;

  LogCapture log_;
  Printer printer_{"127.0.0.2", kCommunity};
  IVrtTrapManager* manager_ = vrt_create_trap_manager();
  uint16_t port_ = 0;
  std::vector<IVrtTrapClient*> enrolled_;
  std::vector<std::unique_ptr<RecordingClient>> clients_;

  // A client that outlives the test body: TearDown unregisters it first, so
  // that no delivery still running reaches it once it is gone.
  RecordingClient& client() {
    clients_.push_back(std::make_unique<RecordingClient>());
    return *clients_.back();
  }
};

std::vector<int> sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(Delivery, EachTrapReachesTheClientsWhosePrefixItFallsUnder) {
  RecordingClient &nine = client(), &nine_12 = client(), &ninety = client(), &cold_start = client();
  ASSERT_EQ(enrol(&nine, NVraMibId::eEnterprises, "9"), NVrcResult::eOk);
  ASSERT_EQ(enrol(&nine_12, NVraMibId::eEnterprises, "9.0.12"), NVrcResult::eOk);
  ASSERT_EQ(enrol(&ninety, NVraMibId::eEnterprises, "90"), NVrcResult::eOk);
  ASSERT_EQ(enrol(&cold_start, NVraMibId::eGenericTraps, "0.1"), NVrcResult::eOk);

  struct Trap {
    int tag;
    const char* enterprise;
    int generic, specific;
  };
  const Trap traps[] = {
      {1, "1.3.6.1.4.1.9", 6, 12},    // 1.3.6.1.4.1.9.0.12
      {2, "1.3.6.1.4.1.9", 6, 1},     // 1.3.6.1.4.1.9.0.1
      {3, "1.3.6.1.4.1.90", 6, 12},   // 1.3.6.1.4.1.90.0.12
      {4, "1.3.6.1.4.1.9.1", 6, 5},   // 1.3.6.1.4.1.9.1.0.5
      {5, "1.3.6.1.4.1.9", 0, 0},     // coldStart: 1.3.6.1.6.3.1.1.5.0.1
      {6, "1.3.6.1.4.1.9", 6, 120},   // 1.3.6.1.4.1.9.0.120: not under .9.0.12
      {7, "1.3.6.1.4.1.99", 6, 1},    // nobody's
      {8, "1.3.6.1.6.3.1.1.5", 6, 2}, // 1.3.6.1.6.3.1.1.5.0.2: not coldStart
  };
  for (const Trap& t : traps) ASSERT_TRUE(printer_.send_trap(port_, t.enterprise, t.generic, t.specific, t.tag));
  settle(printer_, nine);

  EXPECT_EQ(sorted(nine.tags()), (std::vector<int>{1, 2, 4, 6, 999}));
  EXPECT_EQ(nine_12.tags(), (std::vector<int>{1}));
  EXPECT_EQ(ninety.tags(), (std::vector<int>{3}));
  EXPECT_EQ(cold_start.tags(), (std::vector<int>{5}));
  std::vector<Notice> seen = nine_12.notices();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].sender, "127.0.0.2");
  EXPECT_EQ(seen[0].identifier, "1.3.6.1.4.1.9.0.12");

  // Every trap is logged with its sender and identifier; no community is.
  std::vector<std::string> lines = log_.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "VrtTrapHandler|4|[TRAP] Recieved From 127.0.0.2 : OID[1.3.6.1.4.1.99.0.1]"),
            lines.end());
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find(kCommunity), std::string::npos) << line;
    EXPECT_EQ(line.find(kTrapCommunity), std::string::npos) << line;
  }
}

TEST_F(Delivery, AnotherHostsTrapOnTheSameSocketReachesNoClientOfThePrinter) {
  RecordingClient &nine = client();
  ASSERT_EQ(enrol(&nine, NVraMibId::eEnterprises, "9"), NVrcResult::eOk);
  ASSERT_TRUE(send_trap_from("127.0.0.3", port_, "1.3.6.1.4.1.9", 6, 12, 1));
  ASSERT_TRUE(printer_.send_trap(port_, "1.3.6.1.4.1.9", 6, 12, 2));
  settle(printer_, nine);
  EXPECT_EQ(nine.tags(), (std::vector<int>{2, 999}));
}

TEST_F(Delivery, AClientRegisteredTwiceIsNotifiedTwice) {
  RecordingClient &twice = client();
  ASSERT_EQ(enrol(&twice, NVraMibId::eEnterprises, "9"), NVrcResult::eOk);
  ASSERT_EQ(enrol(&twice, NVraMibId::eEnterprises, "9"), NVrcResult::eOk);
  ASSERT_TRUE(printer_.send_trap(port_, "1.3.6.1.4.1.9", 6, 1, 1));
  ASSERT_TRUE(twice.wait_for(2));
  ASSERT_EQ(manager_->unregister_client(&twice), NVrcResult::eOk);
  ASSERT_TRUE(printer_.send_trap(port_, "1.3.6.1.4.1.9", 6, 1, 2));
  settle(printer_, twice);
  EXPECT_EQ(twice.tags(), (std::vector<int>{1, 1, 2, 999}));
  EXPECT_EQ(printer_.tables().subscriptions.size(), 1u) << "both were filed under one prefix";
  ASSERT_EQ(manager_->unregister_client(&twice), NVrcResult::eOk);
  EXPECT_EQ(manager_->unregister_client(&twice), NVrcResult::eNotRegistered);
}

TEST_F(Delivery, PortZeroJoinsTheFirstReceiverOfItsTransport) {
  RecordingClient &fixed = client(), &any = client();
  ASSERT_EQ(enrol(&fixed, NVraMibId::eEnterprises, "9"), NVrcResult::eOk);
  ASSERT_EQ(enrol(&any, printer_, NVraMibId::eEnterprises, "9", 0), NVrcResult::eOk);
  Tables t = printer_.tables();
  EXPECT_EQ(t.clients.size(), 1u) << "one listener, one row";
  EXPECT_EQ(t.clients.count(loopback_row(port_)), 1u);
  settle(printer_, any);
  EXPECT_EQ(fixed.tags(), (std::vector<int>{999}));
  EXPECT_EQ(any.tags(), (std::vector<int>{999}));
}

TEST_F(Delivery, TwoPrintersOnOneSocketHaveTheirOwnHandlersAndRows) {
  Printer other("127.0.0.3", kCommunity);
  ASSERT_TRUE(other.ready());
  RecordingClient &of_first = client(), &of_second = client();
  ASSERT_EQ(enrol(&of_first, NVraMibId::eEnterprises, "9"), NVrcResult::eOk);
  ASSERT_EQ(enrol(&of_second, other, NVraMibId::eEnterprises, "9", port_), NVrcResult::eOk);
  EXPECT_EQ(printer_.tables().clients.count(loopback_row(port_)), 1u);
  EXPECT_EQ(other.tables().clients.count(loopback_row(port_)), 1u);
  ASSERT_TRUE(other.send_trap(port_, "1.3.6.1.4.1.9", 6, 3, 3));
  ASSERT_TRUE(printer_.send_trap(port_, "1.3.6.1.4.1.9", 6, 4, 4));
  settle(printer_, of_first);
  EXPECT_EQ(of_first.tags(), (std::vector<int>{4, 999}));
  EXPECT_EQ(of_second.tags(), (std::vector<int>{3}));
  // The second printer's handler goes with its client; the first stays.
  ASSERT_EQ(manager_->unregister_client(&of_second), NVrcResult::eOk);
  EXPECT_TRUE(other.tables().clients.empty());
  EXPECT_EQ(printer_.tables().clients.size(), 1u);
}

TEST_F(Delivery, RefusedRegistrationsAndUnregistrations) {
  RecordingClient &a = client(), &b = client();
  IVrtTrapTarget* bare = vrt_create_trap_target();
  EXPECT_EQ(manager_->register_client(&a, bare), NVrcResult::eBadArgument) << "no printer";
  bare->release();
  EXPECT_EQ(manager_->register_client(&a, nullptr), NVrcResult::eBadArgument);
  EXPECT_EQ(manager_->unregister_client(&a), NVrcResult::eNotRegistered);
  ASSERT_EQ(enrol(&a, NVraMibId::eEnterprises, "9"), NVrcResult::eOk);
  IVrtTrapTarget* other_type = make_target(printer_.agent(), NVraMibId::eEnterprises, "9", port_, 3);
  EXPECT_EQ(manager_->register_client(&b, other_type), NVrcResult::eClientTypeMismatch);
  other_type->release();
  EXPECT_EQ(manager_->unregister_client(&b), NVrcResult::eNotRegistered);
  settle(printer_, a);
  EXPECT_EQ(b.count(), 0u);
}

TEST_F(Delivery, APrinterThatStopsAnsweringHoldsUpNoDeliveryToAnotherPrintersClients) {
  // The keep-alives stay still: the only requests are those of the step.
  HeldClock clock;
  RecordingClient& steady = client();
  ASSERT_EQ(enrol(&steady, NVraMibId::eEnterprises, "9"), NVrcResult::eOk);
  struct Step {
    const char* what;
    std::vector<const char*> prefixes;  // registered for the silent printer first
    int unregister;                     // which of them the step unregisters; -1: it registers one more
  };
  const Step steps[] = {
      {"registering its first client", {}, -1},
      {"registering a client for one more prefix", {"9"}, -1},
      {"unregistering one of its two prefixes", {"9", "11"}, 1},
      {"unregistering its last client", {"9"}, 0},
  };
  int tag = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    HeldPrinter silent;
    std::vector<RecordingClient*> others;
    for (const char* prefix : step.prefixes) {
      others.push_back(&client());
      ASSERT_EQ(enrol(others.back(), silent.agent(), prefix), NVrcResult::eOk);
    }
    RecordingClient& newcomer = client();
    silent.hold();
    std::future<ECode> talking = std::async(std::launch::async, [&] {
      if (step.unregister < 0) return enrol(&newcomer, silent.agent(), "12");
      return manager_->unregister_client(others[size_t(step.unregister)]);
    });
    ASSERT_TRUE(silent.holding()) << "the step never asked the printer";
    // The step now waits for an answer that does not come; the other
    // printer's trap is delivered all the same.
    const size_t seen = steady.count();
    ASSERT_TRUE(printer_.send_trap(port_, "1.3.6.1.4.1.9", 6, 1, ++tag));
    EXPECT_TRUE(steady.wait_for(seen + 1, 30s)) << "delivery waited for the silent printer";
    silent.let_go();
    EXPECT_EQ(talking.get(), NVrcResult::eOk);
    for (RecordingClient* other : others) {
      while (manager_->unregister_client(other) == NVrcResult::eOk) {
      }
    }
    manager_->unregister_client(&newcomer);
  }
}

}  // namespace
