#include "driver_loader.h"

#include <map>
#include <memory>
#include <mutex>

#include "kernel/last_error.h"
#include "kernel/module.h"
#include "win/errors.h"

namespace gdi::detail {
namespace {

// The engine's own interface version, announced to DrvEnableDriver.
constexpr ULONG kEngineVersion = DDI_DRIVER_VERSION_NT5_01;

struct Drivers {
  std::mutex lock;
  std::map<std::u16string, std::unique_ptr<Driver>> by_path;
};
Drivers& State() {
  static auto* drivers = new Drivers;
  return *drivers;
}

// A printer driver must be able to run outside the kernel: it says so
// through DrvQueryDriverInfo when it exports it.
bool RunsInUserMode(HMODULE library) {
  auto query = reinterpret_cast<PFN_DrvQueryDriverInfo>(GetProcAddress(library, "DrvQueryDriverInfo"));
  if (query == nullptr) return true;
  DWORD answer = 0;
  DWORD needed = 0;
  return query(DRVQUERY_USERMODE, &answer, sizeof(answer), &needed) && answer != 0;
}

// Copies the driver's function table, refusing indices out of range, rows
// given twice, empty rows and a table without the PDEV and surface calls.
bool TakeTable(const DRVENABLEDATA& ded, Driver* driver) {
  if (ded.iDriverVersion < DDI_DRIVER_VERSION_NT4 || ded.iDriverVersion > kEngineVersion ||
      ded.c == 0 || ded.pdrvfn == nullptr) {
    return false;
  }
  for (ULONG i = 0; i < ded.c; ++i) {
    const DRVFN& row = ded.pdrvfn[i];
    if (row.iFunc >= INDEX_LAST || row.pfn == nullptr || driver->table[row.iFunc] != nullptr) {
      return false;
    }
    driver->table[row.iFunc] = row.pfn;
  }
  for (ULONG required : {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV,
                         INDEX_DrvEnableSurface, INDEX_DrvDisableSurface}) {
    if (driver->table[required] == nullptr) return false;
  }
  driver->version = ded.iDriverVersion;
  return true;
}

std::unique_ptr<Driver> Load(const std::u16string& path) {
  auto driver = std::make_unique<Driver>();
  driver->path = path;
  driver->library = LoadLibraryW(path.c_str());
  if (driver->library == nullptr) return nullptr;
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(driver->library, "DrvEnableDriver"));
  if (enable == nullptr || !RunsInUserMode(driver->library)) {
    FreeLibrary(driver->library);
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  DRVENABLEDATA ded{};
  if (!enable(kEngineVersion, sizeof(ded), &ded)) {
    FreeLibrary(driver->library);  // keeps the driver's own last error
    return nullptr;
  }
  // DrvDisableDriver may be a table row or only an export.
  driver->disable = reinterpret_cast<PFN_DrvDisableDriver>(
      GetProcAddress(driver->library, "DrvDisableDriver"));
  if (!TakeTable(ded, driver.get())) {
    if (driver->disable) driver->disable();
    FreeLibrary(driver->library);
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return nullptr;
  }
  if (auto row = driver->Get<PFN_DrvDisableDriver>(INDEX_DrvDisableDriver)) driver->disable = row;
  return driver;
}

}  // namespace

Driver* AcquireDriver(const std::u16string& path) {
  std::lock_guard guard(State().lock);
  auto& slot = State().by_path[path];
  if (!slot) slot = Load(path);
  if (!slot) {
    State().by_path.erase(path);
    return nullptr;
  }
  ++slot->users;
  return slot.get();
}

void ReleaseDriver(Driver* driver) {
  if (driver == nullptr) return;
  std::lock_guard guard(State().lock);
  if (--driver->users > 0) return;
  std::unique_ptr<Driver> last = std::move(State().by_path[driver->path]);
  State().by_path.erase(driver->path);
  if (last->disable) last->disable();
  FreeLibrary(last->library);
}

std::size_t DriverCount() {
  std::lock_guard guard(State().lock);
  return State().by_path.size();
}

}  // namespace gdi::detail
