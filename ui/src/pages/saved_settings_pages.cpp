// The saved settings page (dialog 9, template 520) and its two dialogs, save
// as (10, 521) and edit (11, 522): the list of the model's saved sets, the
// comment and summary of the one shown, saving the working settings under a
// name, renaming a set, deleting one and applying one to the sheet.

#include <algorithm>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "commctrl/prsht.h"
#include "constraints/message_format.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "kernel/global_memory.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "pages/pages.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"
#include "user/resources.h"
#include "user/winuser.h"
#include "user_settings/user_settings.h"

namespace {

constexpr int kSetList = 1400, kSaveAs = 1401, kEdit = 1402, kDelete = 1403, kApply = 1404, kComment = 1406,
              kSummary = 1407;
constexpr int kNameCombo = 1410, kCommentEdit = 1411, kNameEdit = 1412, kAccept = 1092;
constexpr UINT IDS_LIST_FULL = 3052, IDS_DELETE = 3071, IDS_APPLY = 3072, IDS_NAME_USED = 3073,
               IDS_OVERWRITE = 3074, IDS_NOT_WRITTEN = 3079;
constexpr UINT IDI_SET = 254;
constexpr WORD IDR_ASCENT = 5001;
constexpr DWORD kHelp = 28000;

USERSETTINGLIST* Sets(HWND window) {
  UISTATE* ui = PageUiState(window);
  return ui != nullptr ? &ui->savedSettings : nullptr;
}

std::u16string Resource(UINT id) {
  LPCWSTR text = nullptr;
  const int n = LoadStringW(ResourceLibrary(), id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 && text != nullptr ? std::u16string(text, static_cast<size_t>(n)) : std::u16string();
}

std::u16string ModelCaption(HWND window) {
  int error = 0;
  LPWSTR name = PageModel(window) != nullptr ? GetModelName(PageModel(window), &error) : nullptr;
  std::u16string caption = name != nullptr ? name : u"";
  FreeModelMemory(name);
  return caption;
}

// A question or message of the page, "%s" filled with a set's name.
int Ask(HWND window, UINT id, const std::u16string& name, UINT type) {
  std::u16string text;
  if (!FormatMessageText(&text, Resource(id).c_str(), name.c_str())) text = Resource(id);
  return MessageBoxW(window, text.c_str(), ModelCaption(window).c_str(), type);
}

std::u16string ItemText(HWND window, int id, size_t chars) {
  std::vector<WCHAR> text(chars + 1, u'\0');
  GetDlgItemTextW(window, id, text.data(), static_cast<int>(text.size()));
  return text.data();
}

// The set a line of the list stands for, found among the list's own.
USERSETTING* SetOfLine(HWND page, LRESULT line) {
  USERSETTINGLIST* sets = Sets(page);
  if (sets == nullptr || line < 0) return nullptr;
  const LRESULT data = SendDlgItemMessageW(page, kSetList, LB_GETITEMDATA, static_cast<WPARAM>(line), 0);
  for (USERSETTING* set = sets->first; set != nullptr; set = set->next)
    if (reinterpret_cast<LRESULT>(set) == data) return set;
  return nullptr;
}

// ---- Writing the store ---------------------------------------------------------

// Writes the list; when that fails the list is read again, so the page shows
// what the store holds, and the user is told.
bool Store(HWND window) {
  USERSETTINGLIST* sets = Sets(window);
  MODELDB* model = PageModel(window);
  if (sets == nullptr) return false;
  if (sets->whole && SaveUserSettings(model, sets)) return true;
  sets->whole = LoadUserSettings(model, sets) ? TRUE : FALSE;
  if (DefaultsSet(sets) == nullptr) InsertDefaultsSet(model, PageContext(window)->pdm->dm.dmDeviceName, sets);
  Ask(window, IDS_NOT_WRITTEN, u"", MB_OK | MB_ICONERROR);
  return false;
}

// ---- The page ---------------------------------------------------------------------

void StartPage(PAGECALL* call) {
  USERSETTINGLIST* sets = Sets(call->window);
  MODELDB* model = PageModel(call->window);
  if (sets == nullptr) return;
  sets->whole = LoadUserSettings(model, sets) ? TRUE : FALSE;
  // The model's defaults are always the first set. A store that could not
  // be read is not written over: what it holds stays.
  if (DefaultsSet(sets) == nullptr && InsertDefaultsSet(model, call->pdm->dm.dmDeviceName, sets) && sets->whole)
    SaveUserSettings(model, sets);
}

void ShowSummary(PAGECALL* call) {
  HWND tree = GetDlgItem(call->window, kSummary);
  USERSETTINGLIST* sets = Sets(call->window);
  if (tree == nullptr || sets == nullptr) return;
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  const DRVDEVMODE* shown = sets->current != nullptr ? &sets->current->settings : call->pdm;
  std::vector<SUMMARYLINE> lines;
  BuildSummaryLines(PageModel(call->window), ResourceLibrary(), shown, call->ppd,
                    PageUiState(call->window)->monitorPage != FALSE, &lines);
  std::vector<HTREEITEM> items;
  for (const SUMMARYLINE& line : lines) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = line.parent >= 0 ? items[static_cast<size_t>(line.parent)] : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPWSTR>(line.text.c_str());
    items.push_back(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert))));
  }
}

// Edit and delete are for the sets a user made; with nothing selected the
// first set (the defaults) counts.
void EnableButtons(PAGECALL* call) {
  USERSETTINGLIST* sets = Sets(call->window);
  const USERSETTING* selected = SetOfLine(call->window, SendDlgItemMessageW(call->window, kSetList, LB_GETCURSEL, 0, 0));
  if (selected == nullptr && sets != nullptr) selected = sets->first;
  const bool own = selected != nullptr && selected->readOnly == 0;
  EnableWindow(GetDlgItem(call->window, kApply), TRUE);
  HWND edit = GetDlgItem(call->window, kEdit);
  const bool focused = GetFocus() == edit || GetFocus() == GetDlgItem(call->window, kDelete);
  EnableWindow(edit, own ? TRUE : FALSE);
  EnableWindow(GetDlgItem(call->window, kDelete), own ? TRUE : FALSE);
  if (!own && focused) SetFocus(GetDlgItem(call->window, kSaveAs));
}

void ShowCurrent(PAGECALL* call) {
  USERSETTINGLIST* sets = Sets(call->window);
  SetDlgItemTextW(call->window, kComment, sets != nullptr && sets->current != nullptr ? sets->current->comment : u"");
  ShowSummary(call);
  EnableButtons(call);
}

// The list anew; the set shown is the last one that holds the working
// settings, or none.
void RefreshPage(PAGECALL* call) {
  USERSETTINGLIST* sets = Sets(call->window);
  HWND list = GetDlgItem(call->window, kSetList);
  if (sets == nullptr || list == nullptr) return;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const bool monitor = PageUiState(call->window)->monitorPage != FALSE;
  sets->current = nullptr;
  LRESULT selected = -1;
  for (USERSETTING* set = sets->first; set != nullptr; set = set->next) {
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(set->name));
    if (at < 0) continue;
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(set));
    if (SettingsMatch(&set->settings, call->pdm, call->ppd, monitor)) {
      sets->current = set;
      selected = at;
    }
  }
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  ShowCurrent(call);
}

UINT EntryHeight(HWND list) {
  TEXTMETRICW metrics{};
  if (HDC dc = GetDC(list)) {
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
  }
  HMODULE module = ResourceLibrary();
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(IDR_ASCENT), u"UIASCENTPARAM");
  const auto* ratio = found != nullptr ? static_cast<const BYTE*>(LockResource(LoadResource(module, found))) : nullptr;
  return SavedSetLineHeight(ratio, ratio != nullptr ? SizeofResource(module, found) : 0, metrics);
}

void DrawEntry(const DRAWITEMSTRUCT* d) {
  if (d == nullptr || d->itemID == static_cast<UINT>(-1) || d->hDC == nullptr) return;
  HDC dc = d->hDC;
  RECT r = d->rcItem;
  if ((d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0) {
    const bool selected = (d->itemState & ODS_SELECTED) != 0;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    const int icon = GetSystemMetrics(SM_CXICON) / 2;
    if (HICON picture = LoadIconW(ResourceLibrary(), MAKEINTRESOURCEW(IDI_SET))) {
      DrawIconEx(dc, r.left, r.top, picture, icon, icon, 0, nullptr, DI_NORMAL);
      DestroyIcon(picture);
    }
    // The line's text is the set's name (drawn from the list, never from a
    // set the list may have let go).
    const LRESULT length = SendMessageW(d->hwndItem, LB_GETTEXTLEN, d->itemID, 0);
    std::u16string name(length > 0 ? static_cast<size_t>(length) + 1 : 1, u'\0');
    if (length > 0) SendMessageW(d->hwndItem, LB_GETTEXT, d->itemID, reinterpret_cast<LPARAM>(name.data()));
    name.resize(length > 0 ? static_cast<size_t>(length) : 0);
    RECT text = r;
    text.left += icon;
    DrawTextW(dc, name.c_str(), static_cast<int>(name.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if ((d->itemAction & ODA_FOCUS) != 0) DrawFocusRect(dc, &r);
}

bool IsShown(UINT message, LPARAM lParam) {
  const auto* hdr = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
  return hdr != nullptr && hdr->code == PSN_SETACTIVE;
}

LRESULT SetListProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW*) {
  if (call == nullptr) return 0;
  switch (message) {
    case WM_INITDIALOG: StartPage(call); return TRUE;
    case WM_MEASUREITEM:
      if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) m->itemHeight = EntryHeight(GetDlgItem(call->window, kSetList));
      return TRUE;
    case WM_DRAWITEM: DrawEntry(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) == LBN_SELCHANGE) {
        USERSETTINGLIST* sets = Sets(call->window);
        USERSETTING* set = SetOfLine(call->window, SendDlgItemMessageW(call->window, kSetList, LB_GETCURSEL, 0, 0));
        if (sets != nullptr && set != nullptr) sets->current = set;
        ShowCurrent(call);
        SetFocus(GetDlgItem(call->window, kSetList));
      }
      return 0;
    default:
      if (IsShown(message, lParam)) RefreshPage(call);
      return 0;
  }
}

bool Clicked(PAGECALL* call, UINT message, WPARAM wParam) {
  return call != nullptr && message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED;
}

LRESULT DeleteProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM, CONTROLROW*) {
  if (!Clicked(call, message, wParam)) return 0;
  USERSETTINGLIST* sets = Sets(call->window);
  USERSETTING* set = SetOfLine(call->window, SendDlgItemMessageW(call->window, kSetList, LB_GETCURSEL, 0, 0));
  if (sets == nullptr || set == nullptr || set->readOnly != 0 || sets->count <= 1) return 1;
  if (Ask(call->window, IDS_DELETE, set->name, MB_YESNO | MB_ICONWARNING) != IDYES) return 1;
  sets->current = set;
  RemoveUserSetting(sets, set);
  Store(call->window);
  SetDlgItemTextW(call->window, kComment, u"");
  RefreshPage(call);
  return 0;
}

// The set replaces the working settings as a DEVMODE from outside would:
// merged, so that only what this printer takes stays, and the sheet's own
// device name is kept.
LRESULT ApplyProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM, CONTROLROW*) {
  if (!Clicked(call, message, wParam)) return 0;
  USERSETTINGLIST* sets = Sets(call->window);
  UISTATE* ui = PageUiState(call->window);
  if (sets == nullptr || sets->current == nullptr) return 1;
  if (Ask(call->window, IDS_APPLY, sets->current->name, MB_YESNO | MB_ICONWARNING) != IDYES) return 1;
  auto* merged = static_cast<DRVDEVMODE*>(GlobalAlloc(GPTR, sizeof(DRVDEVMODE)));
  if (merged == nullptr) return 1;
  *merged = *call->pdm;
  // The set's own record: its public and private parts as they were saved
  // (its paper and collation were settled when it was saved), each value
  // checked against the model.
  const bool ok = MergeDevmode(ui->model, merged, &sets->current->settings.dm, call->ppd, ui->printer,
                               MERGE_PUBLIC | MERGE_PRIVATE) != FALSE;
  if (ok) {
    std::copy(std::begin(call->pdm->dm.dmDeviceName), std::end(call->pdm->dm.dmDeviceName), merged->dm.dmDeviceName);
    *call->pdm = *merged;
  }
  GlobalFree(merged);
  if (!ok) return 1;
  NotifySettingsChanged(nullptr, nullptr, call);
  RefreshPage(call);
  return 0;
}

// ---- The dialogs --------------------------------------------------------------------

// Save as: a new set of the working settings, or one that takes another's
// place after the user agrees. True when the dialog may end.
bool SaveAs(HWND dialog) {
  USERSETTINGLIST* sets = Sets(dialog);
  SHEETCONTEXT* context = PageContext(dialog);
  if (sets == nullptr || context == nullptr) return false;
  const std::u16string name = ItemText(dialog, kNameCombo, USERSETTING_NAME_CHARS);
  const std::u16string comment = ItemText(dialog, kCommentEdit, USERSETTING_COMMENT_CHARS);
  USERSETTING* same = FindUserSetting(sets, name.c_str());
  if (same == nullptr) {
    USERSETTING* set = NewUserSetting();
    if (set == nullptr) return false;
    CopySettingText(set->name, USERSETTING_NAME_CHARS, name);
    CopySettingText(set->comment, USERSETTING_COMMENT_CHARS, comment);
    set->settings = *context->pdm;
    if (!AppendUserSetting(sets, set)) {
      GlobalFree(set);
      Ask(dialog, IDS_LIST_FULL, name, MB_OK | MB_ICONERROR);
      return false;
    }
    sets->current = set;
    Store(dialog);
    return true;
  }
  if (same == DefaultsSet(sets)) {
    Ask(dialog, IDS_NAME_USED, name, MB_OK | MB_ICONWARNING);
    return false;
  }
  const int answer = Ask(dialog, IDS_OVERWRITE, name, MB_YESNOCANCEL | MB_ICONWARNING);
  if (answer == IDNO) return false;  // another name, then
  if (answer != IDYES) return true;  // nothing saved
  CopySettingText(same->name, USERSETTING_NAME_CHARS, name);
  CopySettingText(same->comment, USERSETTING_COMMENT_CHARS, comment);
  same->settings = *context->pdm;
  same->readOnly = 0;
  sets->current = same;
  Store(dialog);
  return true;
}

// Edit: the shown set's name and comment.
bool EditSet(HWND dialog) {
  USERSETTINGLIST* sets = Sets(dialog);
  USERSETTING* set = sets != nullptr ? sets->current : nullptr;
  if (set == nullptr || set->readOnly != 0) return true;
  const std::u16string name = ItemText(dialog, kNameEdit, USERSETTING_NAME_CHARS);
  USERSETTING* same = FindUserSetting(sets, name.c_str());
  if (same != nullptr && same != set) {
    Ask(dialog, IDS_NAME_USED, name, MB_OK | MB_ICONERROR);
    return false;
  }
  CopySettingText(set->name, USERSETTING_NAME_CHARS, name);
  CopySettingText(set->comment, USERSETTING_COMMENT_CHARS, ItemText(dialog, kCommentEdit, USERSETTING_COMMENT_CHARS));
  Store(dialog);
  return true;
}

// Save as: the names a set can take the place of, all but the defaults'.
void FillNames(HWND dialog) {
  HWND combo = GetDlgItem(dialog, kNameCombo);
  SendMessageW(combo, CB_LIMITTEXT, USERSETTING_NAME_CHARS, 0);
  if (USERSETTINGLIST* sets = Sets(dialog))
    for (const USERSETTING* set = sets->first; set != nullptr; set = set->next)
      if (set != sets->first) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(set->name));
}

// Edit: the shown set's name and comment to start from.
void ShowSetTexts(HWND dialog) {
  USERSETTINGLIST* sets = Sets(dialog);
  const USERSETTING* set = sets != nullptr ? sets->current : nullptr;
  SetDlgItemTextW(dialog, kNameEdit, set != nullptr ? set->name : u"");
  SetDlgItemTextW(dialog, kCommentEdit, set != nullptr ? set->comment : u"");
}

// Both dialogs: the common procedure, their own start, and their accept
// button, which ends the dialog when what it does is done.
INT_PTR SetDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialog, bool (*accept)(HWND),
                      void (*start)(HWND)) {
  if (message == WM_COMMAND && LOWORD(wParam) == kAccept && HIWORD(wParam) == BN_CLICKED) {
    if (accept(window)) EndDialog(window, IDOK);
    return TRUE;
  }
  const INT_PTR answer = CommonDlgProc(window, message, wParam, lParam, dialog);
  if (message == WM_INITDIALOG) start(window);
  return answer;
}

const SUBDIALOGDESC kSaveAsDlg{521, UserSetDlgProc, 10, -1};
const SUBDIALOGDESC kEditDlg{522, UserSetEditDlgProc, 11, -1};
const BUTTONPARAMS kSaveAsButton{BUTTON_SUBDIALOG, &kSaveAsDlg, 1};
const BUTTONPARAMS kEditButton{BUTTON_SUBDIALOG, &kEditDlg, 1};
const BUTTONPARAMS kPlainButton{BUTTON_PLAIN};
const EDITPARAMS kCommentParams{0, 0, USERSETTING_COMMENT_CHARS};
const EDITPARAMS kNameParams{0, 0, USERSETTING_NAME_CHARS};

const CONTROLENTRY kSavedSettingsPage[] = {
    {kSetList, 0, nullptr, CTL_LIST, SetListProc, nullptr, -1, -1, nullptr},
    {kSaveAs, 0, nullptr, CTL_BUTTON, nullptr, &kSaveAsButton, -1, -1, nullptr},
    {kEdit, 0, nullptr, CTL_BUTTON, nullptr, &kEditButton, -1, -1, nullptr},
    {kDelete, 0, nullptr, CTL_BUTTON, DeleteProc, &kPlainButton, -1, -1, nullptr},
    {kApply, 0, nullptr, CTL_BUTTON, ApplyProc, &kPlainButton, -1, -1, nullptr},
    {kComment, 0, nullptr, CTL_EDIT, nullptr, &kCommentParams, -1, -1, nullptr},
};
const CONTROLENTRY kSaveAsTable[] = {
    {kCommentEdit, 0, nullptr, CTL_EDIT, nullptr, &kCommentParams, -1, -1, nullptr},
};
const CONTROLENTRY kEditTable[] = {
    {kNameEdit, 0, nullptr, CTL_EDIT, nullptr, &kNameParams, -1, -1, nullptr},
    {kCommentEdit, 0, nullptr, CTL_EDIT, nullptr, &kCommentParams, -1, -1, nullptr},
};

const DWORD kPageHelp[] = {1400, kHelp, 1408, kHelp, 1401, kHelp, 1402, kHelp, 1403, kHelp, 1404, kHelp,
                           1409, kHelp, 1406, kHelp, 1413, kHelp, 1407, kHelp, 0,    0};
const DWORD kSaveAsHelp[] = {1410, kHelp, 1411, kHelp, 1092, 7203, 1091, 9002, 1341, 9004, 0, 0};
const DWORD kEditHelp[] = {1412, kHelp, 1411, kHelp, 1092, 7303, 1091, 9002, 1341, 9004, 0, 0};

}  // namespace

UINT SavedSetLineHeight(const BYTE* ratio, DWORD size, const TEXTMETRICW& font) {
  LONG height = font.tmHeight;
  if (ratio != nullptr && size >= 4) {
    const WORD numerator = static_cast<WORD>(ratio[0] | ratio[1] << 8);
    const WORD denominator = static_cast<WORD>(ratio[2] | ratio[3] << 8);
    // A ratio of nothing scales nothing: the font's height stays.
    if (denominator != 0) height = numerator * font.tmAscent / denominator;
  }
  return static_cast<UINT>(std::max<LONG>(height, GetSystemMetrics(SM_CYICON) / 2));
}

const DIALOGDESC kSavedSettingsPageDesc{kSavedSettingsPage, Rows(kSavedSettingsPage), kHelp, kPageHelp};
const DIALOGDESC kSaveSettingsDlgDesc{kSaveAsTable, Rows(kSaveAsTable), kHelp, kSaveAsHelp};
const DIALOGDESC kEditSettingsDlgDesc{kEditTable, Rows(kEditTable), kHelp, kEditHelp};

INT_PTR UserSetDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SetDialogProc(window, message, wParam, lParam, 10, SaveAs, FillNames);
}

INT_PTR UserSetEditDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SetDialogProc(window, message, wParam, lParam, 11, EditSet, ShowSetTexts);
}
