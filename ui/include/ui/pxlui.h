// pxlui: the printer driver's configuration library. The spooler (and
// applications through GDI) load it and call these exports by name.
#pragma once

#include "user/winuser.h"
#include "win/base.h"
#include "win/devmode.h"
#include "win/winddiui.h"

#define PXLUI_API extern "C" __attribute__((visibility("default")))

struct PROPSHEETUI_INFO;

PXLUI_API BOOL DllInitialize(HINSTANCE module, DWORD reason, LPVOID reserved);
PXLUI_API DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, void* pvOutput,
                                      DEVMODEW* pDevMode);
PXLUI_API BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* pDQPInfo);
PXLUI_API BOOL DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                                 DWORD fMode);
PXLUI_API BOOL DrvPrinterEvent(LPWSTR pPrinterName, int DriverEvent, DWORD Flags, LPARAM lParam);
PXLUI_API BOOL DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo);
// Called by the spooler stand-in before it keeps a DEVMODE as the printer's default
// settings: what no one may read there (a secure job's pass code) goes.
PXLUI_API void pxl_stored_devmode(DEVMODEW* pDevMode, DWORD cbDevMode);

// The sheets, the document events and the two window procedures.
PXLUI_API LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam);
PXLUI_API LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* pPSUIInfo, LPARAM lParam);
PXLUI_API LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                     DEVMODEW* pdmInput, DWORD fMode);
PXLUI_API LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                             DEVMODEW* pdmInput);
PXLUI_API BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter);
PXLUI_API int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, void* pvIn, ULONG cbOut, void* pvOut);
PXLUI_API LRESULT bmp_ControlPaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
PXLUI_API LRESULT uiWMPreviewCtlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
