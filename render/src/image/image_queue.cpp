// The page's queue of merged image bands: each band is converted at 24
// bits as it arrives and kept with its clip and placement, so that the
// image adjustment can analyse the whole batch before any band prints.
#include <cstring>
#include <vector>

#include "draw/draw.h"
#include "image/image.h"
#include "image/image_adjust.h"
#include "kernel/global_memory.h"
#include "model/conversions.h"
#include "pclxl/pclxl_operators.h"

namespace {

// One queued band, global memory, in arrival order.
struct IMAGEITEM {
  CLIPOBJ clip;  // the clip object's fields as GDI gave them
  // A complex clip's outline (CopyClipOutline), or null.
  BYTE* pClipPath;
  DWORD cbClipPath;
  DWORD cClipSegments;
  BLTINFO bi;
  BYTE* pImage;  // converted rows, 24 bits, blue, green, red, unpadded (new[])
  uint64_t cbImage;
  IMAGEITEM* pNext;
};

// The queue's ends and totals, global memory, while it holds a band.
struct IMAGEQUEUE {
  IMAGEITEM* pHead;
  IMAGEITEM* pTail;
  uint64_t cbImages;
  size_t cItems;
};

IMAGEQUEUE* Queue(PDEV* pdev) { return static_cast<IMAGEQUEUE*>(pdev->pImageQueue); }
IMAGEITEM* Head(PDEV* pdev) { return Queue(pdev) ? Queue(pdev)->pHead : nullptr; }

void FreeItem(IMAGEITEM* item) {
  if (item->pClipPath) FreeLocked(item->pClipPath);
  delete[] item->pImage;
  GlobalFree(item);
}

int SelectStoredClip(PDEV* pdev, const IMAGEITEM& item) {
  if (item.pClipPath) return SelectClipOutline(pdev, item.pClipPath, item.cbClipPath, item.cClipSegments);
  CLIPOBJ co = item.clip;
  return SelectClip(pdev, &co, &item.bi.dest);
}

}  // namespace

uint64_t QueuedImageBytes(PDEV* pdev) { return Queue(pdev) ? Queue(pdev)->cbImages : 0; }

size_t QueuedImageCount(PDEV* pdev) { return Queue(pdev) ? Queue(pdev)->cItems : 0; }

std::vector<IMAGEVIEW> QueuedImageViews(PDEV* pdev) {
  std::vector<IMAGEVIEW> views;
  for (const IMAGEITEM* i = Head(pdev); i; i = i->pNext) views.push_back({i->pImage, i->bi.convWidth, i->bi.convHeight});
  return views;
}

void FreeImageQueue(PDEV* pdev) {
  IMAGEQUEUE* queue = Queue(pdev);
  if (queue == nullptr) return;
  pdev->pImageQueue = nullptr;
  for (IMAGEITEM* item = queue->pHead; item;) {
    IMAGEITEM* next = item->pNext;
    FreeItem(item);
    item = next;
  }
  GlobalFree(queue);
}

int QueueImage(PDEV* pdev, SURFOBJ* src, XLATEOBJ* xlate, BLTINFO* bi, CLIPOBJ* clip) {
  const int bits = BitsPerPixelOfFormat(src->iBitmapFormat);
  if (bits <= 8) return 0;
  auto* item = static_cast<IMAGEITEM*>(GlobalAlloc(GPTR, sizeof(IMAGEITEM)));
  if (item == nullptr) {
    FlushMergedBands(pdev);
    return 0;
  }
  if (clip) {
    item->clip = *clip;
    if (clip->iDComplexity == DC_COMPLEX) {
      item->pClipPath = CopyClipOutline(clip, &item->cbClipPath, &item->cClipSegments);
      if (item->pClipPath == nullptr) {
        FreeItem(item);
        return 0;
      }
    }
  }
  bi->resolutionFactor = ResolutionFactor(pdev, bi, 24, 0xCC, clip);
  SetConvertedSize(bi);
  uint64_t total = 0;
  std::unique_ptr<BYTE[]> rows = BuildImageRows(src, xlate, bi, bits, 24, &total);
  if (!rows || (Queue(pdev) == nullptr && !(pdev->pImageQueue = GlobalAlloc(GPTR, sizeof(IMAGEQUEUE))))) {
    FreeItem(item);
    return 0;
  }
  item->pImage = rows.release();
  item->cbImage = total;
  item->bi = *bi;
  IMAGEQUEUE* queue = Queue(pdev);
  (queue->pTail ? queue->pTail->pNext : queue->pHead) = item;
  queue->pTail = item;
  queue->cbImages += total;
  ++queue->cItems;
  // A full budget sends what is queued: the rest of the picture becomes a
  // batch of its own.
  if (QueuedImageBytes(pdev) >= kImageQueueBudget) FlushMergedBands(pdev);
  return 1;
}

int EmitQueuedImages(PDEV* pdev) {
  IMAGEITEM* head = Head(pdev);
  if (head == nullptr) return 0;
  const std::vector<IMAGEVIEW> views = QueuedImageViews(pdev);
  if (PrepareImageAdjust(pdev, views.data(), views.size()) < 0) pdev->bImageAdjustUsable = 0;
  int ok = xl_SetPatternTxMode(pdev, 0) == 0 && xl_SetSourceTxMode(pdev, 0) == 0 && xl_SetROP(pdev, 0xCC) == 0;
  for (IMAGEITEM* i = head; i && ok; i = i->pNext) {
    ok = SelectStoredClip(pdev, *i) && EmitPlacedImage(pdev, &i->bi, i->pImage);
  }
  FreeImageQueue(pdev);
  EndImageAdjustBatch(pdev);
  return ok;
}
