/*
 * Checks the GlobalAlloc family and its two counters: GlobalBlocksLive counts blocks not yet
 * freed, and GlobalLocksHeld sums all lock counts. Moveable blocks get a handle distinct from the
 * locked pointer, while fixed blocks are their own handle. Tests compare the counters with values
 * read at their start.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/global_memory.h"
#include "kernel/last_error.h"
#include "win/errors.h"

namespace {

TEST(GlobalMemory, MoveableBlocksAreCountedWithTheirLocks) {
  long blocks = pxl::GlobalBlocksLive();
  long locks = pxl::GlobalLocksHeld();
  // GHND asks for a moveable, zero-filled block, and the loop below checks all 64 bytes.
  HGLOBAL h = GlobalAlloc(GHND, 64);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(pxl::GlobalBlocksLive(), blocks + 1);
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);  // a moveable handle is not the pointer
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0) << "not zeroed at " << i;
  // A second lock returns the same pointer and raises the lock count to 2, which GlobalFlags
  // reports in its GMEM_LOCKCOUNT bits.
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(pxl::GlobalLocksHeld(), locks + 2);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_EQ(GlobalSize(h), 64u);

  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  // The unlock that brings the count to zero returns FALSE but leaves the last error at NO_ERROR;
  // only an unlock with no lock left sets ERROR_NOT_LOCKED.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(pxl::GlobalLocksHeld(), locks);

  // Freeing a block that is still locked takes its locks off the count.
  GlobalLock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
  EXPECT_EQ(pxl::GlobalBlocksLive(), blocks);
  EXPECT_EQ(pxl::GlobalLocksHeld(), locks);
}

TEST(GlobalMemory, FixedBlocksAreTheirOwnHandle) {
  HGLOBAL h = GlobalAlloc(GPTR, 8);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalHandle(h), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, ReallocationKeepsTheContentAndZeroesTheGrowth) {
  HGLOBAL h = GlobalAlloc(GHND, 4);
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  std::memcpy(p, "abcd", 4);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
  p = static_cast<BYTE*>(GlobalLock(h));
  EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
  EXPECT_EQ(p[4095], 0);
  EXPECT_EQ(GlobalSize(h), 4096u);
  GlobalUnlock(h);
  GlobalFree(h);

  // A fixed block grows only when it may move.
  HGLOBAL f = GlobalAlloc(GMEM_FIXED, 4);
  // Without GMEM_MOVEABLE the block may not move, so growing it from 4 to 64 bytes fails and f
  // stays valid for the call below.
  EXPECT_EQ(GlobalReAlloc(f, 64, 0), nullptr);
  HGLOBAL moved = GlobalReAlloc(f, 64, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalSize(moved), 64u);
  GlobalFree(moved);
}

TEST(GlobalMemory, UnknownHandlesAreRefused) {
  int local = 0;
  EXPECT_EQ(GlobalLock(&local), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // On failure GlobalFree hands back the handle it was given, so only a null result means the
  // block was freed.
  EXPECT_EQ(GlobalFree(&local), &local);
  EXPECT_EQ(GlobalHandle(&local), nullptr);
  EXPECT_EQ(GlobalSize(&local), 0u);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, TheFailHookFailsExactlyTheChosenAllocation) {
  long blocks = pxl::GlobalBlocksLive();
  // With 1, one allocation runs normally and the next one fails; the third succeeds again.
  pxl::FailNextGlobalAlloc(1);
  HGLOBAL first = GlobalAlloc(GHND, 16);
  EXPECT_NE(first, nullptr);
  SetLastError(0);
  EXPECT_EQ(GlobalAlloc(GHND, 16), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(pxl::GlobalBlocksLive(), blocks + 1);  // the failed one counts nothing
  HGLOBAL third = GlobalAlloc(GHND, 16);
  EXPECT_NE(third, nullptr);

  // A growing reallocation is an allocation too, and fails without harm.
  pxl::FailNextGlobalAlloc();
  EXPECT_EQ(GlobalReAlloc(third, 1024, GMEM_MOVEABLE), nullptr);
  EXPECT_EQ(GlobalSize(third), 16u);
  GlobalFree(first);
  GlobalFree(third);
  EXPECT_EQ(pxl::GlobalBlocksLive(), blocks);
}

}  // namespace
