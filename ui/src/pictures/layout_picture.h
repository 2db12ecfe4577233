// The page-layout picture as the tables build it: the layout settings
// reduced to four key bytes, one part record chosen (or composed) for each
// of fifteen layers, and the parts drawn in a fixed order of 22 steps.
#pragma once

#include <vector>

#include "pictures/pictures.h"

// One part of a record: a bitmap of the resource library (0: nothing) and
// where it goes. Placement: bits 0-7 x + 13, bits 8-15 y + 13 (from the
// layer's offset), bits 16-31 the x of a source rectangle; `source`: its
// y (bits 0-15) and width (16-31); `height`: its height. A source of no
// width or height takes the whole bitmap.
struct PICTUREPARTSIDE {
  DWORD id;
  DWORD placement;
  DWORD source;
  DWORD height;
};
// A record of a part table: its key (compared as a byte with one of the key
// bytes) and its two parts. Tables end with a record whose key is 0xFF.
struct PICTUREPART {
  DWORD key;
  PICTUREPARTSIDE a;
  PICTUREPARTSIDE b;
};
static_assert(sizeof(PICTUREPARTSIDE) == 16);
static_assert(sizeof(PICTUREPART) == 36);
inline constexpr DWORD kPartTableEnd = 0xFF;

// The layout settings the picture reads.
struct LAYOUTSETTINGS {
  LONG staple, duplexSide, orientation, collate, paperType, duplex, colourMode, turnLandscape, nup, layout,
      repeat, watermark, outputBin, columns, rows, pageOrder, sheetOrientation, posterSize, cropMarks,
      bookletBinding, sections, slipSheets, slipKind, paperSource;
  bool watermarkText;  // the watermark text (ITEMID 358) is not empty
};

// The layers and their parts in drawing order.
inline constexpr int kLayoutLayers = 15;
inline constexpr int kLayoutSteps = 22;
struct LAYOUTSTEP {
  int layer;
  bool partB;
  int offset;  // added to x and y
};
extern const LAYOUTSTEP kLayoutStepOrder[kLayoutSteps];

// One part as it will be drawn.
struct PLANNEDPART {
  int step;   // 1-22
  int layer;
  DWORD id;
  LONG x, y;
  LONG sourceX, sourceY, sourceWidth, sourceHeight;  // width or height 0: the whole bitmap
};
struct LAYOUTPLAN {
  BYTE keys[4];
  bool turned;
  std::vector<PLANNEDPART> parts;  // in drawing order
};

// Reads the settings from the working DRVDEVMODE: PICTURE_DONE, or
// PICTURE_NO_SETTING when one cannot be read.
WORD ReadLayoutSettings(const DRVDEVMODE* pdm, LAYOUTSETTINGS* settings);
// The parts the settings call for: PICTURE_DONE, or PICTURE_BAD_ARGUMENT
// for settings outside the pictures (a duplex other than 1-3, a duplex side
// setting other than 0-2, an orientation other than 1 and 2 outside the
// columns-by-rows layout, columns or rows outside 1-6 in it).
WORD PlanLayoutPicture(const LAYOUTSETTINGS& settings, LAYOUTPLAN* plan);

// ---- The tables (layout_parts.cpp) ----------------------------------------------

// The first record of a table whose key is the byte, or null.
const PICTUREPART* FindPart(const PICTUREPART* table, BYTE key);

const PICTUREPART* BaseTable(LONG outputBin, bool transparency, bool slipSheets, LONG slipKind, bool turnLandscape);
const PICTUREPART* PosterBaseTable(LONG posterSize, bool transparency, bool slipSheets);
const PICTUREPART* BookletBaseTable();
const PICTUREPART* BookletCoverTable(LONG sections);
const PICTUREPART* DuplexTable(LONG staple);
const PICTUREPART* ColourMarkTable(bool booklet);
const PICTUREPART* SlipSheetTable(LONG slipKind);
const PICTUREPART* SheetTable(bool transparency);
const PICTUREPART* DivisionTable(LONG nup);
const PICTUREPART* NupPagesTable(LONG nup);  // codes 1-10
const PICTUREPART* RepeatTable(LONG repeat);
const PICTUREPART* SinglePageTable();
const PICTUREPART* BookletPagesTable(LONG binding);
const PICTUREPART* PosterTileTable(LONG posterSize, bool transparency, LONG cropMarks);
const PICTUREPART* WatermarkTable(bool booklet);
const PICTUREPART* StapleTable(LONG staple);  // 1-8, else null

// The composed parts: each picks a record of its own sets and may rewrite
// it; false when no record fits.
bool PickFlagPart(const LAYOUTSETTINGS& s, PICTUREPART* out);
bool BuildGridOrderPart(const LAYOUTSETTINGS& s, PICTUREPART* out);
bool BuildGridPagesPart(const LAYOUTSETTINGS& s, LONG pageCount, PICTUREPART* out);
bool BuildNupOrderPart(const LAYOUTSETTINGS& s, BYTE key3, PICTUREPART* out);
bool BuildNupPagesPart(const LAYOUTSETTINGS& s, BYTE key3, LONG pageCount, PICTUREPART* out);

// The most columns, and rows, a columns-by-rows sheet prints.
inline constexpr LONG kMostGridCells = 8;
// The grid picture of a columns-by-rows sheet: plane 1-4 (portrait or
// landscape pages, upright or turned sheet), rows and columns 1-8.
DWORD GridPictureId(int plane, int rows, int columns);
