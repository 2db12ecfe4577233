// The watermark record: a line of text printed across the pages of a
// document, with its font, colour, angle, place and frame. The record is
// stored byte for byte in the machine's registry, so its layout is a file
// format; the working settings hold the same fields twice, as the active
// watermark (what prints) and the custom one (the last edited state).
#pragma once

#include <cstddef>
#include <string>

#include "model/drvdevmode.h"
#include "model/items.h"
#include "model/printerdata.h"
#include "win/base.h"

inline constexpr int STAMP_TEXT_CHARS = 65;  // with the NUL
inline constexpr int STAMP_FACE_CHARS = 64;  // with the NUL

// Styles: bit 0 italic, bit 1 bold.
inline constexpr WORD STAMP_ITALIC = 1;
inline constexpr WORD STAMP_BOLD = 2;
// Frames.
inline constexpr WORD STAMP_FRAME_NONE = 0;
inline constexpr WORD STAMP_FRAME_CIRCLE = 1;
inline constexpr WORD STAMP_FRAME_SQUARE = 2;
// A drawing colour or colour-list choice that stands for the custom colour.
inline constexpr DWORD STAMP_CUSTOM_COLOUR = 0xFFFFFFFF;

#pragma pack(push, 1)
struct STAMPRECORD {
  WORD number;  // 1-20 in the store, 0 where the record is not stored
  WCHAR text[STAMP_TEXT_CHARS];
  DWORD firstPageOnly;
  WCHAR face[STAMP_FACE_CHARS];
  WORD size;   // tenths of a point
  WORD style;  // STAMP_ITALIC, STAMP_BOLD
  DWORD colour;  // COLORREF, or STAMP_CUSTOM_COLOUR
  SHORT angle;   // degrees, counter-clockwise
  LONG offsetX;  // tenths of a millimetre from the page centre, to the right
  LONG offsetY;  // upward
  DWORD fourCorners;
  DWORD transparent;
  WORD frame;
  DWORD centred;       // fixed at the page centre
  DWORD colourChoice;  // the colour list's choice: a COLORREF or STAMP_CUSTOM_COLOUR
  DWORD customColour;
};
#pragma pack(pop)
static_assert(sizeof(STAMPRECORD) == 304);
static_assert(offsetof(STAMPRECORD, text) == 2 && offsetof(STAMPRECORD, firstPageOnly) == 132 &&
              offsetof(STAMPRECORD, face) == 136 && offsetof(STAMPRECORD, size) == 264 &&
              offsetof(STAMPRECORD, style) == 266 && offsetof(STAMPRECORD, colour) == 268 &&
              offsetof(STAMPRECORD, angle) == 272 && offsetof(STAMPRECORD, offsetX) == 274 &&
              offsetof(STAMPRECORD, offsetY) == 278 && offsetof(STAMPRECORD, fourCorners) == 282 &&
              offsetof(STAMPRECORD, transparent) == 286 && offsetof(STAMPRECORD, frame) == 290 &&
              offsetof(STAMPRECORD, centred) == 292 && offsetof(STAMPRECORD, colourChoice) == 296 &&
              offsetof(STAMPRECORD, customColour) == 300);

// The two sets of setting items that hold a record.
enum class StampColumn { Active, Custom };

// The item of each field, in the record's order, for a column.
struct STAMPITEMS {
  ITEMID text, firstPageOnly, face, size, style, colour, angle, offsetX, offsetY, fourCorners, transparent, frame,
      centred, colourChoice, customColour;
};
const STAMPITEMS& StampItems(StampColumn column);

// Forces the NUL at the end of the text and the face: a record from the
// registry or a job's settings may lack it.
void TerminateStampTexts(STAMPRECORD* record);
// Brings a record from outside (a stored value, damaged or written by
// another program) into what its fields hold, keeping what it draws: the
// texts end within their fields, an angle beyond -180 to 180 loses its
// whole turns, flags are 0 or 1, a style or frame of no known kind is the
// plain one (regular, none), and colours are RGB values (the drawing
// colour and the colour choice may stand for the custom colour). Values in
// range are kept. The size and the offsets have the ranges of the printer's
// model, which the merge of the job's settings holds them to.
void BringStampIntoRange(STAMPRECORD* record);

// Reads a column of the settings into a record (number 0); false when an
// item cannot be read or its type is not the field's. Texts are bounded
// to their fields.
bool ReadStampItems(StampColumn column, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, STAMPRECORD* record);
// Writes a record into a column of the settings; false when an item
// refuses its value.
bool WriteStampItems(StampColumn column, DRVDEVMODE* pdm, PRINTERDATA* ppd, const STAMPRECORD& record);

// A default watermark of the resource library ("RCWM" data: words of
// number, centred, corners, first page, transparent, frame, size, style,
// red, green, blue, angle, then the ANSI face and text): false when the data
// is shorter than its fields or its texts are not terminated within it.
bool DecodeDefaultStamp(const BYTE* data, DWORD size, STAMPRECORD* record);

// 0 when every field but the number is equal (texts compared up to their
// NUL), else -1.
int CompareStamps(const STAMPRECORD* a, const STAMPRECORD* b);

// The text as the list sorts it: in the ANSI code page, at most 64 bytes.
std::string StampSortKey(const STAMPRECORD& record);
