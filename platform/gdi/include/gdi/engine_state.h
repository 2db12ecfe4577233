// What tests and the device-context front end see of the engine: live
// object counters, fault hooks, surface and palette records, and the
// engine's device objects (HDEV) that tie a PDEV to its surfaces.
#pragma once

#include <cstddef>
#include <vector>

#include "win/ddi.h"

namespace gdi {

struct EngineCounts {
  std::size_t surfaces;
  std::size_t palettes;
  std::size_t semaphores;
  std::size_t modules;  // EngLoadModule handles
  std::size_t devices;
};
EngineCounts LiveEngineObjects();

enum class EngFault {
  kCreateDeviceSurface,
  kAssociateSurface,
  kCreatePalette,
  kCreateSemaphore,
  kLoadModule,
  kWritePrinter,
  kAllocRbrush,  // BRUSHOBJ_pvAllocRbrush
  kGetClipPath,  // CLIPOBJ_ppoGetPath
  kCreatePath,   // gdi::CreatePath
};
// The next call of that service fails once (NULL/FALSE, ERROR_NOT_ENOUGH_MEMORY,
// or ERROR_WRITE_FAULT for the printer write).
void FailNext(EngFault fault);
// The device driver's DrvCopyBits, to which the engine's fallbacks hand
// their results for a device surface of that device.
void SetDeviceCopyBits(HDEV hdev, PFN_DrvCopyBits copyBits);
PFN_DrvCopyBits DeviceCopyBits(HDEV hdev);
void ClearEngineFaults();

struct SurfaceRecord {
  SURFOBJ so;
  FLONG hooks;
  bool associated;
  int locks;
};
// A copy of a live surface's record; false for an unknown handle.
bool GetSurfaceRecord(HSURF hsurf, SurfaceRecord* out);

struct PaletteRecord {
  ULONG mode;
  std::vector<ULONG> colors;
  FLONG red, green, blue;
};
bool GetPaletteRecord(HPALETTE hpal, PaletteRecord* out);

// Engine device objects. The front end makes one per PDEV; a driver test
// that calls the entry points itself makes its own.
HDEV CreateDevice();
void SetDevicePdev(HDEV hdev, DHPDEV dhpdev);
DHPDEV DevicePdev(HDEV hdev);
void DeleteDevice(HDEV hdev);

}  // namespace gdi
