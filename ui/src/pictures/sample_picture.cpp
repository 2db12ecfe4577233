// The colour-adjustment sample: a picture whose colour table is rewritten
// with the working colour adjustment each time it paints, so the user sees
// what the adjustment does before printing. The table's ranges stand for
// kinds of colours the adjustment groups act on.

#include <algorithm>

#include "kernel/global_memory.h"
#include "model/conversions.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_bitmaps.h"
#include "pictures/pictures.h"
#include "sheets/sheet_session.h"

namespace {

// Rewrites ranges of the sample's colour-table copy from the unchanged original table, then turns
// the copy into a palette bitmap for painting. LoadSamplePicture must run first to attach the
// sample to the UI state. BuildAdjustedSample then reads whether adjustment is on and passes each
// range of kAdjusted or kPlain to AdjustSampleRange, which converts that range with its group's
// six values. FreeSamplePicture releases the sample.
constexpr ITEMID kAdjustmentOn = 330, kColourMode = 275, kResolution = 276;
// The first item of each of a group's six values, in BuildColorMatrix's
// order: brightness, saturation, luminance gain, red, green, blue shift.
constexpr ITEMID kGroupValues[6] = {281, 285, 289, 384, 388, 392};

// An inclusive span of table entries and the group (0 to 3) that colours it; the group is added to
// each item of kGroupValues, so group 2's brightness is item 283.
struct Range {
  int first;
  int last;
  int group;
};
// With adjustment on, entries 2-97 use group 2, 98-113 group 0 and 114-127 group 1; with it off,
// all of them use group 3. Entries 0 and 1 are never rewritten.
constexpr Range kAdjusted[] = {{2, 97, 2}, {98, 113, 0}, {114, 127, 1}};
constexpr Range kPlain[] = {{2, 127, 3}};

}  // namespace

WORD LoadSamplePicture(HMODULE module, UISTATE* ui) {
  if (ui == nullptr) return PICTURE_BAD_ARGUMENT;
  // A second load keeps the sample already held and reports success.
  if (ui->pSample != nullptr) return PICTURE_DONE;
  auto* sample = static_cast<SAMPLEPICTURE*>(GlobalAlloc(GPTR, sizeof(SAMPLEPICTURE)));
  if (sample == nullptr) return PICTURE_NO_MEMORY;
  const BYTE* block = nullptr;
  if (!FindPackedDib(module, kSampleBitmap, &sample->copy, &block, nullptr) || sample->copy.tableEntries == 0) {
    GlobalFree(sample);
    return PICTURE_NO_RESOURCE;
  }
  sample->resource = block;
  // The original colour table starts biSize bytes into the packed DIB; it is only read, so each
  // paint adjusts the unadjusted colours and changes never build up.
  sample->original = reinterpret_cast<const RGBQUAD*>(block + reinterpret_cast<const BITMAPINFOHEADER*>(block)->biSize);
  ui->pSample = sample;
  return PICTURE_DONE;
}

void FreeSamplePicture(UISTATE* ui) {
  if (ui == nullptr || ui->pSample == nullptr) return;
  GlobalFree(ui->pSample);
  ui->pSample = nullptr;
}

WORD AdjustSampleRange(SAMPLEPICTURE* sample, int first, int last, int group, const DRVDEVMODE* pdm,
                       const PRINTERDATA* ppd) {
  if (sample == nullptr || pdm == nullptr || group < 0 || group > 3 || first < 0 || last < first)
    return PICTURE_BAD_ARGUMENT;
  LONG values[6];
  bool ok = true;
  // The loop stops at the first failed read, and the function then returns PICTURE_NO_SETTING.
  for (int i = 0; i < 6 && ok; ++i) values[i] = ReadNumber(static_cast<ITEMID>(kGroupValues[i] + group), pdm, ppd, &ok);
  bool modeOk = true, resolutionOk = true;
  const bool gray = ReadNumber(kColourMode, pdm, ppd, &modeOk) == 1;
  // The resolution's value is unused; only whether it can be read matters.
  ReadNumber(kResolution, pdm, ppd, &resolutionOk);
  if (!ok || !modeOk || !resolutionOk) return PICTURE_NO_SETTING;
  // Clamps the range to the table: last 127 with 100 entries gives end 99, so count is 98 when
  // first is 2. A range starting past the table changes nothing but still succeeds.
  const int end = std::min(last, static_cast<int>(sample->copy.tableEntries) - 1);
  if (end < first) return PICTURE_DONE;
  const LONG count = end - first + 1;
  BYTE colours[256 * 3];
  // Each entry is packed as three bytes in blue, green, red order.
  for (LONG i = 0; i < count; ++i) {
    const RGBQUAD& q = sample->original[first + i];
    colours[i * 3] = q.rgbBlue;
    colours[i * 3 + 1] = q.rgbGreen;
    colours[i * 3 + 2] = q.rgbRed;
  }
  // A grayscale sample takes no saturation and no colour shifts.
  if (gray) values[1] = values[3] = values[4] = values[5] = 0;
  // When all values are zero the matrix is skipped and the colours stay as they are.
  if (std::any_of(values, values + 6, [](LONG v) { return v != 0; })) {
    COLORMATRIX matrix{};
    BuildColorMatrix(&matrix, values[0], values[1], values[2], values[3], values[4], values[5]);
    ApplyColorMatrix(&matrix, colours, colours, count);
  }
  if (gray) {
    BYTE levels[256];
    // Each entry's single gray level is copied into all three channels.
    RgbToGray(colours, levels, count, 1);
    for (LONG i = 0; i < count; ++i) colours[i * 3] = colours[i * 3 + 1] = colours[i * 3 + 2] = levels[i];
  }
  // Only the three colour bytes of the copy are written; rgbReserved is kept.
  for (LONG i = 0; i < count; ++i) {
    RGBQUAD& q = sample->copy.table[first + i];
    q.rgbBlue = colours[i * 3];
    q.rgbGreen = colours[i * 3 + 1];
    q.rgbRed = colours[i * 3 + 2];
  }
  return PICTURE_DONE;
}

WORD BuildAdjustedSample(SAMPLEPICTURE* sample, const DRVDEVMODE* pdm, const PRINTERDATA* ppd, HDC,
                         BITMAPLIST* out, HPALETTE* palette) {
  if (sample == nullptr || pdm == nullptr || out == nullptr || palette == nullptr) return PICTURE_BAD_ARGUMENT;
  *out = nullptr;
  *palette = nullptr;
  bool ok = true;
  const bool on = ReadNumber(kAdjustmentOn, pdm, ppd, &ok) != 0;
  if (!ok) return PICTURE_NO_SETTING;
  if (on) {
    // The first range that fails ends the build with its result, and ranges already rewritten stay
    // rewritten.
    for (const Range& r : kAdjusted)
      if (WORD result = AdjustSampleRange(sample, r.first, r.last, r.group, pdm, ppd)) return result;
  } else {
    for (const Range& r : kPlain)
      if (WORD result = AdjustSampleRange(sample, r.first, r.last, r.group, pdm, ppd)) return result;
  }
  HBITMAP bitmap = nullptr;
  if (WORD result = PaletteBitmapOf(sample->copy, &bitmap, palette)) return result;
  BITMAPLIST list = AllocBitmapList(1);
  // Without a list the bitmap and palette are deleted and *palette is cleared, so a failure leaves
  // the caller nothing to free.
  if (list == nullptr) {
    DeleteObject(bitmap);
    DeleteObject(*palette);
    *palette = nullptr;
    return PICTURE_NO_MEMORY;
  }
  list[0] = BITMAPENTRY{bitmap, 0, 0};
  *out = list;
  return PICTURE_DONE;
}
