// How a driver library carries resources for EngFindResource: it exports,
// with C linkage, a table named `pxl_resources`, ended by an entry whose
// data pointer is null.
#pragma once

extern "C" {
struct PxlResource {
  int type;
  int name;
  const void* data;
  unsigned size;
};
}

inline constexpr const char* kPxlResourceTableSymbol = "pxl_resources";
