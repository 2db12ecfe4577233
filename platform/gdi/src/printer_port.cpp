/*
 * Chooses the PrinterPort that printing goes through: one set with SetPrinterPort, or else a
 * SpoolerPort that forwards each call to the matching winspool call. The choice sits in an atomic
 * pointer, so a new port is seen by every thread. The default port is made on first use and never
 * deleted. A port passed in stays owned by its caller, so it has to outlive the time it is set.
 */
#include "gdi/printer_port.h"

#include <atomic>
#include <vector>

#include "kernel/last_error.h"
#include "win/errors.h"
#include "win/winspool.h"

namespace gdi {
namespace {

// The spooler stand-in, reached through its Windows calls.
class SpoolerPort final : public PrinterPort {
 public:
  BOOL Open(LPCWSTR printer, HANDLE* handle) override {
    // Cleared first, so a failed open leaves the caller's handle null.
    if (handle) *handle = nullptr;
    if (printer == nullptr || handle == nullptr) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
    return OpenPrinterW(const_cast<LPWSTR>(printer), handle, nullptr);
  }

  // Takes the driver and data file paths from level-2 driver info and the port name from level-2
  // printer info; a string that is missing becomes empty.
  BOOL DriverFiles(HANDLE printer, PrinterDriverFiles* out) override {
    if (out == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::vector<BYTE> driver;
    if (!Query(driver, [&](LPBYTE buf, DWORD cb, LPDWORD needed) {
          return GetPrinterDriverW(printer, nullptr, 2, buf, cb, needed);
        })) {
      return FALSE;
    }
    std::vector<BYTE> info;
    if (!Query(info, [&](LPBYTE buf, DWORD cb, LPDWORD needed) {
          return GetPrinterW(printer, 2, buf, cb, needed);
        })) {
      return FALSE;
    }
    const auto* d = reinterpret_cast<const DRIVER_INFO_2W*>(driver.data());
    const auto* p = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    out->driver_path = d->pDriverPath ? d->pDriverPath : u"";
    out->data_file = d->pDataFile ? d->pDataFile : u"";
    out->port = p->pPortName ? p->pPortName : u"";
    return TRUE;
  }

  DWORD StartDoc(HANDLE printer, const DOCINFOW& doc) override {
    // winspool's structure takes non-const pointers, hence the casts; the strings themselves are
    // only passed along.
    DOC_INFO_1W info{const_cast<LPWSTR>(doc.lpszDocName), const_cast<LPWSTR>(doc.lpszOutput),
                     const_cast<LPWSTR>(doc.lpszDatatype)};
    return StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
  }
  BOOL StartPage(HANDLE printer) override { return StartPagePrinter(printer); }
  BOOL EndPage(HANDLE printer) override { return EndPagePrinter(printer); }
  BOOL EndDoc(HANDLE printer) override { return EndDocPrinter(printer); }
  BOOL Abort(HANDLE printer) override { return AbortPrinter(printer); }
  BOOL Close(HANDLE printer) override { return ClosePrinter(printer); }
  BOOL SetJobSettings(HANDLE printer, const DEVMODEW* devmode) override {
    // Only the devmode is set; the datatype is null and the access is 0.
    PRINTER_DEFAULTSW defaults{nullptr, const_cast<DEVMODEW*>(devmode), 0};
    return ResetPrinterW(printer, &defaults);
  }
  int DocumentEvent(HANDLE printer, HDC hdc, int event, ULONG cbIn, void* in, ULONG cbOut, void* out) override {
    return ::DocumentEvent(printer, hdc, event, cbIn, in, cbOut, out);
  }

 private:
  // The spooler's two-call size protocol: ask for the size, then fetch.
  template <typename Call>
  static BOOL Query(std::vector<BYTE>& buf, Call call) {
    DWORD needed = 0;
    // A first call with no buffer that succeeds means there is nothing to fetch. Otherwise it has
    // to fail with ERROR_INSUFFICIENT_BUFFER and a nonzero size, and a second call fetches into a
    // buffer of that size.
    if (call(nullptr, 0, &needed)) return TRUE;  // nothing to return
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return FALSE;
    buf.assign(needed, 0);
    return call(buf.data(), needed, &needed);
  }
};

PrinterPort& DefaultPort() {
  static auto* port = new SpoolerPort;
  return *port;
}

std::atomic<PrinterPort*> g_port{nullptr};

}  // namespace

void SetPrinterPort(PrinterPort* port) { g_port = port; }

PrinterPort& CurrentPrinterPort() {
  PrinterPort* port = g_port.load();
  // A null port means the spooler, so SetPrinterPort(nullptr) brings the default back.
  return port ? *port : DefaultPort();
}

}  // namespace gdi
