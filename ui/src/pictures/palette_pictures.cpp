// The pictures chosen by a setting or two: the colour picture, the blank
// sides and the cover, and the bitmaps with their own palette.

#include <vector>

#include "gdi/dc.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_bitmaps.h"
#include "pictures/pictures.h"
#include "user/resources.h"

namespace {

constexpr ITEMID kColourMode = 275, kResolution = 276, kColourPreset = 277, kColourCorrection = 333;
constexpr ITEMID kPaperType = 267, kSlipBlankSide = 397, kImageExtension = 432;

// The value is written whatever the outcome; the answer is only the ok flag ReadNumber set, so a
// caller must test it before trusting the value.
bool Read(ITEMID item, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, LONG* value) {
  bool ok = true;
  *value = ReadNumber(item, pdm, ppd, &ok);
  return ok;
}

}  // namespace

// Colour corrections 1, 3 and 4 each have a picture of their own and are answered before the other
// three settings are read. Otherwise a base of three pictures is chosen by mode, then preset, and
// the resolution picks one of the three.
WORD ColourPictureId(const DRVDEVMODE* pdm, const PRINTERDATA* ppd, WORD* id) {
  if (pdm == nullptr || id == nullptr) return PICTURE_BAD_ARGUMENT;
  LONG correction = 0, mode = 0, preset = 0, resolution = 0;
  if (!Read(kColourCorrection, pdm, ppd, &correction)) return PICTURE_NO_SETTING;
  switch (correction) {
    case 1: *id = 2017; return PICTURE_DONE;
    case 3: *id = 2015; return PICTURE_DONE;
    case 4: *id = 2016; return PICTURE_DONE;
    default: break;
  }
  if (!Read(kColourMode, pdm, ppd, &mode) || !Read(kColourPreset, pdm, ppd, &preset) ||
      !Read(kResolution, pdm, ppd, &resolution))
    return PICTURE_NO_SETTING;
  // Worked example: mode 2, preset 4, resolution 2 gives 2009 + 2 = 2011. Mode 1 with resolution 0
  // gives 2001. Any resolution other than 0 and 2 takes the base itself.
  WORD base = 2003;
  if (mode == 1) base = 2000;  // grayscale
  else if (preset == 2) base = 2006;
  else if (preset == 4) base = 2009;
  else if (preset == 6) base = 2012;
  // The pictures of a mode come in the order 1200 x 600, 600 and 1200 dpi.
  *id = static_cast<WORD>(base + (resolution == 0 ? 1 : resolution == 2 ? 2 : 0));
  return PICTURE_DONE;
}

WORD BlankSidePictureId(const DRVDEVMODE* pdm, const PRINTERDATA* ppd, WORD* id) {
  if (pdm == nullptr || id == nullptr) return PICTURE_BAD_ARGUMENT;
  LONG type = 0, blank = 0;
  if (!Read(kPaperType, pdm, ppd, &type) || !Read(kSlipBlankSide, pdm, ppd, &blank)) return PICTURE_NO_SETTING;
  // The index is twice "paper type 3" plus "blank side set". Type 3 with a blank side gives index
  // 3, bitmap 3005. Any other type without one gives index 0, bitmap 3001.
  static constexpr WORD kIds[] = {3001, 3000, 3006, 3005};
  *id = kIds[2 * (type == 3 ? 1 : 0) + (blank != 0 ? 1 : 0)];
  return PICTURE_DONE;
}

WORD CoverPictureId(const DRVDEVMODE* pdm, const PRINTERDATA* ppd, WORD* id) {
  if (pdm == nullptr || id == nullptr) return PICTURE_BAD_ARGUMENT;
  LONG extension = 0;
  // Only the value 1 selects 12430; every other value, 0 or not, gives 12429.
  if (!Read(kImageExtension, pdm, ppd, &extension)) return PICTURE_NO_SETTING;
  *id = extension == 1 ? 12430 : 12429;
  return PICTURE_DONE;
}

WORD PaletteBitmapOf(const CHECKEDDIB& dib, HBITMAP* bitmap, HPALETTE* palette) {
  *bitmap = nullptr;
  *palette = nullptr;
  // The buffer holds the table's entries, and room for one entry even when the table is empty.
  std::vector<BYTE> bytes(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (dib.tableEntries > 0 ? dib.tableEntries : 1));
  auto* logical = reinterpret_cast<LOGPALETTE*>(bytes.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = static_cast<WORD>(dib.tableEntries);
  for (DWORD i = 0; i < dib.tableEntries; ++i)
    logical->palPalEntry[i] = PALETTEENTRY{dib.table[i].rgbRed, dib.table[i].rgbGreen, dib.table[i].rgbBlue, 0};
  *palette = dib.tableEntries > 0 ? CreatePalette(logical) : nullptr;
  // A bitmap with no colour table gets no palette, so it ends here with PICTURE_NO_MEMORY.
  if (*palette == nullptr) return PICTURE_NO_MEMORY;
  // The bitmap takes the screen's format; the palette is realized in a
  // memory DC for the conversion of the bits.
  const LONG rows = dib.header.biHeight < 0 ? -dib.header.biHeight : dib.header.biHeight;
  // Each handle is made only when the one before it exists, so a failure leaves the later ones
  // null. The cleanup below then releases only what was made.
  HDC screen = GetDC(nullptr);
  HDC memory = screen != nullptr ? CreateCompatibleDC(screen) : nullptr;
  HPALETTE old = memory != nullptr ? SelectPalette(memory, *palette, FALSE) : nullptr;
  if (old != nullptr) RealizePalette(memory);
  *bitmap = memory != nullptr ? CreateCompatibleBitmap(screen, dib.header.biWidth, rows) : nullptr;
  // The header and a full 256-entry table lie together as a BITMAPINFO. The header's biSize of 40
  // puts the table right after it.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD table[256];
  } info{dib.header, {}};
  for (DWORD i = 0; i < dib.tableEntries; ++i) info.table[i] = dib.table[i];
  // The conversion counts only when every row is set. A top-down bitmap with biHeight -100 needs
  // 100 rows back.
  const bool made = *bitmap != nullptr && SetDIBits(memory, *bitmap, 0, static_cast<UINT>(rows), dib.bits,
                                                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS) == rows;
  // The memory DC's old palette goes back in before the DC is deleted, so the palette stays free
  // to be deleted or handed out.
  if (old != nullptr) SelectPalette(memory, old, FALSE);
  if (memory != nullptr) DeleteDC(memory);
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // On failure both handles are deleted and both outputs nulled, so the caller owns nothing.
  if (!made) {
    if (*bitmap != nullptr) DeleteObject(*bitmap);
    DeleteObject(*palette);
    *bitmap = nullptr;
    *palette = nullptr;
    return PICTURE_GDI_FAILED;
  }
  return PICTURE_DONE;
}

bool FindPackedDib(HMODULE module, WORD id, CHECKEDDIB* dib, const BYTE** block, DWORD* size) {
  // Each step runs only when the one before it found something; the length stays 0 when no
  // resource was found.
  HRSRC found = module != nullptr ? FindResourceW(module, MAKEINTRESOURCEW(id), RT_BITMAP) : nullptr;
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
  const DWORD length = found != nullptr ? SizeofResource(module, found) : 0;
  if (bytes == nullptr || !CheckPackedDib(bytes, length, dib)) return false;
  // The block is the module's resource memory, not a copy.
  if (block != nullptr) *block = bytes;
  if (size != nullptr) *size = length;
  return true;
}

WORD LoadPaletteBitmap(HMODULE module, WORD id, HBITMAP* bitmap, HPALETTE* palette) {
  if (bitmap == nullptr || palette == nullptr) return PICTURE_BAD_ARGUMENT;
  *bitmap = nullptr;
  *palette = nullptr;
  CHECKEDDIB dib;
  // A missing resource and one that fails the check both answer PICTURE_NO_RESOURCE.
  if (!FindPackedDib(module, id, &dib, nullptr, nullptr)) return PICTURE_NO_RESOURCE;
  return PaletteBitmapOf(dib, bitmap, palette);
}
