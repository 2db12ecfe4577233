/*
 * Reads paper, paper-size feature and string records from the model database, and chooses a
 * default paper from the user's country. Each reader returns null or a record that the caller must
 * free with FreeModelRecord, and a failed read frees whatever it got.
 */
#include "paper_model.h"

#include <cstring>

#include "kernel/locale.h"

namespace {

constexpr WORD kPaperFeature = 8;

MODELREC* ReadRecord(MODELDB* model, int kind, WORD id, WORD option) {
  if (model == nullptr) return nullptr;
  MODELREC* rec = nullptr;
  if (ReadModelRecordByKey(FALSE, &model->named, &model->linked, kind, id, option, &rec) !=
      MODEL_OK) {
    FreeModelRecord(&rec, -1);
    return nullptr;
  }
  return rec;
}

// 1 Letter or 9 A4, from the user's country code.
SHORT CountryPaper() {
  WCHAR text[16] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16) <= 0) return 9;
  int country = 0;
  // Only the leading digits count, and the 16-character buffer keeps a terminator at index 15: "1"
  // gives Letter, while "44" or a failed locale read gives A4.
  for (int i = 0; i < 15 && text[i] >= u'0' && text[i] <= u'9'; ++i) country = country * 10 + (text[i] - u'0');
  bool letter = country == 1 || country == 2 || (country >= 50 && country <= 59) ||
                (country >= 500 && country <= 599);
  return letter ? 1 : 9;
}

// The paper that option n of the paper-size feature refers to, when its
// value is `wanted` (any value with 0).
MODELREC* PaperOfOption(MODELDB* model, WORD n, SHORT wanted) {
  MODELREC* option = ReadRecord(model, MODELREC_FEATURE, kPaperFeature, n);
  if (option == nullptr) return nullptr;
  MODELREC* paper = nullptr;
  const MODELVALUE& v = option->option.value;
  SHORT value = 0;
  // The value is copied only when it holds at least two bytes and is not text; any other value
  // stays 0 and so matches only a wanted 0.
  if (v.data && v.size >= 2 && v.type != MODELVAL_TEXT) std::memcpy(&value, v.data, 2);
  if ((wanted == 0 || value == wanted) && option->option.ref_type == MODELREC_PAPER) {
    paper = ReadRecord(model, MODELREC_PAPER, option->option.ref_id, 0);
  }
  FreeModelRecord(&option, -1);
  return paper;
}

}  // namespace

MODELREC* ReadPaperRecord(MODELDB* model, WORD id) { return ReadRecord(model, MODELREC_PAPER, id, 0); }

MODELREC* ReadPaperRecordAt(MODELDB* model, WORD n) {
  if (model == nullptr || n == 0) return nullptr;
  MODELREC* rec = nullptr;
  if (ReadModelRecordByIndex(FALSE, &model->named, &model->linked, MODELREC_PAPER, n, &rec) !=
      MODEL_OK) {
    FreeModelRecord(&rec, -1);
    return nullptr;
  }
  return rec;
}

MODELREC* ReadDefaultPaper(MODELDB* model) {
  MODELREC* feature = ReadRecord(model, MODELREC_FEATURE, kPaperFeature, 0);
  if (feature == nullptr) return nullptr;
  const WORD count = feature->feature.options.count;
  const WORD fallback = feature->feature.default_index;
  FreeModelRecord(&feature, -1);
  const SHORT country = CountryPaper();
  // Options are tried from 1 upward, and the first whose value equals the country's paper wins; if
  // none does, the feature's default option is taken whatever its value.
  for (WORD n = 1; n <= count; ++n) {
    if (MODELREC* paper = PaperOfOption(model, n, country)) return paper;
  }
  return PaperOfOption(model, fallback, 0);
}

WCHAR* ReadModelString(MODELDB* model, WORD id) {
  MODELREC* rec = ReadRecord(model, MODELREC_STRING, id, 0);
  if (rec == nullptr) return nullptr;
  WCHAR* text = rec->string.text;
  // The text is taken out of the record before the record is freed, so the caller owns it.
  rec->string.text = nullptr;
  FreeModelRecord(&rec, -1);
  return text;
}
