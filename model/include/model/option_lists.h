// Option lists: the choices of every setting (a yes/no pair, a fixed list, a
// single value, a numeric range or a text field), built from the model
// description or the item's provider, cached on the item's row of the item
// table, and typed helpers over item values.
//
// Every part of a list is a moveable global block kept as a handle and a
// locked pointer; unlocking keeps the handles and clears the pointers.
//
// The list and each entry may carry a constraint state that the user
// interface's constraint engine owns. The settings library only knows that a
// state starts with a CONSTRAINTSTATEHEAD; states are made, freed and judged
// through the hooks the user interface registers, so a program that links the
// settings library without the user interface (the renderer) never reaches
// it.
#pragma once

#include "model/defaults.h"
#include "model/items.h"
#include "win/base.h"

struct MODELDB;

// What every constraint state starts with: the value type and the value the
// engine judged.
struct CONSTRAINTSTATEHEAD {
  WORD valueType;
  const void* value;
};

struct OPTIONLIST;

// Verdicts of CONSTRAINTHOOKS::evaluate.
inline constexpr int CONSTRAINT_EVAL_FAILED = -1;
inline constexpr int CONSTRAINT_EVAL_OK = 0;
inline constexpr int CONSTRAINT_EVAL_CONFLICT = 1;

struct CONSTRAINTHOOKS {
  // A fresh state for the list (entry -1) or entry n, or null on failure.
  void* (*create)(const OPTIONLIST* list, int entry);
  void (*destroy)(void* state);
  // Judges entry n of the item's list against the rest of the settings and
  // records the verdict in the entry's state.
  int (*evaluate)(MODELDB* model, ITEMID item, OPTIONLIST* list, WORD entry, DRVDEVMODE* pdm,
                  PRINTERDATA* ppd);
};
// Registers the engine's hooks (null removes them). Without hooks no state is
// attached and every value is judged free of conflicts.
void SetConstraintHooks(const CONSTRAINTHOOKS* hooks);

struct OPTIONENTRY {
  WORD type;            // value type of the entry
  ITEMVALUE value;      // in place; for text, psz points at the owned copy
  HGLOBAL valueHandle;  // the owned text of a text value
  HGLOBAL textHandle;   // the display text, or none
  LPWSTR text;
  void* constraint;     // the engine's state, or null
};

struct OPTIONLIST {
  HGLOBAL textHandle;  // the item's display text (model items), or none
  LPWSTR text;
  WORD kind;
  WORD count;
  HGLOBAL entriesHandle;
  OPTIONENTRY* entries;
  void* constraint;  // the list-level state, or null
};

// Providers may report at most this many entries; a larger count is taken as
// a faulty provider and the list is not built.
inline constexpr WORD OPTIONLIST_MAX_ENTRIES = 4096;

// The cached list of the item (locked when needed) or one built now and
// cached; null for an item without a row or when the build fails.
OPTIONLIST* GetItemOptionList(MODELDB* model, ITEMID item, HMODULE resources);
// A list of the item built now and owned by the caller, not cached: locked,
// with its block in *handle; null (and no handle) when it cannot be built.
// A property sheet keeps its own lists this way, so two sheets of different
// printers never share or free each other's.
OPTIONLIST* BuildItemOptionList(MODELDB* model, ITEMID item, HMODULE resources, HGLOBAL* handle);
BOOL FreeBuiltOptionList(HGLOBAL handle, OPTIONLIST* list);
// The cached, locked list, or null.
OPTIONLIST* PeekItemOptionList(ITEMID item);
OPTIONLIST* LockItemOptionList(ITEMID item);
// Unlocks every part of a cached list, keeping the handles.
BOOL UnlockItemOptionList(ITEMID item);

WORD GetOptionListKind(const OPTIONLIST* list);
WORD GetOptionCount(const OPTIONLIST* list);
OPTIONENTRY* GetOptionEntries(const OPTIONLIST* list);
// Null whenever n is not below the count.
OPTIONENTRY* GetOptionEntry(const OPTIONLIST* list, WORD n);
ITEMVALUE* GetOptionValue(const OPTIONLIST* list, WORD n);
void* GetOptionConstraintState(const OPTIONLIST* list, WORD n);
LPCWSTR GetOptionText(const OPTIONLIST* list, WORD n);
// Replaces the entry's display text with a copy of text.
BOOL SetOptionText(OPTIONLIST* list, WORD n, LPCWSTR text);
BOOL GetOptionValueAt(const OPTIONLIST* list, WORD n, WORD* type, const void** value);
BOOL GetListDefaultValue(const OPTIONLIST* list, WORD* type, const void** value);

BOOL FreeItemOptionList(ITEMID item);
BOOL FreeItemOptionListLocked(ITEMID item);
BOOL FreeOptionEntries(OPTIONLIST* list);
BOOL FreeAllOptionLists();

BOOL AttachConstraintStates(ITEMID item);
BOOL AttachListConstraintStates(OPTIONLIST* list);
void DetachListConstraintStates(OPTIONLIST* list);
void DetachConstraintStates(ITEMID item);

// Typed value helpers (value types of items.h).
LONG ReadValueAsInt(WORD type, const ITEMVALUE* value);
// The value as text in buffer (cch characters); null for an unknown type, a
// missing value or a buffer too small.
LPWSTR FormatItemValue(WORD type, const ITEMVALUE* value, LPWSTR buffer, size_t cch);
void StoreItemValue(WORD type, ITEMVALUE* slot, const ITEMVALUE* value);
const void* GetItemValuePointer(WORD type, const ITEMVALUE* slot);
inline constexpr WORD COMPARE_EQUAL = 0;
inline constexpr WORD COMPARE_B_SMALLER = 1;
inline constexpr WORD COMPARE_B_GREATER = 0xFFFF;
inline constexpr WORD COMPARE_UNKNOWN = 2;
WORD CompareItemValues(WORD type, const ITEMVALUE* a, const ITEMVALUE* b);

// Results of ValidateSettingsAgainstLists.
inline constexpr int VALIDATE_ALL_VALID = 1;
inline constexpr int VALIDATE_RESOLVE = 2;
inline constexpr int VALIDATE_FAILED = 255;
inline constexpr int VALIDATE_FREE_FAILED = -1;
// Resource strings of the repeated-conflict message.
inline constexpr UINT IDS_UNRESOLVED_CONFLICT = 5505;
inline constexpr UINT IDS_CONFLICT_CAPTION = 12803;
int ValidateSettingsAgainstLists(HMODULE resources, MODELDB* model, DRVDEVMODE* pdm,
                                 PRINTERDATA* ppd, HWND owner, void* conflict, ITEMID* item);
