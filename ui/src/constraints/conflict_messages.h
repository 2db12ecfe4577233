// What the user sees of the constraint engine's verdicts: the range check
// and its message, the warning, refusal and question boxes, the poster
// notice, the text of settings changed to suit the printer, the item-list
// question and the conflict dialog. Texts come from the resource library of
// the owner window (the library's own when there is no owner).
#pragma once

#include <string>
#include <vector>

#include "constraints/constraint_engine.h"
#include "win/base.h"

// Display texts. Answers false when the model has no text (the fallback,
// string 287 or 288, is written all the same).
struct MessageSettings {
  HMODULE resources;
  MODELDB* model;
  DRVDEVMODE* pdm;
  PRINTERDATA* ppd;
};
bool ItemValueText(bool range, const MessageSettings& s, std::u16string* out, ITEMID item,
                   const ITEMVALUE* value);
// The name, then with a value " : " and the value's text.
void ItemValueLine(bool range, const MessageSettings& s, std::u16string* out, ITEMID item,
                   const ITEMVALUE* value);
// A string of the resource library; false (out empty) when it is missing.
bool LoadResourceText(HMODULE resources, UINT id, std::u16string* out);
// The resource library for an owner window.
HMODULE MessageResources(HWND owner);

// The conflicting items of the result's records and of its size-fit flags,
// each once, in the order the messages list them (the changed item left out).
bool CollectConflictItems(const MessageSettings& s, ITEMID changed, const CONSTRAINTRESULT* result,
                          std::u16string* lines, std::vector<ITEMID>* items);

// Calls fn(type, record) for each record of the result's type-7 list, then
// of its type-8 list, in list order, until fn answers false. False when a
// record cannot be read.
template <typename F>
bool ForEachResultRecord(MODELDB* model, const CONSTRAINTRESULT* result, F fn) {
  for (int type : {7, 8}) {
    const IDLIST<8>& list = type == 7 ? result->records7 : result->records8;
    for (WORD i = 0; i < list.count; ++i) {
      MODELREC* rec = nullptr;
      if (!ReadResultRecord(model, type, list.ids[i], &rec)) return false;
      const bool more = fn(type, rec);
      FreeModelRecord(&rec, -1);
      if (!more) return true;
    }
  }
  return true;
}
// Calls fn(item, assigned value) for each assignment of the result's records
// in order, leaving out records whose flags are exactly 4 (assignments made
// without asking, which the messages do not show).
template <typename F>
bool ForEachShownAssignment(MODELDB* model, const CONSTRAINTRESULT* result, F fn) {
  return ForEachResultRecord(model, result, [&](int, const MODELREC* rec) {
    if (rec->constraint.flags == 4) return true;
    const MODELVALUELIST& a = rec->constraint.assignments;
    for (WORD n = 0; n < a.count; ++n) fn(static_cast<ITEMID>(a.values[n].item), ModelValueSlot(a.values[n]));
    return true;
  });
}

// The items whose changes the range check alone decides, or decides first.
bool IsRangeCheckedItem(ITEMID item);
// Range check of a numeric item: 4 written (and listed), 3 refused or no
// value, 1 failure.
int RangeCheckItem(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item,
                   WORD type, const ITEMVALUE* value, IDLIST<5>* changed, CONSTRAINTRESULT* result);
void ShowRangeMessage(HWND owner, LONG divisor, LPCWSTR name, WORD type, const ITEMVALUE* minimum,
                      const ITEMVALUE* maximum);
// The items the range check refuses without its message (while they are
// typed), and the range message an edit shows when the user leaves it with
// a number outside the item's range.
bool IsRangeToldOnLeaving(ITEMID item);
void ShowItemRangeMessage(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item);

// The boxes of resolution modes 1, 2 and 5 and the conflict dialog (mode 3).
// The question and the dialog answer 0 for OK, 1 otherwise.
void ShowConflictWarning(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item,
                         WORD type, const ITEMVALUE* value, const CONSTRAINTRESULT* result);
void ShowRefusalMessage(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item,
                        WORD type, const ITEMVALUE* value, const CONSTRAINTRESULT* result);
bool BuildRefusalText(const MessageSettings& s, ITEMID item, const ITEMVALUE* value,
                      const CONSTRAINTRESULT* result, std::u16string* out);
int AskResolutionQuestion(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item,
                          WORD type, const ITEMVALUE* value, const CONSTRAINTRESULT* result);
int ShowConflictDialog(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item,
                       WORD type, const ITEMVALUE* value, const CONSTRAINTRESULT* result);

// The poster notice: flag bit 0 poster too small (else larger than needed),
// bit 2 OK only. 0 OK, 1 Cancel or failure (no box when a value cannot be read).
inline constexpr DWORD POSTER_TOO_SMALL = 0x1;
inline constexpr DWORD POSTER_OK_ONLY = 0x4;
int ShowPosterMessage(DWORD flags, HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd,
                      ITEMID item, WORD type, const ITEMVALUE* value, const WORD* items);

// String 280 and one line per item with its stored value, as a heap text the
// caller frees with GlobalFree; null when no line was written or on failure.
LPWSTR BuildChangedItemsText(HMODULE resources, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd,
                             const WORD* items, WORD count);
// 0 OK, 8 Cancel.
int AskItemListQuestion(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, const WORD* items,
                        WORD count);

// The driver's help file: the Windows folder, the driver folder and the
// "Help File" value of the model's driver key. Empty when any part fails,
// when the model name could name another key, or when the path does not fit
// the 260 characters of out.
void GetHelpFilePath(const DRVDEVMODE* pdm, WCHAR out[260]);
