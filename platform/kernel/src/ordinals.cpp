#include "kernel/ordinals.h"

#include <dlfcn.h>
#include <link.h>

void* PxlProcByOrdinal(void* dl_handle, unsigned ordinal) {
  if (dl_handle == nullptr || ordinal == 0) return nullptr;
  void* sym = dlsym(dl_handle, kPxlOrdinalTable);
  if (sym == nullptr) return nullptr;

  // dlsym also searches the libraries this one depends on; a table found
  // there belongs to another module and its ordinals mean something else.
  link_map* own = nullptr;
  if (dlinfo(dl_handle, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr) return nullptr;
  Dl_info info{};
  link_map* holder = nullptr;
  if (dladdr1(sym, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) == 0 ||
      holder != own) {
    return nullptr;
  }

  for (const auto* e = static_cast<const PXL_ORDINAL_ENTRY*>(sym); e->ordinal != 0; ++e) {
    if (e->ordinal == ordinal) return e->proc;
  }
  return nullptr;
}
