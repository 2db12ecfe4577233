// PROVISIONAL stand-ins for the driver core, replaced on merge.
#include "pdev.h"

LONG WriteOutput(PDEV* pdev, const BYTE* bytes, DWORD count) {
  // After the first failure, every later write answers -1 without reaching the sink.
  if (pdev->dwFlags & PDEVF_WRITEFAILED) return -1;
  // Without a sink, the whole count is reported as written.
  LONG r = pdev->pfnSink ? pdev->pfnSink(pdev, bytes, count) : LONG(count);
  if (r != LONG(count)) {
    pdev->dwFlags |= PDEVF_WRITEFAILED;
    return -1;
  }
  return r;
}

DWORD PdevGetItemValue(PDEV* pdev, ITEMID id) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  if (GetItemValue(id, &pdev->dmJob, pdev->pPrinterData, &type, &size, &v) != ITEM_OK) return 0;
  // A failed lookup answers 0. Two-byte I16 values are sign-extended (-1 becomes 0xFFFFFFFF),
  // while other two-byte values are read unsigned.
  if (size == 2) return type == ITEMTYPE_I16 ? DWORD(LONG(v.s)) : v.w;
  return v.dw;
}
