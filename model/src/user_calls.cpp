// Fallbacks for the USER calls of the settings library, used when the
// program links no USER layer: no strings, no windows, boxes answer OK.

#include "user_calls.h"

__attribute__((weak)) int LoadStringW(HINSTANCE, UINT, LPWSTR lpBuffer, int cchBufferMax) {
  if (lpBuffer != nullptr && cchBufferMax > 0) lpBuffer[0] = u'\0';
  return 0;
}

__attribute__((weak)) int MessageBoxW(HWND, LPCWSTR, LPCWSTR, UINT) { return IDOK; }

__attribute__((weak)) HWND GetActiveWindow() { return nullptr; }
