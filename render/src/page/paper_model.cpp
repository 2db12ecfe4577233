/*
 * Reads paper records from the model database through the kPaperRecords pseudo-item, either by
 * paper code or by 1-based option position. A record is kept only when the read succeeds and
 * returns a MODELREC_PAPER; any other result is freed and null is returned. The default paper
 * comes from the model default of the paper-size item, and strings come straight from the model
 * reader. Every function returns null for a null model.
 */
#include "page/paper_model.h"

#include "model/model_query.h"

namespace {

// The pseudo-item of the paper records (the record identifier is the paper
// code) and the paper-size item.
constexpr WORD kPaperRecords = 0x8001;
constexpr WORD kPaperItem = 8;

}  // namespace

MODELREC* ReadPaperRecord(MODELDB* model, WORD id) {
  if (model == nullptr) return nullptr;
  ITEMVALUE value = ItemWord(id);
  int type = 0;
  MODELREC* rec = nullptr;
  if (ReadModelRecordForItem(FALSE, &model->named, &model->linked, kPaperRecords, &value, &type,
                             &rec) != MODEL_OK ||
      rec == nullptr || rec->type != MODELREC_PAPER) {
    FreeModelRecord(&rec, -1);
    return nullptr;
  }
  return rec;
}

MODELREC* ReadPaperRecordAt(MODELDB* model, WORD n) {
  if (model == nullptr || n == 0) return nullptr;
  int type = 0;
  MODELREC* rec = nullptr;
  if (ReadItemOptionRecord(FALSE, &model->named, &model->linked, kPaperRecords, n, &type, &rec) !=
          MODEL_OK ||
      rec == nullptr || rec->type != MODELREC_PAPER) {
    FreeModelRecord(&rec, -1);
    return nullptr;
  }
  return rec;
}

MODELREC* ReadDefaultPaper(MODELDB* model) {
  if (model == nullptr) return nullptr;
  ITEMVALUE value{};
  WORD type = 0;
  int error = 0;
  if (!GetItemModelDefault(model, kPaperItem, &value, &type, &error)) return nullptr;
  MODELREC* paper = nullptr;
  BOOL found = ReadPaperRecordForValue(model, kPaperItem, &value, &paper, &error);
  // The default value is freed whether or not a paper record matched it.
  FreeItemModelDefault(value, type);
  return found ? paper : nullptr;
}

WCHAR* ReadModelString(MODELDB* model, WORD id) {
  if (model == nullptr) return nullptr;
  WCHAR* text = nullptr;
  if (GetModelStringById(&model->named, &model->linked, id, &text) != MODEL_OK) return nullptr;
  return text;
}
