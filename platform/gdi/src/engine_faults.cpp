/*
 * Lets tests make chosen engine services fail once. FailNext sets a fault's bit in one atomic word
 * shared by all threads; TakeFault clears that bit and sets a last error that fits the service.
 */
#include "engine_faults.h"

#include <atomic>

#include "kernel/last_error.h"
#include "win/errors.h"

namespace gdi {
namespace {
std::atomic<unsigned> g_pending{0};
unsigned Bit(EngFault fault) { return 1u << static_cast<unsigned>(fault); }
}  // namespace

void FailNext(EngFault fault) { g_pending |= Bit(fault); }
void ClearEngineFaults() { g_pending = 0; }

namespace detail {
bool TakeFault(EngFault fault) {
  // fetch_and clears the bit and reads its old value in one step, so a fault requested once is
  // taken by only one caller.
  if ((g_pending.fetch_and(~Bit(fault)) & Bit(fault)) == 0) return false;
  SetLastError(fault == EngFault::kWritePrinter ? ERROR_WRITE_FAULT : ERROR_NOT_ENOUGH_MEMORY);
  return true;
}
}  // namespace detail
}  // namespace gdi
