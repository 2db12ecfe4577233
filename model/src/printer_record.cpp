// Loading and saving the printer record, the user-mode driver marker and the
// two-call spooler queries.

#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/last_error.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "model/modeldb.h"
#include "model_access.h"
#include "model/printer_record.h"
#include "printer_lock.h"
#include "printerdata_blob.h"
#include "printer_secrets.h"
#include "registry/platform_control.h"
#include "user_calls.h"
#include "win/winreg.h"
#include "win/winspool.h"

namespace {

// The two-call protocol: the first call with an empty buffer must fail with
// ERROR_INSUFFICIENT_BUFFER and name the size.
template <typename Query>
void* QueryTwice(Query query) {
  // A first call that succeeds, fails for another reason or names no size gives null.
  DWORD needed = 0;
  if (query(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) {
    return nullptr;
  }
  // The buffer is zeroed and freed with FreePrinterInfo; a second call finding the data grown past
  // needed fails and gives null.
  void* info = std::calloc(needed, 1);
  if (info == nullptr) return nullptr;
  if (!query(static_cast<BYTE*>(info), needed, &needed)) {
    std::free(info);
    return nullptr;
  }
  return info;
}

// Caption string 265 and text text_id over the active window; a string that fails to load shows
// empty.
void ShowWarning(HMODULE resources, UINT text_id) {
  WCHAR caption[512] = {};
  WCHAR text[512] = {};
  LoadStringW(resources, 265, caption, 512);
  LoadStringW(resources, text_id, text, 512);
  MessageBoxW(GetActiveWindow(), text, caption, MB_OK | MB_ICONWARNING);
}

}  // namespace

// The level's PRINTER_INFO structure in one heap block, or null; free it with FreePrinterInfo.
void* GetPrinterInfo(HANDLE hPrinter, DWORD level) {
  return QueryTwice([&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterW(hPrinter, level, buffer, size, needed) != FALSE;
  });
}

void* GetPrinterDriverInfo(HANDLE hPrinter, DWORD level) {
  return QueryTwice([&](BYTE* buffer, DWORD size, DWORD* needed) {
    return GetPrinterDriverW(hPrinter, nullptr, level, buffer, size, needed) != FALSE;
  });
}

void FreePrinterInfo(void* info) { std::free(info); }

BOOL IsUserAdministrator() { return pxl::UserIsAdministrator() ? TRUE : FALSE; }

// Zeroes ppd, then under the printer's record lock reads the stored record, or without one builds
// the model's defaults when model is given; the lock is let go when the function returns.
BOOL LoadPrinterData(HANDLE hPrinter, PRINTERDATA* ppd, MODELDB* model) {
  if (ppd == nullptr) return FALSE;
  std::memset(ppd, 0, sizeof(*ppd));
  DWORD size = 0;
  BYTE* blob = nullptr;
  std::string sealed;
  // The record and its protected password are read under the printer's
  // record lock, taken once, so both come from one save. While another
  // program saves for longer than the wait, there is nothing to load: no
  // defaults stand in for what it is saving.
  StoreLock lock = PrinterRecordLockFor(hPrinter);
  if (lock.busy()) return FALSE;
  if (ReadBlobHeld(hPrinter, BLOB_PRINTERDATA, &size, &blob, &sealed)) {
    // A shorter blob leaves the rest of ppd zero from the memset; a longer one is cut to
    // PRINTERDATA.
    std::memcpy(ppd, blob, size < sizeof(*ppd) ? size : sizeof(*ppd));
    SecureZero(blob, size);
    FreePrinterDataBlob(blob);
    // The stored record comes from outside: its texts are cut to their
    // fields before anyone scans them.
    TerminateItemTexts(nullptr, ppd);
    // The alternate password comes from its own sealed value, read under the same lock, and goes
    // into ppd only after the texts are cut.
    RestoreAltPassword(sealed, ppd);
    SecureZero(sealed.data(), sealed.size());
    return TRUE;
  }
  if (model == nullptr) return FALSE;
  DRVDEVMODE scratch;
  return BuildDefaultSettings(model, &scratch, ppd, u"dummy") ? TRUE : FALSE;
}

// The marker is written first and its result ignored; the record write decides the return.
BOOL SavePrinterData(HANDLE hPrinter, const PRINTERDATA* ppd) {
  if (ppd == nullptr) return FALSE;
  SetUserModeDriverValue(hPrinter);
  return WritePrinterDataBlob(hPrinter, ppd, sizeof(*ppd), BLOB_PRINTERDATA, 0);
}

// Model string 3501 of the printer's model data, closed again here; the caller frees it with
// FreeModelText.
WCHAR* GetModelStringForPrinter(HANDLE hPrinter) {
  MODELDB* model = OpenPrinterModelData(hPrinter);
  if (model == nullptr) return nullptr;
  WCHAR* text = nullptr;
  GetModelStringById(&model->named, &model->linked, 3501, &text);
  ClosePrinterModelData(model);
  return text;
}

// Reopens the printer by name with full access and stores the model string as REG_SZ of
// value.size() * 2 bytes, without a NUL.
BOOL SetUserModeDriverValue(HANDLE hPrinter) {
  WCHAR* text = GetModelStringForPrinter(hPrinter);
  if (text == nullptr) return FALSE;
  std::u16string value = text;
  FreeModelText(text);
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(hPrinter, 2));
  if (info == nullptr) return FALSE;
  HANDLE opened = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  BOOL ok = OpenPrinterW(info->pPrinterName, &opened, &defaults);
  FreePrinterInfo(info);
  if (!ok) return FALSE;
  std::u16string name = USERMODE_DRIVER_VALUE;
  DWORD status = SetPrinterDataW(opened, name.data(), REG_SZ,
                                 reinterpret_cast<BYTE*>(value.data()),
                                 static_cast<DWORD>(value.size() * 2));
  ClosePrinter(opened);
  return status == ERROR_SUCCESS ? TRUE : FALSE;
}

// Without USERMODE_CHECK nothing is written and the answer is TRUE.
BOOL EnsureUserModeDriverValue(HANDLE hPrinter, DWORD flags) {
  if ((flags & USERMODE_CHECK) == 0) return TRUE;
  return SetUserModeDriverValue(hPrinter);
}

// Returns 0 when the check is off or the marker reads back; else shows two warnings, chosen by
// whether the user is an administrator, and returns USERMODE_CHECK.
DWORD CheckUserModeDriverValue(HANDLE hPrinter, HMODULE resources, DWORD flags) {
  if ((flags & USERMODE_CHECK) == 0) return 0;
  std::u16string name = USERMODE_DRIVER_VALUE;
  DWORD type = 0;
  DWORD needed = 0;
  BYTE probe = 0;
  DWORD status = GetPrinterDataW(hPrinter, name.data(), &type, &probe, 0, &needed);
  bool present = false;
  // A probe of zero bytes learns the size; a value of zero bytes counts as absent.
  if ((status == ERROR_MORE_DATA || status == ERROR_SUCCESS) && needed > 0) {
    std::string value(needed, '\0');
    present = GetPrinterDataW(hPrinter, name.data(), &type, reinterpret_cast<BYTE*>(value.data()),
                              needed, &needed) == ERROR_SUCCESS;
  }
  if (present) return 0;
  bool administrator = IsUserAdministrator() != FALSE;
  ShowWarning(resources, administrator ? 399 : 397);
  ShowWarning(resources, administrator ? 400 : 398);
  return USERMODE_CHECK;
}
