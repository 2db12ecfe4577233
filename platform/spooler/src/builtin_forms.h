// The forms every print server starts with, in their fixed order.
#pragma once

#include "win/base.h"

namespace pxl::spooler {

struct BuiltinForm {
  const char16_t* name;
  LONG cx;
  LONG cy;
};

inline constexpr int kBuiltinFormCount = 118;
extern const BuiltinForm kBuiltinForms[kBuiltinFormCount];

}  // namespace pxl::spooler
