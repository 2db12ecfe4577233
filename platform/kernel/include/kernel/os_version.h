// The version of the running system, as a test sets it (default: the NT
// family, 5.1, build 2600).
#pragma once

#include "win/base.h"
#include "win/sysinfo.h"

// Fails with ERROR_INVALID_PARAMETER when dwOSVersionInfoSize is not the
// size of the record, or when a test has made the query fail.
BOOL GetVersionExA(LPOSVERSIONINFOA info);
BOOL GetVersionExW(LPOSVERSIONINFOW info);

namespace pxl {
struct OsVersion {
  DWORD platformId;
  DWORD major;
  DWORD minor;
  DWORD build;
  bool unreadable;  // the query fails
};
// Sets the version the query reports and returns the previous one.
OsVersion SetOsVersion(OsVersion version);
}  // namespace pxl
