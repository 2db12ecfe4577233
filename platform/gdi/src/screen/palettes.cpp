// Logical palettes: made from LOGPALETTE records, selected into any DC,
// realized (on this true-colour screen every entry maps as it is).
#include <algorithm>
#include <utility>

#include "dc_internal.h"
#include "dc_objects.h"
#include "gdi/dc_bitmaps.h"
#include "kernel/last_error.h"
#include "screen/bitmap_pixels.h"
#include "win/errors.h"

using gdi::detail::FindObject;
using gdi::detail::GdiObject;
using gdi::detail::ObjectKind;

// Colours are kept as 0xRRGGBB, and the flags in a parallel vector of the same length.
HPALETTE CreatePalette(const LOGPALETTE* plpal) {
  if (plpal == nullptr || plpal->palVersion != 0x300 || plpal->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_unique<GdiObject>();
  object->kind = ObjectKind::kPalette;
  for (WORD i = 0; i < plpal->palNumEntries; ++i) {
    const PALETTEENTRY& e = plpal->palPalEntry[i];
    object->palette.push_back(ULONG(e.peRed) << 16 | ULONG(e.peGreen) << 8 | e.peBlue);
    object->paletteFlags.push_back(e.peFlags);
  }
  return static_cast<HPALETTE>(gdi::detail::AddObject(std::move(object)));
}

// The last argument is ignored. The stock palette is stored as null, so "none selected" and "stock
// selected" are the same state.
HPALETTE SelectPalette(HDC hdc, HPALETTE hPal, BOOL) {
  gdi::detail::DrawState* s = gdi::detail::AnyDrawState(hdc);
  // A handle that names no palette leaves the DC's selection unchanged.
  if (s == nullptr || FindObject(hPal, ObjectKind::kPalette) == nullptr) return nullptr;
  HPALETTE old = s->palette ? s->palette : static_cast<HPALETTE>(gdi::detail::StockPalette());
  s->palette = hPal == gdi::detail::StockPalette() ? nullptr : hPal;
  return old;
}

UINT RealizePalette(HDC hdc) {
  gdi::detail::DrawState* s = gdi::detail::AnyDrawState(hdc);
  if (s == nullptr) return GDI_ERROR;
  const GdiObject* p = s->palette ? FindObject(s->palette, ObjectKind::kPalette) : nullptr;
  // Returns 0 when the stock palette is selected, since it is stored as null.
  return p ? UINT(p->palette.size()) : 0;
}

UINT GetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, PALETTEENTRY* pPalEntries) {
  const GdiObject* p = FindObject(hpal, ObjectKind::kPalette);
  if (p == nullptr) return 0;
  const UINT n = UINT(p->palette.size());
  // A null buffer asks for the total count.
  if (pPalEntries == nullptr) return n;
  if (iStart >= n) return 0;
  // The count is clipped to the entries left: 16 entries, start 10, asking for 20 gives 6.
  const UINT count = std::min(cEntries, n - iStart);
  for (UINT i = 0; i < count; ++i) {
    const ULONG c = p->palette[iStart + i];
    pPalEntries[i] = {BYTE(c >> 16), BYTE(c >> 8), BYTE(c), p->paletteFlags[iStart + i]};
  }
  return count;
}

UINT SetPaletteEntries(HPALETTE hpal, UINT iStart, UINT cEntries, const PALETTEENTRY* pPalEntries) {
  GdiObject* p = FindObject(hpal, ObjectKind::kPalette);
  // Stock palettes cannot be changed.
  if (p == nullptr || p->stock || pPalEntries == nullptr) return 0;
  const UINT n = UINT(p->palette.size());
  if (iStart >= n) return 0;
  const UINT count = std::min(cEntries, n - iStart);
  for (UINT i = 0; i < count; ++i) {
    const PALETTEENTRY& e = pPalEntries[i];
    p->palette[iStart + i] = ULONG(e.peRed) << 16 | ULONG(e.peGreen) << 8 | e.peBlue;
    p->paletteFlags[iStart + i] = e.peFlags;
  }
  return count;
}

UINT GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
  const GdiObject* p = FindObject(h, ObjectKind::kPalette);
  if (p == nullptr) return CLR_INVALID;
  return gdi::detail::NearestIndex(p->palette, gdi::detail::DeviceColor(color));
}
