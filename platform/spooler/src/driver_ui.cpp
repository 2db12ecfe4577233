// The spooler's calls into a driver's user-interface library (the driver's
// configuration file): the printer event when a printer is added, the
// upgrade when its driver is replaced, DeviceCapabilitiesW,
// DocumentPropertiesW and the job check. A driver whose configuration file
// is its rendering library, or is no loadable file, has no such library.
#include "driver_ui.h"

#include <vector>

#include "handles.h"
#include "kernel/last_error.h"
#include "kernel/module.h"
#include "spooler/spooler_control.h"

namespace pxl::spooler {
namespace {

// The user-interface library of a printer's driver, loaded for one call.
class DriverUi {
 public:
  explicit DriverUi(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
    if (needed == 0) return;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) return;
    const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
    Load(info->pDriverPath, info->pConfigFile);
  }
  DriverUi(const std::u16string& driver_path, const std::u16string& config_file) {
    Load(driver_path.c_str(), config_file.c_str());
  }
  ~DriverUi() {
    if (module_) FreeLibrary(module_);
  }
  DriverUi(const DriverUi&) = delete;
  DriverUi& operator=(const DriverUi&) = delete;

  template <typename Fn>
  Fn Export(const char* name) const {
    return module_ ? reinterpret_cast<Fn>(GetProcAddress(module_, name)) : nullptr;
  }
  // The library, now the caller's to free.
  HMODULE Release() {
    HMODULE m = module_;
    module_ = nullptr;
    return m;
  }

 private:
  void Load(const WCHAR* driver_path, const WCHAR* config_file) {
    const std::u16string config = config_file ? config_file : u"";
    // The stand-in names drivers' files by full path; a relative name
    // stands for a file of a machine this is not.
    if (config.empty() || config[0] != u'/' || (driver_path && config == driver_path)) return;
    const DWORD error = GetLastError();
    module_ = LoadLibraryW(config.c_str());
    SetLastError(error);
  }
  HMODULE module_ = nullptr;
};

HANDLE OpenForDriver(LPWSTR name, ACCESS_MASK access) {
  HANDLE h = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  return OpenPrinterW(name, &h, &defaults) ? h : nullptr;
}

}  // namespace

void RunPrinterEvent(const std::u16string& printer, int event) {
  HANDLE h = OpenForDriver(const_cast<LPWSTR>(printer.c_str()), PRINTER_ACCESS_USE);
  if (!h) return;
  {
    DriverUi ui(h);
    ClosePrinter(h);
    if (auto fn = ui.Export<PFN_DrvPrinterEvent>("DrvPrinterEvent"))
      fn(const_cast<LPWSTR>(printer.c_str()), event, PRINTER_EVENT_FLAG_NO_UI, 0);
  }
}

void RunDriverUpgrade(const std::u16string& printer, const std::u16string& driver_path,
                      const std::u16string& config_file) {
  DriverUi ui(driver_path, config_file);
  if (auto fn = ui.Export<PFN_DrvUpgradePrinter>("DrvUpgradePrinter")) {
    DRIVER_UPGRADE_INFO_1 info{const_cast<LPWSTR>(printer.c_str()), nullptr};
    fn(1, reinterpret_cast<LPBYTE>(&info));
  }
}

std::vector<BYTE> StoredDevmode(std::u16string_view driver_name, const DEVMODEW* devmode) {
  std::vector<BYTE> bytes = DevmodeBytes(devmode);
  if (bytes.empty()) return bytes;
  std::u16string driver_path, config_file;
  {
    sysdb::Transaction txn(sysdb::Transaction::Kind::kRead);
    sysdb::Statement st(txn, "SELECT driver_path, config_file FROM spl_drivers WHERE fold = ?");
    if (!txn.Ok() || !st.Bind(1, sysdb::Fold(driver_name)).Step()) return bytes;
    driver_path = st.Text(0);
    config_file = st.Text(1);
  }
  // The library is loaded outside every transaction: its start reads the
  // registry and the spooler.
  DriverUi ui(driver_path, config_file);
  if (auto fn = ui.Export<PFN_pxl_stored_devmode>("pxl_stored_devmode"))
    fn(reinterpret_cast<DEVMODEW*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  return bytes;
}

bool CheckJob(HANDLE printer, const DEVMODEW* devmode, std::u16string* message) {
  if (message) message->clear();
  DriverUi ui(printer);
  auto fn = ui.Export<PFN_DevQueryPrintEx>("DevQueryPrintEx");
  if (!fn) return true;  // a driver without the check takes every job
  WCHAR text[256] = {};
  DEVQUERYPRINT_INFO info{sizeof info, 1, printer, const_cast<DEVMODEW*>(devmode), text, 256, 0};
  const bool ok = fn(&info) != FALSE;
  if (!ok && message) *message = text;
  return ok;
}

}  // namespace pxl::spooler

using namespace pxl::spooler;

int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability, LPWSTR pOutput, const DEVMODEW* pDevMode) {
  HANDLE h = OpenForDriver(const_cast<LPWSTR>(pDevice), PRINTER_ACCESS_USE);
  if (!h) return -1;
  int answer = -1;
  {
    DriverUi ui(h);
    if (auto fn = ui.Export<PFN_DrvDeviceCapabilities>("DrvDeviceCapabilities")) {
      answer = static_cast<int>(
          fn(h, const_cast<LPWSTR>(pDevice), fwCapability, pOutput, const_cast<DEVMODEW*>(pDevMode)));
    } else {
      SetLastError(ERROR_NOT_SUPPORTED);
    }
  }
  ClosePrinter(h);
  return answer;
}

LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                         PDEVMODEW pDevModeInput, DWORD fMode) {
  if (!Lookup(hPrinter)) return -1;
  DriverUi ui(hPrinter);
  auto fn = ui.Export<PFN_DrvDocumentProperties>("DrvDocumentProperties");
  if (!fn) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  return fn(hWnd, hPrinter, pDeviceName, pDevModeOutput, pDevModeInput, fMode);
}

int DocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  PrinterHandle* handle = Lookup(hPrinter);
  if (!handle) return DOCUMENTEVENT_FAILURE;
  if (!handle->ui_loaded) {
    handle->ui_loaded = true;
    handle->ui_module = DriverUi(hPrinter).Release();
  }
  auto fn = handle->ui_module
                ? reinterpret_cast<PFN_DrvDocumentEvent>(GetProcAddress(handle->ui_module, "DrvDocumentEvent"))
                : nullptr;
  if (!fn) return DOCUMENTEVENT_UNSUPPORTED;
  return fn(hPrinter, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
}

BOOL PrinterPropertiesW(HWND hWnd, HANDLE hPrinter) {
  if (!Lookup(hPrinter)) return FALSE;
  DriverUi ui(hPrinter);
  auto fn = ui.Export<PFN_PrinterProperties>("PrinterProperties");
  if (!fn) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return fn(hWnd, hPrinter);
}
