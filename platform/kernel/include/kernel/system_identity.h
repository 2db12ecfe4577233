// Who runs the process and on which machine: GetUserNameW and
// GetComputerNameW. Both follow the host (the login name, the host name)
// unless a test has scripted them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "win/base.h"

// Longest computer name the call answers, without its NUL.
inline constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

// *pcbBuffer: the buffer's size in characters; on success the characters
// written with the NUL. Too small: FALSE, ERROR_INSUFFICIENT_BUFFER and the
// size needed.
BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
// *nSize: the buffer's size in characters; on success the characters
// written without the NUL. Too small: FALSE, ERROR_BUFFER_OVERFLOW and the
// size needed with the NUL.
BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);

namespace pxl {
// The next GetUserNameW calls answer these names in turn, an empty optional
// as a failed call; once the script runs out, the host's login name again.
void ScriptUserNames(std::vector<std::optional<std::u16string>> answers);
// GetUserNameW calls made since the last script was set.
unsigned UserNameCalls();
// The computer name GetComputerNameW answers (std::nullopt: the call
// fails); ResetComputerName returns to the host's name.
void SetComputerName(std::optional<std::u16string> name);
void ResetComputerName();
}  // namespace pxl
