// The document's paper and the output sheet, from the merged settings, the
// spooler's forms and the model's paper records.
#include <cstring>

#include "model/item_ids.h"
#include "model/custom_forms.h"
#include "model/model_query.h"
#include "page/paper_model.h"
#include "render/pdev.h"
#include "render/units.h"

namespace {

constexpr WORD kSourceFromDevmode = 258;
constexpr DWORD kWidePaper = 3048;      // 0.1 mm: papers wider than 12 inches
constexpr DWORD kWideMargin = 50;       // 0.1 mm
constexpr DWORD kSizeTolerance = 10;    // 0.1 mm
constexpr DWORD kMaxPagePixels = 65535;

struct Paper01 {  // a paper in 0.1 mm
  DWORD width;
  DWORD length;
};

Paper01 RecordSize(const MODELREC* rec) {
  const MODELPAIR* size = GetPaperRecordSize(rec);
  return size ? Paper01{size->a, size->b} : Paper01{0, 0};
}

void SetName(PAPERINFO* paper, LPCWSTR name, int maxChars) {
  int i = 0;
  for (; name && name[i] && i < maxChars && i < PAPER_NAME_CHARS - 1; ++i) paper->wszFormName[i] = name[i];
  paper->wszFormName[i] = 0;
}

bool SameName(LPCWSTR a, LPCWSTR b) {
  if (a == nullptr || b == nullptr) return false;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Sets size and imageable area from margins in 0.1 mm. Margins that leave
// no imageable area are refused: they would wrap into a huge surface.
bool SetArea(PAPERINFO* paper, Paper01 size, DWORD left, DWORD top, DWORD rightMargin,
             DWORD bottomMargin) {
  if (size.width == 0 || size.length == 0 || left + rightMargin >= size.width ||
      top + bottomMargin >= size.length) {
    return false;
  }
  paper->ulWidth = TenthsMmToUnits(size.width);
  paper->ulLength = TenthsMmToUnits(size.length);
  paper->ulLeft = TenthsMmToUnits(left);
  paper->ulTop = TenthsMmToUnits(top);
  paper->ulRight = paper->ulWidth - TenthsMmToUnits(rightMargin);
  paper->ulBottom = paper->ulLength - TenthsMmToUnits(bottomMargin);
  return paper->ulLeft < paper->ulRight && paper->ulTop < paper->ulBottom;
}

// The margins of a record's pairs, optionally with the wide-paper rule.
bool RecordMargins(PAPERINFO* paper, const MODELREC* rec, Paper01 size, bool wideRule) {
  const MODELPAIR* margins = rec ? GetPaperRecordMargins(rec) : nullptr;
  if (margins == nullptr) return false;
  DWORD left = margins[0].a;
  DWORD top = margins[0].b;
  DWORD right = margins[1].a;
  DWORD bottom = margins[1].b;
  if (wideRule && size.width > kWidePaper) left = right = kWideMargin;
  return SetArea(paper, size, left, top, right, bottom);
}

bool FormRectByName(PDEV* pdev, LPCWSTR name, FORMRECT* rect, int* status) {
  *status = GetSpoolerFormRect(pdev->hPrinter, name, 0, rect, PdevModel(pdev));
  return *status == FORMRECT_FOUND;
}

bool FillFromForm(PAPERINFO* paper, const FORMRECT& form, LPCWSTR name,
                  const MODELREC* marginRecord) {
  SetName(paper, name, PAPER_NAME_CHARS - 1);
  return MarginsFromRecord(paper, marginRecord, form.width, form.length) != FALSE;
}

// Fills a paper from a record that is then let go again.
bool FillAndRelease(MODELREC* rec, PAPERINFO* paper) {
  bool ok = FillPaperFromRecord(rec, paper) != FALSE;
  paper->pPaperRecord = nullptr;
  FreeModelRecord(&rec, -1);
  return ok;
}

// Whether a custom size with these margins can be a document page: some
// imageable area, and at most 65535 device pixels a side, the most the
// stream's image sizes carry (a picture across the page must fit them).
bool CanBeAPage(PDEV* pdev, Paper01 size, const PAPERMARGINS& m) {
  const DWORD r = PdevGetItemValue(pdev, kItemResolution);
  return size.width > m.left + m.right && size.length > m.top + m.bottom &&
         UnitsToPixels(TenthsMmToUnits(size.width), r) <= kMaxPagePixels &&
         UnitsToPixels(TenthsMmToUnits(size.length), r) <= kMaxPagePixels;
}

// A document that cannot be a page of its own size prints on A4, and is
// drawn on an A4 page.
bool OnA4(PDEV* pdev, PAPERINFO* paper) {
  if (MODELREC* a4 = ReadPaperRecord(PdevModel(pdev), PAPER_A4)) return FillAndRelease(a4, paper);
  return DefaultModelPaper(pdev, paper) != FALSE;
}

// Margins from the record named like the paper, else, for a form of a size
// the model has no paper for, from custom size 1 (or A4 outside its range).
bool FormMargins(PDEV* pdev, PAPERINFO* paper, const FORMRECT& form, LPCWSTR name) {
  MODELREC* rec = nullptr;
  if (FindPaperRecordByName(PdevModel(pdev), name, &rec) != 0) {
    if (IsOutsideCustomRange(PdevModel(pdev), LONG(form.width), LONG(form.length))) return OnA4(pdev, paper);
    rec = ReadPaperRecord(PdevModel(pdev), PAPER_CUSTOM_FIRST);
  }
  bool ok = rec && FillFromForm(paper, form, name, rec);
  FreeModelRecord(&rec, -1);
  return ok;
}

}  // namespace

void ReleasePaperRecord(PAPERINFO* paper) {
  if (paper->pPaperRecord) FreeModelRecord(&paper->pPaperRecord, -1);
  paper->pPaperRecord = nullptr;
}

bool IsPaperRange(const MODELREC* rec) {
  // A range record's second pair is the largest size; a paper whose second
  // pair is smaller describes its printable size, and is one fixed size.
  const MODELPAIR low = *GetPaperRecordSize(rec);
  const MODELPAIR high = *GetPaperRecordImageable(rec);
  return (low.a != high.a || low.b != high.b) && high.a >= low.a && high.b >= low.b;
}

bool FitsPaperRange(const MODELREC* rec, DWORD width, DWORD length) {
  const MODELPAIR low = *GetPaperRecordSize(rec);
  const MODELPAIR high = *GetPaperRecordImageable(rec);
  return width >= low.a && length >= low.b && width <= high.a && length <= high.b;
}

bool IsOutsideCustomRange(MODELDB* model, LONG width, LONG length) {
  MODELREC* custom = ReadPaperRecord(model, PAPER_CUSTOM_FIRST);
  if (custom == nullptr) return false;
  const bool inside = width > 0 && length > 0 && FitsPaperRange(custom, DWORD(width), DWORD(length));
  FreeModelRecord(&custom, MODELREC_PAPER);
  return !inside;
}

BOOL MarginsFromRecord(PAPERINFO* paper, const MODELREC* record, DWORD width, DWORD length) {
  return RecordMargins(paper, record, {width, length}, true) ? TRUE : FALSE;
}

BOOL CustomRecordMargins(PAPERMARGINS* margins, PDEV* pdev) {
  MODELREC* rec = ReadPaperRecord(PdevModel(pdev), PAPER_CUSTOM_FIRST);
  if (rec == nullptr) return FALSE;
  const MODELPAIR* pairs = GetPaperRecordMargins(rec);
  *margins = {pairs[0].a, pairs[0].b, pairs[1].a, pairs[1].b};
  FreeModelRecord(&rec, -1);
  return TRUE;
}

BOOL FillPaperFromRecord(const MODELREC* record, PAPERINFO* paper) {
  if (record == nullptr || record->type != MODELREC_PAPER) return FALSE;
  SetName(paper, GetModelRecordText(record), 32);
  paper->bRotated = 0;
  if (!RecordMargins(paper, record, RecordSize(record), true)) return FALSE;
  paper->pPaperRecord = const_cast<MODELREC*>(record);
  return TRUE;
}

WORD FindPaperRecordByName(MODELDB* model, LPCWSTR name, MODELREC** record) {
  *record = nullptr;
  if (name == nullptr || name[0] == 0) return MODEL_NOT_FOUND;
  for (WORD n = 1; MODELREC* rec = ReadPaperRecordAt(model, n); ++n) {
    if (SameName(GetModelRecordText(rec), name)) {
      *record = rec;
      return MODEL_OK;
    }
    FreeModelRecord(&rec, -1);
  }
  return MODEL_NOT_FOUND;
}

WORD FindPaperRecordBySize(MODELDB* model, DWORD width, DWORD length, MODELREC** record) {
  *record = nullptr;
  auto near = [](DWORD a, DWORD b) { return (a > b ? a - b : b - a) <= kSizeTolerance; };
  for (WORD n = 1; MODELREC* rec = ReadPaperRecordAt(model, n); ++n) {
    bool custom = rec->id >= PAPER_CUSTOM_FIRST && rec->id <= PAPER_CUSTOM_LAST;
    const Paper01 size = RecordSize(rec);
    if (!custom && near(size.width, width) && near(size.length, length)) {
      *record = rec;
      return MODEL_OK;
    }
    FreeModelRecord(&rec, -1);
  }
  return MODEL_NOT_FOUND;
}

WORD ReadDefaultPaperRecord(MODELDB* model, MODELREC** record) {
  *record = ReadDefaultPaper(model);
  return *record ? MODEL_OK : MODEL_NOT_FOUND;
}

BOOL DefaultModelPaper(PDEV* pdev, PAPERINFO* paper) {
  MODELREC* rec = nullptr;
  if (ReadDefaultPaperRecord(PdevModel(pdev), &rec) != MODEL_OK) return FALSE;
  SetName(paper, GetModelRecordText(rec), 32);
  bool ok = RecordMargins(paper, rec, RecordSize(rec), false);
  FreeModelRecord(&rec, -1);
  return ok ? TRUE : FALSE;
}

BOOL SetupFormPaper(PDEV* pdev, PAPERINFO* paper) {
  const DEVMODEW& dm = pdev->dmJob.dm;
  MODELDB* model = PdevModel(pdev);
  *paper = PAPERINFO{};
  if (dm.dmFields & DM_FORMNAME) {
    FORMRECT form{};
    int status = 0;
    if (FormRectByName(pdev, dm.dmFormName, &form, &status)) {
      return FormMargins(pdev, paper, form, dm.dmFormName) ? TRUE : FALSE;
    }
    if (status != FORMRECT_NONE) return FALSE;
  }
  if (dm.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) {
    const Paper01 size{static_cast<DWORD>(dm.dmPaperWidth > 0 ? dm.dmPaperWidth : 0),
                       static_cast<DWORD>(dm.dmPaperLength > 0 ? dm.dmPaperLength : 0)};
    MODELREC* rec = nullptr;
    if (FindPaperRecordBySize(model, size.width, size.length, &rec) == MODEL_OK) {
      return FillAndRelease(rec, paper) ? TRUE : FALSE;
    }
    // A size outside the custom range keeps its size as the document's and
    // is fitted to the A4 sheet it prints on; only one that cannot be a
    // page (smaller than its margins, or wider or longer than a picture
    // across it can be) is drawn on an A4 page instead.
    PAPERMARGINS m{};
    const bool margins = CustomRecordMargins(&m, pdev) != FALSE;
    if (IsOutsideCustomRange(model, dm.dmPaperWidth, dm.dmPaperLength) && !(margins && CanBeAPage(pdev, size, m))) {
      return OnA4(pdev, paper) ? TRUE : FALSE;
    }
    if (!margins) return FALSE;
    paper->wszFormName[0] = 0;
    return SetArea(paper, size, m.left, m.top, m.right, m.bottom) ? TRUE : FALSE;
  }
  if (dm.dmFields & DM_PAPERSIZE) {
    const WORD code = static_cast<WORD>(dm.dmPaperSize);
    if (MODELREC* rec = ReadPaperRecord(model, code)) return FillAndRelease(rec, paper) ? TRUE : FALSE;
    FORMRECT form{};
    if (code > 0 && GetSpoolerFormRect(pdev->hPrinter, nullptr, code, &form, model) == FORMRECT_FOUND) {
      if (IsOutsideCustomRange(model, LONG(form.width), LONG(form.length))) return OnA4(pdev, paper) ? TRUE : FALSE;
      MODELREC* custom = ReadPaperRecord(model, PAPER_CUSTOM_FIRST);
      bool ok = custom && MarginsFromRecord(paper, custom, form.width, form.length);
      FreeModelRecord(&custom, -1);
      if (ok) {
        WCHAR* name = nullptr;
        if (GetFormNameByIndex(pdev->hPrinter, code, &name, model)) {
          SetName(paper, name, PAPER_NAME_CHARS - 1);
          FreeFormName(name);
        }
      }
      return ok ? TRUE : FALSE;
    }
  }
  return DefaultModelPaper(pdev, paper);
}

BOOL SetupSheetPaper(PDEV* pdev, PAPERINFO* sheet, const PAPERINFO* form) {
  MODELDB* model = PdevModel(pdev);
  *sheet = PAPERINFO{};
  const WORD output = PdevGetItemValue(pdev, kItemOutputSize);
  if (output != PAPER_SAME_AS_DOCUMENT) {
    if (MODELREC* rec = ReadPaperRecord(model, output)) {
      FORMRECT spooled{};
      int status = 0;
      if (FormRectByName(pdev, GetModelRecordText(rec), &spooled, &status)) {
        SetName(sheet, GetModelRecordText(rec), 32);
        if (!MarginsFromRecord(sheet, rec, spooled.width, spooled.length)) {
          FreeModelRecord(&rec, -1);
          return FALSE;
        }
        sheet->pPaperRecord = rec;
        return TRUE;
      }
      if (!IsPaperRange(rec)) {
        if (FillPaperFromRecord(rec, sheet)) return TRUE;
        FreeModelRecord(&rec, -1);
        return FALSE;
      }
      FreeModelRecord(&rec, -1);
    }
  }
  // The sheet of the document's size: the model paper of its name, or, for
  // an unnamed paper (a custom size no model paper matched), the custom-size
  // range, so that the printer is asked for the custom size itself.
  const DWORD width01 = UnitsToTenthsMm(form->ulWidth);
  const DWORD length01 = UnitsToTenthsMm(form->ulLength);
  MODELREC* rec = nullptr;
  bool fits = false;
  if (FindPaperRecordByName(model, form->wszFormName, &rec) == MODEL_OK) {
    fits = !IsPaperRange(rec) || FitsPaperRange(rec, width01, length01);
  } else if (form->wszFormName[0] == 0 && (rec = ReadPaperRecord(model, PAPER_CUSTOM_FIRST))) {
    fits = FitsPaperRange(rec, width01, length01);
  }
  if (fits) {
    *sheet = *form;
    sheet->bRotated = 0;
    sheet->pPaperRecord = rec;
    return TRUE;
  }
  FreeModelRecord(&rec, -1);
  rec = ReadDefaultPaper(model);
  if (rec && FillPaperFromRecord(rec, sheet)) return TRUE;
  FreeModelRecord(&rec, -1);
  return FALSE;
}

void RotatePaperLandscape(PDEV* pdev, PAPERINFO* paper) {
  const DEVMODEW& dm = pdev->dmJob.dm;
  if (!(dm.dmFields & DM_ORIENTATION) || dm.dmOrientation != DMORIENT_LANDSCAPE) return;
  // A landscape page lies on the sheet by a quarter turn, its top along the
  // sheet's left edge, or along its right edge when landscape pages are
  // turned by 180 degrees: its margins are the sheet's as they lie after
  // that turn, so that its imageable area is the sheet's.
  const PAPERINFO old = *paper;
  if (PdevGetItemFlag(pdev, kItemTurnLandscape)) {
    paper->ulLeft = old.ulTop;
    paper->ulTop = old.ulWidth - old.ulRight;
    paper->ulRight = old.ulBottom;
    paper->ulBottom = old.ulWidth - old.ulLeft;
  } else {
    paper->ulLeft = old.ulLength - old.ulBottom;
    paper->ulTop = old.ulLeft;
    paper->ulRight = old.ulLength - old.ulTop;
    paper->ulBottom = old.ulRight;
  }
  paper->ulWidth = old.ulLength;
  paper->ulLength = old.ulWidth;
  paper->bRotated = 1;
}

RECTL PageSurfaceRect(PDEV* pdev) {
  const DWORD r = PdevGetItemValue(pdev, kItemResolution);
  const PAPERINFO& paper = pdev->formPaper;
  const bool whole = PdevGetItemValue(pdev, kItemWholePage) == 1;
  return {0, 0, LONG(UnitsToPixels(whole ? paper.ulWidth : paper.ulRight - paper.ulLeft, r)),
          LONG(UnitsToPixels(whole ? paper.ulLength : paper.ulBottom - paper.ulTop, r))};
}

BOOL SetupPaper(PDEV* pdev) {
  ReleasePaperRecord(&pdev->formPaper);
  ReleasePaperRecord(&pdev->sheetPaper);
  if (!SetupFormPaper(pdev, &pdev->formPaper)) return FALSE;
  if (!SetupSheetPaper(pdev, &pdev->sheetPaper, &pdev->formPaper)) return FALSE;
  RotatePaperLandscape(pdev, &pdev->formPaper);
  return TRUE;
}

bool IsSameTray(PDEV* pdevNew, PDEV* pdevOld) {
  const WORD source = PdevGetItemValue(pdevNew, kItemPaperSource);
  const SHORT newDefault = pdevNew->dmJob.dm.dmDefaultSource;
  if (source != kSourceFromDevmode && static_cast<SHORT>(source) != newDefault) return true;
  return pdevOld->dmJob.dm.dmDefaultSource == newDefault;
}

bool IsSameSheet(PDEV* pdevNew, PDEV* pdevOld) {
  return IsSameTray(pdevNew, pdevOld) && pdevNew->sheetPaper.ulWidth == pdevOld->sheetPaper.ulWidth &&
         pdevNew->sheetPaper.ulLength == pdevOld->sheetPaper.ulLength;
}
