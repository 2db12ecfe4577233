// The exports whose work belongs to the document events and the watermark
// preview. Until those land they answer as a driver without them does.
#include "kernel/last_error.h"
#include "model/drvdevmode.h"
#include "ui/pxlui.h"

int DrvDocumentEvent(HANDLE, HDC, int, ULONG, void*, ULONG, void*) {
  return 0;  // DOCUMENTEVENT_UNSUPPORTED
}

LRESULT uiWMPreviewCtlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
