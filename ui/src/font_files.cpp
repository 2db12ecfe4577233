#include "font_files.h"

#include "gdi/font_enum.h"
#include "model/font_list.h"
#include "model/font_substitution.h"
#include "model/printer_record.h"

void WriteInstalledFontList() {
  HWND desktop = GetDesktopWindow();
  HDC screen = GetDC(desktop);
  if (!screen) return;
  // A failure leaves the renderer without the list, which it handles.
  WriteFontListFile({EnumFontFamiliesW, screen});
  ReleaseDC(desktop, screen);
}

void SaveModelFontSubstitution(HANDLE printer, MODELDB* model) {
  if (!printer || !model) return;
  DWORD size = 0;
  BYTE* stored = nullptr;
  if (ReadPrinterDataBlob(printer, &size, BLOB_FONTSUBTABLE, 0, &stored, 0)) {
    FreePrinterDataBlob(stored);
    return;
  }
  // Without a table the printer simply substitutes nothing.
  if (FONTSUBTABLE* table = BuildFontSubstitutionTable(model)) {
    SaveFontSubstitutionTable(printer, 0, table);
    FreeFontSubstitutionTable(table);
  }
}
