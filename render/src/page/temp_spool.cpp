// Temp spool files: unique names in the temp folder, made exclusively and
// owner-only, read and written at 64-bit offsets.
#include <unistd.h>

#include <atomic>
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
FaultCounter g_number_faults;

}  // namespace

void FailTempWrites(unsigned skip, unsigned times) { g_write_faults.Arm(skip, times); }
void FailTempReads(unsigned skip, unsigned times) { g_read_faults.Arm(skip, times); }
void FailTempFileNumbers(unsigned times) { g_number_faults.Arm(0, times); }
void ClearTempFaults() {
  g_write_faults.Clear();
  g_read_faults.Clear();
  g_number_faults.Clear();
}
bool TakeTempWriteFault() { return g_write_faults.Take(); }
bool TakeTempReadFault() { return g_read_faults.Take(); }
bool TakeTempNumberFault() { return g_number_faults.Take(); }

}  // namespace pxlrend

namespace {

std::atomic<unsigned> g_fallback_sequence{0};

bool SeekTo(HANDLE file, ULONGLONG offset) {
  LONG high = static_cast<LONG>(offset >> 32);
  DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return false;
  return ((static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low) == offset;
}

void AppendHex(std::u16string& out, unsigned value, int digits) {
  static const char16_t kHex[] = u"0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

BOOL MakeTempSpoolName(WCHAR name[TEMPSPOOL_NAME_CHARS], BOOL* reserved) {
  WCHAR folder[TEMPSPOOL_NAME_CHARS] = {};
  *reserved = FALSE;
  name[0] = 0;
  DWORD chars = GetTempPathW(TEMPSPOOL_NAME_CHARS, folder);
  if (chars == 0 || chars >= TEMPSPOOL_NAME_CHARS) return FALSE;
  if (!pxlrend::TakeTempNumberFault() && GetTempFileNameW(folder, u"~QZ", 0, name) != 0) {
    *reserved = TRUE;
    return TRUE;
  }
  // No free number in the folder: a name of this process's own, made
  // exclusively by the caller. Never a fixed name that other jobs share.
  std::u16string fallback = folder;
  fallback += u"qzrtw";
  AppendHex(fallback, static_cast<unsigned>(::getpid()), 8);
  AppendHex(fallback, g_fallback_sequence++, 8);
  fallback += u".tmp";
  if (fallback.size() >= TEMPSPOOL_NAME_CHARS) return FALSE;
  fallback.copy(name, fallback.size());
  name[fallback.size()] = 0;
  return TRUE;
}

TEMPSPOOL* CreateTempSpool() {
  auto* spool = static_cast<TEMPSPOOL*>(GlobalAlloc(GPTR, sizeof(TEMPSPOOL)));
  if (spool == nullptr) return nullptr;
  BOOL reserved = FALSE;
  if (!MakeTempSpoolName(spool->wszName, &reserved)) {
    GlobalFree(spool);
    return nullptr;
  }
  // A reserved name is the empty owner-only file just made for us; it is
  // opened without creating anything. Otherwise the file is made here, and
  // an existing file (or link) of that name is refused.
  spool->hFile = CreateFileW(spool->wszName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             reserved ? TRUNCATE_EXISTING : CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
  if (spool->hFile == INVALID_HANDLE_VALUE) {
    if (reserved) DeleteFileW(spool->wszName);
    GlobalFree(spool);
    return nullptr;
  }
  return spool;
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

LONG WriteTempSpool(TEMPSPOOL* spool, ULONGLONG offset, const void* buffer, DWORD count) {
  if (spool == nullptr || count > 0x7FFFFFFFu) return -1;
  const bool continues = spool->cbPending != 0 && offset == spool->ullPendingOffset + spool->cbPending;
  if (continues && count <= TEMPSPOOL_PENDING_BYTES - spool->cbPending) {
    std::memcpy(spool->pending + spool->cbPending, buffer, count);
    spool->cbPending += count;
    return static_cast<LONG>(count);
  }
  if (!FlushTempSpool(spool)) return -1;
  if (count < TEMPSPOOL_PENDING_BYTES) {
    std::memcpy(spool->pending, buffer, count);
    spool->ullPendingOffset = offset;
    spool->cbPending = count;
    return static_cast<LONG>(count);
  }
  return WriteThrough(spool, offset, buffer, count) ? static_cast<LONG>(count) : -1;
}
