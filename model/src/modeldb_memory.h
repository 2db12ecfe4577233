// Memory and text services the reader and the queries take their
// allocations and ANSI conversions from.
#pragma once

#include <cstddef>

#include "win/base.h"

namespace modeldb {
// A zero-initialised block of at least one byte, or null.
void* Alloc(std::size_t bytes);
void Free(void* block);
// A new NUL-terminated wide copy of n ANSI bytes (ANSI code page), or null.
WCHAR* AnsiToWide(const char* text, std::size_t n);
// A new copy of a NUL-terminated wide text, or null.
WCHAR* CopyWide(const WCHAR* text);
}  // namespace modeldb
