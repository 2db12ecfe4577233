// The engine's font objects over real font files: the FONTOBJ of a face at
// a size and angle, the STROBJ of a positioned string in batches, and the
// services a driver calls on them. Windows names and signatures for the
// services; the creation calls are how the front end (or a test that calls
// a driver itself) makes the objects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gdi/engine_objects.h"
#include "win/ddi.h"

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// The whole font file as mapped in memory (the whole collection for one of
// its members), with its size; NULL when the face has no TrueType file.
PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
// FO_GLYPHBITS: the glyph's one-bit bitmap at the font's size and angle, in
// a GLYPHDATA the engine keeps until the next call. 1, or 0 on failure.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
void STROBJ_vEnumStart(STROBJ* pstro);
// The next batch of glyph positions; TRUE while more batches follow.
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);
// Glyph set of `cChars` characters from `iFirst` in a code page: one run,
// each character its own handle. Freed with EngFreeGlyphSet.
FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);
void EngFreeGlyphSet(FD_GLYPHSET* pgs);

namespace gdi {

// A face of a font file at a size: `ppem` pixels to the em, turned
// counter-clockwise on the page by `angle` degrees, its width scaled by
// `widthScale`. `faceName` overrides the name the face reports (the
// family name; the full name for a member of a collection); a name that
// begins with "@" makes a vertical face.
struct FontSpec {
  std::string path;
  int faceIndex = 0;
  std::u16string faceName;
  double ppem = 50;
  double angle = 0;
  double widthScale = 1;
  FLONG simulations = 0;  // FO_SIM_BOLD, FO_SIM_ITALIC
};
// NULL when the file cannot be read as a font.
FONTOBJ* CreateFontObject(const FontSpec& spec);
void DeleteFontObject(FONTOBJ* pfo);

// A font file opened once: mapped into memory and parsed by FreeType. Every
// font object made of it shares it (each at its own size); it is closed
// when the last holder lets it go.
struct FaceData;
using FaceRef = std::shared_ptr<FaceData>;
// The face at `faceIndex` of the file; null when the file cannot be read
// as a scalable font.
FaceRef OpenFace(const std::string& path, int faceIndex);
// A font object of an opened face (spec.path and spec.faceIndex are
// taken as the face's); NULL when `face` is null.
FONTOBJ* CreateFontObject(const FontSpec& spec, FaceRef face);

// Metrics of a font object in device pixels along its baseline.
struct FontMetrics {
  double ascent, descent, height, averageWidth, maxWidth, ppem;
  int upem;
};
FontMetrics FontObjectMetrics(FONTOBJ* pfo);
// The glyph of a character (0 when the face lacks it).
HGLYPH GlyphOf(FONTOBJ* pfo, char16_t c);
// The glyphs of a run of `count` characters: glyphs[i] is text[i]'s glyph
// (text[i] itself when `glyphIndexes`), and advances[i], when `advances` is
// given, its advance in pixels along the baseline (0 when the face cannot
// tell it).
void LayOutGlyphs(FONTOBJ* pfo, const char16_t* text, std::size_t count, bool glyphIndexes, HGLYPH* glyphs,
                  double* advances);
// The outline of a glyph at the font's size, angle and simulations, its
// origin at (x, y) in device pixels, added to `path` as closed figures (a
// path bracket's text); false when the glyph has no outline.
bool AppendGlyphOutline(FONTOBJ* pfo, HGLYPH hg, double x, double y, PathSpec* path);

// A string of glyphs at device positions. `text` is one unit per glyph
// (the glyph indices themselves for glyph-index text); `batch` 0 gives the
// driver the whole position array, n > 0 makes the driver enumerate
// batches of n glyphs.
struct StringSpec {
  std::u16string text;
  std::vector<HGLYPH> glyphs;
  std::vector<POINTL> positions;
  FLONG accel = 0;
  ULONG charInc = 0;
  ULONG batch = 0;
  bool withBits = false;  // each GLYPHPOS carries the glyph's bitmap
};
STROBJ* CreateStringObject(FONTOBJ* pfo, const StringSpec& spec);
void DeleteStringObject(STROBJ* pstro);

// Font and string objects alive.
std::size_t LiveFontObjects();
// Font files open now, and opened since the program started.
std::size_t LiveFaceFiles();
std::size_t FaceFilesOpened();
std::size_t LiveStringObjects();

}  // namespace gdi
