// Folder listings with wildcard patterns and renames, with the Windows
// signatures. Paths are wide text; "\" separators are taken as "/".
#pragma once

#include "win/base.h"

inline constexpr int MAX_PATH = 260;
inline constexpr DWORD ERROR_NO_MORE_FILES = 18;
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;

struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  WCHAR cFileName[MAX_PATH];
};

// Lists the entries of the pattern's folder whose names match its last part:
// '*' matches any run of characters, '?' one character or, before a dot or
// at the end of the name, none ("a??.dt?" also matches "a1.dt"); letters
// match in either case.
// Names too long for cFileName are passed over. INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE find);

// Renames a file; with MOVEFILE_REPLACE_EXISTING an existing target is
// replaced in one step, so a reader sees the old file or the new one whole.
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
