/*
 * Runs the built addprinter binary through the shell against a scoped state folder, then uses the
 * spooler calls to check what it set up and what it refuses. Each test gets fresh placeholder
 * model and driver files. Their contents do not matter, since the tool only resolves their paths.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/last_error.h"
#include "registry/platform_control.h"
#include "testing/state_dir.h"
#include "win/winspool.h"

namespace {

struct ToolRun {
  int exit_code;
  std::string output;
};

ToolRun AddPrinter(const std::string& args) {
  // 2>&1 folds the tool's stderr messages into the captured output.
  std::string command = std::string(ADDPRINTER_PATH) + " " + args + " 2>&1";
  ToolRun run{-1, {}};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) run.output += buf;
  int status = ::pclose(pipe);
  // The exit code is -1 when popen fails or the tool does not exit normally.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class AddPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = state_.path() + "/korvane.ddd";
    driver_ = state_.path() + "/libpxlrend.so";
    std::ofstream(model_) << "model";
    std::ofstream(driver_) << "driver";
  }
  pxltest::ScopedStateDir state_;
  std::string model_, driver_;
};

TEST_F(AddPrinterTest, AddsAPrinterThatTheSpoolerThenServes) {
  // The shell quotes keep 'Office Laser' as one argument.
  ToolRun run = AddPrinter("--name 'Office Laser' --model " + model_ + " --driver " + driver_ + " --port 9100");
  ASSERT_EQ(run.exit_code, 0) << run.output;

  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office Laser"), &h, nullptr)) << GetLastError();
  DWORD needed = 0;
  // The first call only reports the size needed.
  GetPrinterDriverW(h, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(GetPrinterDriverW(h, nullptr, 2, buf.data(), needed, &needed));
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
  auto narrow = [](const WCHAR* p) { return std::string(p, p + std::char_traits<char16_t>::length(p)); };
  // Defaults: the driver name is the model file's name without its extension, and the UI library
  // sits beside the driver.
  EXPECT_EQ(narrow(info->pName), "korvane");
  EXPECT_EQ(narrow(info->pDriverPath), driver_);
  EXPECT_EQ(narrow(info->pDataFile), model_);
  EXPECT_EQ(narrow(info->pConfigFile), state_.path() + "/libpxlui.so");
  GetPrinterW(h, 2, nullptr, 0, &needed);
  buf.assign(needed, 0);
  ASSERT_TRUE(GetPrinterW(h, 2, buf.data(), needed, &needed));
  EXPECT_EQ(narrow(reinterpret_cast<const PRINTER_INFO_2W*>(buf.data())->pPortName), "9100");
  ClosePrinter(h);

  ToolRun list = AddPrinter("--list");
  EXPECT_EQ(list.exit_code, 0);
  // One tab-separated line per printer: name, port, driver.
  EXPECT_EQ(list.output, "Office Laser\t9100\tkorvane\n");
}

TEST_F(AddPrinterTest, RefusesWhatItCannotSetUp) {
  struct Case {
    std::string args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"--model " + model_ + " --driver " + driver_, "missing --name"},
      {"--name P --model /nonexistent.ddd --driver " + driver_, "no model file"},
      {"--name P --model " + model_ + " --driver /nonexistent.so", "no driver library"},
      {"--name 'a,b' --model " + model_ + " --driver " + driver_, "may not contain"},
      {"--name P --model " + model_ + " --driver " + driver_ + " --colour red", "unknown argument"},
  };
  for (const Case& c : cases) {
    ToolRun run = AddPrinter(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.args;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
  }
  ASSERT_EQ(AddPrinter("--name P --model " + model_ + " --driver " + driver_).exit_code, 0);
  // The lower-case p is refused as existing, so printer names are compared without regard to case.
  ToolRun twice = AddPrinter("--name p --model " + model_ + " --driver " + driver_);
  EXPECT_EQ(twice.exit_code, 1);
  EXPECT_NE(twice.output.find("exists already"), std::string::npos);
  ::setenv("PXL_USER_IS_ADMIN", "0", 1);
  ToolRun refused = AddPrinter("--name Q --model " + model_ + " --driver " + driver_);
  ::unsetenv("PXL_USER_IS_ADMIN");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.output.find("access denied"), std::string::npos) << refused.output;
}

}  // namespace
