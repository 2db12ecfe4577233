#include "printer_lock.h"

#include <atomic>
#include <string>

#include "kernel/debug_output.h"
#include "kernel/handles.h"
#include "kernel/last_error.h"
#include "kernel/named_mutex.h"
#include "model/printer_record.h"
#include "win/errors.h"
#include "win/winspool.h"

namespace {

std::atomic<DWORD> g_wait{PRINTER_RECORD_LOCK_WAIT};

// What a caller that cannot have the lock leaves for the user: which
// printer, and why its settings cannot be read or stored now.
void ReportBusy(LPCWSTR printer_name) {
  std::u16string text = u"The settings of printer \"";
  text += printer_name;
  text += u"\" are being saved by another program; try again when it has finished.\n";
  OutputDebugStringW(text.c_str());
  SetLastError(ERROR_BUSY);
}

}  // namespace

void SetPrinterRecordLockWait(DWORD milliseconds) { g_wait.store(milliseconds); }

PrinterRecordLock::PrinterRecordLock(LPCWSTR printer_name) {
  if (printer_name == nullptr) return;
  std::u16string name = u"Global\\PxlPrinterRecord:";
  name += printer_name;
  mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex_ == nullptr) return;
  DWORD wait = WaitForSingleObject(mutex_, g_wait.load());
  owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  abandoned_ = wait == WAIT_ABANDONED;
  busy_ = wait == WAIT_TIMEOUT;
  if (busy_) ReportBusy(printer_name);
}

PrinterRecordLock PrinterRecordLock::ForHandle(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  if (info == nullptr) return PrinterRecordLock();
  PrinterRecordLock lock(info->pPrinterName);
  FreePrinterInfo(info);
  return lock;
}

PrinterRecordLock::PrinterRecordLock(PrinterRecordLock&& other) noexcept
    : mutex_(other.mutex_), owned_(other.owned_), busy_(other.busy_), abandoned_(other.abandoned_) {
  other.mutex_ = nullptr;
  other.owned_ = false;
}

PrinterRecordLock::~PrinterRecordLock() {
  if (mutex_ == nullptr) return;
  if (owned_) ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}
