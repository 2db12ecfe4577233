// The few USER calls the settings library makes (resource strings and
// warning boxes), with the platform's signatures. The library carries
// fallbacks that load no string and show nothing; a USER layer linked into
// the program takes their place.
#pragma once

#include "win/base.h"

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr int IDOK = 1;

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
HWND GetActiveWindow();
