/*
 * Maps the reported platform version to an OSKIND value and returns 0; a null kind, a failed query
 * or a platform neither 9x nor NT returns 1. Version 4.10 gives WIN98, 4.0 WIN95.
 */
#include "kernel/os_version.h"
#include "model/conversions.h"

WORD GetOsKind(WORD* kind) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (kind == nullptr || !GetVersionExW(&info)) return 1;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (info.dwMajorVersion != 4) {
      *kind = OSKIND_WIN9X_OTHER;
    } else {
      *kind = info.dwMinorVersion > 9 ? OSKIND_WIN98 : OSKIND_WIN95;
    }
    return 0;
  }
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    *kind = info.dwMajorVersion == 4   ? OSKIND_NT4
            : info.dwMajorVersion == 5 ? OSKIND_NT5
                                       : OSKIND_NT_OTHER;
    return 0;
  }
  return 1;
}
