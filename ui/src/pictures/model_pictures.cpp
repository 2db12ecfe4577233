// The pictures of the printer model: the model's own bitmap, and the
// pictures of its picture section, each shown while its conditions on the
// settings hold (the printer with the options it has installed, a paper
// tray with the paper chosen...).
//
// The bitmaps come from the model files, which the driver does not make:
// every one passes CheckPackedDib before it is drawn.

#include "gdi/dc_draw.h"
#include "model/model_query.h"
#include "gdi/dc_bitmaps.h"
#include "pictures/pictures.h"

namespace {

constexpr int kFirstCapacity = 10, kGrowth = 5;

// The installed options: the only conditions the options page looks at.
bool IsOptionItem(ITEMID item) { return (item >= 769 && item <= 798) || item == 800 || item == 801 || item == 1029; }

bool Applies(int controlId, ITEMID item) { return controlId != kOptionPictures || IsOptionItem(item); }

// Whether the item's current value is the condition's: 32 bits for bools
// and 32-bit numbers, 16 for 16-bit numbers; other types never match.
WORD Holds(const MODELVALUE& c, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, bool* holds) {
  *holds = false;
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  if (GetItemValue(c.item, pdm, ppd, &type, &size, &value) != ITEM_OK) return PICTURE_NO_SETTING;
  if (c.data == nullptr) return PICTURE_DONE;
  switch (c.type) {
    case MODELVAL_BOOL:
    case MODELVAL_I32:
    case MODELVAL_U32: {
      if (c.size < 4) return PICTURE_DONE;
      const DWORD wanted = static_cast<DWORD>(c.data[0] | c.data[1] << 8 | c.data[2] << 16 |
                                              static_cast<DWORD>(c.data[3]) << 24);
      *holds = value.dw == wanted;
      return PICTURE_DONE;
    }
    case MODELVAL_I16:
    case MODELVAL_U16: {
      if (c.size < 2) return PICTURE_DONE;
      *holds = value.w == static_cast<WORD>(c.data[0] | c.data[1] << 8);
      return PICTURE_DONE;
    }
    default: return PICTURE_DONE;
  }
}

bool EndsGroup(const MODELVALUE& c) { return c.connective == 3 || c.connective == 4; }

}  // namespace

// The conditions read as groups: a connective of 3 or 4 ends a group, 2 is
// "or" with the next condition, anything else "and". A record is shown when
// a group holds: a failing condition skips the rest of its group, a
// holding "or" skips its alternatives.
WORD PictureRecordShown(const MODELREC* record, int controlId, const DRVDEVMODE* pdm, const PRINTERDATA* ppd,
                        bool* shown) {
  if (record == nullptr || shown == nullptr || record->type != MODELREC_PICTUREREF) return PICTURE_BAD_ARGUMENT;
  const MODELVALUELIST& list = record->picture_ref.conditions;
  *shown = true;
  if (list.count == 0 || list.values == nullptr) return PICTURE_DONE;
  const int n = list.count;
  bool held = false;
  int i = 0;
  while (i < n) {
    const MODELVALUE& c = list.values[i];
    held = false;
    if (Applies(controlId, c.item))
      if (WORD result = Holds(c, pdm, ppd, &held)) return result;
    if (!held) {
      int end = i;
      while (end < n && !EndsGroup(list.values[end])) ++end;
      i = end < n ? end + 1 : i + 1;
      continue;
    }
    if (EndsGroup(c)) return PICTURE_DONE;
    if (c.connective == 2) {
      int next = i + 1;
      while (next < n && list.values[next].connective == 2) ++next;
      if (next < n && EndsGroup(list.values[next])) return PICTURE_DONE;
      i = next + 1;
      continue;
    }
    ++i;
  }
  *shown = held;
  return PICTURE_DONE;
}

WORD BuildModelPictures(MODELDB* model, int controlId, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, HDC dc,
                        BITMAPLIST* out) {
  if (model == nullptr || pdm == nullptr || out == nullptr) return PICTURE_BAD_ARGUMENT;
  *out = nullptr;
  int capacity = kFirstCapacity;
  BITMAPLIST list = AllocBitmapList(capacity);
  if (list == nullptr) return PICTURE_NO_MEMORY;
  const WORD count = ReadModelSectionCount(&model->named, MODELREC_PICTUREREF);
  WORD result = PICTURE_DONE;
  for (WORD index = 1; index <= count && result == PICTURE_DONE; ++index) {
    MODELREC* record = nullptr;
    if (ReadModelRecordByIndex(TRUE, &model->named, &model->linked, MODELREC_PICTUREREF, index, &record) != MODEL_OK ||
        record == nullptr) {
      result = PICTURE_NO_RECORD;
      break;
    }
    bool shown = false;
    result = PictureRecordShown(record, controlId, pdm, ppd, &shown);
    if (result == PICTURE_DONE && shown) {
      LONG x = 0, y = 0;
      BYTE* bits = nullptr;
      DWORD size = 0;
      CHECKEDDIB dib;
      if (ReadModelPicture(&model->named, &model->linked, record, &x, &y, &bits, &size) != MODEL_OK) {
        result = PICTURE_NO_RECORD;
      } else if (CheckPackedDib(bits, size, &dib)) {
        HBITMAP bitmap = DeviceBitmapOf(dc, &dib);
        if (bitmap == nullptr) {
          result = PICTURE_GDI_FAILED;
        } else if (!AppendBitmap(&list, &capacity, kGrowth, bitmap, x, y)) {
          DeleteObject(bitmap);
          result = PICTURE_NO_MEMORY;
        }
      }
      FreeModelMemory(bits);
    }
    FreeModelRecord(&record, MODELREC_PICTUREREF);
  }
  if (result != PICTURE_DONE) {
    FreeBitmapList(list);
    return result;
  }
  *out = list;
  return PICTURE_DONE;
}

WORD BuildModelBitmap(MODELDB* model, HDC dc, BITMAPLIST* out) {
  if (model == nullptr || out == nullptr) return PICTURE_BAD_ARGUMENT;
  *out = nullptr;
  BYTE* bits = nullptr;
  DWORD size = 0;
  if (ReadModelBitmap(&model->named, &model->linked, &bits, &size) != MODEL_OK) return PICTURE_NO_RECORD;
  CHECKEDDIB dib;
  const bool whole = CheckPackedDib(bits, size, &dib);
  HBITMAP bitmap = whole ? DeviceBitmapOf(dc, &dib) : nullptr;
  FreeModelMemory(bits);
  if (!whole) return PICTURE_NO_RECORD;
  if (bitmap == nullptr) return PICTURE_GDI_FAILED;
  BITMAPLIST list = AllocBitmapList(1);
  if (list == nullptr) {
    DeleteObject(bitmap);
    return PICTURE_NO_MEMORY;
  }
  list[0] = BITMAPENTRY{bitmap, 0, 0};
  *out = list;
  return PICTURE_DONE;
}
