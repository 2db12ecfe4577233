// Band merging: an application's picture often reaches the driver as a run
// of blits of one width (or one height), one band each. While the image
// adjustment is on, the bands of such a run are queued and sent together,
// so that the adjustment analyses the picture as a whole. The run ends at
// the first blit that does not continue it and at any other drawing.
#include <cstdlib>

#include "draw/draw.h"
#include "image/image.h"
#include "job/doc_control.h"
#include "model/item_ids.h"

namespace {

BANDMERGE* Merge(PDEV* pdev) { return pdev->pBandMerge; }

void ClearMerge(BANDMERGE* m) {
  const LONG kind = m->lastKind;
  *m = BANDMERGE{};
  m->lastKind = kind;
}

// The automatic colour decision sees the queued pixels before they print.
void NoteQueuedColor(PDEV* pdev) {
  UpdateColorMode(pdev, FALSE);
  if (pdev->lColorDecision >= 0 || pdev->lPageColor != 0) return;
  for (const IMAGEVIEW& v : QueuedImageViews(pdev)) {
    const int64_t at = FirstChromaticPixel(pdev, v.rows, uint64_t(v.width) * v.height);
    if (at >= 0) {
      const BYTE* p = v.rows + 3 * at;
      NoteDrawnColor(pdev, ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16);
      return;
    }
  }
}

}  // namespace

void BandMergeTest(PDEV* pdev, SURFOBJ* src, BYTE rop3, LONG kind, const RECTL* dest) {
  pdev->bMergeThisBlit = 0;
  BANDMERGE* m = Merge(pdev);
  if (m == nullptr || PdevGetItemValue(pdev, kItemImageAdjustMode) == 0 ||
      PdevGetItemValue(pdev, kItemColorMode) == 1) {
    return;
  }
  if (src == nullptr || BitsPerPixelOfFormat(src->iBitmapFormat) <= 8 || rop3 != 0xCC) {
    FlushMergedBands(pdev);
    ClearMerge(m);
    m->lastKind = kind;
    return;
  }
  const LONG width = std::abs(dest->right - dest->left), height = std::abs(dest->bottom - dest->top);
  const LONG format = LONG(src->iBitmapFormat);
  const bool continues = m->bActive && kind == m->lastKind && format == m->format &&
                         (width == m->lastWidth || width == m->firstWidth || height == m->lastHeight ||
                          height == m->firstHeight);
  if (!continues) {
    FlushMergedBands(pdev);
    ClearMerge(m);
    m->firstWidth = width;
    m->firstHeight = height;
    m->bActive = 1;
  }
  m->lastKind = kind;
  m->lastWidth = width;
  m->lastHeight = height;
  m->format = format;
  pdev->bMergeThisBlit = 1;
}

int FlushMergedBands(PDEV* pdev) {
  BANDMERGE* m = Merge(pdev);
  if (pdev->pImageQueue == nullptr) {
    if (m) m->bActive = 0;
    return 1;
  }
  NoteQueuedColor(pdev);
  if (m) m->bActive = 0;
  const int ok = EmitQueuedImages(pdev);
  pdev->bImageAdjustUsable = 0;
  return ok;
}

int FlushPendingGraphics(PDEV* pdev) {
  const int ok = FlushMergedBands(pdev);
  if (BANDMERGE* m = Merge(pdev)) m->lastKind = BLT_KIND_OTHER;
  return ok;
}
