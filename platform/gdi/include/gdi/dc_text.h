// Text on a device context: logical fonts found by family name among the
// system's faces. On a printer DC the text calls turn a string into the
// driver's DrvTextOut with the engine's font and string objects; on a
// screen, window or memory DC the raster draws it (see gdi/screen.h).
// Windows names and signatures.
#pragma once

#include <string>
#include <vector>

#include "win/ddi.h"
#include "win/font_enum.h"
#include "win/wingdi.h"


inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;

inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
inline constexpr UINT ETO_GLYPH_INDEX = 0x0010;
inline constexpr UINT ETO_PDY = 0x2000;

// lfHeight < 0: the em height in logical units; > 0: the cell height; 0:
// 12 points. lfEscapement turns the line (tenths of a degree, counter-
// clockwise); a face name that begins with "@" asks for the vertical face.
HFONT CreateFontIndirectW(const LOGFONTW* lplf);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
// lpDx: the advance of each character in logical units (two values per
// character, x and y, with ETO_PDY); ETO_GLYPH_INDEX: lpString holds glyph
// indices; lprect clips (ETO_CLIPPED) and/or is filled with the background
// colour (ETO_OPAQUE).
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                 const INT* lpDx);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, SIZE* psizl);
// The extent of the whole string, and when asked how many characters fit
// in nMaxExtent (-1: all are counted) and the extent of each prefix.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpString, int c, int nMaxExtent, INT* lpnFit, INT* lpnDx,
                           SIZE* psizl);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* lptm);
// The family name of the face the selected font is printed in (the face
// found for the name asked, "@" first for a vertical face): the characters
// copied with the NUL, or the size needed when lpName is null; 0 on failure.
int GetTextFaceW(HDC hdc, int c, LPWSTR lpName);

namespace gdi {
// The file and collection index of the face the font engine takes for a
// family name and style; false when no face is found. Faces are searched in
// the system's font folders and in the folders added here.
struct FaceFile {
  std::string path;
  int index = 0;
};
bool FindFace(const std::u16string& family, bool bold, bool italic, FaceFile* out);
void AddFontFolder(const std::string& folder);
// The families the system's font configuration binds to a family as its
// stand-ins (its metric-compatible ones, as "Liberation Sans" for "Arial"),
// in its order of preference; not the fallbacks it offers for any name, so
// a family without stand-ins of its own gets none.
std::vector<std::u16string> StandInFamilies(const std::u16string& family);
}  // namespace gdi
