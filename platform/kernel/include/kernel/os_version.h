// The version of the running system, as a test sets it (default: the NT
// family, 5.1, build 2600).
#pragma once

#include "win/base.h"
#include "win/sysinfo.h"

// Fails with ERROR_INVALID_PARAMETER when dwOSVersionInfoSize is not the
// size of the record, or when a test has made the query fail.
BOOL GetVersionExA(LPOSVERSIONINFOA info);
BOOL GetVersionExW(LPOSVERSIONINFOW info);

// The Windows folder as the system reports it ("C:\\WINDOWS"): the
// characters copied without the terminator, or the size needed (with it)
// when the buffer of `chars` is too small.
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT chars);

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
// Whether the system is at least major.minor, asked with VerifyVersionInfoW.
bool SystemIsAtLeast(DWORD major, DWORD minor);
}  // namespace pxl

// Compares the running version with the record's fields named in typeMask,
// each by the condition VerSetConditionMask recorded for it. FALSE with
// ERROR_OLD_WIN_VERSION when a comparison fails.
ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);
BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, DWORDLONG conditionMask);
