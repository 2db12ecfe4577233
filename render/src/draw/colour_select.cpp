// Colours of text and graphics on their way to the stream: the gray and
// black options, neutral colours sent as gray, colour matching and colour
// adjustment, the neutral test behind automatic colour pages, and the
// selection of one solid colour for the pen, the brush or both.
#include <algorithm>

#include "colour/colour_match.h"
#include "draw/draw.h"
#include "job/doc_control.h"
#include "model/conversions.h"
#include "model/item_ids.h"
#include "pclxl/pclxl_operators.h"

namespace {

// Turns colours into the bytes and operators the stream takes, and keeps track of the page's
// colour state. Pixels arrive as three-byte groups, low byte first. ConvertColorsForDevice applies
// the black, neutral-gray, grayscale, colour matching and adjustment items in that order and
// reports gray or RGB; ConvertColorsForStream then puts RGB pixels red first. ClassifyColor is the
// neutral test that NoteDrawnColor and the brush code use to promote a page to colour, and
// SelectSolidColor sends one converted colour to the pen, the brush or both.
bool Flag(PDEV* pdev, ITEMID id) { return PdevGetItemFlag(pdev, id) != 0; }

bool AllNeutralBytes(const BYTE* px, DWORD n) {
  for (DWORD i = 0; i < n; ++i, px += 3) {
    if (px[0] != px[1] || px[1] != px[2]) return false;
  }
  return true;
}


// With lGain>>2 at 0x4000, v is px*257/256, so 128 stays 128 and 255 stays 255. lOffset is added
// after its low 16 bits are dropped, and the sum is clamped to 0..255.
void AdjustGray(const GRAYADJUST* adjust, BYTE* px, DWORD n) {
  for (DWORD i = 0; i < n; ++i) {
    LONGLONG v = (LONGLONG(px[i]) * 257 * (adjust->lGain >> 2)) >> 22;
    px[i] = BYTE(std::clamp<LONGLONG>(v + (adjust->lOffset >> 16), 0, 255));
  }
}

bool IsBlackOption(PDEV* pdev, int objectClass) {
  return objectClass == CLASS_TEXT ? Flag(pdev, kItemTextBlack) : Flag(pdev, kItemGraphicsBlack);
}
bool IsNeutralOption(PDEV* pdev, int objectClass) {
  return objectClass == CLASS_TEXT ? Flag(pdev, kItemTextNeutralGray) : Flag(pdev, kItemGraphicsNeutralGray);
}

}  // namespace

void MatchDeviceColors(PDEV* pdev, BYTE* pixels, DWORD count, int objectClass) {
  const ColorClass cls = objectClass == CLASS_TEXT ? ColorClass::Text : ColorClass::Graphics;
  if (const COLORMATCH* cm = ClassColorMatch(pdev, cls)) MatchColors(cm, pixels, pixels, count);
}

void RgbToGrayLevels(const BYTE* px, BYTE* out, WORD width, WORD height) {
  const DWORD n = DWORD(width) * height;
  // The weights 77, 151 and 28 sum to 256, so white gives 255; the third byte is red. Writing
  // out[i] while reading px[3i] lets the output share the input buffer.
  for (DWORD i = 0; i < n; ++i, px += 3) out[i] = BYTE((77 * px[2] + 151 * px[1] + 28 * px[0]) / 256);
}

int ConvertColorsForDevice(PDEV* pdev, BYTE* px, WORD width, WORD height, DWORD* bytes, int objectClass) {
  const DWORD n = DWORD(width) * height;
  const WORD mode = PdevGetItemValue(pdev, kItemColorMode);
  const bool grayscale = mode == 1;
  int result;
  // The black option in grayscale returns early: every non-white pixel becomes black and no
  // adjustment runs.
  if (grayscale && IsBlackOption(pdev, objectClass)) {
    for (DWORD i = 0; i < n; ++i) {
      BYTE* p = px + 3 * i;
      BYTE v = p[0] == 255 && p[1] == 255 && p[2] == 255 ? 255 : 0;
      p[0] = p[1] = p[2] = v;
    }
    RgbToGray(px, px, LONG(width), LONG(height));
    *bytes = n;
    return CONVERTED_GRAY;
  }
  // Pixels that are all neutral go out as gray unless tolerance is on in mode 2.
  if (IsNeutralOption(pdev, objectClass) && !(mode == 2 && Flag(pdev, kItemNeutralTolerance)) &&
      AllNeutralBytes(px, n)) {
    RgbToGray(px, px, LONG(width), LONG(height));
    result = CONVERTED_GRAY;
  } else if (grayscale) {
    RgbToGrayLevels(px, px, width, height);
    result = CONVERTED_GRAY;
  } else {
    if (PdevGetItemValue(pdev, kItemColorMatchMode) != 0 && pdev->pColorMatch != nullptr) {
      MatchDeviceColors(pdev, px, n, objectClass);
    }
    result = CONVERTED_RGB;
  }
  const DWORD mask = PdevGetItemFlag(pdev, kItemAdjustMask);
  void* matrix = objectClass == CLASS_TEXT ? pdev->pTextMatrix : pdev->pGraphicsMatrix;
  void* gray = objectClass == CLASS_TEXT ? pdev->pTextGray : pdev->pGraphicsGray;
  // Adjustment needs the object's mask bit (1 for text, 2 for graphics) and both its matrix and
  // its gray table.
  if ((mask & (objectClass == CLASS_TEXT ? 0x1 : 0x2)) && matrix && gray) {
    if (result == CONVERTED_RGB) {
      ApplyColorMatrix(static_cast<const COLORMATRIX*>(matrix), px, px, LONG(n));
    } else {
      AdjustGray(static_cast<const GRAYADJUST*>(gray), px, n);
    }
  }
  *bytes = result == CONVERTED_GRAY ? n : 3 * n;
  return result;
}

int ConvertColorsForStream(PDEV* pdev, BYTE* px, WORD width, WORD height, DWORD* bytes, int objectClass) {
  int result = ConvertColorsForDevice(pdev, px, width, height, bytes, objectClass);
  // RGB results come back in device order, blue first, and the swap puts red first; gray results
  // have one byte per pixel and are left alone.
  if (result == CONVERTED_RGB) {
    for (DWORD i = 0; i < *bytes; i += 3) std::swap(px[i], px[i + 2]);
  }
  return result;
}

int ClassifyColor(const DRVDEVMODE* dm, const BYTE* c) {
  // Without a devmode the result is -1, which the callers count as not neutral.
  if (dm == nullptr) return -1;
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  bool tolerant = GetItemValue(kItemNeutralTolerance, dm, nullptr, &type, &size, &v) == ITEM_OK &&
                  (size == 2 ? v.w : v.dw) != 0;
  if (!tolerant) return c[0] == c[1] && c[1] == c[2] ? COLOR_NEUTRAL : COLOR_CHROMATIC;
  const int s = c[0] + c[1] + c[2];
  // With tolerance on, sums from 576 to 767 allow 6 and other sums allow 15. For 200,202,200 the
  // sum is 602, and 600 >= 596 and 606 <= 608, so it is neutral; 200,205,200 fails because 615 >
  // 611.
  const int t = s / 192 == 3 ? 6 : 15;
  const int lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
  return 3 * lo >= s - t && 3 * hi <= s + t ? COLOR_NEUTRAL : COLOR_CHROMATIC;
}

int ClassifyColorRun(const DRVDEVMODE* dm, const BYTE* px, WORD count, int byteOrder) {
  for (WORD i = 0; i < count; ++i, px += 3) {
    // A nonzero byteOrder swaps the first and third bytes. The first non-neutral result, including
    // -1, ends the run.
    const BYTE c[3] = {px[byteOrder ? 2 : 0], px[1], px[byteOrder ? 0 : 2]};
    int r = ClassifyColor(dm, c);
    if (r != COLOR_NEUTRAL) return r;
  }
  return COLOR_NEUTRAL;
}

int ClassifyColorBuffer(const DRVDEVMODE* dm, const BYTE* px, DWORD count) {
  while (count > 0) {
    // Pieces of at most 0x8000 keep each count within a WORD.
    WORD piece = WORD(std::min<DWORD>(count, 0x8000));
    if (ClassifyColorRun(dm, px, piece, 0) != COLOR_NEUTRAL) return COLOR_CHROMATIC;
    px += 3 * DWORD(piece);
    count -= piece;
  }
  return COLOR_NEUTRAL;
}

void NoteDrawnColor(PDEV* pdev, ULONG color) {
  UpdateColorMode(pdev, FALSE);
  // Only the first chromatic colour on a page still undecided sets lPageColor and opens the page;
  // neutral colours change nothing.
  if (pdev->lColorDecision >= 0 || pdev->lPageColor != 0) return;
  const BYTE c[3] = {BYTE(color), BYTE(color >> 8), BYTE(color >> 16)};
  if (ClassifyColor(&pdev->dmJob, c) == COLOR_NEUTRAL) return;
  pdev->lPageColor = 1;
  EnsurePageOpen(pdev);
}

int SelectSolidColor(PDEV* pdev, ULONG color, int target, int objectClass) {
  // A transparent stamp without its own rop draws every colour through the stamp pattern and
  // reports success whatever that call returns.
  if (pdev->bStampDrawing && !Flag(pdev, kItemStampRop) && Flag(pdev, kItemStampTransparent)) {
    SelectStampPattern(pdev, target, color, nullptr);
    return 1;
  }
  NoteDrawnColor(pdev, color);
  BYTE px[3] = {BYTE(color), BYTE(color >> 8), BYTE(color >> 16)};
  DWORD bytes = 0;
  int kind = ConvertColorsForDevice(pdev, px, 1, 1, &bytes, objectClass);
  const bool pen = target == TARGET_PEN || target == TARGET_BOTH;
  const bool brush = target == TARGET_BRUSH || target == TARGET_BOTH;
  // The colour space is set before each pen or brush colour. The bytes are in device order, so
  // px[2] is the red value passed first.
  if (kind == CONVERTED_GRAY) {
    if (pen && (xl_SetColorSpace(pdev, xl::eGray) != 0 || xl_SetPenGray(pdev, px[0]) != 0)) return 0;
    if (brush && (xl_SetColorSpace(pdev, xl::eGray) != 0 || xl_SetBrushGray(pdev, px[0]) != 0)) return 0;
    return 1;
  }
  if (kind == CONVERTED_RGB) {
    if (pen && (xl_SetColorSpace(pdev, xl::eRGB) != 0 || xl_SetPenRgb(pdev, px[2], px[1], px[0]) != 0)) return 0;
    if (brush && (xl_SetColorSpace(pdev, xl::eRGB) != 0 || xl_SetBrushRgb(pdev, px[2], px[1], px[0]) != 0)) {
      return 0;
    }
    return 1;
  }
  // Any other conversion result fails.
  return 0;
}
