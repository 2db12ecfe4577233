// Settings and state of a PDEV as the rest of the renderer reads them.
#include "kernel/heap.h"
#include "kernel/last_error.h"
#include "model/modeldb.h"
#include "render/pdev.h"

namespace {

// Size and value are zeroed before the lookup, so a failed read leaves nothing stale. Success
// means GetItemValue returned ITEM_OK. The item's type is read but not kept.
bool ReadItem(PDEV* pdev, ITEMID id, ITEMVALUE* value, LONG* size) {
  WORD type = 0;
  *size = 0;
  *value = ITEMVALUE{};
  return GetItemValue(id, &pdev->dmJob, pdev->pPrinterData, &type, size, value) == ITEM_OK;
}

}  // namespace

// Both signatures must hold. LoadPdevSettings sets them, and FreePdevResources zeroes them just
// before the heap is destroyed.
bool IsValidPdev(const PDEV* pdev) {
  return pdev != nullptr && pdev->dwSignature == PDEV_SIGNATURE &&
         pdev->dwSignatureEnd == PDEV_SIGNATURE;
}

// A null surface, or a dhpdev that fails the signature check, gives null.
PDEV* PdevFromSurface(SURFOBJ* pso) {
  PDEV* pdev = pso ? reinterpret_cast<PDEV*>(pso->dhpdev) : nullptr;
  return IsValidPdev(pdev) ? pdev : nullptr;
}

// Blocks come zeroed from the PDEV's private heap, and FreePdevResources destroys that heap whole.
void* PdevAlloc(PDEV* pdev, SIZE_T bytes) { return HeapAlloc(pdev->hHeap, HEAP_ZERO_MEMORY, bytes); }

void PdevFree(PDEV* pdev, void* block) {
  if (block) HeapFree(pdev->hHeap, 0, block);
}

MODELDB* PdevModel(PDEV* pdev) {
  // Both model files are held as one MODELDB, the named file first.
  return reinterpret_cast<MODELDB*>(pdev->pModelFile);
}

// Width decides the member: a 2-byte item is read from value.w, and any other size from value.dw.
// An unreadable item gives 0.
DWORD PdevGetItemFlag(PDEV* pdev, ITEMID id) {
  ITEMVALUE value;
  LONG size;
  return ReadItem(pdev, id, &value, &size) ? (size == 2 ? value.w : value.dw) : 0;
}

WORD PdevGetItemValue(PDEV* pdev, ITEMID id) {
  ITEMVALUE value;
  LONG size;
  return ReadItem(pdev, id, &value, &size) ? value.w : 0;
}

// Only items defined as wide text are read. Any other type, or an unknown id, gives null without a
// lookup.
LPCWSTR PdevGetItemString(PDEV* pdev, ITEMID id) {
  const ITEMDEF* def = LookupItem(id);
  if (def == nullptr || def->type != ITEMTYPE_WTEXT) return nullptr;
  ITEMVALUE value;
  LONG size;
  return ReadItem(pdev, id, &value, &size) ? value.psz : nullptr;
}

// Size must be exactly 2: a 4-byte item read here gives 0, not its low word.
WORD PdevGetItem16(PDEV* pdev, ITEMID id) {
  ITEMVALUE value;
  LONG size;
  return ReadItem(pdev, id, &value, &size) && size == 2 ? value.w : 0;
}

DWORD PdevGetItem32(PDEV* pdev, ITEMID id) {
  ITEMVALUE value;
  LONG size;
  return ReadItem(pdev, id, &value, &size) && size == 4 ? value.dw : 0;
}

// Writes only into the given DRVDEVMODE, with no printer data, and returns SetItemValue's code
// unchanged.
WORD PdevSetItemShort(DRVDEVMODE* owner, ITEMID id, SHORT value) {
  ITEMVALUE v = ItemShort(value);
  return SetItemValue(id, owner, nullptr, ITEMTYPE_I16, 2, &v);
}

WORD PdevSetItemWord(DRVDEVMODE* owner, ITEMID id, WORD value) {
  ITEMVALUE v = ItemWord(value);
  return SetItemValue(id, owner, nullptr, ITEMTYPE_U16, 2, &v);
}

PRINTERDATA* PdevPrinterData(PDEV* pdev) { return pdev->pPrinterData; }
DRVDEVMODE* PdevDevmode(PDEV* pdev) { return &pdev->dmJob; }
HANDLE PdevHeap(PDEV* pdev) { return pdev->hHeap; }
LPCWSTR PdevDocName(PDEV* pdev) { return pdev->pwszDocName; }
DWORD PdevJobId(PDEV* pdev) { return pdev->dwJobId; }
HANDLE PdevPrinter(PDEV* pdev) { return pdev->hPrinter; }
LPCWSTR PdevPortName(PDEV* pdev) { return pdev->wszPortName; }
LPCWSTR PdevPrinterName(PDEV* pdev) { return pdev->wszPrinterName; }
HANDLE PdevMonitorJob(PDEV* pdev) { return pdev->hWendleJob; }
void PdevSetMonitorJob(PDEV* pdev, HANDLE job) { pdev->hWendleJob = job; }
// Must run while the last error still holds the failed write's code, or a full disk is not
// recorded. The flag stays set, and WriteSpool and FlushSpool send nothing once it is set.
void PdevSetWriteFailed(PDEV* pdev) {
  if (GetLastError() == ERROR_DISK_FULL) pdev->bDiskFull = TRUE;
  pdev->dwFlags |= PDEVF_WRITEFAILED;
}

// 0 only when WriteOutput took every byte. A short count or -1 gives -1.
int PdevWriteBytes(PDEV* pdev, const void* bytes, DWORD count) {
  return WriteOutput(pdev, bytes, count) == static_cast<LONG>(count) ? 0 : -1;
}
