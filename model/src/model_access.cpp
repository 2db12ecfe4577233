// The model default of an item as the item table takes it, and text copies
// from the library's allocator.

#include "model_access.h"

#include <cstring>

#include "model/conversions.h"
#include "model/model_query.h"

WCHAR* CopyText(LPCWSTR text, size_t max_chars) {
  size_t n = 0;
  while (text != nullptr && n < max_chars && text[n] != u'\0') ++n;
  auto* copy = static_cast<WCHAR*>(AllocLocked((n + 1) * sizeof(WCHAR)));
  if (copy == nullptr) return nullptr;
  if (n > 0) std::memcpy(copy, text, n * sizeof(WCHAR));
  return copy;
}

void FreeModelText(const WCHAR* text) { FreeLocked(const_cast<WCHAR*>(text)); }

int ModelDefault(MODELDB* model, ITEMID item, WORD* type, LONG* size, ITEMVALUE* value) {
  int error = MODELERR_NONE;
  if (!GetItemModelDefault(model, item, value, type, &error)) {
    return error == MODELERR_NOT_FOUND ? DEFAULT_NONE : DEFAULT_FAILED;
  }
  *size = GetValueSize(value, *type, -1);
  return DEFAULT_OK;
}
