// The records a driver's sheet function receives through lParamInit: the
// document sheet's and the device sheet's property headers.
#pragma once

#include "win/base.h"
#include "win/devmode.h"

struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;
  PDEVMODEW pdmOut;
  DWORD cbOut;
  DWORD fMode;
};

inline constexpr WORD DPS_NOPERMISSION = 0x0001;

struct DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
};

inline constexpr DWORD DM_NOPERMISSION = 0x00000040;
inline constexpr DWORD DM_ADVANCED = 0x00000010;
