// Printer device contexts: the engine side of CreateDCW, the document and
// page calls, ResetDCW and DeleteDC, calling the driver in the engine's
// order.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dc_internal.h"
#include "driver_loader.h"
#include "gdi/dc.h"
#include "gdi/engine.h"
#include "gdi/engine_state.h"
#include "gdi/printer_port.h"
#include "handle_table.h"
#include "kernel/last_error.h"
#include "win/winreg.h"
#include "win/winspool.h"
#include "win/errors.h"
#include "win/winddiui.h"

namespace gdi {
namespace {

using detail::Driver;
using detail::Dc;
using detail::LockedSurface;
using detail::Pdev;

// The table that owns every printer Dc: Add takes ownership and hands back the HDC, Find returns a
// Dc pointer or null, and Remove gives ownership back to the caller.
auto& Dcs() { return detail::ApplicationTableOf<Dc>(); }


// Enables a PDEV for the settings: DrvEnablePDEV, DrvCompletePDEV,
// DrvEnableSurface. Everything made is undone on failure.
std::optional<Pdev> EnablePdev(Dc& dc, const DEVMODEW* pdm) {
  const Driver& drv = *dc.driver;
  // The PDEV is built in a local and returned by value only on success, so the caller's current
  // dc.pdev stays untouched; ResetDCW relies on that to keep the old PDEV if enabling a new one
  // fails.
  Pdev pdev;
  pdev.hdev = CreateDevice();
  // The driver takes non-const string pointers, so it gets copies and the Dc's own device and port
  // strings stay as they were.
  std::u16string device = dc.device;
  std::u16string log_address = dc.log_address;
  // Cleared so the failure path can tell whether the driver set an error itself; if it did not,
  // ERROR_INVALID_PARAMETER is reported instead.
  SetLastError(ERROR_SUCCESS);
  pdev.dhpdev = drv.Get<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
      const_cast<DEVMODEW*>(pdm), log_address.empty() ? nullptr : log_address.data(), HS_DDI_MAX,
      pdev.patterns, sizeof(GDIINFO), reinterpret_cast<ULONG*>(&pdev.gdiinfo), sizeof(DEVINFO),
      &pdev.devinfo, pdev.hdev, device.data(), dc.printer);
  // Only the device has been made at this point, so deleting it is the whole undo.
  if (pdev.dhpdev == nullptr) {
    DeleteDevice(pdev.hdev);
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  // The device learns its dhpdev before DrvCompletePDEV and DrvEnableSurface run.
  SetDevicePdev(pdev.hdev, pdev.dhpdev);
  // The engine's raster-operation fallbacks hand their results back here.
  SetDeviceCopyBits(pdev.hdev, drv.Get<PFN_DrvCopyBits>(INDEX_DrvCopyBits));
  drv.Get<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(pdev.dhpdev, pdev.hdev);
  pdev.hsurf = drv.Get<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(pdev.dhpdev);
  SurfaceRecord surface;
  // GetSurfaceRecord also rejects a handle the driver returned that the engine has no record of;
  // teardown then runs in reverse order, and the surface is disabled only if one was returned.
  if (pdev.hsurf == nullptr || !GetSurfaceRecord(pdev.hsurf, &surface)) {
    // A surface the engine did not make cannot be drawn on.
    if (pdev.hsurf != nullptr) drv.Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev.dhpdev);
    drv.Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev.dhpdev);
    DeleteDevice(pdev.hdev);
    SetLastError(ERROR_INVALID_HANDLE);
    return std::nullopt;
  }
  return pdev;
}

// Tears down in the reverse order of EnablePdev: surface, then PDEV, then device.
void DisablePdev(const Driver& drv, const Pdev& pdev) {
  drv.Get<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev.dhpdev);
  drv.Get<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev.dhpdev);
  DeleteDevice(pdev.hdev);
}

// Calls a document or page entry of the table with the locked surface; a
// driver without that entry succeeds, as the engine has nothing to ask.
template <typename Fn, typename... Args>
BOOL CallOnSurface(const Dc& dc, ULONG index, Args... args) {
  // The surface stays locked only for the driver call; LockedSurface unlocks it when it goes out
  // of scope.
  Fn fn = dc.driver->Get<Fn>(index);
  if (fn == nullptr) return TRUE;
  LockedSurface surface(dc.pdev);
  return fn(surface.get(), args...);
}

// A document event for the driver's user-interface library. The DC may
// be drawn on during it (a watermark at the page's end).
int Event(Dc& dc, HDC hdc, int event, ULONG cbIn = 0, void* in = nullptr) {
  // Returns the library's answer; no output buffer is ever passed.
  return dc.port->DocumentEvent(dc.printer, hdc, event, cbIn, in, 0, nullptr);
}

// The page's end: the library's event while the page is still open, then
// the driver's DrvSendPage and the spooler's page end.
BOOL SendPage(Dc& dc, HDC hdc) {
  // The event comes first so that drawing done during it still lands on the open page.
  Event(dc, hdc, DOCUMENTEVENT_ENDPAGE);
  // The page is marked closed before the driver and spooler calls, so a failure there still leaves
  // no page open.
  dc.page_open = false;
  BOOL sent = CallOnSurface<PFN_DrvSendPage>(dc, INDEX_DrvSendPage);
  BOOL ended = dc.port->EndPage(dc.printer);
  // Both calls always run; the page succeeds only if both do.
  return sent && ended;
}

int Fail(DWORD error) {
  SetLastError(error);
  return SP_ERROR;
}

// The PDEV is not disabled here; DeleteDC disables it first, and CreateDCW calls this only before
// its PDEV has been stored.
void ReleaseDc(std::unique_ptr<Dc> dc) {
  detail::ReleaseDrawState(dc->draw);
  if (dc->printer) dc->port->Close(dc->printer);
  detail::ReleaseDriver(dc->driver);
}

}  // namespace

namespace detail {
// Sets ERROR_INVALID_HANDLE on a miss, so callers can return at once without setting an error of
// their own.
Dc* FindDc(HDC hdc) {
  Dc* dc = Dcs().Find(hdc);
  if (dc == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

LockedSurface::LockedSurface(const Pdev& pdev) : so_(EngLockSurface(pdev.hsurf)) {}
LockedSurface::~LockedSurface() { EngUnlockSurface(so_); }
}  // namespace detail

// Unlike FindDc, a miss leaves the last error alone; the record is a copy of the Dc's fields at
// the time of the call.
bool GetDcRecord(HDC hdc, DcRecord* out) {
  Dc* dc = Dcs().Find(hdc);
  if (dc == nullptr || out == nullptr) return false;
  *out = DcRecord{dc->printer, dc->pdev.hdev,  dc->pdev.dhpdev, dc->pdev.hsurf,  dc->job,
                  dc->doc_started, dc->page_open, dc->pdev.gdiinfo, dc->pdev.devinfo};
  return true;
}

std::size_t LiveDcs() { return Dcs().size(); }
std::size_t LoadedDrivers() { return detail::DriverCount(); }

}  // namespace gdi

using gdi::detail::Dc;
using gdi::detail::FindDc;

// The first argument is ignored. Steps run in order: open the printer, pass the settings to the
// spooler, get the driver files, pick the port, load the driver, enable the PDEV, and only then
// add the DC to the table.
HDC CreateDCW(LPCWSTR, LPCWSTR pwszDevice, LPCWSTR pszPort, const DEVMODEW* pdm) {
  if (pwszDevice == nullptr || *pwszDevice == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto dc = std::make_unique<Dc>();
  dc->port = &gdi::CurrentPrinterPort();
  dc->device = pwszDevice;
  if (!dc->port->Open(pwszDevice, &dc->printer)) {
    dc->printer = nullptr;
    return nullptr;
  }
  // The spooler checks the DC's settings with the driver when a job starts.
  if (pdm != nullptr) dc->port->SetJobSettings(dc->printer, pdm);
  gdi::PrinterDriverFiles files;
  if (!dc->port->DriverFiles(dc->printer, &files)) {
    // ReleaseDc can change the last error, so it is saved and restored around the call.
    DWORD error = GetLastError();
    gdi::ReleaseDc(std::move(dc));
    SetLastError(error);
    return nullptr;
  }
  // A non-empty port argument wins; with a null or empty one, the port from the driver files is
  // used.
  dc->log_address = pszPort && *pszPort ? std::u16string(pszPort) : files.port;
  dc->driver = gdi::detail::AcquireDriver(files.driver_path);
  std::optional<gdi::detail::Pdev> pdev;
  // If the driver cannot be loaded, pdev stays empty and the failure keeps whatever error
  // AcquireDriver left.
  if (dc->driver != nullptr) pdev = gdi::EnablePdev(*dc, pdm);
  if (!pdev) {
    DWORD error = GetLastError();
    gdi::ReleaseDc(std::move(dc));
    SetLastError(error);
    return nullptr;
  }
  dc->pdev = *pdev;
  return gdi::Dcs().Add<HDC>(std::move(dc));
}

int EnumICMProfilesW(HDC hdc, ICMENUMPROCW proc, LPARAM data) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr || proc == nullptr) return -1;
  DWORD type = 0, needed = 0;
  WCHAR name[] = u"Color Profiles";
  // The first call passes no buffer and only asks for the size in bytes.
  GetPrinterDataW(dc->printer, name, &type, nullptr, 0, &needed);
  // Rejects data smaller than one WCHAR or larger than 64 KiB.
  if (needed < sizeof(WCHAR) || needed > 65536) return -1;
  // Two extra zero characters keep the list terminated even if the stored data lacks its final
  // nulls; for example, 10 bytes gives 5 + 2 = 7 elements.
  std::vector<WCHAR> list(needed / sizeof(WCHAR) + 2, u'\0');
  if (GetPrinterDataW(dc->printer, name, &type, reinterpret_cast<BYTE*>(list.data()), needed, &needed) !=
          ERROR_SUCCESS ||
      type != REG_MULTI_SZ)
    return -1;
  int answer = -1;
  // Walks the multi-string: each name is read up to its null, `at` moves past that null, and an
  // empty name ends the list.
  for (std::size_t at = 0; at < list.size() && list[at] != u'\0';) {
    std::u16string profile(list.data() + at);
    at += profile.size() + 1;
    // Each name goes to the callback; an answer of 0 stops the walk. The function returns the last
    // answer, or -1 if the list was empty.
    answer = proc(profile.data(), data);
    if (answer == 0) break;
  }
  return answer;
}

HDC ResetDCW(HDC hdc, const DEVMODEW* lpdm) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return nullptr;
  // Settings cannot change while a page is open.
  if (dc->page_open) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The new PDEV is enabled before anything is torn down, so any failure leaves the DC on its old
  // PDEV.
  std::optional<gdi::detail::Pdev> fresh = gdi::EnablePdev(*dc, lpdm);
  if (!fresh) return nullptr;
  // DrvResetPDEV is optional. If the driver has it and it fails, only the fresh PDEV is disabled,
  // and the driver's error is kept.
  if (auto reset = dc->driver->Get<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
      reset && !reset(dc->pdev.dhpdev, fresh->dhpdev)) {
    DWORD error = GetLastError();
    gdi::DisablePdev(*dc->driver, *fresh);
    SetLastError(error);
    return nullptr;
  }
  // The old PDEV is disabled only once the reset has succeeded.
  gdi::DisablePdev(*dc->driver, dc->pdev);
  gdi::detail::ReleaseDrawState(dc->draw);
  dc->pdev = *fresh;
  // The spooler's job settings change only when new settings were given. The same handle is
  // returned.
  if (lpdm != nullptr) dc->port->SetJobSettings(dc->printer, lpdm);
  return hdc;
}

BOOL DeleteDC(HDC hdc) {
  // Memory DCs are handled elsewhere; this path is for printer DCs only.
  if (gdi::detail::DeleteMemoryDc(hdc)) return TRUE;
  Dc* found = FindDc(hdc);
  if (found == nullptr) return FALSE;
  // An open document is aborted first, so the driver and spooler finish the job while the PDEV
  // still exists.
  if (found->doc_started) AbortDoc(hdc);
  // Sent while the handle is still in the table, so the library can still use the DC.
  gdi::Event(*found, hdc, DOCUMENTEVENT_DELETEDC);
  // Removing the DC hands ownership here; it is freed when ReleaseDc returns.
  std::unique_ptr<Dc> dc = gdi::Dcs().Remove(hdc);
  gdi::DisablePdev(*dc->driver, dc->pdev);
  gdi::ReleaseDc(std::move(dc));
  return TRUE;
}

int StartDocW(HDC hdc, const DOCINFOW* lpdi) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return SP_ERROR;
  // A second StartDoc on the same DC is refused.
  if (lpdi == nullptr || dc->doc_started) return gdi::Fail(ERROR_INVALID_PARAMETER);
  // The library may refuse the document before the spooler hears of it.
  const DOCINFOW* info = lpdi;
  // The library receives the address of a pointer to the DOCINFOW, with the size of that pointer.
  if (gdi::Event(*dc, hdc, DOCUMENTEVENT_STARTDOCPRE, sizeof info, &info) == DOCUMENTEVENT_FAILURE)
    return gdi::Fail(ERROR_CANCELLED);
  DWORD job = dc->port->StartDoc(dc->printer, *lpdi);
  // A job id of 0 means the spooler refused; its error is left as it stands.
  if (job == 0) return SP_ERROR;
  std::u16string name = lpdi->lpszDocName ? lpdi->lpszDocName : u"";
  if (!gdi::CallOnSurface<PFN_DrvStartDoc>(*dc, INDEX_DrvStartDoc,
                                            lpdi->lpszDocName ? name.data() : nullptr, job)) {
    DWORD error = GetLastError();
    // If the driver refuses the document, the spooler job it already opened is aborted.
    dc->port->Abort(dc->printer);
    return gdi::Fail(error);
  }
  // The DC is marked as in a document only after both the spooler and the driver have agreed.
  dc->job = job;
  dc->doc_started = true;
  gdi::Event(*dc, hdc, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job);
  return static_cast<int>(job);
}

int StartPage(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return SP_ERROR;
  if (!dc->doc_started) return gdi::Fail(ERROR_INVALID_PARAMETER);
  gdi::Event(*dc, hdc, DOCUMENTEVENT_STARTPAGE);
  // A second StartPage goes to the driver alone: the spooler's page is open.
  if (!dc->page_open && !dc->port->StartPage(dc->printer)) return SP_ERROR;
  // The page is marked open before the driver call, so EndPage can still close it even if
  // DrvStartPage fails.
  dc->page_open = true;
  return gdi::CallOnSurface<PFN_DrvStartPage>(*dc, INDEX_DrvStartPage) ? 1 : SP_ERROR;
}

int EndPage(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return SP_ERROR;
  if (!dc->page_open) return gdi::Fail(ERROR_INVALID_PARAMETER);
  return gdi::SendPage(*dc, hdc) ? 1 : SP_ERROR;
}

int EndDoc(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return SP_ERROR;
  if (!dc->doc_started) return gdi::Fail(ERROR_INVALID_PARAMETER);
  // A page left open is ended first, with its event, DrvSendPage and spooler page end.
  BOOL ok = dc->page_open ? gdi::SendPage(*dc, hdc) : TRUE;
  gdi::Event(*dc, hdc, DOCUMENTEVENT_ENDDOCPRE);
  // The driver's end call is written first so it runs even when sending the last page failed.
  ok = gdi::CallOnSurface<PFN_DrvEndDoc>(*dc, INDEX_DrvEndDoc, FLONG{0}) && ok;
  // The error is saved before the spooler calls can change it.
  DWORD error = GetLastError();
  // A job the driver could not finish is not printed.
  BOOL closed = ok ? dc->port->EndDoc(dc->printer) : dc->port->Abort(dc->printer);
  // The document state is cleared whether or not the job succeeded.
  dc->doc_started = false;
  dc->job = 0;
  gdi::detail::ReleaseDocumentFaces(*dc);
  // A failure reports the driver's error, or ERROR_WRITE_FAULT if none was set, and the post event
  // is skipped.
  if (!ok) return gdi::Fail(error ? error : ERROR_WRITE_FAULT);
  gdi::Event(*dc, hdc, DOCUMENTEVENT_ENDDOCPOST);
  return closed ? 1 : SP_ERROR;
}

int AbortDoc(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return SP_ERROR;
  if (!dc->doc_started) return gdi::Fail(ERROR_INVALID_PARAMETER);
  gdi::Event(*dc, hdc, DOCUMENTEVENT_ABORTDOC);
  // The open page is dropped without DrvSendPage or a spooler page end; the driver's answer to
  // ED_ABORTDOC is ignored.
  dc->page_open = false;
  gdi::CallOnSurface<PFN_DrvEndDoc>(*dc, INDEX_DrvEndDoc, ED_ABORTDOC);
  BOOL aborted = dc->port->Abort(dc->printer);
  dc->doc_started = false;
  dc->job = 0;
  gdi::detail::ReleaseDocumentFaces(*dc);
  return aborted ? 1 : SP_ERROR;
}

namespace {
// The stated screen every raster DC (window, screen and memory DCs)
// answers for: 96 dots an inch, 32 bits a pixel, no palette.
int ScreenCaps(int index) {
  constexpr int kRasterCaps = 0x0001 | 0x0008 | 0x0080 | 0x0200 | 0x0400 | 0x0800 | 0x2000;
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return int(DT_RASDISPLAY);
    // Converts pixels to millimetres at 25.4 mm an inch; for example, 1920 * 254 / (96 * 10) =
    // 508.
    case HORZSIZE: return gdi::kScreenWidth * 254 / (gdi::kScreenDpi * 10);
    case VERTSIZE: return gdi::kScreenHeight * 254 / (gdi::kScreenDpi * 10);
    case HORZRES: return gdi::kScreenWidth;
    case VERTRES: return gdi::kScreenHeight;
    case BITSPIXEL: return gdi::kScreenBitsPixel;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return kRasterCaps;
    case ASPECTX: case ASPECTY: return 36;
    // The diagonal of a 36 by 36 aspect, about 50.9, rounded to 51.
    case ASPECTXY: return 51;
    case LOGPIXELSX: case LOGPIXELSY: return gdi::kScreenDpi;
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 20;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    case DESKTOPHORZRES: return gdi::kScreenWidth;
    case DESKTOPVERTRES: return gdi::kScreenHeight;
    // Any index not listed answers 0.
    default: return 0;
  }
}
}  // namespace

int GetDeviceCaps(HDC hdc, int index) {
  // Window, screen and memory DCs are checked first; only printer DCs read the driver's GDIINFO.
  if (gdi::detail::FindRasterDc(hdc)) return ScreenCaps(index);
  Dc* dc = FindDc(hdc);
  // An unknown handle answers 0, and FindDc has set ERROR_INVALID_HANDLE.
  if (dc == nullptr) return 0;
  const GDIINFO& g = dc->pdev.gdiinfo;
  // Sizes come in millimetres, or as negative micrometres.
  auto millimetres = [](ULONG v) {
    LONG s = static_cast<LONG>(v);
    // A value that reads as -210000 (micrometres) gives 210 mm; a positive value is already in
    // millimetres and passes through unchanged.
    return s < 0 ? -s / 1000 : s;
  };
  switch (index) {
    case DRIVERVERSION: return static_cast<int>(g.ulVersion);
    case TECHNOLOGY: return static_cast<int>(g.ulTechnology);
    case HORZSIZE: return millimetres(g.ulHorzSize);
    case VERTSIZE: return millimetres(g.ulVertSize);
    case HORZRES: return static_cast<int>(g.ulHorzRes);
    case VERTRES: return static_cast<int>(g.ulVertRes);
    case BITSPIXEL: return static_cast<int>(g.cBitsPixel);
    case PLANES: return static_cast<int>(g.cPlanes);
    case NUMCOLORS: return static_cast<int>(g.ulNumColors);
    case ASPECTX: return static_cast<int>(g.ulAspectX);
    case ASPECTY: return static_cast<int>(g.ulAspectY);
    case ASPECTXY: return static_cast<int>(g.ulAspectXY);
    case LOGPIXELSX: return static_cast<int>(g.ulLogPixelsX);
    case LOGPIXELSY: return static_cast<int>(g.ulLogPixelsY);
    // The physical page values exist only for printer DCs; raster DCs answer 0 for them through
    // the default case.
    case PHYSICALWIDTH: return g.szlPhysSize.cx;
    case PHYSICALHEIGHT: return g.szlPhysSize.cy;
    case PHYSICALOFFSETX: return g.ptlPhysOffset.x;
    case PHYSICALOFFSETY: return g.ptlPhysOffset.y;
    default: return 0;
  }
}
