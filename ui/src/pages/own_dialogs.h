// What the pages and dialogs with procedures of their own (no control
// table) share: their help, their warning box, and the note to the sheet
// that a page changed the settings.
#pragma once

#include <string>
#include <vector>

#include "controls/controls.h"
#include "model/modeldb.h"

// Help of such a page or dialog: the topic (the sheet's Help or the help
// button, message WM_NOTIFY or WM_COMMAND), or a control's help from the
// {control id, help id} pairs ended by 0 (WM_HELP, WM_CONTEXTMENU). Nothing
// when the driver's help file cannot be found; 1 when help was shown.
BOOL ShowOwnHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const DWORD* pairs, DWORD topic);

// A warning captioned as every box of the sheet is (string 265).
void ShowOwnWarning(HWND window, const std::u16string& text);

// Tells the sheet that the page changed its settings (PSM_CHANGED).
void TellSheetChanged(HWND page);

// The text of a wide-text setting, never read past its field.
std::u16string SettingText(ITEMID item, const DRVDEVMODE* pdm, const PRINTERDATA* ppd);

// The notification code of a WM_NOTIFY, 0 without one.
UINT NotifyCode(LPARAM lParam);

// A number held in a value slot of the given type (bool, u16, i16, u32,
// i32; a text counts 0).
LONG SlotNumber(const ITEMVALUE& value, WORD type);

// The options of the model's feature of an item, in model order: each
// option's display text and value.
struct MODELCHOICE {
  std::u16string text;
  LONG value;
};
std::vector<MODELCHOICE> ModelChoices(MODELDB* model, ITEMID item);

// The model's default of a numeric item; false when the model has none.
bool ModelDefaultNumber(MODELDB* model, ITEMID item, LONG* value);

// The name of the sheet's printer, as the spooler gives it; false when it
// does not answer.
bool SheetPrinterName(HWND window, std::u16string* name);
