/*
 * Runs net-snmp peers for the tests. Agent writes an snmpd configuration into a temporary folder,
 * starts snmpd on a free loopback port and polls it with an encoded GetRequest until it answers.
 * It retries on a fresh port up to three times, waiting 15 seconds each. TrapReceiver starts
 * snmptrapd with a line format and waits until its log shows the version line. traps() picks the
 * TRAP lines out of that log. Catcher binds a loopback socket on a free port and returns the next
 * datagram within a limit. exchange sends one datagram from a fresh socket and waits for a single
 * reply.
 */
#include "snmp_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace snmptest {

Bytes exchange(const Bytes& request, uint16_t port, std::chrono::milliseconds limit) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to = loopback(port);
  ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  Bytes answer;
  pollfd p{fd, POLLIN, 0};
  // The reply is read only if one arrives within the limit; otherwise an empty result signals no
  // answer.
  if (::poll(&p, 1, static_cast<int>(limit.count())) == 1) {
    uint8_t buf[65536];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) answer.assign(buf, buf + n);
  }
  ::close(fd);
  return answer;
}

Agent::Agent() {
  // Without snmpd ready_ stays false and no child is started.
  if (!have_program("snmpd")) return;
  dir_.write("snmpd.conf",
             "rocommunity public 127.0.0.1\n"
             "rwcommunity private 127.0.0.1\n"
             "sysdescr pxl test agent\n"
             "sysobjectid 1.3.6.1.4.1.32473.42\n"
             "syslocation lab\n"
             "sysservices 72\n");
  // A few tries in case another process takes the port in between.
  for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
    // Stops the previous try's child before a new one starts. On the first pass child_ is still
    // null.
    delete child_;
    // Another process can take the chosen port before snmpd binds it, which is why up to three
    // attempts are made.
    port_ = free_udp_port();
    child_ = new Child({"snmpd", "-f", "-Lo", "-C", "-c", dir_.file("snmpd.conf"), "-I", "-smux",
                        "udp:127.0.0.1:" + std::to_string(port_)},
                       quiet_env(dir_.path()), dir_.file("snmpd.log"));
    // Ready when it answers a GetRequest for sysDescr.0.
    IVrsPdu* get = pdu(NVrsPdu::eGet, 1, {"1.3.6.1.2.1.1.1.0"});
    IVrsSnmpTarget* t = target(0, "public");
    Bytes request = encode(get, t);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Polling stops as soon as the child is no longer running, so a snmpd that exits at once does
    // not use up the 15 seconds.
    while (!ready_ && std::chrono::steady_clock::now() < deadline && child_->started()) {
      // Each probe waits up to 200 ms, so a slow start costs many probes within the deadline.
      ready_ = !exchange(request, port_, std::chrono::milliseconds(200)).empty();
    }
    t->release();
    get->release();
  }
}

Agent::~Agent() { delete child_; }

TrapReceiver::TrapReceiver() {
  if (!have_program("snmptrapd")) return;
  dir_.write("snmptrapd.conf", "disableAuthorization yes\n");
  port_ = free_udp_port();
  // The -F format makes each trap a single line starting with "TRAP|", with fields separated by
  // "|".
  child_ = new Child({"snmptrapd", "-f", "-C", "-c", dir_.file("snmptrapd.conf"), "-Lf", dir_.file("traps.log"),
                      "-On", "-F", "TRAP|%a|%N|%w|%q|%T|%v\n", "udp:127.0.0.1:" + std::to_string(port_)},
                     quiet_env(dir_.path()), dir_.file("snmptrapd.out"));
  // It logs its version line once it listens.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!ready_ && std::chrono::steady_clock::now() < deadline && child_->started()) {
    // The log is reread on each pass; ready once the version line appears, with a 20 ms pause
    // between reads.
    ready_ = dir_.read("traps.log").find("NET-SNMP version") != std::string::npos;
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TrapReceiver::~TrapReceiver() { delete child_; }

std::vector<std::string> TrapReceiver::traps() const {
  std::vector<std::string> lines;
  std::istringstream in(dir_.read("traps.log"));
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find("TRAP|");
    // The line is cut at "TRAP|", dropping anything the log writes before it.
    if (at != std::string::npos) lines.push_back(line.substr(at));
  }
  return lines;
}

Catcher::Catcher() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa = loopback(0);
  ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
}

Catcher::~Catcher() { ::close(fd_); }

Bytes Catcher::next(std::chrono::milliseconds limit) {
  pollfd p{fd_, POLLIN, 0};
  // A poll that times out or fails returns an empty result, as does a failed recv below.
  if (::poll(&p, 1, static_cast<int>(limit.count())) != 1) return {};
  uint8_t buf[65536];
  ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
  return n > 0 ? Bytes(buf, buf + n) : Bytes{};
}

}  // namespace snmptest
