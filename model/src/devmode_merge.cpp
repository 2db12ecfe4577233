// The merge of a DEVMODE from outside (an application, the spooler, an
// older driver) into a valid DRVDEVMODE, the re-validation of the items that
// depend on it, and the rules that keep pairs of items in step.
//
// A source is read only as far as its own dmSize reaches, and its private
// part only when it is this driver's (HasDriverPrivatePart); its texts are
// cut to their fields, and every code taken from it is checked against the
// model before it stays.

#include <cstring>
#include <initializer_list>

#include "model/custom_forms.h"
#include "model/conversions.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "modeldb_facts.h"

namespace {

struct FieldRow {
  DWORD bit;
  ITEMID item;
  bool extended;        // honoured only when the model allows the extended fields
  WORD support[4];      // per operating-system column
};
constexpr FieldRow kFieldMap[] = {
    {DM_ORIENTATION, 7, false, {3, 3, 3, 3}},
    {DM_PAPERSIZE, 8, false, {3, 3, 3, 3}},
    {DM_PAPERLENGTH | DM_PAPERWIDTH, 9, false, {3, 3, 3, 3}},
    {DM_PAPERLENGTH | DM_PAPERWIDTH, 10, false, {3, 3, 3, 3}},
    {DM_SCALE, 11, false, {0, 0, 0, 0}},
    {DM_COPIES, 12, false, {3, 3, 3, 3}},
    {DM_DEFAULTSOURCE, 13, false, {3, 3, 3, 3}},
    {DM_PRINTQUALITY, 20, false, {3, 3, 3, 3}},
    {DM_COLOR, 15, false, {3, 3, 3, 3}},
    {DM_DUPLEX, 16, false, {3, 3, 3, 3}},
    {DM_YRESOLUTION, 21, false, {3, 3, 3, 3}},
    {DM_TTOPTION, 17, false, {3, 3, 3, 3}},
    {DM_COLLATE, 18, false, {3, 3, 3, 3}},
    {DM_FORMNAME, 19, false, {0, 0, 3, 3}},
    {DM_ICMMETHOD, 22, true, {0, 3, 0, 3}},
    {DM_ICMINTENT, 23, true, {0, 3, 0, 3}},
    {DM_MEDIATYPE, 24, true, {0, 3, 0, 3}},
    {DM_DITHERTYPE, 25, true, {0, 3, 0, 3}},
};

// The column of the running system's kind (GetOsKind), or -1 for none.
int RunningOsColumn() {
  WORD kind = 0;
  if (GetOsKind(&kind) != 0) return -1;
  switch (kind) {
    case 1: case 255: return 0;
    case 2: return 1;
    case 257: case 511: return 2;
    case 258: return 3;
    default: return -1;
  }
}

LONG ReadNumber(ITEMID item, const DRVDEVMODE* pdm, const PRINTERDATA* ppd) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  if (GetItemValue(item, pdm, ppd, &type, &size, &value) != ITEM_OK) return 0;
  switch (type) {
    case ITEMTYPE_I16: return value.s;
    case ITEMTYPE_U16: return value.w;
    case ITEMTYPE_WTEXT: return 0;
    default: return static_cast<LONG>(value.dw);
  }
}

bool WriteNumber(ITEMID item, DRVDEVMODE* pdm, PRINTERDATA* ppd, LONG number) {
  const ITEMDEF* def = LookupItem(item);
  if (def == nullptr) return false;
  ITEMVALUE value{};
  switch (def->type) {
    case ITEMTYPE_I16: value = ItemShort(static_cast<SHORT>(number)); break;
    case ITEMTYPE_U16: value = ItemWord(static_cast<WORD>(number)); break;
    case ITEMTYPE_WTEXT: return false;
    default: value = ItemDword(static_cast<DWORD>(number)); break;
  }
  return SetItemValueChecked(item, pdm, ppd, -1, def->type, &value);
}

// The end of an item's field in the public part.
DWORD FieldEnd(ITEMID item) {
  const ITEMDEF* def = LookupItem(item);
  return def == nullptr ? 0xFFFF : DWORD{def->offset} + def->fieldBytes;
}

// dmFields bits whose fields lie past the bytes the source has.
DWORD FieldsWithin(DWORD fields, DWORD public_bytes) {
  for (const FieldRow& row : kFieldMap) {
    if (FieldEnd(row.item) > public_bytes) fields &= ~row.bit;
  }
  return fields;
}

bool CopyItem(ITEMID item, const DRVDEVMODE* from, DRVDEVMODE* to) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  if (GetItemValue(item, from, nullptr, &type, &size, &value) != ITEM_OK) return false;
  return SetItemValueChecked(item, to, nullptr, size, type, &value);
}

// A private part from outside may carry any codes: every model-described
// private item whose choices are a list must hold one of them, else it
// takes its default. Ranges and texts are left as they are.
void ResetUnlistedPrivateItems(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd) {
  ITEMENTRY* rows = ItemEntries();
  for (int i = 0; i < ITEMENTRY_COUNT; ++i) {
    const ITEMENTRY& row = rows[i];
    if (row.desc != nullptr || row.id < 257 || row.id > 544) continue;
    BYTE kind = 0;
    if (!PeekFeatureRecord(model, row.id, &kind, nullptr)) continue;
    if (kind != LISTKIND_BOOL && kind != LISTKIND_FIXED && kind != LISTKIND_SINGLE) continue;
    if (!IsItemValueSupported(model, row.id, pdm, ppd)) ResetItemToDefault(model, pdm, row.id, ppd);
  }
}

// The spooler has a form at that position (a form an administrator added,
// a driver custom size stored as a form, or a built-in one).
bool SpoolerHasFormAt(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, HANDLE hPrinter, LONG paper) {
  if (hPrinter == nullptr || paper <= 0 || paper > 0x7FFF) return false;
  PAPERMATCH key{static_cast<SHORT>(paper), 0, 0, nullptr};
  PAPERMATCH match{};
  bool found = FindFormForPaper(model, pdm, ppd, hPrinter, FORM_BY_CODE, &key, &match) != FALSE;
  FreePaperMatch(&match);
  return found;
}

// A paper code stays when something can place it: one of the model's
// papers, a custom size, a form the spooler has at that position, or the
// user size (DMPAPER_USER) with a size of its own. Any other code would
// index the model's paper tables with nothing behind it: the paper items
// take their defaults, whatever size came with the code.
void ResetPaperModelLacks(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, HANDLE hPrinter,
                          DWORD sourceFields) {
  LONG paper = ReadNumber(8, pdm, ppd);
  if (paper >= CUSTOM_SIZE_FIRST_PAPER && paper < CUSTOM_SIZE_FIRST_PAPER + GetCustomSizeCount()) {
    return;
  }
  const ITEMVALUE code = ItemShort(static_cast<SHORT>(paper));
  if (HasOptionForValue(model, 8, &code)) return;
  if (SpoolerHasFormAt(model, pdm, ppd, hPrinter, paper)) return;
  constexpr LONG kUserSize = 256;  // DMPAPER_USER
  bool sized = (sourceFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != 0 &&
               ReadNumber(9, pdm, ppd) > 0 && ReadNumber(10, pdm, ppd) > 0;
  if (paper == kUserSize && sized) return;
  for (ITEMID item : {ITEMID{8}, ITEMID{9}, ITEMID{10}, ITEMID{19}}) {
    ResetItemToDefault(model, pdm, item, ppd);
  }
}

// A paper taken over without a form name would otherwise sit beside the old
// paper's name, and the form name is what names the paper first. The name
// is cleared; matching the new paper with the spooler's forms then gives it
// its form's name, and a size no form has keeps the empty name.
bool ClearFormName(DRVDEVMODE* pdm) {
  ITEMVALUE empty = ItemText(u"");
  return SetItemValueChecked(19, pdm, nullptr, -1, ITEMTYPE_WTEXT, &empty) != FALSE;
}

// ---- Choices of an item ------------------------------------------------------

// A number of the item's type as a 64-bit value, so that u32 and i32 compare alike.
long long AsNumber(const ITEMVALUE& v, WORD type) {
  switch (type) {
    case ITEMTYPE_I16: return v.s;
    case ITEMTYPE_U16: return v.w;
    case ITEMTYPE_I32: return v.l;
    default: return v.dw;
  }
}

// Items the range check leaves alone: the record's own fields (checked by
// ValidateDevmode), dmFields, the paper items (reconciled with the forms),
// items derived from others or kept in step by the sync rules, colour and
// copies (checked by the dependents with their own rules).
bool NotJudged(ITEMID item) {
  switch (item) {
    case 2: case 3: case 4: case 5: case 6: case 257: case 336:
    case 8: case 9: case 10: case 19:
    case 11: case 12: case 15: case 17: case 22:
    case 279: case 329: case 334: case 18:
      return true;
    default:
      return false;
  }
}

// Provider items with no list and no check whose values still have bounds:
// the selected stamp (0 none, 1 custom, 2.. the twenty listed stamps), the
// media types the system defines (standard, transparency, glossy) and its
// dither types (none, coarse, fine, line art, error diffusion; grey scale
// 10); this driver defines no media or dither types of its own.
// The same for codes that tables are indexed by, when the model does not
// give their list: the binding edge (0-8) and the page layout (0-4).
bool KnownBoundsAllow(ITEMID item, long long v, bool* allowed) {
  switch (item) {
    case 268: *allowed = v >= 0 && v <= 8; return true;
    case 341: *allowed = v >= 0 && v <= 4; return true;
    case 366: *allowed = v >= 0 && v <= 21; return true;
    case 24: *allowed = v >= 1 && v <= 3; return true;
    case 25: *allowed = (v >= 1 && v <= 5) || v == 10; return true;
    default: return false;
  }
}

// The value equals the item's default (or zero when it has none).
bool IsDefaultValue(MODELDB* model, ITEMID item, const ITEMVALUE& value, WORD type) {
  WORD dtype = 0;
  LONG size = 0;
  ITEMVALUE def{};
  const int status = GetItemDefaultFor(model, item, nullptr, nullptr, &dtype, &size, &def);
  if (status == DEFAULT_NONE) return AsNumber(value, type) == 0;
  if (status != DEFAULT_OK) return true;  // nothing to compare with
  bool same = dtype == ITEMTYPE_WTEXT || AsNumber(def, dtype) == AsNumber(value, type);
  FreeItemDefault(item, def, dtype);
  return same;
}

// The model's choices for a model-described item; false when the model
// does not describe it. `lasting` (when given) is cleared when a read ran
// out of memory, so that the answer is not the model's own.
bool ModelChoicesAllow(MODELDB* model, ITEMID item, const ITEMVALUE& value, WORD type, bool* allowed,
                       bool* lasting = nullptr) {
  BYTE kind = 0;
  WORD count = 0;
  if (!PeekFeatureRecord(model, item, &kind, &count)) return false;
  if (kind == 4) {  // a range: the first option the minimum, the second the maximum
    ITEMVALUE low{}, high{};
    WORD low_type = 0, high_type = 0;
    int error = 0;
    bool have_low = ReadFeatureOptionValue(model, item, 1, nullptr, &low, &low_type, &error);
    if (error == MODEL_NO_MEMORY && lasting != nullptr) *lasting = false;
    bool have_high = ReadFeatureOptionValue(model, item, 2, nullptr, &high, &high_type, &error);
    if (error == MODEL_NO_MEMORY && lasting != nullptr) *lasting = false;
    if (low_type == ITEMTYPE_WTEXT) FreeItemModelDefault(low, low_type);
    if (high_type == ITEMTYPE_WTEXT) FreeItemModelDefault(high, high_type);
    if (!have_low || !have_high || low_type != type || high_type != type) {
      *allowed = HasOptionForValue(model, item, &value) != FALSE;
      return true;
    }
    const long long v = AsNumber(value, type);
    *allowed = v >= AsNumber(low, type) && v <= AsNumber(high, type);
    return true;
  }
  if (kind == 6 || count == 0) {  // a text entry, or no options to choose from
    *allowed = true;
    return true;
  }
  *allowed = HasOptionForValue(model, item, &value) != FALSE;
  return true;
}

// The provider's list or range, when it has one; false when it has none.
bool ProviderChoicesAllow(const ITEMENTRY& row, MODELDB* model, ITEMID item, const ITEMVALUE& value,
                          WORD type, bool* allowed) {
  PROVIDERFRAME frame{};
  if (!row.desc->provider(&row, model, PROVIDER_LISTKIND, item, &frame)) return false;
  const WORD kind = frame.listKind;
  const WORD count = frame.listCount;
  if (kind == LISTKIND_TEXT) {
    *allowed = true;
    return true;
  }
  const long long v = AsNumber(value, type);
  if (kind == LISTKIND_RANGE) {
    PROVIDERFRAME low{}, high{};
    low.entry = 0;
    high.entry = 1;
    if (!row.desc->provider(&row, model, PROVIDER_ENTRY, item, &low) ||
        !row.desc->provider(&row, model, PROVIDER_ENTRY, item, &high)) {
      return false;
    }
    *allowed = v >= AsNumber(low.entryValue, low.entryType) && v <= AsNumber(high.entryValue, high.entryType);
    return true;
  }
  *allowed = false;
  for (WORD n = 0; n < count && !*allowed; ++n) {
    PROVIDERFRAME entry{};
    entry.entry = n;
    // An entry whose text cannot be loaded (no resource library) still has its value.
    row.desc->provider(&row, model, PROVIDER_ENTRY, item, &entry);
    if (entry.entryType != 0 && entry.entryType != ITEMTYPE_WTEXT) {
      *allowed = AsNumber(entry.entryValue, entry.entryType) == v;
    } else if (kind == LISTKIND_FIXED || kind == LISTKIND_SINGLE) {
      *allowed = v == n;  // the entries' values are their positions
    }
  }
  return true;
}

// An item with no provider: the model's choices, else the bounds its codes
// have; an item the model does not describe has no choices to hold it to
// (the renderer and the other settings give it its meaning). The answer
// depends on nothing but the model's bytes and the value, so it is kept
// with the model's facts: every merge and check asks it for every item.
bool ModelDescribedItemAllows(MODELDB* model, ITEMID item, const ITEMVALUE& value, WORD type) {
  std::shared_ptr<modeldb::Facts> facts =
      model != nullptr ? modeldb::FactsOf(&model->named, &model->linked) : nullptr;
  const unsigned long long key =
      static_cast<unsigned long long>(item) << 48 | static_cast<unsigned long long>(type) << 32 | value.dw;
  bool allowed = true;
  if (facts != nullptr && facts->Use(&modeldb::Facts::judged, key, [&](bool kept) { allowed = kept; }))
    return allowed;
  bool lasting = true;
  if (!ModelChoicesAllow(model, item, value, type, &allowed, &lasting) &&
      !KnownBoundsAllow(item, AsNumber(value, type), &allowed))
    allowed = true;
  if (facts != nullptr && lasting)
    facts->Keep(&modeldb::Facts::judged, key, allowed, modeldb::Facts::kMostJudged);
  return allowed;
}

}  // namespace

BOOL IsItemInChoices(MODELDB* model, ITEMID item, DRVDEVMODE* pdm, PRINTERDATA* ppd) {
  const ITEMDEF* def = LookupItem(item);
  const ITEMENTRY* row = FindItemEntry(item);
  if (def == nullptr || row == nullptr || def->record != ItemRecord::Devmode) return TRUE;
  if (def->type == ITEMTYPE_WTEXT || NotJudged(item)) return TRUE;
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  if (GetItemValue(item, pdm, ppd, &type, &size, &value) != ITEM_OK) return FALSE;
  if (type == ITEMTYPE_BOOL && value.dw > 1) return FALSE;
  bool allowed = true;
  if (row->desc == nullptr) return ModelDescribedItemAllows(model, item, value, type) ? TRUE : FALSE;
  if (row->desc->provider == nullptr) return IsDefaultValue(model, item, value, type);
  if (ProviderChoicesAllow(*row, model, item, value, type, &allowed)) return allowed;
  if (KnownBoundsAllow(item, AsNumber(value, type), &allowed)) return allowed;
  // Item 403 means nothing here: it holds its default.
  if (item == 403) return IsDefaultValue(model, item, value, type);
  return TRUE;  // a provider item whose value has no rule
}

void ResetItemsOutsideChoices(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd) {
  ITEMENTRY* rows = ItemEntries();
  for (int i = 0; i < ITEMENTRY_COUNT; ++i) {
    const ITEMID item = rows[i].id;
    if (IsItemInChoices(model, item, pdm, ppd)) continue;
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE value{};
    const int status = GetItemDefaultFor(model, item, ppd, nullptr, &type, &size, &value);
    if (status == DEFAULT_OK) {
      SetItemValueChecked(item, pdm, ppd, size, type, &value);
      FreeItemDefault(item, value, type);
    } else if (status == DEFAULT_NONE) {
      WriteNumber(item, pdm, ppd, 0);
    }
  }
}

ITEMID FindItemOutsideChoices(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd) {
  ITEMENTRY* rows = ItemEntries();
  for (int i = 0; i < ITEMENTRY_COUNT; ++i) {
    if (!IsItemInChoices(model, rows[i].id, pdm, ppd)) return rows[i].id;
  }
  return 0;
}

BOOL GetSupportedDevmodeFields(MODELDB* model, DWORD* mask, WORD supportBit) {
  if (mask == nullptr) return FALSE;
  *mask = 0;
  int column = RunningOsColumn();
  if (column < 0) return FALSE;
  // The byte is signed in the model: 0xFF is its -1, as is an unreadable one.
  int byte7 = GetHeaderByte7(model);
  bool extended = byte7 != 0 && byte7 != -1 && byte7 != 0xFF;
  for (const FieldRow& row : kFieldMap) {
    if ((row.support[column] & supportBit) == 0) continue;
    if (row.extended && !extended) continue;
    *mask |= row.bit;
  }
  return TRUE;
}

BOOL MergeDevmode(MODELDB* model, DRVDEVMODE* pdm, const DEVMODEW* source, PRINTERDATA* ppd,
                  HANDLE hPrinter, DWORD flags) {
  if (pdm == nullptr || source == nullptr) return FALSE;
  if (!ValidateDevmode(model, pdm, ppd)) return FALSE;

  // A working copy of what the source really has: the public part up to its
  // dmSize (zeros beyond), and the private part only when it is this
  // driver's own (the check every DEVMODE from outside goes through) behind
  // a whole public part; it starts at the source's dmSize.
  DRVDEVMODE src;
  std::memset(&src, 0, sizeof(src));
  DWORD public_bytes = source->dmSize < sizeof(DEVMODEW) ? source->dmSize : sizeof(DEVMODEW);
  std::memcpy(&src, source, public_bytes);
  if (source->dmSize >= sizeof(DEVMODEW) && HasDriverPrivatePart(source)) {
    std::memcpy(GetPrivatePart(&src), reinterpret_cast<const BYTE*>(source) + source->dmSize,
                PRIVATE_DEVMODE_SIZE);
  } else {
    flags &= ~MERGE_PRIVATE;
  }
  TerminateItemTexts(&src, nullptr);

  DWORD source_fields = FieldsWithin(static_cast<DWORD>(ReadNumber(6, &src, nullptr)), public_bytes);
  DWORD fields = static_cast<DWORD>(ReadNumber(6, pdm, nullptr));

  if (flags & MERGE_PUBLIC) {
    DWORD merged = 0;
    GetSupportedDevmodeFields(model, &merged, FIELD_MERGED);
    DWORD taken = 0;
    for (const FieldRow& row : kFieldMap) {
      if ((row.bit & source_fields & merged) == 0) continue;
      if (!CopyItem(row.item, &src, pdm)) return FALSE;
      taken |= row.bit;
    }
    fields |= taken;
    if ((taken & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH)) != 0 && (taken & DM_FORMNAME) == 0 &&
        !ClearFormName(pdm)) {
      return FALSE;
    }
    if (!WriteNumber(6, pdm, nullptr, static_cast<LONG>(fields))) return FALSE;
  }

  if ((flags & MERGE_PRIVATE) && ValidateDevmode(model, &src, ppd)) {
    std::memcpy(GetPrivatePart(pdm), GetPrivatePart(&src), PRIVATE_DEVMODE_SIZE);
    ResetUnlistedPrivateItems(model, pdm, ppd);
  }

  BOOL ok = TRUE;
  if (flags & MERGE_DEPENDENTS) ok = ValidateDependentItems(model, pdm, ppd, hPrinter, source_fields);
  // Whatever came from outside, every item now holds one of its choices
  // or its default.
  if (flags & (MERGE_PUBLIC | MERGE_PRIVATE)) ResetItemsOutsideChoices(model, pdm, ppd);
  return ok;
}

BOOL ValidateDependentItems(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, HANDLE hPrinter,
                            DWORD sourceFields) {
  if (pdm == nullptr) return FALSE;
  for (ITEMID item : {ITEMID{12}, ITEMID{14}, ITEMID{13}, ITEMID{16}, ITEMID{7}, ITEMID{17},
                      ITEMID{22}}) {
    if (!IsItemValueSupported(model, item, pdm, ppd)) ResetItemToDefault(model, pdm, item, ppd);
  }
  if (ReadNumber(476, pdm, ppd) != 0) {
    LONG color = ReadNumber(15, pdm, ppd);
    if (color != 1 && color != 2) ResetItemToDefault(model, pdm, 15, ppd);
  } else if (!IsItemValueSupported(model, 15, pdm, ppd)) {
    ResetItemToDefault(model, pdm, 15, ppd);
  }
  UpdatePaperItems(model, pdm, ppd, hPrinter, sourceFields);
  ResetPaperModelLacks(model, pdm, ppd, hPrinter, sourceFields);
  SyncTrueTypeOption(pdm, ppd, 17);
  return SyncCollate(pdm, ppd, 18);
}

void UpdateAdjustMask(DRVDEVMODE* pdm, PRINTERDATA* ppd) {
  static constexpr ITEMID kGroups[4][6] = {
      {281, 285, 289, 384, 388, 392},
      {282, 286, 290, 385, 389, 393},
      {283, 287, 291, 386, 390, 394},
      {284, 288, 292, 387, 391, 395},
  };
  static constexpr DWORD kWeights[4] = {1, 2, 4, 7};
  bool three_groups = ReadNumber(330, pdm, ppd) == 1;
  DWORD mask = 0;
  for (int g = three_groups ? 0 : 3; g < (three_groups ? 3 : 4); ++g) {
    for (ITEMID item : kGroups[g]) {
      if (ReadNumber(item, pdm, ppd) != 0) {
        mask += kWeights[g];
        break;
      }
    }
  }
  WriteNumber(279, pdm, ppd, static_cast<LONG>(mask));
}

BOOL SyncTrueTypeOption(DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID changed) {
  if (changed == 17) {
    LONG tt = ReadNumber(17, pdm, ppd);
    LONG mode = ReadNumber(329, pdm, ppd);
    if (tt == 1) return WriteNumber(329, pdm, ppd, 0);
    if (mode == 255) return TRUE;
    return WriteNumber(329, pdm, ppd, 1);
  }
  if (changed == 329) return WriteNumber(17, pdm, ppd, ReadNumber(329, pdm, ppd) != 0 ? 3 : 1);
  return TRUE;
}

BOOL SyncCollate(DRVDEVMODE* pdm, PRINTERDATA* ppd, ITEMID changed) {
  if (changed == 18) return WriteNumber(334, pdm, ppd, ReadNumber(18, pdm, ppd) == 1 ? 1 : 0);
  if (changed == 334) return WriteNumber(18, pdm, ppd, ReadNumber(334, pdm, ppd) == 1 ? 1 : 0);
  return TRUE;
}

void SyncPaperSource(DRVDEVMODE* pdm, PRINTERDATA* ppd) {
  LONG tray = ReadNumber(264, pdm, ppd);
  if (tray != 258) WriteNumber(13, pdm, ppd, tray);
}

void SyncIcmMethod(DRVDEVMODE* pdm, PRINTERDATA* ppd) {
  WriteNumber(22, pdm, ppd, ReadNumber(333, pdm, ppd) == 3 ? 2 : 1);
}
