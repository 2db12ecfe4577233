// The document events of a print job: at the end of every page the job's
// watermark is drawn onto the application's device context, which hands
// the drawing to the renderer like any other. The renderer gives the job's
// own settings and the page's number through its private escapes; the
// settings of a property sheet open in the same process play no part.
#include "controls/controls.h"
#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_escape.h"
#include "gdi/dc_state.h"
#include "model/item_ids.h"
#include "ui/pxlui.h"
#include "watermarks/stamp_paint.h"
#include "watermarks/stamps.h"

namespace {

constexpr int ESC_GET_DRVDEVMODE = 0x6001;
constexpr int ESC_GET_PAGENUMBER = 0x6002;
constexpr int ESC_STAMP_DRAWING = 0x6003;

LONG StampDrawing(HDC dc, DWORD on) {
  DWORD old = 0;
  return ExtEscape(dc, ESC_STAMP_DRAWING, sizeof on, reinterpret_cast<LPCSTR>(&on), sizeof old,
                   reinterpret_cast<LPSTR>(&old));
}

}  // namespace

void PrintPageStamp(HDC dc) {
  // The renderer draws see-through colours as its pattern while this lasts.
  StampDrawing(dc, 1);
  DRVDEVMODE job{};
  LONG page = 0;
  const bool answered =
      ExtEscape(dc, ESC_GET_DRVDEVMODE, 0, nullptr, sizeof job, reinterpret_cast<LPSTR>(&job)) > 0 &&
      ExtEscape(dc, ESC_GET_PAGENUMBER, 0, nullptr, sizeof page, reinterpret_cast<LPSTR>(&page)) > 0;
  STAMPRECORD stamp{};
  if (answered && ReadStampItems(StampColumn::Active, &job, nullptr, &stamp) && stamp.text[0] != u'\0' &&
      (stamp.firstPageOnly != 1 || page < 2)) {
    const int saved = SaveDC(dc);
    // The page's own pixels whatever the application left: no world
    // transform (it can only be reset in the advanced mode), no mapping.
    SetGraphicsMode(dc, GM_ADVANCED);
    ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
    SetGraphicsMode(dc, GM_COMPATIBLE);
    SetMapMode(dc, MM_TEXT);
    SetBkMode(dc, TRANSPARENT);
    SetTextCharacterExtra(dc, 0);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    const SIZE size{GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    HRGN clip = CreateRectRgn(0, 0, size.cx, size.cy);
    SelectClipRgn(dc, clip);
    if (stamp.colour == STAMP_CUSTOM_COLOUR) stamp.colour = stamp.customColour;
    // Grey is the job's own choice of colour mode.
    const bool grey = ReadNumber(kItemColorMode, &job, nullptr) == 1;
    PaintStamp(dc, stamp, size, nullptr, ReadNumber(kItemStampRop, &job, nullptr) == 1 ? STAMP_MODE_PRINT_MASK : STAMP_MODE_PRINT, grey);
    RestoreDC(dc, saved);
    DeleteObject(clip);
  }
  StampDrawing(dc, 0);
}

int DrvDocumentEvent(HANDLE, HDC hdc, int iEsc, ULONG, void*, ULONG, void*) {
  if (iEsc == DOCUMENTEVENT_ENDPAGE && hdc != nullptr) PrintPageStamp(hdc);
  return DOCUMENTEVENT_SUCCESS;
}
