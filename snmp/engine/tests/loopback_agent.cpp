#include "loopback_agent.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace snmptest {

namespace {

std::string find_program(const char* name) {
  // A name with a folder is the program itself.
  if (std::strchr(name, '/') != nullptr) return ::access(name, X_OK) == 0 ? name : "";
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/usr/bin:/sbin";
  std::istringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = dir + "/" + name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

}  // namespace

std::vector<std::string> quiet_env(const std::string& dir) {
  return {"MIBS=", "MIBDIRS=/nonexistent", "SNMPCONFPATH=" + dir, "SNMP_PERSISTENT_DIR=" + dir, "HOME=" + dir};
}

sockaddr_in loopback(uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return sa;
}

bool have_program(const char* name) { return !find_program(name).empty(); }

uint16_t free_udp_port() {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa = loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  ::close(fd);
  return ntohs(sa.sin_port);
}

std::string own_loopback(int host) {
  const unsigned pid = static_cast<unsigned>(::getpid());
  return "127." + std::to_string(1 + (pid >> 8) % 254) + "." + std::to_string(pid % 256) + "." + std::to_string(host);
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& out_path) {
  std::string program = find_program(argv[0].c_str());
  if (program.empty()) return;
  std::vector<std::string> envs;
  for (char** e = environ; *e != nullptr; ++e) envs.emplace_back(*e);
  envs.insert(envs.end(), env.begin(), env.end());
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const char* out = out_path.empty() ? "/dev/null" : out_path.c_str();
  const pid_t parent = ::getpid();
  // The child closes its end of this pipe when it executes the program (or
  // ends): until then the starting thread waits, so it cannot end before
  // the child has asked for its parent-death signal. That signal follows
  // the thread that forked, and a thread that ended first would leave the
  // child with none.
  int armed[2];
  if (::pipe2(armed, O_CLOEXEC) != 0) return;
  // Everything the child needs is made before the fork: after it, the child
  // calls only what is safe in a copy of a threaded process.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(armed[0]);
    // The daemon goes with this test process even when it ends without its
    // destructors (a crash, an abort on a failed check).
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    int in = ::open("/dev/null", O_RDONLY);
    int log = ::open(out, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (in < 0 || log < 0 || ::dup2(in, 0) < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0) ::_exit(127);
    ::execve(program.c_str(), args.data(), envp.data());
    ::_exit(127);
  }
  ::close(armed[1]);
  if (pid > 0) {
    pid_ = pid;
    char ignored = 0;
    while (::read(armed[0], &ignored, 1) < 0 && errno == EINTR) {
    }
  }
  ::close(armed[0]);
}

int Child::wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Child::signal(int number) const {
  if (pid_ > 0) ::kill(pid_, number);
}

Child::~Child() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (wait(std::chrono::seconds(3)) == -1 && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

int run_tool(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  TempDir dir;
  Child child(argv, quiet_env(dir.path()), "");
  return child.wait(limit);
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "pxlsnmp-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& text) const {
  std::ofstream(file(name)) << text;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

LoopbackAgent::LoopbackAgent(const std::string& address, uint16_t port, const std::string& config) {
  if (!have_program("snmpd") || !have_program("snmpget")) return;
  dir_.write("snmpd.conf", "rocommunity public 127.0.0.0/8\n" + config);
  const std::string where = address + ":" + std::to_string(port);
  child_ = new Child({"snmpd", "-f", "-Lo", "-C", "-c", dir_.file("snmpd.conf"), "-I", "-smux", "udp:" + where},
                     quiet_env(dir_.path()), dir_.file("snmpd.log"));
  // Ready when snmpget has an answer for sysObjectID.0 (a loaded machine
  // may take its time to start it: the limit only bounds a failure).
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!ready_ && std::chrono::steady_clock::now() < deadline && child_->started()) {
    ready_ = run_tool({"snmpget", "-v2c", "-c", "public", "-t", "0.2", "-r", "0", "-Oq", where,
                       "1.3.6.1.2.1.1.2.0"}) == 0;
  }
}

LoopbackAgent::~LoopbackAgent() {
  resume();
  delete child_;
}

void LoopbackAgent::pause() const {
  if (child_) child_->signal(SIGSTOP);
}

void LoopbackAgent::resume() const {
  if (child_) child_->signal(SIGCONT);
}

}  // namespace snmptest
