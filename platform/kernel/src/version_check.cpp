// VerifyVersionInfoW over the version the stand-in reports: major and minor
// versions compare as one pair when both are asked with the same condition,
// as Windows does.
#include "kernel/last_error.h"
#include "kernel/os_version.h"
#include "win/errors.h"

namespace {

// Each type bit 0..3 keeps a 3-bit condition in the mask.
BYTE ConditionOf(DWORDLONG mask, int bit) { return static_cast<BYTE>((mask >> (bit * 3)) & 7); }

// An unknown condition never holds, and that includes 0, the value of a slot that was never set.
bool Holds(BYTE condition, long long have, long long want) {
  switch (condition) {
    case VER_EQUAL: return have == want;
    case VER_GREATER: return have > want;
    case VER_GREATER_EQUAL: return have >= want;
    case VER_LESS: return have < want;
    case VER_LESS_EQUAL: return have <= want;
    default: return false;
  }
}

}  // namespace

// Each of the low four typeMask bits that is set writes the condition into its own 3-bit slot,
// replacing the old value; bit 1, for instance, fills bits 3 to 5.
ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) {
  for (int bit = 0; bit < 4; ++bit) {
    if (typeMask & (1u << bit)) {
      conditionMask &= ~(7ull << (bit * 3));
      conditionMask |= static_cast<ULONGLONG>(condition & 7) << (bit * 3);
    }
  }
  return conditionMask;
}

BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, DWORDLONG conditionMask) {
  // With a zero mask every condition would read 0, and Holds rejects that.
  if (!info || typeMask == 0 || conditionMask == 0) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return FALSE;
  }
  OSVERSIONINFOW running{sizeof running, 0, 0, 0, 0, {}};
  if (!GetVersionExW(&running)) return FALSE;
  bool ok = true;
  // The pair compares major*65536+minor, so asking for at least 6.2 while 10.0 runs holds, even
  // though the minor 0 is below 2.
  const bool pair = (typeMask & VER_MAJORVERSION) && (typeMask & VER_MINORVERSION) &&
                    ConditionOf(conditionMask, 1) == ConditionOf(conditionMask, 0);
  if (pair) {
    const long long have = static_cast<long long>(running.dwMajorVersion) * 65536 + running.dwMinorVersion;
    const long long want = static_cast<long long>(info->dwMajorVersion) * 65536 + info->dwMinorVersion;
    ok = Holds(ConditionOf(conditionMask, 1), have, want);
  } else {
    // With different conditions, or only one field asked, each field is compared on its own and
    // all must hold.
    if (typeMask & VER_MAJORVERSION) ok = ok && Holds(ConditionOf(conditionMask, 1), running.dwMajorVersion, info->dwMajorVersion);
    if (typeMask & VER_MINORVERSION) ok = ok && Holds(ConditionOf(conditionMask, 0), running.dwMinorVersion, info->dwMinorVersion);
  }
  if (typeMask & VER_BUILDNUMBER) ok = ok && Holds(ConditionOf(conditionMask, 2), running.dwBuildNumber, info->dwBuildNumber);
  if (typeMask & VER_PLATFORMID) ok = ok && Holds(ConditionOf(conditionMask, 3), running.dwPlatformId, info->dwPlatformId);
  if (!ok) SetLastError(ERROR_OLD_WIN_VERSION);
  return ok ? TRUE : FALSE;
}

// Asks for both fields at greater-or-equal, the case compared as one pair, so the answer is true
// when the running major.minor is at or past the one asked.
bool pxl::SystemIsAtLeast(DWORD major, DWORD minor) {
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&v, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
}
