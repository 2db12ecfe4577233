// The spooler's sheet calls turned into running property sheets: contexts,
// pages, compstui's reasons and the settings copied back or saved.

#include "sheets/sheet_session.h"

#include <cstring>

#include "constraints/constraint_engine.h"
#include "controls/controls.h"
#include "kernel/global_memory.h"
#include "kernel/last_error.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "model/option_lists.h"
#include "model/printer_record.h"
#include "ui/pxlui.h"
#include "ui_internal.h"
#include "win/memory.h"
#include "win/sheet_headers.h"
#include "win/winspool.h"

namespace {

int g_sessions = 0;

// Working copies and snapshots hold the user's passwords: they are wiped
// before their memory goes back.
void Wipe(void* p, size_t n) {
  if (p == nullptr) return;
  volatile BYTE* b = static_cast<volatile BYTE*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = 0;
}

template <typename T>
T* NewZeroed() {
  return static_cast<T*>(GlobalAlloc(GPTR, sizeof(T)));
}

template <typename T>
void FreeWiped(T* p) {
  if (p == nullptr) return;
  Wipe(p, sizeof(T));
  GlobalFree(p);
}

void CopyName(WCHAR* to, LPCWSTR from) {
  size_t n = 0;
  while (from != nullptr && from[n] != u'\0' && n < 256) {
    to[n] = from[n];
    ++n;
  }
  to[n] = u'\0';
}

}  // namespace

SNAPSHOT* AllocSnapshot() {
  SNAPSHOT* s = NewZeroed<SNAPSHOT>();
  if (s == nullptr) return nullptr;
  s->pdm = &s->devmode;
  s->ppd = &s->printerData;
  return s;
}

BOOL CopyToSnapshot(DRVDEVMODE* pdmTo, PRINTERDATA* ppdTo, const DRVDEVMODE* pdmFrom,
                    const PRINTERDATA* ppdFrom) {
  if (pdmTo == nullptr || ppdTo == nullptr || pdmFrom == nullptr || ppdFrom == nullptr) return FALSE;
  std::memcpy(pdmTo, pdmFrom, sizeof(DRVDEVMODE));
  std::memcpy(ppdTo, ppdFrom, sizeof(PRINTERDATA));
  return TRUE;
}

void FreeSheetContext(SHEETCONTEXT* context) {
  if (context == nullptr) return;
  // The tables hear of the sheet's end while its model is still open.
  FreeSheetControls(context->controls);
  context->controls = nullptr;
  if (UISTATE* ui = context->ui) {
    if (ui->model != nullptr) ClosePrinterModelData(ui->model);
    if (ui->pages != nullptr) GlobalFree(ui->pages);
    FreeWiped(ui);
  }
  FreeWiped(context->pdm);
  FreeWiped(context->ppd);
  for (SNAPSHOT*& s : context->snapshots) {
    FreeWiped(s);
    s = nullptr;
  }
  FreeWiped(context);
}

SHEETCONTEXT* CreateSheetContext(HANDLE printer, const DEVMODEW* devmode) {
  auto* context = NewZeroed<SHEETCONTEXT>();
  if (context == nullptr) return nullptr;
  context->ui = NewZeroed<UISTATE>();
  context->pdm = NewZeroed<DRVDEVMODE>();
  context->ppd = NewZeroed<PRINTERDATA>();
  context->controls = CreateSheetControls();
  auto* info = static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, 2));
  MODELDB* model = OpenPrinterModelData(printer);
  bool ok = context->ui != nullptr && context->pdm != nullptr && context->ppd != nullptr &&
            context->controls != nullptr &&
            info != nullptr && model != nullptr;
  ok = ok && BuildDefaultSettings(model, context->pdm, context->ppd, info->pDriverName) &&
       LoadPrinterData(printer, context->ppd, model);
  if (ok && info->pDevMode != nullptr)
    ok = MergeDevmode(model, context->pdm, info->pDevMode, context->ppd, printer, MERGE_ALL);
  if (ok && devmode != nullptr)
    ok = MergeDevmode(model, context->pdm, devmode, context->ppd, printer, MERGE_ALL);
  if (ok) ok = RegisterModelForms(printer, model);
  for (int i = 0; ok && i < 3; ++i) {
    context->snapshots[i] = AllocSnapshot();
    ok = context->snapshots[i] != nullptr &&
         CopyToSnapshot(context->snapshots[i]->pdm, context->snapshots[i]->ppd, context->pdm,
                        context->ppd);
  }
  if (ok) {
    UISTATE* ui = context->ui;
    ui->printer = printer;
    ui->changesAllowed = TRUE;
    CopyName(ui->portName, info->pPortName);
    CopyName(context->printerName, info->pPrinterName);
  }
  if (model != nullptr) ClosePrinterModelData(model);
  if (info != nullptr) FreePrinterInfo(info);
  if (!ok) {
    FreeSheetContext(context);
    return nullptr;
  }
  return context;
}

BOOL SaveDeviceSettings(SHEETCONTEXT* context) {
  return context != nullptr && SavePrinterData(context->ui->printer, context->ppd);
}

void BeginSheetSession() {
  // The option lists of a sheet carry the engine's verdicts.
  RegisterConstraintEngine();
  if (g_sessions++ == 0) {
    // No other sheet of this process uses the lists an earlier one left.
    FreeAllOptionLists();
    ResetItemTable();
  }
}

void EndSheetSession() {
  if (g_sessions > 0 && --g_sessions == 0) FreeAllOptionLists();
}

int OpenSheetSessions() { return g_sessions; }

LONG CallCommonPropertySheetUI(HWND parent, PFNPROPSHEETUI sheet, LPARAM lParam, DWORD* result) {
  // The common property-sheet UI is linked into the library: no module is
  // looked up by name at run time.
  DWORD r = static_cast<DWORD>(CPSUI_CANCEL);
  LONG answer = CommonPropertySheetUIW(parent, sheet, lParam, &r);
  if (result != nullptr) *result = r;
  return answer < 0 ? -1 : answer;
}
