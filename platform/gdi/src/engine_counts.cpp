/*
 * Collects the live counts of surfaces, palettes, semaphores, modules and devices, each kept by
 * its own file, into one EngineCounts in that order.
 */
#include "gdi/engine_state.h"

namespace gdi {
std::size_t LiveSurfaceCount();
std::size_t LiveDeviceCount();
std::size_t LivePaletteCount();
std::size_t LiveSemaphoreCount();
std::size_t LiveModuleCount();

EngineCounts LiveEngineObjects() {
  return EngineCounts{LiveSurfaceCount(), LivePaletteCount(), LiveSemaphoreCount(),
                      LiveModuleCount(), LiveDeviceCount()};
}
}  // namespace gdi
