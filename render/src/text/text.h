// Text output: the text state of a glyph batch, the downloaded-font list
// with its glyph-to-code tables, the font download, and the driver's own
// single-precision trigonometry for the font transform.
#pragma once

#include "fonts/truetype_file.h"
#include "render/pdev.h"
#include "win/ddi.h"

enum FONTKIND : BYTE { FONTKIND_DEVICE = 0, FONTKIND_OUTLINE = 1, FONTKIND_BITMAP = 2 };

inline constexpr DWORD TEXT_NAME_MAX = 94;  // characters of a font name
inline constexpr WORD DL_INLINE_CODES = 1024;
inline constexpr DWORD DL_BUDGET = 8000000;
inline constexpr WORD SYMSET_OUTLINE = 590;
inline constexpr WORD SYMSET_BITMAP = 309;
inline constexpr WORD CODE_COMPONENT = 0xFFFF;

struct TEXTFONT {
  WORD wAngle;
  FLOAT eScaleX;
  FLOAT eScaleY;
  FLOAT eShearX;
  FLOAT eShearY;
  FLOAT eBold;
  BYTE jSubMode;
  BYTE jWritingMode;
  CHAR szName[98];
  FLOAT eSize;
  WORD wSymbolSet;
};

struct DLFONT {
  DLFONT* pNext;
  CHAR szName[95];
  BYTE jKind;
  WORD wUsed;
  DWORD dwSize;
  WORD awGlyph[DL_INLINE_CODES];
  DWORD bExternal;
  WORD wCapacity;
  WORD* pawGlyph;
  // One bit per glyph id sent as a component of a composite (under the
  // component code): the printer holds it by its id from then on. Null
  // until the font's first composite.
  BYTE* pComponents;
  // Index of the code table by glyph id: open addressing, each slot a
  // code + 1 (0: empty), at most half of the slots used. Null until the
  // first look-up, and after codes are taken back.
  WORD* pIndex;
  DWORD cIndexSlots;
};

// Arithmetic of the font transform (single precision, the driver's own
// series; see text_math.cpp).
LONG RadToDeg(FLOAT x);
FLOAT DegToRad(LONG n);
FLOAT SineSeries(FLOAT x);
FLOAT CosineSeries(FLOAT x);
FLOAT Hypotenuse(FLOAT a, FLOAT b);
FLOAT SquareRootNewton(FLOAT x);
FLOAT ArcTangent(FLOAT x);
FLOAT ArcSine(FLOAT x);
LONG VectorAngle(FLOAT a, FLOAT b);
void DecomposeFontTransform(FLOAT m11, FLOAT m12, FLOAT m21, FLOAT m22, TEXTFONT* tf);

// The downloaded-font list (text/dl_fonts.cpp).
DLFONT* FindFontEntry(PDEV* pdev, const char* name);
// Whether a batch's glyphs would overflow the font's code table: the font
// is then sent afresh.
bool CodesWouldOverflow(DLFONT* font, DWORD count, const WORD* glyphs);
// 1: found (moved to the head), 0: new entry, -1: no memory.
int AddDownloadedFont(PDEV* pdev, BYTE kind, BOOL external, WORD capacity, const char* name);
// Moves an entry of the list to its head, as AddDownloadedFont does with
// an entry it finds.
void BringFontToFront(PDEV* pdev, DLFONT* font);
// The code of a glyph and whether it was sent before (1) or is new (0);
// -1 when the font's code table is full.
int MapGlyphToCode(DLFONT* font, WORD glyph, WORD* code);
// Replaces the glyphs of a batch by their codes from the first on, for as
// long as the font has a code for each (glyph ids from glyphLimit on stand
// for glyph 0); the number of glyphs replaced. Nothing is sent or given a
// code: a batch the printer has every glyph of needs nothing more.
DWORD CodesOfKnownGlyphs(DLFONT* font, DWORD count, WORD* glyphs, DWORD glyphLimit);
int RemoveDownloadedFont(PDEV* pdev, const char* name);
// Takes an entry out of the list without telling the printer (a font whose
// header never reached it).
void DropDownloadedFont(PDEV* pdev, const char* name);
int RemoveLastDownloadedFont(PDEV* pdev);
int RemoveAllDownloadedFonts(PDEV* pdev);
// Notes a glyph sent as a component: 1 when it is new to the font, 0 when
// the font has it already, -1 when there is no memory to note it.
int MarkComponentSent(DLFONT* font, WORD glyph);
void ForgetComponentSent(DLFONT* font, WORD glyph);
// Glyphs of a batch the font has no code for yet (each counted once).
DWORD CountNewGlyphs(DLFONT* font, DWORD count, const WORD* glyphs);
// Takes back the codes from `used` on (a batch that failed): the printer
// may lack their glyphs.
void ForgetCodesFrom(DLFONT* font, WORD used);

// Whether the font operators written now go to the printer ahead of the
// pages being recorded: the job keeps its fonts, and its pages come back
// from a temp file in an order of their own (reversed, collated, imposed),
// so a font is sent before any of them. Such a font lives until the job's
// end, and its code table holds every glyph of the face, so that it never
// has to be sent again.
bool FontsGoAhead(PDEV* pdev);
// Routes the font operators written while it lives.
class FontOperatorsAhead {
 public:
  explicit FontOperatorsAhead(PDEV* pdev) : FontOperatorsAhead(pdev, FontsGoAhead(pdev)) {}
  // With FontsGoAhead's answer the caller has already.
  FontOperatorsAhead(PDEV* pdev, bool goesAhead) : pdev_(pdev), was_(pdev->bFontsAhead) {
    if (goesAhead) pdev->bFontsAhead = TRUE;
  }
  ~FontOperatorsAhead() { pdev_->bFontsAhead = was_; }
  FontOperatorsAhead(const FontOperatorsAhead&) = delete;
  FontOperatorsAhead& operator=(const FontOperatorsAhead&) = delete;

 private:
  PDEV* pdev_;
  BOOL was_;
};

// The download (text/font_download.cpp).
// The view of a face's file, read once a document: a face read before in
// the document comes back as it was read.
int OpenTrueTypeFile(PDEV* pdev, FONTOBJ* pfo, const WCHAR* faceName, TTFILE* tt);
// Whether every glyph of a batch (glyph ids as they are to be sent) can be
// read from the file and drawn: its components too, nested at most
// TT_MAX_COMPOSITE_DEPTH deep, without cycles, and within the bounds of
// points and component references a rasteriser expands.
bool BatchReadable(const TTFILE* tt, DWORD count, const WORD* glyphs);
// The same for a view OpenTrueTypeFile gave: each glyph checked once a
// document (faceChecks.cGlyphChecks counts the checks made).
bool BatchReadable(PDEV* pdev, const TTFILE* tt, DWORD count, const WORD* glyphs);
int DownloadFontHeader(PDEV* pdev, FONTOBJ* pfo, DWORD count, const WORD* glyphs, BYTE kind,
                       const TEXTFONT* tf, const TTFILE* tt);
int DownloadGlyphs(PDEV* pdev, FONTOBJ* pfo, DWORD count, GLYPHPOS* pgp, BYTE kind, const TEXTFONT* tf,
                   const TTFILE* tt, WORD* buffer);
void ComputeBoldExpansion(PDEV* pdev, const TEXTFONT* tf, LONG margins[4], BOOL* embolden);
void EmboldenBitmap(const BYTE* src, LONG cx, LONG cy, const LONG margins[4], BYTE* dst);

// Font names (text/text_out.cpp).
void NameTextFont(PDEV* pdev, FONTOBJ* pfo, BYTE kind, const IFIMETRICS* ifi, TEXTFONT* tf);
