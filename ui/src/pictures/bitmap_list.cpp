// Lists of bitmaps and their drawing on a picture control.
//
// A transparent picture is put together in a memory bitmap of the
// control's size and copied to the control at once, so the control never
// shows half a picture: the background first (the button face, the
// background tile or a colour), then each bitmap with its magenta pixels
// left out through a mask. An opaque picture is copied straight to the
// control with its palette selected.

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "kernel/global_memory.h"
#include "gdi/dc_bitmaps.h"
#include "pictures/pictures.h"
#include "user/resources.h"

namespace {

constexpr WORD kTileBitmap = 374;

// The background of a transparent picture.
HBRUSH BackgroundBrush(HMODULE module, COLORREF background) {
  if (background == GetSysColor(COLOR_BTNFACE)) return CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  if (background == kTileBackground) {
    HBITMAP tile = LoadBitmapW(module, MAKEINTRESOURCEW(kTileBitmap));
    if (tile == nullptr) return nullptr;
    HBRUSH brush = CreatePatternBrush(tile);
    DeleteObject(tile);  // the brush keeps its own copy of the pattern
    return brush;
  }
  return CreateSolidBrush(background);
}

// The entry's corner, centring an entry at (0, 0) (the entry keeps it).
bool Place(BITMAPENTRY* e, const RECT& client, BITMAP* info) {
  if (GetObjectW(e->bitmap, sizeof *info, info) == 0) return false;
  if (e->x == 0 && e->y == 0) {
    e->x = (client.right - client.left - info->bmWidth) / 2;
    e->y = (client.bottom - client.top - info->bmHeight) / 2;
  }
  return true;
}

// One bitmap over what `target` holds, its magenta pixels left out: a mask
// of the magenta pixels (1) keeps the target where the bitmap's own pixels
// cancel out of the two inversions.
bool DrawMasked(HDC target, HDC reference, const BITMAPENTRY& e, const BITMAP& info) {
  HDC source = CreateCompatibleDC(reference);
  HDC maskDc = CreateCompatibleDC(reference);
  HBITMAP mask = CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
  bool ok = source != nullptr && maskDc != nullptr && mask != nullptr;
  HGDIOBJ oldSource = nullptr, oldMask = nullptr;
  if (ok) {
    oldSource = SelectObject(source, e.bitmap);
    oldMask = SelectObject(maskDc, mask);
    ok = oldSource != nullptr && oldMask != nullptr;
  }
  if (ok) {
    SetBkColor(source, kMaskColour);
    ok = BitBlt(maskDc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY) &&
         BitBlt(target, e.x, e.y, info.bmWidth, info.bmHeight, source, 0, 0, SRCINVERT) &&
         BitBlt(target, e.x, e.y, info.bmWidth, info.bmHeight, maskDc, 0, 0, SRCAND) &&
         BitBlt(target, e.x, e.y, info.bmWidth, info.bmHeight, source, 0, 0, SRCINVERT);
  }
  if (oldSource != nullptr) SelectObject(source, oldSource);
  if (oldMask != nullptr) SelectObject(maskDc, oldMask);
  if (mask != nullptr) DeleteObject(mask);
  if (maskDc != nullptr) DeleteDC(maskDc);
  if (source != nullptr) DeleteDC(source);
  return ok;
}

WORD DrawTransparent(HMODULE module, HDC dc, const RECT& client, BITMAPLIST list, COLORREF background) {
  const int width = client.right - client.left, height = client.bottom - client.top;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP buffer = CreateCompatibleBitmap(dc, width, height);
  HBRUSH brush = BackgroundBrush(module, background);
  bool ok = memory != nullptr && buffer != nullptr && brush != nullptr;
  HGDIOBJ old = ok ? SelectObject(memory, buffer) : nullptr;
  ok = ok && old != nullptr;
  if (ok) {
    const RECT all{0, 0, width, height};
    ok = FillRect(memory, &all, brush) != 0;
  }
  for (BITMAPENTRY* e = list; ok && e->bitmap != nullptr; ++e) {
    BITMAP info{};
    ok = Place(e, client, &info) && DrawMasked(memory, dc, *e, info);
  }
  ok = ok && BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  if (old != nullptr) SelectObject(memory, old);
  if (brush != nullptr) DeleteObject(brush);
  if (buffer != nullptr) DeleteObject(buffer);
  if (memory != nullptr) DeleteDC(memory);
  return ok ? PICTURE_DONE : PICTURE_GDI_FAILED;
}

WORD DrawOpaque(HDC dc, const RECT& client, BITMAPLIST list, HPALETTE palette) {
  HPALETTE oldPalette = palette != nullptr ? SelectPalette(dc, palette, FALSE) : nullptr;
  HDC memory = CreateCompatibleDC(dc);
  bool ok = memory != nullptr && (palette == nullptr || oldPalette != nullptr);
  for (BITMAPENTRY* e = list; ok && e->bitmap != nullptr; ++e) {
    BITMAP info{};
    ok = Place(e, client, &info);
    HGDIOBJ old = ok ? SelectObject(memory, e->bitmap) : nullptr;
    ok = ok && old != nullptr && BitBlt(dc, e->x, e->y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    if (old != nullptr) SelectObject(memory, old);
  }
  if (memory != nullptr) DeleteDC(memory);
  if (oldPalette != nullptr) SelectPalette(dc, oldPalette, FALSE);
  return ok ? PICTURE_DONE : PICTURE_GDI_FAILED;
}

}  // namespace

BITMAPLIST AllocBitmapList(int capacity) {
  if (capacity < 0) return nullptr;
  return static_cast<BITMAPLIST>(GlobalAlloc(GPTR, static_cast<SIZE_T>(capacity + 1) * sizeof(BITMAPENTRY)));
}

bool AppendBitmap(BITMAPLIST* list, int* capacity, int step, HBITMAP bitmap, LONG x, LONG y) {
  if (list == nullptr || *list == nullptr || capacity == nullptr) return false;
  int used = 0;
  while ((*list)[used].bitmap != nullptr) ++used;
  if (used >= *capacity) {
    const int grown = *capacity + (step > 0 ? step : 1);
    auto* bigger = static_cast<BITMAPLIST>(
        GlobalReAlloc(*list, static_cast<SIZE_T>(grown + 1) * sizeof(BITMAPENTRY), GMEM_MOVEABLE | GMEM_ZEROINIT));
    if (bigger == nullptr) return false;
    *list = bigger;
    *capacity = grown;
  }
  (*list)[used] = BITMAPENTRY{bitmap, x, y};
  (*list)[used + 1] = BITMAPENTRY{};
  return true;
}

void FreeBitmapList(BITMAPLIST list) {
  if (list == nullptr) return;
  for (BITMAPENTRY* e = list; e->bitmap != nullptr; ++e) DeleteObject(e->bitmap);
  GlobalFree(list);
}

WORD DrawBitmapList(HMODULE module, HWND control, int controlId, BITMAPLIST list, HPALETTE palette, BOOL transparent,
                    COLORREF background) {
  if (module == nullptr || control == nullptr || controlId == 0 || list == nullptr) return PICTURE_BAD_ARGUMENT;
  RECT client{};
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  if (dc == nullptr) return PICTURE_GDI_FAILED;
  const WORD result = transparent ? DrawTransparent(module, dc, client, list, background)
                                  : DrawOpaque(dc, client, list, palette);
  ReleaseDC(control, dc);
  return result;
}
