// The state of any DC: SaveDC and RestoreDC, the attributes read back, and
// the coordinate calls that the drawing files do not need themselves.
#include "gdi/dc_state.h"

#include <cmath>
#include <utility>

#include "dc_internal.h"
#include "dc_objects.h"
#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "kernel/last_error.h"
#include "win/errors.h"

namespace {

using gdi::detail::AnyDc;
using gdi::detail::DrawState;

// The saved stack of the DC the handle names: the raster DC's when there is one, and the printer
// DC's otherwise.
std::vector<DrawState>* SavedOf(const AnyDc& dc) { return dc.raster ? &dc.raster->saved : &dc.printer->saved; }

// A copy of the state without the engine objects the DC keeps for it: those
// belong to the live state and are made again for a restored one.
DrawState Detached(const DrawState& s) {
  // The copy keeps every attribute but drops the font and text objects, so nothing saved refers to
  // an engine object that the live state may delete; a restored state builds them again on first
  // use.
  DrawState copy = s;
  copy.fillBrush = {};
  copy.penBrush = {};
  copy.fontObject = nullptr;
  copy.textObjects = {};
  copy.fontSerial = 0;
  copy.fontScale = 0;
  return copy;
}

// Reads one attribute through a member pointer, or gives back `failure` when the handle names no
// DC.
template <typename T>
T Read(HDC hdc, T DrawState::*field, T failure) {
  const DrawState* s = gdi::detail::AnyDrawState(hdc);
  return s ? s->*field : failure;
}

// Copies a point or size attribute out, and fails for an unknown handle or a null output pointer.
template <typename T>
BOOL ReadPair(HDC hdc, T DrawState::*field, T* out) {
  const DrawState* s = gdi::detail::AnyDrawState(hdc);
  if (s == nullptr || out == nullptr) return FALSE;
  *out = s->*field;
  return TRUE;
}

// Returns the old origin through `old` when it is given, then moves the origin: (10, 5) offset by
// (-3, 2) becomes (7, 7).
BOOL OffsetOrigin(HDC hdc, POINT DrawState::*field, int x, int y, POINT* old) {
  DrawState* s = gdi::detail::AnyDrawState(hdc);
  if (s == nullptr) return FALSE;
  if (old) *old = s->*field;
  (s->*field).x += x;
  (s->*field).y += y;
  return TRUE;
}

}  // namespace

// The result is the new depth: the first save on a DC returns 1, and the next one returns 2.
int SaveDC(HDC hdc) {
  AnyDc dc = gdi::detail::FindAnyDc(hdc);
  if (!dc) return 0;
  std::vector<DrawState>* saved = SavedOf(dc);
  saved->push_back(Detached(*dc.state));
  return int(saved->size());
}

BOOL RestoreDC(HDC hdc, int nSavedDC) {
  AnyDc dc = gdi::detail::FindAnyDc(hdc);
  if (!dc) return FALSE;
  std::vector<DrawState>* saved = SavedOf(dc);
  const int depth = int(saved->size());
  // A negative count is taken from the top. With depth 3, -1 gives level 3 and -3 gives level 1; 0
  // or anything past the depth fails below.
  const int level = nSavedDC < 0 ? depth + 1 + nSavedDC : nSavedDC;
  if (level < 1 || level > depth) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The live state's engine objects are released before it is overwritten, since the saved copy
  // carries none.
  gdi::detail::ReleaseDrawState(*dc.state);
  *dc.state = std::move((*saved)[size_t(level - 1)]);
  // Drops the restored level and every level above it, so restoring level 2 of 3 leaves depth 1.
  saved->resize(size_t(level - 1));
  return TRUE;
}

// An unknown handle gives CLR_INVALID for the colours and 0 for the modes.
COLORREF GetBkColor(HDC hdc) { return Read(hdc, &DrawState::bkColor, COLORREF(CLR_INVALID)); }
COLORREF GetTextColor(HDC hdc) { return Read(hdc, &DrawState::textColor, COLORREF(CLR_INVALID)); }
int GetBkMode(HDC hdc) { return Read(hdc, &DrawState::bkMode, 0); }
int GetROP2(HDC hdc) { return Read(hdc, &DrawState::rop2, 0); }
int GetPolyFillMode(HDC hdc) { return Read(hdc, &DrawState::polyFillMode, 0); }
int GetMapMode(HDC hdc) { return Read(hdc, &DrawState::mapMode, 0); }
int GetStretchBltMode(HDC hdc) { return Read(hdc, &DrawState::stretchMode, 0); }
int GetGraphicsMode(HDC hdc) { return Read(hdc, &DrawState::graphicsMode, 0); }
// 0x80000000 is the failure value, the same one SetTextCharacterExtra returns.
int GetTextCharacterExtra(HDC hdc) { return Read(hdc, &DrawState::charExtra, int(0x80000000)); }

BOOL GetCurrentPositionEx(HDC hdc, POINT* lppt) { return ReadPair(hdc, &DrawState::position, lppt); }
BOOL GetViewportOrgEx(HDC hdc, POINT* lppoint) { return ReadPair(hdc, &DrawState::viewportOrg, lppoint); }
BOOL GetWindowOrgEx(HDC hdc, POINT* lppoint) { return ReadPair(hdc, &DrawState::windowOrg, lppoint); }
BOOL GetViewportExtEx(HDC hdc, SIZE* lpsize) { return ReadPair(hdc, &DrawState::viewportExt, lpsize); }
BOOL GetWindowExtEx(HDC hdc, SIZE* lpsize) { return ReadPair(hdc, &DrawState::windowExt, lpsize); }
BOOL GetBrushOrgEx(HDC hdc, POINT* lppt) { return ReadPair(hdc, &DrawState::brushOrg, lppt); }

BOOL OffsetViewportOrgEx(HDC hdc, int x, int y, POINT* lppt) {
  return OffsetOrigin(hdc, &DrawState::viewportOrg, x, y, lppt);
}
BOOL OffsetWindowOrgEx(HDC hdc, int x, int y, POINT* lppt) {
  return OffsetOrigin(hdc, &DrawState::windowOrg, x, y, lppt);
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* lppt) {
  DrawState* s = gdi::detail::AnyDrawState(hdc);
  if (s == nullptr) return FALSE;
  if (lppt) *lppt = s->brushOrg;
  s->brushOrg = {x, y};
  return TRUE;
}

int SetTextCharacterExtra(HDC hdc, int extra) {
  DrawState* s = gdi::detail::AnyDrawState(hdc);
  if (s == nullptr) return int(0x80000000);
  return std::exchange(s->charExtra, extra);
}

BOOL DPtoLP(HDC hdc, POINT* lppt, int c) {
  DrawState* s = gdi::detail::AnyDrawState(hdc);
  // A zero count with a null array succeeds without touching anything.
  if (s == nullptr || (c > 0 && lppt == nullptr)) return FALSE;
  const gdi::detail::Affine a = gdi::detail::DeviceTransformOf(*s);
  // Subtracts the translation and applies the inverse 2x2 matrix, rounding to nearest. With m11 =
  // m22 = 2, dx = 10 and a determinant of 4, device x 30 becomes (30 - 10) * 2 / 4 = 10.
  const double det = a.m11 * a.m22 - a.m12 * a.m21;
  // A singular transform fails before any point is changed.
  if (det == 0) return FALSE;
  for (int i = 0; i < c; ++i) {
    const double x = lppt[i].x - a.dx, y = lppt[i].y - a.dy;
    lppt[i] = {LONG(std::lround((x * a.m22 - y * a.m21) / det)), LONG(std::lround((y * a.m11 - x * a.m12) / det))};
  }
  return TRUE;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  AnyDc dc = gdi::detail::FindAnyDc(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc.state->pen;
    case OBJ_BRUSH: return dc.state->brush;
    // With no font or palette selected, the stock one is reported.
    case OBJ_FONT: return dc.state->font ? dc.state->font : static_cast<HFONT>(gdi::detail::StockFont());
    case OBJ_PAL: return dc.state->palette ? dc.state->palette : gdi::detail::StockPalette();
    // Only a raster DC that is not drawing to a surface has a bitmap; other DCs get null, and no
    // error is set.
    case OBJ_BITMAP: return dc.raster && !dc.raster->IsSurface() ? dc.raster->bitmap : nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}
