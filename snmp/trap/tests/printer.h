// A printer for the listener's tests: net-snmp's snmpd on a loopback
// address and a free port, whose pass-through handler (a shell script the
// test writes) keeps the client and trap subscription tables as a printer
// would, and net-snmp's snmptrap to send traps from the printer's address.
// Clients that record what they are notified of. Every process is stopped
// by its id.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "snmp_peer.h"
#include "trapwatch/trapwatch.h"

namespace trapprinter {

using namespace std::chrono_literals;

// Holds the settable clock where it is while alive: the keep-alives renew
// only when the test moves it on (pxl::AdvanceClock).
class HeldClock {
 public:
  HeldClock();
  ~HeldClock();
  HeldClock(const HeldClock&) = delete;
  HeldClock& operator=(const HeldClock&) = delete;
};

// Polls until done() or the limit.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s);

// The printer's tables as its handler last saved them.
struct Tables {
  std::map<std::string, std::pair<int, int>> clients;  // row index -> client id, client type
  std::set<std::string> subscriptions;                 // row indexes
};

class Printer {
 public:
  // snmpd listening on ip:<free port>, answering the community (read-write).
  explicit Printer(const char* ip = "127.0.0.2", const char* community = "private");
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  bool ready() const { return ready_; }
  // Ends snmpd (by its process id).
  void stop();
  const std::string& ip() const { return ip_; }
  uint16_t port() const { return port_; }
  // A new agent for this printer (v1, 1 s per try, 1 retry), the caller's.
  IVraAgent* agent() const;

  Tables tables() const;
  // The requests the handler saw, one line each: "get <oid>" or
  // "set <oid> <value>", the OIDs without the tables' common prefix
  // (client columns as "client.<column>.<index>", subscriptions as
  // "subscription.<index>").
  std::vector<std::string> requests() const;
  void forget_requests() const;

  // Sets a client row's status (4 createAndGo, 6 destroy) with snmpset, as
  // the printer's own management would; destroying a row takes its
  // subscriptions with it.
  bool set_client_row(const std::string& index, int status) const;
  // The next read of a client row's id is answered, and then that row goes
  // with its subscriptions (a restart just after the read).
  void drop_client_row_after_next_read() const;

  // Sends an SNMPv1 trap from this printer's address with snmptrap:
  // enterprise, generic and specific type, and one binding whose INTEGER
  // value tags the trap.
  bool send_trap(uint16_t to_port, const std::string& enterprise, int generic, int specific, int tag) const;

 private:
  std::string ip_;
  std::string community_;
  snmptest::TempDir dir_;
  uint16_t port_ = 0;
  std::unique_ptr<snmptest::Child> child_;
  bool ready_ = false;
};

// The community snmptrap sends traps with.
inline constexpr const char kTrapCommunity[] = "trap-community-s3cret";

// Stops every printer still running (for a test that must end the process
// at once, which would leave them behind).
void stop_all_printers();

// Sends a v1 trap with snmptrap from any loopback address.
bool send_trap_from(const std::string& from_ip, uint16_t to_port, const std::string& enterprise, int generic,
                    int specific, int tag);

// Log lines written while alive, as "module|level|text".
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines() const;
  size_t count() const;
};

// What a client was notified of.
struct Notice {
  std::string sender;
  std::string identifier;
  int tag;  // the INTEGER of the trap's first binding, -1 without one
};

class RecordingClient final : public IVrtTrapClient {
 public:
  void notify(IVraNotification* notification) override;
  std::vector<Notice> notices() const;
  std::vector<int> tags() const;
  size_t count() const;
  // Waits until at least n notices came.
  bool wait_for(size_t n, std::chrono::milliseconds limit = 10s) const;
  // Waits until notices tagged `tag` came more than `seen` times.
  bool wait_for_tag(int tag, size_t seen, std::chrono::milliseconds limit = 10s) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Notice> notices_;
};

// A trap target for a printer agent (taken over), identifier text under
// mib id, client type and, when port >= 0, the local port.
IVrtTrapTarget* make_target(IVraAgent* printer, int mib_id, const char* text, int port = -1, int client_type = 2);

// The client row index of a listener on 127.0.0.1 at port.
std::string loopback_row(uint16_t port);

}  // namespace trapprinter
