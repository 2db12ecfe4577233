/*
 * These helpers serve the pages that run their own procedures. They show help from the driver's
 * help file, show a captioned warning box and tell the sheet that settings changed. They also turn
 * item and model values into strings and LONGs, freeing what the model accessors hand back. The
 * help file path is looked up once and cached in the sheet's UI state. SheetPrinterName reads
 * level-2 printer info from the spooler and frees it before returning.
 */
#include "pages/own_dialogs.h"

#include "commctrl/prsht.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "pages/page_rules.h"
#include "sheets/sheet_session.h"
#include "user/resources.h"
#include "win/winspool.h"

namespace {
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT IDS_CAPTION = 265;
}  // namespace

BOOL ShowOwnHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const DWORD* pairs, DWORD topic) {
  SHEETCONTEXT* context = PageContext(window);
  if (context == nullptr) return FALSE;
  UISTATE* ui = context->ui;
  // helpLocated is set even when the lookup yields an empty path. A missing file is therefore not
  // searched for again, and every later call returns FALSE.
  if (!ui->helpLocated) {
    HelpFilePath(context->pdm, ui->helpFile);
    ui->helpLocated = TRUE;
  }
  if (ui->helpFile[0] == u'\0') return FALSE;
  const auto table = reinterpret_cast<ULONG_PTR>(pairs);
  switch (message) {
    case WM_NOTIFY:
    // Topic help comes from the sheet's Help or a help button, and the pairs table is not used.
    case WM_COMMAND: return WinHelpW(window, ui->helpFile, HELP_CONTEXT, topic);
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      if (info == nullptr) return FALSE;
      return WinHelpW(static_cast<HWND>(info->hItemHandle), ui->helpFile, HELP_WM_HELP, table);
    }
    case WM_CONTEXTMENU: return WinHelpW(reinterpret_cast<HWND>(wParam), ui->helpFile, HELP_CONTEXTMENU, table);
    default: return FALSE;
  }
}

void ShowOwnWarning(HWND window, const std::u16string& text) {
  const std::u16string caption = ResourceText(IDS_CAPTION);
  MessageBoxW(window, text.c_str(), caption.c_str(), MB_ICONWARNING);
}

void TellSheetChanged(HWND page) { SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0); }

std::u16string SettingText(ITEMID item, const DRVDEVMODE* pdm, const PRINTERDATA* ppd) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  if (GetItemValue(item, pdm, ppd, &type, &size, &v) != ITEM_OK || type != ITEMTYPE_WTEXT || v.psz == nullptr)
    return {};
  // The accessor's size stops at the field's end when the field holds no NUL.
  std::u16string text(v.psz, static_cast<size_t>(size > 0 ? size : 0) / sizeof(WCHAR));
  const size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

UINT NotifyCode(LPARAM lParam) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  return hdr != nullptr ? hdr->code : 0;
}

LONG SlotNumber(const ITEMVALUE& value, WORD type) {
  switch (type) {
    case MODELVAL_BOOL:
    case MODELVAL_U32: return static_cast<LONG>(value.dw);
    case MODELVAL_I32: return value.l;
    case MODELVAL_U16: return value.w;
    case MODELVAL_I16: return value.s;
    default: return 0;
  }
}

std::vector<MODELCHOICE> ModelChoices(MODELDB* model, ITEMID item) {
  std::vector<MODELCHOICE> choices;
  if (model == nullptr) return choices;
  // Options are numbered from 1 until the model has no more. Because the WORD counter stops when
  // it wraps to 0, at most 65535 options are read.
  for (WORD n = 1; n != 0; ++n) {
    LPWSTR text = nullptr;
    ITEMVALUE value{};
    WORD type = 0;
    int error = 0;
    if (!ReadFeatureOptionValue(model, item, n, &text, &value, &type, &error)) break;
    // A null option text becomes an empty string. The text and value are freed right after being
    // copied.
    choices.push_back({text != nullptr ? text : u"", SlotNumber(value, type)});
    FreeOptionPair(text, value, type);
  }
  return choices;
}

bool ModelDefaultNumber(MODELDB* model, ITEMID item, LONG* value) {
  ITEMVALUE v{};
  WORD type = 0;
  int error = 0;
  if (model == nullptr || !GetItemModelDefault(model, item, &v, &type, &error)) return false;
  // A text default is freed but reported as false, and *value is left untouched.
  const bool number = type != MODELVAL_TEXT;
  if (number) *value = SlotNumber(v, type);
  FreeItemModelDefault(v, type);
  return number;
}

bool SheetPrinterName(HWND window, std::u16string* name) {
  UISTATE* ui = PageUiState(window);
  auto* info = static_cast<PRINTER_INFO_2W*>(ui != nullptr ? GetPrinterInfo(ui->printer, 2) : nullptr);
  if (info == nullptr) return false;
  // A null or empty name also gives false, with *name left unchanged.
  const bool named = info->pPrinterName != nullptr && info->pPrinterName[0] != u'\0';
  if (named) *name = info->pPrinterName;
  FreePrinterInfo(info);
  return named;
}
