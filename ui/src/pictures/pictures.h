// The pictures of the property sheets: static controls that show what the
// current settings do (the page layout, the printer with its installed
// options, the colour mode, a colour sample with the colour adjustment
// applied, the blank sides and the cover) and small icons beside some
// choices. Each picture is drawn anew from the working settings whenever
// its control paints; the control tables bind the controls to
// PictureControlHandler.
#pragma once

#include <vector>

#include "controls/controls.h"
#include "win/wingdi.h"
#include "model/drvdevmode.h"
#include "model/modeldb.h"
#include "model/printerdata.h"
#include "win/base.h"

struct UISTATE;

// ---- Lists of bitmaps -----------------------------------------------------------

// What a picture is made of: bitmaps with the top-left corner of each in
// the control's client area, ended by an entry whose bitmap is null. An
// entry at (0, 0) is centred in the control when the list is drawn (and
// keeps the centred position).
struct BITMAPENTRY {
  HBITMAP bitmap;
  LONG x;
  LONG y;
};
using BITMAPLIST = BITMAPENTRY*;

// What building or drawing a picture answers; only PICTURE_DONE is drawn.
inline constexpr WORD PICTURE_DONE = 0;
inline constexpr WORD PICTURE_BAD_ARGUMENT = 1;  // also: a setting outside the pictures
inline constexpr WORD PICTURE_NO_MEMORY = 2;
inline constexpr WORD PICTURE_NO_SETTING = 3;    // a setting could not be read
inline constexpr WORD PICTURE_NO_RECORD = 4;     // a model record could not be read
inline constexpr WORD PICTURE_NO_RESOURCE = 5;
inline constexpr WORD PICTURE_GDI_FAILED = 6;

// A list with room for `capacity` bitmaps (all entries null), or null.
BITMAPLIST AllocBitmapList(int capacity);
// Appends a bitmap, growing the list by `step` entries when it is full;
// false (the list unchanged, the bitmap still the caller's) without memory.
bool AppendBitmap(BITMAPLIST* list, int* capacity, int step, HBITMAP bitmap, LONG x, LONG y);
// Deletes every bitmap of the list and frees it.
void FreeBitmapList(BITMAPLIST list);

// The background that selects the tile bitmap 374 instead of a colour.
inline constexpr COLORREF kTileBackground = 0x808000;
// The colour of the pixels a transparent drawing leaves out.
inline constexpr COLORREF kMaskColour = 0xFF00FF;

// Draws the list on the control: transparently (magenta pixels leave the
// background seen) on a background of `background` (COLOR_BTNFACE's
// colour, kTileBackground, or any colour), through a memory bitmap; or
// opaquely, with the palette selected. Centres entries at (0, 0).
WORD DrawBitmapList(HMODULE module, HWND control, int controlId, BITMAPLIST list, HPALETTE palette, BOOL transparent,
                    COLORREF background);

// ---- Device-independent bitmaps -------------------------------------------------

// A packed device-independent bitmap (a model file's picture, a bitmap
// resource) checked against the block that holds it:
// a header of at least 40 bytes, 1, 4, 8 or 24 bits a pixel without
// compression, a colour table of at most 2^depth and 256 entries (biClrUsed,
// or 2, 16 or 256 when it is 0; none at 24 bits unless biClrUsed gives one)
// and header, table and rows within the block.
struct CHECKEDDIB {
  BITMAPINFOHEADER header;  // biSize made 40: the table follows it
  RGBQUAD table[256];
  DWORD tableEntries;
  const BYTE* bits;
};
bool CheckPackedDib(const BYTE* block, DWORD size, CHECKEDDIB* out);
// A device bitmap of the screen's format from a checked bitmap, or null.
HBITMAP DeviceBitmapOf(HDC dc, const CHECKEDDIB* dib);

// ---- Builders ----------------------------------------------------------------------

// Bitmaps 2000-2017: the colour picture of the colour mode (ITEMID 275), the
// colour correction (333), its preset (277) and the resolution (276).
WORD ColourPictureId(const DRVDEVMODE* pdm, const PRINTERDATA* ppd, WORD* id);
// Bitmap 3000, 3001, 3005 or 3006: the blank-side picture of the paper type
// (267) and the slip sheets' blank side (397).
WORD BlankSidePictureId(const DRVDEVMODE* pdm, const PRINTERDATA* ppd, WORD* id);
// Bitmap 12429, or 12430 while the image extension (432) is on.
WORD CoverPictureId(const DRVDEVMODE* pdm, const PRINTERDATA* ppd, WORD* id);

// A bitmap resource with a colour table as a device bitmap and the logical
// palette of its table.
WORD LoadPaletteBitmap(HMODULE module, WORD id, HBITMAP* bitmap, HPALETTE* palette);
// The same for a checked bitmap.
WORD PaletteBitmapOf(const CHECKEDDIB& dib, HBITMAP* bitmap, HPALETTE* palette);
// A bitmap resource of the module, checked; its block and size when asked.
bool FindPackedDib(HMODULE module, WORD id, CHECKEDDIB* dib, const BYTE** block, DWORD* size);

// Which conditions of a model picture count: control 1187 every one, 1310
// only those on installed options (ITEMIDs 769-798, 800, 801, 1029).
inline constexpr int kDocumentPictures = 1187;
inline constexpr int kOptionPictures = 1310;
// Whether a picture record is shown for the settings: 0 (and *shown),
// or PICTURE_NO_SETTING when a condition's item cannot be read.
WORD PictureRecordShown(const MODELREC* record, int controlId, const DRVDEVMODE* pdm, const PRINTERDATA* ppd,
                        bool* shown);
// The model's pictures (MODELDB section 9) whose conditions hold, each at
// its record's position. A picture whose bitmap is not whole is left out.
WORD BuildModelPictures(MODELDB* model, int controlId, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, HDC dc,
                        BITMAPLIST* out);
// The model's own bitmap, centred.
WORD BuildModelBitmap(MODELDB* model, HDC dc, BITMAPLIST* out);

// The colour-adjustment sample: bitmap 373, its colour table copied to be
// rewritten for each painting while the resource's own stays as it is.
struct SAMPLEPICTURE {
  const BYTE* resource;     // the locked resource: header, colour table, bits
  const RGBQUAD* original;  // the resource's colour table, never changed
  CHECKEDDIB copy;          // its header, the table rewritten for each painting, the resource's bits
};
inline constexpr WORD kSampleBitmap = 373;
// Loads the sample into ui->pSample (when it is not there yet).
WORD LoadSamplePicture(HMODULE module, UISTATE* ui);
void FreeSamplePicture(UISTATE* ui);
// One range of colour-table entries adjusted by adjustment group 0-3.
WORD AdjustSampleRange(SAMPLEPICTURE* sample, int first, int last, int group, const DRVDEVMODE* pdm,
                       const PRINTERDATA* ppd);
// The sample with the working colour adjustment: one entry, centred, and
// the palette of the adjusted colours.
WORD BuildAdjustedSample(SAMPLEPICTURE* sample, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, HDC dc,
                         BITMAPLIST* out, HPALETTE* palette);

// ---- The page-layout picture -----------------------------------------------------

// The composite picture of controls 1186 and 1354: the sheet, the logical
// pages on it in their order and turn, and the marks of the other layout
// settings.
WORD BuildLayoutPicture(HMODULE module, HWND page, int controlId, const DRVDEVMODE* pdm, BITMAPLIST* out);

// ---- Icons ---------------------------------------------------------------------------

// The icon a control shows for the settings, or 0 when the rule leaves the
// control as it is.
WORD SettingIconId(int controlId, const DRVDEVMODE* pdm, const PRINTERDATA* ppd);
// Icons 1199, 1205, 5025 and 5026, and 1830, set from the working settings.
void UpdateSettingIcon(HWND page, int controlId);
void UpdateColorIcon(HWND page, int controlId);

// ---- Controls ------------------------------------------------------------------------

// The window procedure of the picture controls (exported as
// bmp_ControlPaintProc): paints the control's picture at WM_PAINT and
// passes every message on to the control's own procedure.
LRESULT PictureControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The exported procedure itself, as the controls are given it.
WNDPROC PictureWindowProcedure();

// The own handler of every picture row of the control tables.
LRESULT PictureControlHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);
// The owner-drawn pictures of single bitmaps: the paper page's 1482
// (bitmap 222) and the document monitor page's 1281 (226), in the middle of
// the control on the button face colour.
LRESULT PageBitmapHandler(PAGECALL* call, UINT message, WPARAM wParam, LPARAM lParam, CONTROLROW* row);

// What the pictures keep of a sheet (the sample, the icons shown), freed at
// the sheet's end.
void FreeSheetPictures(UISTATE* ui);
