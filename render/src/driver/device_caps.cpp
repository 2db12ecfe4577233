// What the engine learns of the device: GDIINFO, DEVINFO and the palette.
#include <algorithm>
#include <cstring>

#include "model/item_ids.h"
#include "gdi/engine.h"
#include "model/modeldb.h"
#include "page/paper_model.h"
#include "render/pdev.h"
#include "render/units.h"
#include "win/winspool.h"

namespace {

// A fax job mode forces GCAPS_DONTJOURNAL in FillDevInfo.
constexpr WORD kJobModeFax = 1;

constexpr FLONG kGraphicsCaps = 0x11F;
constexpr FLONG kTextCaps = 0x19F7;

// Zero-fills the face first and copies at most LF_FACESIZE-1 characters, so the name always ends
// in NUL. A null face leaves it empty.
void SetFace(LOGFONTW* font, LPCWSTR face) {
  std::memset(font->lfFaceName, 0, sizeof(font->lfFaceName));
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) font->lfFaceName[i] = face[i];
}

// The default font's charset, pitch and family and face: the printer's
// own values when all four can be read, else the model's strings.
void DefaultFontIdentity(PDEV* pdev, LOGFONTW* font) {
  // All four printer values must read in order. The first failure falls to the model strings. The
  // point size is read but only gates the choice.
  DWORD type = 0;
  DWORD needed = 0;
  DWORD charset = 0;
  DWORD pitch = 0;
  DWORD point = 0;
  WCHAR face[33] = {};
  auto read = [&](LPCWSTR name, void* data, DWORD size) {
    return GetPrinterDataW(pdev->hPrinter, const_cast<LPWSTR>(name), &type,
                           static_cast<LPBYTE>(data), size, &needed) == ERROR_SUCCESS;
  };
  // The face read takes 64 bytes, 32 characters, into a 33-character buffer, and face[31] then
  // cuts it to 31.
  if (read(u"DefaultFontCharSet", &charset, sizeof(charset)) &&
      read(u"DefaultFontPitchAndFamily", &pitch, sizeof(pitch)) &&
      read(u"DefaultFontFaceName", face, 64) && read(u"DefaultFontPoint", &point, sizeof(point))) {
    font->lfCharSet = static_cast<BYTE>(charset);
    font->lfPitchAndFamily = static_cast<BYTE>(pitch);
    face[31] = 0;  // the stored name may lack its NUL
    SetFace(font, face);
    return;
  }
  // Fallback: Shift-JIS and variable Swiss unless model strings 4501 and 4502 parse as numbers.
  // The face is string 4500, or Arial when absent or empty.
  MODELDB* model = PdevModel(pdev);
  LONG number = 0;
  font->lfCharSet = SHIFTJIS_CHARSET;
  font->lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  if (WCHAR* text = ReadModelString(model, 4501)) {
    if (ParseModelStringNumber(text, &number)) font->lfCharSet = static_cast<BYTE>(number);
    FreeModelMemory(text);
  }
  if (WCHAR* text = ReadModelString(model, 4502)) {
    if (ParseModelStringNumber(text, &number)) font->lfPitchAndFamily = static_cast<BYTE>(number);
    FreeModelMemory(text);
  }
  WCHAR* name = ReadModelString(model, 4500);
  SetFace(font, name && name[0] ? name : u"Arial");
  if (name) FreeModelMemory(name);
}

}  // namespace

// Accepts only decimal digits, with no sign or spaces. Null, empty or any other character returns
// false and leaves *value unchanged. Checking v > 0x7FFFFFF before multiplying keeps v * 10 + 9 at
// most 1342177279, inside LONG.
bool ParseModelStringNumber(LPCWSTR text, LONG* value) {
  if (text == nullptr || text[0] == 0) return false;
  LONG v = 0;
  for (int i = 0; text[i]; ++i) {
    if (text[i] < u'0' || text[i] > u'9' || v > 0x7FFFFFF) return false;
    v = v * 10 + (text[i] - u'0');
  }
  *value = v;
  return true;
}

// Fails on zero resolution or a non-positive scale. With the whole-page item the area is the full
// paper, otherwise the imageable margins.
BOOL FillGdiInfo(PDEV* pdev, ULONG cjCaps, ULONG* pdevcaps) {
  const ULONG r = PdevGetItemValue(pdev, kItemResolution);
  const SHORT scale = static_cast<SHORT>(PdevGetItemValue(pdev, kItemScale));
  if (r == 0 || scale <= 0) return FALSE;
  const PAPERINFO& paper = pdev->formPaper;
  const bool whole = PdevGetItemValue(pdev, kItemWholePage) == 1;
  const DWORD left = whole ? 0 : paper.ulLeft;
  const DWORD top = whole ? 0 : paper.ulTop;
  const DWORD right = whole ? paper.ulWidth : paper.ulRight;
  const DWORD bottom = whole ? paper.ulLength : paper.ulBottom;
  GDIINFO info{};
  info.ulVersion = 0x400;
  info.ulTechnology = DT_RASPRINTER;
  // Micrometres times -100 / scale, stored negative and reinterpreted as ULONG. At scale 100,
  // 210000 micrometres gives -210000.
  auto size = [&](DWORD units) {
    return static_cast<ULONG>(static_cast<LONG>(
        static_cast<LONGLONG>(UnitsToMicrometres(units)) * -100 / scale));
  };
  info.ulHorzSize = size(right - left);
  info.ulVertSize = size(bottom - top);
  info.ulHorzRes = UnitsToPixels(right - left, r);
  info.ulVertRes = UnitsToPixels(bottom - top, r);
  info.cBitsPixel = PdevGetItemFlag(pdev, kItemMonochrome) ? 1 : 24;
  info.cPlanes = 1;
  info.ulNumColors = 16;
  info.ulLogPixelsX = info.ulLogPixelsY = pdev->ulLogPixels;
  info.flTextCaps = kTextCaps;
  info.ulAspectX = info.ulAspectY = r;
  // The diagonal of equal aspects: at 600 dpi, 600 * 1414 / 1000 = 848.
  info.ulAspectXY = r * 1414 / 1000;
  info.xStyleStep = info.yStyleStep = 1;
  // At 600 dpi the style step denominator is 24.
  info.denStyleStep = static_cast<LONG>(r / 25);
  info.ptlPhysOffset.x = static_cast<LONG>(UnitsToPixels(left, r));
  // The offsets are where the imageable area starts: its left and its top.
  info.ptlPhysOffset.y = static_cast<LONG>(UnitsToPixels(top, r));
  // The physical size is always the whole paper, even when the area above is only the imageable
  // part.
  info.szlPhysSize.cx = static_cast<LONG>(UnitsToPixels(paper.ulWidth, r));
  info.szlPhysSize.cy = static_cast<LONG>(UnitsToPixels(paper.ulLength, r));
  info.ciDevice = COLORINFO{{6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0}, {2000, 2450, 0},
                            {5210, 2100, 0}, {4750, 5100, 0}, {3127, 3290, 0},
                            12500, 12500, 12500, 585, 120, 0, 0, 0, 10000};
  // Pattern sizes above 15 are replaced by 5.
  ULONG pattern = HalftoneSizeForResolution(r, r, FALSE);
  info.ulHTPatternSize = pattern > 15 ? 5 : pattern;
  // Output format 2 only when the job asks for colour (dmColor 2) and the colour-mode item is not
  // 1; otherwise 0.
  info.ulHTOutputFormat =
      pdev->dmJob.dm.dmColor == 2 && PdevGetItemValue(pdev, kItemColorMode) != 1 ? 2 : 0;
  info.flHTFlags = 2;
  // A caller buffer shorter than GDIINFO receives only its leading bytes.
  std::memcpy(pdevcaps, &info, std::min<size_t>(cjCaps, sizeof(info)));
  return TRUE;
}

BOOL FillDevInfo(PDEV* pdev, ULONG cjDevInfo, DEVINFO* pdi) {
  const LONG r = PdevGetItemValue(pdev, kItemResolution);
  DEVINFO info{};
  info.flGraphicsCaps = kGraphicsCaps;
  if (!PdevGetItemFlag(pdev, kItemJournal) || PdevGetItemValue(pdev, kItemJobMode) == kJobModeFax) {
    info.flGraphicsCaps |= GCAPS_DONTJOURNAL;
  }
  LOGFONTW& font = info.lfDefaultFont;
  // Ten points at r dpi, negated, with +36 rounding by half of 72: r=600 gives 6036 / -72 = -83.
  font.lfHeight = (10 * r + 36) / -72;
  font.lfWeight = FW_NORMAL;
  font.lfOutPrecision = OUT_STROKE_PRECIS;
  font.lfClipPrecision = CLIP_STROKE_PRECIS;
  font.lfQuality = DRAFT_QUALITY;
  DefaultFontIdentity(pdev, &font);
  // The ANSI variable and fixed fonts copy the default's height and precisions, then take their
  // own charset, pitch and face.
  info.lfAnsiVarFont = font;
  info.lfAnsiVarFont.lfCharSet = ANSI_CHARSET;
  info.lfAnsiVarFont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  SetFace(&info.lfAnsiVarFont, u"Arial");
  info.lfAnsiFixFont = font;
  info.lfAnsiFixFont.lfCharSet = ANSI_CHARSET;
  info.lfAnsiFixFont.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  SetFace(&info.lfAnsiFixFont, u"Courier New");
  info.cFonts = 0;
  info.iDitherFormat = BMF_24BPP;
  // Any earlier palette is deleted before a new BGR one is made. If creation fails, hpal stays
  // null, FALSE is returned and pdi is not written.
  if (pdev->hpal) EngDeletePalette(pdev->hpal);
  pdev->hpal = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  if (pdev->hpal == nullptr) return FALSE;
  info.hpalDefault = pdev->hpal;
  std::memcpy(pdi, &info, std::min<size_t>(cjDevInfo, sizeof(info)));
  return TRUE;
}
