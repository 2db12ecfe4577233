/*
 * Provides the temp folder, a "temp" subfolder of the state directory, and makes unique file names
 * in any folder. GetTempPathW reports that folder with a trailing slash. GetTempFileNameW either
 * formats a number the caller chose or searches for a free number by creating files exclusively.
 * FailNextTempPath and TempFolderFileCount let tests force one path failure and count what the
 * folder holds.
 */
#include "kernel/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

#include "kernel/file.h"
#include "kernel/last_error.h"
#include "kernel/state_dir.h"
#include "kernel/utf.h"
#include "win/errors.h"

namespace pxl {
namespace {

std::atomic<bool> g_fail_temp_path{false};
std::atomic<unsigned> g_sequence{0};

std::string TempFolder() {
  std::string dir = StateDir() + "/temp";
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  // Uses lstat rather than stat, so a symbolic link at the temp path is refused instead of
  // followed.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return dir + "/";
}

}  // namespace

void FailNextTempPath() { g_fail_temp_path = true; }

std::size_t TempFolderFileCount() {
  std::string dir = TempFolder();
  if (dir.empty()) return 0;
  std::size_t count = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") ++count;
    }
    ::closedir(d);
  }
  return count;
}

}  // namespace pxl

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  if (pxl::g_fail_temp_path.exchange(false)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  std::string dir = pxl::TempFolder();
  if (dir.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  std::u16string wide = pxl::Utf8ToUtf16(dir, pxl::LoneSurrogate::kKeep);
  // When there is no buffer, or it has no room for the NUL too, returns the length needed
  // including the NUL; on success, returns the length without it. For example, a 20-character path
  // needs 21.
  if (lpBuffer == nullptr || nBufferLength <= wide.size()) return static_cast<DWORD>(wide.size() + 1);
  wide.copy(lpBuffer, wide.size());
  lpBuffer[wide.size()] = 0;
  return static_cast<DWORD>(wide.size());
}

UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                      LPWSTR lpTempFileName) {
  constexpr std::size_t kMaxChars = 260;
  if (lpPathName == nullptr || lpTempFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string base = lpPathName;
  if (!base.empty() && base.back() != u'/' && base.back() != u'\\') base += u'/';
  // Uses at most three prefix characters.
  for (int i = 0; lpPrefixString && lpPrefixString[i] && i < 3; ++i) base += lpPrefixString[i];
  auto make_name = [&](UINT number) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string name = base;
    for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(number >> shift) & 0xF];
    name += u".TMP";
    return name;
  };
  // The eight are four hex digits and ".TMP"; the whole name plus its NUL must fit in 260
  // characters.
  if (base.size() + 8 >= kMaxChars) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  // A number from the caller is only formatted, never created or checked; the name uses its low 16
  // bits, but the full value is returned.
  if (uUnique != 0) {
    std::u16string name = make_name(uUnique & 0xFFFF);
    name.copy(lpTempFileName, name.size());
    lpTempFileName[name.size()] = 0;
    return uUnique;
  }
  // Start from a number no other process is likely to start from, then walk
  // the number space until an exclusive creation succeeds.
  auto now = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  // Mixing the time, the pid and a per-process counter spreads the starting points across
  // processes and across calls; the mask keeps 16 bits.
  UINT start = (now ^ static_cast<unsigned>(::getpid()) * 2654435761u ^ pxl::g_sequence++ * 40503u) & 0xFFFF;
  for (UINT k = 0; k < 0x10000; ++k) {
    UINT number = (start + k) & 0xFFFF;
    // Zero is skipped because a zero return means failure.
    if (number == 0) continue;
    std::u16string name = make_name(number);
    // O_EXCL makes the existence check and the creation one step; O_NOFOLLOW refuses a link at the
    // final name.
    int fd = ::open(pxl::HostPath(name.c_str()).c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      name.copy(lpTempFileName, name.size());
      lpTempFileName[name.size()] = 0;
      SetLastError(ERROR_SUCCESS);
      return number;
    }
    // Only a name clash moves on to the next number; any other error ends the search.
    if (errno != EEXIST) {
      SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  // All 65535 nonzero numbers were taken.
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
