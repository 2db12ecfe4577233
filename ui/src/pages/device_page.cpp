// The device settings page (dialog 6, template 501): the printer's settings
// one line each in list 1032 (name and current choice); combo 1061 offers
// the choices of the line chosen in the list and description 1346 explains
// the current one. The user and host entries (user names, passwords, the
// host name, the job client's request) are shown only beside the setting and
// choice they belong to, and the page is not left while one of them is
// missing or too short.
//
// Passwords are the user's secrets: they stand only in their ES_PASSWORD
// edits and in the working settings, never in a line, text or message of the
// page.

#include <string>

#include "commctrl/prsht.h"
#include "pages/device_dialogs.h"
#include "pages/pages.h"
#include "user/resources.h"

namespace {

constexpr ITEMID kClientRequest = 1061, kClientText = 1065, kSource = 1051, kHostMode = 1067;
constexpr ITEMID kUserName = 1027, kAltUser = 1095, kAltPassword = 1096, kLoginPassword = 1118,
                 kUserPassword = 1119;
constexpr int kSettingsList = 1032, kSettingsCombo = 1061;
// Passwords shorter than this (but not empty) are refused.
constexpr size_t kShortestPassword = 4;

// ---- Reading the entries ------------------------------------------------------

std::u16string TextOf(const PAGECALL* call, ITEMID item) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  if (GetItemValue(item, call->pdm, call->ppd, &type, &size, &v) != ITEM_OK || type != ITEMTYPE_WTEXT ||
      v.psz == nullptr)
    return {};
  return v.psz;
}

bool Blank(const std::u16string& text) { return text.find_first_not_of(u' ') == std::u16string::npos; }

CONTROLROW* PageRow(PAGECALL* call, int id) {
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  return FindControlRow(rows, count, id);
}

// The setting of the list's chosen line, or ITEM_NONE.
ITEMID ChosenSetting(PAGECALL* call) {
  const ITEMBINDING* b = CurrentBinding(PageRow(call, kSettingsList));
  return b != nullptr ? b->item : ITEM_NONE;
}

// ---- The user and password checks ---------------------------------------------

// The entries a check looks at, each with the message that names the fault.
enum Check : unsigned {
  CHECK_USER = 1,      // the user name the source needs
  CHECK_PASSWORD = 2,  // every password either empty or long enough
  CHECK_CLIENT = 4,    // the job client's request text while the request is on
};
struct CHECKMESSAGE {
  Check check;
  UINT text;
  UINT caption;
  ITEMID setting;  // the list's line that shows the entry
};
constexpr CHECKMESSAGE kChecks[] = {
    {CHECK_USER, 12719, 12718, kSource},
    {CHECK_PASSWORD, 12721, 12720, kSource},
    {CHECK_CLIENT, 12711, 12710, kClientRequest},
};

bool Passes(const PAGECALL* call, Check check) {
  switch (check) {
    case CHECK_USER: {
      const LONG source = ReadNumber(kSource, call->pdm, call->ppd);
      if (source == 1) return !Blank(TextOf(call, kUserName));
      if (source == 2) return !Blank(TextOf(call, kAltUser));
      return true;
    }
    case CHECK_PASSWORD:
      for (ITEMID item : {kAltPassword, kLoginPassword, kUserPassword}) {
        const size_t n = TextOf(call, item).size();
        if (n > 0 && n < kShortestPassword) return false;
      }
      return true;
    case CHECK_CLIENT:
      return ReadNumber(kClientRequest, call->pdm, call->ppd) != 1 || !TextOf(call, kClientText).empty();
  }
  return true;
}

// The first of the checks that fails, or null.
const CHECKMESSAGE* FailedCheck(const PAGECALL* call, unsigned checks) {
  for (const CHECKMESSAGE& c : kChecks)
    if ((checks & c.check) != 0 && !Passes(call, c.check)) return &c;
  return nullptr;
}

void Warn(PAGECALL* call, const CHECKMESSAGE& c) {
  WCHAR text[512] = {}, caption[128] = {};
  LoadStringW(PageModule(call->window), c.text, text, 512);
  LoadStringW(PageModule(call->window), c.caption, caption, 128);
  MessageBoxW(call->window, text, caption, MB_ICONWARNING);
}

// The list shows the line of a setting again (its edits follow at the next
// refresh) and keeps the focus.
void ShowSettingLine(PAGECALL* call, CONTROLROW* list, ITEMID setting) {
  for (size_t line = 0; line < list->lines.size(); ++line) {
    const ITEMBINDING* b = GetBinding(list, list->lines[line]);
    if (b == nullptr || b->item != setting) continue;
    SetCurrentBinding(list, list->lines[line]);
    SendDlgItemMessageW(call->window, kSettingsList, LB_SETCURSEL, line, 0);
  }
  SetFocus(GetDlgItem(call->window, kSettingsList));
}

// Leaving the page: what the edits hold counts, also when one still has the
// focus (its own commit comes after the lists' rows), so they are taken
// first. 1 keeps the page.
LRESULT CheckBeforeLeaving(PAGECALL* call) {
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  for (int i = 0; i < count; ++i) {
    CONTROLROW* row = &rows[i];
    if (row->entry->kind != CTL_EDIT || row->busy || !IsWindowVisible(GetDlgItem(call->window, row->entry->id)))
      continue;
    row->busy = true;
    CommitEditText(call, COMMIT_LEAVING, row);
    row->busy = false;
  }
  const CHECKMESSAGE* failed = FailedCheck(call, CHECK_USER | CHECK_PASSWORD | CHECK_CLIENT);
  if (failed == nullptr) return 0;
  Warn(call, *failed);
  ShowSettingLine(call, PageRow(call, kSettingsList), failed->setting);
  return 1;
}

// Both option rows of the page (the list and the combo) check the entries
// when the page is left; the user is told once. The list asks first and
// leaves its answer with the combo, which takes it instead of asking again.
constexpr LONG kNoAnswer = 0, kPassed = 1, kKept = 2;
LRESULT AskBeforeLeaving(PAGECALL* call, CONTROLROW* row) {
  if (!call->changesAllowed) return 0;  // nothing here can be changed, so nothing can be mended
  CONTROLROW* combo = PageRow(call, kSettingsCombo);
  if (row->entry->id == kSettingsCombo && row->own != kNoAnswer) {
    const LRESULT answer = row->own == kKept ? 1 : 0;
    row->own = kNoAnswer;
    return answer;
  }
  const LRESULT answer = CheckBeforeLeaving(call);
  if (row->entry->id == kSettingsList && combo != nullptr) combo->own = answer == 1 ? kKept : kPassed;
  return answer;
}

// Moving the list off a line whose entries are wrong: told, and the line
// stays. True when the move may go on.
bool MayLeaveLine(PAGECALL* call, CONTROLROW* list) {
  if (!call->changesAllowed) return true;
  const ITEMID leaving = ChosenSetting(call);
  const unsigned checks = leaving == kSource ? CHECK_USER | CHECK_PASSWORD
                          : leaving == kClientRequest ? CHECK_CLIENT
                                                       : 0u;
  const CHECKMESSAGE* failed = checks != 0 ? FailedCheck(call, checks) : nullptr;
  if (failed == nullptr) return true;
  Warn(call, *failed);
  ShowSettingLine(call, list, failed->setting);
  return false;
}

bool Lists(const WORD* changed, ITEMID item) {
  for (; changed != nullptr && *changed != 0; ++changed)
    if (*changed == item) return true;
  return false;
}

// A new authentication source (other than the page's first) asks for its
// password anew: the one kept for that source is emptied.
void EmptyNewSourcePassword(PAGECALL* call, CONTROLROW* list, const WORD* changed) {
  if (!call->changesAllowed || !Lists(changed, kSource)) return;
  const LONG source = ReadNumber(kSource, call->pdm, call->ppd);
  if (source == list->own) return;
  const ITEMID password = source == 0 ? kLoginPassword : source == 1 ? kUserPassword : source == 2 ? kAltPassword : 0;
  if (password == 0) return;
  const ITEMVALUE empty = ItemText(u"");
  if (!SetItemValueChecked(password, call->pdm, call->ppd, -1, ITEMTYPE_WTEXT, &empty)) return;
  int count = 0;
  CONTROLROW* rows = DialogRows(PageContext(call->window), call->dialog, &count);
  ReadBindings(call->window, rows, count);
}

bool IsKill(UINT message, LPARAM lParam) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  return message == WM_NOTIFY && hdr != nullptr && hdr->code == PSN_KILLACTIVE;
}

// ---- Own handlers -------------------------------------------------------------------

// List 1032 keeps the authentication source the page started with.
LRESULT SettingsListProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call != nullptr) {
    if (message == WM_INITDIALOG) row->own = ReadNumber(kSource, call->pdm, call->ppd);
    if (message == UM_REFRESH) EmptyNewSourcePassword(call, row, reinterpret_cast<const WORD*>(lParam));
    if (IsKill(message, lParam)) return AskBeforeLeaving(call, row);
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE && !MayLeaveLine(call, row)) return 0;
  }
  return ListCtlProc(call, message, wParam, lParam, row);
}

LRESULT SettingsComboProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row) {
  if (call != nullptr) {
    if (message == WM_INITDIALOG) row->own = kNoAnswer;
    if (IsKill(message, lParam)) return AskBeforeLeaving(call, row);
  }
  return ComboCtlProc(call, message, wParam, lParam, row);
}

// ---- Hooks ------------------------------------------------------------------------------

// Combo 1061 offers the choices of the list's line.
LRESULT FollowSettingsList(PAGECALL* call, UINT, WPARAM, LPARAM, CONTROLROW* row, DWORD) {
  const CONTROLROW* list = PageRow(call, kSettingsList);
  if (list != nullptr && list->current >= 0) SetCurrentBinding(row, list->current);
  return 1;
}

// An edit (and its label) is shown and usable only while the list's line is
// its setting with the choice it belongs to.
struct SHOWRULE {
  ITEMID setting;
  LONG value;
  bool unlessValue;  // shown for every choice but `value`
};
constexpr SHOWRULE kShowRules[] = {
    {kSource, 1, false},          // 0: the user name
    {kSource, 2, false},          // 1: the alternate user and its password
    {kSource, 1, false},          // 2: the user password
    {kSource, 0, false},          // 3: the login password
    {kHostMode, 1, false},        // 4: the host name
    {kClientRequest, 0, true},    // 5: the job client's request text
};

LRESULT ShowForSetting(PAGECALL* call, UINT, WPARAM, LPARAM, CONTROLROW* row, DWORD rule) {
  const SHOWRULE& r = kShowRules[rule];
  const LONG value = ReadNumber(r.setting, call->pdm, call->ppd);
  bool shown = ChosenSetting(call) == r.setting && (r.unlessValue ? value != r.value : value == r.value);
  // A sheet that allows no changes shows the request text for the request
  // that is on, as the description row does.
  if (!call->changesAllowed && r.unlessValue) shown = shown && value == 1;
  const bool kept = row->entry->hook != nullptr && row->entry->hook->keepEnabled == 1;
  const BOOL usable = shown && (call->changesAllowed || kept) ? TRUE : FALSE;
  for (int id : {row->entry->id, row->entry->labelId}) {
    HWND control = GetDlgItem(call->window, id);
    if (control == nullptr) continue;
    ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
    EnableWindow(control, usable);
  }
  // A hidden edit is left alone: its handler would enable it again.
  return shown ? 1 : 0;
}

// Every refresh and notification, so that nothing shows a hidden edit again.
constexpr WORD kShownOn = HOOK_REFRESH | HOOK_NOTIFY;
const CONTROLHOOK kFollowsList{kShownOn, 0, FollowSettingsList, 0};
const CONTROLHOOK kShowUser{kShownOn, 0, ShowForSetting, 0};
const CONTROLHOOK kShowAltUser{kShownOn, 0, ShowForSetting, 1};
const CONTROLHOOK kShowUserPassword{kShownOn, 0, ShowForSetting, 2};
const CONTROLHOOK kShowLoginPassword{kShownOn, 0, ShowForSetting, 3};
const CONTROLHOOK kShowHostName{kShownOn, 0, ShowForSetting, 4};
const CONTROLHOOK kShowClientText{kShownOn, 0, ShowForSetting, 5};
const HOOKRECORD kFollowsListRecord{0, &kFollowsList};
const HOOKRECORD kUserRecord{1, &kShowUser};
const HOOKRECORD kAltUserRecord{0, &kShowAltUser};
const HOOKRECORD kAltPasswordRecord{0, &kShowAltUser};
const HOOKRECORD kUserPasswordRecord{1, &kShowUserPassword};
const HOOKRECORD kLoginPasswordRecord{1, &kShowLoginPassword};
const HOOKRECORD kHostNameRecord{0, &kShowHostName};
const HOOKRECORD kClientTextRecord{0, &kShowClientText};

// ---- Dialog 6: the device settings page ----------------------------------------------

const BINDINGDEF kSettings[] = {B(1061), B(1063), B(1028), B(1029), B(1066), B(1069),
                                B(1070), B(1051), B(1067), B(1030), B(1031), B(1032)};
const BINDINGDEF kUserNameItem[] = {B(kUserName)};
const BINDINGDEF kAltUserItem[] = {B(kAltUser)};
const BINDINGDEF kAltPasswordItem[] = {B(kAltPassword)};
const BINDINGDEF kUserPasswordItem[] = {B(kUserPassword)};
const BINDINGDEF kLoginPasswordItem[] = {B(kLoginPassword)};
const BINDINGDEF kHostNameItem[] = {B(1068)};
const BINDINGDEF kClientTextItem[] = {B(kClientText)};

// One line per setting: its name, a tab, its current choice.
const LISTPARAMS kSettingsLines{2, LINE_NAME | LINE_OPTION, 150, 0};
const DESCPARAMS kDescribesListLine{kSettingsList};
// Texts, written when the edit is left; the request text takes 128 characters.
const EDITPARAMS kTextEdit{0};
const EDITPARAMS kClientTextEdit{0, 0, 128};
// The font substitution (513) and custom size (514) dialogs have procedures
// of their own (no control table).
const SUBDIALOGDESC kFontSubstitution{513, FontSubstDlgProc, -1, -1};
const SUBDIALOGDESC kCustomSizes{514, CustomSizeDlgProc, -1, -1};
const BUTTONPARAMS kFontSubstitutionButton{BUTTON_SUBDIALOG, &kFontSubstitution, 1};
const BUTTONPARAMS kCustomSizesButton{BUTTON_SUBDIALOG, &kCustomSizes, 1};

const CONTROLENTRY kDevicePage[] = {
    {kSettingsList, BIND(kSettings), CTL_LIST, SettingsListProc, &kSettingsLines, -1, -1, &kKeepEnabled},
    {kSettingsCombo, BIND(kSettings), CTL_COMBO, SettingsComboProc, &kDefaultListParams, 1298, 443,
     &kFollowsListRecord},
    {1343, BIND(kUserNameItem), CTL_EDIT, nullptr, &kTextEdit, 1299, -1, &kUserRecord},
    {12704, BIND(kAltUserItem), CTL_EDIT, nullptr, &kTextEdit, 12703, -1, &kAltUserRecord},
    {12706, BIND(kAltPasswordItem), CTL_EDIT, nullptr, &kTextEdit, 12705, -1, &kAltPasswordRecord},
    {12715, BIND(kUserPasswordItem), CTL_EDIT, nullptr, &kTextEdit, 12714, -1, &kUserPasswordRecord},
    {12717, BIND(kLoginPasswordItem), CTL_EDIT, nullptr, &kTextEdit, 12716, -1, &kLoginPasswordRecord},
    {1498, BIND(kHostNameItem), CTL_EDIT, nullptr, &kTextEdit, 1497, -1, &kHostNameRecord},
    {1347, BIND(kClientTextItem), CTL_EDIT, nullptr, &kClientTextEdit, 1300, -1, &kClientTextRecord},
    {1064, 0, nullptr, CTL_BUTTON, nullptr, &kFontSubstitutionButton, -1, -1, &kKeepEnabled},
    {1065, 0, nullptr, CTL_BUTTON, nullptr, &kCustomSizesButton, -1, -1, &kKeepEnabled},
    {1346, BIND(kSettings), CTL_DESCRIPTION, nullptr, &kDescribesListLine, -1, -1, nullptr},
};

// The help of the combo and its label (1061, 1298) follows the list's line
// when it is asked for.
const DWORD kDevicePageHelp[] = {
    1298, 27100, 1061, 27100, 1299, 27300, 1343, 27300, 12705, 27300, 12706, 27300, 1300, 27100, 1347, 27100,
    12714, 27300, 12715, 27300, 12716, 27300, 12717, 27300, 12703, 27300, 12704, 27300, 1064, 27700, 1065, 27800,
    1057, 5101, 1032, 5101, 1058, 5102, 1344, 5102, 1345, 5102, 1346, 5102, 1497, 5102, 1498, 5102, 1090, 9003,
    0, 0,
};

}  // namespace

const DIALOGDESC kDevicePageDesc{kDevicePage, Rows(kDevicePage), 17000, kDevicePageHelp};
