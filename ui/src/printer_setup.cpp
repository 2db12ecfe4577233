// Setting a printer up: the printer event at its installation, the driver
// upgrade, the printer data brought to the current version, and the model's
// paper sizes registered as spooler forms.
#include <algorithm>
#include <cstring>
#include <memory>

#include "font_files.h"
#include "kernel/last_error.h"
#include "model/custom_forms.h"
#include "model/items.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "ui/pxlui.h"
#include "ui_internal.h"
#include "win/winspool.h"

namespace {

constexpr ITEMID kDataSize = 1048;
constexpr ITEMID kDataVersion = 1049;

bool ReadWord(ITEMID id, const PRINTERDATA* data, WORD* out) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  if (GetItemValue(id, nullptr, data, &type, &size, &value) != ITEM_OK) return false;
  *out = value.w;
  return true;
}

bool WriteWord(ITEMID id, PRINTERDATA* data, WORD v) {
  ITEMVALUE value = ItemWord(v);
  return SetItemValue(id, nullptr, data, ITEMTYPE_U16, 2, &value) == ITEM_OK;
}

// The bytes of the PRINTERDATA the spooler really holds (0 when none).
DWORD StoredBytes(HANDLE hPrinter) {
  DWORD size = 0;
  BYTE* blob = nullptr;
  if (!ReadPrinterDataBlob(hPrinter, &size, BLOB_PRINTERDATA, 0, &blob, 0)) return 0;
  std::memset(blob, 0, size);
  FreePrinterDataBlob(blob);
  return size;
}

bool FormExists(HANDLE hPrinter, LPCWSTR name, MODELDB* model, bool* failed) {
  DWORD needed = 0;
  if (GetDriverForm(hPrinter, name, 1, nullptr, 0, &needed, model)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_INSUFFICIENT_BUFFER) return true;
  *failed = error != ERROR_INVALID_FORM_NAME;
  return false;
}

}  // namespace

BOOL UpgradePrinterData(HANDLE hPrinter, MODELDB* model) {
  auto stored = std::make_unique<PRINTERDATA>();
  DWORD loaded = 0;
  if (LoadPrinterData(hPrinter, stored.get(), nullptr)) {
    loaded = std::min<DWORD>(StoredBytes(hPrinter), sizeof(PRINTERDATA));
  } else {
    if (!model || !LoadPrinterData(hPrinter, stored.get(), model)) return FALSE;
    loaded = sizeof(PRINTERDATA);
    // A new printer takes the model's font substitution table.
    SaveModelFontSubstitution(hPrinter, model);
  }
  WORD version = 0, size = 0;
  if (!ReadWord(kDataVersion, stored.get(), &version) || !ReadWord(kDataSize, stored.get(), &size)) return FALSE;
  if (version < PRINTERDATA_VERSION) {
    auto upgraded = std::make_unique<PRINTERDATA>();
    std::memset(upgraded.get(), 0, sizeof(PRINTERDATA));
    // The size field is the stored record's own claim: no more is copied
    // than the spooler really gave.
    const std::size_t copy = std::min<std::size_t>({size, loaded, sizeof(PRINTERDATA)});
    std::memcpy(upgraded.get(), stored.get(), copy);
    // The alternate password is kept in a value of its own, not in the
    // stored bytes; it stays what it was.
    std::memcpy(upgraded->szAltPassword, stored->szAltPassword, sizeof upgraded->szAltPassword);
    if (!WriteWord(kDataVersion, upgraded.get(), PRINTERDATA_VERSION) ||
        !WriteWord(kDataSize, upgraded.get(), PRINTERDATA_SIZE))
      return FALSE;
    std::memcpy(stored.get(), upgraded.get(), sizeof(PRINTERDATA));
  }
  return SavePrinterData(hPrinter, stored.get());
}

BOOL RegisterModelForms(HANDLE hPrinter, MODELDB* model) {
  if (!model) return FALSE;
  for (WORD n = 1;; ++n) {
    MODELREC* paper = nullptr;
    if (ReadModelRecordByIndex(FALSE, &model->named, &model->linked, MODELREC_PAPER, n, &paper) != MODEL_OK)
      return TRUE;  // the records ran out
    std::unique_ptr<MODELREC, void (*)(MODELREC*)> hold(paper, [](MODELREC* r) { FreeModelRecord(&r, -1); });
    const WORD value = paper->id;
    if (value < 256) continue;  // the Windows standard sizes
    FORM_INFO_1W form{};
    std::u16string name;
    const int custom = value - CUSTOM_SIZE_FIRST_PAPER + 1;
    if (custom >= 1 && custom <= CUSTOM_SIZE_COUNT) {
      const WCHAR* custom_name = GetCustomSizeName(model, custom);
      if (!custom_name) return FALSE;
      bool failed = false;
      if (FormExists(hPrinter, custom_name, model, &failed)) continue;  // the user's size stays
      if (failed) return FALSE;
      name = custom_name;
      const SIZEL start = InstalledCustomSize(custom);
      form.Size = SIZEL{start.cx * 100, start.cy * 100};
    } else {
      const WCHAR* text = GetModelRecordText(paper);
      const MODELPAIR* size = GetPaperRecordSize(paper);
      if (!text || !size) return FALSE;
      name = text;
      form.Size = SIZEL{size->a * 100, size->b * 100};
    }
    const MODELPAIR* margins = GetPaperRecordMargins(paper);
    if (margins) {
      form.ImageableArea = RECTL{margins[0].a * 100, margins[0].b * 100, form.Size.cx - margins[1].a * 100,
                                 form.Size.cy - margins[1].b * 100};
    } else {
      form.ImageableArea = RECTL{0, 0, form.Size.cx, form.Size.cy};
    }
    form.Flags = FORM_PRINTER;
    form.pName = name.data();
    if (!AddDriverForm(hPrinter, 1, &form, model) && GetLastError() != ERROR_FILE_EXISTS) return FALSE;
  }
}

BOOL DrvUpgradePrinter(DWORD Level, LPBYTE pDriverUpgradeInfo) {
  const auto* info = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(pDriverUpgradeInfo);
  if (Level != 1 || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  OpenedPrinter printer(info->pPrinterName, true);  // closed again at the end
  if (!printer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ModelForPrinter model(printer.get());
  if (!model) return FALSE;
  RegisterModelForms(printer.get(), model.get());
  return UpgradePrinterData(printer.get(), model.get());
}

BOOL DrvPrinterEvent(LPWSTR pPrinterName, int DriverEvent, DWORD, LPARAM) {
  if (DriverEvent != PRINTER_EVENT_INITIALIZE) return TRUE;
  OpenedPrinter printer(pPrinterName, true);
  if (!printer) return TRUE;
  ModelForPrinter model(printer.get());
  if (!model) return TRUE;
  UpgradePrinterData(printer.get(), model.get());
  RegisterModelForms(printer.get(), model.get());
  return TRUE;
}
