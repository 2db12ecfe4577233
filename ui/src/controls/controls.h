// The control framework of the property-sheet pages: every page and dialog
// is a constant table of control rows; one dispatcher sends each window
// message to the rows, keeps each row's bindings (the settings it shows,
// their option lists and current options) in step with the working
// settings, checks the choices against the model's rules and refreshes the
// page after a change.
//
// The tables are constant and shared by every sheet of the process. What
// changes while a sheet runs (which table is bound, the bindings' values,
// lists and current options, the current binding of a row) lives in the
// sheet's own state, so two sheets open at once never see each other's.
#pragma once

#include <string>
#include <vector>

#include "model/drvdevmode.h"
#include "model/items.h"
#include "model/modeldb.h"
#include "model/option_lists.h"
#include "model/printerdata.h"
#include "user/winuser.h"
#include "win/base.h"

struct SHEETCONTEXT;
struct UISTATE;
struct SNAPSHOT;
struct CONSTRAINTRESULT;

// Private window messages of the framework.
inline constexpr UINT UM_REFRESH = 2524;      // wParam: causing control id or 0; lParam: changed list
inline constexpr UINT UM_SHEETEND = 2525;     // the sheet ends; no PAGECALL
inline constexpr UINT UM_BEFORERESTORE = 2527;
inline constexpr UINT UM_SHOWWARNINGS = 2528;

// Control kinds.
inline constexpr int CTL_NONE = 0;
inline constexpr int CTL_COMBO = 1;
inline constexpr int CTL_LIST = 2;
inline constexpr int CTL_PICTURE = 3;
inline constexpr int CTL_EDIT = 4;
inline constexpr int CTL_RADIO = 5;
inline constexpr int CTL_BUTTON = 6;
inline constexpr int CTL_CHECK = 7;
inline constexpr int CTL_SCROLL = 8;
inline constexpr int CTL_SPIN = 9;
inline constexpr int CTL_LABEL = 10;
inline constexpr int CTL_DESCRIPTION = 11;

inline constexpr ITEMID ITEM_NONE = 0xFFFF;
// Phase masks of a binding.
inline constexpr WORD PHASE_SHOW = 1;    // every option checked when a page is shown
inline constexpr WORD PHASE_CHANGE = 2;  // the current option checked after a change
inline constexpr WORD PHASE_BOTH = PHASE_SHOW | PHASE_CHANGE;

// Message classes and notify classes of hooks.
inline constexpr WORD HOOK_REFRESH = 1;
inline constexpr WORD HOOK_NOTIFY = 2;
inline constexpr WORD HOOK_SETACTIVE = 1;
inline constexpr WORD HOOK_KILLACTIVE = 2;

// What every handler is given: built for each message.
struct PAGECALL {
  HWND window;
  BOOL changesAllowed;
  int dialog;  // -1: none
  HWND parent;
  DRVDEVMODE* pdm;
  PRINTERDATA* ppd;
};

// One setting shown by a row, as the sheet sees it now.
struct ITEMBINDING {
  ITEMID item;       // ITEM_NONE: no item
  WORD type;         // written when the value is read
  LONG size;
  ITEMVALUE value;
  OPTIONLIST* list;  // the sheet's list of the item, bound when the page opens
  WORD phaseMask;
  int option;        // current option index, -1: the value is not an option
};

struct CONTROLROW;
struct CONTROLENTRY;
using CONTROLPROC = LRESULT (*)(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam,
                                CONTROLROW* row);
// Answers 0 to keep the row's handler from this message.
using CONTROLHOOKPROC = LRESULT (*)(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam,
                                    CONTROLROW* row, DWORD userData);

struct CONTROLHOOK {
  WORD messageClasses;
  WORD notifyClasses;  // 0: every notification of the classes above
  CONTROLHOOKPROC hook;
  DWORD userData;
};
struct HOOKRECORD {
  DWORD keepEnabled;  // 1: stays enabled in a sheet that allows no changes
  const CONTROLHOOK* hook;
};
// Marks a row that stays enabled in a read-only sheet and has no hook.
extern const HOOKRECORD kKeepEnabled;

// The constant part of a binding.
struct BINDINGDEF {
  ITEMID item;
  WORD phaseMask;
};

// One row of a control table (constant data).
struct CONTROLENTRY {
  int id;  // -1: a row without a window, binding items for the checks only
  int bindingCount;
  const BINDINGDEF* bindings;
  int kind;
  CONTROLPROC handler;  // null: the kind's default
  const void* params;
  int labelId;   // -1: none
  int secondId;  // accelerator text string id, -1: none
  const HOOKRECORD* hook;
};

// A row of a bound table: its constant entry and the sheet's state of it.
struct CONTROLROW {
  const CONTROLENTRY* entry;
  int current;  // current binding index, -1: none
  int bindingCount;
  ITEMBINDING* bindings;
  // What the kinds keep of a row while the sheet runs.
  bool busy = false;      // a change of the row's own is under way
  bool typing = false;    // the user is typing in it (hour and minute edits)
  bool filling = false;   // a refill is applying its first line
  int belowLow = 0;       // spins that wrap: steps taken below the low end
  std::u16string kept{};  // the password and pass-code edits' last good text
  LONG own = 0;           // what a row's own handler keeps of the row (its page's rule)
  // A number edit: the value it held when the user began to type in it,
  // which a refused number leaves the setting at.
  LONG entered = 0;
  bool hasEntered = false;
  // Lists and combos: what each line stands for (an option of the current
  // binding, or a binding of a row listing its bindings).
  std::vector<int> lines{};
};

struct DIALOGDESC {
  const CONTROLENTRY* table;
  int count;
  DWORD helpId;  // the page's help topic, 0: none
  // The context help of single controls: {control id, help id} pairs ended
  // by 0, or null.
  const DWORD* helpPairs = nullptr;
};
inline constexpr int DIALOG_COUNT = 26;
// Indexed by the dialog index, followed by an all-zero row.
extern const DIALOGDESC* const kDialogs[DIALOG_COUNT + 1];

// A row's own text for the line of an option (a rule of its page): false
// keeps the option's own text.
using LINETEXTPROC = bool (*)(PAGECALL* call, CONTROLROW* row, const OPTIONENTRY* option, std::u16string* line);
// Parameters of combos and lists.
struct LISTPARAMS {
  WORD mode;  // 1: the options of the current binding
  WORD lineFlags;
  WORD tabStop;
  WORD pictureFlags;
  LINETEXTPROC lineText = nullptr;  // mode 1: the lines' texts, null: the options' own
};
extern const LISTPARAMS kDefaultListParams;

// Line flags (rows that list their bindings) and picture flags of combos
// and lists.
inline constexpr WORD LINE_NAME = 0x1;    // the line starts with the item's name
inline constexpr WORD LINE_OPTION = 0x2;  // the line holds the current option's text
inline constexpr WORD PICTURE_ICON = 0x2;    // an icon by the option value; a choice writes its negation
inline constexpr WORD PICTURE_VERDICT = 0x4; // a bitmap by the option's verdict
inline constexpr WORD PICTURE_COLOUR = 0x8;  // the item data is the option's colour

// Parameters of edits. Nothing of an edit's state is kept here: the busy and
// typing marks are the sheet's (CONTROLROW).
inline constexpr WORD EDIT_NUMBER = 0x0001;     // numeric value, else a text
inline constexpr WORD EDIT_RULE = 0x0002;       // a text rule with an invalid-input message
inline constexpr WORD EDIT_DECIMAL = 0x0010;    // fixed point with `decimals` places
inline constexpr WORD EDIT_TENTHS = 0x0020;     // the stored value is ten times the shown one
inline constexpr WORD EDIT_SIGNED = 0x0100;     // a leading + or - is allowed
inline constexpr WORD EDIT_WITH_SPIN = 0x0200;  // paired with a spin control
inline constexpr WORD EDIT_NOT_BLANK = 0x1000;  // a text of spaces only is refused
// An empty text is allowed and the value is written while the user types; a
// text edit with it is not rewritten by the refresh it caused itself.
inline constexpr WORD EDIT_LIVE = 0x2000;
// The characters a text edit takes (ANSI): lowest to highest (highest 0: any
// character) and the extra ones; the message (a string id, -1 none) shown
// for a text that breaks the rule.
struct TEXTRULE {
  char lowest;
  char highest;
  const char* extra;
  int messageId;
};
struct EDITPARAMS {
  WORD flags;
  WORD decimals = 0;   // fixed-point places
  WORD maxLength = 0;  // EM_LIMITTEXT; for a text counted in ANSI bytes; 0: the item's size
  WORD reserved = 0;
  const TEXTRULE* rule = nullptr;
};

// Parameters of scroll bars: orientation 1 horizontal, else vertical.
struct SCROLLPARAMS {
  WORD orientation;
  WORD reserved;
  WORD pageStep;
};
// Parameters of spins (up-down controls whose buddy is the edit row that
// shares their bindings).
inline constexpr BYTE SPIN_TENTHS = 0x20;  // the stored value is ten times the shown one
struct SPINPARAMS {
  BYTE flags;
};
// Parameters of radio buttons: every button of a group has its own row with
// the same bindings and these parameters; button k stands for option k.
struct RADIOPARAMS {
  int count;
  const int* buttons;
};
// Parameters of descriptions: the control whose current binding the text
// follows, or -1.
struct DESCPARAMS {
  int follows;
};

// Push buttons.
inline constexpr int BUTTON_PLAIN = 0;      // the row's own handler or hook works
inline constexpr int BUTTON_OK = 1;         // OK of a modal dialog
inline constexpr int BUTTON_CANCEL = 2;     // Cancel of a modal dialog
inline constexpr int BUTTON_DEFAULTS = 3;   // restore the defaults of the dialog's items
inline constexpr int BUTTON_SUBDIALOG = 4;  // open a modal sub-dialog
inline constexpr int BUTTON_NESTED = 5;     // open a nested property sheet
inline constexpr int BUTTON_SHELL = 6;      // open the string `count` with the shell
inline constexpr int BUTTON_HELP = 7;       // the dialog's help
// A sub-dialog: its template (from the resource library of the page that
// opens it), procedure and dialog index (-1: no control table).
struct SUBDIALOGDESC {
  WORD templateId;
  DLGPROC procedure;
  int dialog;
  int reserved;  // -1
  int flag = 0;  // not read
  int extra = 0;
};
// One page of a nested sheet.
struct NESTEDPAGEDESC {
  WORD templateId;
  DLGPROC procedure;
  int dialog;
  int reserved;  // -1
  int zero;
};
struct BUTTONPARAMS {
  int action;
  const void* descriptor = nullptr;  // SUBDIALOGDESC (action 4) or NESTEDPAGEDESC array (action 5)
  int count = 0;           // descriptors or pages (4, 5), the string id (6); 0: nothing to open
  int startTemplate = 0;   // the nested sheet's first page
  int checkFlag = 0;       // 1: check checkItem's stored value before opening
  ITEMID checkItem = 0;
};
// The buttons every page and dialog shares, looked up after its own table:
// OK 1092, Cancel 1091 and 2, restore defaults 1090, help 1341.
extern const CONTROLENTRY kCommonButtons[];
extern const int kCommonButtonCount;

// ---- Per-sheet state -------------------------------------------------------

struct SHEETCONTROLS;
SHEETCONTROLS* CreateSheetControls();
// Tells every bound table that the sheet ends (2525, no PAGECALL), then frees
// the sheet's bindings and option lists.
void FreeSheetControls(SHEETCONTROLS* controls);

// The bound rows of a dialog in this sheet (null and 0 while not bound).
CONTROLROW* DialogRows(SHEETCONTEXT* context, int dialog, int* count);
// Binds a control table to this sheet as the table of a dialog index: rows,
// and the sheet's option list of every binding (built once per sheet and
// item). Answers 1 when bound now, 0 when that index was bound already, -1
// on failure.
int BindDialogTable(SHEETCONTEXT* context, int dialog, const DIALOGDESC* desc);
// Binds the dialog's own table (kDialogs) when it is not yet bound to this
// sheet; answers as BindDialogTable.
int BindListsIfNeeded(PAGECALL* call);
// The sheet's own list of an item, built when first asked for.
OPTIONLIST* SheetOptionList(SHEETCONTEXT* context, ITEMID item);
// Builds the sheet's list of an item anew from the current settings (the
// installed options, the output bins); every binding of it takes the new one.
OPTIONLIST* RebuildSheetOptionList(SHEETCONTEXT* context, ITEMID item);
// The table bound to a dialog index of this sheet, or null.
const DIALOGDESC* BoundDialogTable(SHEETCONTEXT* context, int dialog);

// ---- The framework ----------------------------------------------------------

BOOL InitPageCall(PAGECALL* call, HWND window, int dialog);
SHEETCONTEXT* PageContext(HWND window);
UISTATE* PageUiState(HWND window);
MODELDB* PageModel(HWND window);
HMODULE PageModule(HWND window);

LRESULT DispatchControlMessage(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam,
                               CONTROLROW* rows, int count, LRESULT defaultAnswer);
// After a kind handler wrote a user change. Owns the changed list: it is
// freed here whatever the outcome.
BOOL NotifySettingsChanged(CONTROLROW* row, WORD* changed, PAGECALL* call);
BOOL BroadcastRefresh(CONTROLROW* row, const WORD* changed, PAGECALL* call);
BOOL ConstraintPass(HWND window, CONTROLROW* row, CONTROLROW* rows, int count, int phase,
                    const WORD* changed);
void ReadBindings(HWND window, CONTROLROW* rows, int count);
void UpdateCurrentBindings(CONTROLROW* rows, int count);
// After the page's option lists were rebuilt: fresh constraint states, the
// settings conformed to the model (a change becomes the sheet's first
// pending warning) and every option checked again.
BOOL RecheckPage(PAGECALL* call);
BOOL GetWorkingSettings(HWND window, DRVDEVMODE** pdm, PRINTERDATA** ppd);
// A numeric item's value (0, and *ok false, when it cannot be read), and a
// numeric item written in its own type.
LONG ReadNumber(ITEMID item, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, bool* ok = nullptr);
bool WriteNumber(ITEMID item, DRVDEVMODE* pdm, PRINTERDATA* ppd, LONG value);
// The colour mode of the working settings as last read, for the illustrations.
DWORD IllustrationColourMode(HWND window);

SNAPSHOT* GetCurrentSnapshot(PAGECALL* call);
BOOL CommitSnapshot(PAGECALL* call, SNAPSHOT* snapshot);
BOOL RestoreSnapshot(PAGECALL* call, SNAPSHOT* snapshot);
// The snapshot stack's done flag of the sheet (set once a page applied or
// restored the settings, cleared whenever a page is shown).
BOOL* SnapshotDoneFlag(HWND window);

ITEMBINDING* GetBinding(CONTROLROW* row, int index);
ITEMBINDING* CurrentBinding(CONTROLROW* row);
OPTIONLIST* CurrentOptionList(CONTROLROW* row);
int CurrentOptionIndex(CONTROLROW* row);
void SetCurrentBinding(CONTROLROW* row, int index);
CONTROLROW* FindControlRow(CONTROLROW* rows, int count, int id);
int FindOptionIndex(const OPTIONLIST* list, const ITEMVALUE* value, WORD type, int count);
const DIALOGDESC* DialogTable(int dialog);
// The resolution mode of a list's own verdict, or of option n (-1 when
// there is no verdict).
int ListVerdict(const OPTIONLIST* list);
int OptionVerdict(const OPTIONLIST* list, WORD n);
BOOL EnableByItemState(HWND window, CONTROLROW* row, WORD* mode);
// The pictures of list lines, the sheet's own (loaded again when one is
// missing): the icons of a setting off (252) and on (253), the bitmaps of an
// option the rules refuse (224) and of one they ask about (223).
inline constexpr int IMAGE_ICON_OFF = 0;
inline constexpr int IMAGE_ICON_ON = 1;
inline constexpr int IMAGE_BITMAP_REFUSED = 2;
inline constexpr int IMAGE_BITMAP_ASKS = 3;
HANDLE SheetImage(HWND window, int which);
// The watermark preview's two cursors (11920, 11921), the page's while it lives.
void LoadWatermarkCursors(HWND window);
void FreeWatermarkCursors(HWND window);
HCURSOR WatermarkCursor(HWND window, int n);
// The colour items kept aside while the job type is fax: 0 colour mode, 1
// colour correction, 2 colour preset.
void SetFaxReserve(HWND window, int n, DWORD value);
BOOL GetRangeOptions(HWND window, ITEMID item, ITEMVALUE* high, ITEMVALUE* low);
// The range of a binding: 1 to the option count of a fixed list, the low
// and high options of a range. False without a list that gives one.
BOOL BindingRange(const ITEMBINDING* binding, LONG* low, LONG* high);

// ---- Writing a user choice ---------------------------------------------------

inline constexpr int CHANGE_DONE = 1;
inline constexpr int CHANGE_REFUSED = 2;
inline constexpr int CHANGE_SAME = 3;
inline constexpr int CHANGE_FAILED = -1;
// Writes value into the binding's item through the constraint resolution
// and the follow-up rules (job type dialogs, blank sides after a paper
// change, the custom watermark colour). The one way a user's change reaches
// the settings. CHANGE_DONE hands out the changed list in *changed (every
// item written, follow-ups included); the caller passes it on to
// NotifySettingsChanged.
int ApplyChange(PAGECALL* call, ITEMBINDING* binding, WORD type, const ITEMVALUE* value,
                WORD** changed);
// 1 to 4: how the output paper suits the blank-side rule.
int PaperFitClass(HWND window, DRVDEVMODE* pdm, PRINTERDATA* ppd);

// ---- Edits -----------------------------------------------------------------------

inline constexpr int COMMIT_TYPING = 1;
inline constexpr int COMMIT_LEAVING = 2;
// The edit's text parsed and written through ApplyChange: its answer, 2 for
// an invalid text, 3 for a disabled control, -1 failure.
int CommitEditText(PAGECALL* call, int mode, CONTROLROW* row);
inline constexpr int PARSE_VALID = 0;
inline constexpr int PARSE_INVALID = -2;
inline constexpr int PARSE_FAILED = -1;
int ParseEditText(PAGECALL* call, CONTROLROW* row, ITEMVALUE* value, std::u16string* text);
BOOL ValidateNumberText(const char* text, char lowest, char highest, const char* extra, WORD flags,
                        WORD decimals);
BOOL FormatEditValue(std::u16string* out, WORD decimals, BOOL isSigned, WORD type, const ITEMVALUE* value);
// A length in micrometres as hundredths of an inch, rounded to the nearest:
// how the image-shift lengths and their ranges are shown in inches.
LONG MicronsToInchHundredths(LONG microns);

// ---- Lists, buttons and dialogs ----------------------------------------------------

inline constexpr int COLUMN_LIST = 0;
inline constexpr int COLUMN_COMBO = 1;
// Refills a list or combo from its bindings; 1, 0, or the answer of
// applying the first line when the stored value is none of the lines.
int FillOptionControl(PAGECALL* call, CONTROLROW* row, int column);
// Actions 4 and 5: the dialog's or nested sheet's result, 0 when nothing
// opened.
INT_PTR OpenSubDialog(PAGECALL* call, CONTROLROW* row);
// Opens what the parameters of a sub-dialog or nested-sheet button name (as
// OpenSubDialog does for a row).
INT_PTR OpenDialogFor(PAGECALL* call, const BUTTONPARAMS* params);
BOOL RestoreDefaults(CONTROLROW* row, PAGECALL* call);
// OK (1) or Cancel (2) of a modal dialog; false when a control keeps it open.
BOOL EndOfDialog(PAGECALL* call, int action);

// ---- Page procedures --------------------------------------------------------

// The common procedure of the sheets' pages, for the given dialog index.
INT_PTR CommonPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialog);
// The common procedure of modal sub-dialogs (lParam at WM_INITDIALOG: the
// SHEETCONTEXT).
INT_PTR CommonDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialog);
// The common procedure of a nested sheet's pages (lParam at WM_INITDIALOG:
// the PROPSHEETPAGE whose lParam is the SHEETCONTEXT); dialog -1 handles
// notifications only.
INT_PTR NestedPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialog);
// The dispatch of a page's activation (phase 1) or of a refresh (0).
LRESULT DispatchPageMessage(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, int phase);
void UpdateControlLabels(HWND window, CONTROLROW* rows, int count);
// Help of a page or dialog: the topic (PSN_HELP, help buttons), a control's
// (WM_HELP) or the context menu's (WM_CONTEXTMENU). 1 when help was shown.
BOOL ShowPageHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialog);
// The driver's help file, empty (260 zeros) when it cannot be found.
void HelpFilePath(const DRVDEVMODE* pdm, WCHAR out[260]);

INT_PTR PaperPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR ImagePageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR OutputPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR WatermarkPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR TrueTypePageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR DeviceSetupPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR OptionsPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR MonitorPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR UserSettingsPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR AboutPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Pages of the nested colour sheet with a control table.
INT_PTR ColorAdjustPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR ImageOptionsPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Pages of the nested colour sheet that work without a control table: the
// colour balance page (template 512) and the colour matching page (507).
INT_PTR ColorBalancePageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR IcmPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sub-dialogs.
INT_PTR UserSetDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);         // 10
INT_PTR UserSetEditDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);     // 11
INT_PTR VersionDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);         // 12
INT_PTR Version2DlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);        // 13
INT_PTR OutputOptionsDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);   // 14
INT_PTR ImageShiftDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);      // 17
INT_PTR LayoutDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);          // 18
INT_PTR BlankSideDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);       // 19
INT_PTR JobOptionDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);       // 20
INT_PTR JobOption2DlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);      // 21
INT_PTR JobOption3DlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);      // 22
INT_PTR CoverDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);           // 23
INT_PTR PaperOptionsDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);    // 24
// The debug-flags dialog (template 531) behind the hidden button 1653; its
// button shown or hidden when a version dialog starts (ShowDebugButton, for
// every message of theirs), or shown by its gesture (a double click with
// both mouse buttons, Shift and Control on it).
INT_PTR DebugFlagsDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ShowDebugButton(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
bool RevealDebugButton(HWND window, WPARAM wParam, LPARAM lParam);

// Default handlers of the kinds. Own handlers of single rows usually do
// their part and then call the kind's default handler.
LRESULT ComboCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);
LRESULT ListCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);
LRESULT EditCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);
LRESULT RadioCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);
LRESULT ButtonCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);
LRESULT CheckCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);
LRESULT ScrollCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);
LRESULT SpinCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);
LRESULT LabelCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);
LRESULT DescriptionCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);
// The kind's default handler, or null.
CONTROLPROC DefaultKindHandler(int kind);
