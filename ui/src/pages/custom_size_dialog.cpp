// The custom size dialog of the printer sheet (template 514, opened by
// button 1065 of the device settings page): the printer's five custom paper
// sizes, each a width and a length and an optional user name, shown and
// typed in millimetres or inches. On OK the sizes become the spooler forms
// of their names and the user names are stored with the printer at once;
// sizes and unit also go into the sheet's working printer data.
//
// Sizes are kept in micrometres; the dialog shows tenths of a millimetre
// (one decimal) or hundredths of an inch (two decimals). Only an
// administrator may change them.
//
// The dialog has no control table: its state (the five sizes) lives with
// the dialog's window while it is open.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "kernel/code_page.h"
#include "kernel/last_error.h"
#include "model/conversions.h"
#include "model/custom_forms.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "pages/device_dialogs.h"
#include "pages/own_dialogs.h"
#include "pages/page_rules.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"
#include "win/winspool.h"

namespace {

constexpr int kMillimetres = 1611, kInches = 1612, kSizeList = 1286;
constexpr int kWidthLabel = 1275, kWidthEdit = 1010, kWidthSpin = 1029, kWidthUnit = 1278;
constexpr int kLengthLabel = 1276, kLengthEdit = 1011, kLengthSpin = 1030, kLengthUnit = 1279;
constexpr int kMinWidth = 1280, kMaxWidth = 1282, kMinLength = 1283, kMaxLength = 1284;
constexpr int kNameCheck = 1014, kNameLabel = 1274, kNameEdit = 1204;
constexpr int kDefaults = 1304, kCancel = 1305, kOk = 1306, kHelpButton = 1332;
// What only an administrator may use (the name's edit and label also follow
// the name's check box).
constexpr int kAdministered[] = {kWidthLabel, kWidthEdit, kWidthSpin, kLengthLabel, kLengthEdit,
                                 kLengthSpin, kNameCheck, kDefaults,  kOk};

constexpr UINT IDS_BELOW = 261, IDS_ABOVE = 262, IDS_RANGE_END = 263, IDS_RANGE = 281, IDS_WIDTH = 372,
               IDS_LENGTH = 373, IDS_POINT = 374, IDS_NOT_SAVED = 376, IDS_LENGTH_BELOW_WIDTH = 377,
               IDS_WIDTH_ABOVE_LENGTH = 379, IDS_MILLIMETRES = 12801, IDS_INCHES = 12802;

constexpr ITEMID kFirstWidth = 1033, kFirstLength = 1038, kFirstUserName = 1043, kFirstFineWidth = 1082,
                 kFirstFineLength = 1087, kUnitItem = 1092;

constexpr WORD UNIT_MILLIMETRES = 0, UNIT_INCHES = 1;
constexpr int kSizes = 5;
// The names: a form's at most 31 characters; a user name, as its field
// holds it, 14 characters that take at most 14 bytes in the ANSI code page.
constexpr size_t kFormNameChars = 31, kSizeNameChars = 32, kUserNameChars = 14;
constexpr int kUserNameBytes = 14;
constexpr int kEditChars = 10;
constexpr LONG kSpinHighest = 10000;
// A4 in 0.1 mm: a size whose form has gone.
constexpr LONG kA4Width = 2100, kA4Length = 2970;
// The largest size a form holds (0.1 mm in a u16), in micrometres.
constexpr LONG kLargestSize = 65535L * 100;

constexpr DWORD kHelpTopic = 17800;
constexpr DWORD kHelp[] = {1610, 27800, 1611, 27800, 1612, 27800, 1273, 27800, 1286, 27800, 1320, 27800,
                           1275, 27800, 1010, 27800, 1029, 27800, 1278, 27800, 1321, 27800, 1280, 27800,
                           1322, 27800, 1282, 27800, 1323, 27800, 1276, 27800, 1011, 27800, 1030, 27800,
                           1279, 27800, 1324, 27800, 1283, 27800, 1325, 27800, 1284, 27800, 1326, 27800,
                           1014, 27800, 1274, 27800, 1204, 27800, 1304, 9003,  1306, 9001,  1305, 9002,
                           1332, 9004,  0,    0};
constexpr INT kTabStops[] = {70, 120};

struct CUSTOMSIZE {
  std::u16string name;  // the display name, also the form's name
  std::u16string user;  // the user's name for it, empty: none
  // Limits in 0.1 mm.
  LONG minWidth = 1000, minLength = 1400, maxWidth = 3200, maxLength = 4826;
  LONG width = 0, length = 0;  // micrometres: the working size
};

struct CUSTOMSIZESTATE {
  CUSTOMSIZE sizes[kSizes];
  WORD unit = UNIT_MILLIMETRES;
  bool suppress = false;  // the next focus-loss check of the edits is skipped
  bool filling = false;   // the dialog is writing its own controls
};

CUSTOMSIZESTATE* State(HWND dialog) {
  return reinterpret_cast<CUSTOMSIZESTATE*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
}
void FreeState(HWND dialog) {
  delete State(dialog);
  SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
}

// ---- Units ---------------------------------------------------------------------

// A length in micrometres as the unit shows it: tenths of a millimetre or
// hundredths of an inch, rounded.
LONG Shown(LONG microns, WORD unit) {
  if (unit == UNIT_INCHES) return (microns + 127) / 254;
  return static_cast<LONG>(std::lround(static_cast<float>(microns) * 0.01f));
}
LONG ToMicrons(LONG shown, WORD unit) { return shown * (unit == UNIT_INCHES ? 254 : 100); }
// A limit (0.1 mm) as the unit shows it.
LONG ShownLimit(LONG tenths, WORD unit) { return unit == UNIT_INCHES ? (tenths * 100 + 127) / 254 : tenths; }
int Decimals(WORD unit) { return unit == UNIT_INCHES ? 2 : 1; }

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// A number in decimal; not std::to_string, whose helper template the
// library would otherwise export.
std::string Digits(LONG v) {
  char text[16] = {};
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(v));
  return text;
}

// "210.0" or "8.27".
std::u16string FormatShown(LONG value, WORD unit) {
  const LONG v = value < 0 ? 0 : value;
  if (unit == UNIT_INCHES) return Wide(Digits(v / 100) + "." + Digits(v % 100 / 10) + Digits(v % 10));
  return Wide(Digits(v / 10) + "." + Digits(v % 10));
}

std::u16string UnitText(WORD unit) {
  std::u16string text = ResourceText(unit == UNIT_INCHES ? IDS_INCHES : IDS_MILLIMETRES);
  if (text.empty()) text = unit == UNIT_INCHES ? u"inch" : u"mm";
  return text;
}

// Digits with at most one point and at most the unit's decimals after it;
// the value in the shown unit ("8.5" in inches is 850, an empty text 0).
bool ParseDecimal(const std::u16string& text, WORD unit, LONG* value) {
  const int decimals = Decimals(unit);
  long long whole = 0;
  int fraction = 0, after = -1;
  for (char16_t c : text) {
    if (c == u'.') {
      if (after >= 0) return false;
      after = 0;
    } else if (c >= u'0' && c <= u'9') {
      if (after >= 0) {
        if (++after > decimals) return false;
        fraction = fraction * 10 + (c - u'0');
      } else if (whole < 100000000) {
        whole = whole * 10 + (c - u'0');
      }
    } else {
      return false;
    }
  }
  for (int d = after < 0 ? 0 : after; d < decimals; ++d) fraction *= 10;
  long long scaled = whole;
  for (int d = 0; d < decimals; ++d) scaled *= 10;
  *value = static_cast<LONG>(std::min<long long>(scaled + fraction, 0x7FFFFFFF));
  return true;
}

// ---- Reading and writing the controls --------------------------------------------

std::u16string ControlText(HWND dialog, int id) {
  WCHAR text[64] = {};
  GetDlgItemTextW(dialog, id, text, 64);
  return text;
}

// Writes a control's text without the dialog taking it as the user's.
void SetText(HWND dialog, CUSTOMSIZESTATE* state, int id, const std::u16string& text) {
  const bool filling = state->filling;
  state->filling = true;
  SetDlgItemTextW(dialog, id, text.c_str());
  state->filling = filling;
}

int SelectedRow(HWND dialog) {
  const LRESULT row = SendDlgItemMessageW(dialog, kSizeList, LB_GETCURSEL, 0, 0);
  return row >= 0 && row < kSizes ? static_cast<int>(row) : 0;
}

CUSTOMSIZE& Selected(HWND dialog, CUSTOMSIZESTATE* state) { return state->sizes[SelectedRow(dialog)]; }

// " 210x 297 mm", or " 8.2x11.6 in": whole millimetres, or inches with their
// first decimal.
std::u16string Dimensions(const CUSTOMSIZE& size, WORD unit) {
  auto pad = [](LONG v, size_t width) {
    std::string s = Digits(v);
    return std::string(s.size() < width ? width - s.size() : 0, ' ') + s;
  };
  const LONG w = Shown(size.width, unit), l = Shown(size.length, unit);
  std::string text;
  if (unit == UNIT_INCHES) {
    text = pad(w / 100, 2) + "." + Digits(w % 100 / 10) + "x" + pad(l / 100, 2) + "." + Digits(l % 100 / 10);
  } else {
    text = pad(w / 10, 3) + "x" + pad(l / 10, 3);
  }
  // The unit's own leading blank stands for the blank before it.
  std::u16string name = UnitText(unit);
  const size_t first = name.find_first_not_of(u' ');
  return Wide(text) + u" " + (first == std::u16string::npos ? u"" : name.substr(first));
}

void FillList(HWND dialog, CUSTOMSIZESTATE* state, int row) {
  HWND list = GetDlgItem(dialog, kSizeList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const CUSTOMSIZE& size : state->sizes) {
    const std::u16string text = size.name + u"\t" + Dimensions(size, state->unit) + u"\t" + size.user;
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}
void RefreshList(HWND dialog, CUSTOMSIZESTATE* state) { FillList(dialog, state, SelectedRow(dialog)); }

void SetSpin(HWND dialog, int id, LONG shown) {
  SendDlgItemMessageW(dialog, id, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(std::clamp<LONG>(shown, 0, kSpinHighest)), 0));
}

// The two sides of a size as the dialog edits them: a width may not pass
// the length, a length not fall below the width.
struct SIDE {
  bool width;
  int edit;
  int spin;
  UINT crossed;  // the message of a side that passes the other
};
constexpr SIDE kWidthSide{true, kWidthEdit, kWidthSpin, IDS_WIDTH_ABOVE_LENGTH};
constexpr SIDE kLengthSide{false, kLengthEdit, kLengthSpin, IDS_LENGTH_BELOW_WIDTH};

LONG& Microns(CUSTOMSIZE& size, const SIDE& side) { return side.width ? size.width : size.length; }
LONG Lowest(const CUSTOMSIZE& size, const SIDE& side) { return side.width ? size.minWidth : size.minLength; }
LONG Highest(const CUSTOMSIZE& size, const SIDE& side) { return side.width ? size.maxWidth : size.maxLength; }
// Whether a value for this side passes the other side of the size.
bool Passes(const CUSTOMSIZE& size, const SIDE& side, LONG microns) {
  return side.width ? microns > size.length : microns < size.width;
}

void ShowSide(HWND dialog, CUSTOMSIZESTATE* state, const SIDE& side) {
  const LONG shown = Shown(Microns(Selected(dialog, state), side), state->unit);
  SetText(dialog, state, side.edit, FormatShown(shown, state->unit));
  SetSpin(dialog, side.spin, shown);
}

void ShowUnit(HWND dialog, CUSTOMSIZESTATE* state) {
  CheckRadioButton(dialog, kMillimetres, kInches, state->unit == UNIT_INCHES ? kInches : kMillimetres);
  const std::u16string unit = UnitText(state->unit);
  SetText(dialog, state, kWidthUnit, unit);
  SetText(dialog, state, kLengthUnit, unit);
  const CUSTOMSIZE& size = Selected(dialog, state);
  const struct {
    int id;
    LONG limit;
  } limits[] = {{kMinWidth, size.minWidth}, {kMaxWidth, size.maxWidth}, {kMinLength, size.minLength},
                {kMaxLength, size.maxLength}};
  for (const auto& l : limits) SetText(dialog, state, l.id, FormatShown(ShownLimit(l.limit, state->unit), state->unit));
}

// The name's check box, edit and label as the selected size's user name
// has them.
void ShowName(HWND dialog, CUSTOMSIZESTATE* state) {
  const CUSTOMSIZE& size = Selected(dialog, state);
  const bool named = !size.user.empty();
  const bool usable = named && IsUserAdministrator();
  CheckDlgButton(dialog, kNameCheck, named ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dialog, kNameEdit), usable ? TRUE : FALSE);
  EnableWindow(GetDlgItem(dialog, kNameLabel), usable ? TRUE : FALSE);
  SetText(dialog, state, kNameEdit, size.user);
}

void ShowSelected(HWND dialog, CUSTOMSIZESTATE* state) {
  ShowSide(dialog, state, kWidthSide);
  ShowSide(dialog, state, kLengthSide);
  ShowUnit(dialog, state);
  ShowName(dialog, state);
}

// ---- Checks -------------------------------------------------------------------------

// "The width must be at least 100.0 and at most 320.0 ...": the limits in
// the unit shown.
void ShowSizeRangeMessage(HWND dialog, WORD unit, bool width, LONG low, LONG high) {
  const LONG shownLow = ShownLimit(low, unit), shownHigh = ShownLimit(high, unit);
  auto whole = [&](LONG v) { return Wide(Digits(unit == UNIT_INCHES ? v / 100 : v / 10)); };
  auto digits = [&](LONG v) {
    return Wide(unit == UNIT_INCHES ? Digits(v % 100 / 10) + Digits(v % 10) : Digits(v % 10));
  };
  const std::u16string point = ResourceText(IDS_POINT);
  const std::u16string text = ResourceText(IDS_RANGE) + ResourceText(width ? IDS_WIDTH : IDS_LENGTH) +
                              ResourceText(IDS_BELOW) + u" " + whole(shownLow) + point + digits(shownLow) + u" " +
                              ResourceText(IDS_ABOVE) + u" " + whole(shownHigh) + point + digits(shownHigh) + u" " +
                              ResourceText(IDS_RANGE_END);
  ShowOwnWarning(dialog, text);
}

// After a message the edit shows the stored value again and has the focus;
// the focus it takes from the other edit is no reason to check that one.
void RestoreEdit(HWND dialog, CUSTOMSIZESTATE* state, const SIDE& side) {
  ShowSide(dialog, state, side);
  state->suppress = true;
  SetFocus(GetDlgItem(dialog, side.edit));
}

enum class Check { kLoud, kSilent };

// An edit's value taken into the selected size when it is within the
// side's limits and does not pass the other side; otherwise (loudly) the
// user is told and the edit restored. True when the value was taken.
bool ReadSizeEdit(HWND dialog, CUSTOMSIZESTATE* state, const SIDE& side, Check check) {
  CUSTOMSIZE& size = Selected(dialog, state);
  LONG value = 0;
  const bool parsed = ParseDecimal(ControlText(dialog, side.edit), state->unit, &value);
  const bool loud = check == Check::kLoud;
  const LONG low = Lowest(size, side), high = Highest(size, side);
  if (!parsed || value < ShownLimit(low, state->unit) || value > ShownLimit(high, state->unit)) {
    if (loud) {
      ShowSizeRangeMessage(dialog, state->unit, side.width, low, high);
      RestoreEdit(dialog, state, side);
    }
    return false;
  }
  if (Passes(size, side, ToMicrons(value, state->unit))) {
    if (loud) {
      ShowOwnWarning(dialog, ResourceText(side.crossed));
      RestoreEdit(dialog, state, side);
    }
    return false;
  }
  Microns(size, side) = ToMicrons(value, state->unit);
  SetSpin(dialog, side.spin, value);
  if (loud) {
    ShowSide(dialog, state, side);
    RefreshList(dialog, state);
  }
  return true;
}

// A shown value one step outside a shown limit (what converting between
// the units can leave) becomes that limit.
void HoldToLimits(CUSTOMSIZE* size, WORD unit) {
  auto hold = [unit](LONG* microns, LONG low, LONG high) {
    const LONG shown = Shown(*microns, unit), shownLow = ShownLimit(low, unit), shownHigh = ShownLimit(high, unit);
    if (shown == shownLow - 1) *microns = ToMicrons(shownLow, unit);
    if (shown == shownHigh + 1) *microns = ToMicrons(shownHigh, unit);
  };
  hold(&size->width, size->minWidth, size->maxWidth);
  hold(&size->length, size->minLength, size->maxLength);
}

// An up-down's step: the edit's value moves by the step, within the limits
// and never past the other side of the size.
void StepSize(HWND dialog, CUSTOMSIZESTATE* state, const SIDE& side, LONG position) {
  SetFocus(GetDlgItem(dialog, side.edit));
  CUSTOMSIZE& size = Selected(dialog, state);
  LONG typed = 0;
  const LONG low = Lowest(size, side), high = Highest(size, side);
  if (!ParseDecimal(ControlText(dialog, side.edit), state->unit, &typed)) {
    ShowSizeRangeMessage(dialog, state->unit, side.width, low, high);
    RestoreEdit(dialog, state, side);
    return;
  }
  const LONG stored = Shown(Microns(size, side), state->unit);
  const LONG next = std::clamp(typed + (position - stored), ShownLimit(low, state->unit), ShownLimit(high, state->unit));
  LONG microns = ToMicrons(next, state->unit);
  const bool crossed = Passes(size, side, microns);
  // Up to the other side and no further.
  if (crossed) microns = side.width ? size.length : size.width;
  Microns(size, side) = microns;
  ShowSide(dialog, state, side);
  if (crossed) ShowOwnWarning(dialog, ResourceText(side.crossed));
}

// ---- Loading, defaults and storing ---------------------------------------------------

// The size of the spooler form of that name (micrometres, each side within
// what a form holds); false when there is no such form.
bool FormSize(HANDLE printer, MODELDB* model, const std::u16string& name, LONG* width, LONG* length) {
  DWORD needed = 0;
  GetDriverForm(printer, name.c_str(), 1, nullptr, 0, &needed, model);
  if (needed < sizeof(FORM_INFO_1W)) return false;
  std::vector<BYTE> form(needed);
  if (!GetDriverForm(printer, name.c_str(), 1, form.data(), needed, &needed, model)) return false;
  const auto* info = reinterpret_cast<const FORM_INFO_1W*>(form.data());
  *width = std::clamp<LONG>(info->Size.cx, 0, kLargestSize);
  *length = std::clamp<LONG>(info->Size.cy, 0, kLargestSize);
  return true;
}

std::u16string SizeName(MODELDB* model, int n) {
  LPCWSTR name = GetCustomSizeName(model, n);
  std::u16string text = name != nullptr ? name : u"";
  if (text.size() > kSizeNameChars) text.resize(kSizeNameChars);
  return text;
}

std::u16string Bounded(std::u16string text, size_t chars) {
  if (text.size() > chars) text.resize(chars);
  return text;
}

std::unique_ptr<CUSTOMSIZESTATE> LoadCustomSizes(HWND dialog) {
  SHEETCONTEXT* context = PageContext(dialog);
  MODELDB* model = PageModel(dialog);
  auto state = std::make_unique<CUSTOMSIZESTATE>();
  for (int n = 1; n <= kSizes; ++n) {
    CUSTOMSIZE& size = state->sizes[n - 1];
    size.name = SizeName(model, n);
    if (!FormSize(context->ui->printer, model, size.name, &size.width, &size.length)) {
      size.width = kA4Width * 100;
      size.length = kA4Length * 100;
    }
    const ITEMID item = static_cast<ITEMID>(kFirstUserName + n - 1);
    size.user = Bounded(SettingText(item, context->pdm, context->ppd), kUserNameChars);
  }
  state->unit = ReadNumber(kUnitItem, context->pdm, context->ppd) == UNIT_INCHES ? UNIT_INCHES : UNIT_MILLIMETRES;
  return state;
}

void ResetCustomSizes(HWND dialog, CUSTOMSIZESTATE* state) {
  MODELDB* model = PageModel(dialog);
  for (int n = 1; n <= kSizes; ++n) {
    CUSTOMSIZE& size = state->sizes[n - 1];
    size.name = SizeName(model, n);
    const SIZEL start = DefaultCustomSize(model, n);
    size.width = 100 * start.cx;
    size.length = 100 * start.cy;
    size.user = Bounded(size.name, kUserNameChars);
  }
  state->unit = UNIT_MILLIMETRES;
  FillList(dialog, state, SelectedRow(dialog));
  ShowSelected(dialog, state);
}

// Micrometres as a form holds them: whole tenths of a millimetre.
LONG FormMicrons(LONG microns) { return microns / 100 * 100; }

bool StoreCustomForms(HANDLE printer, MODELDB* model, const CUSTOMSIZESTATE* state) {
  for (const CUSTOMSIZE& size : state->sizes) {
    std::u16string name = Bounded(size.name, kFormNameChars);
    FORM_INFO_1W form{};
    form.pName = name.data();
    form.Size = SIZEL{FormMicrons(size.width), FormMicrons(size.length)};
    form.ImageableArea = RECTL{0, 0, form.Size.cx, form.Size.cy};
    if (SetDriverForm(printer, name.c_str(), 1, &form, model)) continue;
    // A size whose form has gone from the spooler gets its form again.
    if (GetLastError() != ERROR_INVALID_FORM_NAME || !AddDriverForm(printer, 1, &form, model)) return false;
  }
  return true;
}

bool WriteUserNames(PRINTERDATA* ppd, const CUSTOMSIZESTATE* state) {
  for (int n = 0; n < kSizes; ++n) {
    const ITEMVALUE v = ItemText(state->sizes[n].user.c_str());
    if (!SetItemValueChecked(static_cast<ITEMID>(kFirstUserName + n), nullptr, ppd, -1, ITEMTYPE_WTEXT, &v))
      return false;
  }
  return true;
}

bool StoreCustomNames(HANDLE printer, MODELDB* model, const CUSTOMSIZESTATE* state) {
  PRINTERDATA stored{};
  return LoadPrinterData(printer, &stored, model) && WriteUserNames(&stored, state) &&
         SavePrinterData(printer, &stored);
}

// The sizes, their names and the unit into the sheet's working printer
// data: sizes in micrometres, and as the forms hold them in 0.1 mm.
void WriteWorkingSizes(HWND dialog, const CUSTOMSIZESTATE* state) {
  SHEETCONTEXT* context = PageContext(dialog);
  WriteUserNames(context->ppd, state);
  for (int n = 0; n < kSizes; ++n) {
    const CUSTOMSIZE& size = state->sizes[n];
    WriteNumber(static_cast<ITEMID>(kFirstFineWidth + n), context->pdm, context->ppd, size.width);
    WriteNumber(static_cast<ITEMID>(kFirstFineLength + n), context->pdm, context->ppd, size.length);
    WriteNumber(static_cast<ITEMID>(kFirstWidth + n), context->pdm, context->ppd, size.width / 100);
    WriteNumber(static_cast<ITEMID>(kFirstLength + n), context->pdm, context->ppd, size.length / 100);
  }
  WriteNumber(kUnitItem, context->pdm, context->ppd, state->unit);
}

// OK: the edits' values checked, the forms and names stored with the
// printer, then the working settings. A store that fails keeps the dialog
// open with its warning, so nothing the user typed is lost.
void Confirm(HWND dialog, CUSTOMSIZESTATE* state) {
  if (!ReadSizeEdit(dialog, state, kWidthSide, Check::kLoud) || !ReadSizeEdit(dialog, state, kLengthSide, Check::kLoud))
    return;
  if (state->unit == UNIT_INCHES) HoldToLimits(&Selected(dialog, state), UNIT_MILLIMETRES);
  MODELDB* model = PageModel(dialog);
  std::u16string name;
  bool stored = SheetPrinterName(dialog, &name);
  if (stored) {
    OpenedPrinter printer(name.data(), true);
    stored = printer && StoreCustomForms(printer.get(), model, state) && StoreCustomNames(printer.get(), model, state);
  }
  if (!stored) {
    ShowOwnWarning(dialog, ResourceText(IDS_NOT_SAVED));
    return;
  }
  WriteWorkingSizes(dialog, state);
  FreeState(dialog);
  EndDialog(dialog, kOk);
}

// ---- Messages ---------------------------------------------------------------------------

void Start(HWND dialog) {
  std::unique_ptr<CUSTOMSIZESTATE> owned = LoadCustomSizes(dialog);
  CUSTOMSIZESTATE* state = owned.release();
  SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  SendDlgItemMessageW(dialog, kSizeList, LB_SETTABSTOPS, sizeof kTabStops / sizeof kTabStops[0],
                      reinterpret_cast<LPARAM>(kTabStops));
  SendDlgItemMessageW(dialog, kNameEdit, EM_LIMITTEXT, kUserNameChars, 0);
  SendDlgItemMessageW(dialog, kWidthEdit, EM_LIMITTEXT, kEditChars, 0);
  SendDlgItemMessageW(dialog, kLengthEdit, EM_LIMITTEXT, kEditChars, 0);
  for (int spin : {kWidthSpin, kLengthSpin})
    SendDlgItemMessageW(dialog, spin, UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(kSpinHighest), 0));
  const BOOL administrator = IsUserAdministrator();
  for (int id : kAdministered) EnableWindow(GetDlgItem(dialog, id), administrator);
  FillList(dialog, state, 0);
  ShowSelected(dialog, state);
}

// The focus leaves an edit for OK or Cancel: the button checks (or drops)
// what was typed itself.
bool LeavingForButton(HWND dialog) {
  HWND to = GetFocus();
  return to != nullptr && (to == GetDlgItem(dialog, kOk) || to == GetDlgItem(dialog, kCancel));
}

void EditCommand(HWND dialog, CUSTOMSIZESTATE* state, int id, WORD code) {
  if (state->filling) return;
  if (id == kLengthEdit) {
    // The length edit's news first take over whatever both edits hold that
    // is right.
    ReadSizeEdit(dialog, state, kWidthSide, Check::kSilent);
    ReadSizeEdit(dialog, state, kLengthSide, Check::kSilent);
  }
  if (code != EN_KILLFOCUS) return;
  if (state->suppress) {
    state->suppress = false;
    return;
  }
  if (LeavingForButton(dialog)) return;
  ReadSizeEdit(dialog, state, id == kWidthEdit ? kWidthSide : kLengthSide, Check::kLoud);
}

void NameCommand(HWND dialog, CUSTOMSIZESTATE* state, int id, WORD code) {
  CUSTOMSIZE& size = Selected(dialog, state);
  if (id == kNameEdit && code == EN_CHANGE && !state->filling && IsWindowEnabled(GetDlgItem(dialog, kNameEdit))) {
    const std::u16string text = Bounded(ControlText(dialog, kNameEdit), 31);
    if (WideToMultiByteCount(CP_ACP, text.c_str(), nullptr, 0) > kUserNameBytes || text.size() > kUserNameChars) {
      ShowName(dialog, state);
    } else {
      size.user = text;
    }
    RefreshList(dialog, state);
  }
  if (id == kNameCheck && code == BN_CLICKED) {
    const bool named = IsDlgButtonChecked(dialog, kNameCheck) == BST_CHECKED;
    if (!named) size.user.clear();
    EnableWindow(GetDlgItem(dialog, kNameEdit), named ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, kNameLabel), named ? TRUE : FALSE);
    SetText(dialog, state, kNameEdit, size.user);
    RefreshList(dialog, state);
  }
}

void Command(HWND dialog, int id, WORD code) {
  CUSTOMSIZESTATE* state = State(dialog);
  if (id == kCancel || id == IDCANCEL) {
    FreeState(dialog);
    EndDialog(dialog, id);
    return;
  }
  if (id == kHelpButton) {
    ShowOwnHelp(dialog, WM_COMMAND, 0, 0, kHelp, kHelpTopic);
    return;
  }
  if (state == nullptr) return;
  switch (id) {
    case kWidthEdit:
    case kLengthEdit: EditCommand(dialog, state, id, code); return;
    case kNameEdit:
    case kNameCheck: NameCommand(dialog, state, id, code); return;
    case kSizeList:
      if (code == LBN_SELCHANGE) ShowSelected(dialog, state);
      return;
    case kMillimetres:
    case kInches:
      if (code != BN_CLICKED) return;
      state->unit = id == kInches ? UNIT_INCHES : UNIT_MILLIMETRES;
      HoldToLimits(&Selected(dialog, state), state->unit);
      RefreshList(dialog, state);
      ShowSelected(dialog, state);
      return;
    case kDefaults:
      if (code == BN_CLICKED) ResetCustomSizes(dialog, state);
      return;
    case kOk:
      if (code == BN_CLICKED) Confirm(dialog, state);
      return;
    default: return;
  }
}

}  // namespace

INT_PTR CustomSizeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      if (PageContext(dialog) != nullptr) Start(dialog);
      return TRUE;
    case WM_COMMAND:
      if (PageContext(dialog) == nullptr) return FALSE;
      Command(dialog, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_VSCROLL: {
      CUSTOMSIZESTATE* state = State(dialog);
      const int spin = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      if (state == nullptr || (spin != kWidthSpin && spin != kLengthSpin)) return FALSE;
      if (LOWORD(wParam) == SB_THUMBPOSITION)
        StepSize(dialog, state, spin == kWidthSpin ? kWidthSide : kLengthSide, static_cast<SHORT>(HIWORD(wParam)));
      if (LOWORD(wParam) == SB_ENDSCROLL) RefreshList(dialog, state);
      return TRUE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU: return ShowOwnHelp(dialog, message, wParam, lParam, kHelp, kHelpTopic);
    case WM_DESTROY: FreeState(dialog); return TRUE;
    default: return FALSE;
  }
}
