// The picture controls of the pages: each is a static control whose window
// procedure is replaced by bmp_ControlPaintProc, which draws the control's
// picture from the working settings at every WM_PAINT. The rows of the
// control tables bind the controls to PictureControlHandler, which does the
// replacing when the page starts and asks for a new painting (or a new
// icon) when the settings change.
//
// Every message a picture control receives goes on to the control's own
// procedure, whatever the state of its page: a paint that is not passed on
// is never validated and would come back at once, and the control's own
// end (WM_DESTROY, WM_NCDESTROY) must reach it.

#include "gdi/dc.h"
#include "commctrl/prsht.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_bitmaps.h"
#include "pictures/pictures.h"
#include "sheets/sheet_session.h"
#include "user/resources.h"

namespace {

// How a control's picture is drawn.
enum class Kind { kNone, kLayout, kModelPictures, kModelBitmap, kColour, kSample, kBlankSide, kCover, kIcon };

Kind KindOf(int id) {
  switch (id) {
    case 1186: case 1354: return Kind::kLayout;
    case 1187: case 1310: return Kind::kModelPictures;
    case 1217: return Kind::kModelBitmap;
    case 1285: return Kind::kColour;
    case 1282: return Kind::kSample;
    case 3002: return Kind::kBlankSide;
    case 12422: return Kind::kCover;
    case 1199: case 1205: case 5025: case 5026: case 1830: return Kind::kIcon;
    default: return Kind::kNone;
  }
}

bool Painted(Kind k) { return k != Kind::kNone && k != Kind::kIcon; }

constexpr WORD kFallbackColourPicture = 2003;
constexpr LONG kBlankSideX = 30, kBlankSideY = 10;

// The procedure a picture control had before it was given ours: the one
// the sheet saved (a static control's), or, when the page's state is gone,
// the procedure of the control's class.
WNDPROC OwnProcedure(HWND control, const UISTATE* ui) {
  if (ui != nullptr && ui->pfnStaticProc != nullptr) return ui->pfnStaticProc;
  WCHAR name[64] = {};
  WNDCLASSW cls{};
  if (GetClassNameW(control, name, 64) > 0 && GetClassInfoW(nullptr, name, &cls) && cls.lpfnWndProc != PictureWindowProcedure())
    return cls.lpfnWndProc;
  return nullptr;
}

void Subclass(HWND control, UISTATE* ui) {
  if (control == nullptr) return;
  const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
  if (current == PictureWindowProcedure()) return;
  if (ui->pfnStaticProc == nullptr) ui->pfnStaticProc = current;
  ui->pfnPictureProc = PictureWindowProcedure();
  SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ui->pfnPictureProc));
}

void Invalidate(HWND page, int id) {
  HWND control = GetDlgItem(page, id);
  if (control == nullptr) return;
  RECT client{};
  GetClientRect(control, &client);
  InvalidateRect(control, &client, FALSE);
}

// A single bitmap as a list; the bitmap is the list's (or deleted).
WORD SingleBitmap(HBITMAP bitmap, LONG x, LONG y, BITMAPLIST* out) {
  *out = nullptr;
  if (bitmap == nullptr) return PICTURE_NO_RESOURCE;
  BITMAPLIST list = AllocBitmapList(1);
  if (list == nullptr) {
    DeleteObject(bitmap);
    return PICTURE_NO_MEMORY;
  }
  list[0] = BITMAPENTRY{bitmap, x, y};
  *out = list;
  return PICTURE_DONE;
}

WORD PaletteBitmapList(HMODULE module, WORD id, BITMAPLIST* out, HPALETTE* palette) {
  HBITMAP bitmap = nullptr;
  if (WORD result = LoadPaletteBitmap(module, id, &bitmap, palette)) return result;
  const WORD result = SingleBitmap(bitmap, 0, 0, out);
  if (result != PICTURE_DONE && *palette != nullptr) {
    DeleteObject(*palette);
    *palette = nullptr;
  }
  return result;
}

// The control's picture, built from the working settings and drawn.
void PaintPicture(HWND control, HWND page, Kind kind, int id, HDC dc) {
  UISTATE* ui = PageUiState(page);
  DRVDEVMODE* pdm = nullptr;
  PRINTERDATA* ppd = nullptr;
  if (ui == nullptr || !GetWorkingSettings(page, &pdm, &ppd)) return;
  HMODULE module = reinterpret_cast<HMODULE>(GetWindowLongPtrW(page, GWLP_HINSTANCE));
  if (module == nullptr) module = PageModule(page);
  BITMAPLIST list = nullptr;
  HPALETTE palette = nullptr;
  WORD result = PICTURE_BAD_ARGUMENT;
  BOOL transparent = TRUE;
  COLORREF background = GetSysColor(COLOR_BTNFACE);
  switch (kind) {
    case Kind::kLayout:
      result = BuildLayoutPicture(module, page, id, pdm, &list);
      background = kTileBackground;
      break;
    case Kind::kModelPictures: result = BuildModelPictures(ui->model, id, pdm, ppd, dc, &list); break;
    case Kind::kModelBitmap: result = BuildModelBitmap(ui->model, dc, &list); break;
    case Kind::kBlankSide: {
      WORD bitmap = 0;
      result = BlankSidePictureId(pdm, ppd, &bitmap);
      if (result == PICTURE_DONE)
        result = SingleBitmap(LoadBitmapW(module, MAKEINTRESOURCEW(bitmap)), kBlankSideX, kBlankSideY, &list);
      break;
    }
    case Kind::kColour: {
      transparent = FALSE;
      WORD bitmap = 0;
      result = ColourPictureId(pdm, ppd, &bitmap);
      if (result == PICTURE_DONE && FindResourceW(module, MAKEINTRESOURCEW(bitmap), RT_BITMAP) == nullptr)
        bitmap = kFallbackColourPicture;
      if (result == PICTURE_DONE) result = PaletteBitmapList(module, bitmap, &list, &palette);
      break;
    }
    case Kind::kCover: {
      transparent = FALSE;
      WORD bitmap = 0;
      result = CoverPictureId(pdm, ppd, &bitmap);
      if (result == PICTURE_DONE) result = PaletteBitmapList(module, bitmap, &list, &palette);
      break;
    }
    case Kind::kSample:
      transparent = FALSE;
      result = ui->pSample != nullptr ? BuildAdjustedSample(ui->pSample, pdm, ppd, dc, &list, &palette)
                                      : PICTURE_NO_RESOURCE;
      break;
    default: break;
  }
  if (result == PICTURE_DONE) {
    if (!transparent) {
      // What the picture leaves of the control shows the dialog's face.
      RECT client{};
      GetClientRect(control, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    }
    DrawBitmapList(module, control, id, list, palette, transparent, background);
  }
  if (palette != nullptr) DeleteObject(palette);
  FreeBitmapList(list);
}

}  // namespace

LRESULT PictureControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND page = GetParent(hwnd);
  UISTATE* ui = PageUiState(page);
  WNDPROC own = OwnProcedure(hwnd, ui);
  if (msg == WM_PAINT && ui != nullptr) {
    const int id = GetDlgCtrlID(hwnd);
    const Kind kind = KindOf(id);
    if (Painted(kind)) {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc != nullptr) PaintPicture(hwnd, page, kind, id, dc);
      EndPaint(hwnd, &ps);
    }
  }
  return own != nullptr ? CallWindowProcW(own, hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT PictureControlHandler(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW* row) {
  // The sheet's end comes without a page; nothing of the windows is left.
  if (call == nullptr || row == nullptr || call->pdm == nullptr) return 0;
  UISTATE* ui = PageUiState(call->window);
  if (ui == nullptr) return 0;
  const int id = row->entry->id;
  const Kind kind = KindOf(id);
  switch (message) {
    case WM_INITDIALOG:
      if (!Painted(kind)) return 0;
      if (kind == Kind::kSample && ui->pSample == nullptr) LoadSamplePicture(PageModule(call->window), ui);
      Subclass(GetDlgItem(call->window, id), ui);
      return 0;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr == nullptr || hdr->code != PSN_SETACTIVE) return 0;
      if (kind == Kind::kIcon) {
        UpdateSettingIcon(call->window, id);
        UpdateColorIcon(call->window, id);
      } else if (id == 1186) {
        Invalidate(call->window, id);
      }
      return 0;
    }
    case UM_REFRESH:
      if (kind == Kind::kIcon) {
        UpdateSettingIcon(call->window, id);
        UpdateColorIcon(call->window, id);
      } else if (Painted(kind) && kind != Kind::kModelBitmap) {
        Invalidate(call->window, id);
      }
      return 0;
    default: return 0;
  }
}

LRESULT PageBitmapHandler(PAGECALL* call, UINT message, WPARAM, LPARAM lParam, CONTROLROW* row) {
  if (call == nullptr || row == nullptr || message != WM_DRAWITEM) return 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  const WORD bitmap = row->entry->id == 1482 ? 222 : row->entry->id == 1281 ? 226 : 0;
  if (item == nullptr || item->hwndItem == nullptr || bitmap == 0) return 0;
  HMODULE module = PageModule(call->window);
  BITMAPLIST list = nullptr;
  if (SingleBitmap(LoadBitmapW(module, MAKEINTRESOURCEW(bitmap)), 0, 0, &list) == PICTURE_DONE)
    DrawBitmapList(module, item->hwndItem, row->entry->id, list, nullptr, TRUE, GetSysColor(COLOR_BTNFACE));
  FreeBitmapList(list);
  return TRUE;
}
