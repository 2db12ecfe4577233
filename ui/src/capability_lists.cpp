// The three lists behind the device capabilities: papers (the model's paper
// sizes, then the custom sizes that exist as spooler forms), trays and
// resolutions.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/custom_forms.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "ui_internal.h"
#include "user/resources.h"

namespace {

// Item ids of the paper size, resolution and paper source features in the model, as
// ReadFeatureRecord and ForEachOption take them.
constexpr ITEMID kPaperSize = 8;
constexpr ITEMID kResolution = 14;
constexpr ITEMID kPaperSource = 264;
constexpr LONG kHiddenTray = 258;  // the paper-source option no tray list shows
// String resource whose text is added after the millimetre figures in each custom size's name.
constexpr UINT IDS_CUSTOM_UNIT = 12801;

// An option's value as a number (the 16- and 32-bit value types).
LONG OptionValue(const MODELREC* option) {
  // Signed 16-bit values are sign-extended and unsigned ones zero-extended, while both 32-bit
  // types are read as a LONG; memcpy reads the bytes whatever their alignment, and a missing value
  // or any other type gives 0.
  const MODELVALUE& v = option->option.value;
  if (!v.data) return 0;
  switch (v.type) {
    case MODELVAL_I16: { SHORT s; std::memcpy(&s, v.data, 2); return s; }
    case MODELVAL_U16: { WORD w; std::memcpy(&w, v.data, 2); return w; }
    case MODELVAL_I32:
    case MODELVAL_U32: { LONG l; std::memcpy(&l, v.data, 4); return l; }
    default: return 0;
  }
}

// Fills a fixed field of chars characters with up to chars characters of text and then zeros to
// its end; a null text leaves the whole field zero.
void CopyName(WCHAR* out, std::size_t chars, const WCHAR* text) {
  // Names that fill the field carry no terminator, as the caller's arrays expect.
  std::size_t n = 0;
  if (text) {
    while (n < chars && text[n]) ++n;
    std::memcpy(out, text, n * sizeof(WCHAR));
  }
  if (n < chars) std::fill(out + n, out + chars, u'\0');
}

// Null on either side counts as different, so a missing name never matches a form.
bool SameText(const WCHAR* a, const WCHAR* b) {
  if (!a || !b) return false;
  return std::u16string_view(a) == std::u16string_view(b);
}

// Walks the options of a feature, in order; the visitor gets each option.
template <typename Visit>
bool ForEachOption(MODELDB* model, ITEMID item, WORD* count, Visit visit) {
  // Options are numbered from 1 to the feature's count. The walk stops at the first option that
  // can't be read or that the visitor answers false for, and the answer is then false; count is
  // still set whenever the feature itself was read.
  BYTE kind = 0;
  WORD n = 0;
  const WCHAR* text = nullptr;
  MODELREC* feature = nullptr;
  if (!ReadFeatureRecord(model, item, &kind, &n, &text, &feature)) return false;
  bool ok = true;
  for (WORD i = 1; i <= n && ok; ++i) {
    int type = 0;
    MODELREC* option = nullptr;
    if (ReadFeatureOption(FALSE, FALSE, &model->named, &model->linked, feature, i, &type, &option) != MODEL_OK) {
      ok = false;
    } else {
      ok = visit(option);
    }
    // Released on both paths before the loop tests ok again.
    FreeModelRecord(&option, -1);
  }
  FreeFeatureRecord(&feature);
  if (count) *count = n;
  return ok;
}

// Digits and a minus sign are ASCII, so widening each char gives the same text; a failed snprintf
// gives an empty string.
std::u16string Decimal(LONG value) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return std::u16string(text, text + (n > 0 ? n : 0));
}

}  // namespace

// With a null out this only reports the size of the paper feature. Otherwise capacity entries are
// zeroed first, so a paper with no size record or no matching form keeps 0 there. The answer is
// the feature's option count, custom-size options included, or -1 when the feature, the forms or
// an option record can't be read.
LONG ListModelPapers(HANDLE hPrinter, MODELDB* model, PAPERENTRY* out, LONG capacity) {
  BYTE kind = 0;
  WORD count = 0;
  const WCHAR* text = nullptr;
  MODELREC* feature = nullptr;
  if (!ReadFeatureRecord(model, kPaperSize, &kind, &count, &text, &feature)) return -1;
  FreeFeatureRecord(&feature);
  if (!out) return count;
  std::fill(out, out + capacity, PAPERENTRY{});

  FORM_INFO_1W* forms = nullptr;
  DWORD forms_size = 0, forms_count = 0;
  if (!EnumFormsAlloc(hPrinter, &forms, &forms_size, &forms_count, model)) return -1;
  LONG filled = 0;
  const bool listed = ForEachOption(model, kPaperSize, nullptr, [&](const MODELREC* option) {
    const LONG value = OptionValue(option);
    // Custom-size options are left to the second pass, which lists only those that exist as
    // spooler forms.
    if (value >= CUSTOM_SIZE_FIRST_PAPER && value < CUSTOM_SIZE_FIRST_PAPER + CUSTOM_SIZE_COUNT) return true;
    // Once out is full the walk goes on answering true, so a full array is not a failure.
    if (filled >= capacity) return true;
    int type = 0;
    MODELREC* paper = nullptr;
    if (GetOptionRecord(FALSE, &model->named, &model->linked, option, &type, &paper) != MODEL_OK) return false;
    PAPERENTRY& e = out[filled++];
    CopyName(e.name, 64, GetModelRecordText(option));
    if (const MODELPAIR* size = GetPaperRecordSize(paper)) {
      e.width = size->a;
      e.length = size->b;
    }
    const WCHAR* paper_name = GetModelRecordText(paper);
    // number is the 1-based position, in the spooler's form list, of the form that has the paper's
    // name.
    for (DWORD f = 0; f < forms_count; ++f) {
      if (SameText(forms[f].pName, paper_name)) {
        e.number = static_cast<WORD>(f + 1);
        break;
      }
    }
    FreeModelRecord(&paper, -1);
    return true;
  });

  // The custom sizes that exist as spooler forms follow, in the forms' order.
  PRINTERDATA data{};
  if (listed && LoadPrinterData(hPrinter, &data, model)) {
    WCHAR unit[64] = {};
    LoadStringW(ResourceLibrary(), IDS_CUSTOM_UNIT, unit, 64);
    // A form list naming the same custom size twice still yields one entry, from the first such
    // form.
    bool used[CUSTOM_SIZE_COUNT] = {};
    for (DWORD f = 0; f < forms_count; ++f) {
      for (int k = 1; k <= CUSTOM_SIZE_COUNT; ++k) {
        if (used[k - 1] || !SameText(forms[f].pName, GetCustomSizeName(model, k))) continue;
        used[k - 1] = true;
        // Never more entries than the count the caller's array was made for.
        if (filled >= capacity) continue;
        PAPERENTRY& e = out[filled++];
        e.number = static_cast<WORD>(f + 1);
        // Form sizes are in thousandths of a millimetre, so dividing by 100 gives tenths: a width
        // of 210000 becomes 2100.
        e.width = forms[f].Size.cx / 100;
        e.length = forms[f].Size.cy / 100;
        WCHAR stored[16] = {};
        std::memcpy(stored, data.aszCustomName[k - 1], sizeof data.aszCustomName[k - 1]);
        std::u16string name = stored;
        // The stored name is followed by the size in millimetres: width 2100 and length 2970 give
        // " (210x297", then the unit text and ")".
        name += u" (" + Decimal(e.width / 10) + u"x" + Decimal(e.length / 10) + unit + u")";
        CopyName(e.name, 64, name.c_str());
      }
    }
  }
  // Reached on every path after EnumFormsAlloc succeeded, a failed walk included.
  FreeDriverForms(forms);
  return listed ? count : -1;
}

// With a null out the answer is how many trays there are, for sizing the array; with out it is how
// many were written, at most capacity. number keeps only the low 16 bits of the value, and names
// fill 24-character fields.
LONG ListModelTrays(MODELDB* model, TRAYENTRY* out, LONG capacity) {
  // The hidden option is left out by its value, however many there are.
  LONG listed = 0;
  const bool ok = ForEachOption(model, kPaperSource, nullptr, [&](const MODELREC* option) {
    const LONG value = OptionValue(option);
    if (value == kHiddenTray) return true;
    if (out && listed < capacity) {
      out[listed].number = static_cast<WORD>(value);
      CopyName(out[listed].name, 24, GetModelRecordText(option));
    }
    ++listed;
    return true;
  });
  if (!ok) return -1;
  return out ? std::min(listed, capacity) : listed;
}

// Each option value packs two 16-bit numbers, low word first: 0x012C0258 gives an entry of 600 and
// 300. Counting and the answer follow ListModelTrays, with no option left out.
LONG ListModelResolutions(MODELDB* model, RESOLUTIONENTRY* out, LONG capacity) {
  LONG listed = 0;
  const bool ok = ForEachOption(model, kResolution, nullptr, [&](const MODELREC* option) {
    const auto value = static_cast<DWORD>(OptionValue(option));
    if (out && listed < capacity) out[listed] = RESOLUTIONENTRY{LOWORD(value), HIWORD(value)};
    ++listed;
    return true;
  });
  if (!ok) return -1;
  return out ? std::min(listed, capacity) : listed;
}
