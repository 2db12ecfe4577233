// The lock around a printer's stored records: a named mutex per printer,
// shared by every process, held for a whole save and a whole load so that no
// load sees a save half done. A mutex whose last owner died is taken all the
// same; the check value stored with each blob tells a half record from a
// whole one.
#pragma once

#include "win/base.h"

class PrinterRecordLock {
 public:
  // Takes the lock of the printer of that name; held() is false when it
  // could not be had within the wait.
  explicit PrinterRecordLock(LPCWSTR printer_name);
  // The same for a printer handle (its name from PRINTER_INFO_2).
  static PrinterRecordLock ForHandle(HANDLE printer);
  PrinterRecordLock(PrinterRecordLock&& other) noexcept;
  ~PrinterRecordLock();
  PrinterRecordLock(const PrinterRecordLock&) = delete;
  PrinterRecordLock& operator=(const PrinterRecordLock&) = delete;
  PrinterRecordLock& operator=(PrinterRecordLock&&) = delete;

  bool held() const { return owned_; }
  // The last owner died holding it.
  bool abandoned() const { return abandoned_; }

 private:
  PrinterRecordLock() = default;
  HANDLE mutex_ = nullptr;
  bool owned_ = false;
  bool abandoned_ = false;
};

// The wait for another process's save or load, in milliseconds.
inline constexpr DWORD PRINTER_RECORD_LOCK_WAIT = 60000;

// SetPrinterDataW for the values of a save (chunks, sizes, checks, the
// protected password), counting each stored value for the save-step hook.
DWORD SetBlobValue(HANDLE hPrinter, const WCHAR* name, DWORD type, const BYTE* data, DWORD size);
