// The page-layout picture: the printed result of the layout settings (pages
// a sheet and their order, columns by rows, repeat, poster, booklet,
// orientation, two-sided printing, stapling, slip sheets, covers, the
// output bin, colour and the watermark) as a stack of small bitmaps.
//
// The settings are reduced to four key bytes (each starts with whether the
// sheet is drawn turned, then adds what its layers tell apart); each of the
// fifteen layers takes one record of a part table by its key, or a record
// composed from the settings; the records' parts are drawn in a fixed
// order of 22 steps.

#include "gdi/dc_bitmaps.h"
#include "pictures/layout_picture.h"

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "model/option_lists.h"
#include "user/resources.h"

namespace {

// The layers.
enum Layer {
  kBase = 0, kCoverLayer = 1, kDuplexLayer = 2, kColourLayer = 3, kSlipLayer = 4, kSheetLayer = 5, kDivisionLayer = 6,
  kOrderLayer = 7, kPagesLayer = 8, kBlankPagesLayer = 9, kCountedPagesLayer = 10, kPosterSlipLayer = 11,
  kPosterLayer = 12, kWatermarkLayer = 13, kStapleLayer = 14,
};

constexpr ITEMID kWatermarkText = 358;

// An item's value as the picture takes it: its default while the sheet's
// list of the item has a list-level value of type 1.
bool ReadItem(ITEMID item, LONG fallback, const DRVDEVMODE* pdm, LONG* out) {
  WORD type = 0;
  const void* value = nullptr;
  OPTIONLIST* list = PeekItemOptionList(item);
  if (list != nullptr && GetListDefaultValue(list, &type, &value) && type == 1) {
    *out = fallback;
    return true;
  }
  bool ok = true;
  *out = ReadNumber(item, pdm, nullptr, &ok);
  return ok;
}

bool ReadDirect(ITEMID item, const DRVDEVMODE* pdm, LONG* out) {
  bool ok = true;
  *out = ReadNumber(item, pdm, nullptr, &ok);
  return ok;
}

bool TurnsPortraitPages(LONG nup) { return nup == 1 || nup == 2 || (nup >= 7 && nup <= 10) || (nup >= 15 && nup <= 18); }

void Add(LAYOUTPLAN* plan, int step, int layer, const PICTUREPARTSIDE& side, int offset) {
  if (side.id == 0) return;
  PLANNEDPART p{};
  p.step = step;
  p.layer = layer;
  p.id = side.id;
  p.x = static_cast<LONG>(side.placement & 0xFF) - 13 + offset;
  p.y = static_cast<LONG>((side.placement >> 8) & 0xFF) - 13 + offset;
  p.sourceX = static_cast<LONG>(side.placement >> 16);
  p.sourceY = static_cast<LONG>(side.source & 0xFFFF);
  p.sourceWidth = static_cast<LONG>(side.source >> 16);
  p.sourceHeight = static_cast<LONG>(side.height & 0xFFFF);
  plan->parts.push_back(p);
}

// A copy of the bitmap's source rectangle, in place of the bitmap.
HBITMAP CropPartBitmap(HWND page, HBITMAP whole, const PLANNEDPART& p) {
  HDC reference = GetDC(page);
  HDC from = CreateCompatibleDC(reference), to = CreateCompatibleDC(reference);
  HBITMAP cut = reference != nullptr ? CreateCompatibleBitmap(reference, p.sourceWidth, p.sourceHeight) : nullptr;
  HGDIOBJ oldFrom = from != nullptr ? SelectObject(from, whole) : nullptr;
  HGDIOBJ oldTo = to != nullptr && cut != nullptr ? SelectObject(to, cut) : nullptr;
  const bool ok = oldFrom != nullptr && oldTo != nullptr &&
                  BitBlt(to, 0, 0, p.sourceWidth, p.sourceHeight, from, p.sourceX, p.sourceY, SRCCOPY);
  if (oldTo != nullptr) SelectObject(to, oldTo);
  if (oldFrom != nullptr) SelectObject(from, oldFrom);
  if (to != nullptr) DeleteDC(to);
  if (from != nullptr) DeleteDC(from);
  if (reference != nullptr) ReleaseDC(page, reference);
  DeleteObject(whole);
  if (!ok && cut != nullptr) {
    DeleteObject(cut);
    cut = nullptr;
  }
  return cut;
}

// One entry of the list: the part's bitmap, cut when it names a source
// rectangle, at its place.
WORD AddPictureBitmap(HMODULE module, HWND page, const PLANNEDPART& p, BITMAPLIST list, int at) {
  HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCEW(static_cast<WORD>(p.id)));
  if (bitmap == nullptr) return PICTURE_NO_RESOURCE;
  if (p.sourceWidth != 0 && p.sourceHeight != 0) {
    bitmap = CropPartBitmap(page, bitmap, p);
    if (bitmap == nullptr) return PICTURE_GDI_FAILED;
  }
  list[at] = BITMAPENTRY{bitmap, p.x, p.y};
  return PICTURE_DONE;
}

}  // namespace

const LAYOUTSTEP kLayoutStepOrder[kLayoutSteps] = {
    {kBase, false, 5},          {kCoverLayer, false, 5},      {kSlipLayer, false, 5},
    {kSheetLayer, false, 5},    {kDivisionLayer, false, 5},   {kOrderLayer, false, 0},
    {kPagesLayer, false, 5},    {kBlankPagesLayer, false, 0}, {kCountedPagesLayer, false, 0},
    {kSlipLayer, true, 0},      {kSheetLayer, true, 0},       {kDivisionLayer, true, 0},
    {kOrderLayer, true, 0},     {kPagesLayer, true, 0},       {kBlankPagesLayer, true, 0},
    {kCountedPagesLayer, true, 0}, {kPosterSlipLayer, true, 0}, {kPosterLayer, false, 0},
    {kDuplexLayer, false, 0},   {kColourLayer, false, 0},     {kWatermarkLayer, false, 0},
    {kStapleLayer, false, 0},
};

WORD ReadLayoutSettings(const DRVDEVMODE* pdm, LAYOUTSETTINGS* s) {
  if (pdm == nullptr || s == nullptr) return PICTURE_BAD_ARGUMENT;
  *s = LAYOUTSETTINGS{};
  struct Input {
    ITEMID item;
    LONG fallback;
    LONG* out;
  } inputs[] = {
      {407, 0, &s->staple},         {335, 0, &s->duplexSide},    {7, 1, &s->orientation},
      {267, 0, &s->paperType},      {260, 0, &s->turnLandscape}, {263, 0, &s->nup},
      {341, 0, &s->layout},         {352, 0, &s->repeat},        {366, 0, &s->watermark},
      {265, 1, &s->outputBin},      {342, 1, &s->columns},       {343, 1, &s->rows},
      {344, 1, &s->pageOrder},      {345, 1, &s->sheetOrientation}, {416, 0, &s->posterSize},
      {417, 0, &s->cropMarks},      {418, 0, &s->bookletBinding}, {419, 0, &s->sections},
      {273, 0, &s->slipSheets},     {396, 0, &s->slipKind},
  };
  for (const Input& in : inputs)
    if (!ReadItem(in.item, in.fallback, pdm, in.out)) return PICTURE_NO_SETTING;
  // The booklet's section size and gutter are read with the others; the
  // picture shows no more of them than the booklet and its cover.
  for (ITEMID item = 420; item <= 423; ++item) {
    LONG unused = 0;
    if (!ReadItem(item, 0, pdm, &unused)) return PICTURE_NO_SETTING;
  }
  s->duplex = pdm->dm.dmDuplex;
  if (!ReadDirect(275, pdm, &s->colourMode) || !ReadDirect(334, pdm, &s->collate) ||
      !ReadDirect(264, pdm, &s->paperSource))
    return PICTURE_NO_SETTING;
  if (s->nup == 0) s->duplexSide = 0;
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE text{};
  if (GetItemValue(kWatermarkText, pdm, nullptr, &type, &size, &text) != ITEM_OK || type != ITEMTYPE_WTEXT)
    return PICTURE_NO_SETTING;
  s->watermarkText = text.psz != nullptr && text.psz[0] != 0;
  return PICTURE_DONE;
}

WORD PlanLayoutPicture(const LAYOUTSETTINGS& s, LAYOUTPLAN* plan) {
  if (plan == nullptr) return PICTURE_BAD_ARGUMENT;
  *plan = LAYOUTPLAN{};
  if (s.duplex < 1 || s.duplex > 3 || s.duplexSide < 0 || s.duplexSide > 2) return PICTURE_BAD_ARGUMENT;
  const bool grid = s.layout == 1;
  if (!grid && s.orientation != 1 && s.orientation != 2) return PICTURE_BAD_ARGUMENT;
  // Columns and rows index the grid pictures: a count outside them (an
  // application's DEVMODE may carry any) has no picture.
  if (grid && (s.columns < 1 || s.columns > kMostGridCells || s.rows < 1 || s.rows > kMostGridCells))
    return PICTURE_BAD_ARGUMENT;

  // The sheet is turned for the columns-by-rows layout on a landscape sheet,
  // and otherwise when the pages a sheet lie across it: portrait pages two,
  // eight or 32 a sheet, landscape pages one, four or sixteen.
  const bool turned = grid ? s.sheetOrientation != 1
                           : (s.orientation == 1) == TurnsPortraitPages(s.nup);
  BYTE keys[4];
  for (BYTE& k : keys) k = turned ? 1 : 0;
  if (s.duplex == 2) keys[0] |= 2;
  if (s.duplex == 3) keys[0] |= 4;
  if (s.turnLandscape != 0) keys[1] |= 2, keys[2] |= 2;
  if (s.duplexSide == 1) keys[2] |= 4;
  if (s.duplexSide == 2) keys[2] |= 8;
  for (int i = 0; i < 4; ++i) plan->keys[i] = keys[i];
  plan->turned = turned;

  const bool transparency = s.paperType == 3 && s.paperSource == 4;
  const bool slips = s.slipSheets != 0;
  const bool oneByOne = s.columns == 1 && s.rows == 1;
  const bool gridPictures = s.nup == 0 && grid && !oneByOne;
  PICTUREPART chosen[kLayoutLayers] = {};
  bool present[kLayoutLayers] = {};
  auto take = [&](int layer, const PICTUREPART* table, BYTE key) {
    const PICTUREPART* found = table != nullptr ? FindPart(table, key) : nullptr;
    if (found == nullptr) return;
    chosen[layer] = *found;
    present[layer] = true;
  };
  auto compose = [&](int layer, bool made) { present[layer] = made; };

  if (s.collate != 0) {
    if (s.layout == 3) take(kBase, PosterBaseTable(s.posterSize, transparency, slips), keys[3]);
    else if (s.layout == 4) take(kBase, BookletBaseTable(), keys[3]);
    else take(kBase, BaseTable(s.outputBin, transparency, slips, s.slipKind, s.turnLandscape != 0), keys[3]);
  }
  if (s.layout == 4) take(kCoverLayer, BookletCoverTable(s.sections), keys[3]);
  if (s.duplex != 1 && s.layout != 4) take(kDuplexLayer, DuplexTable(s.staple), keys[0]);
  if ((s.colourMode == 0 || s.colourMode == 2) && s.layout != 3)
    take(kColourLayer, ColourMarkTable(s.layout == 4), keys[3]);
  if (slips) take(s.layout == 3 ? kPosterSlipLayer : kSlipLayer, SlipSheetTable(s.slipKind), keys[1]);
  if (s.layout != 3 && s.layout != 4) take(kSheetLayer, SheetTable(transparency), keys[3]);
  if (gridPictures) compose(kDivisionLayer, PickFlagPart(s, &chosen[kDivisionLayer]));
  else take(kDivisionLayer, DivisionTable(s.nup), keys[3]);
  if (s.nup == 0) {
    if (gridPictures) compose(kBlankPagesLayer, BuildGridPagesPart(s, 1, &chosen[kBlankPagesLayer]));
    else if (s.layout == 2) take(kPagesLayer, RepeatTable(s.repeat), keys[2]);
    else if (s.layout == 4) take(kPagesLayer, BookletPagesTable(s.bookletBinding), keys[1]);
    else take(kPagesLayer, SinglePageTable(), keys[2]);
  } else if (s.nup <= 10) {
    take(kPagesLayer, NupPagesTable(s.nup), keys[2]);
  } else if (s.nup <= 18) {
    compose(kBlankPagesLayer, BuildNupPagesPart(s, keys[3], 1, &chosen[kBlankPagesLayer]));
  }
  if (s.layout != 3) {
    if (s.nup >= 11 && s.nup <= 14) compose(kCountedPagesLayer, BuildNupPagesPart(s, keys[3], 16, &chosen[kCountedPagesLayer]));
    else if (s.nup >= 15 && s.nup <= 18)
      compose(kCountedPagesLayer, BuildNupPagesPart(s, keys[3], 32, &chosen[kCountedPagesLayer]));
    else if (gridPictures)
      compose(kCountedPagesLayer, BuildGridPagesPart(s, s.columns * s.rows, &chosen[kCountedPagesLayer]));
  }
  if (grid && !oneByOne) compose(kOrderLayer, BuildGridOrderPart(s, &chosen[kOrderLayer]));
  else if (s.layout != 2 && s.nup >= 11 && s.nup <= 18) compose(kOrderLayer, BuildNupOrderPart(s, keys[3], &chosen[kOrderLayer]));
  if (s.layout == 3) take(kPosterLayer, PosterTileTable(s.posterSize, transparency, s.cropMarks), keys[1]);
  if (s.watermark != 0 && s.watermarkText) take(kWatermarkLayer, WatermarkTable(s.layout == 4), keys[3]);
  take(kStapleLayer, StapleTable(s.staple), keys[3]);

  for (int step = 0; step < kLayoutSteps; ++step) {
    const LAYOUTSTEP& at = kLayoutStepOrder[step];
    if (present[at.layer]) Add(plan, step + 1, at.layer, at.partB ? chosen[at.layer].b : chosen[at.layer].a, at.offset);
  }
  return PICTURE_DONE;
}

WORD BuildLayoutPicture(HMODULE module, HWND page, int controlId, const DRVDEVMODE* pdm, BITMAPLIST* out) {
  if (out == nullptr) return PICTURE_BAD_ARGUMENT;
  *out = nullptr;
  if (module == nullptr || pdm == nullptr || controlId == 0) return PICTURE_BAD_ARGUMENT;
  LAYOUTSETTINGS settings;
  if (WORD result = ReadLayoutSettings(pdm, &settings)) return result;
  LAYOUTPLAN plan;
  if (WORD result = PlanLayoutPicture(settings, &plan)) return result;
  BITMAPLIST list = AllocBitmapList(static_cast<int>(plan.parts.size()));
  if (list == nullptr) return PICTURE_NO_MEMORY;
  for (size_t i = 0; i < plan.parts.size(); ++i) {
    if (WORD result = AddPictureBitmap(module, page, plan.parts[i], list, static_cast<int>(i))) {
      FreeBitmapList(list);
      return result;
    }
  }
  *out = list;
  return PICTURE_DONE;
}
