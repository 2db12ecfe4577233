// The driver's view of a TrueType file as the engine maps it: the face's
// table directory, the counts the download needs, and bounded reads of its
// glyphs and metrics. The file comes from outside (any face an application
// installs), so every read is checked against the file or its table.
#pragma once

#include <vector>

#include "win/base.h"

inline constexpr DWORD TT_MAX_TABLES = 19;
inline constexpr DWORD TT_END_TAG = 0xFFFFFFFF;
inline constexpr DWORD TT_MAX_COMPOSITE_DEPTH = 8;
// What one glyph may come to once its composites are expanded, each
// reference as often as it is made: point numbers of an outline are 16-bit
// signed in rasterisers, and no real glyph is built of thousands of
// references (a small file of nested ones would make a million).
inline constexpr DWORD TT_MAX_GLYPH_POINTS = 32767;
inline constexpr DWORD TT_MAX_GLYPH_COMPONENTS = 4096;

constexpr DWORD TtTag(const char (&s)[5]) {
  return DWORD(BYTE(s[0])) << 24 | DWORD(BYTE(s[1])) << 16 | DWORD(BYTE(s[2])) << 8 | DWORD(BYTE(s[3]));
}

struct TTTABLE {
  DWORD tag;
  DWORD reserved;
  const BYTE* data;
  DWORD length;
};

struct TTFILE {
  DWORD dwVersion;
  const BYTE* pDirectory;
  WORD wNumGlyphs;
  WORD wNumHMetrics;
  DWORD bVertical;
  WORD wNumVMetrics;
  WORD wLocFormat;
  TTTABLE aTables[TT_MAX_TABLES];
  const BYTE* pFile;  // the whole mapped file, for the bounds
  DWORD cbFile;
};

inline WORD ReadU16(const BYTE* p) { return WORD(p[0] << 8 | p[1]); }
inline DWORD ReadU32(const BYTE* p) { return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3]; }

// Fills the view from a mapped file for a face name (a leading "@" asks
// for a vertical face; a collection's member is chosen by its full name).
// -1 when the file is unusable: damaged, no member of that name, or
// without any of the tables an outline download needs.
int ReadTrueTypeFile(const BYTE* file, DWORD size, const WCHAR* faceName, TTFILE* tt);
int SelectCollectionFont(const BYTE* file, DWORD size, const WCHAR* faceName, const BYTE** directory);

int FindTable(const TTFILE* tt, DWORD tag, const BYTE** data, DWORD* length);
int FindTableRounded(const TTFILE* tt, DWORD tag, const BYTE** data, DWORD* length);
// Sum of the big-endian words over `length` rounded up to four bytes; the
// bytes must be readable (and zero) up to there.
DWORD TableChecksum(const BYTE* data, DWORD length);

// The "GT" font header of an outline font with `capacity` characters.
int BuildTrueTypeFontHeader(const TTFILE* tt, WORD symbolSet, WORD capacity, std::vector<BYTE>* out);

// A glyph's bytes in "glyf" (null and 0 for an empty glyph); -1 for a glyph
// id past the glyph count or an entry outside its table.
int ReadGlyphData(const TTFILE* tt, WORD glyph, const BYTE** data, DWORD* length);
int ReadHorizontalMetrics(const TTFILE* tt, WORD glyph, WORD* advance, SHORT* lsb);
int ReadVerticalMetrics(const TTFILE* tt, WORD glyph, WORD* advance, SHORT* tsb);
// The component glyph ids of a composite glyph, within its bytes.
int ReadCompositeComponents(const BYTE* glyph, DWORD length, std::vector<WORD>* components);
inline bool IsCompositeGlyph(const BYTE* glyph, DWORD length) {
  return length >= 10 && SHORT(ReadU16(glyph)) < 0;
}

// Vertical forms of a vertical face's glyphs from "mort" or "GSUB", in place.
int ApplyVerticalSubstitution(const TTFILE* tt, DWORD count, WORD* glyphs);
