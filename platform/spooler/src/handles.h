// Printer handles: an open printer (or the print server, for forms) with
// the access it was granted, and the document under way on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "registry/platform_control.h"
#include "registry/system_db.h"
#include "win/winspool.h"

namespace pxl::spooler {

struct PrinterHandle {
  std::uint32_t magic = 0;
  std::int64_t printer = 0;  // 0: the print server
  std::u16string name;
  ACCESS_MASK access = 0;
  // The settings of the handle's jobs (OpenPrinterW's or ResetPrinterW's
  // DEVMODE), or none.
  std::vector<BYTE> devmode;
  // The document under way.
  DWORD job = 0;
  int fd = -1;
  std::string output;          // the name the job's output gets when it ends well
  std::string working_output;  // where its bytes go until then
  bool page_open = false;
  DWORD pages = 0;
  std::uint64_t written = 0;
  // Written bytes not yet in the file: the driver writes a few kilobytes a
  // call, and they go to the file in larger blocks, at the latest when the
  // page or the document ends.
  std::vector<BYTE> pending;
  // The driver's user-interface library for the document events of a
  // device context on the handle: loaded at the first event, kept until the
  // handle closes, as the events come at every page.
  bool ui_loaded = false;
  HMODULE ui_module = nullptr;
};

// The live handle for `h`, or null (and ERROR_INVALID_HANDLE as last error).
PrinterHandle* Lookup(HANDLE h);
HANDLE NewHandle(std::int64_t printer, std::u16string name, ACCESS_MASK access);
void ForgetHandle(PrinterHandle* handle);

// Whether the printer of a handle still exists (inside a transaction).
bool PrinterExists(const sysdb::Transaction& txn, std::int64_t printer);

// The DEVMODE bytes a caller passes (dmSize and dmDriverExtra of them).
std::vector<BYTE> DevmodeBytes(const DEVMODEW* devmode);

// Sets the last error and answers FALSE / 0, for the BOOL calls.
BOOL FailWith(DWORD error);

// The error to answer when a call was told to fail, else 0.
DWORD Injected(PlatformCall call);
// The same for a call that writes, counted with the writes of every kind
// (FailNthWrite).
DWORD InjectedWrite();

}  // namespace pxl::spooler
