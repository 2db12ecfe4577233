// The item providers: for the items that the model description does not
// describe, the default (message 1), the check of a value (message 2) and
// the choices (messages 4 and 8).

#include "item_providers.h"

#include <cstring>

#include "model/custom_forms.h"
#include "model/model_query.h"
#include "model_access.h"
#include "user_calls.h"

namespace {

// Characters that a field of two-byte characters holds besides its closing NUL: the 64 bytes of a
// 32-character name field give 31.
constexpr size_t Chars(size_t field_bytes) { return field_bytes / 2 - 1; }

// A text default: a new allocation of at most max_chars characters.
BOOL GiveText(LPCWSTR text, size_t max_chars, LONG size, PROVIDERFRAME* frame) {
  // A null text gives an empty copy. CopyText stops at max_chars, so longer texts are cut, and
  // only a failed allocation yields FALSE.
  WCHAR* copy = CopyText(text != nullptr ? text : u"", max_chars);
  if (copy == nullptr) return FALSE;
  // The copy passes to whoever reads the result, and that reader releases it (Entry does so with
  // FreeModelText). The size is -1 except for the empty texts sized by EmptyTextSize.
  SetProviderResult(ItemText(copy), ITEMTYPE_WTEXT, size, &frame->result);
  return TRUE;
}

// A text a model query handed out: given as the default, then released.
BOOL GiveOwnedText(WCHAR* text, size_t max_chars, PROVIDERFRAME* frame) {
  if (text == nullptr) return FALSE;
  // The text is released whether or not the copy succeeded, because GiveText keeps its own
  // truncated copy.
  BOOL ok = GiveText(text, max_chars, -1, frame);
  FreeModelText(text);
  return ok;
}

// Each fixed-type setter stores its value with size -1 and returns TRUE.
BOOL GiveWord(WORD value, PROVIDERFRAME* frame) {
  SetProviderResult(ItemWord(value), ITEMTYPE_U16, -1, &frame->result);
  return TRUE;
}
BOOL GiveShort(SHORT value, PROVIDERFRAME* frame) {
  SetProviderResult(ItemShort(value), ITEMTYPE_I16, -1, &frame->result);
  return TRUE;
}
BOOL GiveDword(DWORD value, PROVIDERFRAME* frame) {
  SetProviderResult(ItemDword(value), ITEMTYPE_U32, -1, &frame->result);
  return TRUE;
}
BOOL GiveBool(bool value, PROVIDERFRAME* frame) {
  // A bool travels as a DWORD of 1 or 0 tagged ITEMTYPE_BOOL.
  SetProviderResult(ItemDword(value ? 1 : 0), ITEMTYPE_BOOL, -1, &frame->result);
  return TRUE;
}

// Default of the model feature behind an item, as a number (0 when none).
DWORD ModelDefaultNumber(MODELDB* model, ITEMID item, bool* found) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  *found = ModelDefault(model, item, &type, &size, &value) == DEFAULT_OK;
  if (!*found) return 0;
  // A text default is released at once and counted as not found, because the callers want a
  // number.
  if (type == ITEMTYPE_WTEXT) {
    FreeModelText(value.psz);
    *found = false;
    return 0;
  }
  // The size from ModelDefault picks the member: a size of 2 reads the WORD, and any other size
  // reads the DWORD.
  return size == 2 ? value.w : value.dw;
}

// The text of option 1 of an item's feature (a new text), or null.
WCHAR* FirstOptionText(MODELDB* model, ITEMID item) {
  LPWSTR text = nullptr;
  ITEMVALUE value{};
  WORD type = 0;
  int error = MODELERR_NONE;
  // Option 1 is the feature's first option; any failure gives null.
  if (!ReadFeatureOptionValue(model, item, 1, &text, &value, &type, &error)) return nullptr;
  FreeItemModelDefault(value, type);  // only the text is wanted
  return text;
}

// Default paper dimensions for items 9, 10, 1033-1042 and 1082-1091.
// No default paper: the model does not describe it (status 2 of the row).
int PaperDefault(MODELDB* model, ITEMID item, PROVIDERFRAME* frame) {
  MODELPAPERSIZE paper{};
  int error = MODELERR_NONE;
  // Without a default paper the item has no default. Both dimensions are then cut to 16 bits.
  if (!GetDefaultPaperDimensions(model, 8, &paper, &error)) return DEFAULT_NONE;
  const auto width = static_cast<WORD>(paper.width);
  const auto length = static_cast<WORD>(paper.length);
  // Items 9 and 10 take the length and width as signed shorts. The ranges take them as words, and
  // items 1082-1091 as DWORDs a hundred times larger, so a width of 2100 gives 210000.
  if (item == 9) return GiveShort(static_cast<SHORT>(length), frame);
  if (item == 10) return GiveShort(static_cast<SHORT>(width), frame);
  if (item >= 1033 && item <= 1037) return GiveWord(width, frame);
  if (item >= 1038 && item <= 1042) return GiveWord(length, frame);
  if (item >= 1082 && item <= 1086) return GiveDword(DWORD{width} * 100, frame);
  // Of the items that Default passes in, only 1087-1091 reach this line.
  return GiveDword(DWORD{length} * 100, frame);
}

// The size of an empty text default as the table states it.
LONG EmptyTextSize(ITEMID item) {
  switch (item) {
    case 314: case 315: case 1065: return 258;
    case 1094: case 415: case 430: return 66;
    case 428: return 50;
    case 431: return 10;
    case 1096: case 1118: case 1119: return 26;
    // -1 marks an item with no empty-text default, and Default then answers DEFAULT_FAILED for it.
    default: return -1;
  }
}

// Longest text of the text-field choices; 0 for items without them.
DWORD TextEntryLimit(ITEMID item) {
  switch (item) {
    case 1027: case 1095: return 31;
    case 1068: return 32;
    case 1065: return 128;
    case 358: case 372: return 64;
    case 360: case 374: return 63;  // the 128-byte field holds 63 and its NUL
    case 1094: case 415: case 430: case 1096: case 1118: case 1119: return 32;
    case 428: return 24;
    case 431: return 4;
    // A limit of 0 also tells ListKind and Entry that the item has no text choices.
    default: return 0;
  }
}

// Fixed items are answered first. Items left over go to the paper ranges, then the custom-size
// names, then the empty texts; anything else fails.
int Default(MODELDB* model, ITEMID item, PROVIDERFRAME* frame) {
  switch (item) {
    case 1:
      return GiveText(frame->deviceName, Chars(sizeof(DEVMODEW::dmDeviceName)), -1, frame);
    // Check accepts these fixed values: 0x401 is 1025 and 0x1203 is 4611.
    case 2: return GiveWord(0x401, frame);
    case 3: case 257: case 1049: return GiveWord(0x1203, frame);
    case 4: return GiveWord(220, frame);
    case 5: return GiveWord(GetPrivateDevmodeSize(), frame);
    case 6: {
      DWORD mask = 0;
      // A failed field query counts as a failure, not as a missing default.
      if (!GetSupportedDevmodeFields(model, &mask, FIELD_REPORTED)) return DEFAULT_FAILED;
      return GiveDword(mask, frame);
    }
    case 9: case 10: return PaperDefault(model, item, frame);
    case 11: return GiveShort(100, frame);
    case 12: return GiveShort(1, frame);
    case 15: {
      int kind = GetHeaderByteKind(model);
      if (kind < 0) return DEFAULT_NONE;
      return GiveShort(static_cast<SHORT>(kind), frame);
    }
    case 17: {
      bool found = false;
      // Item 17 is 3 when item 329's model default is a nonzero number, and 1 otherwise, including
      // when that default is missing or a text. Check accepts only these two values.
      DWORD tt = ModelDefaultNumber(model, 329, &found);
      return GiveShort(tt != 0 ? 3 : 1, frame);
    }
    case 19: {
      int error = MODELERR_NONE;
      WCHAR* name = GetDefaultPaperName(model, 8, &error);
      if (name == nullptr) return DEFAULT_NONE;
      return GiveOwnedText(name, Chars(sizeof(DEVMODEW::dmFormName)), frame);
    }
    case 258: {
      int error = MODELERR_NONE;
      WCHAR* name = GetModelName(model, &error);
      if (name == nullptr) return DEFAULT_NONE;
      return GiveOwnedText(name, Chars(sizeof(DRVDEVMODE::szModelName)), frame);
    }
    case 279: return GiveDword(0, frame);
    case 278: case 1092: case 403: return GiveWord(0, frame);
    case 330: case 311: return GiveBool(false, frame);
    case 312: case 313: return GiveBool(true, frame);
    case 1048: return GiveWord(PRINTERDATA_SIZE, frame);
    case 1027: case 1095: case 1068: {
      WCHAR* text = nullptr;
      if (model != nullptr) {
        // String 4001 serves item 1068 and string 4000 serves the other two. With no model or no
        // string, the item has no default.
        GetModelStringById(&model->named, &model->linked, item == 1068 ? 4001 : 4000, &text);
      }
      if (text == nullptr) return DEFAULT_NONE;
      return GiveOwnedText(text, TextEntryLimit(item), frame);
    }
    case 22: case 24: case 25: return GiveDword(1, frame);
    case 366: return GiveWord(1, frame);
    // A max_chars of 0 makes the copy empty.
    case 358: case 372: return GiveText(u"", 0, -1, frame);
    case 360: case 374: {
      // Both items take the text of the first option of item 360's feature, cut to 63 characters.
      WCHAR* face = FirstOptionText(model, 360);
      if (face == nullptr) return DEFAULT_NONE;
      return GiveOwnedText(face, TextEntryLimit(item), frame);
    }
    case 369: case 380: {
      bool found = false;
      DWORD colour = ModelDefaultNumber(model, 400, &found);
      // A missing default or a text default for item 400 gives 0.
      if (!found) return GiveDword(0, frame);
      if (colour == 0xFFFFFFFF) {
        // Item 370's default as the model gives it (0 when the model has
        // none), not the provider's fixed value.
        bool has_370 = false;
        colour = ModelDefaultNumber(model, 370, &has_370);
        if (!has_370) colour = 0;
      }
      return GiveDword(colour, frame);
    }
    case 370: case 402: return GiveDword(0xFFFFFF, frame);
    case 398: case 399: return GiveDword(10000, frame);
    default: break;
  }
  // The paper ranges and the custom names are checked after the switch, because no case lists
  // them.
  if (item >= 1033 && item <= 1042) return PaperDefault(model, item, frame);
  if (item >= 1082 && item <= 1091) return PaperDefault(model, item, frame);
  if (item >= 1043 && item <= 1047) {
    // Items 1043-1047 name custom sizes 1-5; a null name gives an empty text.
    LPCWSTR name = GetCustomSizeName(model, item - 1042);
    return GiveText(name, Chars(sizeof(PRINTERDATA::aszCustomName[0])), -1, frame);
  }
  LONG empty = EmptyTextSize(item);
  if (empty > 0) return GiveText(u"", 0, empty, frame);
  return DEFAULT_FAILED;
}

BOOL Check(MODELDB* model, ITEMID item, PROVIDERFRAME* frame) {
  // StandardItemProvider has already checked that frame->value is set.
  const ITEMVALUE& v = *frame->value;
  switch (item) {
    case 2: return v.w == 1025;
    case 3: case 257: case 1049: return v.w == 4611;
    case 4: return v.w == 220 || v.w == 2040;
    case 5: return v.w == 1820;
    // Item 12 must lie between 1 and the model header's word, both included; ListKind and Entry
    // offer the same range.
    case 12: return v.s >= 1 && v.s <= static_cast<LONG>(ReadModelHeaderWordOf(model));
    case 15: return v.s == GetHeaderByteKind(model);
    case 17: return v.s == 1 || v.s == 3;
    case 22:
      // Item 22's value is always accepted. When a devmode is at hand, its ICM method is brought
      // in line first.
      if (frame->pdm != nullptr) SyncIcmMethod(frame->pdm, frame->ppd);
      return TRUE;
    default: return TRUE;  // no rule for the value
  }
}

BOOL ListKind(ITEMID item, PROVIDERFRAME* frame) {
  // The counts match the entries that Entry serves: minimum, maximum and step for the range; three
  // fixed texts; true and false; and minimum, maximum and text for text items.
  if (item == 12) {
    SetListKind(LISTKIND_RANGE, 3, frame);
  } else if (item == 278) {
    SetListKind(LISTKIND_FIXED, 3, frame);
  } else if (item == 330) {
    SetListKind(LISTKIND_BOOL, 2, frame);
  } else if (TextEntryLimit(item) > 0) {
    SetListKind(LISTKIND_TEXT, 3, frame);
  } else {
    return FALSE;
  }
  return TRUE;
}

BOOL Entry(MODELDB* model, ITEMID item, PROVIDERFRAME* frame) {
  if (item == 12) {
    SetRangeEntry(1, ReadModelHeaderWordOf(model), 1, ITEMTYPE_I16, frame);
    return TRUE;
  }
  if (item == 278) {
    // Entries 0-2 read string resources 60-62, with the entry number as the value.
    if (frame->entry >= 3) return FALSE;
    ITEMVALUE value = ItemWord(frame->entry);
    return LoadOptionText(60, nullptr, &value, ITEMTYPE_U16, frame);
  }
  if (item == 330) {
    // Entry 0 is true (1); any other entry is false (0).
    SetBoolEntry(1, 0, frame);
    return TRUE;
  }
  DWORD limit = TextEntryLimit(item);
  if (limit == 0) return FALSE;
  // The text of the choice is the item's default.
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  // Default writes into the local values through the scratch frame's result, so the caller's frame
  // stays untouched until SetTextEntry. For these items, Default reads no other field of the
  // scratch frame.
  PROVIDERFRAME scratch{};
  scratch.result = ITEMRESULT{&value, &type, &size};
  // A failed default or a non-text default gives no entry.
  if (Default(model, item, &scratch) != DEFAULT_OK || type != ITEMTYPE_WTEXT) return FALSE;
  // Entries 0 and 1 report 0 and the limit; entry 2 reports the default text.
  SetTextEntry(0, limit, value.psz, frame);
  // SetTextEntry copied the text into the frame.
  FreeModelText(value.psz);
  return TRUE;
}

}  // namespace

BOOL StandardItemProvider(const ITEMENTRY* /*row*/, MODELDB* model, int message, ITEMID item,
                          PROVIDERFRAME* frame) {
  if (frame == nullptr) return FALSE;
  switch (message) {
    case PROVIDER_DEFAULT: return Default(model, item, frame);
    // A check without a value fails rather than passes.
    case PROVIDER_CHECK: return frame->value != nullptr && Check(model, item, frame);
    case PROVIDER_LISTKIND: return ListKind(item, frame);
    case PROVIDER_ENTRY: return Entry(model, item, frame);
    default: return FALSE;
  }
}

void SetListKind(WORD kind, WORD count, PROVIDERFRAME* frame) {
  frame->listKind = kind;
  frame->listCount = count;
}

BOOL LoadOptionText(UINT base, LPCWSTR text, const ITEMVALUE* value, WORD type,
                    PROVIDERFRAME* frame) {
  frame->entryValue = *value;
  frame->entryType = type;
  if (base == 0) {
    // With base 0 the caller's text is pointed at, not copied, so it must outlive the frame's use
    // of it.
    frame->entryText = text;
    return TRUE;
  }
  frame->textBuffer[0] = u'\0';
  // The resource number is base plus the entry, so base 60 with entry 2 reads 62. A missing or
  // empty string gives FALSE.
  if (LoadStringW(frame->resources, base + frame->entry, frame->textBuffer, 512) <= 0) {
    return FALSE;
  }
  frame->entryText = frame->textBuffer;
  return TRUE;
}

void SetRangeEntry(LONG minimum, LONG maximum, LONG step, WORD type, PROVIDERFRAME* frame) {
  // Entry 0 gives the minimum, entry 1 the maximum, and any other entry the step.
  LONG v = frame->entry == 0 ? minimum : frame->entry == 1 ? maximum : step;
  frame->entryType = type;
  // 16-bit types are stored as SHORT; all other types are stored as LONG.
  frame->entryValue = type == ITEMTYPE_I16 || type == ITEMTYPE_U16 ? ItemShort(static_cast<SHORT>(v))
                                                                    : ItemLong(v);
  frame->entryText = nullptr;
}

void SetBoolEntry(DWORD trueValue, DWORD falseValue, PROVIDERFRAME* frame) {
  frame->entryType = ITEMTYPE_BOOL;
  frame->entryValue = ItemDword(frame->entry == 0 ? trueValue : falseValue);
  frame->entryText = nullptr;
}

void SetTextEntry(DWORD minimum, DWORD maximum, LPCWSTR text, PROVIDERFRAME* frame) {
  frame->entryText = nullptr;
  // Entries 0 and 1 give the length limits as numbers.
  if (frame->entry < 2) {
    frame->entryType = ITEMTYPE_U32;
    frame->entryValue = ItemDword(frame->entry == 0 ? minimum : maximum);
    return;
  }
  size_t n = 0;
  // At most 511 units are copied, so the NUL still fits in the 512-unit buffer. A null text gives
  // an empty one.
  while (text != nullptr && text[n] != u'\0' && n + 1 < 512) {
    frame->textBuffer[n] = text[n];
    ++n;
  }
  frame->textBuffer[n] = u'\0';
  frame->entryType = ITEMTYPE_WTEXT;
  // The value and the text point into the frame's buffer, so they hold only until that buffer is
  // next written.
  frame->entryValue = ItemText(frame->textBuffer);
  frame->entryText = frame->textBuffer;
}
