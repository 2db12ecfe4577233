// The watermark page's preview: a miniature of the printed page with the
// active watermark at its place, drawn by the page (the control is an
// owner-drawn button), and the mouse over it, which drags the watermark and
// writes the offsets it is dragged to into the page's offset edits.
#include <algorithm>
#include <cmath>
#include <string>

#include "controls/controls.h"
#include "sheets/sheet_session.h"
#include "gdi/dc_draw.h"
#include "model/items.h"
#include "model/option_lists.h"
#include "ui/pxlui.h"
#include "user/resources.h"
#include "watermarks/stamps.h"

namespace {

constexpr int kPreview = 16101, kOffsetXEdit = 16119, kOffsetYEdit = 16122;
constexpr ITEMID kChoice = 366, kCentred = 371, kFourCorners = 404, kColourMode = 275, kOffsetX = 364, kOffsetY = 365;
constexpr int kCursorOver = 0, kCursorDragging = 1;

HWND PageOf(HWND preview) { return GetParent(preview); }

POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))), static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))};
}

POINT CentreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

bool Overlaps(const RECT& a, const RECT& b) {
  RECT both{};
  return IntersectRect(&both, &a, &b) != FALSE;
}

void ShowCursor(HWND page, int which) {
  HCURSOR cursor = which < 0 ? nullptr : WatermarkCursor(page, which);
  SetCursor(cursor != nullptr ? cursor : LoadCursorW(nullptr, IDC_ARROW));
}

// The watermark's box moved so that its centre is the pointer less the
// place it was taken at.
RECT MovedBox(const WATERMARKSTATE& w, POINT at) {
  RECT moved = w.stamp;
  const POINT centre = CentreOf(w.stamp);
  OffsetRect(&moved, at.x - w.grab.x - centre.x, at.y - w.grab.y - centre.y);
  return moved;
}

std::u16string Millimetres(LONG tenths) {
  std::u16string text;
  const ITEMVALUE v = ItemLong(tenths);
  FormatEditValue(&text, 1, TRUE, ITEMTYPE_I32, &v);
  return text;
}

// An offset (tenths of a millimetre) held to the range of its setting.
LONG WithinRange(HWND page, ITEMID item, LONG offset) {
  ITEMBINDING binding{};
  binding.item = item;
  binding.list = SheetOptionList(PageContext(page), item);
  LONG low = 0, high = 0;
  if (GetOptionListKind(binding.list) != LISTKIND_RANGE || !BindingRange(&binding, &low, &high) || low > high)
    return offset;
  return std::clamp(offset, low, high);
}

// Writes the offsets of the dragged watermark's centre into the edits,
// which store them: a watermark dragged further than the offsets go stops
// at their end, and the edits show where it stopped.
void DragTo(HWND page, const RECT& moved, const RECT& paper, const PAGEGEOMETRY& g) {
  const POINT centre = CentreOf(moved), middle = CentreOf(paper);
  const double dx = centre.x - middle.x, dy = centre.y - middle.y;
  const double pw = paper.right - paper.left, ph = paper.bottom - paper.top;
  const LONG x = WithinRange(page, kOffsetX, static_cast<LONG>(std::trunc(double(g.width) / g.xdpi * 254 * dx / pw)));
  const LONG y =
      WithinRange(page, kOffsetY, -static_cast<LONG>(std::trunc(double(g.height) / g.ydpi * 254 * dy / ph)));
  SetDlgItemTextW(page, kOffsetXEdit, Millimetres(x).c_str());
  SetDlgItemTextW(page, kOffsetYEdit, Millimetres(y).c_str());
}

// The mouse over the preview.
void OnMouse(HWND preview, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND page = PageOf(preview);
  WATERMARKSTATE* w = SheetWatermarks(page);
  if (w == nullptr) return;
  const POINT at = PointOf(lParam);
  const PAGEGEOMETRY g = PreviewGeometry(page);
  const RECT paper = PreviewPageRect(w->control, g);
  // A page without a size or resolution takes no drag: its offsets could
  // not be worked out.
  const bool usable = w->painted && UsableGeometry(g) && paper.right > paper.left && paper.bottom > paper.top;
  const bool draggable = usable && StampDraggable(page);
  switch (message) {
    case WM_LBUTTONDOWN:
      w->dragging = false;
      if (!usable || !PtInRect(&paper, at) || !PtInRect(&w->stamp, at)) return;
      if (draggable) {
        ShowCursor(page, kCursorDragging);
        const POINT centre = CentreOf(w->stamp);
        w->grab = POINT{at.x - centre.x, at.y - centre.y};
      }
      w->dragging = true;
      SetCapture(preview);
      return;
    case WM_MOUSEMOVE: {
      if (!draggable) {
        ShowCursor(page, -1);
        return;
      }
      if ((wParam & MK_LBUTTON) != 0 && w->dragging) {
        ShowCursor(page, kCursorDragging);
        const RECT moved = MovedBox(*w, at);
        if (Overlaps(moved, paper)) DragTo(page, moved, paper, g);
        else ShowCursor(page, -1);
        return;
      }
      ShowCursor(page, PtInRect(&w->stamp, at) ? kCursorOver : -1);
      return;
    }
    case WM_LBUTTONUP: {
      const bool was = w->dragging;
      w->dragging = false;
      if (GetCapture() == preview) ReleaseCapture();
      const bool over = was && PtInRect(&paper, at) && Overlaps(MovedBox(*w, at), paper);
      ShowCursor(page, over && draggable ? kCursorOver : -1);
      return;
    }
    default: return;
  }
}

}  // namespace

bool StampDraggable(HWND page) {
  SHEETCONTEXT* c = PageContext(page);
  STAMPRECORD active{};
  // A sheet that allows no changes shows the watermark but does not move it.
  return c != nullptr && c->ui->changesAllowed && ReadNumber(kChoice, c->pdm, c->ppd) != 0 &&
         GetActiveStamp(page, &active) &&
         active.text[0] != u'\0' && ReadNumber(kCentred, c->pdm, c->ppd) == 0 &&
         ReadNumber(kFourCorners, c->pdm, c->ppd) == 0;
}

bool ShownStamp(HWND page, STAMPRECORD* record) {
  if (!GetActiveStamp(page, record)) return false;
  if (record->colour == STAMP_CUSTOM_COLOUR) record->colour = record->customColour;
  return true;
}

void InstallPreviewProcedure(HWND page) {
  WATERMARKSTATE* w = SheetWatermarks(page);
  HWND preview = GetDlgItem(page, kPreview);
  if (w == nullptr || preview == nullptr) return;
  // Recorded at the page's first opening, and used again when the page is
  // made anew.
  if (w->previewOldProc == nullptr) {
    w->previewOldProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(preview, GWLP_WNDPROC));
    w->previewProc = uiWMPreviewCtlProc;
  }
  SetWindowLongPtrW(preview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w->previewProc));
  w->painted = false;
  w->dragging = false;
}

void PaintPreview(HWND page, const DRAWITEMSTRUCT* item) {
  WATERMARKSTATE* w = SheetWatermarks(page);
  if (w == nullptr || item == nullptr || item->hDC == nullptr || (item->itemAction & ODA_DRAWENTIRE) == 0) return;
  HDC dc = item->hDC;
  const PAGEGEOMETRY g = PreviewGeometry(page);
  const RECT paper = PreviewPageRect(item->rcItem, g);
  w->control = item->rcItem;
  FillRect(dc, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
  // The page: a black outline around white.
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  const POINT corners[4] = {{paper.left, paper.top}, {paper.right - 1, paper.top}, {paper.right - 1, paper.bottom - 1},
                            {paper.left, paper.bottom - 1}};
  Polygon(dc, corners, 4);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  STAMPRECORD shown{};
  RECT box{};
  SHEETCONTEXT* c = PageContext(page);
  const bool grey = c != nullptr && ReadNumber(kColourMode, c->pdm, c->ppd) == 1;
  if (ShownStamp(page, &shown) && UsableGeometry(g)) DrawStampPreview(dc, shown, paper, &box, g, grey);
  w->stamp = box;
  w->painted = true;
}

LRESULT uiWMPreviewCtlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WATERMARKSTATE* w = SheetWatermarks(PageOf(hwnd));
  if (msg == WM_LBUTTONDOWN || msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP) OnMouse(hwnd, msg, wParam, lParam);
  // Every message goes on to the control's own procedure.
  WNDPROC old = w != nullptr ? w->previewOldProc : nullptr;
  return old != nullptr ? CallWindowProcW(old, hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}
