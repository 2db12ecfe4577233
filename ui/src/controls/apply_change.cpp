// The one way a user's choice reaches the working settings: the constraint
// resolution of the model's rules, then the fixed follow-up rules (the job
// type's dialog, the blank sides after a paper change, the custom colour of
// a watermark).

#include <algorithm>
#include <vector>

#include "commctrl/commdlg.h"
#include "constraints/constraint_engine.h"
#include "controls/controls.h"
#include "kernel/global_memory.h"
#include "model/model_query.h"
#include "sheets/sheet_session.h"

namespace {

constexpr ITEMID kPaperSize = 8, kOutputSize = 261, kPaperSource = 264, kSlipSheets = 273, kBlankSide = 397;
constexpr ITEMID kJobType = 413, kShiftFront = 269, kShiftBack = 270, kShiftUnit = 382;
constexpr ITEMID kShiftFrontMicrons = 398, kShiftBackMicrons = 399;
constexpr ITEMID kCustomWidth = 1033, kCustomLength = 1038;
constexpr ITEMID kWatermarkColourChoice = 400, kWatermarkColour = 369, kCustomColour = 370;
constexpr LONG kSameAsPaper = 267;
constexpr LONG kCustomColourChoice = -1;

// The value in the item's own type: numbers are converted, texts kept.
bool InItemType(ITEMID item, WORD type, const ITEMVALUE* value, WORD* itemType, ITEMVALUE* out) {
  const ITEMDEF* def = LookupItem(item);
  if (def == nullptr) return false;
  *itemType = def->type;
  *out = ITEMVALUE{};
  if (def->type == ITEMTYPE_WTEXT || type == ITEMTYPE_WTEXT) {
    if (def->type != type) return false;
    out->psz = value->psz;
    return true;
  }
  const LONG n = ReadValueAsInt(type, value);
  if (def->type == ITEMTYPE_I16 || def->type == ITEMTYPE_U16) out->w = static_cast<WORD>(n);
  else out->l = n;
  return true;
}

bool IsEnvelopeOrCustom(LONG paper) {
  return paper == 20 || paper == 27 || paper == 28 || paper == 37 || (paper >= 262 && paper <= 266) ||
         (paper >= 268 && paper <= 271);
}

bool IsManualFeed(LONG source) { return source == 4 || source == 260; }

// The written items of one change, in order, each once.
struct ChangedItems {
  std::vector<WORD> ids;
  void Add(WORD id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  WORD* HandOut() const {
    auto* out = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED, (ids.size() + 1) * sizeof(WORD)));
    if (out == nullptr) return nullptr;
    std::copy(ids.begin(), ids.end(), out);
    out[ids.size()] = 0;
    return out;
  }
};

enum class Trigger { None, Paper, Slip };

// The colour dialog over the page, starting at *colour; false when the user
// cancels it. The custom colours the user mixes are kept for the process,
// as the dialog keeps them between its openings.
bool PickColour(PAGECALL* call, DWORD* colour) {
  static COLORREF custom[16] = {};
  CHOOSECOLORW choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = call->window;
  choose.rgbResult = *colour;
  choose.lpCustColors = custom;
  choose.Flags = CC_RGBINIT;
  if (!ChooseColorW(&choose)) return false;
  *colour = choose.rgbResult;
  return true;
}

// The watermark's colour choice: a colour of the list becomes the colour; the
// custom entry asks for a colour (starting from the custom one), which then
// becomes both. Cancelled, the choice goes back to the colour as it was.
// 0: the walk goes on, 1: done, -1: a write failed.
int ApplyWatermarkColour(PAGECALL* call, DRVDEVMODE* pdm, PRINTERDATA* ppd, ChangedItems* changed) {
  const LONG choice = ReadNumber(kWatermarkColourChoice, pdm, ppd);
  auto set = [&](ITEMID item, LONG value) {
    if (!WriteNumber(item, pdm, ppd, value)) return false;
    changed->Add(item);
    return true;
  };
  if (choice != kCustomColourChoice) return set(kWatermarkColour, choice) ? 0 : -1;
  DWORD colour = static_cast<DWORD>(ReadNumber(kCustomColour, pdm, ppd));
  if (PickColour(call, &colour)) return set(kCustomColour, static_cast<LONG>(colour)) &&
                                               set(kWatermarkColour, static_cast<LONG>(colour))
                                           ? 1
                                           : -1;
  const LONG before = ReadNumber(kWatermarkColour, pdm, ppd);
  if (before != kCustomColourChoice && !set(kWatermarkColourChoice, before)) return -1;
  return 1;
}

// The blank-side rule after a change of the paper or the slip sheets.
bool ApplyBlankSide(HWND window, Trigger trigger, DRVDEVMODE* pdm, PRINTERDATA* ppd, ChangedItems* changed) {
  const bool slip = ReadNumber(kSlipSheets, pdm, ppd) != 0;
  auto set = [&](ITEMID item, LONG value) {
    if (!WriteNumber(item, pdm, ppd, value)) return false;
    changed->Add(item);
    return true;
  };
  if (trigger == Trigger::Slip) return !slip || set(kBlankSide, 1);
  if (slip) return set(kBlankSide, 1);
  switch (PaperFitClass(window, pdm, ppd)) {
    case 1: return set(kBlankSide, 1);
    case 2: return set(kBlankSide, 0);
    case 4: return set(kOutputSize, 9) && set(kBlankSide, 0);
    default: return true;
  }
}

}  // namespace

int PaperFitClass(HWND window, DRVDEVMODE* pdm, PRINTERDATA* ppd) {
  LONG paper = ReadNumber(kOutputSize, pdm, ppd);
  if (paper == kSameAsPaper) paper = ReadNumber(kPaperSize, pdm, ppd);
  if (paper == 20 || paper == 27 || paper == 28 || paper == 37 || (paper >= 268 && paper <= 271)) return 1;
  if (paper == 3 || paper == 5 || paper == 8 || paper == 12 || paper == 43 || paper == 260 || paper == 261 ||
      paper == 272)
    return 2;
  if (paper < 262 || paper > 266) return 3;
  const ITEMID k = static_cast<ITEMID>(paper - 262);
  const LONG w = ReadNumber(static_cast<ITEMID>(kCustomWidth + k), pdm, ppd);
  const LONG l = ReadNumber(static_cast<ITEMID>(kCustomLength + k), pdm, ppd);
  LONG a = 3302, b = 1448, c = 3302, d = 1448;
  if (MODELDB* model = PageModel(window)) {
    LONG dims[4] = {};
    int error = 0;
    const ITEMVALUE first = ItemShort(262);
    if (GetPaperDimensions(model, kPaperSize, &first, &dims[0], &dims[1], &dims[2], &dims[3], &error)) {
      a = dims[0];
      b = dims[1];
      c = dims[2];
      d = dims[3];
    }
  }
  if (b <= w && w > c) return 4;
  if (b <= w && b <= l && l <= c) return 3;
  if (a <= w && w <= c && b <= l && l <= d) return 2;
  return 4;
}

int ApplyChange(PAGECALL* call, ITEMBINDING* binding, WORD type, const ITEMVALUE* value, WORD** changedOut) {
  *changedOut = nullptr;
  SHEETCONTEXT* c = PageContext(call->window);
  MODELDB* model = PageModel(call->window);
  if (c == nullptr || model == nullptr || binding == nullptr || value == nullptr || binding->item == ITEM_NONE)
    return CHANGE_FAILED;
  const ITEMID item = binding->item;
  WORD itemType = 0;
  ITEMVALUE v{};
  if (!InItemType(item, type, value, &itemType, &v)) return CHANGE_FAILED;
  WORD storedType = 0;
  LONG size = 0;
  ITEMVALUE stored{};
  if (GetItemValue(item, c->pdm, c->ppd, &storedType, &size, &stored) != ITEM_OK) return CHANGE_FAILED;
  const bool same = CompareItemValues(itemType, &stored, &v) == COMPARE_EQUAL;

  // A job type with its own settings asks for them first; cancelling that
  // dialog keeps the job type.
  if (item == kJobType && !same) {
    static const SUBDIALOGDESC kJobDialogs[] = {
        {12360, JobOptionDlgProc, 20, -1}, {12380, JobOption2DlgProc, 21, -1}, {12400, JobOption3DlgProc, 22, -1}};
    const LONG job = ReadValueAsInt(itemType, &v);
    if (job >= 2 && job <= 4) {
      BUTTONPARAMS open{BUTTON_SUBDIALOG, &kJobDialogs[job - 2], 1};
      if (OpenDialogFor(call, &open) == IDCANCEL) return CHANGE_SAME;
    }
  }
  // A shift length counts as changed even when equal: it is typed in the
  // unit shown, while the setting keeps tenths of a millimetre.
  if (same && item != kShiftFront && item != kShiftBack) return CHANGE_SAME;

  OPTIONLIST* list = binding->list;
  const WORD kind = GetOptionListKind(list);
  if (list == nullptr || kind == 0) return CHANGE_FAILED;
  CONSTRAINTRESULT* verdict = nullptr;
  if (kind == LISTKIND_RANGE || kind == LISTKIND_TEXT) {
    verdict = static_cast<CONSTRAINTRESULT*>(list->constraint);
    if (verdict == nullptr && RecheckPage(call)) verdict = static_cast<CONSTRAINTRESULT*>(list->constraint);
  } else {
    const int n = FindOptionIndex(list, &v, itemType, GetOptionCount(list));
    if (n < 0) return CHANGE_FAILED;
    verdict = static_cast<CONSTRAINTRESULT*>(GetOptionConstraintState(list, static_cast<WORD>(n)));
    if (verdict == nullptr && RecheckPage(call))
      verdict = static_cast<CONSTRAINTRESULT*>(GetOptionConstraintState(list, static_cast<WORD>(n)));
    if (verdict != nullptr && CheckItemChange(PHASE_INTERACTIVE, model, c->pdm, c->ppd, nullptr, item, itemType, &v,
                                              verdict, nullptr) != CHECK_DONE)
      return CHANGE_FAILED;
  }
  if (verdict == nullptr) return CHANGE_FAILED;
  WORD* written = nullptr;
  const int r = ApplyItemChange(call->window, model, c->pdm, c->ppd, item, itemType, &v, &written, verdict);
  if (r != APPLY_CHANGED) {
    FreeItemIdList(written);
    return r == APPLY_FAILED ? CHANGE_FAILED : CHANGE_REFUSED;
  }
  ChangedItems changed;
  for (const WORD* p = written; p != nullptr && *p != 0; ++p) changed.Add(*p);
  FreeItemIdList(written);

  bool ok = true;
  // The shift lengths are kept in micrometres as well; the setting itself
  // holds tenths of a millimetre whatever the unit shown.
  if (item == kShiftFront || item == kShiftBack) {
    const bool inches = ReadNumber(kShiftUnit, c->pdm, c->ppd) == 1;
    const LONG shown = ReadValueAsInt(itemType, &v);
    const LONG microns = shown * (inches ? 254 : 100);
    const ITEMID fine = item == kShiftFront ? kShiftFrontMicrons : kShiftBackMicrons;
    ok = WriteNumber(fine, c->pdm, c->ppd, microns) && WriteNumber(item, c->pdm, c->ppd, microns / 100);
    changed.Add(fine);
  }

  // The first written item that meets its condition triggers the
  // follow-up and ends the walk.
  Trigger trigger = Trigger::None;
  const std::vector<WORD> walk = changed.ids;
  for (WORD id : walk) {
    const LONG source = ReadNumber(kPaperSource, c->pdm, c->ppd);
    const LONG output = ReadNumber(kOutputSize, c->pdm, c->ppd);
    if (id == kPaperSource && IsManualFeed(source)) trigger = Trigger::Paper;
    if (id == kOutputSize && (IsManualFeed(source) || IsEnvelopeOrCustom(output))) trigger = Trigger::Paper;
    if (id == kPaperSize && output == kSameAsPaper &&
        (IsManualFeed(source) || IsEnvelopeOrCustom(ReadNumber(kPaperSize, c->pdm, c->ppd))))
      trigger = Trigger::Paper;
    if (id == kSlipSheets) trigger = Trigger::Slip;
    if (trigger != Trigger::None) break;
    if (id == kWatermarkColourChoice) {
      const int colour = ApplyWatermarkColour(call, c->pdm, c->ppd, &changed);
      if (colour < 0) ok = false;
      if (colour != 0) break;
    }
  }
  if (ok && trigger != Trigger::None) ok = ApplyBlankSide(call->window, trigger, c->pdm, c->ppd, &changed);
  // A follow-up that cannot be written fails the change: what the page shows
  // is refreshed from the settings all the same.
  *changedOut = changed.HandOut();
  if (*changedOut == nullptr) return CHANGE_FAILED;
  if (!ok) {
    FreeItemIdList(*changedOut);
    *changedOut = nullptr;
    return CHANGE_FAILED;
  }
  return CHANGE_DONE;
}
