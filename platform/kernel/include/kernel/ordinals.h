// Exports by ordinal. A library that callers reach by ordinal (as a module
// is reached through GetProcAddress with an ordinal) exports, with C
// linkage, one table named `pxl_ordinals`: each entry maps an ordinal to the
// name and address of an export, and an entry with ordinal 0 ends the table.
//
//   PXL_EXPORT const PXL_ORDINAL_ENTRY pxl_ordinals[] = {
//       {1, "Compress", reinterpret_cast<void*>(&Compress)},
//       {0, nullptr, nullptr},
//   };
#pragma once

// Gives a symbol C linkage and keeps it visible in a library built with
// hidden visibility.
#define PXL_EXPORT extern "C" __attribute__((visibility("default")))

struct PXL_ORDINAL_ENTRY {
  unsigned ordinal;
  const char* name;
  void* proc;
};

// The name under which a library exports its ordinal table.
inline constexpr const char kPxlOrdinalTable[] = "pxl_ordinals";

// The address of the export with `ordinal` in the library `dl_handle` (a
// handle from dlopen), or nullptr when the library has no ordinal table of
// its own or the table has no such ordinal. Ordinal 0 is never an export.
void* PxlProcByOrdinal(void* dl_handle, unsigned ordinal);
