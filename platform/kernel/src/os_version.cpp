/*
 * Reports a Windows version held in a mutex-guarded global; SetOsVersion replaces it and returns
 * the previous value. GetVersionExA and GetVersionExW share a template that checks the caller's
 * declared structure size, fills the version fields and clears the service-pack text. The
 * unreadable flag makes every such query fail. GetWindowsDirectoryW returns a fixed path.
 */
#include "kernel/os_version.h"

#include <cstring>
#include <mutex>

#include "kernel/last_error.h"
#include "win/errors.h"

namespace {

std::mutex g_mutex;
pxl::OsVersion g_version{VER_PLATFORM_WIN32_NT, 5, 1, 2600, false};

template <typename Info>
BOOL Fill(Info* info) {
  // The declared size must equal exactly this structure's size, so a larger structure is refused.
  if (info == nullptr || info->dwOSVersionInfoSize != sizeof(Info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(g_mutex);
  if (g_version.unreadable) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->dwMajorVersion = g_version.major;
  info->dwMinorVersion = g_version.minor;
  info->dwBuildNumber = g_version.build;
  info->dwPlatformId = g_version.platformId;
  // The whole service-pack array is zeroed, so the reported text is empty.
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}

}  // namespace

BOOL GetVersionExA(LPOSVERSIONINFOA info) { return Fill(info); }
BOOL GetVersionExW(LPOSVERSIONINFOW info) { return Fill(info); }

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT chars) {
  static constexpr char16_t kWindows[] = u"C:\\WINDOWS";
  constexpr UINT length = sizeof kWindows / sizeof kWindows[0] - 1;
  // length is 10. A null buffer, or one of 10 characters or fewer, writes nothing and returns 11,
  // which counts the NUL. A larger buffer receives the path with its NUL, and the call returns 10.
  if (buffer == nullptr || chars <= length) return length + 1;
  std::memcpy(buffer, kWindows, sizeof kWindows);
  return length;
}

namespace pxl {
OsVersion SetOsVersion(OsVersion version) {
  std::lock_guard lock(g_mutex);
  OsVersion previous = g_version;
  g_version = version;
  return previous;
}
}  // namespace pxl
