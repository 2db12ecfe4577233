// The debug-flags dialog (template 531), a developer's dialog behind the
// hidden button 1653 of the paper page and the version dialogs: the two
// debug flag words of the working settings as lists of named switches, the
// defaults, and the driver's installed files with their dates and versions.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "kernel/clock.h"
#include "kernel/file.h"
#include "kernel/file_version.h"
#include "kernel/handles.h"
#include "kernel/locale.h"
#include "model/defaults.h"
#include "pages/pages.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user/winuser.h"
#include "win/winreg.h"
#include "win/winspool.h"

namespace {

constexpr int kDebugButton = 1653;
constexpr int kWord1List = 1654, kWord2List = 1655, kFileList = 1657;
constexpr int kDefaults = 1090, kOk = 1092, kCancel = 1091, kHelp = 1341;
// Ids of the icons shown at the left of each switch row: the first for a set bit, the second for a
// clear one.
constexpr UINT IDI_SET = 127, IDI_CLEAR = 126;
// Each switch row is 15 pixels high. Its label starts 19 pixels in, which leaves room for the icon
// drawn at the row's left edge.
constexpr int kItemHeight = 15, kTextLeft = 19;
// The mouse-key state a double-click must carry, exactly, to reveal the debug button. Both mouse
// buttons, Shift and Control must all be down, and any further flag makes the comparison fail.
constexpr WPARAM kBothButtonsShiftControl = MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL;
// The size in bytes of the buffer that holds the printer-data value ShowDebugButton reads, so it
// holds at most 128 UTF-16 characters.
constexpr DWORD kSettingBytes = 256;  // the printer-data value's buffer

// The switches: {Japanese, English}; rows 0-31 are the bits of flag word 1,
// rows 32-63 those of flag word 2. The lists show the English labels.
struct FLAGLABEL {
  const char16_t* japanese;
  const char16_t* english;
};
// Indexed as word * 32 + bit. For example, bit 2 of flag word 2 is row 34.
const FLAGLABEL kLabels[64] = {
    {u"HP互換", u"HP compatible"},
    {u"HP互換(PJLのみ)", u"HP compatible(PJL only)"},
    {u"エラーページ出力", u"Output error page"},
    {u"XLデータにコメントなし", u"Without comment message in XL data"},
    {u"CP_REGION32 (Win95)", u"CP_REGION32 (Win95)"},
    {u"クリップ領域拡張 (WinNT)", u"Clip region expansion (WinNT)"},
    {u"クリップ領域拡張のしきい値変更 (WinNT)", u"Change threshold of clip region expansion (WinNT)"},
    {u"大きいパターン", u"Large pattern size"},
    {u"小さいパターン", u"Small pattern size"},
    {u"4バイト境界(フォント) (Win95)", u"4byte align(Font) (Win95)"},
    {u"フォントビットマップ回転 (Win95)", u"Font-Bitmap rotaion (Win95)"},
    {u"セッション終了時にDLフォント消去", u"Clear DL fonts at EndSession"},
    {u"RLE圧縮", u"RLE compress"},
    {u"YCrCb (RLE付き)", u"YCrCb (with RLE)"},
    {u"ビットマップ回転", u"Bitmap rotation"},
    {u"ビットマップ回転 (常時)", u"Bitmap rotation (always)"},
    {u"解像度変換", u"Resolution conversion"},
    {u"ClipRgnで解像度変換しない (WinNT)", u"Disable resolution conversion with ClipRgn (WinNT)"},
    {u"白黒ディザ(2値)", u"B/W dither(biLevel)"},
    {u"ビットマップ回転 (A4 M/C)", u"Bitmap rotation (A4 M/C)"},
    {u"マスクなしビットマップ出力", u"Output bitmap without masks"},
    {u"複数のプロパティシート", u"Multiple property sheets"},
    {u"スキャンラインコマンド出力", u"Output Scanline command"},
    {u"スタンプ文字列出力", u"Output stamp text"},
    {u"DLUT(RGBからRGB)", u"DLUT(RGB to RGB)"},
    {u"DLUT-MMX", u"DLUT-MMX"},
    {u"DLUT-16ビット (Win95)", u"DLUT-16bit (Win95)"},
    {u"グラフィックスDLUT (Win95)", u"Graphics DLUT (Win95)"},
    {u"アプリケーションに従いdmColor変更", u"Change dmColor according to application"},
    {u"解像度変換(固定倍率)", u"Resolution conversion(FIX Rate)"},
    {u"ドライバでカラー判定", u"Color-Judgment at Printer Driver"},
    {u"透過スタンプにROP使用", u"Transparent Stamp used ROP"},
    {u"EXT_DEVICE_CAPS(Win95)", u"EXT_DEVICE_CAPS(Win95)"},
    {u"PATHでクリップ有効 (Win95)", u"Enable clip in PATH (Win95)"},
    {u"...予約 2", u"...Reserved 2"},
    {u"...予約 3", u"...Reserved 3"},
    {u"ROP2=NOPならControl(PATH)無効 (Win95)", u"If ROP2=NOP, disable Control(PATH). (Win95)"},
    {u"...予約 5", u"...Reserved 5"},   {u"...予約 6", u"...Reserved 6"},   {u"...予約 7", u"...Reserved 7"},
    {u"...予約 8", u"...Reserved 8"},   {u"...予約 9", u"...Reserved 9"},   {u"...予約 10", u"...Reserved 10"},
    {u"...予約 11", u"...Reserved 11"}, {u"...予約 12", u"...Reserved 12"}, {u"...予約 13", u"...Reserved 13"},
    {u"...予約 14", u"...Reserved 14"}, {u"...予約 15", u"...Reserved 15"}, {u"...予約 16", u"...Reserved 16"},
    {u"...予約 17", u"...Reserved 17"}, {u"...予約 18", u"...Reserved 18"}, {u"...予約 19", u"...Reserved 19"},
    {u"...予約 20", u"...Reserved 20"}, {u"...予約 21", u"...Reserved 21"}, {u"...予約 22", u"...Reserved 22"},
    {u"...予約 23", u"...Reserved 23"}, {u"...予約 24", u"...Reserved 24"}, {u"...予約 25", u"...Reserved 25"},
    {u"...予約 26", u"...Reserved 26"}, {u"...予約 27", u"...Reserved 27"}, {u"...予約 28", u"...Reserved 28"},
    {u"...予約 29", u"...Reserved 29"}, {u"...予約 30", u"...Reserved 30"}, {u"...予約 31", u"...Reserved 31"},
};

// The help button's fixed note.
constexpr char16_t kHelpText[] = u"このダイアログは開発者用です。設定を変更すると印刷結果が変わることがあります。";
constexpr char16_t kHelpCaption[] = u"デバッグ設定";

// The dialog's switches (one cell a bit of each flag word, 0 or 1) and its
// pictures; each dialog has its own.
struct DEBUGDIALOG {
  // cells[0] holds the bits of dwFlags1 and cells[1] those of dwFlags2. The two rows are
  // contiguous, so the 64 cells can be bounds-checked as one run.
  DWORD cells[2][32];
  HICON set;
  HICON clear;
};

// Each dialog keeps its DEBUGDIALOG in GWLP_USERDATA, set by StartDialog and cleared by EndState.
// It stays separate from the SHEETCONTEXT, which is held in DWLP_USER.
DEBUGDIALOG* State(HWND dialog) { return reinterpret_cast<DEBUGDIALOG*>(GetWindowLongPtrW(dialog, GWLP_USERDATA)); }

// Splits each word into one 0/1 cell per bit. For example, word1 = 0x5 gives cells[0][0] = 1,
// cells[0][1] = 0 and cells[0][2] = 1.
void FillCells(DEBUGDIALOG* state, DWORD word1, DWORD word2) {
  for (int i = 0; i < 32; ++i) {
    state->cells[0][i] = (word1 >> i) & 1u;
    state->cells[1][i] = (word2 >> i) & 1u;
  }
}

// Rebuilds a word from a row of cells, the inverse of FillCells. Any nonzero cell sets its bit, so
// cells 1, 0, 1 give 0x5.
DWORD Pack(const DWORD cells[32]) {
  DWORD word = 0;
  for (int i = 0; i < 32; ++i)
    if (cells[i] != 0) word |= 1u << i;
  return word;
}

// The cell a line's item data names, when it is one of this dialog's.
DWORD* CellOf(DEBUGDIALOG* state, HWND list, LRESULT line) {
  // A negative line, such as LB_ERR or no selection, names no cell.
  if (state == nullptr || line < 0) return nullptr;
  auto* cell = reinterpret_cast<DWORD*>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(line), 0));
  const DWORD* first = &state->cells[0][0];
  // The pointer is returned only if it falls inside this dialog's 64 cells. Any other item data
  // yields null, so callers never write outside the state.
  return cell >= first && cell < first + 64 ? cell : nullptr;
}

// ---- The driver's files ----------------------------------------------------------

std::u16string FileName(const std::u16string& path) {
  // Keeps what follows the last backslash or slash. For example, "C:\\d\\x.dll" gives "x.dll", and
  // a path without either character is returned whole.
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Reads the FileVersion string of the file's first language and code-page pair. It returns an
// empty string whenever any step fails.
std::u16string FileVersionText(const std::u16string& path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return u"";
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data())) return u"";
  void* translation = nullptr;
  UINT length = 0;
  // The translation entry is a language WORD followed by a code-page WORD, so at least 4 bytes are
  // needed.
  if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &translation, &length) || length < 4) return u"";
  const auto* pair = static_cast<const WORD*>(translation);
  char key[64];
  // Forms the sub-block key from the pair as eight hex digits, language first. For example, 0x0409
  // and 0x04B0 give "040904B0".
  std::snprintf(key, sizeof key, "\\StringFileInfo\\%08X\\FileVersion",
                static_cast<unsigned>(pair[0]) << 16 | static_cast<unsigned>(pair[1]));
  void* text = nullptr;
  if (!VerQueryValueW(block.data(), std::u16string(key, key + std::char_traits<char>::length(key)).c_str(), &text,
                      &length) ||
      length == 0)
    return u"";
  // Copying through c_str() cuts the text at its first terminator, so the count returned, which
  // may include the terminator, leaves no trailing null.
  return std::u16string(static_cast<const WCHAR*>(text), length).c_str();
}

// "name<tab>date time<tab>version"; nothing for a file that cannot be opened.
void AddFileRow(HWND list, const std::u16string& path) {
  // The file is opened only to read its last-write time and is closed again at once. A file that
  // cannot be opened adds no row.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return;
  FILETIME written{}, local{};
  const bool timed = GetFileTime(file, nullptr, nullptr, &written) != FALSE;
  CloseHandle(file);
  SYSTEMTIME when{};
  // The time is converted to local time before it is formatted, and any failure along the way
  // drops the row.
  if (!timed || !FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &when)) return;
  WCHAR date[64] = {}, time[64] = {};
  // Date and time use the user's locale, but LOCALE_NOUSEROVERRIDE takes the locale's own formats
  // rather than the user's customisations.
  GetDateFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE | DATE_SHORTDATE, &when, nullptr, date, 64);
  GetTimeFormatW(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &when, nullptr, time, 64);
  std::u16string row = FileName(path) + u"\t" + date + u" " + time;
  const std::u16string version = FileVersionText(path);
  if (!version.empty()) row += u"\t" + version;
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
}

// The callback for EnumICMProfilesW. It stores the first profile path and returns 0 so that the
// enumeration stops there.
int KeepFirstProfile(LPWSTR profile, LPARAM data) {
  *reinterpret_cast<std::u16string*>(data) = profile;
  return 0;  // the first one is enough
}

// The first colour profile of the printer, from a device context on it. The
// device is the sheet's printer by its full name: the settings' device name
// is cut to 31 characters (and holds the driver's name until an
// application gives its own).
std::u16string FirstProfile(SHEETCONTEXT* context) {
  std::u16string profile;
  // Opens the printer through the WINSPOOL driver with the sheet's devmode, so the profiles listed
  // are those for these settings.
  HDC dc = CreateDCW(u"WINSPOOL", context->printerName, nullptr, &context->pdm->dm);
  if (dc == nullptr) return profile;
  EnumICMProfilesW(dc, KeepFirstProfile, reinterpret_cast<LPARAM>(&profile));
  DeleteDC(dc);
  return profile;
}

// Lists the driver file, config file, help file and data file, then the first colour profile, then
// each dependent file not already listed.
void FillDriverFiles(HWND dialog, SHEETCONTEXT* context) {
  HWND list = GetDlgItem(dialog, kFileList);
  if (list == nullptr) return;
  int stops[2] = {90, 190};
  // The two tab stops, in dialog units, line up the date column and the version column of the rows
  // built by AddFileRow.
  SendMessageW(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
  DWORD needed = 0;
  // The first call passes no buffer and only learns the size needed. Too small a size means there
  // is no DRIVER_INFO_3W to read.
  GetPrinterDriverW(context->ui->printer, nullptr, 3, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_3W)) return;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterDriverW(context->ui->printer, nullptr, 3, buffer.data(), needed, &needed)) return;
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  auto text = [](LPCWSTR s) { return std::u16string(s != nullptr ? s : u""); };
  std::vector<std::u16string> listed = {text(info->pDriverPath), text(info->pConfigFile), text(info->pHelpFile),
                                        text(info->pDataFile)};
  for (const std::u16string& path : listed)
    if (!path.empty()) AddFileRow(list, path);
  const std::u16string profile = FirstProfile(context);
  if (!profile.empty()) AddFileRow(list, profile);
  listed.push_back(profile);
  // pDependentFiles is a run of null-terminated names ending with an empty one. For example,
  // "a.dll\0b.dll\0\0" yields a.dll, then b.dll, then stops.
  for (LPCWSTR dependent = info->pDependentFiles; dependent != nullptr && *dependent != u'\0';) {
    const std::u16string path = dependent;
    // Moves past the name and its terminator, so after "a.dll" the pointer has advanced 6
    // characters.
    dependent += path.size() + 1;
    // Skips dependent files already shown, including the colour profile pushed into listed above,
    // so no file appears twice.
    if (std::find(listed.begin(), listed.end(), path) == listed.end()) AddFileRow(list, path);
  }
}

// ---- The lists --------------------------------------------------------------------

void StartDialog(HWND dialog, SHEETCONTEXT* context) {
  // Zero-initialised state, owned by the dialog window until EndState deletes it at WM_DESTROY.
  auto* state = new DEBUGDIALOG{};
  SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  state->set = LoadIconW(ResourceLibrary(), MAKEINTRESOURCEW(IDI_SET));
  state->clear = LoadIconW(ResourceLibrary(), MAKEINTRESOURCEW(IDI_CLEAR));
  FillCells(state, context->pdm->dwFlags1, context->pdm->dwFlags2);
  for (int word = 0; word < 2; ++word) {
    HWND list = GetDlgItem(dialog, word == 0 ? kWord1List : kWord2List);
    for (int bit = 0; bit < 32; ++bit) {
      // Each row's item data points at its cell, so drawing and toggling find the bit through the
      // data and not through the row's position in the list.
      const LRESULT at =
          SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kLabels[word * 32 + bit].english));
      if (at >= 0)
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&state->cells[word][bit]));
    }
  }
  // The file list is filled regardless of the changesAllowed check below, since it is only shown
  // and never changed.
  FillDriverFiles(dialog, context);
  // Without the right to change the settings the switches are only shown.
  if (!context->ui->changesAllowed)
    for (int id : {kWord1List, kWord2List, kDefaults}) EnableWindow(GetDlgItem(dialog, id), FALSE);
}

// Clears the window's pointer before freeing, so later messages see no state and do nothing.
void EndState(HWND dialog) {
  DEBUGDIALOG* state = State(dialog);
  SetWindowLongPtrW(dialog, GWLP_USERDATA, 0);
  if (state == nullptr) return;
  if (state->set != nullptr) DestroyIcon(state->set);
  if (state->clear != nullptr) DestroyIcon(state->clear);
  delete state;
}

void DrawSwitch(DEBUGDIALOG* state, const DRAWITEMSTRUCT* d) {
  // Nothing is drawn for an empty list (itemID -1) or for a focus-only change. Only full redraws
  // and selection changes repaint the row.
  if (d == nullptr || d->itemID == static_cast<UINT>(-1) || (d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0)
    return;
  HDC dc = d->hDC;
  const bool selected = (d->itemState & ODS_SELECTED) != 0, disabled = (d->itemState & ODS_DISABLED) != 0;
  // A disabled list never shows the highlight, and its text is greyed even on the selected row.
  const int background = selected && !disabled ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  const int foreground = disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
  FillRect(dc, &d->rcItem, GetSysColorBrush(background));
  SetBkColor(dc, GetSysColor(background));
  SetTextColor(dc, GetSysColor(foreground));
  const LRESULT length = SendMessageW(d->hwndItem, LB_GETTEXTLEN, d->itemID, 0);
  // The buffer has one extra character for LB_GETTEXT's terminator and is then trimmed back to the
  // label's length.
  std::u16string label(length > 0 ? static_cast<size_t>(length) + 1 : 1, u'\0');
  if (length > 0) SendMessageW(d->hwndItem, LB_GETTEXT, d->itemID, reinterpret_cast<LPARAM>(label.data()));
  label.resize(length > 0 ? static_cast<size_t>(length) : 0);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // Centres the text vertically. For example, a row 15 pixels high with a 13-pixel font starts the
  // text 1 pixel below the row's top.
  const int top = d->rcItem.top + (d->rcItem.bottom - d->rcItem.top - metrics.tmHeight) / 2;
  TextOutW(dc, d->rcItem.left + kTextLeft, top, label.c_str(), static_cast<int>(label.size()));
  const DWORD* cell = CellOf(state, d->hwndItem, static_cast<LRESULT>(d->itemID));
  // A row whose item data names no cell is drawn with the clear icon.
  HICON icon = cell != nullptr && *cell != 0 ? state->set : state->clear;
  if (icon != nullptr) DrawIconEx(dc, d->rcItem.left, d->rcItem.top, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

void Toggle(HWND dialog, HWND list) {
  // Flips the cell of the list's current selection and repaints the list so that its icon follows.
  DWORD* cell = CellOf(State(dialog), list, SendMessageW(list, LB_GETCURSEL, 0, 0));
  if (cell == nullptr) return;
  *cell = *cell == 0 ? 1 : 0;
  InvalidateRect(list, nullptr, TRUE);
}

// Space toggles; the paging keys, Home and End and the arrows move.
LRESULT KeyToItem(HWND dialog, WORD key, HWND list) {
  // Outside the keys from VK_SPACE through VK_DOWN, returning -1 lets the list box handle the key
  // itself. Returning -2 tells it the key has been handled.
  if (key < VK_SPACE || key > VK_DOWN) return -1;
  const auto lines = static_cast<LRESULT>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
  LRESULT to = at;
  switch (key) {
    case VK_SPACE:
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
      return -2;
    // PageUp and Home jump to the first row, and PageDown and End to the last.
    case VK_PRIOR: case VK_HOME: to = 0; break;
    case VK_NEXT: case VK_END: to = lines - 1; break;
    case VK_RIGHT: case VK_DOWN: to = std::min(at + 1, lines - 1); break;
    // Stepping never goes past either end. For example, from row 0, Up stays on row 0, and on the
    // last of 32 rows, Down stays on row 31.
    default: to = std::max<LRESULT>(at - 1, 0); break;  // left, up
  }
  // An empty list would give a target of -1, so nothing is selected.
  if (lines > 0) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
  return -2;
}

void RestoreDefaultFlags(HWND dialog) {
  DEBUGDIALOG* state = State(dialog);
  if (state == nullptr) return;
  // The defaults come from a zeroed DRVDEVMODE filled by SetDefaultFlagBits. Only the cells
  // change; the settings are written only when OK is pressed.
  DRVDEVMODE defaults{};
  SetDefaultFlagBits(&defaults);
  FillCells(state, defaults.dwFlags1, defaults.dwFlags2);
  InvalidateRect(GetDlgItem(dialog, kWord1List), nullptr, TRUE);
  InvalidateRect(GetDlgItem(dialog, kWord2List), nullptr, TRUE);
}

}  // namespace

// Shows the hidden debug button when the double-click carries the exact key state and lands inside
// the button. It returns whether the button was shown.
bool RevealDebugButton(HWND window, WPARAM wParam, LPARAM lParam) {
  HWND button = GetDlgItem(window, kDebugButton);
  if (wParam != kBothButtonsShiftControl || button == nullptr) return false;
  // lParam holds client coordinates, and the SHORT casts keep negative coordinates negative.
  POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  RECT r{};
  // GetWindowRect gives screen coordinates, so the click point is converted to screen coordinates
  // before the hit test.
  if (!ClientToScreen(window, &at) || !GetWindowRect(button, &r) || !PtInRect(&r, at)) return false;
  ShowWindow(button, SW_SHOW);
  RedrawWindow(button, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  return true;
}

// At WM_INITDIALOG, hides the debug button unless the printer's setting value is a REG_SZ equal to
// the expected text. A double-click is handed on to RevealDebugButton.
void ShowDebugButton(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDBLCLK) {
    RevealDebugButton(dialog, wParam, lParam);
    return;
  }
  HWND button = GetDlgItem(dialog, kDebugButton);
  UISTATE* ui = PageUiState(dialog);
  if (message != WM_INITDIALOG || button == nullptr) return;
  // The printer is set for the button when its value names it. The value
  // is read into the whole buffer and taken no further than it was read
  // (to its first terminator, when it has one).
  BYTE value[kSettingBytes] = {};
  DWORD type = 0, needed = 0;
  WCHAR name[] = u"QZ Debug Dialog";
  bool shown =
      ui != nullptr && GetPrinterDataW(ui->printer, name, &type, value, kSettingBytes, &needed) == ERROR_SUCCESS;
  if (shown) {
    // needed counts bytes, so halving it gives characters, capped at the buffer's 128 characters.
    std::u16string text(reinterpret_cast<const WCHAR*>(value), std::min<DWORD>(needed, kSettingBytes) / 2);
    // Comparing through c_str() ends the read text at its first terminator, so a trailing null in
    // the stored value does not prevent a match.
    shown = type == REG_SZ && text.c_str() == std::u16string(u"GLIMBOR");
  }
  if (!shown) ShowWindow(button, SW_HIDE);
}

INT_PTR DebugFlagsDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* context = reinterpret_cast<SHEETCONTEXT*>(lParam);
      if (context == nullptr) return FALSE;
      // The context is kept in DWLP_USER for the OK handler, which writes the packed words back
      // through it.
      SetWindowLongPtrW(window, DWLP_USER, lParam);
      StartDialog(window, context);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // For WM_MEASUREITEM, wParam is the control id. Only the two switch lists get the fixed row
      // height.
      if (m == nullptr || (wParam != kWord1List && wParam != kWord2List)) return FALSE;
      m->itemHeight = kItemHeight;
      return TRUE;
    }
    case WM_DRAWITEM:
      if (wParam != kWord1List && wParam != kWord2List) return FALSE;
      DrawSwitch(State(window), reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_VKEYTOITEM: {
      auto list = reinterpret_cast<HWND>(lParam);
      const int id = GetDlgCtrlID(list);
      return id == kWord1List || id == kWord2List ? KeyToItem(window, LOWORD(wParam), list) : -1;
    }
    case WM_CLOSE: EndDialog(window, IDCANCEL); return TRUE;
    case WM_DESTROY: EndState(window); return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const WORD code = HIWORD(wParam);
      // Both a selection change and a double-click flip the selected switch. Space reaches this
      // path too, as a simulated double-click from KeyToItem.
      if ((id == kWord1List || id == kWord2List) && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        Toggle(window, GetDlgItem(window, id));
        return TRUE;
      }
      if (code != BN_CLICKED) return FALSE;
      auto* context = reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(window, DWLP_USER));
      DEBUGDIALOG* state = State(window);
      switch (id) {
        case kDefaults: RestoreDefaultFlags(window); return TRUE;
        case kOk:
          // The settings change only on OK and only when changes are allowed. Cancel, Close and
          // Escape leave dwFlags1 and dwFlags2 as they were.
          if (context != nullptr && state != nullptr && context->ui->changesAllowed) {
            context->pdm->dwFlags1 = Pack(state->cells[0]);
            context->pdm->dwFlags2 = Pack(state->cells[1]);
          }
          EndDialog(window, IDOK);
          return TRUE;
        case kCancel:
        case IDCANCEL: EndDialog(window, IDCANCEL); return TRUE;
        case kHelp: MessageBoxW(window, kHelpText, kHelpCaption, MB_OK); return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}
