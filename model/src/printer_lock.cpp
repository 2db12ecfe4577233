#include "printer_lock.h"

#include <string>

#include "kernel/handles.h"
#include "kernel/named_mutex.h"
#include "model/printer_record.h"
#include "win/winspool.h"

PrinterRecordLock::PrinterRecordLock(LPCWSTR printer_name) {
  if (printer_name == nullptr) return;
  std::u16string name = u"Global\\PxlPrinterRecord:";
  name += printer_name;
  mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex_ == nullptr) return;
  DWORD wait = WaitForSingleObject(mutex_, PRINTER_RECORD_LOCK_WAIT);
  owned_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  abandoned_ = wait == WAIT_ABANDONED;
}

PrinterRecordLock PrinterRecordLock::ForHandle(HANDLE printer) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  if (info == nullptr) return PrinterRecordLock();
  PrinterRecordLock lock(info->pPrinterName);
  FreePrinterInfo(info);
  return lock;
}

PrinterRecordLock::PrinterRecordLock(PrinterRecordLock&& other) noexcept
    : mutex_(other.mutex_), owned_(other.owned_), abandoned_(other.abandoned_) {
  other.mutex_ = nullptr;
  other.owned_ = false;
}

PrinterRecordLock::~PrinterRecordLock() {
  if (mutex_ == nullptr) return;
  if (owned_) ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}
