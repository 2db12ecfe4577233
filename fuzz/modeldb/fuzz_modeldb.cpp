// Feeds arbitrary bytes to the model reader and the queries as both model
// files: nothing may read outside the buffer, crash or leak.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "model/conversions.h"
#include "model/model_query.h"

namespace {
bool Load(MODELFILE* f, const std::uint8_t* data, std::size_t size, DWORD kind) {
  std::memset(f, 0, sizeof *f);
  f->buffer = static_cast<BYTE*>(AllocLocked(size ? size : 1));
  if (f->buffer == nullptr) return false;
  if (size) std::memcpy(f->buffer, data, size);
  f->size = static_cast<DWORD>(size);
  f->loaded = 1;
  f->kind = kind;
  return true;
}

void Release(MODELREC* rec) { FreeModelRecord(&rec, -1); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  MODELDB db{};
  if (!Load(&db.named, data, size, MODELFILE_NAMED) || !Load(&db.linked, data, size, MODELFILE_LINKED)) {
    CloseModelFiles(&db.named, &db.linked);
    return 0;
  }
  MODELFILE* n = &db.named;
  MODELFILE* l = &db.linked;
  CheckModelVersion(n);
  MODELREC* rec = nullptr;
  ReadModelHeader(n, &rec);
  Release(rec);
  WORD w = 0, w2 = 0;
  BYTE b = 0;
  char prefix[10];
  ReadModelHeaderWord(n, &w);
  ReadModelHeaderByte2(n, &b);
  ReadModelHeaderByte7(n, &b);
  ReadModelFormPrefix(n, prefix);
  ReadModelHeaderPair(n, &w, &w2);
  BYTE* bits = nullptr;
  DWORD bits_size = 0;
  ReadModelBitmap(n, l, &bits, &bits_size);
  FreeModelMemory(bits);

  // The first records of every section, by position and by their identifiers.
  for (int kind = 3; kind <= 19; ++kind) {
    const WORD count = ReadModelSectionCount(n, kind);
    for (WORD i = 1; i <= count && i <= 8; ++i) {
      for (BOOL full : {FALSE, TRUE}) {
        rec = nullptr;
        if (ReadModelRecordByIndex(full, n, l, kind, i, &rec) == MODEL_OK && rec) {
          const WORD id = rec->id;
          Release(rec);
          rec = nullptr;
          ReadModelRecordByKey(full, n, l, kind, id, full ? 2 : 1, &rec);
          Release(rec);
          WCHAR* text = nullptr;
          GetModelRecordName(n, l, kind, id, FALSE, &text);
          FreeModelMemory(text);
        } else {
          Release(rec);
        }
      }
    }
  }

  // The queries over a spread of items.
  const WORD items[] = {7, 8, 13, 14, 16, 18, 264, 265, 284, 360, 413, 773, 775, 1070};
  for (WORD item : items) {
    ITEMVALUE v{};
    WORD type = 0;
    int error = 0;
    if (GetItemModelDefault(&db, item, &v, &type, &error)) {
      HasOptionForValue(&db, item, &v);
      FreeItemModelDefault(v, type);
    }
    for (WORD k = 1; k <= 3; ++k) {
      LPWSTR text = nullptr;
      if (ReadFeatureOptionValue(&db, item, k, &text, &v, &type, &error)) FreeOptionPair(text, v, type);
    }
  }
  MODELPAPERSIZE paper{};
  int error = 0;
  GetDefaultPaperDimensions(&db, 8, &paper, &error);
  FreeModelMemory(GetDefaultPaperName(&db, 8, &error));
  const PAPERKEY keys[] = {{9, 0, 0, nullptr}, {0, 2100, 2970, nullptr}, {0, 0, 0, u"A4"}};
  for (int mode = PAPERFIND_BY_ID; mode <= PAPERFIND_BY_NAME; ++mode) {
    PAPEROPTION found{};
    if (FindPaperOption(&db, 8, mode, &keys[mode - 1], &found, &error)) FreePaperOptionName(&found);
  }
  for (WORD key : {MODELKEY_PAPER, MODELKEY_TRAY, MODELKEY_BIN}) {
    LPWSTR text = nullptr;
    ITEMVALUE v{};
    WORD type = 0;
    if (ReadFeatureOptionValue(&db, key, 1, &text, &v, &type, &error)) FreeOptionPair(text, v, type);
  }
  for (WORD id : {3501, 4000, 4001}) {
    WCHAR* text = nullptr;
    GetModelStringById(n, l, id, &text);
    FreeModelMemory(text);
  }
  FreeModelMemory(GetModelName(&db, &error));
  GetHeaderByteKind(&db);
  CloseModelFiles(n, l);
  return 0;
}
