/*
 * Makes, reads and deletes engine palettes. EngCreatePalette checks the arguments its mode needs,
 * fills a PaletteRecord and adds it to the address-keyed table. GetPaletteRecord copies a live
 * palette's record out, EngDeletePalette takes it out of the table, and the live count is the
 * table's size.
 */
#include <memory>

#include "engine_faults.h"
#include "gdi/engine.h"
#include "gdi/engine_state.h"
#include "handle_table.h"
#include "kernel/last_error.h"
#include "win/errors.h"

namespace gdi {
namespace {
struct Palette {
  PaletteRecord record{};
};
auto& Palettes() { return detail::TableOf<Palette>(); }
}  // namespace

bool GetPaletteRecord(HPALETTE hpal, PaletteRecord* out) {
  Palette* palette = Palettes().Find(hpal);
  if (palette == nullptr || out == nullptr) return false;
  *out = palette->record;
  return true;
}

std::size_t LivePaletteCount() { return Palettes().size(); }

}  // namespace gdi

HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                          FLONG flGreen, FLONG flBlue) {
  auto palette = std::make_unique<gdi::Palette>();
  gdi::PaletteRecord& record = palette->record;
  record.mode = iMode;
  // Indexed needs colours, bitfields need three nonzero masks, and RGB, BGR and CMYK need nothing
  // more; any other mode fails with ERROR_INVALID_PARAMETER.
  switch (iMode) {
    case PAL_INDEXED:
      if (cColors == 0 || pulColors == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      record.colors.assign(pulColors, pulColors + cColors);
      break;
    case PAL_BITFIELDS:
      if (flRed == 0 || flGreen == 0 || flBlue == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      record.red = flRed;
      record.green = flGreen;
      record.blue = flBlue;
      break;
    case PAL_RGB:
    case PAL_BGR:
    case PAL_CMYK:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  // Checked after validation, so bad arguments still report ERROR_INVALID_PARAMETER; on an
  // injected fault the unique_ptr frees the palette.
  if (gdi::detail::TakeFault(gdi::EngFault::kCreatePalette)) return nullptr;
  return gdi::Palettes().Add<HPALETTE>(std::move(palette));
}

BOOL EngDeletePalette(HPALETTE hpal) {
  // An unknown or already deleted handle fails with ERROR_INVALID_HANDLE.
  if (gdi::Palettes().Remove(hpal) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
