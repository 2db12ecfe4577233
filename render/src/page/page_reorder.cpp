// The reorder file: the job is recorded with a table of where each page
// starts, then replayed at the end of the document in reverse order, as
// collated copies, or both, with the separator sheet where it belongs.
#include <vector>

#include "model/item_ids.h"
#include "job/doc_control.h"
#include "page/page_tables.h"
#include "render/pdev.h"

namespace {

// Items the reorder decision reads.

constexpr WORD kLayoutRepeat = 2;
constexpr WORD kSeparatorBefore = 1;
constexpr WORD kSeparatorAfter = 2;
constexpr WORD kSimplex = 1;

bool IsFaceUpBin(WORD bin) { return bin == 15 || bin == 2 || bin == 12; }

void ClearPageStore(PDEV* pdev) {
  PAGESTORE& store = pdev->pageStore;
  if (store.pFile) DeleteTempSpool(store.pFile);
  FreePageTable(pdev, &store.pEntries, &store.cCapacity);
  store = PAGESTORE{};
}

// The order in which recorded pages first..last (0-based) go out in one copy.
void AppendCopyOrder(const REORDERSTATE& reorder, bool duplex, DWORD first, DWORD last,
                     std::vector<DWORD>* order) {
  if (first > last) return;
  if (!reorder.bReverse) {
    for (DWORD k = first; k <= last; ++k) order->push_back(k);
    return;
  }
  if (!duplex) {
    for (DWORD k = last + 1; k-- > first;) order->push_back(k);
    return;
  }
  // Sheet by sheet from the last, each front before its back.
  auto back = [&](DWORD k) { return (reorder.pEntries[k].value & PAGE_BACK_SIDE) != 0; };
  for (DWORD k = last + 1; k-- > first;) {
    if (back(k)) continue;
    order->push_back(k);
    if (k + 1 <= last && back(k + 1)) order->push_back(k + 1);
  }
  if (back(first)) order->push_back(first);
}

}  // namespace

BOOL OpenReorderSpool(PDEV* pdev) {
  REORDERSTATE& reorder = pdev->reorder;
  bool printerSorts = PdevGetItemFlag(pdev, kItemPrinterSorts) != 0 ||
                      PdevGetItemValue(pdev, kItemOutputHandling) == 2;
  reorder.bReverse = !printerSorts && IsFaceUpBin(PdevGetItemValue(pdev, kItemOutputBin));
  reorder.bCollate = !printerSorts && PdevGetItemValue(pdev, kItemCollate) == 1;
  reorder.bRepeat = PdevGetItemValue(pdev, kItemLayout) == kLayoutRepeat;
  ClearPageStore(pdev);
  bool ok = true;
  if (reorder.bReverse || reorder.bCollate || reorder.bRepeat) {
    reorder.ullOffset = 0;
    reorder.cEntries = 0;
    reorder.pFile = CreateTempSpool();
    ok = reorder.pFile != nullptr && GrowPageTable(pdev, &reorder.pEntries, &reorder.cCapacity, 0);
    if (!ok) CloseReorderSpool(pdev);
  }
  // A job killed before its end left its files behind; the next one
  // removes them.
  RemoveStaleTempSpools();
  return ok ? TRUE : FALSE;
}

void CloseReorderSpool(PDEV* pdev) {
  REORDERSTATE& reorder = pdev->reorder;
  if (reorder.pFile) DeleteTempSpool(reorder.pFile);
  FreePageTable(pdev, &reorder.pEntries, &reorder.cCapacity);
  reorder = REORDERSTATE{};
  ClearPageStore(pdev);
}

namespace {
BOOL RecordPage(PDEV* pdev, ULONGLONG kind) {
  REORDERSTATE& reorder = pdev->reorder;
  if (reorder.pFile == nullptr) return TRUE;
  if (!GrowPageTable(pdev, &reorder.pEntries, &reorder.cCapacity, reorder.cEntries)) return FALSE;
  reorder.pEntries[reorder.cEntries++] = PAGEENTRY{reorder.ullOffset, kind};
  return TRUE;
}
}  // namespace

BOOL RecordReorderPage(PDEV* pdev, BOOL backSide) {
  return RecordPage(pdev, backSide ? PAGE_BACK_SIDE : 0);
}

BOOL RecordSeparatorPage(PDEV* pdev) { return RecordPage(pdev, PAGE_SEPARATOR); }

BOOL ReplayReorderedPages(PDEV* pdev) {
  REORDERSTATE& reorder = pdev->reorder;
  if (reorder.pFile == nullptr) return TRUE;
  auto toSpooler = [pdev](const BYTE* bytes, DWORD count) {
    return WriteSpool(pdev, bytes, count) != FALSE;
  };
  auto fail = [pdev]() {
    CloseReorderSpool(pdev);
    PdevSetWriteFailed(pdev);
    return FALSE;
  };
  const DWORD pages = reorder.cEntries;
  const ULONGLONG headerEnd = pages ? reorder.pEntries[0].offset : reorder.ullOffset;
  if (!CopyTempRange(reorder.pFile, 0, headerEnd, toSpooler)) return fail();
  if (pages == 0) {
    CloseReorderSpool(pdev);
    return TRUE;
  }
  // The end row, so that page k spans rows k and k + 1.
  if (!GrowPageTable(pdev, &reorder.pEntries, &reorder.cCapacity, pages)) return fail();
  reorder.pEntries[pages] = PAGEENTRY{reorder.ullOffset, 0};
  auto copyPage = [&](DWORD k) {
    return CopyTempRange(reorder.pFile, reorder.pEntries[k].offset,
                         reorder.pEntries[k + 1].offset, toSpooler);
  };

  // The separator sheet goes out once, before or after all copies, when it
  // was recorded where the setting puts it; a job's real page is never
  // taken for it.
  const WORD separator = PdevGetItemValue(pdev, kItemSeparator);
  const bool reverse = reorder.bReverse != FALSE;
  auto isSeparator = [&](DWORD k) { return (reorder.pEntries[k].value & PAGE_SEPARATOR) != 0; };
  const bool separatorFirst = ((separator == kSeparatorBefore && !reverse) ||
                               (separator == kSeparatorAfter && reverse)) &&
                              isSeparator(0);
  const bool separatorLast = !separatorFirst &&
                             ((separator == kSeparatorAfter && !reverse) ||
                              (separator == kSeparatorBefore && reverse)) &&
                             isSeparator(pages - 1);
  DWORD first = 0;
  DWORD last = pages - 1;
  std::vector<DWORD> order;
  if (separatorFirst) {
    order.push_back(0);
    first = 1;
  } else if (separatorLast) {
    if (last == 0) {
      first = 1;  // the separator is the only page
    } else {
      --last;
    }
  }
  const bool duplex = pdev->dmJob.dm.dmDuplex != kSimplex;
  const SHORT copies = pdev->dmJob.dm.dmCopies;
  const int rounds = reorder.bCollate && copies > 1 ? copies : 1;
  for (int c = 0; c < rounds; ++c) AppendCopyOrder(reorder, duplex, first, last, &order);
  if (separatorLast) order.push_back(pages - 1);
  for (DWORD k : order) {
    if (!copyPage(k)) return fail();
  }
  CloseReorderSpool(pdev);
  return TRUE;
}

BOOL OpenPageStore(PDEV* pdev) {
  ClearPageStore(pdev);
  PAGESTORE& store = pdev->pageStore;
  store.pFile = CreateTempSpool();
  if (store.pFile == nullptr || !GrowPageTable(pdev, &store.pEntries, &store.cCapacity, 0)) {
    // Without a store the recorded job cannot be finished as asked.
    bool recorded = pdev->reorder.pFile != nullptr;
    CloseReorderSpool(pdev);
    if (recorded) PdevSetWriteFailed(pdev);
    return FALSE;
  }
  return TRUE;
}

BOOL ClosePageStore(PDEV* pdev) {
  ClearPageStore(pdev);
  return TRUE;
}

BOOL BeginStoredPage(PDEV* pdev, DWORD index) {
  PAGESTORE& store = pdev->pageStore;
  if (store.pFile == nullptr || index == 0xFFFFFFFFu ||
      !GrowPageTable(pdev, &store.pEntries, &store.cCapacity, index)) {
    return FALSE;
  }
  store.pEntries[index] = PAGEENTRY{store.ullOffset, store.ullOffset};
  store.iPage = index;
  store.bActive = TRUE;
  return TRUE;
}

BOOL EndStoredPage(PDEV* pdev) {
  PAGESTORE& store = pdev->pageStore;
  if (store.pFile && store.bActive) store.pEntries[store.iPage].value = store.ullOffset;
  store.bActive = FALSE;
  return TRUE;
}

BOOL ReplayStoredPage(PDEV* pdev, DWORD index) {
  PAGESTORE& store = pdev->pageStore;
  if (store.pFile == nullptr || index >= store.cCapacity) return FALSE;
  const BOOL wasActive = store.bActive;
  store.bActive = FALSE;
  const PAGEENTRY range = store.pEntries[index];
  TEMPSPOOL* file = store.pFile;
  bool ok = CopyTempRange(file, range.offset, range.value, [pdev](const BYTE* bytes, DWORD count) {
    return WriteOutput(pdev, bytes, count) == static_cast<LONG>(count);
  });
  if (!ok) {
    // A stored page that cannot be replayed leaves a hole in the job.
    CloseReorderSpool(pdev);
    PdevSetWriteFailed(pdev);
    return FALSE;
  }
  pdev->pageStore.bActive = wasActive;
  return TRUE;
}

int xl_OpenPageStore(PDEV* pdev) { return OpenPageStore(pdev) ? 0 : -1; }
int xl_ClosePageStore(PDEV* pdev) { return ClosePageStore(pdev) ? 0 : -1; }
int xl_BeginStoredPage(PDEV* pdev, DWORD index) { return BeginStoredPage(pdev, index) ? 0 : -1; }
int xl_EndStoredPage(PDEV* pdev) { return EndStoredPage(pdev) ? 0 : -1; }
int xl_ReplayStoredPage(PDEV* pdev, DWORD index) { return ReplayStoredPage(pdev, index) ? 0 : -1; }
int xl_RecordReorderPage(PDEV* pdev, BOOL backSide) {
  return RecordReorderPage(pdev, backSide) ? 0 : -1;
}
int xl_ResetPageGState(PDEV* pdev) {
  ResetPageGState(pdev);
  return 0;
}
