// The locks of the stores: a named mutex per store, waited for once.
#include "printer_lock.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "kernel/debug_output.h"
#include "kernel/handles.h"
#include "kernel/last_error.h"
#include "kernel/named_mutex.h"
#include "model/printer_record.h"
#include "win/errors.h"
#include "win/winspool.h"

namespace {

// The wait a process starts with: the environment's, for a program a test
// starts, else a minute.
DWORD InitialWait() {
  const char* env = std::getenv("PXL_STORE_LOCK_WAIT_MS");
  if (env == nullptr || *env == '\0') return STORE_LOCK_WAIT;
  char* end = nullptr;
  const unsigned long ms = std::strtoul(env, &end, 10);
  return end != nullptr && *end == '\0' && ms <= STORE_LOCK_WAIT ? static_cast<DWORD>(ms) : STORE_LOCK_WAIT;
}

std::atomic<DWORD>& Wait() {
  static std::atomic<DWORD> wait{InitialWait()};
  return wait;
}

// What a caller that cannot have the lock leaves for the user: what is
// being saved, and that it cannot be read or stored now.
void ReportBusy(const std::u16string& what) {
  OutputDebugStringW((what + u" are being saved by another program; try again when it has finished.\n").c_str());
  SetLastError(ERROR_BUSY);
}

}  // namespace

void SetStoreLockWait(DWORD milliseconds) { Wait().store(milliseconds); }

StoreLock::StoreLock(const std::u16string& name, const std::u16string& what) {
  if (name.empty()) return;
  const DWORD error = GetLastError();
  mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex_ == nullptr) return;
  const DWORD wait = WaitForSingleObject(mutex_, Wait().load());
  owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  busy_ = wait == WAIT_TIMEOUT;
  // Taking a lock is no failure of the caller's: its last error stays,
  // unless the lock is busy.
  if (busy_) ReportBusy(what);
  else SetLastError(error);
}

StoreLock::StoreLock(StoreLock&& other) noexcept : mutex_(other.mutex_), owned_(other.owned_), busy_(other.busy_) {
  other.mutex_ = nullptr;
  other.owned_ = false;
}

StoreLock::~StoreLock() {
  if (mutex_ == nullptr) return;
  // Letting the lock go keeps the last error of what ran under it (a busy
  // store's ERROR_BUSY among others) for the caller to read.
  const DWORD error = GetLastError();
  if (owned_) ReleaseMutex(mutex_);
  CloseHandle(mutex_);
  SetLastError(error);
}

StoreLock MachineStoreLock(const std::u16string& path, const std::u16string& what) {
  return StoreLock(u"Global\\PxlStore:HKLM\\" + path, what);
}

StoreLock PrinterRecordLock(LPCWSTR printer_name) {
  if (printer_name == nullptr) return StoreLock(u"", u"");
  const std::u16string printer = printer_name;
  return StoreLock(u"Global\\PxlPrinterRecord:" + printer, u"The settings of printer \"" + printer + u"\"");
}

StoreLock PrinterRecordLockFor(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  if (info == nullptr) return StoreLock(u"", u"");
  StoreLock lock = PrinterRecordLock(info->pPrinterName);
  FreePrinterInfo(info);
  return lock;
}
