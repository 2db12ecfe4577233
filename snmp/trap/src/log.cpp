/*
 * Writes the listener's log lines through logkit with fixed formats, and gives the calling
 * thread's kernel id that the keep-alive lines carry.
 */
#include "log.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "logkit/log.h"

// SYS_gettid returns the kernel's id for the calling thread, not std::thread::id; it is cast to 32
// bits for the hex field.
uint32_t vrt_thread_id() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

void vrt_log_error(const char* activity, NVrcResult::ECode code, uint32_t thread_id) {
  vrc_log_write(kVrtLogModule, NVrcLogging::eError, "[THREAD:%s] by [%d] on %x", activity, static_cast<int>(code),
                thread_id);
}

void vrt_log_info(const char* activity, uint32_t thread_id) {
  vrc_log_write(kVrtLogModule, NVrcLogging::eInformation, "[THREAD:%s] on %x", activity, thread_id);
}

void vrt_log_trap(const char* sender, const char* identifier) {
  vrc_log_write(kVrtLogModule, NVrcLogging::eInformation, "[TRAP] Recieved From %s : OID[%s]",
                sender != nullptr ? sender : "[**Unknown**]", identifier != nullptr ? identifier : "");
}
