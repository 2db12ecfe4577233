// Running one step of a test in a second process. The test program starts
// itself again (fork, then exec of /proc/self/exe) with the step's name and
// arguments in the environment; the step, registered with PXL_CHILD_STEP,
// runs from its registrar before main and the process exits with the
// step's result. What the step prints on stdout comes back to the test.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace pxltest {

using ChildStep = int (*)(const std::vector<std::string>& args);

inline constexpr char kChildStepVar[] = "PXL_CHILD_STEP";
inline constexpr char kChildArgsVar[] = "PXL_CHILD_ARGS";
inline constexpr char kChildArgSeparator = '\x1f';

struct ChildStepRegistrar {
  ChildStepRegistrar(const char* name, ChildStep step) {
    const char* wanted = std::getenv(kChildStepVar);
    if (!wanted || std::strcmp(wanted, name) != 0) return;
    std::vector<std::string> args;
    if (const char* packed = std::getenv(kChildArgsVar); packed && *packed) {
      std::string all(packed), part;
      for (char c : all) {
        if (c == kChildArgSeparator) {
          args.push_back(part);
          part.clear();
        } else {
          part += c;
        }
      }
      args.push_back(part);
    }
    int code = step(args);
    std::fflush(stdout);
    ::_exit(code);
  }
};

#define PXL_CHILD_STEP(name)                                                        \
  static int name(const std::vector<std::string>& args);                           \
  static ::pxltest::ChildStepRegistrar name##_registrar(#name, &name);             \
  static int name([[maybe_unused]] const std::vector<std::string>& args)

struct ChildResult {
  int exit_code = -1;
  std::string output;
};

// Starts the step in a new process without waiting; its stdout goes to
// `out_fd` when that is not -1. The child inherits the environment (so the
// same state folder).
inline pid_t StartChild(const std::string& step, const std::vector<std::string>& args = {}, int out_fd = -1) {
  std::string packed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) packed += kChildArgSeparator;
    packed += args[i];
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    if (out_fd >= 0) ::dup2(out_fd, STDOUT_FILENO);
    ::setenv(kChildStepVar, step.c_str(), 1);
    ::setenv(kChildArgsVar, packed.c_str(), 1);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    ::execve(self, argv, environ);
    ::_exit(127);
  }
  return pid;
}

// Runs the step in a new process and waits for it.
inline ChildResult RunChild(const std::string& step, const std::vector<std::string>& args = {}) {
  ChildResult result;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return result;
  pid_t pid = StartChild(step, args, fds[1]);
  ::close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace pxltest
