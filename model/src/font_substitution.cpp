// The font substitution table: built from the model's string lists under the
// pseudo-item 0x8004, stored as the printer's blob 0, looked up and edited.
#include "model/font_substitution.h"

#include <cstdlib>
#include <cstring>

#include "model/conversions.h"
#include "model/model_query.h"
#include "model/printer_record.h"

namespace {

constexpr DWORD kFirstCapacity = 1279;  // bytes of the model-built buffer at start
constexpr DWORD kGrowStep = 1280;       // bytes it grows by when a pair does not fit

// Unbounded scan: the text must be NUL-terminated.
std::size_t TextLength(const WCHAR* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Exact, case-sensitive comparison, true only when both texts end at the same place.
bool SameText(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// A malloc copy, so FreeFontSubstitutionTable's free releases it just like a built table; nullptr
// when allocation fails.
FONTSUBTABLE* CopyTable(const void* bytes, DWORD size) {
  auto* table = static_cast<FONTSUBTABLE*>(std::malloc(size));
  if (table) std::memcpy(table, bytes, size);
  return table;
}

// A growing byte buffer of pairs; the bytes past `used` stay zero.
struct PairBuffer {
  BYTE* data = nullptr;
  DWORD capacity = 0;
  DWORD used = 0;

  // calloc keeps the unused tail zero. capacity is recorded even when allocation fails, in which
  // case false is returned.
  bool Start(DWORD bytes) {
    data = static_cast<BYTE*>(std::calloc(bytes, 1));
    capacity = bytes;
    return data != nullptr;
  }
  // Appends face and partner with their NULs, growing by the step as many
  // times as the pair and the final NUL need.
  bool Append(const WCHAR* face, const WCHAR* partner) {
    const DWORD face_bytes = static_cast<DWORD>((TextLength(face) + 1) * sizeof(WCHAR));
    const DWORD partner_bytes = static_cast<DWORD>((TextLength(partner) + 1) * sizeof(WCHAR));
    // The extra character reserves room for the table's final NUL, so the zero tail is never used
    // up. Example: used 0, face "Arial" 12 bytes and partner "Helv" 10 bytes need 24.
    const unsigned long long need =
        static_cast<unsigned long long>(used) + face_bytes + partner_bytes + sizeof(WCHAR);
    if (need > capacity) {
      unsigned long long grown = capacity;
      while (grown < need) grown += kGrowStep;
      if (grown > 0x7FFFFFFF) return false;
      // The new buffer is zeroed too, so the tail stays zero after the old bytes are copied.
      auto* bigger = static_cast<BYTE*>(std::calloc(static_cast<std::size_t>(grown), 1));
      if (!bigger) return false;
      std::memcpy(bigger, data, used);
      std::free(data);
      data = bigger;
      capacity = static_cast<DWORD>(grown);
    }
    std::memcpy(data + used, face, face_bytes);
    used += face_bytes;
    std::memcpy(data + used, partner, partner_bytes);
    used += partner_bytes;
    return true;
  }
  // Hands the buffer to the caller and nulls data so the destructor leaves it alone. The buffer
  // came from calloc, matching FreeFontSubstitutionTable's free.
  FONTSUBTABLE* Finish() {
    // The zeroed byte pair after the last pair is the final NUL.
    auto* table = reinterpret_cast<FONTSUBTABLE*>(data);
    data = nullptr;
    return table;
  }
  // Frees the buffer on every early return that never reached Finish.
  ~PairBuffer() { std::free(data); }
};

// Capacity of the last successful build, reported by LastBuiltFontSubstitutionCapacity; failed
// builds and edits leave it unchanged.
DWORD g_last_capacity = 0;

}  // namespace

// Walks face/partner pairs until an empty face and counts up to and including that NUL. For
// "A\0B\0\0", p stops at index 4, giving (4 + 1) * 2 = 10 bytes; a null table gives 0.
DWORD FontSubstitutionTableSize(const FONTSUBTABLE* table) {
  if (!table) return 0;
  const WCHAR* p = table;
  while (*p) {
    p += TextLength(p) + 1;  // face
    p += TextLength(p) + 1;  // partner
  }
  return static_cast<DWORD>((p - table + 1) * sizeof(WCHAR));
}

// Accepts only whole pairs of nonempty texts followed by a final NUL in the last character.
// "A\0B\0\0" passes with i reaching 4 == count - 1, while any bytes after the final NUL fail.
bool IsValidFontSubstitutionTable(const void* bytes, DWORD size) {
  if (!bytes || size < sizeof(WCHAR) || size % sizeof(WCHAR) != 0) return false;
  const std::size_t count = size / sizeof(WCHAR);
  // Read through a copy of each character: a stored blob need not be aligned.
  const BYTE* raw = static_cast<const BYTE*>(bytes);
  auto at = [raw](std::size_t i) {
    WCHAR c;
    std::memcpy(&c, raw + i * sizeof(WCHAR), sizeof c);
    return c;
  };
  std::size_t i = 0;
  while (at(i) != 0) {
    for (int text = 0; text < 2; ++text) {
      const std::size_t start = i;
      while (i < count && at(i) != 0) ++i;
      // A text that runs off the end, or an empty partner, is no whole pair.
      if (i >= count || i == start) return false;
      ++i;
    }
    // After a pair there must still be a character to read as the next face or as the terminator.
    if (i >= count) return false;
  }
  return i == count - 1;
}

// Reads options 1, 2 and so on under MODELKEY_FONTSUBST until MODEL_NOT_FOUND; each option's
// string list pairs every face in first.texts with the list's text. Any read error or failed
// append returns nullptr. A model whose options yield no pair gives an empty table that holds only
// the final NUL.
FONTSUBTABLE* BuildFontSubstitutionTable(MODELDB* db) {
  if (!db) return nullptr;
  PairBuffer buffer;
  if (!buffer.Start(kFirstCapacity)) return nullptr;
  for (WORD n = 1;; ++n) {
    int type = 0;
    MODELREC* option = nullptr;
    const WORD status =
        ReadItemOptionRecord(FALSE, &db->named, &db->linked, MODELKEY_FONTSUBST, n, &type, &option);
    if (status == MODEL_NOT_FOUND) {
      // The end of the options; a model without any has no table.
      if (n == 1) return nullptr;
      break;
    }
    if (status != MODEL_OK) return nullptr;
    int list_type = 0;
    MODELREC* list = nullptr;
    const WORD read = GetOptionRecord(FALSE, &db->named, &db->linked, option, &list_type, &list);
    // The option record is released as soon as its list is read, whether that read succeeded or
    // not.
    FreeModelRecord(&option, type);
    if (read != MODEL_OK) return nullptr;
    // Anything other than a string list is released and refused.
    if (list_type != MODELREC_STRINGLIST) {
      FreeModelRecord(&list, list_type);
      return nullptr;
    }
    const MODELSTRINGLIST& strings = list->string_list;
    bool appended = true;
    // An empty text would end the table early: such a pair is left out.
    if (strings.text && strings.text[0]) {
      for (WORD i = 0; i < strings.first.count && appended; ++i) {
        const WCHAR* face = strings.first.texts[i];
        if (face && face[0]) appended = buffer.Append(face, strings.text);
      }
    }
    FreeModelRecord(&list, list_type);
    if (!appended) return nullptr;
  }
  g_last_capacity = buffer.capacity;
  return buffer.Finish();
}

DWORD LastBuiltFontSubstitutionCapacity() { return g_last_capacity; }

// A stored blob that passes validation is copied, because the stored bytes are released at once;
// otherwise the table is built from the model. Either way the caller owns the result and frees it
// with FreeFontSubstitutionTable.
FONTSUBTABLE* LoadFontSubstitutionTable(HANDLE printer) {
  if (!printer) return nullptr;
  DWORD size = 0;
  BYTE* stored = nullptr;
  if (ReadPrinterDataBlob(printer, &size, BLOB_FONTSUBTABLE, 0, &stored, 0) && stored) {
    FONTSUBTABLE* table = IsValidFontSubstitutionTable(stored, size) ? CopyTable(stored, size) : nullptr;
    FreePrinterDataBlob(stored);
    // A damaged stored table counts as absent: the model's table stands in.
    if (table) return table;
  }
  MODELDB* db = OpenPrinterModelData(printer);
  if (!db) return nullptr;
  FONTSUBTABLE* table = BuildFontSubstitutionTable(db);
  ClosePrinterModelData(db);
  return table;
}

// The first pair whose face matches exactly wins. The returned partner points into the table and
// lives only as long as the table does.
const WCHAR* LookupFontSubstitution(const FONTSUBTABLE* table, const WCHAR* face) {
  if (!table || !face) return nullptr;
  for (const WCHAR* p = table; *p;) {
    const WCHAR* partner = p + TextLength(p) + 1;
    if (SameText(p, face)) return partner;
    p = partner + TextLength(partner) + 1;
  }
  return nullptr;
}

// The size is walked from the table, so the stored bytes cover the final NUL and nothing past it.
BOOL SaveFontSubstitutionTable(HANDLE printer, DWORD reserved, const FONTSUBTABLE* table) {
  if (!printer || !table) return FALSE;
  return WritePrinterDataBlob(printer, table, FontSubstitutionTableSize(table), BLOB_FONTSUBTABLE,
                              reserved);
}

// Returns a new table and leaves the given one untouched. A partner replaces the first matching
// pair's partner, or is appended at the end if no face matches; a null partner drops that first
// pair, and later pairs with the same face stay. Empty texts are refused because one would end the
// table.
FONTSUBTABLE* EditFontSubstitutionTable(const FONTSUBTABLE* table, const WCHAR* face,
                                        const WCHAR* partner) {
  if (!table || !face || !face[0] || (partner && !partner[0])) return nullptr;
  PairBuffer buffer;
  // Sized like the current table; Append grows it when a longer partner or an added pair needs
  // more room.
  if (!buffer.Start(FontSubstitutionTableSize(table))) return nullptr;
  bool found = false;
  for (const WCHAR* p = table; *p;) {
    const WCHAR* old_partner = p + TextLength(p) + 1;
    const WCHAR* next = old_partner + TextLength(old_partner) + 1;
    const bool match = !found && SameText(p, face);
    if (match) found = true;
    const WCHAR* keep = match ? partner : old_partner;
    if (keep && !buffer.Append(p, keep)) return nullptr;
    p = next;
  }
  if (!found && partner && !buffer.Append(face, partner)) return nullptr;
  return buffer.Finish();
}

void FreeFontSubstitutionTable(FONTSUBTABLE* table) { std::free(table); }

// Copies the text one byte per character into a zeroed buffer and pads it with spaces up to
// PRINTER_FONT_PADDED_NAME. An empty text, a character above 0xFF, or a text of
// PRINTER_FONT_NAME_BYTES - 1 characters or more leaves the buffer all zero and returns false.
bool ReadPrinterFontName(const WCHAR* text, char name[PRINTER_FONT_NAME_BYTES]) {
  std::memset(name, 0, PRINTER_FONT_NAME_BYTES);
  if (!text || !text[0]) return false;
  int i = 0;
  for (; text[i]; ++i) {
    if (i >= PRINTER_FONT_NAME_BYTES - 1 || text[i] > 0xFF) {
      std::memset(name, 0, PRINTER_FONT_NAME_BYTES);
      return false;
    }
    name[i] = static_cast<char>(text[i]);
  }
  for (; i < PRINTER_FONT_PADDED_NAME; ++i) name[i] = ' ';
  return true;
}

// The face is a NUL-terminated ANSI text found at kOffsetBase plus a little-endian offset read at
// PRINTER_FONT_FACE_OFFSET_AT. face starts empty and stays empty on failure. With a 100-byte block
// and offset 10, the text starts at byte 16 and must end before byte 100.
bool ReadPrinterFontFace(const MODELBYTES& block, WCHAR face[PRINTER_FONT_FACE_CHARS + 1]) {
  constexpr DWORD kOffsetBase = 6;
  face[0] = 0;
  const BYTE* b = block.data;
  if (!b || block.size < PRINTER_FONT_BLOCK_MINIMUM) return false;
  const DWORD at = PRINTER_FONT_FACE_OFFSET_AT;
  const DWORD offset = static_cast<DWORD>(b[at]) | static_cast<DWORD>(b[at + 1]) << 8 |
                       static_cast<DWORD>(b[at + 2]) << 16 | static_cast<DWORD>(b[at + 3]) << 24;
  if (offset >= block.size - kOffsetBase) return false;
  const DWORD start = kOffsetBase + offset;
  DWORD end = start;
  while (end < block.size && b[end]) ++end;
  // The NUL must lie inside the block, and the text may have at most PRINTER_FONT_FACE_CHARS
  // characters, so the text and its NUL fit in ansi.
  if (end >= block.size || end - start > PRINTER_FONT_FACE_CHARS) return false;
  char ansi[PRINTER_FONT_FACE_CHARS + 1] = {};
  std::memcpy(ansi, b + start, end - start);
  AnsiToWideFixed(face, ansi, PRINTER_FONT_FACE_CHARS + 1);
  return true;
}

// A record is pairable when its text converts to a printer font name and its data yields a
// nonempty face. Only then is the character set byte read; otherwise face is cleared and charset
// is set to 0. The converted name serves only as a check and is discarded.
bool PairablePrinterFontFace(const MODELSTRINGLIST& record, WCHAR face[PRINTER_FONT_FACE_CHARS + 1], BYTE* charset) {
  char name[PRINTER_FONT_NAME_BYTES];
  const bool pairable = ReadPrinterFontName(record.text, name) && ReadPrinterFontFace(record.data, face) && face[0];
  if (!pairable) face[0] = 0;
  *charset = pairable ? record.data.data[PRINTER_FONT_CHARSET_AT] : 0;
  return pairable;
}
