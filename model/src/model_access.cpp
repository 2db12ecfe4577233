// The model questions of defaults, merge and forms, answered through the
// model queries.

#include "model_access.h"

#include <cstdlib>
#include <cstring>

#include "model/conversions.h"
#include "kernel/locale.h"
#include "model/modeldb.h"
#include "model/printer_record.h"
#include "win/winspool.h"

namespace {

size_t TextLength(LPCWSTR text) {
  size_t n = 0;
  while (text != nullptr && text[n] != u'\0') ++n;
  return n;
}

}  // namespace

WCHAR* CopyText(LPCWSTR text, size_t max_chars) {
  size_t n = TextLength(text);
  if (n > max_chars) n = max_chars;
  auto* copy = static_cast<WCHAR*>(std::calloc(n + 1, sizeof(WCHAR)));
  if (copy == nullptr) return nullptr;
  if (n > 0) std::memcpy(copy, text, n * sizeof(WCHAR));
  return copy;
}

void FreeModelText(WCHAR* text) { std::free(text); }

namespace {

// The section kind and record of the feature that describes an item.
int FeatureKind(ITEMID item) {
  if ((item >= 769 && item <= 798) || item == 800 || item == 801) return MODELREC_BITFEATURE;
  return MODELREC_FEATURE;
}
WORD FeatureId(ITEMID item) {
  static constexpr struct { ITEMID first, last, record; } kGroups[] = {
      {281, 284, 284}, {285, 288, 288}, {289, 292, 292},
      {384, 387, 387}, {388, 391, 391}, {392, 395, 395}};
  for (const auto& g : kGroups) {
    if (item >= g.first && item <= g.last) return g.record;
  }
  return item;
}

struct Record {
  MODELREC* rec = nullptr;
  ~Record() { FreeModelRecord(&rec, -1); }
};

WORD ReadFeature(MODELDB* model, ITEMID item, Record* out) {
  return ReadModelRecordByKey(FALSE, &model->named, &model->linked, FeatureKind(item),
                              FeatureId(item), 0, &out->rec);
}

WORD ReadOption(MODELDB* model, ITEMID item, WORD n, Record* out) {
  return ReadModelRecordByKey(FALSE, &model->named, &model->linked, FeatureKind(item),
                              FeatureId(item), n, &out->rec);
}

// An option's value in a slot; text is a new allocation.
bool OptionValue(const MODELVALUE& v, WORD* type, ITEMVALUE* value) {
  *type = v.type;
  *value = ITEMVALUE{};
  if (v.data == nullptr) return false;
  switch (v.type) {
    case MODELVAL_I16: case MODELVAL_U16: {
      WORD w = 0;
      std::memcpy(&w, v.data, v.size < 2 ? v.size : 2);
      value->w = w;
      return true;
    }
    case MODELVAL_TEXT: {
      WCHAR* copy = CopyText(reinterpret_cast<const WCHAR*>(v.data), v.size / 2);
      if (copy == nullptr) return false;
      *value = ItemText(copy);
      return true;
    }
    default: {
      DWORD d = 0;
      std::memcpy(&d, v.data, v.size < 4 ? v.size : 4);
      value->dw = d;
      return true;
    }
  }
}

bool SameValue(WORD type, const ITEMVALUE& a, const ITEMVALUE& b) {
  switch (type) {
    case MODELVAL_I16: case MODELVAL_U16: return a.w == b.w;
    case MODELVAL_TEXT: {
      if (a.psz == nullptr || b.psz == nullptr) return false;
      size_t n = TextLength(a.psz);
      return n == TextLength(b.psz) && std::memcmp(a.psz, b.psz, n * 2) == 0;
    }
    default: return a.dw == b.dw;
  }
}

// The country's paper, when the model has it (1 Letter, 9 A4; 0 none).
SHORT CountryPaper() {
  WCHAR text[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0) return 0;
  int country = 0;
  for (int i = 0; text[i] >= u'0' && text[i] <= u'9' && i < 15; ++i) country = country * 10 + (text[i] - u'0');
  bool letter = country == 1 || country == 2 || (country >= 50 && country <= 59) ||
                (country >= 500 && country <= 599);
  return letter ? 1 : 9;
}

// The paper record of item 8's option with that value (0: the default).
bool PaperOfValue(MODELDB* model, SHORT wanted, Record* paper, SHORT* value) {
  Record feature;
  if (ReadFeature(model, 8, &feature) != MODEL_OK || feature.rec->type != MODELREC_FEATURE) {
    return false;
  }
  WORD count = feature.rec->feature.options.count;
  for (WORD n = 1; n <= count; ++n) {
    if (wanted == 0 && n != feature.rec->feature.default_index) continue;
    Record option;
    if (ReadOption(model, 8, n, &option) != MODEL_OK) return false;
    WORD type = 0;
    ITEMVALUE v{};
    if (!OptionValue(option.rec->option.value, &type, &v) || type == MODELVAL_TEXT) continue;
    if (wanted != 0 && static_cast<SHORT>(v.w) != wanted) continue;
    *value = static_cast<SHORT>(v.w);
    return option.rec->option.ref_type == MODELREC_PAPER &&
           ReadModelRecordByKey(FALSE, &model->named, &model->linked, MODELREC_PAPER,
                                option.rec->option.ref_id, 0, &paper->rec) == MODEL_OK;
  }
  return false;
}

// The default paper: the country's when the model has it, else the model's.
bool DefaultPaper(MODELDB* model, Record* paper, SHORT* value) {
  SHORT country = CountryPaper();
  if (country != 0 && PaperOfValue(model, country, paper, value)) return true;
  FreeModelRecord(&paper->rec, -1);
  return PaperOfValue(model, 0, paper, value);
}

}  // namespace

int ModelDefault(MODELDB* model, ITEMID item, WORD* type, LONG* size, ITEMVALUE* value) {
  if (model == nullptr) return DEFAULT_FAILED;
  if (item == 8) {
    Record paper;
    SHORT code = 0;
    if (!DefaultPaper(model, &paper, &code)) return DEFAULT_NONE;
    *type = ITEMTYPE_I16;
    *value = ItemShort(code);
    *size = 2;
    return DEFAULT_OK;
  }
  Record feature;
  WORD status = ReadFeature(model, item, &feature);
  if (status == MODEL_NOT_FOUND) return DEFAULT_NONE;
  if (status != MODEL_OK) return DEFAULT_FAILED;
  WORD d = feature.rec->feature.default_index;
  if (d == 0 || d > feature.rec->feature.options.count) return DEFAULT_FAILED;
  Record option;
  if (ReadOption(model, item, d, &option) != MODEL_OK) return DEFAULT_FAILED;
  if (!OptionValue(option.rec->option.value, type, value)) return DEFAULT_FAILED;
  *size = GetValueSize(value, *type, -1);
  return DEFAULT_OK;
}

bool ModelDefaultPaperSize(MODELDB* model, WORD* width, WORD* length) {
  if (model == nullptr) return false;
  Record paper;
  SHORT code = 0;
  if (!DefaultPaper(model, &paper, &code)) return false;
  *width = paper.rec->paper.pairs[0].a;
  *length = paper.rec->paper.pairs[0].b;
  return true;
}

WCHAR* ModelDefaultPaperName(MODELDB* model) {
  if (model == nullptr) return nullptr;
  Record paper;
  SHORT code = 0;
  if (!DefaultPaper(model, &paper, &code)) return nullptr;
  return CopyText(paper.rec->paper.text, 0x7FFF);
}

WCHAR* ModelName(MODELDB* model) {
  if (model == nullptr) return nullptr;
  Record header;
  if (ReadModelHeader(&model->named, &header.rec) != MODEL_OK) return nullptr;
  return CopyText(header.rec->header.model_name, 0x7FFF);
}

WCHAR* ModelString(MODELDB* model, WORD id) {
  if (model == nullptr) return nullptr;
  Record string;
  if (ReadModelRecordByKey(FALSE, &model->named, &model->linked, MODELREC_STRING, id, 0,
                           &string.rec) != MODEL_OK ||
      string.rec->string.text == nullptr || string.rec->string.text[0] == u'\0') {
    return nullptr;
  }
  return CopyText(string.rec->string.text, 0x7FFF);
}

int ModelColourKind(MODELDB* model) {
  BYTE kind = 0;
  if (model == nullptr || ReadModelHeaderByte2(&model->named, &kind) != MODEL_OK || kind == 0) {
    return -1;
  }
  return kind == 2 ? 2 : 1;
}

int ModelExtendedFieldsByte(MODELDB* model) {
  BYTE b = 0;
  if (model == nullptr || ReadModelHeaderByte7(&model->named, &b) != MODEL_OK) return -1;
  return static_cast<signed char>(b);
}

WORD ModelMaxCopies(MODELDB* model) {
  WORD copies = 1;
  if (model == nullptr || ReadModelHeaderWord(&model->named, &copies) != MODEL_OK) return 1;
  return copies;
}

bool ModelHasOption(MODELDB* model, ITEMID item, const ITEMVALUE& value) {
  if (model == nullptr) return false;
  Record feature;
  if (ReadFeature(model, item, &feature) != MODEL_OK) return false;
  WORD count = feature.rec->feature.options.count;
  for (WORD n = 1; n <= count; ++n) {
    Record option;
    if (ReadOption(model, item, n, &option) != MODEL_OK) return false;
    WORD type = 0;
    ITEMVALUE v{};
    if (!OptionValue(option.rec->option.value, &type, &v)) continue;
    bool same = SameValue(type, v, value);
    if (type == MODELVAL_TEXT) FreeModelText(const_cast<WCHAR*>(v.psz));
    if (same) return true;
  }
  return false;
}

int ModelListKind(MODELDB* model, ITEMID item) {
  if (model == nullptr) return 0;
  Record feature;
  if (ReadFeature(model, item, &feature) != MODEL_OK) return 0;
  return feature.rec->feature.list_kind;
}

WCHAR* ModelOptionText(MODELDB* model, ITEMID item, WORD n) {
  if (model == nullptr) return nullptr;
  Record option;
  if (ReadOption(model, item, n, &option) != MODEL_OK) return nullptr;
  return CopyText(option.rec->option.text, 0x7FFF);
}

bool ModelPaperOption(MODELDB* model, WORD n, WCHAR** text, WORD* paper) {
  *text = nullptr;
  *paper = 0;
  if (model == nullptr) return false;
  Record option;
  if (ReadOption(model, 8, n, &option) != MODEL_OK) return false;
  *text = CopyText(option.rec->option.text, 0x7FFF);
  if (option.rec->option.ref_type == MODELREC_PAPER) *paper = option.rec->option.ref_id;
  return true;
}

bool ModelFindPaper(MODELDB* model, int mode, WORD paper, WORD width, WORD length, WCHAR** name,
                    SHORT* value) {
  *name = nullptr;
  if (model == nullptr) return false;
  WCHAR* text = nullptr;
  WORD id = 0;
  for (WORD n = 1; ModelPaperOption(model, n, &text, &id); ++n) {
    FreeModelText(text);
    if (id == 0) continue;
    Record record;
    if (ReadModelRecordByKey(FALSE, &model->named, &model->linked, MODELREC_PAPER, id, 0,
                             &record.rec) != MODEL_OK) {
      continue;
    }
    bool match = mode == 1 ? id == paper
                           : record.rec->paper.pairs[0].a == width &&
                                 record.rec->paper.pairs[0].b == length;
    if (!match) continue;
    Record option;
    WORD type = 0;
    ITEMVALUE v{};
    if (ReadOption(model, 8, n, &option) == MODEL_OK &&
        OptionValue(option.rec->option.value, &type, &v) && type != MODELVAL_TEXT) {
      *value = static_cast<SHORT>(v.w);
    }
    *name = CopyText(record.rec->paper.text, 0x7FFF);
    return *name != nullptr;
  }
  return false;
}

bool ModelFormPrefix(MODELDB* model, char prefix[10]) {
  std::memset(prefix, 0, 10);
  return model != nullptr && ReadModelFormPrefix(&model->named, prefix) == MODEL_OK;
}

unsigned long long ModelKey(MODELDB* model) {
  if (model == nullptr || model->named.buffer == nullptr) return 0;
  // FNV-1a over the named file: two loads of the same model share names.
  unsigned long long hash = 1469598103934665603ull;
  for (DWORD i = 0; i < model->named.size; ++i) {
    hash = (hash ^ model->named.buffer[i]) * 1099511628211ull;
  }
  return hash;
}

MODELDB* OpenModelForPrinter(HANDLE hPrinter) {
  auto* info = static_cast<DRIVER_INFO_2W*>(GetPrinterDriverInfo(hPrinter, 2));
  if (info == nullptr) return nullptr;
  auto* model = static_cast<MODELDB*>(std::calloc(1, sizeof(MODELDB)));
  bool ok = model != nullptr && info->pDataFile != nullptr &&
            OpenModelFile(info->pDataFile, &model->named, &model->linked) == MODEL_OK &&
            model->named.loaded != 0;
  FreePrinterInfo(info);
  if (!ok) {
    CloseModel(model);
    return nullptr;
  }
  return model;
}

void CloseModel(MODELDB* model) {
  if (model == nullptr) return;
  CloseModelFiles(&model->named, &model->linked);
  std::free(model);
}

int RunningOsKind() {
  WORD kind = 0;
  return GetOsKind(&kind) == 0 ? kind : 0;
}
