// The job's 4096-byte output buffer and the byte router through which every
// byte of the job passes: to the page store, the reorder file or, in the
// end, the spooler.
#pragma once

#include "win/base.h"

struct PDEV;

inline constexpr DWORD SPOOLBUF_CAPACITY = 4096;

struct SPOOLBUF {
  DWORD cbCapacity;
  BYTE* pWrite;
  DWORD cbUsed;
  BYTE data[SPOOLBUF_CAPACITY];
};

void ResetSpoolBuffer(PDEV* pdev);
// 1, or 0 when the job's output has failed (now or earlier).
BOOL WriteSpool(PDEV* pdev, const void* bytes, DWORD count);
BOOL FlushSpool(PDEV* pdev);

// The count written, or -1. After a failure every later call answers -1.
LONG WriteOutput(PDEV* pdev, const void* bytes, DWORD count);
