// Saves whose writes are refused in turn, saves that die at every step, and
// saves on a full disk, for the tests of the stores. Header-only: a suite
// that includes it links the registry stand-in (the system database) and
// the settings library.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kernel/last_error.h"
#include "model/settings_store.h"
#include "registry/platform_control.h"
#include "registry/system_db.h"
#include "win/errors.h"

namespace pxltest {

// Runs `body` in a child process and gives its exit code, or 128 plus the
// signal that ended it.
inline int RunInChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(body());
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
inline constexpr int kKilled = 128 + SIGKILL;

// A save-step hook (SetStoreSaveStepHook) that kills its process with
// SIGKILL right after the step-th write of the save.
inline unsigned& KillStep() {
  static unsigned step = 0;
  return step;
}
inline void KillAtStep(unsigned step) {
  if (step == KillStep()) ::raise(SIGKILL);
}

// ---- Saves refused or killed at every write -------------------------------------

// The writes of one whole save: all that the stand-ins count, and among
// them the store's own (from the mechanism's start on: its values, and the
// keys the registry makes for them), the last ones; the others come first
// (side values some saves write before their store).
struct SaveWrites {
  unsigned counted = 0;
  unsigned own = 0;
};
// The stand-ins' count of writes when the mechanism's first save began.
inline int& WritesBeforeTheStore() {
  static int writes = -1;
  return writes;
}
inline void SeeStep(unsigned step) {
  if (step == 0 && WritesBeforeTheStore() < 0) WritesBeforeTheStore() = static_cast<int>(pxl::CountedWrites());
}
inline SaveWrites CountSaveWrites(const std::function<bool()>& save, bool* saved) {
  pxl::FailNthWrite(0, 0);
  WritesBeforeTheStore() = -1;
  SetStoreSaveStepHook(SeeStep);
  *saved = save();
  const unsigned counted = pxl::CountedWrites();
  const unsigned before = WritesBeforeTheStore() < 0 ? counted : static_cast<unsigned>(WritesBeforeTheStore());
  SetStoreSaveStepHook(nullptr);
  pxl::ClearFailures();
  return SaveWrites{counted, counted - before};
}

// One save with one write refused: the write's number, whether it was one
// of the store's own, and what the save answered.
struct RefusedWrite {
  unsigned k = 0;
  bool own = false;
  bool saved = false;
  DWORD error = 0;
};

// A save of a new store over an old one with its k-th write refused by the
// stand-ins (ERROR_WRITE_FAULT), for every k from 1 to the last write the
// whole save makes. `prepare` makes the old store before each save (the
// first counts the writes), `check` looks at what came of it.
inline void RefuseEveryWriteOfASave(const std::function<void()>& prepare, const std::function<bool()>& save,
                                    const std::function<void(const RefusedWrite&)>& check) {
  prepare();
  bool saved = false;
  const SaveWrites writes = CountSaveWrites(save, &saved);
  ASSERT_TRUE(saved) << "the save runs whole when nothing is refused";
  ASSERT_GE(writes.own, 4u) << "backup, pending mark, values, commit";
  ASSERT_GE(writes.counted, writes.own);
  for (unsigned k = 1; k <= writes.counted; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " of " + std::to_string(writes.counted));
    prepare();
    pxl::FailNthWrite(k, ERROR_WRITE_FAULT);
    RefusedWrite refused;
    refused.k = k;
    refused.own = k > writes.counted - writes.own;
    refused.saved = save();
    refused.error = GetLastError();
    pxl::ClearFailures();
    check(refused);
  }
}

// A save of a new store over an old one in a child process, killed with
// SIGKILL right after its step-th write, for step = 1, 2, ... until a save
// runs to its end. `prepare` makes the old store before each, `save` runs
// in the child, `check(step, ran_whole)` looks at what is left. Answers how
// many steps the whole save took.
inline unsigned KillASaveAtEveryStep(const std::function<void()>& prepare, const std::function<bool()>& save,
                                     const std::function<void(unsigned step, bool ran_whole)>& check) {
  for (unsigned step = 1;; ++step) {
    SCOPED_TRACE("killed after write " + std::to_string(step));
    if (step > 1000) {
      ADD_FAILURE() << "the save never ran to its end";
      return step;
    }
    prepare();
    const int code = RunInChild([&] {
      KillStep() = step;
      SetStoreSaveStepHook(KillAtStep);
      return save() ? 3 : 4;
    });
    if (code != kKilled && code != 3) {
      ADD_FAILURE() << "the child ended with " << code;
      return step;
    }
    check(step, code == 3);
    if (code == 3) return step;
  }
}

// ---- A full disk ------------------------------------------------------------------

// The folder of a file system of its own, `bytes` large (a tmpfs), mounted
// for this process alone (a mount namespace of its own; without the right
// to mount, one of a user namespace of its own). For a child process: the
// mount ends with it. Empty when no file system could be mounted.
inline std::string MountSmallFileSystem(const std::string& folder, std::size_t bytes) {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return {};
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return {};
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) return {};
  return folder;
}

// Runs `body` in a child process whose state folder (PXL_STATE_DIR) is a
// file system of `bytes` bytes of its own; the child's exit code, or 128
// plus its signal; 200 when no such file system could be made.
inline int RunOnSmallDisk(std::size_t bytes, const std::function<int()>& body) {
  std::string folder = (std::filesystem::temp_directory_path() / "pxlsmall-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) return 200;
  const int code = RunInChild([&] {
    if (MountSmallFileSystem(folder, bytes).empty()) return 200;
    ::setenv("PXL_STATE_DIR", folder.c_str(), 1);
    return body();
  });
  ::rmdir(folder.c_str());
  return code;
}

// Moves what the system database's write-ahead log holds into the database
// and empties the log, so that the next write needs room the disk must give.
inline bool EmptySystemLog() {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(pxl::sysdb::DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close_v2(db);
  return ok;
}

// Fills the file system of a folder to its last byte with a file of its own
// there; its path (removing it gives the room back), empty on failure.
inline std::string FillDisk(const std::string& folder) {
  const std::string path = folder + "/filler";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  std::vector<char> block(1 << 16, 0);
  for (std::size_t size = block.size(); size > 0; size /= 2) {
    while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  }
  const bool full = errno == ENOSPC;
  ::close(fd);
  return full ? path : std::string();
}

// A save on a full disk, in a child process whose state folder is a small
// file system of its own: the old store saved, the disk filled to its last
// byte, then the new store saved. That save must fail with the full disk's
// error and leave the old store loadable, in the child and in a process of
// its own; with room again the new store saves. Empty when all of that
// held, else what did not.
inline std::string SaveOnAFullDisk(const std::function<bool()>& save_old, const std::function<bool()>& save_new,
                                   const std::function<bool()>& old_loads, const std::function<bool()>& new_loads) {
  static const char* const kFailed[] = {"",
                                        "the old store was not saved",
                                        "the log could not be emptied",
                                        "the disk could not be filled",
                                        "the save on a full disk said it was done",
                                        "the save's error is not the full disk's",
                                        "the old store does not load",
                                        "the old store does not load in another process",
                                        "the save with room again failed"};
  const int code = RunOnSmallDisk(4 << 20, [&] {
    if (!save_old() || !old_loads()) return 1;
    if (!EmptySystemLog()) return 2;
    const std::string filler = FillDisk(std::getenv("PXL_STATE_DIR"));
    if (filler.empty()) return 3;
    if (save_new()) return 4;
    const DWORD error = GetLastError();
    if (error != ERROR_DISK_FULL && error != ERROR_CANTWRITE) return 5;
    if (!old_loads()) return 6;
    if (RunInChild([&] { return old_loads() ? 0 : 1; }) != 0) return 7;
    ::unlink(filler.c_str());
    if (!save_new() || !new_loads()) return 8;
    return 0;
  });
  if (code == 200) return "no small file system could be mounted";
  if (code >= 0 && code < static_cast<int>(std::size(kFailed))) return kFailed[code];
  return "the child ended with " + std::to_string(code);
}

// Whether any file below a folder holds these bytes.
inline bool AnyFileHolds(const std::string& folder, const std::string& bytes) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (content.find(bytes) != std::string::npos) return true;
  }
  return false;
}

// A text as its UTF-16LE bytes.
inline std::string Utf16Bytes(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

}  // namespace pxltest
