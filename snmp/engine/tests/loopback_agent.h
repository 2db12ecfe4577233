// net-snmp's agent for tests that need nothing else of it: snmpd started
// on a loopback address of the test's own with a configuration written into
// a temporary folder, and the child processes, folders and tools that takes.
// It uses no part of the SNMP engine.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace snmptest {

// What a test against net-snmp says when its peer is missing or did not
// start: the interoperability tests fail then, they never skip.
inline constexpr const char* kNeedsNetSnmp =
    "net-snmp is missing or did not start: the interoperability tests need snmpd, snmptrapd and the snmp "
    "tools (make deps installs them)";

// True when the named program is on the PATH or in /usr/sbin.
bool have_program(const char* name);

// 127.0.0.1 with this port.
sockaddr_in loopback(uint16_t port);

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

// net-snmp's programs quietly, without MIB files and the user's settings.
std::vector<std::string> quiet_env(const std::string& dir);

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

}  // namespace snmptest
