// The sheet's life: INIT (the driver adds its pages), GET_INFO_HEADER (the
// title), the modal property sheet, SET_RESULT when a page reports a
// result, DESTROY.

#include <vector>

#include "compstui/compstui.h"

namespace {

// One running sheet; its address is the hComPropSheet handle given to the driver, so it must stay
// alive across every call made through ComPropSheet. The info block is reused for each reason, and
// pages collects the accepted page handles.
struct Sheet {
  PFNPROPSHEETUI pfn = nullptr;
  LPARAM lParam = 0;
  PROPSHEETUI_INFO info{};
  std::vector<HPROPSHEETPAGE> pages;
};

// -1 means no failure is armed; n >= 0 means n more page adds succeed and the next one is refused.
int g_failAfter = -1;
int g_open = 0;
// Counts pages DestroyPropertySheetPage refused, read through PagesGoneBeforeDestroy.
int g_gone = 0;

// The pages handed over are the sheet's: it destroys them, once.
void DestroyPages(const Sheet& sheet) {
  // A page whose destroy fails is counted as already gone instead of stopping the loop.
  for (HPROPSHEETPAGE page : sheet.pages)
    if (!DestroyPropertySheetPage(page)) ++g_gone;
}

// The function table the driver calls; the handle is cast back to the Sheet that
// CommonPropertySheetUIW set up.
LONG_PTR ComPropSheet(HANDLE handle, UINT function, LPARAM lParam1, LPARAM lParam2) {
  auto* sheet = static_cast<Sheet*>(handle);
  if (sheet == nullptr) return 0;
  switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
      // A null page is refused without using up an armed failure.
      if (lParam1 == 0) return 0;
      // With FailNextPageAdd(1): the first add decrements 1 to 0 and is kept, the second is
      // refused and disarms, and later adds succeed.
      if (g_failAfter == 0) {
        g_failAfter = -1;
        return 0;
      }
      if (g_failAfter > 0) --g_failAfter;
      sheet->pages.push_back(reinterpret_cast<HPROPSHEETPAGE>(lParam1));
      return lParam1;
    }
    case CPSFUNC_SET_RESULT: {
      // The driver is called back at once with reason SET_RESULT; the reason stays set until the
      // next phase overwrites it.
      SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, reinterpret_cast<HANDLE>(lParam1), lParam2};
      sheet->info.Reason = PROPSHEETUI_REASON_SET_RESULT;
      return sheet->pfn(&sheet->info, reinterpret_cast<LPARAM>(&result));
    }
    default: return 0;
  }
}

}  // namespace

// Calls the driver with INIT, GET_INFO_HEADER, then runs the modal sheet over the collected pages,
// destroys them and calls DESTROY.
LONG CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                            LPDWORD pResult) {
  if (pfnPropSheetUI == nullptr) return ERR_CPSUI_GETLASTERROR;
  Sheet sheet;
  sheet.pfn = pfnPropSheetUI;
  sheet.lParam = lParam;
  sheet.info.cbSize = sizeof(PROPSHEETUI_INFO);
  sheet.info.Version = 0x0100;
  sheet.info.hComPropSheet = &sheet;
  sheet.info.pfnComPropSheet = ComPropSheet;
  sheet.info.lParamInit = lParam;
  // Starts as Cancel, so pResult reports Cancel unless the driver changes info.Result.
  sheet.info.Result = static_cast<ULONG_PTR>(CPSUI_CANCEL);
  sheet.info.Reason = PROPSHEETUI_REASON_INIT;
  ++g_open;
  // A failed INIT skips GET_INFO_HEADER and DESTROY; only the pages already added are destroyed.
  if (pfnPropSheetUI(&sheet.info, lParam) <= 0) {
    // The driver undoes its own start; the pages it added are not shown.
    DestroyPages(sheet);
    --g_open;
    return ERR_CPSUI_GETLASTERROR;
  }
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  header.hWndParent = hWndOwner;
  sheet.info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  // The answer is ignored; header fields the driver leaves alone stay zero.
  pfnPropSheetUI(&sheet.info, reinterpret_cast<LPARAM>(&header));

  // Without pages no sheet runs and outcome stays -1, so DESTROY gets 0 and the call answers an
  // error.
  INT_PTR outcome = -1;
  if (!sheet.pages.empty()) {
    PROPSHEETHEADERW psh{};
    psh.dwSize = sizeof psh;
    psh.dwFlags = (header.Flags & PSUIHDRF_NOAPPLYNOW) != 0 ? PSH_NOAPPLYNOW : 0;
    if ((header.Flags & PSUIHDRF_PROPTITLE) != 0) psh.dwFlags |= PSH_PROPTITLE;
    psh.hwndParent = hWndOwner;
    psh.hInstance = header.hInst;
    psh.pszCaption = header.pTitle;
    psh.nPages = static_cast<UINT>(sheet.pages.size());
    psh.phpage = sheet.pages.data();
    outcome = PropertySheetW(&psh);
  }
  // The sheet destroys the pages before telling the driver DESTROY.
  DestroyPages(sheet);
  sheet.info.Reason = PROPSHEETUI_REASON_DESTROY;
  // lParam is 1 only when the sheet ended positively, otherwise 0.
  pfnPropSheetUI(&sheet.info, outcome > 0 ? 1 : 0);
  --g_open;
  if (pResult != nullptr) *pResult = static_cast<DWORD>(sheet.info.Result);
  if (outcome < 0) return ERR_CPSUI_GETLASTERROR;
  return outcome > 0 ? CPSUI_OK : CPSUI_CANCEL;
}

namespace pxl::compstui {
void FailNextPageAdd(unsigned skip) { g_failAfter = static_cast<int>(skip); }
void ClearFailures() { g_failAfter = -1; }
int OpenSheets() { return g_open; }
int PagesGoneBeforeDestroy() { return g_gone; }
}  // namespace pxl::compstui
