// A state folder with the document-monitor client stand-in installed, and
// the checks that every load was given back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "kernel/module.h"
#include "model/docmon_loader.h"
#include "registry/platform_control.h"
#include "testing/docmon_install.h"
#include "testing/state_dir.h"

namespace docmontest {

class DocmonTest : public ::testing::Test {
 protected:
  void SetUp() override { modules_ = pxl::module::LiveModules(); }
  void TearDown() override {
    unsetenv("PXL_DOCMON_FAIL");
    pxl::ResetUserIsAdministrator();
    ExpectNothingLoaded();
  }
  // No connection is open, the table is empty and the library is freed.
  void ExpectNothingLoaded() {
    WENDLESTATE s = GetWendleState();
    EXPECT_EQ(s.loads, 0);
    EXPECT_EQ(s.module, nullptr);
    EXPECT_EQ(s.boundEntries, 0);
    EXPECT_FALSE(s.hasVtqDataEx);
    EXPECT_EQ(pxl::module::LiveModules(), modules_);
  }
  std::vector<pxltest::docmon::Call> Log() { return pxltest::docmon::ReadLog(state_.path() + "/docmon.log"); }

  pxltest::ScopedStateDir state_;
  size_t modules_ = 0;
};

}  // namespace docmontest
