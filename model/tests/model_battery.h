// Every query of the model library over one MODELDB, the way the driver
// runs them: the reader, the queries, the defaults and the DEVMODE merge
// that DrvEnablePDEV runs for every job. Shared by the field sweep over the
// sample pair (model_tests) and the structure-aware model fuzz target; it
// must never crash, read outside a buffer or leak, whatever the files hold.
#pragma once

#include <cstring>
#include <iterator>
#include <initializer_list>
#include <vector>

#include "model/conversions.h"
#include "model/defaults.h"
#include "model/model_query.h"

namespace modelbattery {

// The items the battery asks about.
inline constexpr WORD kBatteryItems[] = {7, 8, 13, 14, 16, 18, 23, 263, 264, 265, 284, 329, 333, 360, 400, 413,
                                         773, 775, 1051, 1069, 1070};

inline void Release(MODELREC* rec) { FreeModelRecord(&rec, -1); }

// The header reads and the first records of every section, by position and
// by their identifiers; with `groups` above 1, of the sections whose kind
// leaves `group` divided by it.
inline void RunRecordQueries(MODELDB* db, int group = 0, int groups = 1) {
  MODELFILE* n = &db->named;
  MODELFILE* l = &db->linked;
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
    if (kind % groups != group) continue;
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

}

// The queries over a spread of items, with values of the item's type and
// with the option values the model itself gives; the papers, the feature
// keys, the strings and the header's facts.
inline void RunItemQueries(MODELDB* db) {
  MODELFILE* n = &db->named;
  MODELFILE* l = &db->linked;
  for (WORD item : kBatteryItems) {
    ITEMVALUE v{};
    WORD type = 0;
    int error = 0;
    if (GetItemModelDefault(db, item, &v, &type, &error)) {
      HasOptionForValue(db, item, &v);
      FreeItemModelDefault(v, type);
    }
    // A caller asks with a value of the item's type: a number, or a text.
    const ITEMDEF* def = LookupItem(item);
    ITEMVALUE asked = def && def->type == ITEMTYPE_WTEXT ? ItemText(u"Times New Roman") : ItemDword(9);
    HasOptionForValue(db, item, &asked);
    for (WORD k = 1; k <= 3; ++k) {
      LPWSTR t = nullptr;
      if (ReadFeatureOptionValue(db, item, k, &t, &v, &type, &error)) FreeOptionPair(t, v, type);
    }
  }
  MODELPAPERSIZE paper{};
  int error = 0;
  GetDefaultPaperDimensions(db, 8, &paper, &error);
  FreeModelMemory(GetDefaultPaperName(db, 8, &error));
  const PAPERKEY keys[] = {{9, 0, 0, nullptr}, {0, 2100, 2970, nullptr}, {0, 0, 0, u"A4"}};
  for (int mode = PAPERFIND_BY_ID; mode <= PAPERFIND_BY_NAME; ++mode) {
    PAPEROPTION found{};
    if (FindPaperOption(db, 8, mode, &keys[mode - 1], &found, &error)) FreePaperOptionName(&found);
  }
  for (WORD key : {MODELKEY_PAPER, MODELKEY_TRAY, MODELKEY_BIN}) {
    LPWSTR text = nullptr;
    ITEMVALUE v{};
    WORD type = 0;
    if (ReadFeatureOptionValue(db, key, 1, &text, &v, &type, &error)) FreeOptionPair(text, v, type);
    MODELREC* found = nullptr;
    ITEMVALUE id = ItemWord(9);
    ReadModelRecordForItem(FALSE, n, l, key, &id, nullptr, &found);
    Release(found);
  }
  for (WORD id : {3501, 4000, 4001}) {
    WCHAR* text = nullptr;
    GetModelStringById(n, l, id, &text);
    FreeModelMemory(text);
  }
  FreeModelMemory(GetModelName(db, &error));
  GetHeaderByteKind(db);
  GetHeaderByte7(db);
}

inline void RunModelQueries(MODELDB* db) {
  RunRecordQueries(db);
  RunItemQueries(db);
}

// The defaults and the merge of a DEVMODE into them, as a job's PDEV does.
inline void RunDefaultsAndMerge(MODELDB* db) {
  DRVDEVMODE dm;
  PRINTERDATA pd;
  std::memset(&dm, 0, sizeof dm);
  std::memset(&pd, 0, sizeof pd);
  if (!BuildDefaultSettings(db, &dm, &pd, u"Office Laser")) return;
  DRVDEVMODE job = dm;
  job.dm.dmPaperSize = 9;
  job.dm.dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
  MergeDevmode(db, &dm, &job.dm, &pd, nullptr, MERGE_ALL);
  ValidateDevmode(db, &dm, &pd);
}

// The in-place read of a feature's list kind and count answers as the
// decoder does, for every item the model may describe (or the battery's).
inline bool FeaturePeeksAgree(MODELDB* db, bool every_item = true) {
  std::vector<WORD> items(std::begin(kBatteryItems), std::end(kBatteryItems));
  if (every_item) {
    items.clear();
    for (WORD item = 1; item <= ITEMID_LAST; ++item) items.push_back(item);
  }
  for (WORD item : items) {
    BYTE peek_kind = 0, read_kind = 0;
    WORD peek_count = 0, read_count = 0;
    MODELREC* rec = nullptr;
    const bool read = ReadFeatureRecord(db, item, &read_kind, &read_count, nullptr, &rec) != FALSE;
    FreeFeatureRecord(&rec);
    const bool peek = PeekFeatureRecord(db, item, &peek_kind, &peek_count) != FALSE;
    if (read != peek || (read && (read_kind != peek_kind || read_count != peek_count))) return false;
  }
  return true;
}

// The in-place option look-up answers as the decoding one does, for values
// of each item's type: a few fixed ones and the model's default.
inline bool OptionLookupsAgree(MODELDB* db) {
  bool agree = true;
  for (WORD item : kBatteryItems) {
    const ITEMDEF* def = LookupItem(item);
    const bool text = def != nullptr && def->type == ITEMTYPE_WTEXT;
    ITEMVALUE model_default{};
    WORD type = 0;
    int error = 0;
    const bool have_default = GetItemModelDefault(db, item, &model_default, &type, &error) != FALSE;
    std::vector<ITEMVALUE> asked;
    if (text) asked = {ItemText(u"Times New Roman")};
    else asked = {ItemDword(9), ItemDword(1)};
    if (have_default) asked.push_back(model_default);
    for (const ITEMVALUE& value : asked) {
      MODELREC* option = nullptr;
      const bool decoded =
          ReadModelRecordForItem(FALSE, &db->named, &db->linked, item, &value, nullptr, &option) == MODEL_OK;
      FreeModelRecord(&option, -1);
      if (decoded != (HasItemOptionInPlace(&db->named, &db->linked, item, &value) != FALSE)) agree = false;
    }
    if (have_default) FreeItemModelDefault(model_default, type);
  }
  return agree;
}

inline void RunAll(MODELDB* db) {
  RunModelQueries(db);
  RunDefaultsAndMerge(db);
}

}  // namespace modelbattery
