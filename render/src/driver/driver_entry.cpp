// The driver's entry: the function table the engine takes, the driver-wide
// state (the model-file lock), and the user-mode answer.
#include "driver/driver_state.h"
#include "kernel/last_error.h"
#include "kernel/sync.h"
#include "render/driver.h"

namespace {

// Only used while g_modelLockLive is set. Before DrvEnableDriver or after DrvDisableDriver,
// LockModelFiles and UnlockModelFiles do nothing.
CRITICAL_SECTION g_modelLock;
bool g_modelLockLive = false;

// Casts any entry point to the engine's generic PFN for the table rows.
template <typename F>
PFN Row(F f) {
  return reinterpret_cast<PFN>(f);
}

// Pairs each engine function index with its entry point, 25 rows. The engine receives this table
// from DrvEnableDriver.
const DRVFN kFunctions[PXLREND_FUNCTION_COUNT] = {
    {INDEX_DrvEnablePDEV, Row(DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, Row(DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, Row(DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Row(DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Row(DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Row(DrvDisableSurface)},
    {INDEX_DrvBitBlt, Row(DrvBitBlt)},
    {INDEX_DrvStretchBlt, Row(DrvStretchBlt)},
    {INDEX_DrvCopyBits, Row(DrvCopyBits)},
    {INDEX_DrvStretchBltROP, Row(DrvStretchBltROP)},
    {INDEX_DrvTextOut, Row(DrvTextOut)},
    {INDEX_DrvQueryFont, Row(DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Row(DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Row(DrvQueryFontData)},
    {INDEX_DrvQueryAdvanceWidths, Row(DrvQueryAdvanceWidths)},
    {INDEX_DrvSendPage, Row(DrvSendPage)},
    {INDEX_DrvStrokePath, Row(DrvStrokePath)},
    {INDEX_DrvFillPath, Row(DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Row(DrvStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, Row(DrvRealizeBrush)},
    {INDEX_DrvStartPage, Row(DrvStartPage)},
    {INDEX_DrvStartDoc, Row(DrvStartDoc)},
    {INDEX_DrvEscape, Row(DrvEscape)},
    {INDEX_DrvEndDoc, Row(DrvEndDoc)},
    {INDEX_DrvGetGlyphMode, Row(DrvGetGlyphMode)},
};

}  // namespace

void LockModelFiles() {
  if (g_modelLockLive) EnterCriticalSection(&g_modelLock);
}

void UnlockModelFiles() {
  if (g_modelLockLive) LeaveCriticalSection(&g_modelLock);
}

// Answers only the user-mode query. The needed size is set before the buffer check, so a caller
// with a short buffer learns it and can retry. On success the buffer holds 1.
BOOL DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded) {
  if (dwMode != DRVQUERY_USERMODE || pcbNeeded == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcbNeeded = sizeof(DWORD);
  if (pBuffer == nullptr || cbBuf < sizeof(DWORD)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *static_cast<DWORD*>(pBuffer) = 1;
  return TRUE;
}

// The table is handed out before the lock is made. The lock is created once, so repeated enables
// reuse it, and the result is then EnableDeviceFonts's.
BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  if (iEngineVersion < PXLREND_MIN_ENGINE_VERSION || cj < PXLREND_MIN_ENABLEDATA ||
      pded == nullptr) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  pded->iDriverVersion = PXLREND_DRIVER_VERSION;
  pded->c = PXLREND_FUNCTION_COUNT;
  pded->pdrvfn = const_cast<DRVFN*>(kFunctions);
  if (!g_modelLockLive) {
    if (!InitializeCriticalSectionAndSpinCount(&g_modelLock, 0)) return FALSE;
    g_modelLockLive = true;
  }
  return EnableDeviceFonts();
}

// Device fonts are disabled first, then the lock is deleted and marked dead, so later lock calls
// become no-ops.
void DrvDisableDriver() {
  DisableDeviceFonts();
  if (g_modelLockLive) {
    DeleteCriticalSection(&g_modelLock);
    g_modelLockLive = false;
  }
}
