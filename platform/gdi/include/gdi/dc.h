// The device-context front end for printers: creating a printer DC loads
// and enables its driver, and the document and page calls reach the driver
// in the engine's order. Windows names and signatures.
#pragma once

#include <cstddef>

#include "win/ddi.h"
#include "win/wingdi.h"

// pwszDriver is ignored (printers are found by name); pwszDevice is the
// printer; pszPort, when given, is the logical address handed to the driver
// in place of the printer's port. The DEVMODE is passed to the driver as it
// stands.
HDC CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
// A new PDEV for the settings: enabled, handed the old one's state with
// DrvResetPDEV, then the old one is disabled. Refused while a page is open.
// The DC or NULL (the old PDEV stays on failure).
HDC ResetDCW(HDC hdc, const DEVMODEW* lpdm);
// Aborts a document still under way, disables the PDEV, and the driver
// itself when its last DC goes. Also ends a memory DC; a window's DC is
// given back with ReleaseDC instead.
BOOL DeleteDC(HDC hdc);

// Each answers a positive value, or SP_ERROR (StartDocW: the job id).
int StartDocW(HDC hdc, const DOCINFOW* lpdi);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
// Sends a page still open, then ends the document. A driver that fails the
// end aborts the spooler job: it is not printed.
int EndDoc(HDC hdc);
inline int EndDocW(HDC hdc) { return EndDoc(hdc); }
int AbortDoc(HDC hdc);

// The colour profiles of a printer DC's printer, in order: the files its
// printer-data value "Color Profiles" (a list of texts) names. The callback
// answers 0 to stop. Answers the callback's last answer, -1 when the DC is
// none of a printer or the printer has no profile.
using ICMENUMPROCW = int (*)(LPWSTR profile, LPARAM data);
int EnumICMProfilesW(HDC hdc, ICMENUMPROCW proc, LPARAM data);

// The capabilities the driver gave in its GDIINFO; 0 for an unknown index.
// A window, screen or memory DC answers for the stated screen (96 dpi,
// 32 bits a pixel; see gdi/screen.h).
int GetDeviceCaps(HDC hdc, int index);

namespace gdi {

// What a test sees of a printer DC.
struct DcRecord {
  HANDLE printer;
  HDEV hdev;
  DHPDEV dhpdev;
  HSURF hsurf;
  DWORD job;
  bool doc_started;
  bool page_open;
  GDIINFO gdiinfo;
  DEVINFO devinfo;
};
bool GetDcRecord(HDC hdc, DcRecord* out);

std::size_t LiveDcs();
// Driver libraries enabled and not yet disabled.
std::size_t LoadedDrivers();

}  // namespace gdi
