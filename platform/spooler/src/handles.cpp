/*
 * Keeps one process-wide set of live printer handles under one mutex, so Lookup accepts only
 * pointers NewHandle made that ForgetHandle has not yet removed, and only while their magic
 * matches. NewHandle registers a handle, and ForgetHandle unregisters it before freeing it and its
 * loaded library. The remaining functions are small helpers shared by the spooler calls.
 */
#include "handles.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

#include "kernel/last_error.h"
#include "kernel/module.h"

namespace pxl::spooler {
namespace {

constexpr std::uint32_t kHandleMagic = 0x50524E31;  // "PRN1"

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}
std::unordered_set<PrinterHandle*>& Live() {
  static std::unordered_set<PrinterHandle*> live;
  return live;
}

}  // namespace

std::vector<BYTE> DevmodeBytes(const DEVMODEW* devmode) {
  if (!devmode) return {};
  // dmSize at offset 68 and dmDriverExtra at 70.
  const auto* p = reinterpret_cast<const BYTE*>(devmode);
  WORD size = 0, extra = 0;
  std::memcpy(&size, p + 68, 2);
  std::memcpy(&extra, p + 70, 2);
  // A dmSize under 72 yields no bytes. Otherwise the copy covers dmSize plus dmDriverExtra, so a
  // size of 220 and an extra of 16 copy 236 bytes.
  if (size < 72) return {};
  return std::vector<BYTE>(p, p + size + extra);
}

PrinterHandle* Lookup(HANDLE h) {
  auto* handle = static_cast<PrinterHandle*>(h);
  std::lock_guard<std::mutex> guard(Lock());
  // Because of the short circuit, magic is read only from a pointer found in the live set.
  if (!h || Live().count(handle) == 0 || handle->magic != kHandleMagic) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return handle;
}

HANDLE NewHandle(std::int64_t printer, std::u16string name, ACCESS_MASK access) {
  auto* handle = new PrinterHandle;
  handle->magic = kHandleMagic;
  handle->printer = printer;
  handle->name = std::move(name);
  handle->access = access;
  std::lock_guard<std::mutex> guard(Lock());
  Live().insert(handle);
  return handle;
}

void ForgetHandle(PrinterHandle* handle) {
  {
    std::lock_guard<std::mutex> guard(Lock());
    Live().erase(handle);
  }
  handle->magic = 0;
  if (handle->ui_module) FreeLibrary(handle->ui_module);
  delete handle;
}

std::size_t OpenPrinterHandles() {
  std::lock_guard<std::mutex> guard(Lock());
  return Live().size();
}

bool PrinterExists(const sysdb::Transaction& txn, std::int64_t printer) {
  sysdb::Statement st(txn, "SELECT 1 FROM spl_printers WHERE id = ?");
  return st.Bind(1, printer).Step();
}

BOOL FailWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Zero means the call was not told to fail.
DWORD Injected(PlatformCall call) {
  DWORD error = 0;
  return TakeFailure(call, &error) ? error : 0;
}

DWORD InjectedWrite() {
  DWORD error = 0;
  return TakeWriteFailure(&error) ? error : 0;
}

}  // namespace pxl::spooler
