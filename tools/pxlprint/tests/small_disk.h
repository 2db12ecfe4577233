// A small file system of a test's own that really fills up: a tmpfs
// mounted in a mount namespace that a child shell holds (made by
// util-linux's unshare, in a user namespace so that no privilege is
// needed). The programs under test run in that shell, where the mount is a
// plain folder; the test reads and fills the disk through the shell's root,
// /proc/PID/root. Nothing outside the test sees the mount, and it goes with
// the shell when the test closes the pipe the shell reads its commands
// from.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace pxlprint {

class SmallDisk {
 public:
  // `dir` is an empty folder the tmpfs of `bytes` is mounted on.
  SmallDisk(const std::string& dir, size_t bytes) : dir_(dir) {
    int commands[2] = {-1, -1}, answers[2] = {-1, -1};
    if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, commands[0], 0);
    posix_spawn_file_actions_adddup2(&actions, answers[1], 1);
    const std::string size = "size=" + std::to_string(bytes);
    const char* script = "mount -t tmpfs -o \"$1\" tmpfs \"$2\" && echo mounted && exec sh -s";
    std::vector<const char*> argv = {"unshare", "--user", "--map-root-user", "--mount", "sh", "-c", script,
                                     "sh", size.c_str(), dir.c_str(), nullptr};
    if (posix_spawnp(&pid_, "unshare", &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(commands[0]);
    ::close(answers[1]);
    commands_ = commands[1];
    answers_ = answers[0];
    if (pid_ > 0 && ReadLine() == "mounted") outside_ = "/proc/" + std::to_string(pid_) + "/root" + dir;
  }
  ~SmallDisk() {
    if (commands_ >= 0) ::close(commands_);
    if (answers_ >= 0) ::close(answers_);
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return !outside_.empty(); }
  // The folder as the programs on the disk see it, and as the test does.
  const std::string& path() const { return dir_; }
  std::string Outside(const std::string& name) const { return outside_ + "/" + name; }

  // Runs a shell command beside the disk; its exit status (-1 when the
  // shell is gone).
  int Run(const std::string& command) {
    const std::string line = "{ " + command + "\n} </dev/null; echo \"status $?\"\n";
    if (::write(commands_, line.data(), line.size()) != ssize_t(line.size())) return -1;
    const std::string answer = ReadLine();
    return answer.rfind("status ", 0) == 0 ? std::stoi(answer.substr(7)) : -1;
  }

  // Fills the disk with a file of its own until no more than `left` bytes
  // are free (to the file system's page).
  bool FillLeaving(size_t left) {
    Empty();
    const int fd = ::open(Outside(".filler").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    static const std::vector<char> block(1 << 20);
    off_t written = 0;
    ssize_t n = 0;
    while ((n = ::write(fd, block.data(), block.size())) > 0 || (n < 0 && errno == EINTR)) written += n > 0 ? n : 0;
    const bool full = errno == ENOSPC;
    const bool ok = full && (left == 0 || ::ftruncate(fd, written > off_t(left) ? written - off_t(left) : 0) == 0);
    ::close(fd);
    return ok;
  }
  void Empty() { ::unlink(Outside(".filler").c_str()); }

 private:
  std::string ReadLine() {
    std::string line;
    char c = 0;
    while (::read(answers_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  std::string dir_, outside_;
  pid_t pid_ = -1;
  int commands_ = -1, answers_ = -1;
};

}  // namespace pxlprint
