// The fonts downloaded to the printer in this job: a list, most recently
// used first, each with the table of glyphs in the order they were given
// character codes. The entries outlive a PDEV (a reset carries the list
// over), so they are zero-filled global memory, not the PDEV's heap.
#include <algorithm>
#include <cstring>
#include <vector>

#include "job/doc_control.h"
#include "kernel/global_memory.h"
#include "layout/imposition_hooks.h"
#include "model/item_ids.h"
#include "pclxl/pclxl_operators.h"
#include "text/text.h"

namespace {

DLFONT*& Head(PDEV* pdev) { return reinterpret_cast<DLFONT*&>(pdev->dlFonts.pHead); }

WORD* Codes(DLFONT* f) { return f->bExternal ? f->pawGlyph : f->awGlyph; }

void FreeEntry(DLFONT* f) {
  if (f->pawGlyph) GlobalFree(f->pawGlyph);
  if (f->pIndex) GlobalFree(f->pIndex);
  if (f->pComponents) GlobalFree(f->pComponents);
  GlobalFree(f);
}

// Unlinks the named entry; null when there is none.
DLFONT* Unlink(PDEV* pdev, const char* name) {
  for (DLFONT** link = &Head(pdev); *link; link = &(*link)->pNext) {
    DLFONT* f = *link;
    if (std::strcmp(f->szName, name) == 0) {
      *link = f->pNext;
      --pdev->dlFonts.cFonts;
      pdev->dlFonts.cbTotal -= f->dwSize;
      return f;
    }
  }
  return nullptr;
}

// The slot of a glyph in an index of a code table (mask: its slot count
// less one): the one holding its code, or the empty one where its code
// goes. Inline: it runs for every glyph of every batch.
inline DWORD SlotOf(const WORD* codes, const WORD* index, DWORD mask, WORD glyph) {
  for (DWORD s = (DWORD(glyph) * 40503u) & mask;; s = (s + 1) & mask) {
    if (index[s] == 0 || codes[index[s] - 1] == glyph) return s;
  }
}

inline WORD* IndexSlot(DLFONT* f, WORD glyph) {
  return &f->pIndex[SlotOf(Codes(f), f->pIndex, f->cIndexSlots - 1, glyph)];
}

// An index with room for `used` codes, at most half of its slots full;
// false without memory for it (the table is then searched in order).
bool EnsureIndex(DLFONT* f, DWORD used) {
  if (f->pIndex && used * 2 <= f->cIndexSlots) return true;
  DWORD slots = 64;
  while (slots < used * 2) slots *= 2;
  auto* index = static_cast<WORD*>(GlobalAlloc(GPTR, slots * sizeof(WORD)));
  if (!index) return false;
  if (f->pIndex) GlobalFree(f->pIndex);
  f->pIndex = index;
  f->cIndexSlots = slots;
  const WORD* codes = Codes(f);
  for (WORD i = 0; i < f->wUsed; ++i) *IndexSlot(f, codes[i]) = WORD(i + 1);
  return true;
}

// The code of a glyph in the font's table; -1 when it has none.
inline LONG FindCode(DLFONT* f, WORD glyph) {
  if ((f->pIndex && (DWORD(f->wUsed) + 1) * 2 <= f->cIndexSlots) || EnsureIndex(f, DWORD(f->wUsed) + 1)) {
    const WORD slot = *IndexSlot(f, glyph);
    return slot ? LONG(slot - 1) : -1;
  }
  const WORD* codes = Codes(f);
  for (WORD i = 0; i < f->wUsed; ++i) {
    if (codes[i] == glyph) return i;
  }
  return -1;
}

}  // namespace

void ResetDownloadedFonts(PDEV* pdev) {
  ResetFaceChecks(pdev);
  pdev->textName.bValid = FALSE;
  while (DLFONT* f = Head(pdev)) {
    Head(pdev) = f->pNext;
    FreeEntry(f);
  }
  pdev->dlFonts.cFonts = 0;
  pdev->dlFonts.cbTotal = 0;
  pdev->dlFonts.pHead = nullptr;
  pdev->dlFonts.cbBudget = DL_BUDGET;
}

// The page code's name for removing every font: 1 on success.
int RemoveDownloadedFonts(PDEV* pdev) { return RemoveAllDownloadedFonts(pdev) == 0 ? 1 : 0; }

DLFONT* FindFontEntry(PDEV* pdev, const char* name) {
  for (DLFONT* f = Head(pdev); f; f = f->pNext) {
    if (std::strcmp(f->szName, name) == 0) return f;
  }
  return nullptr;
}

bool CodesWouldOverflow(DLFONT* font, DWORD count, const WORD* glyphs) {
  // A table of its own within the inline room is sent afresh before it
  // reaches the end of that room.
  if (!font->bExternal && font->wUsed + count >= DL_INLINE_CODES) return true;
  // A batch that fits even if all of its glyphs are new needs no count.
  return font->wUsed + count > font->wCapacity && font->wUsed + CountNewGlyphs(font, count, glyphs) > font->wCapacity;
}

void BringFontToFront(PDEV* pdev, DLFONT* font) {
  if (Head(pdev) == font) return;
  for (DLFONT** link = &Head(pdev); *link; link = &(*link)->pNext) {
    if (*link == font) {
      *link = font->pNext;
      font->pNext = Head(pdev);
      Head(pdev) = font;
      return;
    }
  }
}

int AddDownloadedFont(PDEV* pdev, BYTE kind, BOOL external, WORD capacity, const char* name) {
  if (DLFONT* f = Unlink(pdev, name)) {
    ++pdev->dlFonts.cFonts;
    f->pNext = Head(pdev);
    Head(pdev) = f;
    return 1;
  }
  auto* f = static_cast<DLFONT*>(GlobalAlloc(GPTR, sizeof(DLFONT)));
  if (!f) return -1;
  std::memcpy(f->szName, name, strnlen(name, sizeof(f->szName) - 1));
  f->jKind = kind;
  if (external) {
    f->pawGlyph = static_cast<WORD*>(GlobalAlloc(GPTR, (capacity ? capacity : 1) * sizeof(WORD)));
    if (!f->pawGlyph) {
      GlobalFree(f);
      return -1;
    }
    f->bExternal = 1;
    f->wCapacity = capacity;
  } else {
    f->wCapacity = DL_INLINE_CODES;
  }
  f->pNext = Head(pdev);
  Head(pdev) = f;
  ++pdev->dlFonts.cFonts;
  return 0;
}

int MapGlyphToCode(DLFONT* f, WORD glyph, WORD* code) {
  if (const LONG known = FindCode(f, glyph); known >= 0) {
    *code = WORD(known);
    return 1;
  }
  // A full table takes no more codes: the caller downloads the font afresh.
  if (f->wUsed >= f->wCapacity) return -1;
  Codes(f)[f->wUsed] = glyph;
  *code = f->wUsed++;
  // FindCode left room in the index for this code.
  if (f->pIndex && f->wUsed * 2 <= f->cIndexSlots) *IndexSlot(f, glyph) = f->wUsed;
  else ForgetCodesFrom(f, f->wUsed);
  return 0;
}

DWORD CodesOfKnownGlyphs(DLFONT* font, DWORD count, WORD* glyphs, DWORD glyphLimit) {
  DWORD i = 0;
  if (count == 0) return 0;
  if (!EnsureIndex(font, DWORD(font->wUsed) + 1)) {
    for (; i < count; ++i) {
      const LONG known = FindCode(font, glyphs[i] < glyphLimit ? glyphs[i] : 0);
      if (known < 0) break;
      glyphs[i] = WORD(known);
    }
    return i;
  }
  // Nothing changes the table or its index on the way: they are read once.
  const WORD* codes = Codes(font);
  const WORD* index = font->pIndex;
  const DWORD mask = font->cIndexSlots - 1;
  for (; i < count; ++i) {
    const WORD slot = index[SlotOf(codes, index, mask, glyphs[i] < glyphLimit ? glyphs[i] : 0)];
    if (slot == 0) break;
    glyphs[i] = WORD(slot - 1);
  }
  return i;
}

void ForgetCodesFrom(DLFONT* font, WORD used) {
  font->wUsed = used;
  if (font->pIndex) GlobalFree(font->pIndex);
  font->pIndex = nullptr;
  font->cIndexSlots = 0;
}

int MarkComponentSent(DLFONT* font, WORD glyph) {
  if (!font->pComponents) font->pComponents = static_cast<BYTE*>(GlobalAlloc(GPTR, 65536 / 8));
  if (!font->pComponents) return -1;
  BYTE& bits = font->pComponents[glyph / 8];
  const BYTE bit = BYTE(1u << (glyph % 8));
  if (bits & bit) return 0;
  bits |= bit;
  return 1;
}

void ForgetComponentSent(DLFONT* font, WORD glyph) {
  if (font->pComponents) font->pComponents[glyph / 8] &= BYTE(~(1u << (glyph % 8)));
}

DWORD CountNewGlyphs(DLFONT* f, DWORD count, const WORD* glyphs) {
  std::vector<WORD> fresh;
  for (DWORD i = 0; i < count; ++i) {
    if (FindCode(f, glyphs[i]) < 0) fresh.push_back(glyphs[i]);
  }
  std::sort(fresh.begin(), fresh.end());
  return DWORD(std::unique(fresh.begin(), fresh.end()) - fresh.begin());
}

bool FontsGoAhead(PDEV* pdev) {
  return PdevGetItemFlag(pdev, kItemKeepDownloadedFonts) &&
         (pdev->reorder.pFile != nullptr || (pdev->pageStore.pFile != nullptr && pdev->pageStore.bActive));
}

int RemoveDownloadedFont(PDEV* pdev, const char* name) {
  DLFONT* f = Unlink(pdev, name);
  if (!f) return -1;
  // A font sent ahead of the recorded pages is taken back there too.
  FontOperatorsAhead ahead(pdev);
  const int rc = xl_RemoveFont(pdev, f->szName);
  FreeEntry(f);
  return rc == 0 ? 0 : -1;
}

void DropDownloadedFont(PDEV* pdev, const char* name) {
  if (DLFONT* f = Unlink(pdev, name)) FreeEntry(f);
}

int RemoveLastDownloadedFont(PDEV* pdev) {
  DLFONT* last = Head(pdev);
  if (!last) return -1;
  while (last->pNext) last = last->pNext;
  char name[sizeof(last->szName)];
  std::memcpy(name, last->szName, sizeof(name));
  const int rc = RemoveDownloadedFont(pdev, name);
  if (pdev->dlFonts.cFonts == 0) ResetFontState(pdev);
  return rc;
}

int RemoveAllDownloadedFonts(PDEV* pdev) {
  int rc = 0;
  while (pdev->dlFonts.cFonts != 0 && Head(pdev)) {
    if (RemoveLastDownloadedFont(pdev) != 0) rc = -1;
  }
  return rc;
}
