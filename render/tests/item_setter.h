// Sets a numeric setting of a test's records by identifier, in the item's own
// type.
#pragma once

#include <stdexcept>
#include <string>

#include "model/items.h"

namespace rendertest {

inline void SetItem(DRVDEVMODE* dm, PRINTERDATA* pd, ITEMID id, LONG value) {
  const ITEMDEF* def = LookupItem(id);
  if (def == nullptr) throw std::invalid_argument("no item " + std::to_string(id));
  ITEMVALUE v{};
  LONG size = 4;
  switch (def->type) {
    case ITEMTYPE_I16: v.s = SHORT(value); size = 2; break;
    case ITEMTYPE_U16: v.w = WORD(value); size = 2; break;
    default: v.l = value; break;
  }
  if (SetItemValue(id, dm, pd, def->type, size, &v) != ITEM_OK) {
    throw std::invalid_argument("item " + std::to_string(id) + " refused");
  }
}

}  // namespace rendertest
