// Defaults of single items and of whole records, and the checks of a value
// against the model or the item's provider.

#include <cstring>
#include <initializer_list>

#include "model/defaults.h"
#include "model/model_query.h"
#include "model_access.h"

namespace {

constexpr DWORD kDefaultFlags1 = 0x71035033;  // items 448, 449, 452, 453, 460, 462, 464, ...
constexpr DWORD kDefaultFlags2 = 3;           // items 480 and 481

// Reads an item of either record into a slot.
bool ReadItem(ITEMID item, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, WORD* type,
              ITEMVALUE* value) {
  LONG size = 0;
  return GetItemValue(item, pdm, ppd, type, &size, value) == ITEM_OK;
}

}  // namespace

// Tries in order: an unknown item fails; an item without a description takes the model's default;
// a fixed value marked FIXED_IS_DEFAULT is returned; otherwise the item's provider answers, and
// without one the call fails.
int GetItemDefaultFor(MODELDB* model, ITEMID item, PRINTERDATA* ppd, LPCWSTR deviceName,
                      WORD* type, LONG* size, ITEMVALUE* value) {
  if (type == nullptr || size == nullptr || value == nullptr) return DEFAULT_FAILED;
  const ITEMENTRY* row = FindItemEntry(item);
  if (row == nullptr) return DEFAULT_FAILED;
  if (row->desc == nullptr) return ModelDefault(model, item, type, size, value);
  if (row->desc->fixed != nullptr && (row->desc->fixed->flags & FIXED_IS_DEFAULT) != 0) {
    const FIXEDDEFAULT& fixed = *row->desc->fixed;
    *type = fixed.type;
    if (fixed.type == ITEMTYPE_WTEXT) {
      // The text is duplicated so the caller frees it with FreeItemDefault like any other text
      // default.
      WCHAR* copy = CopyText(fixed.value.psz, 0x7FFF);
      if (copy == nullptr) return DEFAULT_FAILED;
      *value = ItemText(copy);
    } else {
      *value = fixed.value;
    }
    *size = GetValueSize(value, fixed.type, fixed.size);
    return DEFAULT_OK;
  }
  if (row->desc->provider == nullptr) return DEFAULT_FAILED;
  PROVIDERFRAME frame{};
  frame.ppd = ppd;
  frame.deviceName = deviceName;
  frame.result = ITEMRESULT{value, type, size};
  return row->desc->provider(row, model, PROVIDER_DEFAULT, item, &frame);
}

int GetItemDefault(MODELDB* model, ITEMID item, WORD* type, LONG* size, ITEMVALUE* value) {
  return GetItemDefaultFor(model, item, nullptr, nullptr, type, size, value);
}

// Only text values own memory; other types need no freeing.
void FreeItemDefault(ITEMID /*item*/, ITEMVALUE value, WORD type) {
  if (type == ITEMTYPE_WTEXT) FreeModelText(value.psz);
}

BOOL ResetItemToDefault(MODELDB* model, DRVDEVMODE* pdm, ITEMID item, PRINTERDATA* ppd) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  // An item with no default (any status but DEFAULT_OK) is left as it is and counts as success.
  if (GetItemDefaultFor(model, item, ppd, nullptr, &type, &size, &value) != DEFAULT_OK) return TRUE;
  BOOL ok = SetItemValueChecked(item, pdm, ppd, size, type, &value);
  FreeItemDefault(item, value, type);
  return ok;
}

BOOL IsItemValueSupported(MODELDB* model, ITEMID item, DRVDEVMODE* pdm, PRINTERDATA* ppd) {
  const ITEMENTRY* row = FindItemEntry(item);
  if (row == nullptr) return FALSE;
  WORD type = 0;
  ITEMVALUE value{};
  if (!ReadItem(item, pdm, ppd, &type, &value)) return FALSE;
  // Without a description the value passes when the model has an option for it; with a description
  // but no provider it always passes; otherwise the provider's check decides.
  if (row->desc == nullptr) return HasOptionForValue(model, item, &value);
  if (row->desc->provider == nullptr) return TRUE;
  PROVIDERFRAME frame{};
  frame.value = &value;
  frame.pdm = pdm;
  frame.ppd = ppd;
  return row->desc->provider(row, model, PROVIDER_CHECK, item, &frame);
}

void SetDefaultFlagBits(DRVDEVMODE* pdm) {
  if (pdm == nullptr) return;
  pdm->dwFlags1 = kDefaultFlags1;
  pdm->dwFlags2 = kDefaultFlags2;
}

// The private part begins right after the public DEVMODEW.
BYTE* GetPrivatePart(DRVDEVMODE* pdm) {
  return pdm == nullptr ? nullptr : reinterpret_cast<BYTE*>(pdm) + sizeof(DEVMODEW);
}

BOOL BuildDefaultSettings(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, LPCWSTR deviceName) {
  if (pdm == nullptr || ppd == nullptr) return FALSE;
  // Both records start zeroed, so items skipped below stay 0.
  std::memset(pdm, 0, sizeof(*pdm));
  std::memset(ppd, 0, sizeof(*ppd));
  ITEMENTRY* rows = ItemEntries();
  for (int i = 0; i < ITEMENTRY_COUNT; ++i) {
    ITEMID item = rows[i].id;
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE value{};
    int status = GetItemDefaultFor(model, item, ppd, deviceName, &type, &size, &value);
    // Only items 1069 and 1070 get an explicit 0 when they have no default; others are left
    // zeroed.
    if (status == DEFAULT_NONE) {
      if (item != 1069 && item != 1070) continue;
      type = ITEMTYPE_U16;
      size = 2;
      value = ItemWord(0);
    } else if (status != DEFAULT_OK) {
      // Any other failure stops at once, with both records partly filled.
      return FALSE;
    }
    BOOL stored = SetItemValueChecked(item, pdm, ppd, size, type, &value);
    FreeItemDefault(item, value, type);
    if (!stored) return FALSE;
  }
  // The size and flag words are set only after every item was stored.
  pdm->wRecordSize = DRVDEVMODE_SIZE;
  SetDefaultFlagBits(pdm);
  return SyncCollate(pdm, ppd, 18);
}

BOOL ValidateDevmode(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd) {
  if (pdm == nullptr) return FALSE;
  // The first unsupported item of these five fails the check; the rest are not looked at.
  for (ITEMID item : {ITEMID{2}, ITEMID{3}, ITEMID{4}, ITEMID{5}, ITEMID{257}}) {
    if (!IsItemValueSupported(model, item, pdm, ppd)) return FALSE;
  }
  return TRUE;
}
