// cairo loaded for the screen side at its first drawing (cairo_calls.h).
#include "screen/cairo_calls.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace gdi::detail {
namespace {

CairoCalls Load() {
  void* library = ::dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "gdi: the screen side draws with cairo, which cannot be loaded: %s\n", ::dlerror());
    std::abort();
  }
  CairoCalls calls{};
  bool complete = true;
  auto find = [&](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(::dlsym(library, name));
    if (entry == nullptr) {
      std::fprintf(stderr, "gdi: the cairo library has no %s\n", name);
      complete = false;
    }
  };
#define PXL_CAIRO_FIND(name) find(calls.name, #name);
  PXL_CAIRO_CALLS(PXL_CAIRO_FIND)
#undef PXL_CAIRO_FIND
  if (!complete) std::abort();
  // Kept for the process: the screen side's fonts and surfaces live in it.
  return calls;
}

}  // namespace

const CairoCalls& Cairo() {
  static const CairoCalls calls = Load();
  return calls;
}

}  // namespace gdi::detail
