/*
 * Grows and frees the row tables that the reorder file and the page store index their pages with.
 * Growing doubles the capacity and copies the old rows into a new PDEV allocation.
 */
#include "page/page_tables.h"

#include <cstring>

bool GrowPageTable(PDEV* pdev, PAGEENTRY** entries, DWORD* capacity, DWORD index) {
  DWORD wanted = *capacity ? *capacity : PAGETABLE_FIRST_CAPACITY;
  while (wanted <= index) {
    if (wanted > 0x7FFFFFFF / sizeof(PAGEENTRY)) return false;
    wanted *= 2;
  }
  // A table that is already big enough is kept as it is; with no table yet, the first capacity is
  // allocated even when only row 0 is wanted.
  if (*entries && wanted == *capacity) return true;
  auto* grown = static_cast<PAGEENTRY*>(PdevAlloc(pdev, SIZE_T{wanted} * sizeof(PAGEENTRY)));
  if (grown == nullptr) return false;
  if (*entries) {
    std::memcpy(grown, *entries, SIZE_T{*capacity} * sizeof(PAGEENTRY));
    PdevFree(pdev, *entries);
  }
  *entries = grown;
  *capacity = wanted;
  return true;
}

void FreePageTable(PDEV* pdev, PAGEENTRY** entries, DWORD* capacity) {
  if (*entries) PdevFree(pdev, *entries);
  *entries = nullptr;
  *capacity = 0;
}

