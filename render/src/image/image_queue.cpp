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
  BYTE* pImage;  // converted rows, 24 bits, blue, green, red, unpadded
  uint64_t cbImage;
  IMAGEITEM* pNext;
};

IMAGEITEM* Head(PDEV* pdev) { return static_cast<IMAGEITEM*>(pdev->pImageQueue); }

void FreeItem(IMAGEITEM* item) {
  if (item->pClipPath) FreeLocked(item->pClipPath);
  if (item->pImage) GlobalFree(item->pImage);
  GlobalFree(item);
}

int SelectStoredClip(PDEV* pdev, const IMAGEITEM& item) {
  if (item.pClipPath) return SelectClipOutline(pdev, item.pClipPath, item.cbClipPath, item.cClipSegments);
  CLIPOBJ co = item.clip;
  return SelectClip(pdev, &co, &item.bi.dest);
}

}  // namespace

uint64_t QueuedImageBytes(PDEV* pdev) {
  uint64_t bytes = 0;
  for (const IMAGEITEM* i = Head(pdev); i; i = i->pNext) bytes += i->cbImage;
  return bytes;
}

size_t QueuedImageCount(PDEV* pdev) {
  size_t n = 0;
  for (const IMAGEITEM* i = Head(pdev); i; i = i->pNext) ++n;
  return n;
}

std::vector<IMAGEVIEW> QueuedImageViews(PDEV* pdev) {
  std::vector<IMAGEVIEW> views;
  for (const IMAGEITEM* i = Head(pdev); i; i = i->pNext) views.push_back({i->pImage, i->bi.convWidth, i->bi.convHeight});
  return views;
}

void FreeImageQueue(PDEV* pdev) {
  IMAGEITEM* item = Head(pdev);
  pdev->pImageQueue = nullptr;
  while (item) {
    IMAGEITEM* next = item->pNext;
    FreeItem(item);
    item = next;
  }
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
  item->pImage = rows ? static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, SIZE_T(total))) : nullptr;
  if (item->pImage == nullptr) {
    FreeItem(item);
    return 0;
  }
  std::memcpy(item->pImage, rows.get(), size_t(total));
  item->cbImage = total;
  item->bi = *bi;
  IMAGEITEM** tail = reinterpret_cast<IMAGEITEM**>(&pdev->pImageQueue);
  while (*tail) tail = &(*tail)->pNext;
  *tail = item;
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
