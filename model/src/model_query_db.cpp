// MODELDB-level model queries: a success flag and a query error in place of
// the reader's status codes.
#include <cstring>
#include <new>

#include "model/model_query.h"
#include "modeldb_facts.h"
#include "modeldb_memory.h"
#include "modeldb_reader.h"

namespace {

// Maps the reader's statuses onto query errors. Any status not listed, MODEL_BAD_ARGUMENT
// included, becomes MODELERR_FAILED.
int ErrorOf(WORD status) {
  switch (status) {
    case MODEL_OK: return MODELERR_NONE;
    case MODEL_NOT_FOUND: return MODELERR_NOT_FOUND;
    case MODEL_NO_MEMORY: return MODELERR_NO_MEMORY;
    default: return MODELERR_FAILED;
  }
}

// Stores the error when asked and answers whether the status is success.
BOOL Report(WORD status, int* error) {
  if (error) *error = ErrorOf(status);
  // Only MODEL_OK gives TRUE. The error pointer is optional, and when it is null only the flag
  // reports the outcome.
  return status == MODEL_OK;
}

// Only a null database is refused. Nothing here checks that the files behind it are still open.
bool Usable(const MODELDB* db) { return db != nullptr; }

// The paper record that an item's option with that value refers to.
WORD PaperForValue(MODELDB* db, WORD item, const ITEMVALUE* value, MODELREC** paper) {
  *paper = nullptr;
  if (!Usable(db) || value == nullptr) return MODEL_BAD_ARGUMENT;
  MODELREC* option = nullptr;
  // The first record found for the item and value may be the paper itself, or an option that
  // refers to a paper.
  WORD s = ReadModelRecordForItem(FALSE, &db->named, &db->linked, item, value, nullptr, &option);
  if (s) return s;
  // Here the option is itself the paper record, so it is handed to the caller and not freed.
  if (option->type == MODELREC_PAPER) {  // key 0x8001 names the paper itself
    *paper = option;
    return MODEL_OK;
  }
  // Follows the option's reference. The option is freed on every outcome, and only the referenced
  // record survives.
  s = GetOptionRecord(FALSE, &db->named, &db->linked, option, nullptr, paper);
  FreeModelRecord(&option, -1);
  // A referenced record that is not a paper is freed and reported as not found, so callers only
  // ever receive paper records.
  if (!s && (*paper)->type != MODELREC_PAPER) {
    FreeModelRecord(paper, -1);
    s = MODEL_NOT_FOUND;
  }
  return s;
}

// An option value in the value slot: text as a new copy, others as stored.
WORD ValueToSlot(const MODELVALUE& v, ITEMVALUE* value) {
  *value = ITEMVALUE{};
  // An option with no stored data counts as not found.
  if (v.data == nullptr) return MODEL_NOT_FOUND;
  if (v.type == MODELVAL_TEXT) {
    // Text is copied so that the slot owns its string. The caller frees it through
    // FreeItemModelDefault or FreeOptionPair with type MODELVAL_TEXT.
    value->psz = modeldb::CopyWide(reinterpret_cast<const WCHAR*>(v.data));
    return value->psz ? MODEL_OK : MODEL_NO_MEMORY;
  }
  // At most sizeof raw bytes are copied. A 2-byte value fills only the first two bytes of raw, and
  // a longer value is cut to fit.
  std::memcpy(&value->raw, v.data, v.size < sizeof value->raw ? v.size : sizeof value->raw);
  return MODEL_OK;
}
}  // namespace

MODELDB* CreateModelData() { return static_cast<MODELDB*>(modeldb::Alloc(sizeof(MODELDB))); }

void FreeModelData(MODELDB* db) { modeldb::Free(db); }

MODELDB* OpenModelData(LPCWSTR data_file) {
  if (data_file == nullptr) return nullptr;
  MODELDB* db = CreateModelData();
  if (db == nullptr) return nullptr;
  // A data file that is not a model opens as an empty MODELDB; that is no
  // model to print with.
  if (OpenModelFile(data_file, &db->named, &db->linked) != MODEL_OK || !db->named.loaded) {
    CloseModelFiles(&db->named, &db->linked);
    FreeModelData(db);
    return nullptr;
  }
  return db;
}

BOOL ClosePrinterModelData(MODELDB* db) {
  // FALSE only for a null database. Otherwise both files are closed and the block is released.
  if (db == nullptr) return FALSE;
  CloseModelFiles(&db->named, &db->linked);
  FreeModelData(db);
  return TRUE;
}

BOOL GetItemModelDefault(MODELDB* db, WORD item, ITEMVALUE* value, WORD* type, int* error) {
  if (!Usable(db) || value == nullptr || type == nullptr) return Report(MODEL_BAD_ARGUMENT, error);
  *value = ITEMVALUE{};
  void* block = nullptr;
  DWORD size = 0;
  WORD s = ReadItemModelDefault(&db->named, &db->linked, item, &block, type, &size);
  if (s) return Report(s, error);
  // A text default keeps the reader's block, and the caller owns it. Any other type is copied into
  // raw, at most sizeof raw bytes, and the block is freed at once.
  if (*type == MODELVAL_TEXT) {
    value->psz = static_cast<LPCWSTR>(block);  // the caller frees it with FreeItemModelDefault
  } else {
    std::memcpy(&value->raw, block, size < sizeof value->raw ? size : sizeof value->raw);
    modeldb::Free(block);
  }
  return Report(MODEL_OK, error);
}

void FreeItemModelDefault(ITEMVALUE value, WORD type) {
  // Only text values own memory. For other types this does nothing.
  if (type == MODELVAL_TEXT) modeldb::Free(const_cast<WCHAR*>(value.psz));
}

BOOL ReadFeatureRecord(MODELDB* db, WORD item, BYTE* list_kind, WORD* count, const WCHAR** text,
                       MODELREC** record) {
  if (record == nullptr) return FALSE;
  *record = nullptr;
  int kind = 0;
  WORD id = 0;
  // Only items that map to a feature or bit-feature section are read. Any other item gives FALSE.
  if (!Usable(db) || !MapItemToSection(item, nullptr, &kind, &id) ||
      (kind != MODELREC_BITFEATURE && kind != MODELREC_FEATURE))
    return FALSE;
  if (ReadModelRecordByKey(TRUE, &db->named, &db->linked, kind, id, 0, record) != MODEL_OK)
    return FALSE;
  // Each output is optional. The record stays with the caller, who releases it with
  // FreeFeatureRecord.
  if (list_kind) *list_kind = (*record)->feature.list_kind;
  if (count) *count = (*record)->feature.options.count;
  if (text) *text = (*record)->feature.text;
  return TRUE;
}

void FreeFeatureRecord(MODELREC** record) { FreeModelRecord(record, -1); }

namespace {
// The feature of an item read in place as the full decoder reads it: false
// where the decoder would refuse it.
bool PeekFeature(MODELDB* db, int kind, WORD id, modeldb::FeatureFact* fact) {
  BYTE selector = 0;
  if (LocateItemRecord(&db->named, &db->linked, MODEL_DIR_NAMED, kind, id, 0, &selector) != MODEL_OK)
    return false;
  // The fields the full decoder reads, checked as it checks them: unread
  // bytes, identifier, text, list kind, default, size range, then three
  // lists (options, constraints, main constraints), each a u32 length of
  // at least its count and a u16 count of identifiers that fit in it.
  modeldb::Reader r(selector == MODEL_SELECT_NAMED ? &db->named : &db->linked);
  // The bytes read here are skipped in the order the comment above lists them. The text's length
  // is read from the record before it is skipped.
  r.Skip(4 + 2);
  r.Skip(r.U16());
  const BYTE list = r.U8();
  r.Skip(2 + 2);
  WORD options = 0;
  for (int i = 0; i < 3 && r.ok(); ++i) {
    const DWORD length = r.U32();
    // A list length must leave room for its 2-byte count and must not run past the data left in
    // the reader.
    if (r.ok() && (length < 2 || length > r.left())) return false;
    const DWORD end = r.cursor() + length;
    const WORD n = r.U16();
    // The identifiers must fit inside the declared length. For example, length 6 gives 4 bytes
    // after the count: a count of 2 fits, a count of 3 needs 6 bytes and is refused.
    if (r.ok() && n != 0 && 2u * n > end - r.cursor()) return false;
    r.Skip(2u * n);
    // Only the first list's count, the options, is reported. The two constraint lists are only
    // checked.
    if (i == 0) options = n;
  }
  // A read that ran short anywhere stops the loop above and refuses the feature here.
  if (!r.ok()) return false;
  fact->list_kind = list;
  fact->count = options;
  return true;
}

// What ReadFeatureOptionValue reads of the record: its text and value.
WORD ReadOptionFact(MODELDB* db, WORD item, WORD n, modeldb::OptionFact* fact) {
  MODELREC* rec = nullptr;
  int rec_type = 0;
  WORD s = ReadItemOptionRecord(FALSE, &db->named, &db->linked, item, n, &rec_type, &rec);
  if (s) return s;
  // Copying the text into the fact can throw bad_alloc. That is turned into MODEL_NO_MEMORY, and
  // the record is still freed below.
  try {
    if (const WCHAR* t = GetModelRecordText(rec)) {
      fact->has_text = true;
      fact->text = t;
    }
    // Option records carry a value and whether its type suits the item. Other records (trays,
    // bins, papers) keep only their identifier.
    fact->is_option = rec_type == MODELREC_BITOPTION || rec_type == MODELREC_OPTION;
    if (fact->is_option) {
      fact->fits = ModelValueFitsItem(item, rec->option.value.type) != FALSE;
      fact->value = modeldb::StoredFactOf(rec->option.value);
    } else {
      fact->id = rec->id;
    }
  } catch (const std::bad_alloc&) {
    s = MODEL_NO_MEMORY;
  }
  FreeModelRecord(&rec, -1);
  return s;
}
}  // namespace

BOOL PeekFeatureRecord(MODELDB* db, WORD item, BYTE* list_kind, WORD* count) {
  int kind = 0;
  WORD id = 0;
  if (!Usable(db) || !MapItemToSection(item, nullptr, &kind, &id) ||
      (kind != MODELREC_BITFEATURE && kind != MODELREC_FEATURE))
    return FALSE;
  // Results are kept per item. An item that failed the peek is kept too, with found false, so a
  // later call answers without reading again.
  std::shared_ptr<modeldb::Facts> facts = modeldb::FactsOf(&db->named, &db->linked);
  modeldb::FeatureFact fact;
  if (facts == nullptr ||
      !facts->Use(&modeldb::Facts::features, item, [&](const modeldb::FeatureFact& kept) { fact = kept; })) {
    fact.found = PeekFeature(db, kind, id, &fact);
    if (facts != nullptr) facts->Keep(&modeldb::Facts::features, item, fact);
  }
  if (!fact.found) return FALSE;
  if (list_kind) *list_kind = fact.list_kind;
  if (count) *count = fact.count;
  return TRUE;
}

BOOL ReadFeatureOptionValue(MODELDB* db, WORD item, WORD n, LPWSTR* text, ITEMVALUE* value,
                            WORD* type, int* error) {
  if (!Usable(db) || value == nullptr || type == nullptr) return Report(MODEL_BAD_ARGUMENT, error);
  if (text != nullptr) *text = nullptr;
  *value = ITEMVALUE{};
  WORD s = MODEL_OK;
  // Turns a fact, new or kept, into outputs. On any failure the copied text is freed and nulled,
  // so the caller receives text only together with success.
  auto deliver = [&](const modeldb::OptionFact& fact) {
    s = fact.status;
    if (s) return;
    if (fact.has_text && text != nullptr && (*text = modeldb::CopyWide(fact.text.c_str())) == nullptr)
      s = MODEL_NO_MEMORY;
    if (!s) {
      if (fact.is_option) {
        // An option whose stored type does not suit the item reads as not found. On failure the
        // type is set to 0.
        s = fact.fits ? ValueToSlot(modeldb::ValueOf(fact.value), value) : MODEL_NOT_FOUND;
        *type = s ? 0 : fact.value.type;
      } else {  // tray, bin and paper records: their identifier
        value->w = fact.id;
        *type = MODELVAL_U16;
      }
    }
    if (s && text != nullptr) {
      modeldb::Free(*text);
      *text = nullptr;
    }
  };
  std::shared_ptr<modeldb::Facts> facts = modeldb::FactsOf(&db->named, &db->linked);
  // The item goes in the high 16 bits and the option number in the low 16. Item 5, option 3 gives
  // key 0x00050003.
  const DWORD key = static_cast<DWORD>(item) << 16 | n;
  if (facts == nullptr || !facts->Use(&modeldb::Facts::options, key, deliver)) {
    modeldb::OptionFact fact;
    fact.status = ReadOptionFact(db, item, n, &fact);
    // Every status except lack of memory is kept, so a missing option is reported again without a
    // re-read. A memory failure is retried on the next call.
    if (facts != nullptr && fact.status != MODEL_NO_MEMORY) facts->Keep(&modeldb::Facts::options, key, fact);
    deliver(fact);
  }
  return Report(s, error);
}

void FreeOptionPair(LPWSTR text, ITEMVALUE value, WORD type) {
  // Frees both halves of what ReadFeatureOptionValue returned. The value is released only when its
  // type is text.
  modeldb::Free(text);
  FreeItemModelDefault(value, type);
}

WORD ReadModelHeaderWordOf(MODELDB* db) {
  WORD word = 0;
  // Failure and a stored zero both give 0.
  if (!Usable(db) || ReadModelHeaderWord(&db->named, &word) != MODEL_OK) return 0;
  return word;
}

BOOL HasOptionForValue(MODELDB* db, WORD item, const ITEMVALUE* value) {
  // Every validation and constraint check asks this: the options are read
  // in place, as ReadModelRecordForItem would find them, without decoding.
  if (!Usable(db)) return FALSE;
  return HasItemOptionInPlace(&db->named, &db->linked, item, value);
}

BOOL ReadPaperRecordForValue(MODELDB* db, WORD item, const ITEMVALUE* value, MODELREC** paper,
                             int* error) {
  // A null paper pointer is refused before PaperForValue writes through it.
  if (paper == nullptr) return Report(MODEL_BAD_ARGUMENT, error);
  return Report(PaperForValue(db, item, value, paper), error);
}

void FreePaperRecord(MODELREC** paper) { FreeModelRecord(paper, -1); }

namespace {
// Runs `read` on the paper record an item's option with that value refers
// to, as a fact of the model; the status of finding it.
template <typename Read>
WORD ReadPaperFact(MODELDB* db, WORD item, const ITEMVALUE* value, Read read) {
  if (!Usable(db) || value == nullptr) return MODEL_BAD_ARGUMENT;
  // The bits of the value that the options are compared with; a text is
  // not kept.
  const ITEMDEF* def = LookupItem(item);
  // An item with no definition compares as type 0.
  const WORD wanted = def != nullptr ? def->type : 0;
  // Text values are never kept, so text items always read the model afresh.
  std::shared_ptr<modeldb::Facts> facts = wanted == ITEMTYPE_WTEXT ? nullptr : modeldb::FactsOf(&db->named, &db->linked);
  const bool short_value = wanted == ITEMTYPE_I16 || wanted == ITEMTYPE_U16 || item == MODELKEY_PAPER ||
                           item == MODELKEY_TRAY || item == MODELKEY_BIN;
  // 16-bit items, and paper, tray and bin keys, use the low word of the value; others use the full
  // dword. Item 0x10 with word 9 gives key 0x0000001000000009.
  const unsigned long long key = static_cast<unsigned long long>(item) << 32 | (short_value ? value->w : value->dw);
  WORD status = MODEL_OK;
  auto use = [&](const modeldb::PaperFact& fact) {
    status = fact.status;
    // read runs only when finding the paper succeeded. Its status then becomes the result.
    if (!status) status = read(fact);
  };
  if (facts != nullptr && facts->Use(&modeldb::Facts::papers, key, use)) return status;
  modeldb::PaperFact fact;
  MODELREC* paper = nullptr;
  fact.status = PaperForValue(db, item, value, &paper);
  if (!fact.status) {
    // Size, imageable area and text are copied out before the record is freed, so a kept fact does
    // not depend on the record.
    fact.size = *GetPaperRecordSize(paper);
    fact.imageable = *GetPaperRecordImageable(paper);
    try {
      if (const WCHAR* t = GetModelRecordText(paper)) {
        fact.has_text = true;
        fact.text = t;
      }
    } catch (const std::bad_alloc&) {
      fact.status = MODEL_NO_MEMORY;
    }
  }
  FreeModelRecord(&paper, -1);
  // Lack of memory is not kept, so a later call retries it. The fact then goes through the same
  // use as a kept one.
  if (facts != nullptr && fact.status != MODEL_NO_MEMORY) facts->Keep(&modeldb::Facts::papers, key, fact);
  use(fact);
  return status;
}
}  // namespace

BOOL GetPaperDimensions(MODELDB* db, WORD item, const ITEMVALUE* value, LONG* width, LONG* length,
                        LONG* imageable_width, LONG* imageable_length, int* error) {
  // Each dimension output is optional. This reader cannot fail once the paper was found.
  const WORD s = ReadPaperFact(db, item, value, [&](const modeldb::PaperFact& paper) {
    if (width) *width = paper.size.a;
    if (length) *length = paper.size.b;
    if (imageable_width) *imageable_width = paper.imageable.a;
    if (imageable_length) *imageable_length = paper.imageable.b;
    return MODEL_OK;
  });
  return Report(s, error);
}

BOOL GetDefaultPaperDimensions(MODELDB* db, WORD item, MODELPAPERSIZE* sizes, int* error) {
  if (sizes == nullptr) return Report(MODEL_BAD_ARGUMENT, error);
  *sizes = MODELPAPERSIZE{};
  ITEMVALUE value{};
  WORD type = 0;
  // Errors from reading the default reach the caller unchanged. The default value is freed only
  // after it has been used to look up the paper.
  if (!GetItemModelDefault(db, item, &value, &type, error)) return FALSE;
  BOOL ok = GetPaperDimensions(db, item, &value, &sizes->width, &sizes->length,
                               &sizes->imageable_width, &sizes->imageable_length, error);
  FreeItemModelDefault(value, type);
  return ok;
}

LPWSTR GetDefaultPaperName(MODELDB* db, WORD item, int* error) {
  ITEMVALUE value{};
  WORD type = 0;
  if (!GetItemModelDefault(db, item, &value, &type, error)) return nullptr;
  LPWSTR name = nullptr;
  const WORD s = ReadPaperFact(db, item, &value, [&](const modeldb::PaperFact& paper) {
    // A paper without a name is reported as not found, and null is returned.
    if (!paper.has_text) return MODEL_NOT_FOUND;
    return (name = modeldb::CopyWide(paper.text.c_str())) == nullptr ? MODEL_NO_MEMORY : MODEL_OK;
  });
  FreeItemModelDefault(value, type);
  Report(s, error);
  return name;
}

namespace {
bool WideEquals(const WCHAR* a, const WCHAR* b) {
  // Two nulls are equal and one null is not. Otherwise the strings are compared character by
  // character up to the first difference or terminator.
  if (a == nullptr || b == nullptr) return a == b;
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

bool PaperMatches(const MODELREC* paper, int mode, const PAPERKEY& key) {
  switch (mode) {
    case PAPERFIND_BY_ID: return paper->id == key.id;
    case PAPERFIND_BY_SIZE:
      // Both the width and the length must match exactly.
      return GetPaperRecordSize(paper)->a == key.width && GetPaperRecordSize(paper)->b == key.length;
    // A null name in the key never matches.
    case PAPERFIND_BY_NAME: return key.name && WideEquals(GetModelRecordText(paper), key.name);
    default: return false;
  }
}
}  // namespace

BOOL FindPaperOption(MODELDB* db, WORD item, int mode, const PAPERKEY* key, PAPEROPTION* result,
                     int* error) {
  // The mode check relies on PAPERFIND_BY_ID through PAPERFIND_BY_NAME being a contiguous range.
  if (!Usable(db) || key == nullptr || result == nullptr ||
      mode < PAPERFIND_BY_ID || mode > PAPERFIND_BY_NAME)
    return Report(MODEL_BAD_ARGUMENT, error);
  *result = PAPEROPTION{};
  MODELREC* feature = nullptr;
  int kind = 0;
  WORD id = 0;
  if (!MapItemToSection(item, nullptr, &kind, &id) ||
      (kind != MODELREC_BITFEATURE && kind != MODELREC_FEATURE))
    return Report(MODEL_BAD_ARGUMENT, error);
  WORD s = ReadModelRecordByKey(FALSE, &db->named, &db->linked, kind, id, 0, &feature);
  // Options are numbered from 1. If the feature itself cannot be read, the loop never runs and
  // that status is returned.
  for (WORD n = 1; !s && n <= feature->feature.options.count; ++n) {
    MODELREC* option = nullptr;
    MODELREC* paper = nullptr;
    WORD read = ReadFeatureOption(FALSE, FALSE, &db->named, &db->linked, feature, n, nullptr, &option);
    // Only options that refer to a paper record are followed. The others can never match.
    if (!read && option->option.ref_type == MODELREC_PAPER)
      read = GetOptionRecord(FALSE, &db->named, &db->linked, option, nullptr, &paper);
    // An option or paper that cannot be read is passed over: a later one may
    // match. Only a lack of memory ends the search.
    if (read == MODEL_NO_MEMORY) s = read;
    // The first matching paper wins. All three records are freed before returning.
    if (!read && paper && paper->type == MODELREC_PAPER && PaperMatches(paper, mode, *key)) {
      const WCHAR* name = GetModelRecordText(paper);
      if (name && (result->name = modeldb::CopyWide(name)) == nullptr) s = MODEL_NO_MEMORY;
      result->id = paper->id;
      result->width = GetPaperRecordSize(paper)->a;
      result->length = GetPaperRecordSize(paper)->b;
      FreeModelRecord(&paper, -1);
      FreeModelRecord(&option, -1);
      FreeModelRecord(&feature, -1);
      // If the name could not be copied, the result is cleared so no partial match is reported.
      if (s) *result = PAPEROPTION{};
      return Report(s, error);
    }
    FreeModelRecord(&paper, -1);
    FreeModelRecord(&option, -1);
  }
  FreeModelRecord(&feature, -1);
  // Reaching here with no error means no option matched, which is reported as not found.
  return Report(s ? s : MODEL_NOT_FOUND, error);
}

void FreePaperOptionName(PAPEROPTION* result) {
  if (result == nullptr) return;
  modeldb::Free(result->name);
  // The name is nulled after freeing, so the result no longer points at freed memory.
  result->name = nullptr;
}

LPWSTR GetModelName(MODELDB* db, int* error) {
  if (!Usable(db)) {
    Report(MODEL_BAD_ARGUMENT, error);
    return nullptr;
  }
  MODELREC* header = nullptr;
  WORD s = ReadModelHeader(&db->named, &header);
  LPWSTR name = nullptr;
  if (!s) {
    // The name is detached from the header before the header is freed, so it survives and belongs
    // to the caller.
    name = header->header.model_name;
    header->header.model_name = nullptr;
  }
  FreeModelRecord(&header, -1);
  Report(s, error);
  return name;
}

int GetHeaderByteKind(MODELDB* db) {
  BYTE b = 0;
  // Failure and a zero byte both give -1. A byte of 2 gives 2, and any other nonzero byte gives 1.
  if (!Usable(db) || ReadModelHeaderByte2(&db->named, &b) != MODEL_OK || b == 0) return -1;
  return b == 2 ? 2 : 1;
}

int GetHeaderByte7(MODELDB* db) {
  BYTE b = 0;
  // Failure gives -1. Otherwise the byte comes back as 0 to 255.
  if (!Usable(db) || ReadModelHeaderByte7(&db->named, &b) != MODEL_OK) return -1;
  return b;
}
