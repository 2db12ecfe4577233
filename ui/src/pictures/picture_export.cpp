// The exported window procedure of the picture controls.
#include "pictures/pictures.h"
#include "ui/pxlui.h"

LRESULT bmp_ControlPaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PictureControlProc(hwnd, msg, wParam, lParam);
}

WNDPROC PictureWindowProcedure() { return bmp_ControlPaintProc; }
