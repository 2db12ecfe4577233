// The 24-bit device surface over the imageable area.
#include "gdi/engine.h"
#include "kernel/last_error.h"
#include "render/driver.h"
#include "render/pdev.h"

namespace {
// The drawing calls the engine routes to this driver for the surface. The static_assert pins their
// combined bits.
constexpr FLONG kHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                         HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS |
                         HOOK_STRETCHBLTROP;
static_assert(kHooks == 0x24EB);
}  // namespace

// The surface spans from the origin to the page rectangle's right and bottom. The old surface is
// deleted only after the new one is associated, so any failure keeps the previous handle.
HSURF DrvEnableSurface(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const RECTL area = PageSurfaceRect(pdev);
  SIZEL size{area.right, area.bottom};
  HSURF hsurf = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(pdev), size, BMF_24BPP);
  if (hsurf == nullptr) return nullptr;
  if (!EngAssociateSurface(hsurf, pdev->hdev, kHooks)) {
    EngDeleteSurface(hsurf);
    return nullptr;
  }
  if (pdev->hsurf) EngDeleteSurface(pdev->hsurf);
  pdev->hsurf = hsurf;
  return hsurf;
}

void DrvDisableSurface(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  // Clearing the handle makes a second disable delete nothing.
  if (pdev->hsurf) EngDeleteSurface(pdev->hsurf);
  pdev->hsurf = nullptr;
}
