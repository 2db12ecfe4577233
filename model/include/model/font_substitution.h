// The font substitution table: which printer-resident font replaces which
// TrueType face. A table is a run of pairs of NUL-terminated wide texts (the
// face, then the device font) ended by one more NUL; its size runs from its
// start to the end of that final NUL. Tables handed out here are new blocks
// the caller frees with FreeFontSubstitutionTable.
#pragma once

#include "model/modeldb.h"
#include "win/base.h"

using FONTSUBTABLE = WCHAR;

// The table's byte size, final NUL included (0 for null).
DWORD FontSubstitutionTableSize(const FONTSUBTABLE* table);
// True when `size` bytes hold a whole table: an even size, complete pairs of
// non-empty texts and the final empty text as the last character.
bool IsValidFontSubstitutionTable(const void* bytes, DWORD size);

// The printer's stored table when it has a sound one, else the table built
// from its model; null when neither exists.
FONTSUBTABLE* LoadFontSubstitutionTable(HANDLE printer);
// The table of the model's substitution lists, or null.
FONTSUBTABLE* BuildFontSubstitutionTable(MODELDB* db);
// The partner of the first pair whose face equals `face` exactly (case
// counts), or null. The text lies inside the table.
const WCHAR* LookupFontSubstitution(const FONTSUBTABLE* table, const WCHAR* face);
// Stores the table's bytes (final NUL included) as the printer's blob 0.
BOOL SaveFontSubstitutionTable(HANDLE printer, DWORD reserved, const FONTSUBTABLE* table);
// A new table with the face's partner replaced (or the pair removed when
// `partner` is null), or the pair appended when the face is not there. The
// old table is left alone. Null on a bad argument or no memory.
FONTSUBTABLE* EditFontSubstitutionTable(const FONTSUBTABLE* table, const WCHAR* face,
                                        const WCHAR* partner);
void FreeFontSubstitutionTable(FONTSUBTABLE* table);

// ---- The printer fonts a face can be paired with ---------------------------
// A string list of the model is a printer-resident font when its text is the
// printer's name of the font and its data block names the font's face; a
// TrueType face is paired with a printer font by that face's name.

inline constexpr int PRINTER_FONT_NAME_BYTES = 18;   // 17 characters and the NUL
inline constexpr int PRINTER_FONT_PADDED_NAME = 16;  // PCL XL font names are 16 characters
inline constexpr int PRINTER_FONT_FACE_CHARS = 32;
// Data-block fields of a printer font; stored offsets count from byte 6.
inline constexpr DWORD PRINTER_FONT_ITALIC_AT = 20;
inline constexpr DWORD PRINTER_FONT_WEIGHT_AT = 23;
inline constexpr DWORD PRINTER_FONT_CHARSET_AT = 25;
inline constexpr DWORD PRINTER_FONT_PITCH_AT = 30;
inline constexpr DWORD PRINTER_FONT_FACE_OFFSET_AT = 45;
inline constexpr DWORD PRINTER_FONT_BLOCK_MINIMUM = PRINTER_FONT_FACE_OFFSET_AT + 4;

// The record's text as the printer font's name: whole, in one byte per
// character, or not at all (false, `name` empty). A shorter name is padded
// with spaces to the 16 characters of a PCL XL font name, the form the
// printer and the coverage table know it by.
bool ReadPrinterFontName(const WCHAR* text, char name[PRINTER_FONT_NAME_BYTES]);
// The face a printer font's data block names, when the block holds its
// fields, the name lies inside it and fits; false otherwise (`face` empty).
bool ReadPrinterFontFace(const MODELBYTES& block, WCHAR face[PRINTER_FONT_FACE_CHARS + 1]);
// The face and character set of a string list that is a printer font a
// TrueType face can be paired with: a name the printer takes and a face that
// is not empty. A face is paired only with a printer font of its own
// character set.
bool PairablePrinterFontFace(const MODELSTRINGLIST& record, WCHAR face[PRINTER_FONT_FACE_CHARS + 1], BYTE* charset);

// Test hook: the buffer size, in bytes, the model-built table ended in.
DWORD LastBuiltFontSubstitutionCapacity();
