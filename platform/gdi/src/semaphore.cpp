/*
 * Engine semaphores are recursive mutexes kept in a handle table. Create adds one, acquire and
 * release lock and unlock the one a handle finds, and delete removes it; unknown handles are
 * ignored.
 */
#include <memory>
#include <mutex>

#include "engine_faults.h"
#include "gdi/engine.h"
#include "handle_table.h"

namespace gdi {
namespace {
struct Semaphore {
  std::recursive_mutex lock;
};
auto& Semaphores() { return detail::TableOf<Semaphore>(); }
}  // namespace
std::size_t LiveSemaphoreCount() { return Semaphores().size(); }
}  // namespace gdi

HSEMAPHORE EngCreateSemaphore() {
  // A pending injected fault makes creation fail.
  if (gdi::detail::TakeFault(gdi::EngFault::kCreateSemaphore)) return nullptr;
  return gdi::Semaphores().Add<HSEMAPHORE>(std::make_unique<gdi::Semaphore>());
}

void EngAcquireSemaphore(HSEMAPHORE hsem) {
  if (auto* semaphore = gdi::Semaphores().Find(hsem)) semaphore->lock.lock();
}

void EngReleaseSemaphore(HSEMAPHORE hsem) {
  if (auto* semaphore = gdi::Semaphores().Find(hsem)) semaphore->lock.unlock();
}

void EngDeleteSemaphore(HSEMAPHORE hsem) { gdi::Semaphores().Remove(hsem); }
