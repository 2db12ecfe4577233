// The engine's font queries and the driver-wide glyph set. The driver offers
// no printer font to applications (DEVINFO reports none), so every query is
// for a face index the driver does not have: the arguments are checked in
// the engine's order and the answer is "no such font".
#include "kernel/last_error.h"
#include "kernel/sync.h"
#include "gdi/engine_text.h"
#include "render/driver.h"
#include "render/pdev.h"

namespace {

// LONG form of the engine's GDI_ERROR (0xFFFFFFFF).
constexpr LONG kGdiError = -1;

// Driver-wide: one glyph set of the first 256 characters, shared by every
// PDEV of the process, and the lock around its making and freeing.
CRITICAL_SECTION g_glyphSetLock;
bool g_glyphSetLockLive = false;
FD_GLYPHSET* g_defaultGlyphSet = nullptr;
// The double-byte glyph set of offered Japanese fonts; made on first use,
// which never comes while no font is offered.
FD_GLYPHSET* g_japaneseGlyphSet = nullptr;

PDEV* ValidPdev(DHPDEV dhpdev) {
  PDEV* pdev = reinterpret_cast<PDEV*>(dhpdev);
  return IsValidPdev(pdev) ? pdev : nullptr;
}

bool OfferedFace(const PDEV* pdev, ULONG iFace) { return iFace >= 1 && iFace <= pdev->cDevFonts; }

template <typename T>
T Refuse(T result) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return result;
}

}  // namespace

int CreateDriverGlyphSet() {
  if (!g_glyphSetLockLive) {
    if (!InitializeCriticalSectionAndSpinCount(&g_glyphSetLock, 0)) return 0;
    g_glyphSetLockLive = true;
  }
  EnterCriticalSection(&g_glyphSetLock);
  if (!g_defaultGlyphSet) g_defaultGlyphSet = EngComputeGlyphSet(0, 0, 256);
  const bool made = g_defaultGlyphSet != nullptr;
  LeaveCriticalSection(&g_glyphSetLock);
  return made ? 1 : 0;
}

void FreeDriverGlyphSets() {
  if (!g_glyphSetLockLive) return;
  EnterCriticalSection(&g_glyphSetLock);
  EngFreeGlyphSet(g_japaneseGlyphSet);
  g_japaneseGlyphSet = nullptr;
  EngFreeGlyphSet(g_defaultGlyphSet);
  g_defaultGlyphSet = nullptr;
  LeaveCriticalSection(&g_glyphSetLock);
  DeleteCriticalSection(&g_glyphSetLock);
  g_glyphSetLockLive = false;
}

const FD_GLYPHSET* DriverGlyphSet() { return g_defaultGlyphSet; }

PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid) {
  if (pid) *pid = 0;
  const PDEV* pdev = ValidPdev(dhpdev);
  if (!pdev || !OfferedFace(pdev, iFace)) return Refuse<PIFIMETRICS>(nullptr);
  return nullptr;
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  if (pid) *pid = 0;
  const PDEV* pdev = ValidPdev(dhpdev);
  if (!pdev || !OfferedFace(pdev, iFace) || (iMode != QFT_KERNPAIRS && iMode != QFT_GLYPHSET)) {
    return Refuse<PVOID>(nullptr);
  }
  return nullptr;
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  if (!pfo) return Refuse<LONG>(0);
  const PDEV* pdev = ValidPdev(dhpdev);
  if (!pdev || !OfferedFace(pdev, pfo->iFace)) return Refuse(kGdiError);
  return kGdiError;
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs) {
  const PDEV* pdev = ValidPdev(dhpdev);
  if (!pfo || !phg || !pvWidths || !pdev || !OfferedFace(pdev, pfo->iFace) ||
      (iMode != QAW_GETWIDTHS && iMode != QAW_GETEASYWIDTHS)) {
    return Refuse<BOOL>(FALSE);
  }
  if (cGlyphs == 0) return TRUE;
  return FALSE;
}
