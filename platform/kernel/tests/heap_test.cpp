/*
 * Tests the HeapCreate family and the bookkeeping in pxl::heap: live blocks and bytes per heap,
 * totals in GetStats, and hooks that fail a chosen allocation or heap creation. Totals are
 * compared with a snapshot taken before the heaps are made, so the checks hold whatever existed
 * earlier.
 */
#include "kernel/heap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "kernel/last_error.h"
#include "win/errors.h"

namespace {

TEST(Heap, CountsLiveBlocksPerHeapAndOverall) {
  pxl::heap::ResetStats();
  const pxl::heap::Stats before = pxl::heap::GetStats();
  HANDLE a = HeapCreate(0, 8192, 0);
  HANDLE b = HeapCreate(0, 0, 0);
  void* a1 = HeapAlloc(a, HEAP_ZERO_MEMORY, 100);
  // A zero-byte block is still a distinct block: it counts in LiveBlocks but adds nothing to
  // LiveBytes, hence 2 blocks and 100 bytes.
  void* a2 = HeapAlloc(a, 0, 0);
  void* b1 = HeapAlloc(b, 0, 40);
  ASSERT_TRUE(a1 && a2 && b1);
  EXPECT_NE(a1, a2);
  EXPECT_EQ(pxl::heap::LiveBlocks(a), 2u);
  EXPECT_EQ(pxl::heap::LiveBytes(a), 100u);
  EXPECT_EQ(pxl::heap::GetStats().heaps, before.heaps + 2);
  EXPECT_EQ(pxl::heap::GetStats().blocks, before.blocks + 3);
  EXPECT_EQ(HeapSize(a, 0, a1), 100u);

  // A block of one heap is refused by another, and a second free fails.
  EXPECT_FALSE(HeapFree(b, 0, a1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(HeapFree(a, 0, a1));
  EXPECT_FALSE(HeapFree(a, 0, a1));
  EXPECT_TRUE(HeapFree(a, 0, nullptr));

  // Destroying a heap frees what is left and says how much that was.
  EXPECT_TRUE(HeapDestroy(a));
  EXPECT_TRUE(HeapDestroy(b));
  // Heap a still held a2 and heap b held b1, so the two destroys left 2 blocks between them.
  EXPECT_EQ(pxl::heap::GetStats().blocks_left_at_destroy, 2u);
  EXPECT_EQ(pxl::heap::GetStats().blocks, before.blocks);
  EXPECT_EQ(pxl::heap::GetStats().bytes, before.bytes);
  EXPECT_EQ(pxl::heap::GetStats().heaps, before.heaps);
  // The handle is now stale.
  EXPECT_EQ(HeapAlloc(a, 0, 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(HeapDestroy(a));
  // The process heap cannot be destroyed.
  EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
}

TEST(Heap, ZeroesAndGrowsBlocks) {
  HANDLE heap = HeapCreate(0, 0, 0);
  auto* bytes = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], 0);
  std::memset(bytes, 0xAB, 64);
  // Growing from 64 to 4096 bytes keeps the 0xAB fill in bytes 0 to 63 and zeroes bytes 64 to
  // 4095.
  bytes = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, bytes, 4096));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(bytes[63], 0xAB);
  EXPECT_EQ(bytes[64], 0);
  EXPECT_EQ(bytes[4095], 0);
  EXPECT_EQ(pxl::heap::LiveBytes(heap), 4096u);
  // A growth that cannot happen in place fails and leaves the block, and its count of 1, as they
  // were.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, bytes, 8192), nullptr);
  EXPECT_EQ(pxl::heap::LiveBlocks(heap), 1u);
  HeapDestroy(heap);
}

TEST(Heap, FaultsAndLimitsFailTheRightCall) {
  HANDLE capped = HeapCreate(0, 0, 100);
  void* first = HeapAlloc(capped, 0, 60);
  EXPECT_NE(first, nullptr);
  // The cap is 100 bytes: 60 live plus 41 is 101 and fails, growing the first block to 101 fails,
  // and 60 plus 40 fits exactly.
  EXPECT_EQ(HeapAlloc(capped, 0, 41), nullptr);
  EXPECT_EQ(HeapReAlloc(capped, 0, first, 101), nullptr);
  EXPECT_NE(HeapAlloc(capped, 0, 40), nullptr);
  HeapDestroy(capped);

  HANDLE heap = HeapCreate(0, 0, 0);
  // Two allocations pass, the third fails, and the fourth runs normally again.
  pxl::heap::FailAllocation(2);
  EXPECT_NE(HeapAlloc(heap, 0, 8), nullptr);
  void* second = HeapAlloc(heap, 0, 8);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
  EXPECT_NE(HeapAlloc(heap, 0, 8), nullptr);
  pxl::heap::FailAllocation();
  EXPECT_EQ(HeapReAlloc(heap, 0, second, 64), nullptr);
  EXPECT_EQ(HeapSize(heap, 0, second), 8u);  // the old block is untouched
  pxl::heap::FailAllocation();
  // ClearFaults drops the failure armed just above, so the next allocation succeeds.
  pxl::heap::ClearFaults();
  EXPECT_NE(HeapAlloc(heap, 0, 8), nullptr);
  HeapDestroy(heap);

  pxl::heap::FailNextCreate();
  EXPECT_EQ(HeapCreate(0, 0, 0), nullptr);
  HANDLE again = HeapCreate(0, 0, 0);
  EXPECT_NE(again, nullptr);
  HeapDestroy(again);
}

}  // namespace
