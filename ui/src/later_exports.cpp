// The export whose work belongs to the picture controls. Until those land
// it answers as a driver without them does.
#include "kernel/last_error.h"
#include "model/drvdevmode.h"
#include "ui/pxlui.h"

LRESULT bmp_ControlPaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
