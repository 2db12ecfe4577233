// net-snmp as a peer for the tests: snmpd and snmptrapd started on a free
// loopback port with a configuration written into a temporary folder,
// net-snmp's command-line tools, and a loopback UDP socket that catches what
// they send. Nothing here relies on a system service.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "snmp_test_util.h"

namespace snmptest {

// What a test against net-snmp says when its peer is missing or did not
// start: the interoperability tests fail then, they never skip.
inline constexpr const char* kNeedsNetSnmp =
    "net-snmp is missing or did not start: the interoperability tests need snmpd, snmptrapd and the snmp "
    "tools (make deps installs them)";

// True when the named program is on the PATH or in /usr/sbin.
bool have_program(const char* name);

// A UDP port on 127.0.0.1 that nobody was bound to a moment ago.
uint16_t free_udp_port();

// Host n of a loopback network of this process's own (127.<a>.<b>.n, from
// the process id): agents of test processes that run at once never meet.
std::string own_loopback(int host);

// A child process; killed (SIGTERM, then SIGKILL) by its process id and
// reaped on destruction. It also receives SIGTERM when the thread that
// started it ends, so a test that dies leaves no daemon behind.
class Child {
 public:
  // Starts argv[0] with argv, environment extended by env ("NAME=value");
  // stdout and stderr go to out_path ("" for /dev/null).
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& out_path);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return pid_ > 0; }
  // Sends the child a signal (SIGSTOP, SIGCONT ...).
  void signal(int number) const;
  // Waits at most `limit` for the child to end; its exit status, or -1.
  int wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
};

// Runs a tool to its end (bounded); its exit status, or -1.
int run_tool(const std::vector<std::string>& argv, std::chrono::milliseconds limit = std::chrono::seconds(10));

// A temporary folder removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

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

// snmpd on another loopback address (127.0.0.2, 127.0.0.3, ...), on the
// given port, with community public for the loopback network and the
// configuration lines given (sysobjectid, sysname, override ...).
class LoopbackAgent {
 public:
  LoopbackAgent(const std::string& address, uint16_t port, const std::string& config);
  ~LoopbackAgent();
  LoopbackAgent(const LoopbackAgent&) = delete;
  LoopbackAgent& operator=(const LoopbackAgent&) = delete;
  // False when snmpd is missing or never answered.
  bool ready() const { return ready_; }
  // Stops the agent (it answers nothing, requests wait for it) and lets it
  // go on again (it answers what came meanwhile).
  void pause() const;
  void resume() const;

 private:
  TempDir dir_;
  Child* child_ = nullptr;
  bool ready_ = false;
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
