// Record-level model queries: the item-to-section map, options, defaults,
// papers, ranges, string lists, strings and pictures.
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "kernel/locale.h"
#include "model/conversions.h"
#include "model/model_query.h"
#include "modeldb_facts.h"
#include "modeldb_memory.h"
#include "modeldb_reader.h"

namespace {

struct Range {
  WORD first;
  WORD last;
};

// Items described by value features (kind 4), each its own record.
constexpr Range kValueFeatures[] = {
    {7, 8},       {11, 14},     {16, 16},     {18, 18},     {23, 23},     {259, 271},
    {273, 279},   {294, 310},   {316, 329},   {331, 335},   {337, 337},   {341, 345},
    {352, 356},   {359, 367},   {369, 371},   {373, 373},   {375, 383},   {396, 397},
    {400, 401},   {404, 423},   {426, 437},   {512, 544},   {1025, 1025}, {1028, 1032},
    {1051, 1051}, {1061, 1061}, {1063, 1063}, {1065, 1067}, {1069, 1070}, {1093, 1094},
    {1097, 1097}, {MODELKEY_FONTSUBST, MODELKEY_LAST},
};
// Colour-adjustment groups of four items share the feature of the last.
constexpr Range kSharedFeatures[] = {{281, 284}, {285, 288}, {289, 292},
                                     {384, 387}, {388, 391}, {392, 395}};

bool InRanges(WORD item, const Range* ranges, std::size_t n, WORD* last) {
  for (std::size_t i = 0; i < n; ++i)
    if (item >= ranges[i].first && item <= ranges[i].last) {
      if (last) *last = ranges[i].last;
      return true;
    }
  return false;
}

bool IsFeature(const MODELREC* r) {
  return r && (r->type == MODELREC_BITFEATURE || r->type == MODELREC_FEATURE);
}
bool IsOption(const MODELREC* r) {
  return r && (r->type == MODELREC_BITOPTION || r->type == MODELREC_OPTION);
}

WCHAR* CopyText(const WCHAR* text) { return text ? modeldb::CopyWide(text) : nullptr; }

// An option of a feature by its identifier, looked up in the directory of
// the file that holds the feature.
WORD ReadOptionOfFeature(BOOL full, MODELFILE* named, MODELFILE* linked, const MODELREC* feature,
                         WORD option_id, MODELREC** out) {
  *out = nullptr;
  const int kind = feature->type + 10;
  BYTE selector = 0;
  WORD s = LocateModelRecord(0, named, linked,
                             feature->selector == MODEL_SELECT_NAMED ? MODEL_DIR_NAMED : 1, kind,
                             option_id, &selector);
  if (s) return s;
  s = DecodeModelRecord(full, selector == MODEL_SELECT_NAMED ? named : linked, named, linked, kind, out);
  if (!s && *out) (*out)->selector = selector;
  return s;
}

// The value type a caller's slot holds when it asks about an item's
// options: the type of the item the caller named, never one the model file
// chooses (a feature record's own identifier is the file's to set); 0 for
// the keys 0x8004-0x800A, which are no items and whose slot is never read
// as text.
WORD WantedType(WORD item) {
  const ITEMDEF* def = LookupItem(item);
  return def != nullptr ? def->type : 0;
}

bool IsModelValueType(WORD type) {
  switch (type) {
    case MODELVAL_BOOL: case MODELVAL_I16: case MODELVAL_U16: case MODELVAL_I32:
    case MODELVAL_U32: case MODELVAL_TEXT: case MODELVAL_FLOAT:
      return true;
    default:
      return false;
  }
}

// Only values of one type compare: an option of another type than the slot
// holds is no match (its bytes would be read as something they are not,
// a number as a text pointer).
bool ValueEquals(const MODELVALUE& v, const ITEMVALUE& want, WORD want_type) {
  if (v.data == nullptr) return false;
  if (want_type != 0 ? v.type != want_type : v.type == MODELVAL_TEXT) return false;
  switch (v.type) {
    case MODELVAL_BOOL:
    case MODELVAL_I32:
    case MODELVAL_U32: {
      if (v.size < 4) return false;
      DWORD d;
      std::memcpy(&d, v.data, 4);
      return d == want.dw;
    }
    case MODELVAL_I16:
    case MODELVAL_U16: {
      if (v.size < 2) return false;
      WORD w;
      std::memcpy(&w, v.data, 2);
      return w == want.w;
    }
    case MODELVAL_TEXT: {
      if (want.psz == nullptr) return false;
      // The stored text ends at its NUL or its size, whichever comes first;
      // it is read a unit at a time, as it may lie at any offset of a file.
      const std::size_t units = v.size / 2;
      std::size_t i = 0;
      for (; i < units; ++i) {
        WCHAR unit;
        std::memcpy(&unit, v.data + 2 * i, sizeof unit);
        if (unit == 0) break;
        if (want.psz[i] != unit) return false;
      }
      return want.psz[i] == 0;
    }
    case MODELVAL_FLOAT: {
      if (v.size < 4) return false;
      float a, b;
      std::memcpy(&a, v.data, 4);
      std::memcpy(&b, &want.dw, 4);
      return a == b;
    }
    default: return false;
  }
}

// An option's value read in place, where the short decoder reads it: the
// option record's unread bytes and identifier, its text, the referenced
// record and size range, the two lists skipped by their lengths, then the
// value type, size and bytes (a bool as one byte, true when it is 1). False
// where the decoder would refuse the record.
bool PeekOptionValue(MODELFILE* file, MODELVALUE* v, DWORD* flag) {
  modeldb::Reader r(file);
  r.Skip(4 + 2);
  r.Skip(r.U16());
  r.Skip(2 + 2 + 2);
  for (int list = 0; list < 2; ++list) r.Skip(r.U32());
  *v = MODELVALUE{};
  v->type = r.U8();
  v->size = r.U16();
  if (!r.ok()) return false;
  if (v->type == MODELVAL_BOOL) {
    const BYTE b = r.U8();
    if (!r.ok()) return false;
    *flag = b == 1 ? 1 : 0;
    v->data = reinterpret_cast<BYTE*>(flag);
    v->size = sizeof(DWORD);
    return true;
  }
  if (v->size == 0) return true;
  if (v->size > r.left()) return false;
  v->data = file->buffer + file->cursor;
  return true;
}

// The values of a feature's options as FindOptionByValue compares them,
// read in place without decoding a record: the options that cannot be
// located or read are passed over. MODEL_OK unless the feature itself
// cannot be read.
WORD CollectOptionsInPlace(MODELFILE* named, MODELFILE* linked, int kind, WORD id, modeldb::ChoicesFact* out) {
  BYTE selector = 0;
  WORD s = LocateItemRecord(named, linked, MODEL_DIR_NAMED, kind, id, 0, &selector);
  if (s) return s;
  // The feature as the short decoder reads it, up to its option list.
  MODELFILE* holder = selector == MODEL_SELECT_NAMED ? named : linked;
  modeldb::Reader r(holder);
  r.Skip(4 + 2);
  r.Skip(r.U16());
  r.Skip(1 + 2 + 2);
  const DWORD length = r.U32();
  if (r.ok() && (length < 2 || length > r.left())) return MODEL_NOT_FOUND;
  const DWORD end = r.cursor() + length;
  const WORD count = r.U16();
  if (!r.ok()) return r.status();
  if (count != 0 && 2u * count > end - r.cursor()) return MODEL_NOT_FOUND;
  const DWORD ids = holder->cursor;
  for (WORD i = 0; i < count; ++i) {
    const BYTE* at = holder->buffer + ids + 2u * i;
    const WORD option_id = static_cast<WORD>(at[0] | at[1] << 8);
    BYTE option_selector = 0;
    if (LocateModelRecord(0, named, linked, selector == MODEL_SELECT_NAMED ? MODEL_DIR_NAMED : 1, kind + 10,
                          option_id, &option_selector) != MODEL_OK)
      continue;  // an option that cannot be read is passed over
    MODELVALUE v{};
    DWORD flag = 0;
    if (PeekOptionValue(option_selector == MODEL_SELECT_NAMED ? named : linked, &v, &flag))
      out->values.push_back(modeldb::StoredFactOf(v));
  }
  return MODEL_OK;
}

// FindOptionByValue's answer for an item and a value, from the options'
// values read in place: MODEL_OK when an option has the value.
WORD FindOptionInPlace(MODELFILE* named, MODELFILE* linked, WORD item, int kind, WORD id,
                       const ITEMVALUE* value) {
  const WORD want_type = WantedType(item);
  WORD status = MODEL_OK;
  bool matched = false;
  auto judge = [&](const modeldb::ChoicesFact& fact) {
    status = fact.status;
    for (const modeldb::StoredFact& stored : fact.values)
      if ((matched = ValueEquals(modeldb::ValueOf(stored), *value, want_type))) break;
  };
  std::shared_ptr<modeldb::Facts> facts = modeldb::FactsOf(named, linked);
  if (facts == nullptr || !facts->Use(&modeldb::Facts::choices, item, judge)) {
    modeldb::ChoicesFact fact;
    try {
      fact.status = CollectOptionsInPlace(named, linked, kind, id, &fact);
    } catch (const std::bad_alloc&) {
      return MODEL_NO_MEMORY;
    }
    if (facts != nullptr) facts->Keep(&modeldb::Facts::choices, item, fact);
    judge(fact);
  }
  if (status) return status;
  return matched ? MODEL_OK : MODEL_NOT_FOUND;
}

std::atomic<int> g_country{-1};
}  // namespace

namespace {
// Where the model describes an item, by the tables above.
bool SectionOfItem(WORD item, const ITEMVALUE* value, int* kind, WORD* id) {
  WORD last = 0;
  if (item == 1 || item == 258) {
    *kind = MODELREC_HEADER;
    *id = item;
  } else if ((item >= 769 && item <= 798) || item == 800 || item == 801) {
    *kind = MODELREC_BITFEATURE;
    *id = item;
  } else if (InRanges(item, kValueFeatures, std::size(kValueFeatures), nullptr)) {
    *kind = MODELREC_FEATURE;
    *id = item;
  } else if (InRanges(item, kSharedFeatures, std::size(kSharedFeatures), &last)) {
    *kind = MODELREC_FEATURE;
    *id = last;
  } else if (item >= MODELKEY_PAPER && item <= MODELKEY_BIN) {
    *kind = item == MODELKEY_PAPER ? MODELREC_PAPER : item == MODELKEY_TRAY ? MODELREC_TRAY : MODELREC_BIN;
    *id = value ? value->w : 0;
  } else {
    return false;
  }
  return true;
}

// The answers for every ITEMID, worked out once: every query of an item
// asks where it is described.
struct ItemSection {
  BYTE kind;  // 0: not described
  WORD id;
};
const ItemSection* ItemSections() {
  static const std::vector<ItemSection> table = [] {
    std::vector<ItemSection> t(ITEMID_LAST + 1, ItemSection{0, 0});
    for (WORD item = 0; item <= ITEMID_LAST; ++item) {
      int kind = 0;
      WORD id = 0;
      if (SectionOfItem(item, nullptr, &kind, &id)) t[item] = ItemSection{static_cast<BYTE>(kind), id};
    }
    return t;
  }();
  return table.data();
}
}  // namespace

BOOL MapItemToSection(WORD item, const ITEMVALUE* value, int* kind, WORD* id) {
  if (kind == nullptr || id == nullptr) return FALSE;
  if (item <= ITEMID_LAST) {
    const ItemSection& found = ItemSections()[item];
    if (found.kind == 0) return FALSE;
    *kind = found.kind;
    *id = found.id;
    return TRUE;
  }
  return SectionOfItem(item, value, kind, id) ? TRUE : FALSE;
}

BOOL ModelValueFitsItem(WORD item, WORD type) {
  const WORD wanted = WantedType(item);
  return wanted != 0 ? type == wanted : IsModelValueType(type);
}

WORD FindOptionByValue(MODELFILE* named, MODELFILE* linked, WORD item, const MODELREC* feature,
                       const ITEMVALUE* value, int* option_type, MODELREC** option) {
  if (option == nullptr) return MODEL_BAD_ARGUMENT;
  *option = nullptr;
  if (named == nullptr || linked == nullptr || value == nullptr || !IsFeature(feature))
    return MODEL_BAD_ARGUMENT;
  const MODELIDLIST& ids = feature->feature.options;
  const WORD want_type = WantedType(item);
  for (WORD i = 0; i < ids.count; ++i) {
    MODELREC* candidate = nullptr;
    WORD s = ReadOptionOfFeature(FALSE, named, linked, feature, ids.ids[i], &candidate);
    // An option that cannot be read is passed over: a later one may match.
    if (s || candidate == nullptr) {
      FreeModelRecord(&candidate, -1);
      if (s == MODEL_NO_MEMORY) return s;
      continue;
    }
    if (IsOption(candidate) && ValueEquals(candidate->option.value, *value, want_type)) {
      if (option_type) *option_type = candidate->type;
      *option = candidate;
      return MODEL_OK;
    }
    FreeModelRecord(&candidate, -1);
  }
  return MODEL_NOT_FOUND;
}

WORD ReadModelRecordForItem(BOOL full, MODELFILE* named, MODELFILE* linked, WORD item,
                            const ITEMVALUE* value, int* type, MODELREC** out) {
  if (out == nullptr) return MODEL_BAD_ARGUMENT;
  *out = nullptr;
  if (named == nullptr || linked == nullptr) return MODEL_BAD_ARGUMENT;
  int kind = 0;
  WORD id = 0;
  if (!MapItemToSection(item, value, &kind, &id)) return MODEL_NOT_FOUND;
  if (kind == MODELREC_HEADER) {
    WORD s = ReadModelHeader(named, out);
    if (!s && type) *type = MODELREC_HEADER;
    return s;
  }
  if (id == 0) return value ? MODEL_NOT_FOUND : MODEL_BAD_ARGUMENT;
  MODELREC* rec = nullptr;
  WORD s = ReadModelRecordByKey(full, named, linked, kind, id, 0, &rec);
  if (s) return s;
  if (value && (kind == MODELREC_BITFEATURE || kind == MODELREC_FEATURE)) {
    MODELREC* option = nullptr;
    s = FindOptionByValue(named, linked, item, rec, value, nullptr, &option);
    if (!s && full) {  // the search reads the short form; give the caller what it asked for
      const WORD option_id = option->id;
      FreeModelRecord(&option, -1);
      s = ReadOptionOfFeature(TRUE, named, linked, rec, option_id, &option);
    }
    FreeModelRecord(&rec, -1);
    if (s) return s;
    rec = option;
  }
  if (type) *type = rec->type;
  *out = rec;
  return MODEL_OK;
}

WORD ReadFeatureOption(BOOL full, BOOL default_option, MODELFILE* named, MODELFILE* linked,
                       const MODELREC* feature, WORD n, int* type, MODELREC** out) {
  if (out == nullptr) return MODEL_BAD_ARGUMENT;
  *out = nullptr;
  if (named == nullptr || linked == nullptr || !IsFeature(feature)) return MODEL_BAD_ARGUMENT;
  const MODELIDLIST& ids = feature->feature.options;
  const WORD index = default_option ? feature->feature.default_index : n;
  if (index == 0 || index > ids.count) return default_option ? MODEL_BAD_ARGUMENT : MODEL_NOT_FOUND;
  WORD s = ReadOptionOfFeature(full, named, linked, feature, ids.ids[index - 1], out);
  if (!s && type) *type = (*out)->type;
  return s;
}

WORD ReadItemOptionRecord(BOOL full, MODELFILE* named, MODELFILE* linked, WORD item, WORD n,
                          int* type, MODELREC** out) {
  if (out == nullptr) return MODEL_BAD_ARGUMENT;
  *out = nullptr;
  int kind = 0;
  WORD id = 0;
  const ITEMVALUE none{};
  if (!MapItemToSection(item, &none, &kind, &id)) return MODEL_NOT_FOUND;
  WORD s = MODEL_BAD_ARGUMENT;
  if (kind == MODELREC_BITFEATURE || kind == MODELREC_FEATURE) {
    MODELREC* feature = nullptr;
    s = ReadModelRecordByKey(FALSE, named, linked, kind, id, 0, &feature);
    if (!s) s = ReadFeatureOption(full, FALSE, named, linked, feature, n, type, out);
    FreeModelRecord(&feature, -1);
  } else if (kind == MODELREC_TRAY || kind == MODELREC_BIN || kind == MODELREC_PAPER) {
    s = ReadModelRecordByIndex(full, named, linked, kind, n, out);
    if (!s && type) *type = kind;
  }
  return s;
}

const WCHAR* GetModelRecordText(const MODELREC* r) {
  if (r == nullptr) return nullptr;
  switch (r->type) {
    case MODELREC_BITFEATURE:
    case MODELREC_FEATURE: return r->feature.text;
    case MODELREC_TRAY:
    case MODELREC_BIN: return r->range.text;
    case MODELREC_PAPER: return r->paper.text;
    case MODELREC_STRINGLIST: return r->string_list.text;
    case MODELREC_BITOPTION:
    case MODELREC_OPTION: return r->option.text;
    default: return nullptr;
  }
}

WORD GetModelString(MODELFILE* named, MODELFILE* linked, WORD item, const ITEMVALUE* value,
                    WCHAR** text) {
  if (text == nullptr) return MODEL_BAD_ARGUMENT;
  *text = nullptr;
  MODELREC* rec = nullptr;
  WORD s = ReadModelRecordForItem(FALSE, named, linked, item, value, nullptr, &rec);
  if (s) return s;
  const WCHAR* t = rec->type == MODELREC_HEADER ? rec->header.model_name : GetModelRecordText(rec);
  if (t == nullptr) s = MODEL_NOT_FOUND;
  else if ((*text = CopyText(t)) == nullptr) s = MODEL_NO_MEMORY;
  FreeModelRecord(&rec, -1);
  return s;
}

WORD GetModelRecordName(MODELFILE* named, MODELFILE* linked, int kind, WORD id, BOOL option,
                        WCHAR** text) {
  if (text == nullptr) return MODEL_BAD_ARGUMENT;
  *text = nullptr;
  if (named == nullptr || linked == nullptr) return MODEL_BAD_ARGUMENT;
  if (option) {
    if (kind != MODELREC_BITFEATURE && kind != MODELREC_FEATURE) return MODEL_BAD_ARGUMENT;
    kind += 10;
  }
  BYTE selector = 0;
  WORD s = LocateModelRecord(0, named, linked, MODEL_DIR_NAMED, kind, id, &selector);
  if (s) return s;
  return ReadModelRecordText(selector == MODEL_SELECT_NAMED ? named : linked, kind, text);
}

WORD GetOptionRecord(BOOL full, MODELFILE* named, MODELFILE* linked, const MODELREC* option,
                     int* type, MODELREC** out) {
  if (out == nullptr) return MODEL_BAD_ARGUMENT;
  *out = nullptr;
  if (!IsOption(option)) return MODEL_BAD_ARGUMENT;
  WORD s = ReadModelRecordByKey(full, named, linked, option->option.ref_type, option->option.ref_id,
                                0, out);
  // The file names the type: a string record without text yields no record.
  if (!s && *out == nullptr) s = MODEL_NOT_FOUND;
  if (!s && type) *type = (*out)->type;
  return s;
}

namespace {
// The model's default of an item: the default option's value as the
// decoder reads it, for the paper size the locale's paper when the model
// has it.
WORD DecodeItemModelDefault(MODELFILE* named, MODELFILE* linked, WORD item, int kind, WORD id, int country,
                            modeldb::DefaultFact* fact) {
  MODELREC* feature = nullptr;
  MODELREC* option = nullptr;
  WORD s = ReadModelRecordByKey(FALSE, named, linked, kind, id, 0, &feature);
  // The default option is read with the one option decoder, as every option is.
  if (!s) s = ReadFeatureOption(FALSE, TRUE, named, linked, feature, 0, nullptr, &option);
  if (s) {
    FreeModelRecord(&feature, -1);
    return s;
  }
  const MODELVALUE& v = option->option.value;
  // A value whose stored type is not the item's would be read as something
  // it is not (a number as a text pointer): the model gives no default.
  if (v.data == nullptr || !ModelValueFitsItem(item, v.type)) {
    s = MODEL_NOT_FOUND;
  } else {
    try {
      fact->value = modeldb::StoredFactOf(v);
    } catch (const std::bad_alloc&) {
      s = MODEL_NO_MEMORY;
    }
  }
  FreeModelRecord(&option, -1);
  if (!s && item == 8 && fact->value.type == MODELVAL_I16) {
    // The locale's paper takes the place of the model's default only when
    // the model has that paper; otherwise the model's default stands.
    ITEMVALUE paper{};
    paper.s = CountryDefaultPaper(country);
    MODELREC* match = nullptr;
    const WORD found = FindOptionByValue(named, linked, item, feature, &paper, nullptr, &match);
    if (found == MODEL_OK) std::memcpy(fact->value.bytes.data(), &paper.s, sizeof paper.s);
    // Without memory to look, the answer is not the model's.
    if (found == MODEL_NO_MEMORY) s = found;
    FreeModelRecord(&match, -1);
  }
  FreeModelRecord(&feature, -1);
  return s;
}
}  // namespace

WORD ReadItemModelDefault(MODELFILE* named, MODELFILE* linked, WORD item, void** value,
                          WORD* type, DWORD* size) {
  if (value == nullptr || type == nullptr) return MODEL_BAD_ARGUMENT;
  *value = nullptr;
  int kind = 0;
  WORD id = 0;
  if (!MapItemToSection(item, nullptr, &kind, &id) ||
      (kind != MODELREC_BITFEATURE && kind != MODELREC_FEATURE))
    return MODEL_BAD_ARGUMENT;
  if (id == 0) return MODEL_NOT_FOUND;
  // The paper size's default depends on the locale too.
  const int country = item == 8 ? GetModelCountryCode() : 0;
  const DWORD key = item | static_cast<DWORD>(country & 0xFFFF) << 16;
  WORD status = MODEL_OK;
  BYTE* block = nullptr;
  auto take = [&](const modeldb::DefaultFact& fact) {
    status = fact.status;
    if (status) return;
    if ((block = modeldb::BlockOf(fact.value)) == nullptr) {
      status = MODEL_NO_MEMORY;
      return;
    }
    *type = fact.value.type;
    if (size) *size = fact.value.size;
  };
  std::shared_ptr<modeldb::Facts> facts = modeldb::FactsOf(named, linked);
  if (facts == nullptr || !facts->Use(&modeldb::Facts::defaults, key, take)) {
    modeldb::DefaultFact fact;
    fact.status = DecodeItemModelDefault(named, linked, item, kind, id, country, &fact);
    if (facts != nullptr && fact.status != MODEL_NO_MEMORY) facts->Keep(&modeldb::Facts::defaults, key, fact);
    take(fact);
  }
  if (status) return status;
  *value = block;  // the block (with its two zero bytes) passes to the caller
  return MODEL_OK;
}

WORD ReadModelPicture(MODELFILE* named, MODELFILE* linked, const MODELREC* reference, LONG* x,
                      LONG* y, BYTE** bits, DWORD* size) {
  if (bits == nullptr || size == nullptr) return MODEL_BAD_ARGUMENT;
  *bits = nullptr;
  *size = 0;
  if (reference == nullptr || reference->type != MODELREC_PICTUREREF) return MODEL_BAD_ARGUMENT;
  WORD s = ReadModelPictureBits(named, linked, reference->picture_ref.picture_id, bits, size);
  if (s) return s;
  if (x) *x = reference->picture_ref.x;
  if (y) *y = reference->picture_ref.y;
  return MODEL_OK;
}

const MODELPAIR* GetRecordRangeLow(const MODELREC* r) {
  return r && (r->type == MODELREC_TRAY || r->type == MODELREC_BIN) ? &r->range.low : nullptr;
}
const MODELPAIR* GetRecordRangeHigh(const MODELREC* r) {
  return r && (r->type == MODELREC_TRAY || r->type == MODELREC_BIN) ? &r->range.high : nullptr;
}

namespace {
const MODELPAIR* PaperPair(const MODELREC* r, int i) {
  return r && r->type == MODELREC_PAPER ? &r->paper.pairs[i] : nullptr;
}
}  // namespace
const MODELPAIR* GetPaperRecordSize(const MODELREC* r) { return PaperPair(r, 0); }
const MODELPAIR* GetPaperRecordImageable(const MODELREC* r) { return PaperPair(r, 1); }
const MODELPAIR* GetPaperRecordMargins(const MODELREC* r) { return PaperPair(r, 2); }
const MODELPAIR* GetPaperRecordExtentA(const MODELREC* r) { return PaperPair(r, 4); }
const MODELPAIR* GetPaperRecordExtentB(const MODELREC* r) { return PaperPair(r, 5); }

WORD GetStringListItem(const MODELREC* r, WORD n, const WCHAR** text) {
  if (text == nullptr) return MODEL_BAD_ARGUMENT;
  *text = nullptr;
  if (r == nullptr || r->type != MODELREC_STRINGLIST) return MODEL_BAD_ARGUMENT;
  const MODELTEXTLIST& list = r->string_list.first;
  if (n == 0 || n > list.count) return MODEL_NOT_FOUND;
  *text = list.texts[n - 1];
  return MODEL_OK;
}

WORD GetModelStringById(MODELFILE* named, MODELFILE* linked, WORD id, WCHAR** text) {
  if (text == nullptr) return MODEL_BAD_ARGUMENT;
  *text = nullptr;
  MODELREC* rec = nullptr;
  WORD s = ReadModelRecordByKey(FALSE, named, linked, MODELREC_STRING, id, 0, &rec);
  if (s) return s;
  // An empty string counts as not found, and so does a text whose first
  // character is a NUL: it reads as empty.
  if (rec == nullptr) return MODEL_NOT_FOUND;
  if (rec->string.text == nullptr || rec->string.text[0] == 0) {
    FreeModelRecord(&rec, -1);
    return MODEL_NOT_FOUND;
  }
  *text = rec->string.text;
  rec->string.text = nullptr;
  FreeModelRecord(&rec, -1);
  return MODEL_OK;
}

int GetModelCountryCode() {
  int country = g_country.load();
  if (country >= 0) return country;
  WCHAR text[16] = {};
  char ansi[16] = {};
  LONG value = 0;
  country = 0;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) > 0 &&
      WideToAnsiFixed(ansi, text, 16) > 0 && ParseInt32(ansi, &value) && value > 0)
    country = value;
  g_country.store(country);
  return country;
}

void ReloadModelCountryCode() { g_country.store(-1); }

SHORT CountryDefaultPaper(int country) {
  const bool letter = country == 1 || country == 2 || (country >= 50 && country <= 59) ||
                      (country >= 500 && country <= 599);
  return letter ? 1 : 9;
}

BOOL HasItemOptionInPlace(MODELFILE* named, MODELFILE* linked, WORD item, const ITEMVALUE* value) {
  int kind = 0;
  WORD id = 0;
  if (named == nullptr || linked == nullptr || value == nullptr || !MapItemToSection(item, value, &kind, &id) ||
      (kind != MODELREC_BITFEATURE && kind != MODELREC_FEATURE))
    return FALSE;
  return FindOptionInPlace(named, linked, item, kind, id, value) == MODEL_OK ? TRUE : FALSE;
}
