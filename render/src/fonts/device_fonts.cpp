/*
 * Turns the model database's string-list records into a per-PDEV table of printer fonts, then
 * answers three questions against that table. It finds which printer font stands in for a
 * requested face, which entry has a wanted weight and slant, and whether a string must be
 * downloaded. BuildDeviceFontList must run first: it stores the table and count in pDevFontRecs
 * and cDevFontRecs, and FreeDeviceFontList releases both.
 */
#include "fonts/device_fonts.h"

#include <cstring>

#include "model/conversions.h"
#include "model/font_list.h"
#include "model/modeldb.h"

namespace {

// Returns false only when the face buffer cannot be allocated. Style fields are read only from a
// block of at least the minimum size, with the weight taken as two little-endian bytes. A font is
// substitutable only when its printer name and a non-empty face were both read.
bool MakeDeviceFont(PDEV* pdev, const MODELSTRINGLIST& record, DEVFONT* font) {
  font->pwszFaceName = static_cast<LPWSTR>(PdevAlloc(pdev, (DEVFONT_FACE_CHARS + 1) * sizeof(WCHAR)));
  if (!font->pwszFaceName) return false;
  const bool named = ReadPrinterFontName(record.text, font->szFontName);
  font->wSymbolSet = record.extra1 ? record.extra1 : DEVFONT_DEFAULT_SYMBOL_SET;
  font->wCheckCover = record.extra2;
  bool faced = false;
  if (record.data.data && record.data.size >= PRINTER_FONT_BLOCK_MINIMUM) {
    const BYTE* b = record.data.data;
    font->jItalic = b[PRINTER_FONT_ITALIC_AT];
    font->wWeight = static_cast<WORD>(b[PRINTER_FONT_WEIGHT_AT] | b[PRINTER_FONT_WEIGHT_AT + 1] << 8);
    font->jCharSet = b[PRINTER_FONT_CHARSET_AT];
    font->jPitchAndFamily = b[PRINTER_FONT_PITCH_AT];
    faced = ReadPrinterFontFace(record.data, font->pwszFaceName);
  }
  if (!faced) font->pwszFaceName[0] = 0;
  font->bSubstitutable = named && faced && font->pwszFaceName[0];
  return true;
}

// Exact, case-sensitive match: "Arial" and "Arial Bold" differ, because one ends where the other
// has a space.
bool SameText(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

bool Missing(const DEVFONTCOVER& cover, WCHAR c) { return cover.abMissing[c / 8] & (0x80 >> (c % 8)); }

}  // namespace

// Frees each non-null entry's face buffer before the entry itself, then the pointer table. The
// reset fields leave a second call nothing to free.
void FreeDeviceFontList(PDEV* pdev) {
  auto** table = static_cast<DEVFONT**>(pdev->pDevFontRecs);
  if (table) {
    for (WORD i = 0; i < pdev->cDevFontRecs; ++i) {
      if (!table[i]) continue;
      PdevFree(pdev, table[i]->pwszFaceName);
      PdevFree(pdev, table[i]);
    }
    PdevFree(pdev, table);
  }
  pdev->pDevFontRecs = nullptr;
  pdev->cDevFontRecs = 0;
}

// The first pass counts records from index 1 until one is not found, and the second pass converts
// each record. Returns 0 and keeps nothing when there is no database, no record, or a failed read.
int BuildDeviceFontList(PDEV* pdev) {
  pdev->pDevFonts = nullptr;
  pdev->cDevFonts = 0;
  pdev->pDevFontRecs = nullptr;
  pdev->cDevFontRecs = 0;
  MODELDB* db = PdevModel(pdev);
  if (!db) return 0;
  WORD count = 0;
  for (;;) {
    // The next index, count + 1, must fit in a WORD, so 0xFFFF records fail instead of wrapping to
    // 0.
    if (count == 0xFFFF) return 0;
    MODELREC* record = nullptr;
    const WORD status = ReadModelRecordByIndex(FALSE, &db->named, &db->linked, MODELREC_STRINGLIST,
                                               static_cast<WORD>(count + 1), &record);
    FreeModelRecord(&record, MODELREC_STRINGLIST);
    if (status == MODEL_NOT_FOUND) break;
    if (status != MODEL_OK) return 0;
    ++count;
  }
  if (count == 0) return 0;
  // The installed faces would feed the choice of fonts offered to
  // applications; that choice takes none, so the list is only checked.
  FreeFontListBlock(ReadFontListFile(pdev->hdev, nullptr));

  auto** table = static_cast<DEVFONT**>(PdevAlloc(pdev, count * sizeof(DEVFONT*)));
  if (!table) return 0;
  // Stored before filling, so FreeDeviceFontList can release a partly built list.
  pdev->pDevFontRecs = table;
  pdev->cDevFontRecs = count;
  for (WORD i = 0; i < count; ++i) {
    MODELREC* record = nullptr;
    const WORD status = ReadModelRecordByIndex(TRUE, &db->named, &db->linked, MODELREC_STRINGLIST,
                                               static_cast<WORD>(i + 1), &record);
    bool made = status == MODEL_OK && record;
    if (made) {
      table[i] = static_cast<DEVFONT*>(PdevAlloc(pdev, sizeof(DEVFONT)));
      made = table[i] && MakeDeviceFont(pdev, record->string_list, table[i]);
    }
    FreeModelRecord(&record, MODELREC_STRINGLIST);
    // One unreadable or unconvertible record discards the whole list. The record itself was
    // already freed above, either way.
    if (!made) {
      FreeDeviceFontList(pdev);
      return 0;
    }
  }
  return 1;
}

// Loads the substitution table into *slot on first use and keeps it for later calls. Returns
// DEVFONT_BAD_ARGUMENT for a missing pointer or an unloadable table. Returns DEVFONT_NONE for an
// empty list or face, no mapping, or no match. *index is written only on DEVFONT_FOUND.
int FindSubstituteDeviceFont(FONTSUBTABLE** slot, BYTE charset, LPCWSTR face, HANDLE printer, WORD count,
                             DEVFONT* const* table, WORD* index) {
  if (!slot || !face || !printer || !index) return DEVFONT_BAD_ARGUMENT;
  if (count == 0 || !table || !face[0]) return DEVFONT_NONE;
  if (!*slot) {
    *slot = LoadFontSubstitutionTable(printer);
    if (!*slot) return DEVFONT_BAD_ARGUMENT;
  }
  const WCHAR* partner = LookupFontSubstitution(*slot, face);
  if (!partner) return DEVFONT_NONE;
  for (WORD i = 0; i < count; ++i) {
    const DEVFONT* font = table[i];
    if (font && font->bSubstitutable && font->jCharSet == charset && SameText(font->pwszFaceName, partner)) {
      *index = i;
      return DEVFONT_FOUND;
    }
  }
  return DEVFONT_NONE;
}

// Searches forward only, so a matching variant before index is never found. With no match, index
// itself is returned.
WORD ChooseStyledDeviceFont(WORD count, DEVFONT* const* table, WORD index, bool bold, bool italic) {
  if (!table || index >= count || !table[index]) return index;
  const DEVFONT& first = *table[index];
  for (WORD i = index; i < count; ++i) {
    const DEVFONT* font = table[i];
    if (font && font->bSubstitutable && font->jCharSet == first.jCharSet &&
        SameText(font->pwszFaceName, first.pwszFaceName) && IsBoldDeviceFont(*font) == bold &&
        IsItalicDeviceFont(*font) == italic) {
      return i;
    }
  }
  return index;
}

const DEVFONTCOVER* DeviceFontCover(const PDEV* pdev) {
  const auto* cover = static_cast<const DEVFONTCOVER*>(pdev->pDevFontMap);
  return cover ? cover : BuiltInDeviceFontCover();
}

// Rewrites text in place first: charset 128 turns a no-break space into a space, and charset 2
// folds 0xF041 to 0x41. Returns -1 for null pointers or no record with the font's name.
int IsCoveredByDeviceFont(const DEVFONT& font, const DEVFONTCOVER* cover, ULONG count, WCHAR* text,
                          bool* download) {
  if (!text || !download) return -1;
  *download = false;
  if (font.jCharSet == 128) {
    for (ULONG i = 0; i < count; ++i)
      if (text[i] == 0x00A0) text[i] = 0x0020;
  } else if (font.jCharSet == 2) {
    for (ULONG i = 0; i < count; ++i)
      if (text[i] >= 0xF000 && text[i] <= 0xF0FF) text[i] = static_cast<WCHAR>(text[i] & 0xFF);
  }
  if (font.wCheckCover == 0) return 0;
  const DEVFONTCOVER* record = cover;
  while (record && std::strncmp(record->szName, font.szFontName, DEVFONT_NAME_BYTES) != 0)
    record = record->fMore == 1 ? record + 1 : nullptr;
  if (!record) return -1;
  for (ULONG i = 0; i < count && !*download; ++i) {
    const WCHAR c = text[i];
    // Charset 128 fonts are tested by their missing bits only, not by range.
    if (font.jCharSet != 128 && (c < record->wFirst || c > record->wLast)) *download = true;
    else if (Missing(*record, c)) *download = true;
  }
  return 0;
}
