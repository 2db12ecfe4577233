// How a driver library carries resources for EngFindResource: it defines
// the table declared below (C linkage, exported), ended by an entry whose
// data pointer is null. Including this header before the definition gives
// the const table the external linkage it needs.
#pragma once

extern "C" {
struct PxlResource {
  int type;
  int name;
  const void* data;
  unsigned size;
};
extern const PxlResource pxl_resources[];
}

inline constexpr const char* kPxlResourceTableSymbol = "pxl_resources";
