// EngLoadModule: the driver's own file, opened for its resources.
#include <sys/stat.h>

#include <memory>
#include <string>

#include "engine_faults.h"
#include "gdi/engine.h"
#include "gdi/resources.h"
#include "handle_table.h"
#include "kernel/last_error.h"
#include "kernel/module.h"
#include "win/errors.h"

namespace gdi {
namespace {

// One opened file; resources points at the library's exported resource table and stays null when
// the file is no library or lacks that symbol.
struct DriverModule {
  HMODULE library = nullptr;  // null for a file that is not a library
  const PxlResource* resources = nullptr;
};
auto& Modules() { return detail::TableOf<DriverModule>(); }

// True only for an existing regular file, so a directory fails; the wide path is converted to
// UTF-8 because stat takes a narrow path.
bool IsReadableFile(LPCWSTR path) {
  struct stat st {};
  return ::stat(pxl::PathToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace
std::size_t LiveModuleCount() { return Modules().size(); }
}  // namespace gdi

HANDLE EngLoadModule(LPWSTR pwsz) {
  // A null or empty name is refused before the injected fault check, so such calls never consume a
  // fault.
  if (pwsz == nullptr || *pwsz == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (gdi::detail::TakeFault(gdi::EngFault::kLoadModule)) return nullptr;
  auto module = std::make_unique<gdi::DriverModule>();
  module->library = LoadLibraryW(pwsz);
  // A file that will not load as a library but exists as a regular file still gets a handle, with
  // no library and no resources; only a path that is neither gives ERROR_FILE_NOT_FOUND.
  if (module->library == nullptr && !gdi::IsReadableFile(pwsz)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (module->library != nullptr) {
    module->resources =
        reinterpret_cast<const PxlResource*>(GetProcAddress(module->library, kPxlResourceTableSymbol));
  }
  return gdi::Modules().Add<HANDLE>(std::move(module));
}

void EngFreeModule(HANDLE h) {
  // An unknown or already freed handle makes Remove yield nothing, and the call does nothing.
  auto module = gdi::Modules().Remove(h);
  if (module && module->library) FreeLibrary(module->library);
}

PVOID EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
  gdi::DriverModule* module = gdi::Modules().Find(h);
  if (module == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // An entry with null data ends the table, and the first entry matching both type and name wins;
  // a module without a table always misses.
  for (const PxlResource* r = module->resources; r && r->data; ++r) {
    if (r->type == iType && r->name == iName) {
      if (pulSize) *pulSize = r->size;
      return const_cast<void*>(r->data);
    }
  }
  if (pulSize) *pulSize = 0;
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}
