// GetItemValue and SetItemValue over the dictionary. Records are stored
// formats, so fields are reached by byte offset and copied with memcpy (many
// sit at offsets that are not aligned for their type).
#include <cstring>
#include <type_traits>

#include "model/items.h"

namespace {

constexpr WORD kYResolutionOffset = offsetof(DEVMODEW, dmYResolution);

LONG TypeSize(WORD type) {
  switch (type) {
    case ITEMTYPE_BOOL:
    case ITEMTYPE_I32:
    case ITEMTYPE_U32:
      return 4;
    case ITEMTYPE_I16:
    case ITEMTYPE_U16:
      return 2;
    default:
      return 0;
  }
}

template <typename T>
T Load(const BYTE* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
void Store(BYTE* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Characters before the first NUL, looking at no more than max characters.
std::size_t BoundedWideLength(const BYTE* text, std::size_t max) {
  for (std::size_t i = 0; i < max; ++i) {
    if (text[2 * i] == 0 && text[2 * i + 1] == 0) return i;
  }
  return max;
}
std::size_t BoundedWideLength(const WCHAR* text, std::size_t max) {
  for (std::size_t i = 0; i < max; ++i) {
    if (text[i] == 0) return i;
  }
  return max;
}

// The bytes of the record that holds the item (const or not, as given).
template <typename Devmode, typename PrinterData>
auto RecordOf(const ITEMDEF& def, Devmode* pdm, PrinterData* ppd) {
  using Byte = std::conditional_t<std::is_const_v<Devmode>, const BYTE, BYTE>;
  return def.record == ItemRecord::PrinterData ? reinterpret_cast<Byte*>(ppd)
                                               : reinterpret_cast<Byte*>(pdm);
}

// Copies a text of length chars (units of unit bytes) with its NUL into the
// field and clears the rest of the field, so that nothing of a longer earlier
// value (a password, a pass code) stays behind the new NUL.
void StoreText(BYTE* field, std::size_t fieldBytes, const void* text, std::size_t bytes) {
  std::memmove(field, text, bytes);
  std::memset(field + bytes, 0, fieldBytes - bytes);
}

}  // namespace

bool SelectItemRecord(ITEMID id, const DRVDEVMODE* pdm, const PRINTERDATA* ppd) {
  const ITEMDEF* def = LookupItem(id);
  if (def != nullptr && def->record == ItemRecord::PrinterData) return ppd != nullptr;
  return pdm != nullptr;
}

WORD GetItemValue(ITEMID id, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, WORD* pType,
                  LONG* pSize, ITEMVALUE* pValue) {
  if (!SelectItemRecord(id, pdm, ppd) || pType == nullptr || pSize == nullptr ||
      pValue == nullptr) {
    return ITEM_NORECORD;
  }
  const ITEMDEF* def = LookupItem(id);
  if (def == nullptr) return ITEM_UNKNOWN;

  const BYTE* record = RecordOf(*def, pdm, ppd);
  const BYTE* field = record + def->offset;
  ITEMVALUE value{};
  LONG size = TypeSize(def->type);
  switch (def->access) {
    case ItemAccess::Plain:
      if (size == 4) {
        value.dw = Load<DWORD>(field);
      } else {
        value.w = Load<WORD>(field);
      }
      break;
    case ItemAccess::Text: {
      // A record from outside may hold a field without its NUL: the scan
      // stops at the field's end, and the size never exceeds the field.
      std::size_t chars = def->fieldBytes / 2;
      std::size_t len = BoundedWideLength(field, chars);
      value.psz = reinterpret_cast<LPCWSTR>(field);
      size = static_cast<LONG>(2 * (len < chars ? len + 1 : chars));
      break;
    }
    case ItemAccess::AnsiText: {
      std::size_t len = strnlen(reinterpret_cast<const char*>(field), def->fieldBytes);
      value.pszA = reinterpret_cast<LPCSTR>(field);
      size = static_cast<LONG>(len < def->fieldBytes ? len + 1 : len);
      break;
    }
    case ItemAccess::PrintQuality: {
      // Each half keeps its own 16 bits, so a negative resolution does not
      // borrow from the quality and the value round-trips through SetItemValue.
      WORD quality = Load<WORD>(field);
      WORD yres = Load<WORD>(record + kYResolutionOffset);
      value.dw = (static_cast<DWORD>(quality) << 16) | yres;
      break;
    }
    case ItemAccess::Collate:
      value.dw = Load<SHORT>(field) == 1 ? 1 : 0;
      break;
    case ItemAccess::Bit:
      value.dw = (Load<DWORD>(field) >> def->bit) & 1;
      break;
    case ItemAccess::BalanceByte:
      value.dw = Load<DWORD>(field) & (0xFFu << (8 * def->bit));
      break;
  }
  *pType = def->type;
  *pSize = size;
  *pValue = value;
  return ITEM_OK;
}

WORD SetItemValue(ITEMID id, DRVDEVMODE* pdm, PRINTERDATA* ppd, WORD type, LONG size,
                  const ITEMVALUE* pValue) {
  if (!SelectItemRecord(id, pdm, ppd) || pValue == nullptr || size <= 0) return ITEM_NORECORD;
  const ITEMDEF* def = LookupItem(id);
  if (def == nullptr) return ITEM_UNKNOWN;
  if (type != def->type) return ITEM_BADTYPE;

  BYTE* record = RecordOf(*def, pdm, ppd);
  BYTE* field = record + def->offset;
  const ITEMVALUE& v = *pValue;
  switch (def->access) {
    case ItemAccess::Text: {
      if (size > def->fieldBytes) return ITEM_TOOLONG;
      if (v.psz == nullptr) return ITEM_NORECORD;
      // Never read the caller's text further than the field could hold.
      std::size_t chars = def->fieldBytes / 2;
      std::size_t len = BoundedWideLength(v.psz, chars);
      if (len >= chars) return ITEM_TOOLONG;
      StoreText(field, def->fieldBytes, v.psz, 2 * (len + 1));
      return ITEM_OK;
    }
    case ItemAccess::AnsiText: {
      if (size > def->fieldBytes) return ITEM_TOOLONG;
      if (v.pszA == nullptr) return ITEM_NORECORD;
      std::size_t len = strnlen(v.pszA, def->fieldBytes);
      if (len >= def->fieldBytes) return ITEM_TOOLONG;
      StoreText(field, def->fieldBytes, v.pszA, len + 1);
      return ITEM_OK;
    }
    case ItemAccess::PrintQuality:
      Store<WORD>(field, HIWORD(v.dw));
      Store<WORD>(record + kYResolutionOffset, LOWORD(v.dw));
      return ITEM_OK;
    case ItemAccess::Collate:
      Store<SHORT>(field, v.dw == 1 ? 1 : 0);
      return ITEM_OK;
    case ItemAccess::Bit: {
      DWORD word = Load<DWORD>(field);
      DWORD mask = 1u << def->bit;
      Store<DWORD>(field, (v.dw & 0xFF) != 0 ? (word | mask) : (word & ~mask));
      return ITEM_OK;
    }
    case ItemAccess::BalanceByte: {
      if (size != 4) return ITEM_BADSIZE;
      DWORD mask = 0xFFu << (8 * def->bit);
      Store<DWORD>(field, (Load<DWORD>(field) & ~mask) | (v.dw & mask));
      return ITEM_OK;
    }
    case ItemAccess::Plain:
      if (size != TypeSize(def->type)) return ITEM_BADSIZE;
      if (size == 4) {
        Store<DWORD>(field, v.dw);
      } else {
        Store<WORD>(field, v.w);
      }
      return ITEM_OK;
  }
  return ITEM_UNKNOWN;
}

LONG GetValueSize(const ITEMVALUE* pValue, WORD type, LONG size) {
  if (type == ITEMTYPE_WTEXT) {
    if (size != -1) return size;
    if (pValue == nullptr || pValue->psz == nullptr) return 0;
    std::size_t len = 0;
    while (pValue->psz[len] != 0) ++len;
    return static_cast<LONG>(2 * (len + 1));
  }
  LONG fixed = TypeSize(type);
  return fixed != 0 ? fixed : size;
}

bool SetItemValueChecked(ITEMID id, DRVDEVMODE* pdm, PRINTERDATA* ppd, LONG size, WORD type,
                         const ITEMVALUE* pValue) {
  if (pValue == nullptr) return false;
  if (size == -1) size = GetValueSize(pValue, type, size);
  return SetItemValue(id, pdm, ppd, type, size, pValue) == ITEM_OK;
}

WORD GetPrivateDevmodeSize() { return PRIVATE_DEVMODE_SIZE; }

LONG IndexOfFlagBit(LONG value) {
  for (int shift = 0; shift <= 16; shift += 8) {
    for (LONG level = 0; level <= 6; ++level) {
      if (value == (LONG{1} << (level + shift))) return level;
    }
  }
  return value;
}

void SetProviderResult(ITEMVALUE value, WORD type, LONG size, const ITEMRESULT* pResult) {
  if (pResult == nullptr) return;
  if (pResult->pType != nullptr) *pResult->pType = type;
  if (pResult->pValue != nullptr) *pResult->pValue = value;
  if (pResult->pSize != nullptr) *pResult->pSize = GetValueSize(&value, type, size);
}

void TerminateItemTexts(DRVDEVMODE* pdm, PRINTERDATA* ppd) {
  for (ITEMID id = 1; id <= ITEMID_LAST; ++id) {
    const ITEMDEF* def = LookupItem(id);
    if (def == nullptr) continue;
    if (def->access != ItemAccess::Text && def->access != ItemAccess::AnsiText) continue;
    BYTE* record = RecordOf(*def, pdm, ppd);
    if (record == nullptr) continue;
    std::size_t unit = def->access == ItemAccess::Text ? 2 : 1;
    std::memset(record + def->offset + def->fieldBytes - unit, 0, unit);
  }
}
