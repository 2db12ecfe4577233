// The constraint engine: whether a new value of one setting goes with the
// rest of the settings, by the fixed colour and watermark rules and the
// model's constraint records, and what to do when it does not (set it
// silently, set it with assignments, ask, warn or refuse).
#pragma once

#include "model/model_query.h"
#include "model/modeldb.h"
#include "model/option_lists.h"
#include "win/base.h"

// A list of identifiers kept inline up to N entries, on the heap beyond.
template <WORD N>
struct IDLIST {
  WORD count;
  WORD capacity;  // N while inline, else the heap block's entries
  WORD* ids;      // entries: the inline array or the heap block
  WORD inline_ids[N];
};

// Resolution modes.
inline constexpr WORD RESOLVE_SILENT = 0;
inline constexpr WORD RESOLVE_WARN = 1;
inline constexpr WORD RESOLVE_REFUSE = 2;
inline constexpr WORD RESOLVE_DIALOG = 3;
inline constexpr WORD RESOLVE_ASSIGN = 4;
inline constexpr WORD RESOLVE_ASK = 5;

struct CONSTRAINTRESULT {
  CONSTRAINTSTATEHEAD head;  // the value judged (option lists read it)
  WORD mode;
  BYTE conditionFlags;
  IDLIST<8> records7;
  IDLIST<8> records8;
  IDLIST<20> related;
};

// Status of CheckItemChange.
inline constexpr int CHECK_DONE = 0;
inline constexpr int CHECK_FAILED = 1;
inline constexpr int CHECK_NO_MEMORY = 2;
// Results of ApplyItemChange and ResolveConstraint.
inline constexpr int APPLY_FAILED = 1;
inline constexpr int APPLY_NO_MEMORY = 2;
inline constexpr int APPLY_NOT_CHANGED = 3;
inline constexpr int APPLY_CHANGED = 4;
inline constexpr int APPLY_WARNED = 5;

// Check modes and record phases.
inline constexpr int PHASE_INTERACTIVE = 0;
inline constexpr int PHASE_VALIDATION = 1;
inline constexpr int PHASE_OPTIONS = 2;

CONSTRAINTRESULT* CreateConstraintResult();
int FreeConstraintResult(CONSTRAINTRESULT* result);
void ClearConstraintResult(CONSTRAINTRESULT* result);
int CopyConstraintResult(CONSTRAINTRESULT* destination, const CONSTRAINTRESULT* source);
// Adds id unless present; CHECK_NO_MEMORY leaves the list as it was.
template <WORD N>
int AddIdToList(IDLIST<N>* list, WORD id);

// Lists handed out (conflicts, changes): zero-terminated, freed with this.
void FreeItemIdList(WORD* list);

int CheckItemChange(int mode, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd,
                    const WORD* changed, ITEMID item, WORD type, const ITEMVALUE* value,
                    CONSTRAINTRESULT* result, WORD** conflicts);
int ApplyItemChange(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item,
                    WORD type, const ITEMVALUE* value, WORD** changed, CONSTRAINTRESULT* result);
int ResolveConstraint(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item,
                      WORD type, const ITEMVALUE* value, IDLIST<5>* changed,
                      const CONSTRAINTRESULT* result);
WORD MergeResolutionMode(WORD current, WORD next);

// The value comparison of conditions: 9 true, 10 false, 6 a value missing,
// 7 types differ, 8 unknown type, 11 operator not allowed.
inline constexpr int COMPARE_TRUE = 9;
inline constexpr int COMPARE_FALSE = 10;
inline constexpr int COMPARE_MISSING = 6;
inline constexpr int COMPARE_TYPES_DIFFER = 7;
inline constexpr int COMPARE_BAD_TYPE = 8;
inline constexpr int COMPARE_BAD_OPERATOR = 11;
int CompareValues(BYTE op, WORD constantType, const BYTE* constant, WORD itemType,
                  const ITEMVALUE* itemValue);

// For the messages: the type-7 or type-8 record a result lists, the items
// of a record's condition groups that hold against the stored settings
// (every complete group; size-range entries left out), and a model value as
// an item value.
bool ReadResultRecord(MODELDB* model, int type, WORD ref, MODELREC** rec);
int CollectHeldConditions(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, const MODELREC* record,
                          IDLIST<5>* items);
ITEMVALUE ModelValueSlot(const MODELVALUE& value);

// The poster-size rule after a change of `item`: 0 suitable or not a poster,
// 13 the poster is too small for the page, 14 fewer sheets would do, 1 a
// failed read. With 13 or 14 the notice is shown (OK only).
int CheckPosterRatio(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item, WORD type,
                     const ITEMVALUE* value, bool* noticeShown);
inline constexpr int POSTER_SUITABLE = 0;
inline constexpr int POSTER_TOO_SMALL_FOR_PAGE = 13;
inline constexpr int POSTER_FEWER_SHEETS = 14;

// The usable size of a paper (item 8 or 261 value): a model paper's first
// extent pair; a custom size its dimensions less its paper record's margins,
// kept within the record's extent pairs. False when it cannot be read.
bool GetUsablePaperSize(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item, SHORT paper,
                        LONG* width, LONG* length);

// 1 when an argument is missing or count is 0, else the item-list question's
// answer (0 OK, 8 Cancel).
int ConfirmItemChanges(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, const WORD* items,
                       WORD count);
// The options pass: conforms the paper size and applies the assignments of
// the model's records for the installed options and main settings. 1
// failure, 3 nothing changed, 4 changed, with *text the heap text listing the
// items whose values changed (free it with GlobalFree).
int ConformSettingsToModel(BOOL formIndex, HMODULE resources, HANDLE printer, MODELDB* model, DRVDEVMODE* pdm,
                           PRINTERDATA* ppd, LPWSTR* text);

// Registers the engine as the constraint state of the option lists.
void RegisterConstraintEngine();
