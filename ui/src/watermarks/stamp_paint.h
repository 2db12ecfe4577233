// Drawing a watermark with GDI: on a printed page (at its end, through the
// document event) and on the miniature of the page in the watermark page's
// preview, where its text is also measured to keep it printable.
#pragma once

#include <string>

#include "watermarks/stamp_record.h"
#include "win/wingdi.h"

// What PaintStamp draws for.
inline constexpr int STAMP_MODE_PREVIEW = 0;     // the screen: transparency drawn halfway to white
inline constexpr int STAMP_MODE_PRINT_MASK = 1;  // printing, see-through by the mask raster operation
inline constexpr int STAMP_MODE_PRINT = 2;       // printing, see-through left to the printer's pattern

// The printed page: its size in dots and its resolutions in dots an inch.
struct PAGEGEOMETRY {
  LONG width;
  LONG height;
  LONG xdpi;
  LONG ydpi;
};
// A geometry every division by it can take.
bool UsableGeometry(const PAGEGEOMETRY& page);

// Draws the record (its drawing colour resolved: not STAMP_CUSTOM_COLOUR)
// on a DC whose origin is the page's top-left corner, the page `page` device
// units large; `grey` draws its colour in grey. *out (may be null) receives
// the watermark's bounding box around its centre; an empty box when nothing
// was drawn (no such face, nothing to draw).
void PaintStamp(HDC dc, const STAMPRECORD& record, SIZE page, RECT* out, int mode, bool grey);

// The record on the miniature of the page that fills `page` (pixels of the
// DC): 1, also when there is nothing to draw; 0 when the mapping cannot be
// set. *out receives the watermark's box in the DC's pixels (empty when
// nothing was drawn).
int DrawStampPreview(HDC dc, const STAMPRECORD& record, const RECT& page, RECT* out, const PAGEGEOMETRY& geometry,
                     bool grey);

// The width of the record's text on the printed page, in 1/600 inch: 0
// without a text, a size or a face to measure it in, -1 above 30000 (50
// inches) or when it cannot be measured.
LONG MeasureStampText(HDC dc, const STAMPRECORD& record, const RECT& page, const PAGEGEOMETRY& geometry);

// The angle as the font's escapement: tenths of a degree, 0 to 3599.
LONG StampEscapement(SHORT angle);
// The face a watermark of this face is drawn in on the DC: the face itself
// when the system has its family, else the installed stand-in the system
// names for it; empty without a face or when the system has neither (the
// watermark then draws nothing).
std::u16string DrawnStampFace(HDC dc, const WCHAR* face);
// The font of a record on a DC: the lightest upright variant of the family
// of the face it is drawn in, styled and sized; false when there is none.
bool ChooseStampFont(HDC dc, const STAMPRECORD& record, LOGFONTW* font);
