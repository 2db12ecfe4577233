// The temp folder and unique temp file names. The temp folder is "temp" in
// the state folder, owner-only; GetTempFileNameW makes its file exclusively
// (it never opens an existing file or follows a link) and owner-only.
#pragma once

#include "win/base.h"

// The temp folder with a trailing separator. The characters written (no
// NUL); the size needed (NUL included) when the buffer is too small; 0 on
// failure.
DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
// <dir><up to 3 prefix characters><4 hex digits>.TMP into lpTempFileName
// (260 characters). uUnique 0: a free number is found and the file made,
// empty; otherwise only the name is made. The number, or 0 on failure.
UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique,
                      LPWSTR lpTempFileName);

namespace pxl {
// The next GetTempPathW fails once (0, ERROR_PATH_NOT_FOUND).
void FailNextTempPath();
// Files in the temp folder, for tests that prove none is left behind.
std::size_t TempFolderFileCount();
}  // namespace pxl
