#include "gdi/printer_port.h"

#include <atomic>

#include "kernel/last_error.h"
#include "win/errors.h"

namespace gdi {
namespace {

// Without the spooler linked in, no printer is known.
class NoSpooler final : public PrinterPort {
 public:
  BOOL Open(LPCWSTR, HANDLE* handle) override {
    if (handle) *handle = nullptr;
    return Refuse();
  }
  BOOL DriverFiles(HANDLE, PrinterDriverFiles*) override { return Refuse(); }
  DWORD StartDoc(HANDLE, const DOCINFOW&) override { return static_cast<DWORD>(Refuse()); }
  BOOL StartPage(HANDLE) override { return Refuse(); }
  BOOL EndPage(HANDLE) override { return Refuse(); }
  BOOL EndDoc(HANDLE) override { return Refuse(); }
  BOOL Abort(HANDLE) override { return Refuse(); }
  BOOL Close(HANDLE) override { return Refuse(); }

 private:
  static BOOL Refuse() {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
};

PrinterPort& DefaultPort() {
  static auto* port = new NoSpooler;
  return *port;
}

std::atomic<PrinterPort*> g_port{nullptr};

}  // namespace

void SetPrinterPort(PrinterPort* port) { g_port = port; }

PrinterPort& CurrentPrinterPort() {
  PrinterPort* port = g_port.load();
  return port ? *port : DefaultPort();
}

}  // namespace gdi
