// Image adjustment: a page's queued images are analysed together by the
// image-adjustment library before any of them prints, then each is
// adjusted as it is sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/pdev.h"

// One queued image as the analysis reads it: 24-bit rows, blue, green, red.
struct IMAGEVIEW {
  const BYTE* rows;
  DWORD width;
  DWORD height;
};

// Starts a batch over the images: 0 when there are none, 1 when the
// adjustment may be applied (bImageAdjustUsable), -1 when the images print
// without it (adjustment off, library or data file missing, refused).
int PrepareImageAdjust(PDEV* pdev, const IMAGEVIEW* images, size_t count);
// Ends the batch; the library's handle stays open for the next one.
void EndImageAdjustBatch(PDEV* pdev);
// Lets the library go when the PDEV ends.
void ReleaseImageAdjust(PDEV* pdev);
// The adjustments of 24-bit rows in place, in order: the image colour
// matching, the library's adjustment while a batch allows it, the image
// colour balance. An image the library fails on keeps its pixels.
void AdjustImageRows(PDEV* pdev, BYTE* rows, DWORD width, DWORD height);
