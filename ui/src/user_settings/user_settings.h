// Saved user settings: named sets of a whole DRVDEVMODE that a user saves
// from the document sheet and applies to it later, kept machine-wide in the
// registry for each printer model (at most 20; the first is always the
// model's defaults, read-only). The list lives in the sheet's UISTATE while
// the sheet runs.
#pragma once

#include <string>
#include <vector>

#include "model/drvdevmode.h"
#include "model/modeldb.h"
#include "model/printerdata.h"
#include "sheets/sheet_session.h"
#include "win/base.h"
#include "win/font_enum.h"

inline constexpr int USERSETTING_MAX = 20;
inline constexpr int USERSETTING_NAME_CHARS = 32;
inline constexpr int USERSETTING_COMMENT_CHARS = 255;

// One saved set. The texts hold one character more than a set may have, so
// that a stored text that fills its value without a terminator still ends
// in one here.
struct USERSETTING {
  WCHAR name[USERSETTING_NAME_CHARS + 2];
  WCHAR comment[USERSETTING_COMMENT_CHARS + 2];
  DWORD readOnly;  // 1: the defaults set
  DRVDEVMODE settings;
  PRINTERDATA printerData;  // the defaults set's only; not stored
  USERSETTING* next;
  USERSETTING* prev;
};

// ---- The list ----------------------------------------------------------------

// A new zeroed set (GlobalAlloc), or null.
USERSETTING* NewUserSetting();
// Appends a set the list takes over; false (the set not taken) when the list
// is full.
bool AppendUserSetting(USERSETTINGLIST* list, USERSETTING* set);
// Removes and frees a set; the next one (the previous one for the last)
// becomes current when it was.
void RemoveUserSetting(USERSETTINGLIST* list, USERSETTING* set);
void FreeUserSettings(USERSETTINGLIST* list);
// The set of that name (exact comparison), or null.
USERSETTING* FindUserSetting(const USERSETTINGLIST* list, LPCWSTR name);
// The defaults set: the first one when it is read-only.
const USERSETTING* DefaultsSet(const USERSETTINGLIST* list);
// Copies at most `chars` characters of text into a field of chars + 1 (or
// more) and terminates it.
void CopySettingText(WCHAR* field, size_t chars, const std::u16string& text);

// ---- The store ---------------------------------------------------------------

// The store's key under HKEY_LOCAL_MACHINE: the base path (string 5016), the
// model's name, "UserSetting" and the store's version. False for a model
// whose name would name another key (a backslash or a control character in
// it) or that has no name.
bool UserSettingKeyPath(MODELDB* model, std::u16string* path);
// Loads the sets of the model into the list (emptied first), in the store's
// order, at most USERSETTING_MAX; sets whose records are damaged or of
// another driver are left out, and only the first set may be read-only.
// The first becomes current. False when the store could not be read (the
// list is empty then).
bool LoadUserSettings(MODELDB* model, USERSETTINGLIST* list);
// Saves the list as the store, in list order (flag01, flag02, ...), whole or
// not at all (model/settings_store.h). The store's valid sets the list had
// no room for stay, behind the list's; no stored record keeps a job secret
// (model/job_secrets.h). False, with the last error of the write that
// failed, when the store is as it was.
bool SaveUserSettings(MODELDB* model, const USERSETTINGLIST* list);
// The model's defaults as the list's read-only first set, named by string
// 530 (the device name of the working settings in its record).
bool InsertDefaultsSet(MODELDB* model, LPCWSTR deviceName, USERSETTINGLIST* list);

// ---- Matching and the summary --------------------------------------------------

// Whether a set holds the working settings on every item the saved-settings
// page compares (331 too when the document-monitor page is shown).
bool SettingsMatch(const DRVDEVMODE* set, const DRVDEVMODE* working, const PRINTERDATA* ppd, bool monitorPage);

// One line of the summary tree: its text and the line of its parent (-1 at
// the top).
struct SUMMARYLINE {
  std::u16string text;
  int parent;
};
// The summary of the shown settings against the model's defaults, depth
// first; lines that come out empty are left out (with what is under them).
bool BuildSummaryLines(MODELDB* model, HMODULE resources, const DRVDEVMODE* shown, const PRINTERDATA* ppd,
                       bool monitorPage, std::vector<SUMMARYLINE>* lines);

// The height of a line of the page's list of sets: the ascent of the list's
// font times the ratio of the resource library's "UIASCENTPARAM" (numerator
// and denominator, two little-endian words), or the font's height without a
// ratio to scale by; at least half an icon.
UINT SavedSetLineHeight(const BYTE* ratio, DWORD size, const TEXTMETRICW& font);
