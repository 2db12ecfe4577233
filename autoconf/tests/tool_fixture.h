// What the tool's tests share: an owner-only folder holding the plug-in's
// settings and the exchange files, requests written as the sheet writes
// them, and a run of the program in this process with the sheet's box
// played by a window of this thread. The clock stands still: a waiting
// dialog's time-out comes only when a test moves the clock, and a plug-in
// call a test holds ("call <Op> 0 hold") returns when the test releases it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "optprobe/tool.h"
#include "user/test_driver.h"

namespace optprobe::test {

inline constexpr const char* kSampleModel = "1.3.6.1.4.1.32473.93.1.8.7.1.1";
// The sheet's options request tail: stapler and high-capacity feeder.
inline constexpr const char kStandardTail[] = "\nVmqOptionTypeOFinisherStaple\nVmqOptionTypeITrayHCF\n";

// The request bytes: header lines with their NULs, then the option lines.
std::string RequestBytes(const std::string& port, const std::string& folder, const std::string& oid,
                         const std::vector<std::string>& options);

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // The plug-in's settings file (fixture mode unless it says otherwise).
  void Plugin(const std::string& ini) const { Write("optplug.ini", ini); }
  // The plug-in's call log, one call a line.
  std::vector<std::string> Calls() const;
  bool Called(const std::string& prefix) const;
  // A held call has begun, and whether it has returned (its result logged).
  bool Held(const std::string& op) const { return Called(op + " held"); }
  bool Returned(const std::string& op) const;
  void Release(const std::string& op) const { Write("release-" + op, ""); }
  // Writes REQ.TXT for the sample model and runs the program on it with
  // the sheet's box published; the program's exit code.
  int RunRequest(const std::vector<std::string>& options, bool address_mode = false,
                 const std::string& port = "IP_127.0.0.2", const std::string& oid = kSampleModel);
  int RunCommandLine(const std::string& command_line, bool publish_box = true);
  // The message boxes shown, as "caption|text|type".
  std::vector<std::string> Boxes() const;
  // Holds Shift and Ctrl down on this (the program's) thread, or lets them go.
  static void HoldShiftAndCtrl(bool held);
  // Moves the stopped clock by a waiting dialog's whole time-out.
  void TimeOut() const;

  Settings settings;
  bool box_closed = false;

 private:
  std::string dir_, runtime_, state_;
};

}  // namespace optprobe::test
