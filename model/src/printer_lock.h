// The lock around a printer's stored records: a named mutex per printer,
// shared by every process, held for a whole save and a whole load so that no
// load sees a save half done. A mutex whose last owner died is taken all the
// same; the check value stored with each blob tells a half record from a
// whole one.
//
// A load or save takes the lock once and waits for it once. When another
// program holds it past the wait (a saver stopped in the middle of a save),
// the call fails at once: the lock sets ERROR_BUSY and says on the debug
// output that the printer's settings are being saved by another program.
#pragma once

#include <string>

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
  // Another program held it for the whole wait: the caller fails (the
  // message is out and the last error set).
  bool busy() const { return busy_; }
  // The last owner died holding it.
  bool abandoned() const { return abandoned_; }

 private:
  PrinterRecordLock() = default;
  HANDLE mutex_ = nullptr;
  bool owned_ = false;
  bool busy_ = false;
  bool abandoned_ = false;
};

// SetPrinterDataW for the values of a save (chunks, sizes, checks, the
// protected password), counting each stored value for the save-step hook.
DWORD SetBlobValue(HANDLE hPrinter, const WCHAR* name, DWORD type, const BYTE* data, DWORD size);

// A blob read while the caller holds the printer's record lock: a new
// buffer (FreePrinterDataBlob) with the whole blob, checked against its
// check value. For the PRINTERDATA blob, *sealed (when given) gets the
// stored alternate password of the same save in its protected form (empty
// when none is stored).
bool ReadBlobHeld(HANDLE hPrinter, int index, DWORD* size, BYTE** buffer, std::string* sealed);
