/*
 * Tests critical sections: recursive entry by the owner, exclusion of other threads, the
 * LiveCriticalSections count, and the hook that fails one initialization.
 */
#include "kernel/sync.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(CriticalSection, IsRecursiveForItsOwnerAndExclusiveForOthers) {
  const std::size_t before = pxl::sync::LiveCriticalSections();
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EXPECT_EQ(pxl::sync::LiveCriticalSections(), before + 1);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  EXPECT_EQ(cs.RecursionCount, 2);

  // Probes from a fresh thread and leaves at once if it got in, so a successful probe never leaves
  // the section held.
  auto other_can_enter = [&] {
    BOOL entered = FALSE;
    std::thread other([&] {
      entered = TryEnterCriticalSection(&cs);
      if (entered) LeaveCriticalSection(&cs);
    });
    other.join();
    return entered;
  };
  EXPECT_FALSE(other_can_enter());
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(other_can_enter());  // still held once
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(other_can_enter());
  // A stray leave by a thread that does not own it changes nothing.
  LeaveCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // The count is 1, not 0 or 2, so the stray leave above neither released the section nor altered
  // its count.
  EXPECT_EQ(cs.RecursionCount, 1);
  LeaveCriticalSection(&cs);

  DeleteCriticalSection(&cs);
  EXPECT_EQ(pxl::sync::LiveCriticalSections(), before);

  pxl::sync::FailNextCriticalSectionInit();
  // The failed init leaves the live count unchanged, and the next init succeeds.
  EXPECT_FALSE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EXPECT_EQ(pxl::sync::LiveCriticalSections(), before);
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  DeleteCriticalSection(&cs);
}

}  // namespace
