// The printer's resident fonts: one DEVFONT per font-metric record of the
// model (section 11), made at PDEV enable; the choice of a printer font for
// a substituted TrueType face; and the check that a printer font has every
// character of a batch, against a coverage table.
#pragma once

#include "model/font_substitution.h"
#include "render/pdev.h"

inline constexpr int DEVFONT_NAME_BYTES = PRINTER_FONT_NAME_BYTES;
inline constexpr int DEVFONT_PADDED_NAME = PRINTER_FONT_PADDED_NAME;
inline constexpr int DEVFONT_FACE_CHARS = PRINTER_FONT_FACE_CHARS;
inline constexpr WORD DEVFONT_DEFAULT_SYMBOL_SET = 590;

struct DEVFONT {
  LPWSTR pwszFaceName;                 // at most 32 characters; empty when the record had none
  char szFontName[DEVFONT_NAME_BYTES]; // the printer font's name for SetFont
  WORD wSymbolSet;
  WORD wCheckCover;                    // not 0: text must pass the coverage check
  BYTE jPitchAndFamily;
  BYTE jCharSet;
  WORD wWeight;
  BYTE jItalic;
  // False when the record's name does not fit szFontName whole or its data
  // block is damaged: such a font is never chosen as a substitute, but keeps
  // its place so the indices follow record order.
  bool bSubstitutable;
};

// One printer font's coverage: its range and one bit per Unicode value that
// it lacks (bit 7 - value % 8 of byte value / 8).
struct DEVFONTCOVER {
  DWORD fMore;  // 1 when another record follows
  char szName[DEVFONT_NAME_BYTES];
  WORD wFirst;
  WORD wLast;
  BYTE abMissing[8192];
};

// Builds pDevFontRecs/cDevFontRecs from the model; 1 when built, else 0 with
// no table. pDevFonts stays empty: no device font is offered to applications.
int BuildDeviceFontList(PDEV* pdev);
void FreeDeviceFontList(PDEV* pdev);

inline constexpr int DEVFONT_FOUND = 2;
inline constexpr int DEVFONT_NONE = 1;
inline constexpr int DEVFONT_BAD_ARGUMENT = 5;
// The printer font for a TrueType face of character set `charset` (the
// font's IFIMETRICS jWinCharSet): DEVFONT_FOUND with *index set, DEVFONT_NONE,
// or DEVFONT_BAD_ARGUMENT (also when no substitution table can be had). An
// empty *slot is filled with the printer's table on first use.
int FindSubstituteDeviceFont(FONTSUBTABLE** slot, BYTE charset, LPCWSTR face, HANDLE printer, WORD count,
                             DEVFONT* const* table, WORD* index);

inline bool IsBoldDeviceFont(const DEVFONT& font) { return font.wWeight >= 600; }
inline bool IsItalicDeviceFont(const DEVFONT& font) { return font.jItalic != 0; }

// Among the substitutable fonts of the same face and character set as
// table[index] (the first match), the first whose weight and slant are the
// style asked for; table[index] when none is. A bold face then prints with
// the printer's bold font where the printer has one.
WORD ChooseStyledDeviceFont(WORD count, DEVFONT* const* table, WORD index, bool bold, bool italic);

// The coverage table a PDEV checks substituted text against: the one in
// pDevFontMap when set (a test's own), else the built-in one.
const DEVFONTCOVER* DeviceFontCover(const PDEV* pdev);

// Adapts `text` (count characters, changed in place) to the printer font and
// sets *download when a character is missing from it (the batch then goes as
// a downloaded outline font). 0 when done, -1 when the font is to be checked
// but `cover` has no record of its name.
int IsCoveredByDeviceFont(const DEVFONT& font, const DEVFONTCOVER* cover, ULONG count, WCHAR* text,
                          bool* download);
// The built-in coverage table (made at build time).
const DEVFONTCOVER* BuiltInDeviceFontCover();

// The driver-wide glyph set (the first 256 characters of the engine's code
// page), made when the driver is enabled and freed when it is disabled,
// under its own lock. 1 when the set was made.
int CreateDriverGlyphSet();
void FreeDriverGlyphSets();
const FD_GLYPHSET* DriverGlyphSet();
