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

#include "model/drvdevmode.h"
#include "model/items.h"
#include "model/modeldb.h"
#include "model/option_lists.h"
#include "model/printerdata.h"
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
};

struct DIALOGDESC {
  const CONTROLENTRY* table;
  int count;
  DWORD helpId;
};
inline constexpr int DIALOG_COUNT = 26;
// Indexed by the dialog index, followed by an all-zero row.
extern const DIALOGDESC kDialogs[DIALOG_COUNT + 1];

// Parameters of combos and lists.
struct LISTPARAMS {
  WORD mode;  // 1: the options of the current binding
  WORD lineFlags;
  WORD tabStop;
  WORD pictureFlags;
};
extern const LISTPARAMS kDefaultListParams;

// Parameters of edits start with their flags; an edit with EDIT_LIVE writes
// its value while the user types.
inline constexpr WORD EDIT_LIVE = 0x2000;
struct EDITPARAMS {
  WORD flags;
};

// ---- Per-sheet state -------------------------------------------------------

struct SHEETCONTROLS;
SHEETCONTROLS* CreateSheetControls();
// Tells every bound table that the sheet ends (2525, no PAGECALL), then frees
// the sheet's bindings and option lists.
void FreeSheetControls(SHEETCONTROLS* controls);

// The bound rows of a dialog in this sheet (null and 0 while not bound).
CONTROLROW* DialogRows(SHEETCONTEXT* context, int dialog, int* count);
// Binds the dialog's table to this sheet when it is not yet: rows, and the
// sheet's option list of every binding (built once per sheet and item).
// Answers 1 when the table was just bound, else 0 (-1 on failure).
int BindListsIfNeeded(PAGECALL* call);
// The sheet's own list of an item, built when first asked for.
OPTIONLIST* SheetOptionList(SHEETCONTEXT* context, ITEMID item);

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
BOOL RecheckPage(PAGECALL* call);
BOOL GetWorkingSettings(HWND window, DRVDEVMODE** pdm, PRINTERDATA** ppd);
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
BOOL GetRangeOptions(HWND window, ITEMID item, ITEMVALUE* high, ITEMVALUE* low);

// ---- Writing a user choice ---------------------------------------------------

inline constexpr int CHANGE_DONE = 1;
inline constexpr int CHANGE_REFUSED = 2;
inline constexpr int CHANGE_SAME = 3;
inline constexpr int CHANGE_FAILED = -1;
// Writes value into the binding's item through the constraint resolution.
// CHANGE_DONE hands out the changed list in *changed.
int ApplyChange(PAGECALL* call, ITEMBINDING* binding, WORD type, const ITEMVALUE* value,
                WORD** changed);

// ---- Page procedures --------------------------------------------------------

// The common procedure of the sheets' pages, for the given dialog index.
INT_PTR CommonPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int dialog);
// The dispatch of a page's activation (phase 1) or of a refresh (0).
LRESULT DispatchPageMessage(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, int phase);
void UpdateControlLabels(HWND window, CONTROLROW* rows, int count);
// The pages' procedures; a page whose contents are not built yet has an
// empty table and only commits, restores and reports the result.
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

// Default handlers of the kinds built so far.
LRESULT ComboCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);
LRESULT CheckCtlProc(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);
// The kind's default handler, or null.
CONTROLPROC DefaultKindHandler(int kind);
