// The exports whose work belongs to the property sheets, the document
// events and the picture controls. Until those land they answer as a
// driver without them does: nothing shown, ERROR_NOT_SUPPORTED.
#include "kernel/last_error.h"
#include "model/drvdevmode.h"
#include "ui/pxlui.h"

LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO*, LPARAM) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return -1;
}

LONG DrvDevicePropertySheets(PROPSHEETUI_INFO*, LPARAM) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return -1;
}

LONG DrvDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW* pdmOutput, DEVMODEW*, DWORD fMode) {
  // The size question needs no sheet and no printer.
  if (fMode == 0 || pdmOutput == nullptr) return DRVDEVMODE_SIZE;
  SetLastError(ERROR_NOT_SUPPORTED);
  return -1;
}

LONG DrvAdvancedDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW* pdmOutput, DEVMODEW*) {
  if (pdmOutput == nullptr) return DRVDEVMODE_SIZE;
  SetLastError(ERROR_NOT_SUPPORTED);
  return 0;
}

BOOL PrinterProperties(HWND, HANDLE) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

int DrvDocumentEvent(HANDLE, HDC, int, ULONG, void*, ULONG, void*) {
  return 0;  // DOCUMENTEVENT_UNSUPPORTED
}

LRESULT bmp_ControlPaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT uiWMPreviewCtlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
