// trapwatch's log lines, under the module name "VrtTrapHandler". Every text
// that comes from outside (a sender's address, a trap identifier) is an
// argument of a fixed format, never the format itself.
#pragma once

#include <cstdint>

#include "basekit/result.h"

inline constexpr const char kVrtLogModule[] = "VrtTrapHandler";

// The calling thread's id as the keep-alive lines show it.
uint32_t vrt_thread_id();

// Level 1: "[THREAD:<activity>] by [<code>] on <thread id, hex>".
void vrt_log_error(const char* activity, NVrcResult::ECode code, uint32_t thread_id);
// Level 4: "[THREAD:<activity>] on <thread id, hex>".
void vrt_log_info(const char* activity, uint32_t thread_id);
// Level 4: "[TRAP] Recieved From <sender> : OID[<identifier>]"; a NULL
// sender reads "[**Unknown**]".
void vrt_log_trap(const char* sender, const char* identifier);
