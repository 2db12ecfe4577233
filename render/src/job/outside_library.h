// The outside libraries the renderer calls by ordinal sit beside the
// driver (or in the library folder beside the program folder), as the
// system's libraries do.
#pragma once

#include "kernel/module.h"

// Loaded with LoadLibraryW, to be freed with FreeLibrary; null when absent.
HMODULE LoadOutsideLibrary(const char* fileName);
