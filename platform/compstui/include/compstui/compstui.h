// The common property-sheet UI: a driver's sheet function is called with
// the reasons of one sheet's life (INIT, GET_INFO_HEADER, SET_RESULT,
// DESTROY) and adds its pages through the sheet's function table.
#pragma once

#include "commctrl/prsht.h"
#include "win/base.h"

using PFNCOMPROPSHEET = LONG_PTR (*)(HANDLE hComPropSheet, UINT function, LPARAM lParam1,
                                     LPARAM lParam2);

struct PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
};
using PFNPROPSHEETUI = LONG (*)(PROPSHEETUI_INFO* info, LPARAM lParam);

struct PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPCWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  ULONG_PTR IconID;
};

struct SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
};

inline constexpr WORD PROPSHEETUI_REASON_INIT = 0;
inline constexpr WORD PROPSHEETUI_REASON_GET_INFO_HEADER = 1;
inline constexpr WORD PROPSHEETUI_REASON_DESTROY = 2;
inline constexpr WORD PROPSHEETUI_REASON_SET_RESULT = 3;

inline constexpr UINT CPSFUNC_ADD_HPROPSHEETPAGE = 0;
inline constexpr UINT CPSFUNC_SET_RESULT = 9;

inline constexpr LONG CPSUI_CANCEL = 0;
inline constexpr LONG CPSUI_OK = 1;

inline constexpr WORD PSUIHDRF_NOAPPLYNOW = 0x0002;
inline constexpr WORD PSUIHDRF_PROPTITLE = 0x0004;

// Errors (negative answers of CommonPropertySheetUIW).
inline constexpr LONG ERR_CPSUI_GETLASTERROR = -1;

// Runs the sheet; answers the sheet's outcome (> 0 OK, 0 Cancel) or a
// negative error. *pResult receives the result the driver last set.
LONG CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                            LPDWORD pResult);

namespace pxl::compstui {
// The page add after `skip` successful ones is refused, once.
void FailNextPageAdd(unsigned skip = 0);
void ClearFailures();
// Sheets running now.
int OpenSheets();
// Pages the sheet owned that were gone when it came to destroy them (a
// driver destroyed a page it had handed over), since the process started.
int PagesGoneBeforeDestroy();
}  // namespace pxl::compstui
