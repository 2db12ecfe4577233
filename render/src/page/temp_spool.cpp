// Temp spool files: unique names in the temp folder, made exclusively and
// owner-only, read and written at 64-bit offsets; those a killed job left
// behind are removed when the next job starts.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "kernel/file.h"
#include "kernel/global_memory.h"
#include "kernel/handles.h"
#include "kernel/last_error.h"
#include "win/errors.h"
#include "kernel/temp_file.h"
#include "render/temp_spool.h"
#include "page/temp_spool_faults.h"
#include "driver/user_prompt.h"

namespace pxlrend {
namespace {

struct FaultCounter {
  std::atomic<unsigned> skip{0};
  std::atomic<unsigned> times{0};
  std::atomic<bool> armed{false};
  std::atomic<bool> forever{false};

  void Arm(unsigned s, unsigned t) {
    skip = s;
    times = t;
    forever = t == 0;
    armed = true;
  }
  void Clear() { armed = false; }
  bool Take() {
    if (!armed) return false;
    if (skip > 0) {
      --skip;
      return false;
    }
    if (forever) return true;
    if (--times == 0) armed = false;
    return true;
  }
};

FaultCounter g_write_faults;
FaultCounter g_read_faults;

}  // namespace

void FailTempWrites(unsigned skip, unsigned times) { g_write_faults.Arm(skip, times); }
void FailTempReads(unsigned skip, unsigned times) { g_read_faults.Arm(skip, times); }
void ClearTempFaults() {
  g_write_faults.Clear();
  g_read_faults.Clear();
}
bool TakeTempWriteFault() { return g_write_faults.Take(); }
bool TakeTempReadFault() { return g_read_faults.Take(); }

}  // namespace pxlrend

namespace {

std::atomic<unsigned> g_sequence{0};

bool SeekTo(HANDLE file, ULONGLONG offset) {
  LONG high = static_cast<LONG>(offset >> 32);
  DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
  return ((static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low) == offset;
}

// Temp spool names: the prefix, the owning process's id and a number of
// that process's own, in eight hexadecimal digits each. The id tells a file
// of a live job from one a killed job left behind.
constexpr char16_t kPrefix[] = u"~QZ";
constexpr size_t kPrefixChars = 3;
constexpr char16_t kSuffix[] = u".TMP";
constexpr size_t kSuffixChars = 4;
constexpr size_t kHexChars = 8;
constexpr size_t kNameChars = kPrefixChars + 2 * kHexChars + kSuffixChars;

void AppendHex(std::u16string& out, unsigned value, int digits) {
  static const char16_t kHex[] = u"0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// The owner of a temp spool file name, or 0 when the name is not one.
unsigned OwnerOf(const std::string& name) {
  if (name.size() != kNameChars || name.compare(0, kPrefixChars, "~QZ") != 0 ||
      name.compare(kNameChars - kSuffixChars, kSuffixChars, ".TMP") != 0) {
    return 0;
  }
  unsigned owner = 0;
  for (size_t i = 0; i < 2 * kHexChars; ++i) {
    const char c = name[kPrefixChars + i];
    const bool digit = c >= '0' && c <= '9', letter = c >= 'a' && c <= 'f';
    if (!digit && !letter) return 0;
    if (i < kHexChars) owner = owner << 4 | unsigned(digit ? c - '0' : c - 'a' + 10);
  }
  return owner;
}

bool ProcessIsAlive(unsigned pid) {
  if (pid == 0 || pid > unsigned(INT32_MAX)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

BOOL MakeTempSpoolName(WCHAR name[TEMPSPOOL_NAME_CHARS]) {
  WCHAR folder[TEMPSPOOL_NAME_CHARS] = {};
  name[0] = 0;
  DWORD chars = GetTempPathW(TEMPSPOOL_NAME_CHARS, folder);
  if (chars == 0 || chars >= TEMPSPOOL_NAME_CHARS) return FALSE;
  std::u16string path = folder;
  path += kPrefix;
  AppendHex(path, static_cast<unsigned>(::getpid()), kHexChars);
  AppendHex(path, g_sequence++, kHexChars);
  path += kSuffix;
  if (path.size() >= TEMPSPOOL_NAME_CHARS) return FALSE;
  path.copy(name, path.size());
  name[path.size()] = 0;
  return TRUE;
}

void RemoveStaleTempSpools() {
  WCHAR folder[TEMPSPOOL_NAME_CHARS] = {};
  DWORD chars = GetTempPathW(TEMPSPOOL_NAME_CHARS, folder);
  if (chars == 0 || chars >= TEMPSPOOL_NAME_CHARS) return;
  const std::string dir = pxl::HostPath(folder);
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  // Only this system's own names, and only those whose process has ended:
  // a file of a job still running (in this process or another) stays.
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    const unsigned owner = OwnerOf(entry);
    if (owner == 0 || ProcessIsAlive(owner)) continue;
    struct stat st {};
    const std::string path = dir + entry;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path.c_str());
  }
  ::closedir(d);
}

TEMPSPOOL* CreateTempSpool() {
  auto* spool = static_cast<TEMPSPOOL*>(GlobalAlloc(GPTR, sizeof(TEMPSPOOL)));
  if (spool == nullptr) return nullptr;
  // Made here, owner-only: an existing file (or link) of the name is
  // refused, and the next number tried.
  for (int attempt = 0; attempt < 16; ++attempt) {
    if (!MakeTempSpoolName(spool->wszName)) break;
    spool->hFile = CreateFileW(spool->wszName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (spool->hFile != INVALID_HANDLE_VALUE) return spool;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  GlobalFree(spool);
  return nullptr;
}

BOOL DeleteTempSpool(TEMPSPOOL* spool) {
  if (spool == nullptr) return FALSE;
  CloseHandle(spool->hFile);
  BOOL deleted = DeleteFileW(spool->wszName);
  GlobalFree(spool);
  return deleted;
}

namespace {

// The folder a temp spool file is in, as the message about a full disk
// names it.
std::u16string FolderOf(const WCHAR* name) {
  std::u16string path = name;
  const size_t cut = path.find_last_of(u"/\\");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut == 0 ? 1 : cut);
}

// Writes at the offset, asking the user to retry while the disk refuses.
bool WriteThrough(TEMPSPOOL* spool, ULONGLONG offset, const void* buffer, DWORD count) {
  const std::u16string folder = FolderOf(spool->wszName);
  for (;;) {
    if (!SeekTo(spool->hFile, offset)) return false;
    DWORD done = 0;
    bool ok = !pxlrend::TakeTempWriteFault() &&
              WriteFile(spool->hFile, buffer, count, &done, nullptr) && done == count;
    if (ok) return true;
    if (ShowSpoolWriteError(folder.c_str()) != IDOK) return false;
  }
}

}  // namespace

bool FlushTempSpool(TEMPSPOOL* spool) {
  if (spool == nullptr) return false;
  if (spool->cbPending == 0) return true;
  bool ok = WriteThrough(spool, spool->ullPendingOffset, spool->pending, spool->cbPending);
  spool->cbPending = 0;
  return ok;
}

LONG ReadTempSpool(TEMPSPOOL* spool, ULONGLONG offset, void* buffer, DWORD count) {
  if (spool == nullptr || !FlushTempSpool(spool) || !SeekTo(spool->hFile, offset)) return -1;
  if (pxlrend::TakeTempReadFault()) return -1;
  DWORD done = 0;
  if (!ReadFile(spool->hFile, buffer, count, &done, nullptr)) return -1;
  return static_cast<LONG>(done);
}

// The file is written in blocks of TEMPSPOOL_PENDING_BYTES that begin at
// multiples of it (only a run's first and last may be shorter): pages of
// photographs, recorded a group of rows at a time, then take the system
// well under the time of writes of the groups' sizes. Bytes wait in
// `pending` up to their block's end; whole blocks of the caller's go
// straight to the file.
LONG WriteTempSpool(TEMPSPOOL* spool, ULONGLONG offset, const void* buffer, DWORD count) {
  if (spool == nullptr || count > 0x7FFFFFFFu) return -1;
  constexpr DWORD kBlock = TEMPSPOOL_PENDING_BYTES;
  const bool continues = spool->cbPending != 0 && offset == spool->ullPendingOffset + spool->cbPending;
  if (!continues) {
    if (!FlushTempSpool(spool)) return -1;
    spool->ullPendingOffset = offset;
  }
  const BYTE* bytes = static_cast<const BYTE*>(buffer);
  DWORD left = count;
  while (left > 0) {
    const ULONGLONG at = spool->ullPendingOffset + spool->cbPending;
    const DWORD room = kBlock - static_cast<DWORD>(at % kBlock);
    if (spool->cbPending == 0 && room == kBlock && left >= kBlock) {
      const DWORD whole = left - left % kBlock;
      if (!WriteThrough(spool, at, bytes, whole)) return -1;
      spool->ullPendingOffset = at + whole;
      bytes += whole;
      left -= whole;
      continue;
    }
    const DWORD take = left < room ? left : room;
    std::memcpy(spool->pending + spool->cbPending, bytes, take);
    spool->cbPending += take;
    bytes += take;
    left -= take;
    if (take == room) {
      if (!FlushTempSpool(spool)) return -1;
      spool->ullPendingOffset = at + take;
    }
  }
  return static_cast<LONG>(count);
}
