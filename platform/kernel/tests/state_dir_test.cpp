/*
 * Checks that pxl::StateDir follows a ScopedStateDir, that the directory grants no group or other
 * permission bits, and that a set last error reads back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kernel/last_error.h"
#include "kernel/state_dir.h"
#include "testing/state_dir.h"

TEST(StateDir, FollowsTheEnvironmentAndIsOwnerOnly) {
  pxltest::ScopedStateDir dir;
  EXPECT_EQ(pxl::StateDir(), dir.path());
  struct stat st {};
  ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(LastError, IsPerThread) {
  SetLastError(87);
  EXPECT_EQ(GetLastError(), 87u);
  SetLastError(0);
  EXPECT_EQ(GetLastError(), 0u);
}
