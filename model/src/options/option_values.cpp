// Typed helpers over item values, shared by the option lists and the user
// interface, and the check of stored settings against the option lists.

#include <cstdio>
#include <cwchar>

#include "model/option_lists.h"
#include "user_calls.h"

// ValidateSettingsAgainstLists stops only on CONSTRAINT_EVAL_FAILED or CONSTRAINT_EVAL_CONFLICT
// from this; any other value lets it go on.
int EvaluateOptionEntry(MODELDB* model, ITEMID item, OPTIONLIST* list, WORD entry,
                        DRVDEVMODE* pdm, PRINTERDATA* ppd);

// BOOL, I32 and U32 all read the signed member l, so FormatItemValue prints U32 from dw instead;
// null, text and unknown types give 0.
LONG ReadValueAsInt(WORD type, const ITEMVALUE* value) {
  if (value == nullptr) return 0;
  switch (type) {
    case ITEMTYPE_BOOL: case ITEMTYPE_I32: case ITEMTYPE_U32: return value->l;
    case ITEMTYPE_I16: return value->s;
    case ITEMTYPE_U16: return value->w;
    default: return 0;
  }
}

// Returns buffer, or null for null arguments, zero cch, unknown types, null text, or text whose
// NUL does not fit in cch characters.
LPWSTR FormatItemValue(WORD type, const ITEMVALUE* value, LPWSTR buffer, size_t cch) {
  if (value == nullptr || buffer == nullptr || cch == 0) return nullptr;
  char digits[16];
  switch (type) {
    case ITEMTYPE_BOOL: case ITEMTYPE_I16: case ITEMTYPE_U16: case ITEMTYPE_I32:
      std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(ReadValueAsInt(type, value)));
      break;
    case ITEMTYPE_U32:
      std::snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(value->dw));
      break;
    case ITEMTYPE_WTEXT: {
      if (value->psz == nullptr) return nullptr;
      size_t n = 0;
      while (value->psz[n] != u'\0') ++n;
      // "abc" needs four characters with its NUL: it fails with cch 3 and fits with cch 4.
      if (n >= cch) return nullptr;
      for (size_t i = 0; i <= n; ++i) buffer[i] = value->psz[i];
      return buffer;
    }
    default: return nullptr;
  }
  size_t n = 0;
  while (digits[n] != '\0') ++n;
  if (n >= cch) return nullptr;
  for (size_t i = 0; i <= n; ++i) buffer[i] = static_cast<WCHAR>(digits[i]);
  return buffer;
}

// Copies only the member the type uses; for text just the pointer, so slot then shares value's
// characters. Null arguments and unknown types leave slot untouched.
void StoreItemValue(WORD type, ITEMVALUE* slot, const ITEMVALUE* value) {
  if (slot == nullptr || value == nullptr) return;
  switch (type) {
    case ITEMTYPE_BOOL: case ITEMTYPE_I32: case ITEMTYPE_U32: slot->dw = value->dw; break;
    case ITEMTYPE_I16: case ITEMTYPE_U16: slot->w = value->w; break;
    case ITEMTYPE_WTEXT: slot->psz = value->psz; break;
    default: break;
  }
}

const void* GetItemValuePointer(WORD type, const ITEMVALUE* slot) {
  if (slot == nullptr) return nullptr;
  return type == ITEMTYPE_WTEXT ? static_cast<const void*>(slot->psz) : slot;
}

namespace {
// a = 5, b = 3 gives COMPARE_B_SMALLER.
template <typename T>
WORD Order(T a, T b) {
  return a == b ? COMPARE_EQUAL : b < a ? COMPARE_B_SMALLER : COMPARE_B_GREATER;
}
}  // namespace

WORD CompareItemValues(WORD type, const ITEMVALUE* a, const ITEMVALUE* b) {
  if (a == nullptr || b == nullptr) return COMPARE_UNKNOWN;
  switch (type) {
    case ITEMTYPE_BOOL: case ITEMTYPE_I32: return Order(a->l, b->l);
    case ITEMTYPE_I16: return Order(a->s, b->s);
    case ITEMTYPE_U16: return Order(a->w, b->w);
    case ITEMTYPE_U32: return Order(a->dw, b->dw);
    case ITEMTYPE_WTEXT: {
      if (a->psz == nullptr || b->psz == nullptr) return COMPARE_UNKNOWN;
      // The scan stops at a's NUL or the first differing unit, so it never passes b's NUL: "ab"
      // against "abc" stops at 2 and gives COMPARE_B_GREATER.
      size_t i = 0;
      while (a->psz[i] != u'\0' && a->psz[i] == b->psz[i]) ++i;
      return Order(a->psz[i], b->psz[i]);
    }
    default: return COMPARE_UNKNOWN;
  }
}

namespace {

void ShowUnresolvedConflict(HMODULE resources, HWND owner, ITEMID item) {
  WCHAR format[256] = {};
  WCHAR caption[128] = {};
  if (LoadStringW(resources, IDS_UNRESOLVED_CONFLICT, format, 256) <= 0) return;
  LoadStringW(resources, IDS_CONFLICT_CAPTION, caption, 128);
  // The format takes one number, the item; only "%d" is expanded, so a
  // translated string cannot make the formatting read what was not passed.
  WCHAR text[320];
  size_t o = 0;
  // o + 1 < 320 keeps room for the closing NUL, so a long text is cut; a % not followed by d is
  // copied as is.
  for (size_t i = 0; format[i] != u'\0' && o + 1 < 320; ++i) {
    if (format[i] == u'%' && format[i + 1] == u'd') {
      char digits[8];
      std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(item));
      for (size_t d = 0; digits[d] != '\0' && o + 1 < 320; ++d) text[o++] = static_cast<WCHAR>(digits[d]);
      ++i;
    } else {
      text[o++] = format[i];
    }
  }
  text[o] = u'\0';
  constexpr UINT kIconError = 0x10;
  MessageBoxW(owner, text, caption, MB_OK | kIconError);
}

}  // namespace

// For each item with an option list, checks that the stored value equals a list entry and that the
// entry passes its constraints, returning the first nonzero result. A conflict on a new item
// returns VALIDATE_RESOLVE with *item set, for the caller to resolve and call again; the same item
// conflicting again shows the message and fails.
int ValidateSettingsAgainstLists(HMODULE resources, MODELDB* model, DRVDEVMODE* pdm,
                                 PRINTERDATA* ppd, HWND owner, void* /*conflict*/, ITEMID* item) {
  if (pdm == nullptr || item == nullptr) return VALIDATE_FAILED;
  ITEMENTRY* rows = ItemEntries();
  for (int i = 0; i < ITEMENTRY_COUNT; ++i) {
    ITEMID id = rows[i].id;
    // Read before GetItemOptionList: only a list this call builds, for a row without a handle, is
    // freed below.
    bool built = rows[i].listHandle == nullptr;
    OPTIONLIST* list = GetItemOptionList(model, id, resources);
    if (list == nullptr) continue;  // an item without choices holds anything
    int result = 0;  // 0: go on
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE value{};
    if (!AttachConstraintStates(id)) {
      result = VALIDATE_FAILED;
    } else if (list->kind == 0) {
      result = VALIDATE_FAILED;
    } else if (list->kind != LISTKIND_RANGE && list->kind != LISTKIND_TEXT) {
      if (GetItemValue(id, pdm, ppd, &type, &size, &value) != ITEM_OK) {
        result = VALIDATE_FAILED;
      } else {
        WORD match = list->count;
        for (WORD n = 0; n < list->count; ++n) {
          if (CompareItemValues(type, &list->entries[n].value, &value) == COMPARE_EQUAL) {
            match = n;
            break;
          }
        }
        if (match == list->count) {
          result = VALIDATE_FAILED;
        } else {
          int verdict = EvaluateOptionEntry(model, id, list, match, pdm, ppd);
          if (verdict == CONSTRAINT_EVAL_FAILED) {
            result = VALIDATE_FAILED;
          } else if (verdict == CONSTRAINT_EVAL_CONFLICT) {
            if (*item != id) {
              *item = id;
              result = VALIDATE_RESOLVE;
            } else {
              ShowUnresolvedConflict(resources, owner, id);
              result = VALIDATE_FAILED;
            }
          }
        }
      }
    }
    // Freeing precedes returning the result, so a built list is let go on every path, and a failed
    // free outranks the result.
    if (built && !FreeItemOptionList(id)) return VALIDATE_FREE_FAILED;
    if (result != 0) return result;
  }
  return VALIDATE_ALL_VALID;
}
