// OutputDebugStringW: the text a library leaves for whoever watches the
// process. The stand-in writes it to standard error as UTF-8, as the caller
// gives it (lines end with the caller's own newline), so a user of a
// console program sees it; a test reads back what was written.
#pragma once

#include <string>

#include "win/base.h"

void OutputDebugStringW(LPCWSTR text);

namespace pxl {
// What the process wrote since the last call (and clears it).
std::u16string TakeDebugOutput();
}  // namespace pxl
