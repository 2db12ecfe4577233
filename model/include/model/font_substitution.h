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

// Test hook: the buffer size, in bytes, the model-built table ended in.
DWORD LastBuiltFontSubstitutionCapacity();
