// MODELREC memory: every text, list and value a record owns is its own
// allocation, freed by type with the record.
#include "model/modeldb.h"
#include "modeldb_memory.h"

namespace {
// Frees only the value's data block; the MODELVALUE itself lives inside a record or a value list
// and goes with it.
void FreeValue(MODELVALUE& v) { modeldb::Free(v.data); }

// Frees each value's data, then the array. A null array frees nothing per value, whatever its
// count says.
void FreeValues(MODELVALUELIST& list) {
  for (WORD i = 0; list.values && i < list.count; ++i) FreeValue(list.values[i]);
  modeldb::Free(list.values);
}

// Frees each text and then the array of pointers, with the same null-array rule as FreeValues.
void FreeTexts(MODELTEXTLIST& list) {
  for (WORD i = 0; list.texts && i < list.count; ++i) modeldb::Free(list.texts[i]);
  modeldb::Free(list.texts);
}

// Picks the union member by type and frees every allocation that member owns. Types with no case
// fall to the default and free nothing.
void FreeOwned(MODELREC& rec, int type) {
  switch (type) {
    case MODELREC_HEADER:
      modeldb::Free(rec.header.title);
      modeldb::Free(rec.header.model_name);
      modeldb::Free(rec.header.linked_name);
      break;
    case MODELREC_BITFEATURE:
    case MODELREC_FEATURE:
      modeldb::Free(rec.feature.text);
      modeldb::Free(rec.feature.options.ids);
      modeldb::Free(rec.feature.constraints.ids);
      modeldb::Free(rec.feature.main_constraints.ids);
      break;
    case MODELREC_TRAY:
    case MODELREC_BIN:
      modeldb::Free(rec.range.text);
      modeldb::Free(rec.range.papers.ids);
      break;
    case MODELREC_CONSTRAINT:
    case MODELREC_MAINCONSTRAINT:
      // The main value's data is freed on its own, apart from the condition and assignment lists.
      FreeValue(rec.constraint.main);
      modeldb::Free(rec.constraint.text);
      FreeValues(rec.constraint.conditions);
      FreeValues(rec.constraint.assignments);
      break;
    case MODELREC_PICTUREREF: FreeValues(rec.picture_ref.conditions); break;
    case MODELREC_PAPER: modeldb::Free(rec.paper.text); break;
    case MODELREC_STRINGLIST:
      modeldb::Free(rec.string_list.text);
      modeldb::Free(rec.string_list.text2);
      FreeTexts(rec.string_list.first);
      FreeTexts(rec.string_list.second);
      modeldb::Free(rec.string_list.blob.data);
      modeldb::Free(rec.string_list.data.data);
      break;
    case MODELREC_PICTURE: modeldb::Free(rec.picture.bits.data); break;
    case MODELREC_BITOPTION:
    case MODELREC_OPTION:
      modeldb::Free(rec.option.text);
      modeldb::Free(rec.option.constraints.ids);
      modeldb::Free(rec.option.main_constraints.ids);
      FreeValue(rec.option.value);
      break;
    case MODELREC_TEXTPAIR:
      FreeValues(rec.text_pair.conditions);
      modeldb::Free(rec.text_pair.text);
      modeldb::Free(rec.text_pair.text2);
      break;
    case MODELREC_FLAGBLOB:
      FreeValues(rec.flag_blob.conditions);
      modeldb::Free(rec.flag_blob.data.data);
      break;
    case MODELREC_BLOB: modeldb::Free(rec.blob.data.data); break;
    case MODELREC_STRING: modeldb::Free(rec.string.text); break;
    default: break;  // types 2 and 17 own nothing
  }
}
}  // namespace

// Any type outside MODELREC_HEADER..MODELREC_STRING gets null. Alloc is declared to return a
// zeroed block, so pointers and counts start null and zero, and FreeOwned can free a record that
// was filled only in part.
MODELREC* AllocModelRecord(int type) {
  if (type < MODELREC_HEADER || type > MODELREC_STRING) return nullptr;
  auto* rec = static_cast<MODELREC*>(modeldb::Alloc(sizeof(MODELREC)));
  if (rec) rec->type = static_cast<WORD>(type);
  return rec;
}

// Takes the caller's pointer by address so it can clear it. A null pointer or an already cleared
// record does nothing, so a second call is harmless.
void FreeModelRecord(MODELREC** record, int /*type*/) {
  if (record == nullptr || *record == nullptr) return;
  // What a record owns follows from the type it was made with: freeing it as
  // another type would free fields it never set.
  FreeOwned(**record, (*record)->type);
  // The record is freed only after FreeOwned, which reads its fields.
  modeldb::Free(*record);
  *record = nullptr;
}

// Blocks handed out by the reader go back through the same allocator.
void FreeModelMemory(void* block) { modeldb::Free(block); }
