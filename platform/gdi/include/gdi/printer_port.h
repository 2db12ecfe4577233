// What the device-context front end needs of the spooler: open a printer by
// name, learn its driver files and port, and run a job on the handle. The
// spooler stand-in answers by default; a test may put its own in place.
#pragma once

#include <string>

#include "win/base.h"
#include "win/wingdi.h"

namespace gdi {

struct PrinterDriverFiles {
  std::u16string driver_path;  // the driver library to load
  std::u16string data_file;    // the driver's data file
  std::u16string port;         // the printer's port
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Each answers as the spooler call it stands for, with the last error set
  // on failure.
  virtual BOOL Open(LPCWSTR printer, HANDLE* handle) = 0;          // OpenPrinterW
  virtual BOOL DriverFiles(HANDLE printer, PrinterDriverFiles* out) = 0;  // level 2 records
  virtual DWORD StartDoc(HANDLE printer, const DOCINFOW& doc) = 0;  // StartDocPrinterW: job id, 0
  virtual BOOL StartPage(HANDLE printer) = 0;                       // StartPagePrinter
  virtual BOOL EndPage(HANDLE printer) = 0;                         // EndPagePrinter
  virtual BOOL EndDoc(HANDLE printer) = 0;                          // EndDocPrinter
  virtual BOOL Abort(HANDLE printer) = 0;                           // AbortPrinter
  virtual BOOL Close(HANDLE printer) = 0;                           // ClosePrinter
  // The settings of the handle's jobs (ResetPrinterW); a port without jobs
  // of its own has nothing to keep.
  virtual BOOL SetJobSettings(HANDLE, const DEVMODEW*) { return TRUE; }
  // A document event for the driver's user-interface library (the
  // spooler's DocumentEvent); a port without one answers unsupported.
  virtual int DocumentEvent(HANDLE, HDC, int, ULONG, void*, ULONG, void*) { return 0; }
};

// Puts a port in place for the DCs created from now on; null restores the
// spooler. The port must outlive those DCs.
void SetPrinterPort(PrinterPort* port);
PrinterPort& CurrentPrinterPort();

}  // namespace gdi
