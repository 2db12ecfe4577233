// The life of a PDEV: enable (private heap, driver files, model files,
// merged settings, papers, capabilities), complete, and disable.
#include <cstring>
#include <initializer_list>

#include "model/item_ids.h"
#include "driver/driver_state.h"
#include "gdi/engine.h"
#include "kernel/heap.h"
#include "kernel/last_error.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "model/modeldb.h"
#include "model/printer_record.h"
#include "page/paper_model.h"
#include "render/driver.h"
#include "render/pdev.h"
#include "driver/renderer_hooks.h"
#include "escapes/escapes.h"
#include "image/image.h"
#include "job/job_identity.h"
#include "layout/imposition_hooks.h"
#include "win/winspool.h"

namespace {

// Initial size in bytes of each PDEV's private heap, which also holds the PDEV itself.
constexpr DWORD kHeapInitialSize = 8192;

// At most PDEV_NAME_CHARS - 1 characters are copied and the result is always terminated. A null
// source gives an empty name.
void CopyName(WCHAR* to, LPCWSTR from) {
  int i = 0;
  for (; from && from[i] && i < PDEV_NAME_CHARS - 1; ++i) to[i] = from[i];
  to[i] = 0;
}

// The printer's names and a heap copy of its default DEVMODE (or null).
DEVMODEW* ReadPrinterInfo(PDEV* pdev) {
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(pdev->hPrinter, 2));
  if (info == nullptr) return nullptr;
  CopyName(pdev->wszPortName, info->pPortName);
  CopyName(pdev->wszPrinterName, info->pPrinterName);
  DEVMODEW* copy = nullptr;
  if (const DEVMODEW* dm = info->pDevMode) {
    // The public part plus the driver's private bytes that follow it.
    SIZE_T bytes = SIZE_T{dm->dmSize} + dm->dmDriverExtra;
    // A block too short to reach dmFields is ignored. A shorter-than-DEVMODEW block still gets a
    // full-size copy, its missing tail left zero by PdevAlloc, so later reads of DEVMODEW fields
    // stay inside the block.
    if (bytes >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) {
      copy = static_cast<DEVMODEW*>(PdevAlloc(pdev, bytes < sizeof(DEVMODEW) ? sizeof(DEVMODEW) : bytes));
      if (copy) std::memcpy(copy, dm, bytes);
    }
  }
  // The DEVMODE lives inside the info block, so it is copied before the block is freed.
  FreePrinterInfo(info);
  return copy;
}

// A custom document size outside the model's custom range prints on A4.
void CheckCustomSize(PDEV* pdev) {
  // Only a job that prints at its document size and states a width or length is checked.
  if (PdevGetItemValue(pdev, kItemOutputSize) != PAPER_SAME_AS_DOCUMENT) return;
  if (!(pdev->dmJob.dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH))) return;
  if (IsOutsideCustomRange(PdevModel(pdev), pdev->dmJob.dm.dmPaperWidth, pdev->dmJob.dm.dmPaperLength)) {
    PdevSetItemWord(&pdev->dmJob, kItemOutputSize, PAPER_A4);
  }
}

}  // namespace

// The settings are built in layers: the model's defaults, then the stored printer data, then the
// printer's default DEVMODE, then the application's. The signatures are set first, and any failing
// step fails the whole load.
BOOL LoadPdevSettings(PDEV* pdev, const DEVMODEW* pdmApp, LPCWSTR deviceName,
                      const DEVMODEW* pdmPrinter) {
  pdev->dwFlags = 0;
  pdev->dwSignature = PDEV_SIGNATURE;
  pdev->dwSignatureEnd = PDEV_SIGNATURE;
  pdev->pPrinterData = static_cast<PRINTERDATA*>(PdevAlloc(pdev, sizeof(PRINTERDATA)));
  if (pdev->pPrinterData == nullptr) return FALSE;
  MODELDB* model = PdevModel(pdev);
  if (!BuildDefaultSettings(model, &pdev->dmJob, pdev->pPrinterData, deviceName)) return FALSE;
  if (!LoadPrinterData(pdev->hPrinter, pdev->pPrinterData, model)) return FALSE;
  // The application's DEVMODE is merged last, so its fields override the printer's defaults.
  // Either source may be null and is then skipped.
  for (const DEVMODEW* source : {pdmPrinter, pdmApp}) {
    if (source && !MergeDevmode(model, &pdev->dmJob, source, pdev->pPrinterData, pdev->hPrinter,
                                MERGE_ALL)) {
      return FALSE;
    }
  }
  CheckCustomSize(pdev);
  if (!SetupPaper(pdev)) return FALSE;
  pdev->nPagesStarted = 0;
  pdev->wSheetSide = 1;
  pdev->dwCopyCount = static_cast<DWORD>(pdev->dmJob.dm.dmCopies);
  if (!LoadPdevFontSubstitution(pdev)) return FALSE;
  const SHORT resolution = static_cast<SHORT>(PdevGetItemValue(pdev, kItemResolution));
  const SHORT scale = static_cast<SHORT>(PdevGetItemValue(pdev, kItemScale));
  // Resolution is scaled by the percentage. For example, 600 at 100 gives 600, and 600 at 50 gives
  // 300. A value that is not positive gives 0, which fails the load.
  pdev->ulLogPixels = resolution > 0 && scale > 0 ? static_cast<ULONG>(resolution * scale / 100) : 0;
  return pdev->ulLogPixels > 0;
}

DHPDEV DrvEnablePDEV(DEVMODEW* pdm, LPWSTR /*pwszLogAddress*/, ULONG cPat, HSURF* phsurfPatterns,
                     ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                     LPWSTR pwszDeviceName, HANDLE hDriver) {
  // These output pointers and handles are required; the pattern array is optional.
  if (pdevcaps == nullptr || pdi == nullptr || hdev == nullptr || hDriver == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HANDLE heap = HeapCreate(0, kHeapInitialSize, 0);
  if (heap == nullptr) return nullptr;
  auto* pdev = static_cast<PDEV*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(PDEV)));
  if (pdev == nullptr) {
    HeapDestroy(heap);
    return nullptr;
  }
  pdev->hHeap = heap;
  pdev->hdev = hdev;
  pdev->hPrinter = hDriver;

  auto* driver = static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(hDriver, 2));
  // On failure the driver info is released before FreePdevResources destroys the heap.
  if (driver == nullptr || (pdev->hDriverModule = EngLoadModule(driver->pDriverPath)) == nullptr) {
    if (driver) FreePrinterInfo(driver);
    FreePdevResources(pdev);
    return nullptr;
  }
  auto* model = static_cast<MODELDB*>(PdevAlloc(pdev, sizeof(MODELDB)));
  // Stays MODEL_NO_MEMORY when the block cannot be allocated, so the open is never tried and the
  // PDEV fails.
  WORD opened = MODEL_NO_MEMORY;
  if (model) {
    // pModelFile points at the start of the MODELDB block. PdevModel casts it back to the block,
    // and FreePdevResources frees the block through it.
    pdev->pModelFile = &model->named;
    pdev->pLinkedModelFile = &model->linked;
    // The model files are opened only while holding the driver-wide lock.
    LockModelFiles();
    opened = OpenModelFile(driver->pDataFile, pdev->pModelFile, pdev->pLinkedModelFile);
    UnlockModelFiles();
  }
  FreePrinterInfo(driver);
  if (opened != MODEL_OK) {
    FreePdevResources(pdev);
    return nullptr;
  }
  // The output buffer must be empty and pointing at its start before anything can write.
  ResetSpoolBuffer(pdev);
  BuildDeviceFonts(pdev);
  DEVMODEW* printerDefault = ReadPrinterInfo(pdev);
  BOOL loaded = LoadPdevSettings(pdev, pdm, pwszDeviceName, printerDefault);
  // Why the settings did not load (a printer whose settings another
  // program is saving: ERROR_BUSY) is the caller's answer; the cleanup
  // does not overwrite it.
  const DWORD error = GetLastError();
  // Freed on every path; PdevFree accepts null when ReadPrinterInfo found no DEVMODE.
  PdevFree(pdev, printerDefault);
  if (!loaded || !FillGdiInfo(pdev, cjCaps, pdevcaps) || !FillDevInfo(pdev, cjDevInfo, pdi)) {
    FreePdevResources(pdev);
    if (!loaded) SetLastError(error);
    return nullptr;
  }
  if (phsurfPatterns) {
    // No patterns are provided: each slot the caller passed is set to null.
    for (ULONG i = 0; i < cPat; ++i) phsurfPatterns[i] = nullptr;
  }
  // Allocated last. DrvDisablePDEV frees it before the rest of the resources.
  pdev->pBandMerge = static_cast<BANDMERGE*>(PdevAlloc(pdev, sizeof(BANDMERGE)));
  if (pdev->pBandMerge == nullptr) {
    FreePdevResources(pdev);
    return nullptr;
  }
  return reinterpret_cast<DHPDEV>(pdev);
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  // Records the engine's handle for this PDEV, which may differ from the one given at enable.
  pdev->hdev = hdev;
}

void FreePdevResources(PDEV* pdev) {
  // The PDEV itself lives in this heap, so the handle is saved first, everything is released from
  // the PDEV's fields, and the heap goes last.
  HANDLE heap = pdev->hHeap;
  // Temp spool files hold the whole job: they never outlive the PDEV, even
  // when the document was never ended.
  CloseReorderSpool(pdev);
  ReleaseMonitorJob(pdev);
  FreeColorObjects(pdev);
  FreeDirectPacket(pdev);
  ResetDownloadedFonts(pdev);
  // Bands still queued when a job ends without its page end are dropped.
  FreeImageQueue(pdev);
  ReleaseImageAdjust(pdev);
  FreeDeviceFonts(pdev);
  FreePdevFontSubstitution(pdev);
  // The copy may hold the user's credentials in clear: a freed heap block
  // keeps what was in it.
  ForgetJobCredentials(pdev);
  PdevFree(pdev, pdev->pPrinterData);
  pdev->pPrinterData = nullptr;
  // Both model files are closed together, and freeing pModelFile frees the one block that held
  // them.
  if (pdev->pModelFile) CloseModelFiles(pdev->pModelFile, pdev->pLinkedModelFile);
  PdevFree(pdev, pdev->pModelFile);
  pdev->pModelFile = pdev->pLinkedModelFile = nullptr;
  ReleasePaperRecord(&pdev->formPaper);
  ReleasePaperRecord(&pdev->sheetPaper);
  ReleasePaperRecord(&pdev->separatorPaper);
  if (pdev->hpal) EngDeletePalette(pdev->hpal);
  pdev->hpal = nullptr;
  if (pdev->hDriverModule) EngFreeModule(pdev->hDriverModule);
  pdev->hDriverModule = nullptr;
  // Cleared so that IsValidPdev refuses this PDEV from here on.
  pdev->dwSignature = pdev->dwSignatureEnd = 0;
  HeapDestroy(heap);
}

void DrvDisablePDEV(DHPDEV dhpdev) {
  auto* pdev = reinterpret_cast<PDEV*>(dhpdev);
  if (!IsValidPdev(pdev)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  PdevFree(pdev, pdev->pBandMerge);
  pdev->pBandMerge = nullptr;
  // Whatever is still in the output buffer is discarded here, not sent to the spooler.
  ResetSpoolBuffer(pdev);
  FreePdevResources(pdev);
}
