// The constraint engine over the fixed rules and the model's records.

#include "constraints/constraint_engine.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "constraints/conflict_messages.h"
#include "kernel/global_memory.h"
#include "model/custom_forms.h"
#include "model/conversions.h"
#include "user/winuser.h"
#include "win/memory.h"

namespace {

// Frees the list's block only when ids points away from the inline array, since the inline words
// belong to the list itself. Afterwards the list is empty and back on its N inline words, so it
// can be reused or dropped.
template <WORD N>
void ResetList(IDLIST<N>* list) {
  if (list->ids != nullptr && list->ids != list->inline_ids) GlobalFree(list->ids);
  list->count = 0;
  list->capacity = N;
  list->ids = list->inline_ids;
}

// Unlike ResetList it frees nothing, so it is for lists whose fields hold no heap block yet, such
// as fresh stack lists or zero-filled memory.
template <WORD N>
void InitList(IDLIST<N>* list) {
  list->count = 0;
  list->capacity = N;
  list->ids = list->inline_ids;
}

// A linear scan of the first count words; AddIdToList relies on it to keep each id once.
template <WORD N>
bool Contains(const IDLIST<N>& list, WORD id) {
  for (WORD i = 0; i < list.count; ++i)
    if (list.ids[i] == id) return true;
  return false;
}

// Copies source into a destination that holds nothing on the heap. A heap
// list gets a block of the source's capacity, so later additions fit.
template <WORD N>
bool CopyList(IDLIST<N>* destination, const IDLIST<N>& source) {
  InitList(destination);
  // A source on its inline words, or with no words, is copied whole, inline array and count, and
  // the destination keeps the inline capacity N set by InitList.
  if (source.ids == source.inline_ids || source.ids == nullptr) {
    std::memcpy(destination->inline_ids, source.inline_ids, sizeof source.inline_ids);
    destination->count = source.count;
    return true;
  }
  // The block has room for the source's capacity, not just its count: a source holding 7 ids in a
  // block of 10 gives a copy of 10 words with 7 used.
  auto* block = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED, sizeof(WORD) * source.capacity));
  if (block == nullptr) return false;
  std::memcpy(block, source.ids, sizeof(WORD) * source.count);
  destination->ids = block;
  destination->capacity = source.capacity;
  destination->count = source.count;
  return true;
}

// A zero-terminated heap copy of the list, or null when it is empty.
template <WORD N>
int HandOut(const IDLIST<N>& list, WORD** out) {
  *out = nullptr;
  // An empty list hands out null with CHECK_DONE, so a null output with that status means no
  // items, while CHECK_NO_MEMORY alone marks a failed allocation.
  if (list.count == 0) return CHECK_DONE;
  // One extra word holds the terminating 0: three ids take four words, the last set to 0. The
  // caller owns the block.
  auto* block = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED, sizeof(WORD) * (list.count + 1)));
  if (block == nullptr) return CHECK_NO_MEMORY;
  std::memcpy(block, list.ids, sizeof(WORD) * list.count);
  block[list.count] = 0;
  *out = block;
  return CHECK_DONE;
}

// Orders the resolution modes for MergeResolutionMode: warn ranks above refuse, ask, dialog and
// assign, and any other mode ranks 0, so it gives way to all of them.
int Rank(WORD mode) {
  switch (mode) {
    case RESOLVE_WARN: return 5;
    case RESOLVE_REFUSE: return 4;
    case RESOLVE_ASK: return 3;
    case RESOLVE_DIALOG: return 2;
    case RESOLVE_ASSIGN: return 1;
    default: return 0;
  }
}

using ConflictList = IDLIST<5>;

// ---- Values ----------------------------------------------------------------

bool ReadStored(ITEMID item, DRVDEVMODE* pdm, PRINTERDATA* ppd, WORD* type, ITEMVALUE* value,
                bool* unknown = nullptr) {
  // GetItemValue also reports a size that is not needed here. Success means a status of exactly
  // ITEM_OK. The unknown flag comes from the ITEM_UNKNOWN bit even when the read fails, so callers
  // can tell an unknown item from another failure.
  LONG size = 0;
  WORD status = GetItemValue(item, pdm, ppd, type, &size, value);
  if (unknown != nullptr) *unknown = (status & ITEM_UNKNOWN) != 0;
  return status == ITEM_OK;
}

// Reads an item as a number, taking the proposed new value instead of the stored one when item is
// the item being checked, so conditions see the setting as it would be. A failed read sets *ok
// false and returns 0. Nothing here sets ok true, so a caller starts it true and can share it
// among several reads, any one failure sticking.
LONG ReadNumber(ITEMID item, const ITEMVALUE* newValue, ITEMID checked, DRVDEVMODE* pdm,
                PRINTERDATA* ppd, bool* ok) {
  WORD type = 0;
  ITEMVALUE v{};
  if (item == checked && newValue != nullptr) {
    // The new value's type is that of the item.
    const ITEMDEF* def = LookupItem(item);
    // An item with no definition is read as a 32-bit signed value.
    type = def != nullptr ? def->type : ITEMTYPE_I32;
    v = *newValue;
  } else if (!ReadStored(item, pdm, ppd, &type, &v)) {
    *ok = false;
    return 0;
  }
  return ReadValueAsInt(type, &v);
}

// The size passed follows the type: 4 for bool and 32-bit numbers, 2 for 16-bit ones, -1 for wide
// text. Any other type is refused without writing.
bool WriteItem(ITEMID item, DRVDEVMODE* pdm, PRINTERDATA* ppd, WORD type, const ITEMVALUE* value) {
  LONG size = 0;
  switch (type) {
    case ITEMTYPE_BOOL: case ITEMTYPE_I32: case ITEMTYPE_U32: size = 4; break;
    case ITEMTYPE_I16: case ITEMTYPE_U16: size = 2; break;
    case ITEMTYPE_WTEXT: size = -1; break;
    default: return false;
  }
  return SetItemValueChecked(item, pdm, ppd, size, type, value);
}

// A model value element as an item value slot.
ITEMVALUE SlotOf(const MODELVALUE& v) {
  // A slot for null data stays zeroed. Numbers are copied by their width through memcpy. Text gets
  // a pointer into the model value's own data, so such a slot is usable only while that value
  // lives.
  ITEMVALUE slot{};
  if (v.data == nullptr) return slot;
  switch (v.type) {
    case MODELVAL_BOOL: case MODELVAL_I32: case MODELVAL_U32: std::memcpy(&slot.dw, v.data, 4); break;
    case MODELVAL_I16: case MODELVAL_U16: std::memcpy(&slot.w, v.data, 2); break;
    case MODELVAL_TEXT: slot.psz = reinterpret_cast<LPCWSTR>(v.data); break;
    default: break;
  }
  return slot;
}

}  // namespace

// Returns COMPARE_TRUE or COMPARE_FALSE for the operator, or a code for missing data, differing
// types, an unsupported type or an unsupported operator. Types must match exactly and no
// conversion is tried, so a 16-bit constant against a 32-bit item gives COMPARE_TYPES_DIFFER.
int CompareValues(BYTE op, WORD constantType, const BYTE* constant, WORD itemType,
                  const ITEMVALUE* itemValue) {
  if (constant == nullptr || itemValue == nullptr) return COMPARE_MISSING;
  if (constantType != itemType) return COMPARE_TYPES_DIFFER;
  MODELVALUE element{};
  element.type = static_cast<BYTE>(constantType);
  element.data = const_cast<BYTE*>(constant);
  ITEMVALUE c = SlotOf(element);
  // Bool and text values can only be equal or not, so the ordering operators 3 to 6 are refused
  // for them below.
  bool equality_only = constantType == ITEMTYPE_BOOL || constantType == ITEMTYPE_WTEXT;
  switch (constantType) {
    case ITEMTYPE_BOOL: case ITEMTYPE_I16: case ITEMTYPE_U16: case ITEMTYPE_I32: case ITEMTYPE_U32:
    case ITEMTYPE_WTEXT: break;
    default: return COMPARE_BAD_TYPE;
  }
  // CompareItemValues(a, b) tells how b (the item) stands to a (the constant).
  WORD order = CompareItemValues(constantType, &c, itemValue);
  // An order the comparer cannot tell counts as missing data, like a null argument.
  if (order == COMPARE_UNKNOWN) return COMPARE_MISSING;
  bool equal = order == COMPARE_EQUAL;
  bool less = order == COMPARE_B_SMALLER;
  switch (op) {
    // Operators 7, 8, 10 and 11 test equality here as well; EvaluateCondition adds the custom-size
    // fit check when that equality holds.
    case 0: case 1: case 7: case 8: case 10: case 11: return equal ? COMPARE_TRUE : COMPARE_FALSE;
    case 2: return equal ? COMPARE_FALSE : COMPARE_TRUE;
    case 3: case 4: case 5: case 6: {
      if (equality_only) return COMPARE_BAD_OPERATOR;
      // Read as item against constant: 3 is less, 4 less or equal, 5 greater, 6 greater or equal.
      // With constant 10 and item 7 the order is B smaller, so 3 and 4 hold and 5 and 6 do not.
      bool r = op == 3 ? less : op == 4 ? (less || equal) : op == 5 ? (!less && !equal) : !less;
      return r ? COMPARE_TRUE : COMPARE_FALSE;
    }
    default: return COMPARE_BAD_OPERATOR;
  }
}

// Ids already present are dropped, so a list holds distinct ids in the order first added. A full
// list grows by five words. A first spill from the inline words gets N + 5, so IDLIST<5> holding 5
// ids moves to 10 words, and a heap list of 10 moves to 15. On a failed allocation the list is
// left as it was.
template <WORD N>
int AddIdToList(IDLIST<N>* list, WORD id) {
  if (Contains(*list, id)) return CHECK_DONE;
  if (list->count >= list->capacity) {
    WORD capacity = static_cast<WORD>(list->capacity + 5);
    if (list->ids == list->inline_ids) capacity = static_cast<WORD>(N + 5);
    auto* block = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED, sizeof(WORD) * capacity));
    if (block == nullptr) return CHECK_NO_MEMORY;
    std::memcpy(block, list->ids, sizeof(WORD) * list->count);
    // The old block is freed only after the ids are copied out, and the inline array is not freed
    // here.
    if (list->ids != list->inline_ids) GlobalFree(list->ids);
    list->ids = block;
    list->capacity = capacity;
  }
  list->ids[list->count++] = id;
  return CHECK_DONE;
}
// Explicit instantiations of the three list sizes, so code that sees only the declaration can call
// them.
template int AddIdToList<5>(IDLIST<5>*, WORD);
template int AddIdToList<8>(IDLIST<8>*, WORD);
template int AddIdToList<20>(IDLIST<20>*, WORD);

// Releases an id block from CheckItemChange or ApplyItemChange; null is allowed.
void FreeItemIdList(WORD* list) {
  if (list != nullptr) GlobalFree(list);
}

CONSTRAINTRESULT* CreateConstraintResult() {
  // GPTR memory is zero-filled, so mode, flags and head start at zero; the lists then get their
  // inline storage.
  auto* r = static_cast<CONSTRAINTRESULT*>(GlobalAlloc(GPTR, sizeof(CONSTRAINTRESULT)));
  if (r == nullptr) return nullptr;
  InitList(&r->records7);
  InitList(&r->records8);
  InitList(&r->related);
  return r;
}

// Empties the lists, freeing any heap blocks, and zeroes mode and flags while keeping head, so the
// result can be filled again.
void ClearConstraintResult(CONSTRAINTRESULT* result) {
  if (result == nullptr) return;
  ResetList(&result->records7);
  ResetList(&result->records8);
  ResetList(&result->related);
  result->mode = 0;
  result->conditionFlags = 0;
}

// Returns 1 when a result was freed and 0 for null.
int FreeConstraintResult(CONSTRAINTRESULT* result) {
  if (result == nullptr) return 0;
  ClearConstraintResult(result);
  GlobalFree(result);
  return 1;
}

int CopyConstraintResult(CONSTRAINTRESULT* destination, const CONSTRAINTRESULT* source) {
  if (destination == nullptr || source == nullptr) return CHECK_FAILED;
  // Clearing first frees the destination's blocks, which lets CopyList assume lists that hold
  // nothing on the heap. Head is copied along with mode and flags.
  ClearConstraintResult(destination);
  destination->head = source->head;
  destination->mode = source->mode;
  destination->conditionFlags = source->conditionFlags;
  if (!CopyList(&destination->records7, source->records7) ||
      !CopyList(&destination->records8, source->records8) ||
      !CopyList(&destination->related, source->related)) {
    // On any failed copy the destination is cleared again, so it is not left with some lists
    // copied and others not.
    ClearConstraintResult(destination);
    return CHECK_NO_MEMORY;
  }
  return CHECK_DONE;
}

// The stronger mode by Rank wins, and a tie keeps current. With current ask, a next of dialog
// leaves ask, while a next of warn replaces it. WalkList merges each taken record's mode this way.
WORD MergeResolutionMode(WORD current, WORD next) {
  return Rank(next) > Rank(current) ? next : current;
}

namespace {

// ---- Custom-size checks ------------------------------------------------------

struct Check {
  MODELDB* model;
  DRVDEVMODE* pdm;
  PRINTERDATA* ppd;
  ITEMID item;
  const ITEMVALUE* value;  // the new value, or null
  // One of the PHASE_ values. Records whose flags carry 0x200 are left out in validation, and
  // those with 0x100 in the options pass.
  int phase;
  // Applying in the options pass: an assignment is listed only when it
  // changes the stored value.
  bool onlyChanges = false;
};

// The custom size (0-4) the output paper is, or -1.
int OutputCustomSize(const Check& c, bool* ok) {
  // Item 261 holding 267 defers to item 8's value. Only 262 to 266 are custom sizes, mapped to 0
  // to 4: a value of 264 gives 2, and any other value gives -1.
  LONG paper = ReadNumber(261, c.value, c.item, c.pdm, c.ppd, ok);
  if (paper == 267) paper = ReadNumber(8, c.value, c.item, c.pdm, c.ppd, ok);
  if (!*ok || paper < 262 || paper > 266) return -1;
  return static_cast<int>(paper - 262);
}

// The width and length of the custom size the output paper is: COMPARE_TRUE
// with them, COMPARE_FALSE when the output paper is no custom size (there
// is nothing to measure, so no conflict), COMPARE_MISSING on a failed read.
int OutputCustomDims(const Check& c, LONG* width, LONG* length) {
  bool ok = true;
  int k = OutputCustomSize(c, &ok);
  if (!ok) return COMPARE_MISSING;
  if (k < 0) return COMPARE_FALSE;
  *width = ReadNumber(static_cast<ITEMID>(1033 + k), nullptr, 0, c.pdm, c.ppd, &ok);
  *length = ReadNumber(static_cast<ITEMID>(1038 + k), nullptr, 0, c.pdm, c.ppd, &ok);
  // Custom size k keeps its width in item 1033 + k and its length in 1038 + k, read as stored, so
  // k = 2 reads 1035 and 1040. Both reads share ok, so either failing gives COMPARE_MISSING.
  return ok ? COMPARE_TRUE : COMPARE_MISSING;
}

// Operator 9: outside the type-17 record gives true with flag 2.
int CheckSizeRange(const Check& c, WORD range, BYTE* flags) {
  // Reads the type-17 record keyed by range; with no such record there is nothing to compare and
  // no conflict. The bounds are inclusive, width against first.a to second.a and length against
  // first.b to second.b. With widths 100 to 300, a width of 350 is outside and gives true with
  // flag 2.
  LONG w = 0, l = 0;
  int dims = OutputCustomDims(c, &w, &l);
  if (dims != COMPARE_TRUE) return dims;
  MODELREC* rec = nullptr;
  if (ReadModelRecordByKey(TRUE, &c.model->named, &c.model->linked, 17, range, 0, &rec) != MODEL_OK)
    return COMPARE_FALSE;
  bool outside = w < rec->pairs.first.a || w > rec->pairs.second.a || l < rec->pairs.first.b ||
                 l > rec->pairs.second.b;
  FreeModelRecord(&rec, -1);
  *flags = outside ? 2 : 0;
  return outside ? COMPARE_TRUE : COMPARE_FALSE;
}

// Operators 7, 8, 10, 11: whether the custom size fits the tray or bin.
int CheckCustomSizeFit(const Check& c, BYTE op, BYTE* flags) {
  LONG w = 0, l = 0;
  int dims = OutputCustomDims(c, &w, &l);
  if (dims != COMPARE_TRUE) return dims;
  bool ok = true;
  // Operators 10 and 11 look up type-6 records, and 7 and 8 type-5 records, keyed by the code read
  // below.
  int kind = op == 10 || op == 11 ? 6 : 5;
  BYTE flag = 0;
  LONG code = 0;
  // Each operator reads its own item, with the new value if it is the checked one, and sets its
  // own flag. Operator 7 reads 264 (0x08), or item 13 (0x0C) when 264 holds 258. Operator 8 reads
  // 274 (0x12), and 10 and 11 read 265 (0x20 and 0x40).
  if (op == 7) {
    code = ReadNumber(264, c.value, c.item, c.pdm, c.ppd, &ok);
    flag = 0x08;
    if (ok && code == 258) {
      code = ReadNumber(13, c.value, c.item, c.pdm, c.ppd, &ok);
      flag = 0x0C;
    }
  } else if (op == 8) {
    code = ReadNumber(274, c.value, c.item, c.pdm, c.ppd, &ok);
    flag = 0x12;
  } else {
    code = ReadNumber(265, c.value, c.item, c.pdm, c.ppd, &ok);
    flag = op == 10 ? 0x20 : 0x40;
  }
  if (!ok) return COMPARE_MISSING;
  MODELREC* rec = nullptr;
  // The record covers custom sizes when its paper list holds 262. The size is within when both
  // dimensions lie inside the record's inclusive low and high bounds. With no record, both stay
  // false.
  bool covers = false, within = false;
  if (ReadModelRecordByKey(TRUE, &c.model->named, &c.model->linked, kind, static_cast<WORD>(code),
                           0, &rec) == MODEL_OK) {
    for (WORD i = 0; i < rec->range.papers.count; ++i)
      if (rec->range.papers.ids[i] == 262) covers = true;
    within = rec->range.low.a <= w && w <= rec->range.high.a && rec->range.low.b <= l &&
             l <= rec->range.high.b;
    FreeModelRecord(&rec, -1);
  }
  // Operator 11 conflicts when the record does not cover custom sizes or the size fits; the others
  // conflict when it does not cover them or the size does not fit. A missing record thus conflicts
  // for each of the four operators.
  bool conflict = op == 11 ? (!covers || within) : (!covers || !within);
  *flags = conflict ? flag : 0;
  return conflict ? COMPARE_TRUE : COMPARE_FALSE;
}

// ---- Records -------------------------------------------------------------------

WORD SizeRangeOf(const MODELREC* rec) {
  // Feature records (types 3 and 4) and option records (13 and 14) keep the range in different
  // members; any other type gives 0, meaning no range.
  if (rec->type == 3 || rec->type == 4) return rec->feature.range_id;
  if (rec->type == 13 || rec->type == 14) return rec->option.range_id;
  return 0;
}

int EvaluateCondition(const Check& c, const MODELVALUE& cond, const MODELREC* checked, BYTE* flags) {
  *flags = 0;
  // Operator 9 judges the size range of the record that the condition names.
  if (cond.op == 9) {
    WORD range = 0;
    ITEMVALUE cv = SlotOf(cond);
    bool useChecked = false;
    // When the condition names the item being checked, the checked record stands in for a lookup.
    // A feature record does so when the condition carries no value, and an option record when the
    // condition's value equals the new value.
    if (checked != nullptr && cond.item == c.item) {
      if ((checked->type == 3 || checked->type == 4) && cond.data == nullptr) useChecked = true;
      if ((checked->type == 13 || checked->type == 14) && c.value != nullptr &&
          cond.data != nullptr && CompareItemValues(cond.type, &cv, c.value) == COMPARE_EQUAL)
        useChecked = true;
    }
    if (useChecked) {
      range = SizeRangeOf(checked);
    } else {
      // Otherwise the record is looked up by the condition's item and its value, or by the item
      // alone. No record, or one without a range, means the condition does not hold.
      MODELREC* rec = nullptr;
      int type = 0;
      if (ReadModelRecordForItem(TRUE, &c.model->named, &c.model->linked, cond.item,
                                 cond.data != nullptr ? &cv : nullptr, &type, &rec) != MODEL_OK)
        return COMPARE_FALSE;
      range = SizeRangeOf(rec);
      FreeModelRecord(&rec, -1);
    }
    if (range == 0) return COMPARE_FALSE;
    return CheckSizeRange(c, range, flags);
  }
  WORD type = 0;
  ITEMVALUE stored{};
  bool unknown = false;
  // Other operators compare the stored value, not the proposed one. An item reported unknown makes
  // the condition false instead of an error, while other failed reads give COMPARE_MISSING.
  if (!ReadStored(cond.item, c.pdm, c.ppd, &type, &stored, &unknown))
    return unknown ? COMPARE_FALSE : COMPARE_MISSING;
  int r = CompareValues(cond.op, cond.type, cond.data, type, &stored);
  if (r != COMPARE_TRUE) return r;
  // Only an equal value goes on to the fit check, whose answer replaces the comparison's.
  if (cond.op == 7 || cond.op == 8 || cond.op == 10 || cond.op == 11)
    return CheckCustomSizeFit(c, cond.op, flags);
  return COMPARE_TRUE;
}

int CheckGroupItemsHaveWarning(const Check& c, const ConflictList& group, bool* warned);

// Step E. Answers 1 applies, 0 does not, -1 error.
int EvaluateRecord(const Check& c, const MODELREC* rec, const MODELREC* checked, BYTE* flagsOut,
                   ConflictList* conflicts) {
  // Records flagged 0x200 are skipped in validation and those flagged 0x100 in the options pass.
  // The answer is 1 when the record applies, 0 when it does not, and -1 on an error.
  WORD flags = rec->constraint.flags;
  if (c.phase == PHASE_VALIDATION && (flags & 0x200) != 0) return 0;
  if (c.phase == PHASE_OPTIONS && (flags & 0x100) != 0) return 0;
  // A type-8 record has one main condition and applies when that condition is false. Its item goes
  // into conflicts whatever the verdict, and the flags are taken only when the record applies.
  if (rec->type == 8) {
    BYTE f = 0;
    int r = EvaluateCondition(c, rec->constraint.main, checked, &f);
    if (r != COMPARE_TRUE && r != COMPARE_FALSE) return -1;
    if (conflicts != nullptr && AddIdToList(conflicts, rec->constraint.main.item) != CHECK_DONE)
      return -1;
    if (r == COMPARE_FALSE) *flagsOut = f;
    return r == COMPARE_FALSE ? 1 : 0;
  }
  // Other records hold groups of conditions. An entry with connective 3 or 4 closes a group,
  // connective 2 starts an alternative, and any other connective keeps the group open. For [A con
  // 2, B con 3]: if A is true, B is passed over and {A} closes; if A is false, B is tried, and a
  // true B closes {B}.
  const MODELVALUELIST& list = rec->constraint.conditions;
  bool applies = false;
  ConflictList group;
  InitList(&group);
  BYTE groupFlags = 0;
  WORD i = 0;
  // Closes a holding group. In validation the group is dropped if any of its items is itself in a
  // warn conflict. Without a conflicts list, the first applying group answers 1 at once. With one,
  // every applying group's items are gathered and the last applying group's flags are kept.
  auto complete = [&]() -> int {
    bool warned = false;
    if (c.phase == PHASE_VALIDATION && CheckGroupItemsHaveWarning(c, group, &warned) != CHECK_DONE)
      return -1;
    if (!warned) {
      applies = true;
      *flagsOut = groupFlags;
      if (conflicts == nullptr) return 1;
      for (WORD g = 0; g < group.count; ++g)
        if (AddIdToList(conflicts, group.ids[g]) != CHECK_DONE) return -1;
    }
    // The group starts fresh for the next run; 0 tells the loop to go on.
    ResetList(&group);
    groupFlags = 0;
    return 0;
  };
  while (i < list.count) {
    const MODELVALUE& e = list.values[i];
    BYTE f = 0;
    int r = EvaluateCondition(c, e, checked, &f);
    if (r != COMPARE_TRUE && r != COMPARE_FALSE) {
      ResetList(&group);
      return -1;
    }
    BYTE con = e.connective;
    bool ends = con == 3 || con == 4;
    if (r == COMPARE_TRUE) {
      groupFlags |= f;
      if (AddIdToList(&group, e.item) != CHECK_DONE) { ResetList(&group); return -1; }
      // A holding alternative makes the rest of its run needless. The entry after the run is
      // passed over too, and if that entry closes the group, the group is completed here.
      if (con == 2) {
        // Pass over the other alternatives and the one entry after them.
        ++i;
        while (i < list.count && list.values[i].connective == 2) ++i;
        if (i >= list.count) break;
        ends = list.values[i].connective == 3 || list.values[i].connective == 4;
        if (!ends) {
          ++i;
          continue;
        }
      }
      ++i;
      if (ends) {
        int done = complete();
        if (done != 0) { ResetList(&group); return done; }
      }
      continue;
    }
    // A false alternative leaves the next entry to decide.
    if (con == 2) {
      ++i;
      continue;
    }
    // False: pass over the rest of the group.
    while (i < list.count && list.values[i].connective != 3 && list.values[i].connective != 4) ++i;
    // The increment moves past the closing entry. A group with no closing entry runs off the end
    // and is not completed, so it cannot apply.
    ++i;
    ResetList(&group);
    groupFlags = 0;
  }
  // Frees any heap block of an unclosed group.
  ResetList(&group);
  return applies ? 1 : 0;
}

int CheckItem(int mode, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, const WORD* changed,
              ITEMID item, const ITEMVALUE* value, CONSTRAINTRESULT* result, ConflictList* conflicts);

// Re-checks each group item on its stored value in a fresh result. The nested check runs in the
// interactive phase, while completion looks for warnings only in validation. The first item whose
// result is warn ends the scan.
int CheckGroupItemsHaveWarning(const Check& c, const ConflictList& group, bool* warned) {
  *warned = false;
  for (WORD g = 0; g < group.count; ++g) {
    CONSTRAINTRESULT* r = CreateConstraintResult();
    if (r == nullptr) return CHECK_NO_MEMORY;
    int s = CheckItem(PHASE_INTERACTIVE, c.model, c.pdm, c.ppd, nullptr, group.ids[g], nullptr, r,
                      nullptr);
    if (s == CHECK_DONE && r->mode == RESOLVE_WARN) *warned = true;
    FreeConstraintResult(r);
    if (s != CHECK_DONE) return s;
    if (*warned) return CHECK_DONE;
  }
  return CHECK_DONE;
}

// Type-7 records are read by index and type-8 records by key. Success needs MODEL_OK and a record.
bool ReadConstraintRecord(MODELDB* model, int type, WORD ref, MODELREC** rec) {
  WORD s = type == 7 ? ReadModelRecordByIndex(TRUE, &model->named, &model->linked, 7, ref, rec)
                     : ReadModelRecordByKey(TRUE, &model->named, &model->linked, 8, ref, 0, rec);
  return s == MODEL_OK && *rec != nullptr;
}

// Writes a record's assignments, listing each item.
bool ApplyAssignments(const Check& c, const MODELREC* rec, IDLIST<5>* written) {
  // Under onlyChanges, an assignment whose value already stands in the item, with the same type,
  // is neither written nor listed. Writing stops at the first failure, leaving earlier writes in
  // place.
  const MODELVALUELIST& a = rec->constraint.assignments;
  for (WORD i = 0; i < a.count; ++i) {
    ITEMVALUE v = SlotOf(a.values[i]);
    if (c.onlyChanges) {
      WORD stype = 0;
      ITEMVALUE stored{};
      if (ReadStored(a.values[i].item, c.pdm, c.ppd, &stype, &stored) && stype == a.values[i].type &&
          CompareItemValues(stype, &stored, &v) == COMPARE_EQUAL)
        continue;
    }
    if (!WriteItem(a.values[i].item, c.pdm, c.ppd, a.values[i].type, &v)) return false;
    if (AddIdToList(written, a.values[i].item) != CHECK_DONE) return false;
  }
  return true;
}

int AddRelated(IDLIST<20>* related, const MODELVALUE& condition);

// Step D: collect into result (with conflicts), or apply into written.
int WalkList(const Check& c, int type, const MODELIDLIST& refs, const MODELREC* checked,
             CONSTRAINTRESULT* result, ConflictList* conflicts, IDLIST<5>* written) {
  // Walks one reference list in collect mode (written null) or apply mode. A record that cannot be
  // read ends the walk with CHECK_FAILED.
  for (WORD n = 0; n < refs.count; ++n) {
    MODELREC* rec = nullptr;
    if (!ReadConstraintRecord(c.model, type, refs.ids[n], &rec)) return CHECK_FAILED;
    int status = CHECK_DONE;
    const MODELCONSTRAINT& k = rec->constraint;
    IDLIST<8>* records = type == 7 ? &result->records7 : &result->records8;
    // In apply mode the record's assignments are written. In collect mode its reference is listed,
    // and the low byte of its flags is merged in as a resolution mode.
    auto take = [&]() -> bool {
      if (written != nullptr) return ApplyAssignments(c, rec, written);
      if (AddIdToList(records, refs.ids[n]) != CHECK_DONE) return false;
      result->mode = MergeResolutionMode(result->mode, static_cast<WORD>(k.flags & 0xFF));
      return true;
    };
    bool taken = false;
    // A record without conditions applies unconditionally, but only in the
    // phases its flags allow, like every other record.
    const bool skipped = (c.phase == PHASE_VALIDATION && (k.flags & 0x200) != 0) ||
                         (c.phase == PHASE_OPTIONS && (k.flags & 0x100) != 0);
    // A skipped record without conditions is marked taken, so it is not evaluated below, though
    // its related items are still listed.
    if (k.conditions.count == 0 && skipped) {
      taken = true;
    } else if (k.conditions.count == 0) {
      if (!take()) status = CHECK_FAILED;
      taken = true;
    }
    // Collect mode also records which items the verdict depends on, for the incremental filter in
    // CheckRecords: a type-8 record's main item, or each condition's items through AddRelated.
    if (status == CHECK_DONE && written == nullptr) {
      if (type == 8) {
        if (AddIdToList(&result->related, k.main.item) != CHECK_DONE) status = CHECK_NO_MEMORY;
      } else {
        for (WORD i = 0; i < k.conditions.count && status == CHECK_DONE; ++i)
          status = AddRelated(&result->related, k.conditions.values[i]);
      }
    }
    bool skip = false;
    // A main condition with a value must name the checked item. It is compared with the new value
    // if one is given, else with the stored value. A false comparison passes the record over,
    // though its related items are already listed.
    if (status == CHECK_DONE && k.main.data != nullptr) {
      if (k.main.item != c.item) {
        status = CHECK_FAILED;
      } else {
        WORD stype = 0;
        ITEMVALUE sv{};
        const ITEMVALUE* against = c.value;
        if (against == nullptr) {
          if (!ReadStored(c.item, c.pdm, c.ppd, &stype, &sv)) status = CHECK_FAILED;
          against = &sv;
        } else {
          const ITEMDEF* def = LookupItem(c.item);
          stype = def != nullptr ? def->type : 0;
        }
        if (status == CHECK_DONE) {
          int r = CompareValues(k.main.op, k.main.type, k.main.data, stype, against);
          if (r == COMPARE_FALSE) skip = true;
          else if (r != COMPARE_TRUE) status = CHECK_FAILED;
        }
      }
    }
    // A record without conditions was settled above. Others are evaluated, with conflicts gathered
    // only in collect mode.
    if (status == CHECK_DONE && !skip && !(taken && k.conditions.count == 0)) {
      BYTE flags = 0;
      int applies = EvaluateRecord(c, rec, checked, &flags, written == nullptr ? conflicts : nullptr);
      if (applies < 0) {
        status = CHECK_FAILED;
      } else if (applies == 1) {
        if (written == nullptr) result->conditionFlags |= flags;
        if (!take()) status = CHECK_FAILED;
      }
    }
    FreeModelRecord(&rec, -1);
    if (status != CHECK_DONE) return status;
  }
  return CHECK_DONE;
}

// The items a condition's verdict depends on: its own item and, for the
// custom-size checks, the papers, trays, bins and custom dimensions they
// measure, so that a change of any of them re-checks the condition.
int AddRelated(IDLIST<20>* related, const MODELVALUE& condition) {
  // Duplicates drop out in AddIdToList, so conditions that share items do not grow the list.
  if (AddIdToList(related, condition.item) != CHECK_DONE) return CHECK_NO_MEMORY;
  BYTE op = condition.op;
  if (op != 7 && op != 8 && op != 9 && op != 10 && op != 11) return CHECK_DONE;
  static constexpr WORD kMeasured[] = {8, 261, 1033, 1034, 1035, 1036, 1037,
                                       1038, 1039, 1040, 1041, 1042};
  for (WORD id : kMeasured)
    if (AddIdToList(related, id) != CHECK_DONE) return CHECK_NO_MEMORY;
  // Operator 9 reads no source item. Operator 7 also lists item 13, which it reads when 264 holds
  // 258.
  WORD source = op == 7 ? 264 : op == 8 ? 274 : op == 9 ? 0 : 265;
  if (source != 0 && AddIdToList(related, source) != CHECK_DONE) return CHECK_NO_MEMORY;
  if (op == 7 && AddIdToList(related, 13) != CHECK_DONE) return CHECK_NO_MEMORY;
  return CHECK_DONE;
}

// Callers pass only feature records (3 and 4) or option records (13 and 14). Type 7 picks the
// plain reference list, and any other type picks the main one.
const MODELIDLIST* RefList(const MODELREC* rec, int type) {
  if (rec->type == 3 || rec->type == 4)
    return type == 7 ? &rec->feature.constraints : &rec->feature.main_constraints;
  return type == 7 ? &rec->option.constraints : &rec->option.main_constraints;
}

// Step C. *unaffected is set when the incremental filter keeps the verdict.
int CheckRecords(int phase, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, const WORD* changed,
                 ITEMID item, const ITEMVALUE* value, const CONSTRAINTRESULT* previous,
                 CONSTRAINTRESULT* result, ConflictList* conflicts, bool* unaffected) {
  *unaffected = false;
  // Given a non-empty, zero-terminated list of changed items, the item is re-checked only if it
  // changed itself or one of them is among the previous result's related items. With 261 related,
  // {261, 0} re-checks and {7, 0} does not. When the item is unaffected, the caller puts the
  // previous result back.
  if (changed != nullptr && changed[0] != 0) {
    bool hit = false;
    for (const WORD* p = changed; *p != 0 && !hit; ++p)
      hit = *p == item || Contains(previous->related, *p);
    if (!hit) {
      *unaffected = true;
      return CHECK_DONE;
    }
  }
  MODELREC* rec = nullptr;
  int type = 0;
  // An item with no record has no constraints: the cleared result stands and the check succeeds.
  if (ReadModelRecordForItem(TRUE, &model->named, &model->linked, item, value, &type, &rec) !=
          MODEL_OK || rec == nullptr)
    return CHECK_DONE;
  int status = CHECK_DONE;
  // Only feature and option records carry reference lists. Type-7 references are walked first, and
  // type-8 ones only if that walk succeeded.
  if (rec->type == 3 || rec->type == 4 || rec->type == 13 || rec->type == 14) {
    Check c{model, pdm, ppd, item, value, phase};
    status = WalkList(c, 7, *RefList(rec, 7), rec, result, conflicts, nullptr);
    if (status == CHECK_DONE) status = WalkList(c, 8, *RefList(rec, 8), rec, result, conflicts, nullptr);
  }
  FreeModelRecord(&rec, -1);
  return status;
}

// These are the items decided by CheckItemRules instead of model records; the ranges must stay in
// step with its branches.
bool IsFixedRuleItem(ITEMID item) {
  return item == 278 || (item >= 281 && item <= 292) || item == 330 || item == 358 ||
         item == 360 || (item >= 384 && item <= 395);
}

// Step B.
int CheckItemRules(DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item, const ITEMVALUE* value,
                   CONSTRAINTRESULT* result, ConflictList* conflicts) {
  // Reads items 275, 330, 366 and 333 up front, and any failed read fails the check whatever the
  // item. Item 333 counts as corrected at 3 or 4, and 275 as mono at 1.
  WORD type = 0;
  ITEMVALUE colourMode{}, adjust{}, stamp{};
  if (!ReadStored(275, pdm, ppd, &type, &colourMode) || !ReadStored(330, pdm, ppd, &type, &adjust) ||
      !ReadStored(366, pdm, ppd, &type, &stamp))
    return CHECK_FAILED;
  WORD correctionType = 0;
  ITEMVALUE correction{};
  if (!ReadStored(333, pdm, ppd, &correctionType, &correction)) return CHECK_FAILED;
  LONG corr = ReadValueAsInt(correctionType, &correction);
  bool corrected = corr == 3 || corr == 4;
  bool mono = colourMode.dw == 1;
  // At most one conflicting item is named, the first that applies in each branch's order: item 286
  // with 275 at 1 names 275 even when corrected. The new value matters only for 278, whose rule
  // runs only when no new value is given.
  ITEMID conflict = 0;
  if (item == 278) {
    if (value == nullptr) conflict = adjust.dw == 0 ? 330 : corrected ? 333 : 0;
  } else if ((item >= 281 && item <= 284) || (item >= 289 && item <= 292) || item == 330) {
    conflict = corrected ? 333 : 0;
  } else if (item >= 285 && item <= 288) {
    conflict = mono ? 275 : corrected ? 333 : 0;
  } else if (item == 358 || item == 360) {
    conflict = stamp.dw == 0 ? 366 : 0;
  } else if (item >= 384 && item <= 395) {
    conflict = mono ? 275 : 0;
  }
  // A named conflict gives warn; none gives silent.
  result->mode = conflict != 0 ? RESOLVE_WARN : RESOLVE_SILENT;
  if (conflict != 0 && conflicts != nullptr && AddIdToList(conflicts, conflict) != CHECK_DONE)
    return CHECK_NO_MEMORY;
  return CHECK_DONE;
}

// Steps A3 and A4 into result and conflicts.
int CheckItem(int mode, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, const WORD* changed,
              ITEMID item, const ITEMVALUE* value, CONSTRAINTRESULT* result,
              ConflictList* conflicts) {
  // The result as it came in is kept, for the incremental filter's related items and to put back
  // when the item is unaffected. Head survives the clearing below.
  CONSTRAINTRESULT previous{};
  InitList(&previous.records7);
  InitList(&previous.records8);
  InitList(&previous.related);
  if (CopyConstraintResult(&previous, result) != CHECK_DONE) return CHECK_NO_MEMORY;
  CONSTRAINTSTATEHEAD head = result->head;
  ClearConstraintResult(result);
  result->head = head;
  int status = CHECK_DONE;
  bool done = false;
  // A new 333 value of 3 depends on the system. A failed query fails the check. A kind other than
  // 2 or OSKIND_NT5 warns without records or conflict items, and those two kinds go on to the
  // normal checks.
  if (item == 333 && value != nullptr && value->w == 3) {
    WORD kind = 0;
    if (GetOsKind(&kind) != 0) {
      status = CHECK_FAILED;
      done = true;
    } else if (kind != 2 && kind != OSKIND_NT5) {
      result->mode = RESOLVE_WARN;
      done = true;
    }
  }
  if (!done && IsFixedRuleItem(item)) {
    status = CheckItemRules(pdm, ppd, item, value, result, conflicts);
  } else if (!done) {
    bool unaffected = false;
    status = CheckRecords(mode, model, pdm, ppd, changed, item, value, &previous, result, conflicts,
                          &unaffected);
    // An unaffected item gets the previous result back unchanged.
    if (status == CHECK_DONE && unaffected) status = CopyConstraintResult(result, &previous);
  }
  // Frees the heap blocks of the previous copy.
  ClearConstraintResult(&previous);
  return status;
}

}  // namespace

// mode is also the phase used for the records. The conflict output starts null and stays null
// unless a conflict item is found.
int CheckItemChange(int mode, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd,
                    const WORD* changed, ITEMID item, WORD /*type*/, const ITEMVALUE* value,
                    CONSTRAINTRESULT* result, WORD** conflicts) {
  if (conflicts != nullptr) *conflicts = nullptr;
  if (model == nullptr || pdm == nullptr || ppd == nullptr || result == nullptr) return CHECK_FAILED;
  // In validation, a new value is preceded by a check of the stored value. If that already warns,
  // the result carries the stored value's records with mode silent and the new value is not
  // checked, so it is not reported as conflicting.
  if (mode == PHASE_VALIDATION && value != nullptr) {
    CONSTRAINTRESULT* stored = CreateConstraintResult();
    if (stored == nullptr) return CHECK_NO_MEMORY;
    int s = CheckItem(PHASE_VALIDATION, model, pdm, ppd, nullptr, item, nullptr, stored, nullptr);
    if (s == CHECK_DONE && stored->mode == RESOLVE_WARN) {
      s = CopyConstraintResult(result, stored);
      result->mode = RESOLVE_SILENT;
      FreeConstraintResult(stored);
      return s;
    }
    FreeConstraintResult(stored);
  }
  ConflictList list;
  InitList(&list);
  int status = CheckItem(mode, model, pdm, ppd, changed, item, value, result,
                         conflicts != nullptr ? &list : nullptr);
  // The block is GlobalAlloc memory for FreeItemIdList: conflicts {275} for item 286 give {275,
  // 286, 0}.
  if (status == CHECK_DONE && conflicts != nullptr && list.count > 0) {
    // The conflicting items, then the checked item, then 0.
    auto* block = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED, sizeof(WORD) * (list.count + 2)));
    if (block == nullptr) {
      status = CHECK_NO_MEMORY;
    } else {
      std::memcpy(block, list.ids, sizeof(WORD) * list.count);
      block[list.count] = item;
      block[list.count + 1] = 0;
      *conflicts = block;
    }
  }
  ResetList(&list);
  return status;
}

namespace {

// The new value, if any, is written first, then the assignments of every collected record, type-7
// records before type-8. Assignments are written even when unchanged, and a failure stops the work
// with earlier writes kept.
int ApplyResolution(const Check& c, WORD type, IDLIST<5>* changed, const CONSTRAINTRESULT* result) {
  if (c.value != nullptr) {
    if (!WriteItem(c.item, c.pdm, c.ppd, type, c.value)) return APPLY_FAILED;
    if (AddIdToList(changed, c.item) != CHECK_DONE) return APPLY_NO_MEMORY;
  }
  for (int t : {7, 8}) {
    const IDLIST<8>& list = t == 7 ? result->records7 : result->records8;
    for (WORD i = 0; i < list.count; ++i) {
      MODELREC* rec = nullptr;
      if (!ReadConstraintRecord(c.model, t, list.ids[i], &rec)) return APPLY_FAILED;
      bool ok = ApplyAssignments(c, rec, changed);
      FreeModelRecord(&rec, -1);
      if (!ok) return APPLY_FAILED;
    }
  }
  return APPLY_CHANGED;
}

}  // namespace

// Acts on the mode a check left in result. Silent writes the new value, and warn and refuse only
// show a message. Ask and dialog apply the resolution on answer 0 and change nothing on 1, and
// assign applies it without asking. Written items are added to changed, and with no new value only
// assignments are written.
int ResolveConstraint(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item,
                      WORD type, const ITEMVALUE* value, IDLIST<5>* changed,
                      const CONSTRAINTRESULT* result) {
  if (model == nullptr || pdm == nullptr || ppd == nullptr || changed == nullptr || result == nullptr)
    return APPLY_FAILED;
  Check c{model, pdm, ppd, item, value, PHASE_INTERACTIVE};
  switch (result->mode) {
    case RESOLVE_SILENT:
      if (value != nullptr) {
        if (!WriteItem(item, pdm, ppd, type, value)) return APPLY_FAILED;
        if (AddIdToList(changed, item) != CHECK_DONE) return APPLY_NO_MEMORY;
      }
      return APPLY_CHANGED;
    case RESOLVE_WARN:
      ShowConflictWarning(owner, model, pdm, ppd, item, type, value, result);
      return APPLY_WARNED;
    case RESOLVE_REFUSE:
      ShowRefusalMessage(owner, model, pdm, ppd, item, type, value, result);
      return APPLY_NOT_CHANGED;
    case RESOLVE_DIALOG:
    case RESOLVE_ASK: {
      int answer = result->mode == RESOLVE_DIALOG
                       ? ShowConflictDialog(owner, model, pdm, ppd, item, type, value, result)
                       : AskResolutionQuestion(owner, model, pdm, ppd, item, type, value, result);
      if (answer == 0) return ApplyResolution(c, type, changed, result);
      // Any answer other than 0 or 1 counts as a failure.
      return answer == 1 ? APPLY_NOT_CHANGED : APPLY_FAILED;
    }
    case RESOLVE_ASSIGN: return ApplyResolution(c, type, changed, result);
    default: return APPLY_FAILED;
  }
}

// Reads one of a result's records by type and reference; rec is null unless a record is read.
bool ReadResultRecord(MODELDB* model, int type, WORD ref, MODELREC** rec) {
  *rec = nullptr;
  return model != nullptr && ReadConstraintRecord(model, type, ref, rec);
}

// A text slot points into the model value's data.
ITEMVALUE ModelValueSlot(const MODELVALUE& value) { return SlotOf(value); }

// Lists the items of a type-7 record's holding groups, as in an interactive check with no item
// under change. Only items the record compares by value are kept. An item named only in operator-9
// conditions drops out, while one also compared another way stays.
int CollectHeldConditions(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, const MODELREC* record,
                          IDLIST<5>* items) {
  if (model == nullptr || pdm == nullptr || ppd == nullptr || record == nullptr || items == nullptr ||
      record->type != 7)
    return CHECK_FAILED;
  // With no checked record passed, operator 9 looks up the record its condition names.
  Check c{model, pdm, ppd, 0, nullptr, PHASE_INTERACTIVE};
  IDLIST<5> held;
  InitList(&held);
  BYTE flags = 0;
  if (EvaluateRecord(c, record, nullptr, &flags, &held) < 0) {
    ResetList(&held);
    return CHECK_FAILED;
  }
  // Size-range entries name the paper, not a conflicting setting.
  const MODELVALUELIST& list = record->constraint.conditions;
  int status = CHECK_DONE;
  for (WORD i = 0; i < held.count && status == CHECK_DONE; ++i) {
    bool compared = false;
    for (WORD n = 0; n < list.count; ++n)
      compared = compared || (list.values[n].item == held.ids[i] && list.values[n].op != 9);
    if (compared) status = AddIdToList(items, held.ids[i]);
  }
  ResetList(&held);
  return status;
}

namespace {

// Items whose changes ApplyItemChange sends through RangeCheckItem instead of ResolveConstraint.
bool IsRangeOnlyItem(ITEMID item) {
  return item == 269 || item == 270 || (item >= 281 && item <= 292) || item == 342 || item == 343 ||
         item == 361 || (item >= 363 && item <= 365) || (item >= 384 && item <= 395) || item == 420 ||
         item == 423;
}

// The poster rule after a change that was written: it only informs, so the
// change stands whatever the rule or its notice answers.
void PosterAfterChange(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item, WORD type,
                       const ITEMVALUE* value) {
  // The rating and the notice flag are both dropped.
  bool shown = false;
  CheckPosterRatio(owner, model, pdm, ppd, item, type, value, &shown);
}

}  // namespace

// Looks up the option record for the paper value, then its paper record, which gives extents A and
// B and two margins. A custom size 262 to 266 uses its stored dimensions less both margins, kept
// between extent A and the larger of A and B; other papers use extent A. Width 2100 less margins
// 50 and 50 leaves 2000, kept at 1800 when A is 1000 and B 1800.
bool GetUsablePaperSize(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item, SHORT paper,
                        LONG* width, LONG* length) {
  ITEMVALUE v = ItemShort(paper);
  MODELREC* option = nullptr;
  int type = 0;
  if (ReadModelRecordForItem(TRUE, &model->named, &model->linked, item, &v, &type, &option) != MODEL_OK ||
      option == nullptr)
    return false;
  MODELREC* rec = nullptr;
  bool ok = GetOptionRecord(TRUE, &model->named, &model->linked, option, &type, &rec) == MODEL_OK && rec != nullptr;
  FreeModelRecord(&option, -1);
  const MODELPAIR* extentA = ok ? GetPaperRecordExtentA(rec) : nullptr;
  const MODELPAIR* extentB = ok ? GetPaperRecordExtentB(rec) : nullptr;
  const MODELPAIR* margins = ok ? GetPaperRecordMargins(rec) : nullptr;
  // Without all three parts the size is unknown, and the outputs are left as they were.
  ok = extentA != nullptr && extentB != nullptr && margins != nullptr;
  if (ok && paper >= 262 && paper <= 266) {
    bool read = true;
    const int k = paper - 262;
    LONG w = ReadNumber(static_cast<ITEMID>(1033 + k), nullptr, 0, pdm, ppd, &read);
    LONG l = ReadNumber(static_cast<ITEMID>(1038 + k), nullptr, 0, pdm, ppd, &read);
    // Signed: a size smaller than its margins comes out below the smallest
    // extent and is kept at it, instead of wrapping to a huge size.
    w -= static_cast<LONG>(margins[0].a) + margins[1].a;
    l -= static_cast<LONG>(margins[0].b) + margins[1].b;
    *width = std::clamp<LONG>(w, extentA->a, std::max<LONG>(extentA->a, extentB->a));
    *length = std::clamp<LONG>(l, extentA->b, std::max<LONG>(extentA->b, extentB->b));
    // A failed dimension read fails the call even though the outputs were set.
    ok = read;
  } else if (ok) {
    *width = extentA->a;
    *length = extentA->b;
  }
  FreeModelRecord(&rec, -1);
  return ok;
}

// Rates a poster against the output paper only when item 341 holds 3 and item 262 is nonzero.
// Otherwise the answer is suitable, or a failure if those reads failed. With item 261 at 267, the
// output paper is item 8's.
int CheckPosterRatio(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item, WORD type,
                     const ITEMVALUE* value, bool* noticeShown) {
  *noticeShown = false;
  if (model == nullptr || pdm == nullptr || ppd == nullptr) return APPLY_FAILED;
  bool ok = true;
  if (ReadNumber(341, nullptr, 0, pdm, ppd, &ok) != 3 || ReadNumber(262, nullptr, 0, pdm, ppd, &ok) == 0)
    return ok ? POSTER_SUITABLE : APPLY_FAILED;
  const LONG document = ReadNumber(8, nullptr, 0, pdm, ppd, &ok);
  LONG output = ReadNumber(261, nullptr, 0, pdm, ppd, &ok);
  const LONG zoom = ReadNumber(332, nullptr, 0, pdm, ppd, &ok);
  const LONG sheets = ReadNumber(416, nullptr, 0, pdm, ppd, &ok);
  if (!ok) return APPLY_FAILED;
  if (output == 267) output = document;
  LONG w1 = 0, l1 = 0, w2 = 0, l2 = 0;
  if (!GetUsablePaperSize(model, pdm, ppd, 8, static_cast<SHORT>(document), &w1, &l1)) return APPLY_FAILED;
  if (output == document) {
    w2 = w1;
    l2 = l1;
  } else if (!GetUsablePaperSize(model, pdm, ppd, 261, static_cast<SHORT>(output), &w2, &l2)) {
    return APPLY_FAILED;
  }
  // 64-bit products of non-negative factors: no wrap for any stored value.
  auto n64 = [](LONG v) { return static_cast<unsigned long long>(std::max<LONG>(v, 0)); };
  // Compares the zoomed document size with n and n - 1 output sizes, n being item 416. Either
  // dimension above n gives POSTER_TOO_SMALL_FOR_PAGE, both above n - 1 give POSTER_SUITABLE, and
  // otherwise POSTER_FEWER_SHEETS. Width 2000 at zoom 200 against output width 2000 with n = 2
  // gives 400000, not above 400000 but above 200000.
  const unsigned long long n = n64(sheets), fewer = n > 0 ? n - 1 : 0;
  int rate = POSTER_FEWER_SHEETS;
  if (n64(w1) * n64(zoom) > n * 100 * n64(w2) || n64(l1) * n64(zoom) > n * 100 * n64(l2))
    rate = POSTER_TOO_SMALL_FOR_PAGE;
  else if (n64(w1) * n64(zoom) > fewer * 100 * n64(w2) && n64(l1) * n64(zoom) > fewer * 100 * n64(l2))
    rate = POSTER_SUITABLE;
  if (rate == POSTER_SUITABLE) return rate;
  // The related items other than the changed one, zero-terminated: six words hold up to five ids
  // and the 0.
  WORD others[6] = {};
  int k = 0;
  for (WORD id : {8, 261, 416, 262, 332})
    if (id != item) others[k++] = id;
  DWORD flags = POSTER_OK_ONLY | (rate == POSTER_TOO_SMALL_FOR_PAGE ? POSTER_TOO_SMALL : 0);
  // ShowPosterMessage answering 0 marks the notice as shown.
  if (ShowPosterMessage(flags, owner, model, pdm, ppd, item, type, value, others) == 0) *noticeShown = true;
  return rate;
}

// Without a model, settings or items there is nothing to confirm, and 1 comes back without asking.
int ConfirmItemChanges(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, const WORD* items,
                       WORD count) {
  if (model == nullptr || pdm == nullptr || ppd == nullptr || items == nullptr || count == 0) return 1;
  return AskItemListQuestion(owner, model, pdm, ppd, items, count);
}

namespace {

// The paper size conformed to the model (and with formIndex, taken from the
// spooler form its value counts). False on a failure.
bool ConformPaperSize(BOOL formIndex, HANDLE printer, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd,
                      IDLIST<5>* changed) {
  // Paper item 8 is read first; its value serves as a form index or as an option value.
  WORD type = 0;
  ITEMVALUE paper{};
  if (!ReadStored(8, pdm, ppd, &type, &paper)) return false;
  // The form named by the index is matched against the text of item 8's options, numbered from 1
  // until a read fails. A match writes that option's value. A failed paper record or write ends
  // the search as a failure.
  if (formIndex) {
    WCHAR* form = nullptr;
    if (GetFormNameByIndex(printer, static_cast<DWORD>(ReadValueAsInt(type, &paper)), &form, model) == 0 ||
        form == nullptr)
      return false;
    bool matched = false, failed = false;
    for (WORD n = 1; !matched && !failed; ++n) {
      MODELREC* option = nullptr;
      int t = 0;
      if (ReadItemOptionRecord(TRUE, &model->named, &model->linked, 8, n, &t, &option) != MODEL_OK ||
          option == nullptr)
        break;
      MODELREC* rec = nullptr;
      if (GetOptionRecord(TRUE, &model->named, &model->linked, option, &t, &rec) != MODEL_OK || rec == nullptr) {
        failed = true;
      } else {
        const WCHAR* text = GetModelRecordText(rec);
        if (text != nullptr && std::u16string_view(text) == std::u16string_view(form)) {
          ITEMVALUE v = SlotOf(option->option.value);
          matched = WriteItem(8, pdm, ppd, ITEMTYPE_I16, &v);
          failed = !matched;
        }
      }
      FreeModelRecord(&rec, -1);
      FreeModelRecord(&option, -1);
    }
    FreeFormName(form);
    if (failed) return false;
    if (matched) return true;
  } else {
    // When the value is not a form index, a paper value that has a record is kept as it is.
    MODELREC* rec = nullptr;
    int t = 0;
    bool known = ReadModelRecordForItem(TRUE, &model->named, &model->linked, 8, &paper, &t, &rec) == MODEL_OK &&
                 rec != nullptr;
    FreeModelRecord(&rec, -1);
    if (known) return true;
  }
  // An unmatched form or an unknown paper value gets the model's default for item 8, which is then
  // listed as written.
  ITEMVALUE fallback{};
  WORD dtype = 0;
  int error = 0;
  if (!GetItemModelDefault(model, 8, &fallback, &dtype, &error)) return false;
  bool written = WriteItem(8, pdm, ppd, dtype, &fallback);
  FreeItemModelDefault(fallback, dtype);
  return written && AddIdToList(changed, 8) == CHECK_DONE;
}

// The items of the options pass, in order; each item's records are applied to the settings that
// earlier items left.
constexpr WORD kOptionPassItems[] = {769, 770, 771, 772, 773, 774, 775, 776, 777, 778, 779, 780,
                                     781, 782, 783, 784, 785, 786, 787, 788, 789, 790, 791, 792,
                                     793, 794, 795, 796, 797, 798, 801, 800, 1029, 1030, 1031, 1032,
                                     8,   16,  13,  7,   12,  261, 264, 266};

// The records of one item applied in the options pass.
int ApplyItemRecords(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item, IDLIST<5>* changed) {
  // The stored value stands in as the new value, so records are judged on the setting as it is.
  WORD type = 0;
  ITEMVALUE stored{};
  if (!ReadStored(item, pdm, ppd, &type, &stored)) return APPLY_FAILED;
  // Orientation's records are judged with the other orientation stored.
  if (item == 7) {
    // Item 7 is judged with the other of values 1 and 2 written. Its stored value is written back
    // at the end whatever the walk answered.
    ITEMVALUE other = ItemShort(static_cast<SHORT>(stored.s == 2 ? 1 : 2));
    if (!WriteItem(7, pdm, ppd, type, &other)) return APPLY_FAILED;
  }
  MODELREC* rec = nullptr;
  int t = 0;
  // Item 12 is looked up without a value.
  const ITEMVALUE* value = item == 12 ? nullptr : &stored;
  WORD status = ReadModelRecordForItem(TRUE, &model->named, &model->linked, item, value, &t, &rec);
  int r = CHECK_DONE;
  if (status == MODEL_OK && rec != nullptr &&
      (rec->type == 3 || rec->type == 4 || rec->type == 13 || rec->type == 14)) {
    // onlyChanges keeps unchanged assignments out of the list. Type-8 references are walked with
    // no new value, so their main conditions compare the stored value.
    Check c{model, pdm, ppd, item, &stored, PHASE_OPTIONS, true};
    CONSTRAINTRESULT unused{};
    InitList(&unused.records7);
    InitList(&unused.records8);
    InitList(&unused.related);
    r = WalkList(c, 7, *RefList(rec, 7), rec, &unused, nullptr, changed);
    Check main{model, pdm, ppd, item, nullptr, PHASE_OPTIONS, true};
    if (r == CHECK_DONE) r = WalkList(main, 8, *RefList(rec, 8), rec, &unused, nullptr, changed);
    ClearConstraintResult(&unused);
  } else if (status != MODEL_OK && status != MODEL_NOT_FOUND) {
    r = CHECK_FAILED;
  }
  FreeModelRecord(&rec, -1);
  if (item == 7 && !WriteItem(7, pdm, ppd, type, &stored)) return APPLY_FAILED;
  // The answer is CHECK_DONE or APPLY_FAILED, which the caller compares with CHECK_DONE.
  return r == CHECK_DONE ? CHECK_DONE : APPLY_FAILED;
}

}  // namespace

int ConformSettingsToModel(BOOL formIndex, HMODULE resources, HANDLE printer, MODELDB* model, DRVDEVMODE* pdm,
                           PRINTERDATA* ppd, LPWSTR* text) {
  // text starts null and is set only with APPLY_CHANGED.
  if (text != nullptr) *text = nullptr;
  if (model == nullptr || pdm == nullptr || ppd == nullptr) return APPLY_FAILED;
  // The settings as the pass found them: what it writes and writes back
  // (a record's assignment undone by a later one) is no change.
  const auto startPdm = std::make_unique<DRVDEVMODE>(*pdm);
  const auto startPpd = std::make_unique<PRINTERDATA>(*ppd);
  IDLIST<5> written;
  InitList(&written);
  // Paper is conformed first, then the items in table order, and the first failure stops the pass.
  // Settings written before a failure stay written.
  int r = ConformPaperSize(formIndex, printer, model, pdm, ppd, &written) ? CHECK_DONE : APPLY_FAILED;
  for (WORD item : kOptionPassItems) {
    if (r != CHECK_DONE) break;
    r = ApplyItemRecords(model, pdm, ppd, item, &written);
  }
  if (r != CHECK_DONE) {
    ResetList(&written);
    return APPLY_FAILED;
  }
  IDLIST<5> changed;
  InitList(&changed);
  // Only items whose type or value differs from the snapshot count as changed. If one record sets
  // item 13 to 2 and a later one sets it back to its stored 1, item 13 is left out.
  for (WORD n = 0; n < written.count; ++n) {
    const ITEMID item = written.ids[n];
    WORD before = 0, after = 0;
    ITEMVALUE was{}, is{};
    const bool same = ReadStored(item, startPdm.get(), startPpd.get(), &before, &was) &&
                      ReadStored(item, pdm, ppd, &after, &is) && before == after &&
                      CompareItemValues(after, &was, &is) == COMPARE_EQUAL;
    if (!same && AddIdToList(&changed, item) != CHECK_DONE) r = APPLY_FAILED;
  }
  ResetList(&written);
  if (r != CHECK_DONE) {
    ResetList(&changed);
    return APPLY_FAILED;
  }
  // With no change, there is no text.
  if (changed.count == 0) return APPLY_NOT_CHANGED;
  LPWSTR built = BuildChangedItemsText(resources, model, pdm, ppd, changed.ids, changed.count);
  ResetList(&changed);
  if (built == nullptr) return APPLY_FAILED;
  // The caller owns the text; without a place for it, the text is freed.
  if (text != nullptr) *text = built;
  else GlobalFree(built);
  return APPLY_CHANGED;
}

int ApplyItemChange(HWND owner, MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID item,
                    WORD type, const ITEMVALUE* value, WORD** changedOut,
                    CONSTRAINTRESULT* result) {
  // The output starts null; the checks need a result and somewhere to put the changed list.
  if (changedOut != nullptr) *changedOut = nullptr;
  if (model == nullptr || pdm == nullptr || ppd == nullptr || result == nullptr ||
      changedOut == nullptr)
    return APPLY_FAILED;
  if (value != nullptr) {
    WORD stype = 0;
    ITEMVALUE stored{};
    // A new value must be readable against the stored value and must have its type.
    if (!ReadStored(item, pdm, ppd, &stype, &stored) || stype != type) return APPLY_FAILED;
    // An image-shift length comes typed in the unit shown, while the stored
    // number is tenths of a millimetre: an equal number is not the same
    // length, and the range check decides it like any other.
    const bool shiftLength = item == 269 || item == 270;
    if (!shiftLength && CompareItemValues(type, &stored, value) == COMPARE_EQUAL) return APPLY_NOT_CHANGED;
  }
  IDLIST<5> changed;
  InitList(&changed);
  int r = APPLY_FAILED;
  // Range-only items go through RangeCheckItem alone.
  if (IsRangeOnlyItem(item)) {
    r = RangeCheckItem(owner, model, pdm, ppd, item, type, value, &changed, result);
  } else if (item == 12 && value != nullptr) {
    // Every answer but "changed" puts the saved value back.
    WORD stype = 0;
    ITEMVALUE saved{};
    if (!ReadStored(item, pdm, ppd, &stype, &saved)) return APPLY_FAILED;
    r = RangeCheckItem(owner, model, pdm, ppd, item, type, value, &changed, result);
    if (r == APPLY_CHANGED) {
      // After the range check answers changed, the item is checked and resolved on its stored
      // value with no new value, so resolution writes only the records' assignments.
      if (CheckItemChange(PHASE_INTERACTIVE, model, pdm, ppd, nullptr, item, type, nullptr, result, nullptr) !=
          CHECK_DONE)
        r = APPLY_FAILED;
      else
        r = ResolveConstraint(owner, model, pdm, ppd, item, type, nullptr, &changed, result);
    }
    if (r != APPLY_CHANGED) {
      WriteItem(item, pdm, ppd, stype, &saved);
      ResetList(&changed);
      // The written-back value stands, so a warning counts as no change.
      if (r == APPLY_WARNED) r = APPLY_NOT_CHANGED;
    }
  } else if (item == 332) {
    r = RangeCheckItem(owner, model, pdm, ppd, item, type, value, &changed, result);
    // The poster rating runs only after a change was made.
    if (r == APPLY_CHANGED) PosterAfterChange(owner, model, pdm, ppd, item, type, value);
  } else if (item == 8 || item == 261 || item == 341 || (item == 416 && value != nullptr)) {
    WORD stype = 0;
    ITEMVALUE stored{};
    // Items other than 341 must be readable before they are resolved.
    if (item != 341 && !ReadStored(item, pdm, ppd, &stype, &stored)) return APPLY_FAILED;
    r = ResolveConstraint(owner, model, pdm, ppd, item, type, value, &changed, result);
    if (r == APPLY_CHANGED) PosterAfterChange(owner, model, pdm, ppd, item, type, value);
  } else if (item == 278 && value != nullptr) {
    // Item 278 with a value is written without any constraint check.
    r = WriteItem(item, pdm, ppd, type, value) ? APPLY_CHANGED : APPLY_FAILED;
    if (r == APPLY_CHANGED && AddIdToList(&changed, item) != CHECK_DONE) r = APPLY_NO_MEMORY;
  } else {
    r = ResolveConstraint(owner, model, pdm, ppd, item, type, value, &changed, result);
  }
  // The caller owns the changed list, and gets one only with "changed".
  if (r == APPLY_CHANGED && HandOut(changed, changedOut) != CHECK_DONE) r = APPLY_NO_MEMORY;
  ResetList(&changed);
  return r;
}

// ---- The option lists' constraint states -------------------------------------

namespace {

// The state is a constraint result for one option-list entry. A non-negative entry records its
// type and value pointer in head, while a negative entry or a list without entries leaves head
// zeroed.
void* CreateState(const OPTIONLIST* list, int entry) {
  CONSTRAINTRESULT* r = CreateConstraintResult();
  if (r == nullptr) return nullptr;
  if (entry >= 0 && list->entries != nullptr) {
    const OPTIONENTRY& e = list->entries[entry];
    r->head.valueType = e.type;
    r->head.value = GetItemValuePointer(e.type, &e.value);
  }
  return r;
}

void DestroyState(void* state) { FreeConstraintResult(static_cast<CONSTRAINTRESULT*>(state)); }

// Checks the entry's value in the validation phase into the entry's own result, with no changed
// list, so nothing is filtered out. A warn result marks the entry as conflicting. When the item's
// stored value already warns, CheckItemChange answers silent for any entry, so none counts as a
// conflict.
int EvaluateState(MODELDB* model, ITEMID item, OPTIONLIST* list, WORD entry, DRVDEVMODE* pdm,
                  PRINTERDATA* ppd) {
  OPTIONENTRY* e = GetOptionEntry(list, entry);
  if (e == nullptr || e->constraint == nullptr) return CONSTRAINT_EVAL_FAILED;
  auto* r = static_cast<CONSTRAINTRESULT*>(e->constraint);
  if (CheckItemChange(PHASE_VALIDATION, model, pdm, ppd, nullptr, item, e->type, &e->value, r,
                      nullptr) != CHECK_DONE)
    return CONSTRAINT_EVAL_FAILED;
  return r->mode == RESOLVE_WARN ? CONSTRAINT_EVAL_CONFLICT : CONSTRAINT_EVAL_OK;
}

const CONSTRAINTHOOKS kHooks = {CreateState, DestroyState, EvaluateState};

}  // namespace

// Installs the static hook table, which stays valid for the life of the program.
void RegisterConstraintEngine() { SetConstraintHooks(&kHooks); }
