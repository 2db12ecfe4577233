// Sets settings of a test's records by identifier, in the item's own type.
#pragma once

#include <stdexcept>
#include <string>

#include "model/items.h"

namespace rendertest {

// Throws std::invalid_argument for an unknown identifier or a refused value, so a test stops at
// the first bad setting.
inline void SetNumber(DRVDEVMODE* dm, PRINTERDATA* pd, ITEMID id, LONG value) {
  const ITEMDEF* def = LookupItem(id);
  if (def == nullptr) throw std::invalid_argument("no item " + std::to_string(id));
  ITEMVALUE v{};
  LONG size = 4;
  // Sixteen-bit items take the value's low word at size 2; every other type takes the full LONG at
  // size 4.
  if (def->type == ITEMTYPE_I16 || def->type == ITEMTYPE_U16) {
    v.w = WORD(value);
    size = 2;
  } else {
    v.l = value;
  }
  if (SetItemValue(id, dm, pd, def->type, size, &v) != ITEM_OK) {
    throw std::invalid_argument("item " + std::to_string(id) + " refused");
  }
}

// Passes the size GetValueSize reports for the text value, and throws if the item refuses it.
inline void SetText(DRVDEVMODE* dm, PRINTERDATA* pd, ITEMID id, const char16_t* text) {
  ITEMVALUE v = ItemText(text);
  if (SetItemValue(id, dm, pd, ITEMTYPE_WTEXT, GetValueSize(&v, ITEMTYPE_WTEXT, -1), &v) != ITEM_OK) {
    throw std::invalid_argument("text item " + std::to_string(id) + " refused");
  }
}

}  // namespace rendertest
