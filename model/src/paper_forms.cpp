// Keeps the paper items (code 8, form name 19, length 9, width 10) in step
// with each other and with the spooler's forms. Spooler sizes are 0.001 mm,
// the paper items 0.1 mm.

#include <cstring>
#include <initializer_list>

#include "model/custom_forms.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "model_access.h"

namespace {

// dmFormName holds 32 WCHARs, so names of at most 31 characters fit with their NUL.
constexpr size_t kFormNameChars = sizeof(DEVMODEW::dmFormName) / 2 - 1;

size_t TextLength(LPCWSTR text) {
  size_t n = 0;
  while (text != nullptr && text[n] != u'\0') ++n;
  return n;
}

// Either text null never matches, not even two nulls; units compare exactly, so case matters.
bool SameText(LPCWSTR a, LPCWSTR b) {
  if (a == nullptr || b == nullptr) return false;
  size_t n = TextLength(a);
  return n == TextLength(b) && std::memcmp(a, b, n * 2) == 0;
}

// Owns one spooler form list; the destructor frees it, so each return path of the callers lets it
// go.
struct Forms {
  FORM_INFO_1W* list = nullptr;
  DWORD count = 0;
  ~Forms() { FreeDriverForms(list); }
  // A form the paper items can take: its name fits item 19.
  bool Usable(DWORD i) const {
    return list[i].pName != nullptr && TextLength(list[i].pName) <= kFormNameChars;
  }
  // Spooler thousandths of a millimetre become tenths by truncating division: A4's 210000 by
  // 297000 reads 2100 by 2970, and 210099 still reads 2100.
  bool SizeIs(DWORD i, LONG width, LONG length) const {
    return list[i].Size.cx / 100 == width && list[i].Size.cy / 100 == length;
  }
};

bool Enumerate(HANDLE hPrinter, MODELDB* model, Forms* forms) {
  DWORD size = 0;
  return EnumFormsAlloc(hPrinter, &forms->list, &size, &forms->count, model) != FALSE;
}

// The paper code is the form's 1-based list position; the copied name belongs to match, freed by
// FreePaperMatch, and false means only that the copy failed.
bool Fill(const Forms& forms, DWORD i, PAPERMATCH* match) {
  match->paper = static_cast<SHORT>(i + 1);
  match->width = static_cast<SHORT>(forms.list[i].Size.cx / 100);
  match->length = static_cast<SHORT>(forms.list[i].Size.cy / 100);
  match->name = CopyText(forms.list[i].pName, kFormNameChars);
  return match->name != nullptr;
}

// The name of custom size n as the printer data gives it, or its display name.
LPCWSTR CustomName(MODELDB* model, const PRINTERDATA* ppd, int n) {
  if (ppd != nullptr) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE value{};
    // Unreadable or empty text falls back to the model's display name; the returned text is not a
    // copy and is not freed by callers here.
    if (GetItemValue(static_cast<ITEMID>(1042 + n), nullptr, ppd, &type, &size, &value) ==
            ITEM_OK &&
        value.psz != nullptr && value.psz[0] != u'\0') {
      return value.psz;
    }
  }
  return GetCustomSizeName(model, n);
}

// By size, picks among usable forms of key's size in this order: one named as key, the one at
// key's code, the model's paper of that size by name, one named as a custom size, else the first.
bool FindIn(MODELDB* model, const PRINTERDATA* ppd, const Forms& forms, int mode,
            const PAPERMATCH& key, PAPERMATCH* match) {
  if (mode == FORM_BY_CODE) {
    // The code comes from outside: it names a form only within the list.
    if (key.paper < 1 || static_cast<DWORD>(key.paper) > forms.count) return false;
    DWORD i = static_cast<DWORD>(key.paper) - 1;
    return forms.Usable(i) && Fill(forms, i, match);
  }
  if (mode == FORM_BY_NAME) {
    for (DWORD i = 0; i < forms.count; ++i) {
      if (forms.Usable(i) && SameText(forms.list[i].pName, key.name)) return Fill(forms, i, match);
    }
    return false;
  }
  if (mode != FORM_BY_SIZE) return false;
  long first = -1;
  long by_code = -1;
  for (DWORD i = 0; i < forms.count; ++i) {
    if (!forms.Usable(i) || !forms.SizeIs(i, key.width, key.length)) continue;
    if (SameText(forms.list[i].pName, key.name)) return Fill(forms, i, match);
    if (first < 0) first = static_cast<long>(i);
    if (by_code < 0 && static_cast<long>(i) + 1 == key.paper) by_code = static_cast<long>(i);
  }
  if (first < 0) return false;
  if (by_code >= 0) return Fill(forms, static_cast<DWORD>(by_code), match);
  PAPERKEY size_key{0, key.width, key.length, nullptr};
  PAPEROPTION model_paper{};
  int error = MODELERR_NONE;
  if (FindPaperOption(model, 8, PAPERFIND_BY_SIZE, &size_key, &model_paper, &error)) {
    for (DWORD i = static_cast<DWORD>(first); i < forms.count; ++i) {
      if (forms.Usable(i) && forms.SizeIs(i, key.width, key.length) &&
          SameText(forms.list[i].pName, model_paper.name)) {
        FreePaperOptionName(&model_paper);
        return Fill(forms, i, match);
      }
    }
    FreePaperOptionName(&model_paper);
  }
  // GetCustomSizeCount is read on each pass; a custom size's name comes from CustomName, printer
  // data first.
  for (int n = 1; n <= GetCustomSizeCount(); ++n) {
    LPCWSTR custom = CustomName(model, ppd, n);
    for (DWORD i = static_cast<DWORD>(first); i < forms.count; ++i) {
      if (forms.Usable(i) && forms.SizeIs(i, key.width, key.length) &&
          SameText(forms.list[i].pName, custom)) {
        return Fill(forms, i, match);
      }
    }
  }
  return Fill(forms, static_cast<DWORD>(first), match);
}

// Failure gives 0; I16 values keep their sign, other types read as dw.
LONG ReadNumber(ITEMID item, const DRVDEVMODE* pdm) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  if (GetItemValue(item, pdm, nullptr, &type, &size, &value) != ITEM_OK) return 0;
  return type == ITEMTYPE_I16 ? value.s : static_cast<LONG>(value.dw);
}

// Each item is set even after an earlier one failed, so ok says whether all were; keep_code leaves
// item 8 as it stands.
bool StorePaper(DRVDEVMODE* pdm, const PAPERMATCH& match, bool keep_code) {
  ITEMVALUE name = ItemText(match.name);
  ITEMVALUE length = ItemShort(match.length);
  ITEMVALUE width = ItemShort(match.width);
  ITEMVALUE paper = ItemShort(match.paper);
  bool ok = SetItemValueChecked(19, pdm, nullptr, -1, ITEMTYPE_WTEXT, &name);
  ok = SetItemValueChecked(9, pdm, nullptr, -1, ITEMTYPE_I16, &length) && ok;
  ok = SetItemValueChecked(10, pdm, nullptr, -1, ITEMTYPE_I16, &width) && ok;
  if (!keep_code) ok = SetItemValueChecked(8, pdm, nullptr, -1, ITEMTYPE_I16, &paper) && ok;
  return ok;
}

// Custom codes run from CUSTOM_SIZE_FIRST_PAPER for as many codes as there are custom sizes.
bool IsCustomPaper(LONG paper) {
  return paper >= CUSTOM_SIZE_FIRST_PAPER && paper < CUSTOM_SIZE_FIRST_PAPER + GetCustomSizeCount();
}

// A custom size's spooler form bears the size's display name; the name in
// the printer data is the label the user gave it, which names no form. A
// copy, or null.
WCHAR* CustomFormName(MODELDB* model, LONG paper) {
  LPCWSTR name = GetCustomSizeName(model, static_cast<int>(paper - CUSTOM_SIZE_FIRST_PAPER + 1));
  return name != nullptr ? CopyText(name, kFormNameChars) : nullptr;
}

}  // namespace

void FreePaperMatch(PAPERMATCH* match) {
  if (match == nullptr) return;
  FreeModelText(match->name);
  match->name = nullptr;
}

// Takes custom size k's name, width and length from the printer data, not from the spooler's
// forms; codes outside the custom range, and unreadable items, return FALSE.
BOOL MatchPaperToForm(SHORT paper, const PRINTERDATA* ppd, PAPERMATCH* match) {
  if (match == nullptr || ppd == nullptr || !IsCustomPaper(paper)) return FALSE;
  int k = paper - CUSTOM_SIZE_FIRST_PAPER;
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE name{};
  ITEMVALUE width{};
  ITEMVALUE length{};
  if (GetItemValue(static_cast<ITEMID>(1043 + k), nullptr, ppd, &type, &size, &name) != ITEM_OK ||
      GetItemValue(static_cast<ITEMID>(1033 + k), nullptr, ppd, &type, &size, &width) != ITEM_OK ||
      GetItemValue(static_cast<ITEMID>(1038 + k), nullptr, ppd, &type, &size, &length) != ITEM_OK) {
    return FALSE;
  }
  match->paper = paper;
  match->width = static_cast<SHORT>(width.w);
  match->length = static_cast<SHORT>(length.w);
  match->name = CopyText(name.psz, kFormNameChars);
  return match->name != nullptr;
}

// match is cleared first, so a failed search leaves no name to free; the forms are enumerated anew
// on each call.
BOOL FindFormForPaper(MODELDB* model, DRVDEVMODE* /*pdm*/, PRINTERDATA* ppd, HANDLE hPrinter,
                      int mode, const PAPERMATCH* key, PAPERMATCH* match) {
  if (key == nullptr || match == nullptr) return FALSE;
  *match = PAPERMATCH{};
  Forms forms;
  if (!Enumerate(hPrinter, model, &forms)) return FALSE;
  return FindIn(model, ppd, forms, mode, *key, match) ? TRUE : FALSE;
}

// Builds a key from the paper items of pdm and trusts, in turn, the code, the form name and the
// size, as far as sourceFields names them. A found form is written back; if none is found and no
// size search ran, the four items go back to their defaults, and after a failed size search they
// stay as they are.
BOOL UpdatePaperItems(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, HANDLE hPrinter,
                      DWORD sourceFields) {
  if (pdm == nullptr) return FALSE;
  PAPERMATCH key{};
  key.length = static_cast<SHORT>(ReadNumber(9, pdm));
  key.width = static_cast<SHORT>(ReadNumber(10, pdm));
  key.paper = static_cast<SHORT>(ReadNumber(8, pdm));
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE name{};
  if (GetItemValue(19, pdm, nullptr, &type, &size, &name) != ITEM_OK) return FALSE;
  key.name = CopyText(name.psz, kFormNameChars);

  // Only a size the caller supplied, with both sides nonzero, is searched for.
  bool by_size = (sourceFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != 0 && key.length != 0 &&
                 key.width != 0;
  Forms forms;
  if (!Enumerate(hPrinter, model, &forms)) {
    FreePaperMatch(&key);
    return FALSE;  // the paper items stay as they are
  }
  PAPERMATCH match{};
  bool found = false;
  bool custom = false;
  if (sourceFields & DM_PAPERSIZE) {
    if (IsCustomPaper(key.paper)) {
      // A custom size is no form position: its form is found by its name.
      PAPERMATCH custom_key{};
      custom_key.name = CustomFormName(model, key.paper);
      if (custom_key.name != nullptr) {
        found = FindIn(model, ppd, forms, FORM_BY_NAME, custom_key, &match);
        // For a custom size the code is kept, as the form's list position is no custom code.
        custom = found;
        FreePaperMatch(&custom_key);
      }
    } else {
      found = FindIn(model, ppd, forms, FORM_BY_CODE, key, &match);
    }
  }
  if (!found && (sourceFields & DM_FORMNAME)) found = FindIn(model, ppd, forms, FORM_BY_NAME, key, &match);
  if (!found && by_size) found = FindIn(model, ppd, forms, FORM_BY_SIZE, key, &match);
  FreePaperMatch(&key);

  BOOL ok = TRUE;
  if (found) {
    ok = StorePaper(pdm, match, custom) ? TRUE : FALSE;
    FreePaperMatch(&match);
  } else if (!by_size) {
    for (ITEMID item : {ITEMID{9}, ITEMID{10}, ITEMID{19}, ITEMID{8}}) {
      ResetItemToDefault(model, pdm, item, ppd);
    }
  }
  return ok;
}

// Sets the form name from the paper code, a custom size's display name or the model's paper of
// that id, then reconciles by name alone; with no name found, item 19 keeps its value and the
// others follow it.
BOOL ResolvePaperSize(MODELDB* model, DRVDEVMODE* pdm, PRINTERDATA* ppd, HANDLE hPrinter) {
  if (pdm == nullptr) return FALSE;
  SHORT paper = static_cast<SHORT>(ReadNumber(8, pdm));
  WCHAR* name = nullptr;
  if (IsCustomPaper(paper)) {
    name = CustomFormName(model, paper);
  } else if (paper > 0) {
    PAPERKEY id_key{static_cast<WORD>(paper), 0, 0, nullptr};
    PAPEROPTION model_paper{};
    int error = MODELERR_NONE;
    if (FindPaperOption(model, 8, PAPERFIND_BY_ID, &id_key, &model_paper, &error)) {
      name = CopyText(model_paper.name, kFormNameChars);
      FreePaperOptionName(&model_paper);
    }
  }
  if (name != nullptr) {
    ITEMVALUE text = ItemText(name);
    SetItemValueChecked(19, pdm, nullptr, -1, ITEMTYPE_WTEXT, &text);
    FreeModelText(name);
  }
  // Since only DM_FORMNAME is passed, by_size is false, so a name matching no form resets the
  // paper items to their defaults.
  return UpdatePaperItems(model, pdm, ppd, hPrinter, DM_FORMNAME);
}
