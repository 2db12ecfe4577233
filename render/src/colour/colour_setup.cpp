// The colour objects of a job: built when the job stream opens at the first
// page, rebuilt for the new PDEV of a reset, released when the job stream
// closes and with the PDEV. A profile that cannot be loaded is reported
// through the renderer's prompt, whose answer decides between printing
// without colour matching and abandoning the job.
#include <cstring>

#include "colour/colour_match.h"
#include "driver/renderer_hooks.h"
#include "driver/user_prompt.h"
#include "kernel/code_page.h"
#include "model/item_ids.h"
#include "render/temp_spool.h"

namespace {

constexpr LONG kWhitePointKelvin[] = {5000, 6500, 9300};
constexpr LONG kGammaCode[] = {10, 14, 18, 22, 26};

// The colour-adjustment values of one class: brightness, saturation,
// contrast, red, green and blue shifts.
struct AdjustItems {
  ITEMID brightness, saturation, contrast, red, green, blue;
};
constexpr AdjustItems kCommonAdjust = {284, 288, 292, 387, 391, 395};
constexpr AdjustItems kTextAdjust = {281, 285, 289, 384, 388, 392};
constexpr AdjustItems kGraphicsAdjust = {282, 286, 290, 385, 389, 393};
constexpr AdjustItems kImageAdjust = {283, 287, 291, 386, 390, 394};

constexpr DWORD kAdjustText = 0x1;
constexpr DWORD kAdjustGraphics = 0x2;
constexpr DWORD kAdjustImages = 0x4;

LONG Signed(PDEV* pdev, ITEMID id) { return SHORT(PdevGetItemValue(pdev, id)); }

COLORMATCH* NewColorMatch(PDEV* pdev) {
  auto* cm = static_cast<COLORMATCH*>(PdevAlloc(pdev, sizeof(COLORMATCH)));
  if (cm != nullptr) cm->lMode = COLORMATCH_UNUSABLE;
  return cm;
}

void DeleteColorMatch(PDEV* pdev, void*& member) {
  auto* cm = static_cast<COLORMATCH*>(member);
  FreeColorMatch(cm);
  PdevFree(pdev, cm);
  member = nullptr;
}

void DeleteBlock(PDEV* pdev, void*& member) {
  PdevFree(pdev, member);
  member = nullptr;
}

// The profile named by a setting into a COLORMATCH; any failure is one of
// the "cannot load" answers.
LONG LoadProfileSetting(PDEV* pdev, COLORMATCH* cm, ITEMID id) {
  char path[ICC_PATH_BYTES];
  if (!ProfilePathToAnsi(PdevGetItemString(pdev, id), path)) return ICC_CANNOT_OPEN;
  return LoadIccProfile(cm, path);
}

// Mode 2: the profiles of text and graphics and of images. 0 when there is
// no memory; otherwise 1 with *failed the setting whose profile failed, or 0.
int SetupProfiles(PDEV* pdev, ITEMID* failed) {
  *failed = 0;
  const bool text = PdevGetItemFlag(pdev, kItemProfileMatching) != 0;
  const bool images = PdevGetItemFlag(pdev, kItemImageProfileMatching) != 0;
  const bool same = PdevGetItemFlag(pdev, kItemImageSameProfile) != 0;
  if (text) {
    auto* cm = NewColorMatch(pdev);
    if (cm == nullptr) return 0;
    pdev->pColorMatch = cm;
    if (LoadProfileSetting(pdev, cm, kItemProfile) != ICC_OK) {
      *failed = kItemProfile;
      return 1;
    }
  }
  if ((images && !same) || (same && text)) {
    auto* cm = NewColorMatch(pdev);
    if (cm == nullptr) return 0;
    pdev->pImageColorMatch = cm;
    if (same) {
      LPCWSTR name = PdevGetItemString(pdev, kItemProfile);
      ITEMVALUE v = ItemText(name ? name : u"");
      SetItemValue(kItemImageProfile, &pdev->dmJob, pdev->pPrinterData, ITEMTYPE_WTEXT,
                   GetValueSize(&v, ITEMTYPE_WTEXT, -1), &v);
    }
    if (LoadProfileSetting(pdev, cm, kItemImageProfile) != ICC_OK) *failed = kItemImageProfile;
  }
  return 1;
}

// A class's colour-balance matrix, and its gray pair unless null.
bool SetupClassAdjust(PDEV* pdev, const AdjustItems& own, void** matrix, void** gray) {
  const AdjustItems& items = PdevGetItemFlag(pdev, kItemAdjustPerClass) ? own : kCommonAdjust;
  auto* m = static_cast<COLORMATRIX*>(PdevAlloc(pdev, sizeof(COLORMATRIX)));
  *matrix = m;
  if (m == nullptr) return false;
  BuildColorMatrix(m, Signed(pdev, items.brightness), Signed(pdev, items.saturation), Signed(pdev, items.contrast),
                   Signed(pdev, items.red), Signed(pdev, items.green), Signed(pdev, items.blue));
  if (gray == nullptr) return true;
  auto* pair = static_cast<GRAYADJUST*>(PdevAlloc(pdev, sizeof(GRAYADJUST)));
  *gray = pair;
  if (pair == nullptr) return false;
  SetupGrayAdjust(pair, Signed(pdev, items.brightness), Signed(pdev, items.contrast));
  return true;
}

}  // namespace

namespace {

int BuildJobObjects(PDEV* pdev) {
  const WORD mode = PdevGetItemValue(pdev, kItemColorMatchMode);
  if (mode == 1) {
    auto* text = NewColorMatch(pdev);
    pdev->pColorMatch = text;
    auto* image = NewColorMatch(pdev);
    pdev->pImageColorMatch = image;
    if (text == nullptr || image == nullptr) return 0;
    const WORD white = PdevGetItemValue(pdev, kItemWhitePoint);
    const WORD gamma = PdevGetItemValue(pdev, kItemGamma);
    if (white > 2 || gamma > 4) return 0;
    InitPresetColorMatch(text, kWhitePointKelvin[white], kGammaCode[gamma]);
    InitPresetColorMatch(image, kWhitePointKelvin[white], kGammaCode[gamma]);
  } else if (mode == 2) {
    ITEMID failed = 0;
    if (!SetupProfiles(pdev, &failed)) return 0;
    if (failed != 0) {
      if (ShowProfileWarning(PdevGetItemString(pdev, failed)) != IDOK) return 0;
      PdevSetItemWord(&pdev->dmJob, kItemColorMatchMode, 0);
    }
  }
  const DWORD mask = PdevGetItem32(pdev, kItemAdjustMask);
  if ((mask & kAdjustText) && !SetupClassAdjust(pdev, kTextAdjust, &pdev->pTextMatrix, &pdev->pTextGray)) return 0;
  if ((mask & kAdjustGraphics) &&
      !SetupClassAdjust(pdev, kGraphicsAdjust, &pdev->pGraphicsMatrix, &pdev->pGraphicsGray)) {
    return 0;
  }
  if ((mask & kAdjustImages) && !SetupClassAdjust(pdev, kImageAdjust, &pdev->pImageMatrix, nullptr)) return 0;
  return 1;
}

}  // namespace

int SetupColorMatching(PDEV* pdev) {
  // Whatever an earlier job on this PDEV left behind goes first; a job that
  // cannot start keeps nothing.
  FreeColorMatching(pdev);
  if (BuildJobObjects(pdev)) return 1;
  FreeColorMatching(pdev);
  return 0;
}

void FreeColorMatching(PDEV* pdev) {
  DeleteColorMatch(pdev, pdev->pColorMatch);
  DeleteColorMatch(pdev, pdev->pImageColorMatch);
  DeleteBlock(pdev, pdev->pTextMatrix);
  DeleteBlock(pdev, pdev->pTextGray);
  DeleteBlock(pdev, pdev->pGraphicsMatrix);
  DeleteBlock(pdev, pdev->pGraphicsGray);
  DeleteBlock(pdev, pdev->pImageMatrix);
}

// A reset in the middle of a job: the new PDEV carries the job on with its
// own settings. It cannot abandon the job from here, so a profile refused
// now (or no memory) leaves the rest of the job without colour matching.
void BuildColorObjects(PDEV* pdev) {
  if (!(pdev->dwFlags & PDEVF_SESSIONOPEN)) return;
  if (!SetupColorMatching(pdev)) {
    PdevSetItemWord(&pdev->dmJob, kItemColorMatchMode, 0);
  }
}

void FreeColorObjects(PDEV* pdev) { FreeColorMatching(pdev); }

LONG SetupGrayAdjust(GRAYADJUST* pair, LONG brightness, LONG contrast) {
  if (pair == nullptr) return -1;
  contrast = contrast < -100 ? -100 : (contrast > 100 ? 100 : contrast);
  brightness = brightness < -100 ? -100 : (brightness > 100 ? 100 : brightness);
  const double gain = 1 + 0.003 * contrast;
  pair->lGain = LONG(gain * 65536);
  pair->lOffset = LONG(((1 - gain) * 255 + 0.5 * brightness) * 65536);
  return 0;
}

bool ProfilePathToAnsi(LPCWSTR wide, char out[ICC_PATH_BYTES]) {
  out[0] = '\0';
  if (wide == nullptr || wide[0] == 0) return false;
  BOOL lossy = FALSE;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, out, ICC_PATH_BYTES, nullptr, &lossy);
  if (bytes <= 0 || lossy) {
    out[0] = '\0';
    return false;
  }
  return true;
}

const COLORMATCH* ClassColorMatch(PDEV* pdev, ColorClass cls) {
  if (pdev == nullptr || PdevGetItemValue(pdev, kItemColorMatchMode) == 0) return nullptr;
  return static_cast<const COLORMATCH*>(cls == ColorClass::Image ? pdev->pImageColorMatch : pdev->pColorMatch);
}

ULONG MatchClassColor(PDEV* pdev, ColorClass cls, ULONG color) {
  const COLORMATCH* cm = ClassColorMatch(pdev, cls);
  if (cm == nullptr) return color;
  // Device colours carry blue in the low byte: their bytes are the pixel.
  const BYTE pixel[3] = {BYTE(color), BYTE(color >> 8), BYTE(color >> 16)};
  BYTE out[3];
  MatchColors(cm, pixel, out, 1);
  return (color & 0xFF000000u) | (ULONG(out[2]) << 16) | (ULONG(out[1]) << 8) | out[0];
}
