// The icons beside some choices: the binding edge of the front and back
// pages (image shift), the booklet's binding and gutter (page layout) and
// the image-adjustment mode (image page).
//
// An icon of the resource library is shared: it is loaded once a sheet,
// kept in the sheet's state and set on every control that shows it, and
// released only when the sheet ends. Setting it never destroys it, so a
// control never holds a dead icon; what a control is given back when its
// icon is replaced is either a shared icon or the control's own, which the
// control releases itself.

#include "pictures/pictures.h"
#include "sheets/sheet_session.h"
#include "user/resources.h"

namespace {

constexpr ITEMID kTurnLandscape = 260, kBindingEdge = 268, kBookletBinding = 418, kGutter = 421;
constexpr ITEMID kImageAdjustment = 322;

// Icons by binding edge: none, left (1, 3), right (2, 7), top (4, 8),
// bottom (5, 6). The back pages' icons show where the edge falls on the
// back: mirrored, and with landscape pages turned also upside down.
struct EdgeIcons {
  WORD none, left, right, top, bottom;
};
constexpr EdgeIcons kFront{358, 359, 360, 361, 362};
constexpr EdgeIcons kBack{363, 364, 365, 366, 367};
constexpr EdgeIcons kBackTurned{368, 369, 370, 372, 371};

WORD EdgeIcon(const EdgeIcons& icons, LONG edge) {
  switch (edge) {
    case 0: return icons.none;
    case 1: case 3: return icons.left;
    case 2: case 7: return icons.right;
    case 4: case 8: return icons.top;
    case 5: case 6: return icons.bottom;
    default: return 0;  // a code above 8 leaves the icon as it is
  }
}

HICON SharedIcon(UISTATE* ui, HMODULE module, WORD id) {
  for (SHEETICON& s : ui->icons)
    if (s.icon != nullptr && s.id == id) return s.icon;
  for (SHEETICON& s : ui->icons)
    if (s.icon == nullptr) {
      s.icon = LoadIconW(module, MAKEINTRESOURCEW(id));
      s.id = id;
      return s.icon;
    }
  return nullptr;  // more icons than a sheet shows
}

void ShowIcon(HWND page, int controlId) {
  UISTATE* ui = PageUiState(page);
  DRVDEVMODE* pdm = nullptr;
  PRINTERDATA* ppd = nullptr;
  if (ui == nullptr || !GetWorkingSettings(page, &pdm, &ppd)) return;
  const WORD id = SettingIconId(controlId, pdm, ppd);
  HWND control = GetDlgItem(page, controlId);
  if (id == 0 || control == nullptr) return;
  HICON icon = SharedIcon(ui, PageModule(page), id);
  if (icon != nullptr) SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

}  // namespace

WORD SettingIconId(int controlId, const DRVDEVMODE* pdm, const PRINTERDATA* ppd) {
  bool ok = true;
  auto read = [&](ITEMID item) {
    bool read_ok = true;
    const LONG v = ReadNumber(item, pdm, ppd, &read_ok);
    ok = ok && read_ok;
    return v;
  };
  WORD id = 0;
  switch (controlId) {
    case 1199: id = EdgeIcon(kFront, read(kBindingEdge)); break;
    case 1205: {
      const LONG edge = read(kBindingEdge);
      id = EdgeIcon(read(kTurnLandscape) != 0 ? kBackTurned : kBack, edge);
      break;
    }
    case 5025:
    case 5026: {
      const bool gutter = read(kGutter) != 0, right = read(kBookletBinding) == 1;
      if (controlId == 5025) id = gutter ? (right ? 647 : 641) : (right ? 646 : 640);
      else id = gutter ? (right ? 643 : 642) : (right ? 645 : 644);
      break;
    }
    case 1830:
      switch (read(kImageAdjustment)) {
        case 3: id = 1832; break;
        case 4: id = 1833; break;
        case 5: id = 1835; break;
        case 6: id = 1834; break;
        default: id = 1831; break;
      }
      break;
    default: break;
  }
  return ok ? id : 0;
}

void UpdateSettingIcon(HWND page, int controlId) {
  if (controlId == 1199 || controlId == 1205 || controlId == 5025 || controlId == 5026) ShowIcon(page, controlId);
}

void UpdateColorIcon(HWND page, int controlId) {
  if (controlId == 1830) ShowIcon(page, controlId);
}

void FreeSheetPictures(UISTATE* ui) {
  if (ui == nullptr) return;
  FreeSamplePicture(ui);
  for (SHEETICON& s : ui->icons) {
    if (s.icon != nullptr) DestroyIcon(s.icon);
    s = SHEETICON{};
  }
}
