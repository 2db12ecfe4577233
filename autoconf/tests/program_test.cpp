// The tool against real agents (net-snmp's snmpd on loopback addresses),
// and the program in a process of its own with the sheet's box in a third.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "snmp_peer.h"
#include "tool_fixture.h"

namespace optprobe {
namespace {

using snmptest::kNeedsNetSnmp;
using snmptest::LoopbackAgent;

const std::vector<std::string> kOptions = {"VmqOptionTypeOFinisherStaple", "VmqOptionTypeITrayHCF",
                                           "VmqOptionValueInputTrayName", "VmqOptionValuePrinterMemorySizeInMByte",
                                           "VmqOptionValueFAXUnit"};

// The sample printer: stapler installed (bit 0x4000000), no HCF, tray 1
// named, 256 MB, no fax unit value.
std::string SamplePrinter() {
  return "sysobjectid 1.3.6.1.4.1.32473.93.1.8.7.1.1\n"
         "sysname Sample printer\n"
         "override 1.3.6.1.4.1.32473.500.1.0 integer 67108864\n"
         "override 1.3.6.1.4.1.32473.500.2.14.0 octet_str \"Tray 1\"\n"
         "override 1.3.6.1.4.1.32473.500.2.5.0 integer 256\n";
}

class AgainstSnmpd : public test::ToolTest {
 protected:
  void SetUp() override {
    test::ToolTest::SetUp();
    port_ = snmptest::free_udp_port();
  }
  void UsePlugin(int timeout_ms) {
    Plugin("mode=snmp\nport=" + std::to_string(port_) + "\ntimeout_ms=" + std::to_string(timeout_ms) + "\n");
  }
  uint16_t port_ = 0;
};

TEST_F(AgainstSnmpd, AnswersEveryOptionAsTheAgentHoldsIt) {
  LoopbackAgent printer("127.0.0.2", port_, SamplePrinter());
  ASSERT_TRUE(printer.ready()) << kNeedsNetSnmp;
  UsePlugin(1000);
  RunRequest(kOptions);
  EXPECT_EQ(Read("REQ.DAT"), "127.0.0.2\n10\x02Tray 1\x02\x02" "256\x02" "0");
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(box_closed);
}

TEST_F(AgainstSnmpd, APrinterOfAnotherModelIsRefusedUnlessAnyModelHolds) {
  LoopbackAgent other("127.0.0.3", port_, "sysobjectid 1.3.6.1.4.1.32473.42\nsysname Other printer\n"
                                          "override 1.3.6.1.4.1.32473.500.1.0 integer 131072\n");
  ASSERT_TRUE(other.ready()) << kNeedsNetSnmp;
  UsePlugin(1000);
  pxl::user::ScriptMessageBoxAnswers({IDNO});
  RunRequest(kOptions, false, "IP_127.0.0.3");
  EXPECT_FALSE(Exists("REQ.DAT"));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("is not a PXL Production 7100 (B) printer"), std::string::npos);
  settings.shift_and_ctrl_held = [] { return true; };
  RunRequest(kOptions, false, "IP_127.0.0.3");
  EXPECT_EQ(Read("REQ.DAT"), "127.0.0.3\n01\x02\x02\x02\x02" "0");
}

TEST_F(AgainstSnmpd, AnAddressWithoutAnAgentTimesOut) {
  LoopbackAgent printer("127.0.0.2", port_, SamplePrinter());
  ASSERT_TRUE(printer.ready()) << kNeedsNetSnmp;
  // The plug-in waits longer than the step: the waiting dialog's time-out.
  UsePlugin(1500);
  settings.step_timeout_ms = 300;
  pxl::user::ScriptMessageBoxAnswers({IDNO});
  RunRequest(kOptions, false, "IP_127.0.0.9");
  EXPECT_FALSE(Exists("REQ.DAT"));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].substr(0, 34), "Searching for a Printer|Time out.\n");
  // The plug-in gives up first: nobody answered at the address.
  UsePlugin(200);
  settings.step_timeout_ms = 3000;
  pxl::user::ClearMessageBoxes();
  pxl::user::ScriptMessageBoxAnswers({IDNO});
  RunRequest(kOptions, false, "IP_127.0.0.9");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("is not a PXL Production 7100 (B) printer"), std::string::npos);
}

// ---- Three processes: the sheet, optprobe, the printer ----------------------

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(AgainstSnmpd, TheProgramAnswersTheSheetOfAnotherProcess) {
  LoopbackAgent printer("127.0.0.2", port_, SamplePrinter());
  ASSERT_TRUE(printer.ready()) << kNeedsNetSnmp;
  UsePlugin(1000);
  Write("REQ.TXT", test::RequestBytes("IP_127.0.0.2", dir(), test::kSampleModel, kOptions));
  const std::vector<std::string> env = {"PXL_RUNTIME_DIR=" + std::string(getenv("PXL_RUNTIME_DIR")),
                                        "PXL_STATE_DIR=" + std::string(getenv("PXL_STATE_DIR")),
                                        "OPTPROBE_PLUGIN_FOLDER=" + dir(), "OPTPROBE_HANDSHAKE_TIMEOUT_MS=10000"};
  snmptest::Child sheet({SHEET_DOUBLE_PATH, path("REQ.TXT"), "15000"}, env, path("sheet.out"));
  for (int i = 0; i < 500 && ReadFile(path("sheet.out")).find("published") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  snmptest::Child tool({OPTPROBE_PATH, path("REQ.TXT")}, env, path("optprobe.out"));
  EXPECT_EQ(tool.wait(std::chrono::seconds(20)), 0);
  EXPECT_EQ(sheet.wait(std::chrono::seconds(20)), 0);
  EXPECT_EQ(ReadFile(path("sheet.out")), "published\nhidden\nclosed visible\n");
  EXPECT_EQ(Read("REQ.DAT"), "127.0.0.2\n10\x02Tray 1\x02\x02" "256\x02" "0");
  EXPECT_FALSE(Exists("REQ.TXT"));
}

TEST_F(AgainstSnmpd, TheProgramGivesUpOnASheetThatNeverComes) {
  Plugin("mode=fixture\n");
  Write("REQ.TXT", test::RequestBytes("IP_127.0.0.2", dir(), test::kSampleModel, kOptions));
  const std::vector<std::string> env = {"PXL_RUNTIME_DIR=" + std::string(getenv("PXL_RUNTIME_DIR")),
                                        "OPTPROBE_PLUGIN_FOLDER=" + dir(), "OPTPROBE_HANDSHAKE_TIMEOUT_MS=200"};
  snmptest::Child tool({OPTPROBE_PATH, path("REQ.TXT")}, env, path("optprobe.out"));
  EXPECT_EQ(tool.wait(std::chrono::seconds(10)), 0);
  EXPECT_FALSE(Exists("REQ.DAT"));
  EXPECT_FALSE(Exists("optplug-calls.log"));
}

}  // namespace
}  // namespace optprobe
