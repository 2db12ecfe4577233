// The spooler's sheet calls turned into running property sheets: contexts,
// pages, compstui's reasons and the settings copied back or saved.

#include "sheets/sheet_session.h"

#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "controls/controls.h"
#include "kernel/global_memory.h"
#include "kernel/last_error.h"
#include "model/custom_forms.h"
#include "model/defaults.h"
#include "model/docmon_loader.h"
#include "model/model_query.h"
#include "model/option_lists.h"
#include "model/printer_record.h"
#include "ui/pxlui.h"
#include "ui_internal.h"
#include "watermarks/stamps.h"
#include "user_settings/user_settings.h"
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

constexpr ITEMID kCustomWidth = 1033, kCustomLength = 1038;
constexpr LONG kA4Width = 2100, kA4Length = 2970;  // 0.1 mm

// Custom size k takes the size of the spooler form of its name (0.001 mm
// there, 0.1 mm here), or A4 when there is no such form. A query that fails
// for another reason fails the whole.
bool ReadCustomSizes(HANDLE printer, MODELDB* model, PRINTERDATA* ppd) {
  for (int k = 1; k <= 5; ++k) {
    LPCWSTR name = GetCustomSizeName(model, k);
    LONG width = kA4Width, length = kA4Length;
    if (name != nullptr) {
      DWORD needed = 0;
      SetLastError(ERROR_SUCCESS);
      GetDriverForm(printer, name, 1, nullptr, 0, &needed, model);
      const DWORD error = GetLastError();
      if (needed > 0 && error == ERROR_INSUFFICIENT_BUFFER) {
        std::vector<BYTE> form(needed);
        if (!GetDriverForm(printer, name, 1, form.data(), needed, &needed, model)) return false;
        const auto* info = reinterpret_cast<const FORM_INFO_1W*>(form.data());
        width = info->Size.cx / 100;
        length = info->Size.cy / 100;
      } else if (error != ERROR_INVALID_FORM_NAME) {
        return false;
      }
    }
    if (!WriteNumber(static_cast<ITEMID>(kCustomWidth + k - 1), nullptr, ppd, width) ||
        !WriteNumber(static_cast<ITEMID>(kCustomLength + k - 1), nullptr, ppd, length))
      return false;
  }
  return true;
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

void SetPendingWarning(UISTATE* ui, int n, LPCWSTR text) {
  if (ui == nullptr || n < 0 || n > 1) return;
  if (ui->warnings[n] != nullptr) GlobalFree(ui->warnings[n]);
  ui->warnings[n] = nullptr;
  if (text == nullptr) return;
  size_t length = 0;
  while (text[length] != u'\0') ++length;
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GMEM_FIXED, (length + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return;
  std::memcpy(copy, text, (length + 1) * sizeof(WCHAR));
  ui->warnings[n] = copy;
}

void FreeSheetContext(SHEETCONTEXT* context) {
  if (context == nullptr) return;
  // The tables hear of the sheet's end while its model is still open.
  FreeSheetControls(context->controls);
  context->controls = nullptr;
  if (UISTATE* ui = context->ui) {
    if (ui->model != nullptr) ClosePrinterModelData(ui->model);
    if (ui->pages != nullptr) GlobalFree(ui->pages);
    SetPendingWarning(ui, 0, nullptr);
    SetPendingWarning(ui, 1, nullptr);
    FreeUserSettings(&ui->savedSettings);
    for (auto& table : ui->customSizeLines)
      for (LPWSTR& line : table) {
        if (line != nullptr) GlobalFree(line);
        line = nullptr;
      }
    FreeWatermarkState(ui->watermarks);
    ui->watermarks = nullptr;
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
  // The custom sizes as the spooler's forms of their names hold them now.
  if (ok) ok = LoadPrinterData(printer, context->ppd, model) && ReadCustomSizes(printer, model, context->ppd);
  DWORD monitorDefault = 0;
  if (ok) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE value{};
    if (GetItemDefault(model, 1025, &type, &size, &value) == DEFAULT_OK) {
      monitorDefault = static_cast<DWORD>(ReadValueAsInt(type, &value));
      FreeItemDefault(1025, value, type);
    }
  }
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
    // The document monitor's page only with its client and a model that asks for it.
    ui->monitorPage = monitorDefault != 0 && ProbeDocumentMonitor();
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
