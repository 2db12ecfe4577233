#include <memory>

#include "engine_faults.h"
#include "gdi/engine.h"
#include "gdi/engine_state.h"
#include "handle_table.h"
#include "kernel/last_error.h"
#include "win/errors.h"

namespace gdi {
namespace {

struct Surface {
  SurfaceRecord record{};
};

struct Device {
  DHPDEV dhpdev = nullptr;
};

auto& Surfaces() { return detail::TableOf<Surface>(); }
auto& Devices() { return detail::TableOf<Device>(); }

Surface* FindSurface(HSURF hsurf) {
  Surface* surface = Surfaces().Find(hsurf);
  if (surface == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return surface;
}

}  // namespace

HDEV CreateDevice() { return Devices().Add<HDEV>(std::make_unique<Device>()); }

void SetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
  if (Device* device = Devices().Find(hdev)) device->dhpdev = dhpdev;
}

DHPDEV DevicePdev(HDEV hdev) {
  Device* device = Devices().Find(hdev);
  return device ? device->dhpdev : nullptr;
}

void DeleteDevice(HDEV hdev) { Devices().Remove(hdev); }

bool GetSurfaceRecord(HSURF hsurf, SurfaceRecord* out) {
  Surface* surface = Surfaces().Find(hsurf);
  if (surface == nullptr || out == nullptr) return false;
  *out = surface->record;
  return true;
}

std::size_t LiveSurfaceCount() { return Surfaces().size(); }
std::size_t LiveDeviceCount() { return Devices().size(); }

}  // namespace gdi

using gdi::Surface;

HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (sizl.cx <= 0 || sizl.cy <= 0 || iFormatCompat < BMF_1BPP || iFormatCompat > BMF_32BPP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (gdi::detail::TakeFault(gdi::EngFault::kCreateDeviceSurface)) return nullptr;
  auto surface = std::make_unique<Surface>();
  SURFOBJ& so = surface->record.so;
  so.dhsurf = dhsurf;
  so.sizlBitmap = sizl;
  so.iBitmapFormat = iFormatCompat;
  so.iType = STYPE_DEVICE;
  Surface* raw = surface.get();
  HSURF hsurf = gdi::Surfaces().Add<HSURF>(std::move(surface));
  raw->record.so.hsurf = hsurf;
  return hsurf;
}

BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  Surface* surface = gdi::FindSurface(hsurf);
  if (surface == nullptr) return FALSE;
  if (hdev == nullptr || (flHooks & ~HOOK_FLAGS) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (gdi::detail::TakeFault(gdi::EngFault::kAssociateSurface)) return FALSE;
  surface->record.so.hdev = hdev;
  surface->record.so.dhpdev = gdi::DevicePdev(hdev);
  surface->record.hooks = flHooks;
  surface->record.associated = true;
  return TRUE;
}

BOOL EngDeleteSurface(HSURF hsurf) {
  if (gdi::Surfaces().Remove(hsurf) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

SURFOBJ* EngLockSurface(HSURF hsurf) {
  Surface* surface = gdi::FindSurface(hsurf);
  if (surface == nullptr) return nullptr;
  // The PDEV may have been enabled after the surface was associated.
  if (surface->record.so.dhpdev == nullptr && surface->record.so.hdev != nullptr) {
    surface->record.so.dhpdev = gdi::DevicePdev(surface->record.so.hdev);
  }
  ++surface->record.locks;
  return &surface->record.so;
}

void EngUnlockSurface(SURFOBJ* pso) {
  if (pso == nullptr) return;
  if (Surface* surface = gdi::Surfaces().Find(pso->hsurf); surface && surface->record.locks > 0) {
    --surface->record.locks;
  }
}
