// The listener's rows at a printer: net-snmp's snmpd with a handler script
// that keeps the client and subscription tables.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kernel/clock.h"
#include "printer.h"
#include "trapwatch/tuning.h"

namespace {

using namespace trapprinter;
using NVrcResult::ECode;

constexpr auto kRenewal = std::chrono::milliseconds(30000);

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(printer_.ready()) << "snmpd with the tables' handler did not start";
    previous_ = vrt_set_renewal_period(kRenewal);
    port_ = snmptest::free_udp_port();
  }
  void TearDown() override {
    // A failed test leaves no registration for the next one.
    for (IVrtTrapClient* client : enrolled_) {
      while (manager_->unregister_client(client) == NVrcResult::eOk) {
      }
    }
    vrt_set_renewal_period(previous_);
  }

  // Moves the clock on by one renewal period and waits until the printer's
  // keep-alive has made the renewal that became due.
  void renew() {
    const uint64_t before = vrt_renewals_finished();
    pxl::AdvanceClock(static_cast<ULONGLONG>(kRenewal.count()));
    ASSERT_TRUE(eventually([&] { return vrt_renewals_finished() > before; }, 60s)) << "no renewal came";
  }

  // Registers a client for the printer at the test's port.
  ECode enrol(IVrtTrapClient* client, int mib_id, const char* text, int client_type = 2, int port = -2) {
    IVrtTrapTarget* target = make_target(printer_.agent(), mib_id, text, port == -2 ? port_ : port, client_type);
    ECode rc = manager_->register_client(client, target);
    target->release();
    enrolled_.push_back(client);
    return rc;
  }
  // The sets the printer's handler saw (snmpd also asks it for each object
  // before setting it).
  std::vector<std::string> sets() const {
    std::vector<std::string> out;
    for (const std::string& line : printer_.requests()) {
      if (line.rfind("set ", 0) == 0) out.push_back(line);
    }
    return out;
  }
  std::string row() const { return loopback_row(port_); }
  // Whether a socket can bind the test's port (no session holds it).
  bool port_free() const {
    IVrcSocket* socket = nullptr;
    if (vrc_create_bound_socket(NVrcSocket::eUdp, port_, &socket) != NVrcResult::eOk) return false;
    socket->release();
    return true;
  }

  // Keep-alives renew only when a test moves the clock on, so nothing
  // changes the printer's tables behind a test's back.
  HeldClock clock_;
  Printer printer_;
  IVrtTrapManager* manager_ = vrt_create_trap_manager();
  std::chrono::milliseconds previous_{0};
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

TEST_F(Registration, CreatesTheClientRowAndOneSubscriptionRowPerPrefix) {
  RecordingClient &a = client(), &b = client();
  ASSERT_EQ(enrol(&a, NVraMibId::eEnterprises, "9"), NVrcResult::eOk);
  // The listener is bound to every interface; the row names the address
  // the printer reaches it at (loopback, on the route to 127.0.0.2).
  Tables t = printer_.tables();
  ASSERT_EQ(t.clients.size(), 1u);
  ASSERT_EQ(t.clients.count(row()), 1u) << "rows: " << t.clients.begin()->first;
  EXPECT_EQ(t.clients[row()].second, 2) << "client type";
  int id = t.clients[row()].first;
  std::string first = std::to_string(id) + ".7.1.3.6.1.4.1.9";
  EXPECT_EQ(t.subscriptions, (std::set<std::string>{first}));
  // Read, create with the client type in one set, subscribe.
  EXPECT_EQ(printer_.requests().front(), "get client.2." + row());
  EXPECT_EQ(sets(), (std::vector<std::string>{
                        "set client.1." + row() + " 4",
                        "set client.3." + row() + " 2",
                        "set subscription." + first + " 4",
                    }));

  ASSERT_EQ(enrol(&b, NVraMibId::eEnterprises, "9.0.12"), NVrcResult::eOk);
  std::string second = std::to_string(id) + ".9.1.3.6.1.4.1.9.0.12";
  t = printer_.tables();
  EXPECT_EQ(t.clients.size(), 1u) << "one row per listening address";
  EXPECT_EQ(t.subscriptions, (std::set<std::string>{first, second}));

  ASSERT_EQ(manager_->unregister_client(&b), NVrcResult::eOk);
  EXPECT_EQ(printer_.tables().subscriptions, (std::set<std::string>{first}));
  EXPECT_FALSE(port_free()) << "a's registration keeps the session";
  ASSERT_EQ(manager_->unregister_client(&a), NVrcResult::eOk);
  t = printer_.tables();
  EXPECT_TRUE(t.clients.empty());
  EXPECT_TRUE(t.subscriptions.empty());
  EXPECT_TRUE(eventually([&] { return port_free(); }, 5s)) << "the session ends with the last client";
  EXPECT_EQ(manager_->unregister_client(&a), NVrcResult::eNotRegistered);
}

TEST_F(Registration, AnExistingRowIsOnlyRead) {
  ASSERT_TRUE(printer_.set_client_row(row(), 4));
  printer_.forget_requests();
  RecordingClient &a = client();
  ASSERT_EQ(enrol(&a, NVraMibId::eEnterprises, "9", 3), NVrcResult::eOk);
  EXPECT_EQ(printer_.requests().front(), "get client.2." + row());
  std::string subscription = std::to_string(printer_.tables().clients[row()].first) + ".7.1.3.6.1.4.1.9";
  EXPECT_EQ(sets(), (std::vector<std::string>{"set subscription." + subscription + " 4"}));
  ASSERT_EQ(manager_->unregister_client(&a), NVrcResult::eOk);
  EXPECT_EQ(sets().back(), "set client.1." + row() + " 6");
}

TEST_F(Registration, ClientTypeThreeIsCreatedByItsRowStatusAlone) {
  RecordingClient &a = client();
  ASSERT_EQ(enrol(&a, NVraMibId::eEnterprises, "9", 3), NVrcResult::eOk);
  std::string subscription = std::to_string(printer_.tables().clients[row()].first) + ".7.1.3.6.1.4.1.9";
  EXPECT_EQ(sets(), (std::vector<std::string>{"set client.1." + row() + " 4", "set subscription." + subscription + " 4"}));
  ASSERT_EQ(manager_->unregister_client(&a), NVrcResult::eOk);
  EXPECT_EQ(sets().back(), "set client.1." + row() + " 6") << "by its status alone";
}

TEST_F(Registration, RowsLostAtThePrinterComeBackWithinOneRenewal) {
  RecordingClient &a = client();
  ASSERT_EQ(enrol(&a, NVraMibId::eEnterprises, "9"), NVrcResult::eOk);
  int before = printer_.tables().clients[row()].first;
  ASSERT_TRUE(printer_.set_client_row(row(), 6)) << "as a restart of the printer would";
  EXPECT_TRUE(printer_.tables().subscriptions.empty()) << "the printer's restart took them";
  // Nothing but the keep-alive writes them again, under the new client id
  // the printer gives the row: it does at its next renewal.
  renew();
  Tables after = printer_.tables();
  EXPECT_EQ(after.clients, (std::map<std::string, std::pair<int, int>>{{row(), {before + 1, 2}}}));
  EXPECT_EQ(after.subscriptions, (std::set<std::string>{std::to_string(before + 1) + ".7.1.3.6.1.4.1.9"}));
  ASSERT_EQ(manager_->unregister_client(&a), NVrcResult::eOk);
}

TEST_F(Registration, ARowLostWhileARenewalWritesItsSubscriptionsLeavesNoneUnderTheLostId) {
  RecordingClient &a = client(), &b = client();
  ASSERT_EQ(enrol(&a, NVraMibId::eEnterprises, "9"), NVrcResult::eOk);
  ASSERT_EQ(enrol(&b, NVraMibId::eEnterprises, "11"), NVrcResult::eOk);
  const std::string lost = std::to_string(printer_.tables().clients[row()].first);
  // The printer restarts just after the renewal has read the client id,
  // before the renewal looks at the subscriptions.
  printer_.drop_client_row_after_next_read();
  renew();
  Tables after = printer_.tables();
  for (const std::string& index : after.subscriptions) EXPECT_NE(index.rfind(lost + ".", 0), 0u) << index << ": under the lost id";
  ASSERT_EQ(after.clients.size(), 1u);
  const std::string id = std::to_string(after.clients[row()].first);
  EXPECT_NE(id, lost);
  EXPECT_EQ(after.subscriptions, (std::set<std::string>{id + ".7.1.3.6.1.4.1.9", id + ".7.1.3.6.1.4.1.11"}))
      << "every prefix under the row's new id, none under the lost one";
  ASSERT_EQ(manager_->unregister_client(&a), NVrcResult::eOk);
  ASSERT_EQ(manager_->unregister_client(&b), NVrcResult::eOk);
  after = printer_.tables();
  EXPECT_TRUE(after.clients.empty());
  EXPECT_TRUE(after.subscriptions.empty()) << "no row is left behind once every client has gone";
}

TEST_F(Registration, AnotherClientTypeAtTheSameAddressIsRefused) {
  RecordingClient &a = client(), &b = client();
  ASSERT_EQ(enrol(&a, NVraMibId::eEnterprises, "9", 2), NVrcResult::eOk);
  Tables before = printer_.tables();
  EXPECT_EQ(enrol(&b, NVraMibId::eEnterprises, "9", 3), NVrcResult::eClientTypeMismatch);
  EXPECT_EQ(enrol(&b, NVraMibId::eEnterprises, "11", 3), NVrcResult::eClientTypeMismatch);
  EXPECT_EQ(manager_->unregister_client(&b), NVrcResult::eNotRegistered) << "nothing left behind";
  Tables after = printer_.tables();
  EXPECT_EQ(after.clients, before.clients);
  EXPECT_EQ(after.subscriptions, before.subscriptions);
  ASSERT_EQ(manager_->unregister_client(&a), NVrcResult::eOk);
}

TEST_F(Registration, SiblingsOfOnePrefixShareTheirSubscriptionRow) {
  // A target without identifier text names a node without instance: each
  // such registration has a prefix handler of its own, all on one row.
  RecordingClient &a = client(), &b = client(), &c = client();
  ASSERT_EQ(enrol(&a, NVraMibId::eEnterprises, ""), NVrcResult::eOk);
  ASSERT_EQ(enrol(&b, NVraMibId::eEnterprises, ""), NVrcResult::eOk);
  ASSERT_EQ(enrol(&c, NVraMibId::eEnterprises, "9"), NVrcResult::eOk);
  Tables t = printer_.tables();
  int id = t.clients[row()].first;
  std::string shared = std::to_string(id) + ".6.1.3.6.1.4.1";
  std::string nine = std::to_string(id) + ".7.1.3.6.1.4.1.9";
  ASSERT_EQ(t.subscriptions, (std::set<std::string>{shared, nine}));

  ASSERT_EQ(manager_->unregister_client(&a), NVrcResult::eOk);
  EXPECT_EQ(printer_.tables().subscriptions, (std::set<std::string>{shared, nine})) << "b still needs the row";
  ASSERT_EQ(manager_->unregister_client(&b), NVrcResult::eOk);
  EXPECT_EQ(printer_.tables().subscriptions, (std::set<std::string>{nine}));
  ASSERT_EQ(manager_->unregister_client(&c), NVrcResult::eOk);
  EXPECT_TRUE(printer_.tables().clients.empty());
}

TEST_F(Registration, APrinterThatDoesNotAnswerFailsTheRegistrationAndLeavesNothing) {
  IVrcAddress* silent = nullptr;
  ASSERT_EQ(vrc_create_ip_address("127.0.0.2", snmptest::free_udp_port(), &silent), NVrcResult::eOk);
  IVraAgent* agent = nullptr;
  ASSERT_EQ(vra_create_agent(silent, "private", 0, 100, 0, &agent), NVrcResult::eOk);
  silent->release();
  RecordingClient &a = client();
  enrolled_.push_back(&a);
  IVrtTrapTarget* target = make_target(agent, NVraMibId::eEnterprises, "9", port_);
  EXPECT_EQ(manager_->register_client(&a, target), NVrcResult::eTimeout);
  target->release();
  EXPECT_EQ(manager_->unregister_client(&a), NVrcResult::eNotRegistered);
  EXPECT_TRUE(eventually([&] { return port_free(); }, 5s)) << "the new receiver's session went too";
}

}  // namespace
