// net-snmp as a peer for the tests: snmpd and snmptrapd started on a free
// loopback port with a configuration written into a temporary folder,
// net-snmp's command-line tools (loopback_agent.h), and a loopback UDP
// socket that catches what they send. Nothing here relies on a system
// service.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "loopback_agent.h"
#include "snmp_test_util.h"

namespace snmptest {

// snmpd on 127.0.0.1:port with communities public (read) and private
// (write), sysDescr "pxl test agent", sysObjectID 1.3.6.1.4.1.32473.42.
class Agent {
 public:
  static constexpr const char* kDescr = "pxl test agent";
  static constexpr const char* kObjectId = "1.3.6.1.4.1.32473.42";
  Agent();
  // False when snmpd is missing or never answered.
  bool ready() const { return ready_; }
  uint16_t port() const { return port_; }

 private:
  TempDir dir_;
  uint16_t port_ = 0;
  Child* child_ = nullptr;
  bool ready_ = false;

 public:
  ~Agent();
};

// snmptrapd on 127.0.0.1:port printing one line per trap:
// "TRAP|<agent-addr>|<enterprise>|<generic>|<specific>|<uptime>|<bindings>".
class TrapReceiver {
 public:
  TrapReceiver();
  ~TrapReceiver();
  bool ready() const { return ready_; }
  uint16_t port() const { return port_; }
  // The TRAP lines printed so far.
  std::vector<std::string> traps() const;

 private:
  TempDir dir_;
  uint16_t port_ = 0;
  Child* child_ = nullptr;
  bool ready_ = false;
};

// A UDP socket bound to 127.0.0.1 on a free port.
class Catcher {
 public:
  Catcher();
  ~Catcher();
  uint16_t port() const { return port_; }
  // The next datagram within the limit; empty when none came.
  Bytes next(std::chrono::milliseconds limit = std::chrono::seconds(10));
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// One request sent from a fresh socket to 127.0.0.1:port; the answer bytes,
// or empty after `limit` without one.
Bytes exchange(const Bytes& request, uint16_t port, std::chrono::milliseconds limit);

}  // namespace snmptest
