// The resources of the linked-in user-interface library: the library's own
// (string 7000, the resource library's file) and the resource library's
// (dialogs, strings, pictures, the default watermarks) in one module, as
// the installed library and its resource library give them. The module's
// directory is filled from the real resource library (PXLRES_LIBRARY) at
// run time, so that a target may leave entries out and put its own in
// (fuzz_ui_resources, UI_RESOURCES_LIBRARY); the library is started from it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

#include "document_sheet.h"
#include "kernel/module.h"
#include "user/resources.h"

namespace fuzzcommon {

struct UiResources {
  HMODULE module = nullptr;
  PxlResourceEntry* directory = nullptr;
  std::size_t capacity = 8192;  // the module's directory, with its end
  std::size_t fixed = 0;        // the entries taken from the real library and the own name
  std::u16string own_name;
};

inline constexpr UINT kResourceLibraryString = 7000;

// The real library's entries but those `leave_out(entry)` names; the
// directory ends after them.
template <typename LeaveOut>
UiResources* MakeUiResources(LeaveOut leave_out) {
  auto* r = new UiResources;
  const std::string real_path = PXLRES_LIBRARY, own_path = UI_RESOURCES_LIBRARY;
  HMODULE real = LoadLibraryW(std::u16string(real_path.begin(), real_path.end()).c_str());
  r->module = LoadLibraryW(std::u16string(own_path.begin(), own_path.end()).c_str());
  if (real == nullptr || r->module == nullptr) std::abort();
  const auto* entries = reinterpret_cast<const PxlResourceEntry*>(GetProcAddress(real, kResourceDirectorySymbol));
  r->directory = reinterpret_cast<PxlResourceEntry*>(GetProcAddress(r->module, kResourceDirectorySymbol));
  if (entries == nullptr || r->directory == nullptr) std::abort();
  const std::string file = own_path.substr(own_path.rfind('/') + 1);
  r->own_name.assign(file.begin(), file.end());
  for (const PxlResourceEntry* e = entries; e->data != nullptr; ++e) {
    if (leave_out(*e) || (e->type_name == nullptr && e->type == 6 && e->name == kResourceLibraryString)) continue;
    if (r->fixed + 2 >= r->capacity) std::abort();
    r->directory[r->fixed++] = *e;
  }
  // The library's own name as the resource library: DllInitialize loads
  // the library that string names.
  r->directory[r->fixed++] =
      PxlResourceEntry{nullptr, 6, kResourceLibraryString, reinterpret_cast<const unsigned char*>(r->own_name.data()),
                       static_cast<unsigned>(r->own_name.size() * 2)};
  r->directory[r->fixed] = PxlResourceEntry{};
  StartUiLibrary(r->module);
  return r;
}

inline UiResources* MakeUiResources() {
  return MakeUiResources([](const PxlResourceEntry&) { return false; });
}

}  // namespace fuzzcommon
