// The font substitution dialog of the printer sheet (template 513, opened
// by button 1064 of the device settings page): each installed TrueType face
// beside the printer font that prints it in its place, or none (the face is
// then downloaded). The pairs are the printer's font substitution table,
// stored with the printer when the user presses OK; the renderer looks the
// job's faces up in it.
//
// The dialog has no control table: its state (the faces, the working table
// and the printer's fonts) lives with the dialog's window while it is open.

#include <algorithm>
#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "gdi/font_enum.h"
#include "model/font_list.h"
#include "model/font_substitution.h"
#include "model/model_query.h"
#include "pages/device_dialogs.h"
#include "pages/own_dialogs.h"
#include "pages/page_rules.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"

namespace {

constexpr int kFaceList = 1223, kFontCombo = 1268, kFontLabel = 1303;
constexpr int kOk = 1307, kCancel = 1308, kDefaults = 1309, kHelpButton = 1331;
constexpr UINT IDS_DOWNLOAD = 81, IDS_NOT_SAVED = 375;

constexpr DWORD kHelpTopic = 17700;
constexpr DWORD kHelp[] = {1267, 27700, 1318, 27700, 1319, 27700, 1223, 27700, 1303, 27700, 1268, 27700,
                           1307, 9001,  1308, 9002,  1309, 9003,  1331, 9004,  0,    0};
constexpr INT kTabStops[] = {119, 125, 135, 145, 155, 165, 175, 185, 195, 205};

struct FACE {
  std::u16string name;
  int choice;  // 0: downloaded; n: the n-th printer font
};

struct FONTSUBSTATE {
  std::vector<FACE> faces;  // in enumeration order; the list's rows point at them
  FONTSUBTABLE* table = nullptr;
  std::vector<std::u16string> fonts;  // the printer fonts offered, in model order
  FONTSUBSTATE() = default;
  FONTSUBSTATE(const FONTSUBSTATE&) = delete;
  FONTSUBSTATE& operator=(const FONTSUBSTATE&) = delete;
  ~FONTSUBSTATE() { FreeFontSubstitutionTable(table); }
};

FONTSUBSTATE* State(HWND dialog) { return reinterpret_cast<FONTSUBSTATE*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)); }

void FreeState(HWND dialog) {
  delete State(dialog);
  SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
}

// A table without pairs, made as the table's own code makes tables.
FONTSUBTABLE* EmptyTable() {
  static constexpr WCHAR kNoPairs[] = {0};
  return EditFontSubstitutionTable(kNoPairs, u"-", nullptr);
}

// The character sets the installed TrueType faces come in.
using CharSets = std::bitset<256>;
struct CHARSETS {
  HDC dc;
  CharSets found;
};

int CharSetFaceProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  if (font != nullptr && (type & TRUETYPE_FONTTYPE) != 0)
    reinterpret_cast<CHARSETS*>(data)->found.set(font->lfCharSet);
  return 1;
}

int CharSetFamilyProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  if (font == nullptr || (type & TRUETYPE_FONTTYPE) == 0) return 1;
  WCHAR family[LF_FACESIZE] = {};
  std::copy(font->lfFaceName, font->lfFaceName + LF_FACESIZE - 1, family);
  EnumFontFamiliesW(reinterpret_cast<CHARSETS*>(data)->dc, family, CharSetFaceProc, data);
  return 1;
}

// The installed TrueType faces, each once, and the character sets they come
// in; false when the enumeration failed.
bool EnumerateFaces(std::vector<FACE>* faces, CharSets* charsets) {
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  if (dc == nullptr) return false;
  std::vector<std::u16string> names;
  const bool ok = ListTrueTypeFullNames({EnumFontFamiliesW, dc}, &names);
  CHARSETS sets{dc, {}};
  if (ok) EnumFontFamiliesW(dc, nullptr, CharSetFamilyProc, reinterpret_cast<LPARAM>(&sets));
  ReleaseDC(desktop, dc);
  for (std::u16string& name : names) faces->push_back({std::move(name), 0});
  *charsets = sets.found;
  return ok;
}

// The printer fonts a face can be paired with, by the name the pairs give
// them (their face): those of the model's string lists that are printer
// fonts the renderer can print an installed face with (a font of a
// character set no installed face comes in pairs with none), in model
// order, each once.
std::vector<std::u16string> PrinterFonts(MODELDB* model, const CharSets& charsets) {
  std::vector<std::u16string> fonts;
  if (model == nullptr) return fonts;
  const WORD count = ReadModelSectionCount(&model->named, MODELREC_STRINGLIST);
  for (WORD n = 1; n <= count; ++n) {
    MODELREC* record = nullptr;
    if (ReadModelRecordByIndex(TRUE, &model->named, &model->linked, MODELREC_STRINGLIST, n, &record) != MODEL_OK)
      continue;
    WCHAR face[PRINTER_FONT_FACE_CHARS + 1] = {};
    BYTE charset = 0;
    if (record != nullptr && PairablePrinterFontFace(record->string_list, face, &charset) &&
        charsets.test(charset) && std::find(fonts.begin(), fonts.end(), std::u16string(face)) == fonts.end())
      fonts.push_back(face);
    FreeModelRecord(&record, MODELREC_STRINGLIST);
  }
  return fonts;
}

// Each face's choice as the table pairs it.
void DeriveChoices(FONTSUBSTATE* state) {
  for (FACE& face : state->faces) {
    face.choice = 0;
    const WCHAR* partner = LookupFontSubstitution(state->table, face.name.c_str());
    for (size_t i = 0; partner != nullptr && i < state->fonts.size() && face.choice == 0; ++i)
      if (state->fonts[i] == partner) face.choice = static_cast<int>(i + 1);
  }
}

std::unique_ptr<FONTSUBSTATE> LoadFontSubstState(HWND dialog) {
  auto state = std::make_unique<FONTSUBSTATE>();
  CharSets charsets;
  if (!EnumerateFaces(&state->faces, &charsets)) return nullptr;
  UISTATE* ui = PageUiState(dialog);
  state->table = LoadFontSubstitutionTable(ui != nullptr ? ui->printer : nullptr);
  if (state->table == nullptr) state->table = EmptyTable();
  if (state->table == nullptr) return nullptr;
  state->fonts = PrinterFonts(PageModel(dialog), charsets);
  DeriveChoices(state.get());
  return state;
}

std::u16string ChoiceText(const FONTSUBSTATE* state, int choice) {
  if (choice <= 0 || choice > static_cast<int>(state->fonts.size())) return ResourceText(IDS_DOWNLOAD);
  return state->fonts[static_cast<size_t>(choice - 1)];
}

// The face's name as its column holds it: a name too wide for the column
// (from the line's margin to the first tab stop, less the gap the list keeps
// before a tab's part) is cut with "...", so the printer font always stands
// in its own column.
std::u16string FaceColumnText(HWND dialog, const std::u16string& name) {
  constexpr LONG kGapUnits = 4, kMarginPixels = 2;
  HWND list = GetDlgItem(dialog, kFaceList);
  RECT column{0, 0, kTabStops[0] - kGapUnits, 0};
  if (list == nullptr || !MapDialogRect(dialog, &column)) return name;
  const LONG room = column.right - kMarginPixels;
  HDC dc = GetDC(list);
  if (dc == nullptr) return name;
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
  auto width = [dc](const std::u16string& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
  };
  std::u16string shown = name;
  if (width(shown) > room) {
    const std::u16string more = u"...";
    while (!shown.empty() && width(shown + more) > room) shown.pop_back();
    shown += more;
  }
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  return shown;
}

std::u16string RowText(HWND dialog, const FONTSUBSTATE* state, const FACE& face) {
  return FaceColumnText(dialog, face.name) + u"\t" + ChoiceText(state, face.choice);
}

FACE* RowFace(HWND dialog, LRESULT row) {
  if (row < 0) return nullptr;
  const LRESULT data = SendDlgItemMessageW(dialog, kFaceList, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<FACE*>(data);
}

bool ChangesAllowed(HWND dialog) {
  UISTATE* ui = PageUiState(dialog);
  return ui != nullptr && ui->changesAllowed;
}

// The combo shows the choice of the list's selected row.
void ShowRowChoice(HWND dialog) {
  const FACE* face = RowFace(dialog, SendDlgItemMessageW(dialog, kFaceList, LB_GETCURSEL, 0, 0));
  SendDlgItemMessageW(dialog, kFontCombo, CB_SETCURSEL, face != nullptr ? static_cast<WPARAM>(face->choice) : static_cast<WPARAM>(-1), 0);
  EnableWindow(GetDlgItem(dialog, kFontCombo), face != nullptr && ChangesAllowed(dialog) ? TRUE : FALSE);
}

void FillList(HWND dialog, FONTSUBSTATE* state) {
  HWND list = GetDlgItem(dialog, kFaceList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (FACE& face : state->faces) {
    const std::u16string text = RowText(dialog, state, face);
    const LRESULT row = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&face));
  }
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  ShowRowChoice(dialog);
}

// The selected row's face takes a new choice: the table pairs it with that
// printer font, or without one no longer pairs it; the row says so.
void ChooseFont(HWND dialog, FONTSUBSTATE* state, int choice) {
  HWND list = GetDlgItem(dialog, kFaceList);
  const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
  FACE* face = RowFace(dialog, row);
  if (face == nullptr || choice < 0 || choice > static_cast<int>(state->fonts.size())) return;
  const WCHAR* partner = choice == 0 ? nullptr : state->fonts[static_cast<size_t>(choice - 1)].c_str();
  FONTSUBTABLE* edited = EditFontSubstitutionTable(state->table, face->name.c_str(), partner);
  if (edited == nullptr) return;
  FreeFontSubstitutionTable(state->table);
  state->table = edited;
  face->choice = choice;
  const std::u16string text = RowText(dialog, state, *face);
  SendMessageW(list, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
  SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(face));
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  ShowRowChoice(dialog);
}

// Stores the table with the printer at once; false when any step fails.
bool StoreTable(HWND dialog, const FONTSUBSTATE* state) {
  std::u16string name;
  if (!SheetPrinterName(dialog, &name)) return false;
  OpenedPrinter printer(name.data(), true);
  return printer && SaveFontSubstitutionTable(printer.get(), 0, state->table);
}

void Start(HWND dialog) {
  HWND list = GetDlgItem(dialog, kFaceList);
  SendMessageW(list, LB_SETTABSTOPS, sizeof kTabStops / sizeof kTabStops[0], reinterpret_cast<LPARAM>(kTabStops));
  const BOOL allowed = ChangesAllowed(dialog) ? TRUE : FALSE;
  for (int id : {kFontLabel, kFontCombo, kDefaults, kOk}) EnableWindow(GetDlgItem(dialog, id), allowed);
  std::unique_ptr<FONTSUBSTATE> state = LoadFontSubstState(dialog);
  // Without the faces there is nothing to pair: the dialog stays empty.
  if (state == nullptr) return;
  HWND combo = GetDlgItem(dialog, kFontCombo);
  const std::u16string download = ResourceText(IDS_DOWNLOAD);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(download.c_str()));
  for (const std::u16string& font : state->fonts)
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font.c_str()));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.get()));
  FillList(dialog, state.release());
}

void Command(HWND dialog, int id, WORD code) {
  FONTSUBSTATE* state = State(dialog);
  switch (id) {
    case kFaceList:
      if (state == nullptr) return;
      if (code == LBN_SELCHANGE) ShowRowChoice(dialog);
      if (code == LBN_DBLCLK && ChangesAllowed(dialog)) {
        const FACE* face = RowFace(dialog, SendDlgItemMessageW(dialog, kFaceList, LB_GETCURSEL, 0, 0));
        if (face == nullptr) return;
        const int next = face->choice + 1;
        ChooseFont(dialog, state, next > static_cast<int>(state->fonts.size()) ? 0 : next);
      }
      return;
    case kFontCombo:
      if (state != nullptr && code == CBN_SELCHANGE)
        ChooseFont(dialog, state, static_cast<int>(SendDlgItemMessageW(dialog, kFontCombo, CB_GETCURSEL, 0, 0)));
      return;
    case kDefaults: {
      if (state == nullptr || code != BN_CLICKED) return;
      FONTSUBTABLE* table = BuildFontSubstitutionTable(PageModel(dialog));
      if (table == nullptr) table = EmptyTable();
      if (table == nullptr) return;
      FreeFontSubstitutionTable(state->table);
      state->table = table;
      DeriveChoices(state);
      FillList(dialog, state);
      return;
    }
    case kOk:
      if (code != BN_CLICKED) return;
      // A dialog that could list no faces has nothing to store.
      if (state != nullptr && !state->faces.empty() && !StoreTable(dialog, state)) {
        ShowOwnWarning(dialog, ResourceText(IDS_NOT_SAVED));
        return;
      }
      FreeState(dialog);
      EndDialog(dialog, kOk);
      return;
    case kCancel:
    case IDCANCEL:
      FreeState(dialog);
      EndDialog(dialog, id);
      return;
    case kHelpButton: ShowOwnHelp(dialog, WM_COMMAND, 0, 0, kHelp, kHelpTopic); return;
    default: return;
  }
}

}  // namespace

INT_PTR FontSubstDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      if (PageContext(dialog) != nullptr) Start(dialog);
      return TRUE;
    case WM_COMMAND:
      if (PageContext(dialog) == nullptr) return FALSE;
      Command(dialog, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU: return ShowOwnHelp(dialog, message, wParam, lParam, kHelp, kHelpTopic);
    case WM_DESTROY: FreeState(dialog); return TRUE;
    default: return FALSE;
  }
}
