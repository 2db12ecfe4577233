// Page tables of the reorder file and the page store: PDEV heap arrays that
// start at 512 rows and double when full.
#pragma once

#include <memory>
#include <new>

#include "render/pdev.h"

// Grows the table until it has a row `index`; false when memory runs out
// (the table is then unchanged).
bool GrowPageTable(PDEV* pdev, PAGEENTRY** entries, DWORD* capacity, DWORD index);
void FreePageTable(PDEV* pdev, PAGEENTRY** entries, DWORD* capacity);
// Copies [start, end) of a temp file to `sink` in pieces of at most 1024
// bytes; false on a failed or empty read, or when the sink fails.
// Reads are taken in large blocks; the sink still sees 1024-byte pieces.
template <typename Sink>
bool CopyTempRange(TEMPSPOOL* file, ULONGLONG start, ULONGLONG end, Sink sink) {
  constexpr DWORD kPiece = 1024;
  constexpr DWORD kBlock = 64 * kPiece;
  // A buffer of the call's own: the library is loaded and unloaded at run
  // time, so it keeps no thread-local storage.
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kBlock]);
  if (!buffer) return false;
  BYTE* block = buffer.get();
  while (start < end) {
    ULONGLONG left = end - start;
    DWORD want = left < kBlock ? static_cast<DWORD>(left) : kBlock;
    LONG got = ReadTempSpool(file, start, block, want);
    if (got <= 0) return false;
    for (DWORD at = 0; at < static_cast<DWORD>(got); at += kPiece) {
      DWORD piece = static_cast<DWORD>(got) - at < kPiece ? static_cast<DWORD>(got) - at : kPiece;
      if (!sink(block + at, piece)) return false;
    }
    start += static_cast<ULONGLONG>(got);
  }
  return true;
}
