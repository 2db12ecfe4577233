// The sheet exports: the document and device property sheets as compstui
// runs them, and the calls that open them from an application or the
// printer folder.

#include <cstring>
#include <initializer_list>

#include "controls/controls.h"
#include "kernel/global_memory.h"
#include "kernel/last_error.h"
#include "model/conversions.h"
#include "model/items.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "pages/own_dialogs.h"
#include "pages/page_rules.h"
#include "sheets/sheet_session.h"
#include "ui/pxlui.h"
#include "ui_internal.h"
#include "win/memory.h"
#include "win/sheet_headers.h"
#include "win/winreg.h"
#include "win/winspool.h"

namespace {

// Bit masks matched against PAGEDESC::sheetMask; StartSheet passes one of them to pick the rows of
// kPages that make up the sheet.
constexpr WORD SHEET_DEVICE = 1;
constexpr WORD SHEET_DOCUMENT = 2;
constexpr UINT IDI_SHEET = 64082;
constexpr UINT IDS_SETTINGS_NOT_SAVED = 378;

// One page of either sheet: the dialog template's resource id, its dialog procedure, the page's
// index (8 marks the document monitor's page), a title id and the mask of the sheets it belongs
// to.
struct PAGEDESC {
  WORD templateId;
  DLGPROC procedure;
  WORD pageIndex;
  int titleId;
  WORD sheetMask;
};

// The pages in sheet order.
const PAGEDESC kPages[] = {
    {101, PaperPageProc, 0, -1, SHEET_DOCUMENT},          {12010, OutputPageProc, 2, -1, SHEET_DOCUMENT},
    {505, ImagePageProc, 1, -1, SHEET_DOCUMENT},          {33, WatermarkPageProc, 3, -1, SHEET_DOCUMENT},
    {502, TrueTypePageProc, 4, -1, SHEET_DOCUMENT},       {501, DeviceSetupPageProc, 6, -1, SHEET_DEVICE},
    {503, OptionsPageProc, 7, -1, SHEET_DEVICE},          {515, MonitorPageProc, 8, -1, SHEET_DOCUMENT},
    {520, UserSettingsPageProc, 9, -1, SHEET_DOCUMENT},   {12709, AboutPageProc, 25, -1, SHEET_DOCUMENT},
    {12709, AboutPageProc, 25, -1, SHEET_DEVICE},
};

// Returns 1 for every message, so at creation (with PSP_USECALLBACK set in StartSheet) the page is
// always let through.
UINT PageCallback(HWND, UINT, PROPSHEETPAGEW*) { return 1; }

// The check of the spooler's user-mode driver value, and its two warnings,
// only when the value can be set: without the model's string 3501 there is
// nothing to store, and the warnings could only repeat at every sheet.
void CheckUserModeDriver(HANDLE printer) {
  // The string is needed only to tell whether the model has one; it is freed at once, unread.
  WCHAR* text = GetModelStringForPrinter(printer);
  if (text == nullptr) return;
  FreeLocked(text);
  if (CheckUserModeDriverValue(printer, ResourceLibrary(), USERMODE_CHECK) != 0)
    EnsureUserModeDriverValue(printer, USERMODE_CHECK);
}

constexpr DWORD kStaplerBit = 1u << 4;
constexpr ITEMID kOutputBin = 265, kNoAccountId = 1066, kAccountId = 544;
constexpr LONG kStaplerBin = 27;

// What the device sheet corrects before any page shows: the stapler's bin
// without a stapler, the account id when the printer takes none.
void CorrectDeviceSettings(SHEETCONTEXT* c) {
  // Without the stapler bit (0x10) in dwOptions, a document set to output bin 27 is moved to bin
  // 1.
  if ((c->ppd->dwOptions & kStaplerBit) == 0 && ReadNumber(kOutputBin, c->pdm, c->ppd) == kStaplerBin)
    WriteNumber(kOutputBin, c->pdm, c->ppd, 1);
  // When item 1066 reads 1, the account id (544) is cleared to 0.
  if (ReadNumber(kNoAccountId, c->pdm, c->ppd) == 1) WriteNumber(kAccountId, c->pdm, c->ppd, 0);
  // DrvDevicePropertySheets calls this for every reason once UserData holds a context, so the
  // corrections and this flag are applied again each time.
  c->ui->deviceSheet = TRUE;
}

// Two passes over kPages with the same filter: the first counts, the second fills. For example,
// the device mask gives 3 pages; the document mask gives 8, or 7 when monitorPage is false. The
// caller frees the array with GlobalFree; null with count 0 when nothing matches or the allocation
// fails.
PROPSHEETPAGEW* BuildPropSheetPages(WORD mask, UINT* count, BOOL monitorPage) {
  *count = 0;
  UINT n = 0;
  for (const PAGEDESC& row : kPages)
    if ((row.sheetMask & mask) != 0 && (row.pageIndex != 8 || monitorPage)) ++n;
  if (n == 0) return nullptr;
  // GPTR zero-fills, so hInstance, lParam and pfnCallback stay zero until StartSheet sets them.
  auto* pages = static_cast<PROPSHEETPAGEW*>(GlobalAlloc(GPTR, sizeof(PROPSHEETPAGEW) * n));
  if (pages == nullptr) return nullptr;
  UINT i = 0;
  for (const PAGEDESC& row : kPages) {
    if ((row.sheetMask & mask) == 0 || (row.pageIndex == 8 && !monitorPage)) continue;
    PROPSHEETPAGEW& p = pages[i++];
    p.dwSize = sizeof(PROPSHEETPAGEW);
    p.dwFlags = PSP_HASHELP;
    // The template id is passed as an integer resource id in the pointer field, not as a name.
    p.pszTemplate = reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(row.templateId));
    p.pfnDlgProc = row.procedure;
  }
  *count = n;
  return pages;
}

// INIT of either sheet. Any failure undoes all of it: the pages made and
// added, the session, the context; the answer is then -1.
LONG StartSheet(PROPSHEETUI_INFO* info, SHEETCONTEXT* context, WORD mask, BOOL changesAllowed) {
  // The flags and the session are set up before anything can fail, so the failure path below can
  // always undo them in the same way.
  UISTATE* ui = context->ui;
  ui->deviceSheet = mask == SHEET_DEVICE;
  CheckUserModeDriver(ui->printer);
  BeginSheetSession();
  ui->started = TRUE;
  // The sheet's own model handle, kept for the sheet's life; FreeSheetContext closes it.
  ui->model = OpenPrinterModelData(ui->printer);
  ui->pfnComPropSheet = info->pfnComPropSheet;
  ui->hComPropSheet = info->hComPropSheet;
  ui->changesAllowed = changesAllowed;
  UINT count = 0;
  PROPSHEETPAGEW* pages = BuildPropSheetPages(mask, &count, ui->monitorPage);
  bool ok = pages != nullptr && ui->model != nullptr;
  if (ok) {
    // Room for every page; pageCount grows only for pages compstui accepted, so it counts the
    // handles the sheet really holds.
    ui->pages = static_cast<HPROPSHEETPAGE*>(GlobalAlloc(GPTR, sizeof(HPROPSHEETPAGE) * count));
    ok = ui->pages != nullptr;
  }
  for (UINT i = 0; ok && i < count; ++i) {
    pages[i].dwFlags |= PSP_USECALLBACK;
    pages[i].hInstance = ResourceLibrary();
    pages[i].lParam = reinterpret_cast<LPARAM>(context);
    pages[i].pfnCallback = PageCallback;
    HPROPSHEETPAGE page = CreatePropertySheetPageW(&pages[i]);
    // CPSFUNC_ADD_HPROPSHEETPAGE answers 0 when compstui does not take the page; a page that could
    // not be created counts as refused.
    LONG_PTR added = page != nullptr ? info->pfnComPropSheet(info->hComPropSheet,
                                                              CPSFUNC_ADD_HPROPSHEETPAGE,
                                                              reinterpret_cast<LPARAM>(page), 0)
                                     : 0;
    if (added == 0) {
      if (page != nullptr) DestroyPropertySheetPage(page);
      ok = false;
      break;
    }
    ui->pages[ui->pageCount++] = page;
  }
  // The PROPSHEETPAGEW templates are needed only by CreatePropertySheetPageW, so they are freed on
  // both paths.
  if (pages != nullptr) GlobalFree(pages);
  if (!ok) {
    // The pages compstui took are compstui's: it destroys them after a
    // failed start. Only a page it refused was destroyed here.
    EndSheetSession();
    ui->started = FALSE;
    FreeSheetContext(context);
    // Clearing UserData keeps a later DESTROY from freeing the context a second time.
    info->UserData = 0;
    return -1;
  }
  info->Result = 0;
  info->UserData = reinterpret_cast<ULONG_PTR>(context);
  return 1;
}

LONG InfoHeader(LPARAM lParam, LPWSTR title) {
  auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
  if (header == nullptr) return -1;
  // No Apply button; the title is read as a property title for the printer name in pTitle.
  header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
  header->pTitle = title;
  header->hInst = ResourceLibrary();
  header->IconID = IDI_SHEET;
  return 1;
}

// The session is ended only when StartSheet got that far, so Begin and End calls stay balanced.
LONG DestroySheet(PROPSHEETUI_INFO* info) {
  auto* context = reinterpret_cast<SHEETCONTEXT*>(info->UserData);
  if (context != nullptr) {
    if (context->ui->started) {
      EndSheetSession();
      context->ui->started = FALSE;
    }
    FreeSheetContext(context);
    info->UserData = 0;
  }
  return 1;
}

// Runs without a sheet. A zero fMode or a null pdmOut only asks for the buffer size. Otherwise the
// defaults are merged with pdmIn in a throwaway context, and the result is copied out when
// DM_UPDATE or DM_COPY asks for it.
LONG QueryDocumentProperties(DOCUMENTPROPERTYHEADER* header) {
  header->cbOut = DRVDEVMODE_SIZE;
  if (header->fMode == 0 || header->pdmOut == nullptr) return DRVDEVMODE_SIZE;
  SHEETCONTEXT* context = CreateSheetContext(header->hPrinter, header->pdmIn);
  if (context == nullptr) return -1;
  if ((header->fMode & (DM_UPDATE | DM_COPY)) != 0)
    std::memcpy(header->pdmOut, context->pdm, DRVDEVMODE_SIZE);
  // The user-mode driver check runs once per process here, not on every silent call.
  static bool checked = false;
  if (!checked) {
    checked = true;
    CheckUserModeDriver(header->hPrinter);
  }
  FreeSheetContext(context);
  return 1;
}

// A header is built on the stack; it lives across the whole modal sheet call.
LONG RunDocumentProperties(HWND window, HANDLE printer, LPWSTR device, DEVMODEW* out, DEVMODEW* in,
                           DWORD fMode) {
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = printer;
  header.pszPrinterName = device;
  header.pdmIn = in;
  header.pdmOut = out;
  header.fMode = fMode;
  // Without DM_IN_PROMPT no UI is shown; the query path answers directly.
  if ((fMode & DM_IN_PROMPT) == 0) return QueryDocumentProperties(&header);
  // Stays CPSUI_CANCEL if the sheet never sets a result.
  DWORD result = static_cast<DWORD>(CPSUI_CANCEL);
  if (CallCommonPropertySheetUI(window, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header),
                                &result) < 0)
    return -1;
  return static_cast<LONG>(result);
}

}  // namespace

LONG DrvDocumentPropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  // A null info means a direct call with the header in lParam; under compstui the header arrives
  // as lParamInit.
  auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info != nullptr ? info->lParamInit : lParam);
  if (header == nullptr) return -1;
  if (info == nullptr) return QueryDocumentProperties(header);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      SHEETCONTEXT* context = CreateSheetContext(header->hPrinter, header->pdmIn);
      if (context == nullptr) return -1;
      // A caller passing DM_NOPERMISSION gets a sheet whose changes are not allowed.
      return StartSheet(info, context, SHEET_DOCUMENT, (header->fMode & DM_NOPERMISSION) == 0);
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: return InfoHeader(lParam, header->pszPrinterName);
    case PROPSHEETUI_REASON_DESTROY: return DestroySheet(info);
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* set = reinterpret_cast<SETRESULT_INFO*>(lParam);
      auto* context = reinterpret_cast<SHEETCONTEXT*>(info->UserData);
      if (set == nullptr || context == nullptr) return -1;
      // The working DEVMODE is copied back only on OK and only when the caller asked for an
      // updated buffer; on cancel pdmOut is left untouched.
      if (set->Result == CPSUI_OK && (header->fMode & (DM_UPDATE | DM_COPY)) != 0) {
        if (header->pdmOut == nullptr) return -1;
        std::memcpy(header->pdmOut, context->pdm, DRVDEVMODE_SIZE);
      }
      // compstui's result is handed on, and CallCommonPropertySheetUI returns it.
      info->Result = static_cast<ULONG_PTR>(set->Result);
      return 1;
    }
    default: return -1;
  }
}

LONG DrvDevicePropertySheets(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (info == nullptr) return -1;
  auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
  if (header == nullptr) return -1;
  // After INIT, the corrections repeat on every reason before the reason itself is handled.
  if (auto* context = reinterpret_cast<SHEETCONTEXT*>(info->UserData)) CorrectDeviceSettings(context);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      SHEETCONTEXT* context = CreateSheetContext(header->hPrinter, nullptr);
      if (context == nullptr) return -1;
      CorrectDeviceSettings(context);
      return StartSheet(info, context, SHEET_DEVICE, (header->Flags & DPS_NOPERMISSION) == 0);
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* context = reinterpret_cast<SHEETCONTEXT*>(info->UserData);
      // The stored printer name is preferred once a context exists; before INIT only the header's
      // name is available.
      return InfoHeader(lParam, context != nullptr ? context->printerName : header->pszPrinterName);
    }
    case PROPSHEETUI_REASON_DESTROY: return DestroySheet(info);
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* set = reinterpret_cast<SETRESULT_INFO*>(lParam);
      auto* context = reinterpret_cast<SHEETCONTEXT*>(info->UserData);
      if (set == nullptr || context == nullptr) return -1;
      // The printer's settings are stored only when the user confirmed them
      // and may change them; a read-only sheet closes with OK and stores
      // nothing.
      if (set->Result == CPSUI_OK && context->ui->changesAllowed && !SaveDeviceSettings(context)) {
        // The printer keeps the settings it had; the sheet stays open.
        ShowOwnWarning(GetActiveWindow(), ResourceText(IDS_SETTINGS_NOT_SAVED));
        return -1;
      }
      info->Result = static_cast<ULONG_PTR>(set->Result);
      return 1;
    }
    default: return -1;
  }
}

// A positive sheet result becomes IDOK and 0 becomes IDCANCEL; negative errors pass through
// unchanged.
LONG DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                           DEVMODEW* pdmInput, DWORD fMode) {
  // The size question needs no sheet and no printer.
  if (fMode == 0 || pdmOutput == nullptr) return DRVDEVMODE_SIZE;
  LONG r = RunDocumentProperties(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput, fMode);
  if (r < 0) return r;
  return r > 0 ? IDOK : IDCANCEL;
}

// Always prompts with the advanced flag; the answer is 1 on OK and 0 on cancel or on any failure.
LONG DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                   DEVMODEW* pdmOutput, DEVMODEW* pdmInput) {
  if (pdmOutput == nullptr) return DRVDEVMODE_SIZE;
  return RunDocumentProperties(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput,
                               DM_ADVANCED | DM_IN_PROMPT | DM_OUT_BUFFER) > 0 ? 1 : 0;
}

BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header;
  header.hPrinter = hPrinter;
  // A test write of the Permission value decides whether the user may change the printer; when the
  // write fails, the sheet opens read-only.
  DWORD permission = 1;
  if (SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"Permission"), REG_DWORD,
                      reinterpret_cast<LPBYTE>(&permission), sizeof permission) != ERROR_SUCCESS)
    header.Flags |= DPS_NOPERMISSION;
  DWORD result = static_cast<DWORD>(CPSUI_CANCEL);
  if (CallCommonPropertySheetUI(hWnd, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header),
                                &result) < 0)
    return FALSE;
  // Any nonzero sheet result counts as success.
  return result != 0;
}
