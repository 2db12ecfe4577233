// The watermarks of a sheet: its state, the store of its printer's model,
// the active and custom watermarks of its working settings, and the page
// its preview shows.
#include <memory>
#include <new>

#include "controls/controls.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "sheets/sheet_session.h"
#include "ui_internal.h"
#include "watermarks/stamp_store.h"
#include "watermarks/stamps.h"

namespace {

constexpr ITEMID kOrientation = 7, kPaperSize = 8, kPrintQuality = 14, kCustomWidth = 1033, kCustomLength = 1038;
constexpr LONG kLandscape = 2;
constexpr LONG kMargin = 80;  // tenths of a millimetre the printer cannot print on each side

bool Store(HWND page, STAMPSTORE* store) {
  return OpenStampStore(PageModel(page), ResourceLibrary(), store);
}

BOOL ReadColumn(HWND page, StampColumn column, STAMPRECORD* record) {
  SHEETCONTEXT* c = PageContext(page);
  return c != nullptr && record != nullptr && ReadStampItems(column, c->pdm, c->ppd, record) ? TRUE : FALSE;
}

BOOL WriteColumn(HWND page, StampColumn column, const STAMPRECORD* record) {
  SHEETCONTEXT* c = PageContext(page);
  return c != nullptr && record != nullptr && WriteStampItems(column, c->pdm, c->ppd, *record) ? TRUE : FALSE;
}

}  // namespace

WATERMARKSTATE* SheetWatermarks(HWND page) {
  UISTATE* ui = PageUiState(page);
  if (ui == nullptr) return nullptr;
  if (ui->watermarks == nullptr) ui->watermarks = new (std::nothrow) WATERMARKSTATE();
  return ui->watermarks;
}

void FreeWatermarkState(WATERMARKSTATE* state) {
  if (state == nullptr) return;
  FreeStampList(state->stamps);
  delete state;
}

BOOL WriteDefaultStamps(HWND page) {
  STAMPSTORE store;
  return Store(page, &store) && WriteDefaultStampsTo(store);
}

STAMPLIST* LoadStampList(HWND page) {
  STAMPSTORE store;
  return Store(page, &store) ? LoadStampListFrom(store) : CreateStampList();
}

int SaveStampList(HWND page, const STAMPLIST* list) {
  STAMPSTORE store;
  return Store(page, &store) ? SaveStampListTo(store, list) : -1;
}

BOOL WriteStampNum(HWND page, DWORD count) {
  STAMPSTORE store;
  return Store(page, &store) && WriteStampCount(store, count);
}

BOOL GetActiveStamp(HWND page, STAMPRECORD* record) { return ReadColumn(page, StampColumn::Active, record); }
BOOL SetActiveStamp(HWND page, const STAMPRECORD* record) { return WriteColumn(page, StampColumn::Active, record); }
BOOL GetCustomStamp(HWND page, STAMPRECORD* record) { return ReadColumn(page, StampColumn::Custom, record); }
BOOL SetCustomStamp(HWND page, const STAMPRECORD* record) { return WriteColumn(page, StampColumn::Custom, record); }

BOOL GetDefaultStamp(HWND page, STAMPRECORD* record) {
  SHEETCONTEXT* c = PageContext(page);
  MODELDB* model = PageModel(page);
  if (c == nullptr || model == nullptr || record == nullptr) return FALSE;
  // The settings' defaults, taken on a copy of the working settings.
  auto scratch = std::make_unique<DRVDEVMODE>(*c->pdm);
  const STAMPITEMS& i = StampItems(StampColumn::Active);
  for (ITEMID item : {i.text, i.firstPageOnly, i.face, i.size, i.style, i.colour, i.angle, i.offsetX, i.offsetY,
                      i.fourCorners, i.transparent, i.frame, i.centred, i.colourChoice, i.customColour}) {
    // A setting without a default of its own is 0 (an empty text).
    if (item == i.text || item == i.face) {
      const ITEMVALUE empty = ItemText(u"");
      SetItemValueChecked(item, scratch.get(), c->ppd, -1, ITEMTYPE_WTEXT, &empty);
    } else {
      WriteNumber(item, scratch.get(), c->ppd, 0);
    }
    if (!ResetItemToDefault(model, scratch.get(), item, c->ppd)) return FALSE;
  }
  return ReadStampItems(StampColumn::Active, scratch.get(), c->ppd, record) ? TRUE : FALSE;
}

BOOL ApplyStampChoice(HWND page, const STAMPLIST* list, int choice) {
  STAMPRECORD record{};
  BOOL ok = FALSE;
  if (choice == 0) ok = GetDefaultStamp(page, &record);
  else if (choice == 1) ok = GetCustomStamp(page, &record);
  else if (const STAMPRECORD* entry = StampAt(list, choice - 2)) ok = (record = *entry, TRUE);
  if (!ok || !SetActiveStamp(page, &record)) return FALSE;
  return FitStampToModel(page) ? TRUE : FALSE;
}

bool FitStampToModel(HWND page) {
  SHEETCONTEXT* c = PageContext(page);
  MODELDB* model = PageModel(page);
  if (c == nullptr || model == nullptr) return false;
  const STAMPITEMS& i = StampItems(StampColumn::Active);
  // A colour the page's list does not offer is a colour of the user's own.
  if (!IsItemInChoices(model, i.colourChoice, c->pdm, c->ppd)) {
    const LONG colour = ReadNumber(i.colour, c->pdm, c->ppd);
    if (static_cast<DWORD>(colour) != STAMP_CUSTOM_COLOUR && !WriteNumber(i.customColour, c->pdm, c->ppd, colour))
      return false;
    if (!WriteNumber(i.colourChoice, c->pdm, c->ppd, static_cast<LONG>(STAMP_CUSTOM_COLOUR))) return false;
  }
  // Any other value the printer does not offer (a record of another
  // printer, or a damaged one) takes the setting's default.
  for (ITEMID item : {i.firstPageOnly, i.size, i.style, i.angle, i.offsetX, i.offsetY, i.fourCorners, i.transparent,
                      i.frame, i.centred})
    if (!IsItemInChoices(model, item, c->pdm, c->ppd) && !ResetItemToDefault(model, c->pdm, item, c->ppd))
      return false;
  return true;
}

PAGEGEOMETRY PreviewGeometry(HWND page) {
  PAGEGEOMETRY g{};
  SHEETCONTEXT* c = PageContext(page);
  if (c == nullptr) return g;
  const LONG paper = ReadNumber(kPaperSize, c->pdm, c->ppd);
  LONG width = 0, length = 0;
  if (paper >= 262 && paper <= 266) {
    width = ReadNumber(static_cast<ITEMID>(kCustomWidth + paper - 262), c->pdm, c->ppd);
    length = ReadNumber(static_cast<ITEMID>(kCustomLength + paper - 262), c->pdm, c->ppd);
  } else if (MODELDB* model = PageModel(page)) {
    const ITEMVALUE value = ItemShort(static_cast<SHORT>(paper));
    int error = 0;
    if (!GetPaperDimensions(model, kPaperSize, &value, &width, &length, nullptr, nullptr, &error)) width = length = 0;
  }
  const DWORD quality = static_cast<DWORD>(ReadNumber(kPrintQuality, c->pdm, c->ppd));
  const LONG xdpi = static_cast<SHORT>(HIWORD(quality)), ydpi = static_cast<SHORT>(LOWORD(quality));
  if (ReadNumber(kOrientation, c->pdm, c->ppd) == kLandscape) std::swap(width, length);
  // A resolution below 1 dot an inch gives no page to draw on.
  if (xdpi < 1 || ydpi < 1) return PAGEGEOMETRY{0, 0, xdpi, ydpi};
  g.width = (xdpi * width + 127) / 254 - (xdpi * kMargin + 127) / 254;
  g.height = (ydpi * length + 127) / 254 - (ydpi * kMargin + 127) / 254;
  g.xdpi = xdpi;
  g.ydpi = ydpi;
  return g;
}

RECT PreviewPageRect(const RECT& control, const PAGEGEOMETRY& g) {
  const LONG aw = control.right - control.left - 4, ah = control.bottom - control.top - 4;
  if (aw <= 0 || ah <= 0) return RECT{2, 2, 2, 2};
  // Without a page size the miniature is the whole area.
  if (g.width <= 0 || g.height <= 0) return RECT{2, 2, 2 + aw, 2 + ah};
  // A landscape page takes the area's width, a portrait one its height;
  // one that would then not fit takes the other (a landscape page in a
  // narrow control).
  auto byWidth = [&] { return static_cast<LONG>((static_cast<long long>(g.height) * aw + g.width / 2) / g.width); };
  auto byHeight = [&] { return static_cast<LONG>((static_cast<long long>(g.width) * ah + g.height / 2) / g.height); };
  bool wide = g.height < g.width;
  if (wide && byWidth() > ah) wide = false;
  else if (!wide && byHeight() > aw) wide = true;
  const LONG w = wide ? aw : byHeight();
  const LONG h = wide ? byWidth() : ah;
  const LONG left = 2 + (aw - w) / 2, top = 2 + (ah - h) / 2;
  return RECT{left, top, left + w, top + h};
}
