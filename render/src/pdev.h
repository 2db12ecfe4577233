// PROVISIONAL: the few PDEV members the encoder reads, until the driver core
// lands with the real record. Replaced on merge.
#pragma once

#include "gs_cache.h"
#include "model/items.h"
#include "win/base.h"

inline constexpr DWORD PDEVF_DOCSTARTED = 0x1;
inline constexpr DWORD PDEVF_WRITEFAILED = 0x2;
inline constexpr DWORD PDEVF_SESSIONOPEN = 0x4;
inline constexpr DWORD PDEVF_PAGEOPEN = 0x8;
inline constexpr DWORD PDEVF_RESUMED = 0x10;

struct PDEV {
  DWORD dwSignature;
  DRVDEVMODE dmJob;
  PRINTERDATA* pPrinterData;
  GSCACHE gs;
  DWORD dwFlags;
  DWORD dwSessionTick;
  // Test sink: receives every byte written.
  LONG (*pfnSink)(PDEV* pdev, const BYTE* bytes, DWORD count);
};

LONG WriteOutput(PDEV* pdev, const BYTE* bytes, DWORD count);
DWORD PdevGetItemValue(PDEV* pdev, ITEMID id);
