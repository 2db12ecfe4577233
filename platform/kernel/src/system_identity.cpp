/*
 * Answers user-name and computer-name queries from the host login and host name, unless a test has
 * scripted the answers. Queued user names are handed out one per call, in order, and a set
 * computer name overrides the host until it is reset. All scripted state sits behind one mutex in
 * a never-freed singleton. Both queries copy their result out through CopyName, which fixes the
 * buffer-size and error rules.
 */
#include "kernel/system_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <mutex>

#include "kernel/last_error.h"
#include "kernel/utf.h"
#include "win/errors.h"

namespace {

struct IdentityScript {
  std::mutex lock;
  // Each entry answers one GetUserNameW call; an empty optional makes that call fail.
  std::deque<std::optional<std::u16string>> userNames;
  // Counts every GetUserNameW call that gets past the null check, scripted or not; ScriptUserNames
  // sets it back to zero.
  unsigned userNameCalls = 0;
  // Separates a computer name that was set empty or absent, which makes the query fail, from no
  // override at all.
  bool computerSet = false;
  std::optional<std::u16string> computer;
};

IdentityScript& Script() {
  // It is allocated once and never deleted, so calls made during static destruction still find a
  // live object.
  static IdentityScript* script = new IdentityScript;
  return *script;
}

std::u16string LoginName() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pxl::Utf8ToUtf16(pw->pw_name);
  if (const char* user = std::getenv("USER")) return pxl::Utf8ToUtf16(user);
  return {};
}

std::u16string HostName() {
  char host[256] = {};
  // Passes one byte less than the buffer holds, so the zeroed last byte always ends the string,
  // even when the name is cut short.
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  std::u16string name = pxl::Utf8ToUtf16(host);
  // Keeps only the first label, so "build7.lan" becomes "build7".
  if (size_t dot = name.find(u'.'); dot != std::u16string::npos) name.erase(dot);
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  return name;
}

// Copies a name out as both calls do: *size is the buffer's characters on
// entry; too small answers FALSE with `tooSmall` and the characters needed
// (NUL included); on success *size becomes the characters written, with the
// NUL when `countNul`.
BOOL CopyName(const std::optional<std::u16string>& name, LPWSTR buffer, LPDWORD size, DWORD tooSmall,
              bool countNul) {
  if (!name || name->empty()) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  // For example, a 5-character name needs 6; with *size 5 the call fails and *size becomes 6.
  DWORD needed = DWORD(name->size() + 1);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    SetLastError(tooSmall);
    return FALSE;
  }
  name->copy(buffer, name->size());
  buffer[name->size()] = 0;
  *size = countNul ? needed : needed - 1;
  return TRUE;
}

}  // namespace

BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
  if (pcbBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::optional<std::u16string> name;
  {
    IdentityScript& s = Script();
    std::lock_guard guard(s.lock);
    ++s.userNameCalls;
    if (!s.userNames.empty()) {
      name = s.userNames.front();
      s.userNames.pop_front();
    } else {
      name = LoginName();
    }
  }
  return CopyName(name, lpBuffer, pcbBuffer, ERROR_INSUFFICIENT_BUFFER, true);
}

BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
  if (nSize == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::optional<std::u16string> name;
  {
    IdentityScript& s = Script();
    std::lock_guard guard(s.lock);
    name = s.computerSet ? s.computer : std::optional<std::u16string>(HostName());
  }
  return CopyName(name, lpBuffer, nSize, ERROR_BUFFER_OVERFLOW, false);
}

namespace pxl {

void ScriptUserNames(std::vector<std::optional<std::u16string>> answers) {
  IdentityScript& s = Script();
  std::lock_guard guard(s.lock);
  s.userNames.assign(answers.begin(), answers.end());
  s.userNameCalls = 0;
}

unsigned UserNameCalls() {
  IdentityScript& s = Script();
  std::lock_guard guard(s.lock);
  return s.userNameCalls;
}

void SetComputerName(std::optional<std::u16string> name) {
  IdentityScript& s = Script();
  std::lock_guard guard(s.lock);
  s.computerSet = true;
  s.computer = std::move(name);
}

void ResetComputerName() {
  IdentityScript& s = Script();
  std::lock_guard guard(s.lock);
  s.computerSet = false;
  s.computer.reset();
}

}  // namespace pxl
