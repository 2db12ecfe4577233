// The message box of the platform's user interface, as the driver calls it,
// and its own string table.
#pragma once

#include "win/base.h"

inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// The platform's message box, found in the process at run time: a printing
// process may have no user interface at all, and then nobody can answer.
// Each prompt states what that means: Cancel for a full disk (the job must
// end, not hang), OK for an unusable profile (print without matching).
using MessageBoxFn = int (*)(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
MessageBoxFn FindMessageBox();

// Strings of the driver's own table; empty for an unknown id.
LPCWSTR DriverString(UINT id);

inline constexpr UINT IDS_SPOOL_WRITE_FAILED = 1004;
inline constexpr UINT IDS_PROFILE_UNUSABLE = 1005;
inline constexpr UINT IDS_WARNING = 1006;
inline constexpr UINT IDS_DISK_RETRY = 1007;
inline constexpr UINT IDS_CONTINUE_WITHOUT_COLOR = 1008;
// The job identity's default texts.
inline constexpr UINT IDS_UNKNOWN_USER = 1010;
inline constexpr UINT IDS_DEFAULT_HOST = 1011;
inline constexpr UINT IDS_UNKNOWN_TRAY = 1012;
inline constexpr UINT IDS_UNKNOWN_USER_ID = 1013;
