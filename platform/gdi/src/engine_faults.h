#pragma once

#include "gdi/engine_state.h"

namespace gdi::detail {
// True (once) when a test asked the service to fail; sets the last error.
bool TakeFault(EngFault fault);
}  // namespace gdi::detail
