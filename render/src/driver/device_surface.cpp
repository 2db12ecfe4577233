// The 24-bit device surface over the imageable area.
#include "model/item_ids.h"
#include "gdi/engine.h"
#include "kernel/last_error.h"
#include "render/driver.h"
#include "render/pdev.h"
#include "render/units.h"

namespace {
constexpr FLONG kHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                         HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS |
                         HOOK_STRETCHBLTROP;
static_assert(kHooks == 0x24EB);
}  // namespace

HSURF DrvEnableSurface(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const DWORD r = PdevGetItemValue(pdev, kItemResolution);
  const PAPERINFO& paper = pdev->formPaper;
  const bool whole = PdevGetItemValue(pdev, kItemWholePage) == 1;
  SIZEL size{static_cast<LONG>(UnitsToPixels(whole ? paper.ulWidth : paper.ulRight - paper.ulLeft, r)),
             static_cast<LONG>(UnitsToPixels(whole ? paper.ulLength : paper.ulBottom - paper.ulTop, r))};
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
  if (pdev->hsurf) EngDeleteSurface(pdev->hsurf);
  pdev->hsurf = nullptr;
}
