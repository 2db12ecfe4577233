// Property sheets: pages made from dialog templates in a frame that sends
// them the PSN_ notifications as the user moves between them, applies or
// cancels. Modal sheets take their user from a script, as modal dialogs do.
#pragma once

#include <functional>

#include "user/winuser.h"

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND, UINT, PROPSHEETPAGEW*);

struct PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  LPCWSTR pszTemplate;
  HICON hIcon;
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;

struct PROPSHEETPAGE_HANDLE;
using HPROPSHEETPAGE = PROPSHEETPAGE_HANDLE*;

struct PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  HICON hIcon;
  LPCWSTR pszCaption;
  UINT nPages;
  UINT nStartPage;
  union {
    LPCPROPSHEETPAGEW ppsp;
    HPROPSHEETPAGE* phpage;
  };
  void* pfnCallback;
};
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;

struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
};

inline constexpr DWORD PSP_DEFAULT = 0x0000;
inline constexpr DWORD PSP_DLGINDIRECT = 0x0001;
inline constexpr DWORD PSP_USETITLE = 0x0008;
inline constexpr DWORD PSP_HASHELP = 0x0020;
inline constexpr DWORD PSP_USECALLBACK = 0x0080;
inline constexpr UINT PSPCB_ADDREF = 0;
inline constexpr UINT PSPCB_RELEASE = 1;
inline constexpr UINT PSPCB_CREATE = 2;

inline constexpr DWORD PSH_DEFAULT = 0x0000;
inline constexpr DWORD PSH_PROPTITLE = 0x0001;
inline constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
inline constexpr DWORD PSH_HASHELP = 0x0200;
inline constexpr DWORD PSH_MODELESS = 0x0400;

inline constexpr UINT PSN_FIRST = static_cast<UINT>(-200);
inline constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
inline constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
inline constexpr UINT PSN_APPLY = PSN_FIRST - 2;
inline constexpr UINT PSN_RESET = PSN_FIRST - 3;
inline constexpr UINT PSN_HELP = PSN_FIRST - 5;
inline constexpr LRESULT PSNRET_NOERROR = 0;
inline constexpr LRESULT PSNRET_INVALID = 1;
inline constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;

inline constexpr UINT PSM_SETCURSEL = WM_USER + 101;
inline constexpr UINT PSM_CHANGED = WM_USER + 104;
inline constexpr UINT PSM_UNCHANGED = WM_USER + 109;
inline constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
inline constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
inline constexpr int PSBTN_OK = 3;
inline constexpr int PSBTN_APPLYNOW = 4;
inline constexpr int PSBTN_CANCEL = 5;
inline constexpr int PSBTN_HELP = 6;

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page);
// 1 when the user pressed OK, 0 for Cancel, -1 when the sheet could not be
// made (no pages, a page that cannot be created).
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header);

namespace pxl::commctrl {

// The next modal PropertySheetW runs this script after its start page is
// active; a sheet the script leaves open (or one without a script) is
// cancelled.
void ScriptPropertySheet(std::function<void(HWND frame)> script);
// Forgets the scripts no sheet has taken yet.
void ClearPropertySheetScripts();
// The user's actions on a sheet's frame.
bool SelectPage(HWND frame, int index);
bool PressButton(HWND frame, int button);  // PSBTN_OK, PSBTN_APPLYNOW, PSBTN_CANCEL, PSBTN_HELP
// Pages that sent PSM_CHANGED (and not PSM_UNCHANGED since) of a live sheet.
std::vector<HWND> ChangedPages(HWND frame);
// The pages of a live sheet, and the index of the one shown (-1: none).
int PageCount(HWND frame);
int CurrentPageIndex(HWND frame);
// The window of page `index`: null until the page was first shown (a sheet
// makes a page when the user first turns to it).
HWND PageWindow(HWND frame, int index);
// Whether the sheet has ended (OK or Cancel went through), and its result
// then (1 OK, 0 Cancel); its windows stay until PropertySheetW returns.
bool SheetHasEnded(HWND frame, INT_PTR* result = nullptr);
std::size_t LivePageHandles();

}  // namespace pxl::commctrl
