// The tool against real agents (net-snmp's snmpd on loopback addresses of
// this test process's own: 127.<a>.<b>.<n>, so that copies of the suite run
// at once never meet), the search dialogs driven by script over them, and
// the program in a process of its own with the sheet's box in a third.
// The plug-in waits for an agent far longer than any agent takes: only an
// address where no agent is can make it give up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "kernel/utf.h"
#include "loopback_agent.h"
#include "tool_fixture.h"

namespace optprobe {
namespace {

using snmptest::kNeedsNetSnmp;
using snmptest::LoopbackAgent;

const std::vector<std::string> kOptions = {"VmqOptionTypeOFinisherStaple", "VmqOptionTypeITrayHCF",
                                           "VmqOptionValueInputTrayName", "VmqOptionValuePrinterMemorySizeInMByte",
                                           "VmqOptionValueFAXUnit"};

// Host n of this process's loopback network.
std::string Host(int n) { return snmptest::own_loopback(n); }

// A printer of the sample model: stapler installed (bit 0x4000000), no HCF,
// tray 1 named, 256 MB, no fax unit value.
std::string SamplePrinter(const std::string& name = "Sample printer") {
  return "sysobjectid 1.3.6.1.4.1.32473.93.1.8.7.1.1\n"
         "sysname " + name + "\n"
         "override 1.3.6.1.4.1.32473.500.1.0 integer 67108864\n"
         "override 1.3.6.1.4.1.32473.500.2.14.0 octet_str \"Tray 1\"\n"
         "override 1.3.6.1.4.1.32473.500.2.5.0 integer 256\n";
}
// A printer of no family the tool knows, with the high-capacity feeder.
const std::string kOtherPrinter =
    "sysobjectid 1.3.6.1.4.1.32473.42\nsysname Other printer\noverride 1.3.6.1.4.1.32473.500.1.0 integer 131072\n";

constexpr const char* kSampleAnswerTail = "\n10\x02Tray 1\x02\x02" "256\x02" "0";

class AgainstSnmpd : public test::ToolTest {
 protected:
  void SetUp() override {
    test::ToolTest::SetUp();
    port_ = snmptest::free_udp_port();
  }
  // The plug-in over SNMP: waits up to a minute for an agent unless told
  // otherwise (only an address without an agent may make it give up).
  void UsePlugin(int timeout_ms = 60000, const std::string& more = "") {
    Plugin("mode=snmp\nport=" + std::to_string(port_) + "\ntimeout_ms=" + std::to_string(timeout_ms) + "\n" + more);
  }
  std::string Port(int n) const { return "IP_" + Host(n); }
  uint16_t port_ = 0;
};

TEST_F(AgainstSnmpd, AnswersEveryOptionAsTheAgentHoldsIt) {
  LoopbackAgent printer(Host(2), port_, SamplePrinter());
  ASSERT_TRUE(printer.ready()) << kNeedsNetSnmp;
  UsePlugin();
  EXPECT_EQ(RunRequest(kOptions, false, Port(2)), 0);
  EXPECT_EQ(Read("REQ.DAT"), Host(2) + kSampleAnswerTail);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(box_closed);
}

TEST_F(AgainstSnmpd, APrinterOfAnotherModelIsRefusedUnlessShiftAndCtrlAreHeld) {
  LoopbackAgent other(Host(3), port_, kOtherPrinter);
  ASSERT_TRUE(other.ready()) << kNeedsNetSnmp;
  UsePlugin();
  pxl::user::ScriptMessageBoxAnswers({IDNO});
  EXPECT_EQ(RunRequest(kOptions, false, Port(3)), 1);
  EXPECT_FALSE(Exists("REQ.DAT"));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("is not a PXL Production 7100 (B) printer"), std::string::npos);
  HoldShiftAndCtrl(true);
  EXPECT_EQ(RunRequest(kOptions, false, Port(3)), 0);
  EXPECT_EQ(Read("REQ.DAT"), Host(3) + "\n01\x02\x02\x02\x02" "0");
}

TEST_F(AgainstSnmpd, NobodyAnsweringAtTheAddressIsNoPrinterOfTheModel) {
  LoopbackAgent printer(Host(2), port_, SamplePrinter());
  ASSERT_TRUE(printer.ready()) << kNeedsNetSnmp;
  // Nobody is at host 9: the plug-in gives up after its time-out.
  UsePlugin(300);
  pxl::user::ScriptMessageBoxAnswers({IDNO});
  EXPECT_EQ(RunRequest(kOptions, false, Port(9)), 1);
  EXPECT_FALSE(Exists("REQ.DAT"));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].find("is not a PXL Production 7100 (B) printer"), std::string::npos);
}

// ---- The search dialogs over real agents ------------------------------------

// The port is no network port: Yes to the question, then the dialogs.
class SearchOverSnmpd : public AgainstSnmpd {
 protected:
  int RunFromLocalPort() {
    pxl::user::ScriptMessageBoxAnswers({IDYES});
    return RunRequest({"VmqOptionTypeOFinisherStaple", "VmqOptionTypeITrayHCF"}, false, "LPT1:");
  }
  static void Choose(int method) {
    pxl::user::ScriptDialog(kMethodDialog, [method](HWND dialog) {
      EXPECT_TRUE(pxl::user::Click(dialog, method)) << pxl::user::LastRefusal();
      EXPECT_TRUE(pxl::user::Click(dialog, IDOK));
    });
  }
};

// A broadcast lists every printer of the accepted models once, sorted; the
// one chosen is asked and answers.
TEST_F(SearchOverSnmpd, ABroadcastListsEachPrinterOnceAndTheChosenOneAnswers) {
  LoopbackAgent first(Host(2), port_, SamplePrinter("Second floor"));
  LoopbackAgent second(Host(3), port_, SamplePrinter("First floor"));
  LoopbackAgent third(Host(4), port_,
                      "sysobjectid 1.3.6.1.4.1.32473.93.1.8.6.1.1\nsysname Basement\n"
                      "override 1.3.6.1.4.1.32473.500.1.0 integer 131072\n");
  LoopbackAgent other(Host(5), port_, kOtherPrinter);
  ASSERT_TRUE(first.ready() && second.ready() && third.ready() && other.ready()) << kNeedsNetSnmp;
  UsePlugin(60000, "probe=" + Host(2) + " " + Host(3) + " " + Host(4) + " " + Host(5) + "\n");
  Choose(1004);
  std::vector<std::u16string> listed;
  pxl::user::ScriptDialog(kBroadcastDialog, [&](HWND dialog) {
    ASSERT_TRUE(pxl::user::Click(dialog, 1020)) << pxl::user::LastRefusal();
    listed = pxl::user::ItemTexts(GetDlgItem(dialog, 1007));
    // The line of the printer in the basement.
    for (int i = 0; i < static_cast<int>(listed.size()); ++i) {
      if (listed[i].find(u"Basement") != std::u16string::npos) {
        ASSERT_TRUE(pxl::user::Choose(dialog, 1007, i));
      }
    }
    ASSERT_TRUE(pxl::user::Click(dialog, IDOK));
  });
  EXPECT_EQ(RunFromLocalPort(), 0);
  auto line = [](const std::string& host, const char* name) { return pxl::Utf8ToUtf16(host + "      " + name); };
  EXPECT_EQ(listed, (std::vector<std::u16string>{line(Host(2), "Second floor"), line(Host(3), "First floor"),
                                                 line(Host(4), "Basement")}));
  EXPECT_EQ(Read("REQ.DAT"), Host(4) + "\n01");
  ASSERT_EQ(Boxes().size(), 1u) << "only the port's question";
}

// A typed address reaches its agent; octets with leading zeros are read as
// decimal numbers.
TEST_F(SearchOverSnmpd, ATypedAddressReachesItsAgent) {
  LoopbackAgent printer(Host(6), port_, SamplePrinter());
  ASSERT_TRUE(printer.ready()) << kNeedsNetSnmp;
  UsePlugin();
  Choose(1006);
  std::string octets[4];
  std::istringstream host(Host(6));
  for (std::string& o : octets) std::getline(host, o, '.');
  pxl::user::ScriptDialog(kAddressDialog, [&](HWND dialog) {
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(pxl::user::Type(dialog, 1002 + i, pxl::Utf8ToUtf16(std::string(3 - octets[i].size(), '0') +
                                                                      octets[i])));
    ASSERT_TRUE(pxl::user::Click(dialog, IDOK));
  });
  EXPECT_EQ(RunFromLocalPort(), 0);
  EXPECT_EQ(Read("REQ.DAT"), Host(6) + "\n10");
}

// ---- Three processes: the sheet, optprobe, the printer ----------------------

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The program and the sheet's double in processes of their own. Each waits
// for what the other does, never for a time: the program's steps wait as
// long as the agent takes, and the limits here only bound a hang.
class Processes : public AgainstSnmpd {
 protected:
  std::vector<std::string> Environment() const {
    return {"PXL_RUNTIME_DIR=" + std::string(getenv("PXL_RUNTIME_DIR")),
            "PXL_STATE_DIR=" + std::string(getenv("PXL_STATE_DIR")), "OPTPROBE_PLUGIN_FOLDER=" + dir(),
            "OPTPROBE_STEP_TIMEOUT_MS=600000"};
  }
  // Whether the double has reported `what` (within a bound for a hang).
  bool SheetReported(const std::string& what) const {
    const auto hang = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (ReadFile(path("sheet.out")).find(what) == std::string::npos) {
      if (std::chrono::steady_clock::now() > hang) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Runs the program on REQ.TXT once the double plays the sheet's box; the
  // program's exit code (-1 when the box never came), and what the double
  // reports.
  int Run(std::string* sheet_report) {
    const auto env = Environment();
    unlink(path("sheet.out").c_str());
    unlink(path("optprobe.out").c_str());
    snmptest::Child sheet({SHEET_DOUBLE_PATH, path("REQ.TXT"), "600000"}, env, path("sheet.out"));
    if (!SheetReported("published")) {
      ADD_FAILURE() << "the sheet's box was never published";
      return -1;
    }
    snmptest::Child tool({OPTPROBE_PATH, path("REQ.TXT")}, env, path("optprobe.out"));
    const int code = tool.wait(std::chrono::minutes(5));
    EXPECT_EQ(sheet.wait(std::chrono::minutes(5)), 0);
    *sheet_report = ReadFile(path("sheet.out"));
    return code;
  }
};

TEST_F(Processes, TheProgramAnswersTheSheetOfAnotherProcess) {
  LoopbackAgent printer(Host(2), port_, SamplePrinter());
  ASSERT_TRUE(printer.ready()) << kNeedsNetSnmp;
  UsePlugin();
  Write("REQ.TXT", test::RequestBytes(Port(2), dir(), test::kSampleModel, kOptions));
  std::string sheet;
  EXPECT_EQ(Run(&sheet), 0);
  EXPECT_EQ(sheet, "published\nhidden\nclosed visible\n");
  EXPECT_EQ(Read("REQ.DAT"), Host(2) + kSampleAnswerTail);
  EXPECT_FALSE(Exists("REQ.TXT"));
}

// Without a person to answer, the program's boxes are written to standard
// error and the exit code says that nothing was answered; the sheet's box
// is closed all the same. A setting of the plug-in that cannot be read is
// such a failure, not the end of the program; a FIFO at the request's name
// is never opened.
TEST_F(Processes, FailuresAreShownOnStandardErrorAndInTheExitCode) {
  struct Case {
    const char* what;
    const char* plugin;
    bool fifo;
  } cases[] = {{"a port that is no number", "mode=snmp\nport=abc\n", false},
               {"a port too large", "mode=snmp\nport=99999999999\n", false},
               {"a FIFO at the request's name", "mode=fixture\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plugin(c.plugin);
    unlink(path("REQ.TXT").c_str());
    if (c.fifo) ASSERT_EQ(mkfifo(path("REQ.TXT").c_str(), 0600), 0);
    else Write("REQ.TXT", test::RequestBytes(Port(2), dir(), test::kSampleModel, kOptions));
    std::string sheet;
    EXPECT_EQ(Run(&sheet), 1);
    EXPECT_EQ(sheet, "published\nhidden\nclosed visible\n");
    EXPECT_NE(ReadFile(path("optprobe.out"))
                  .find("message box \"Auto Configuration\": Unexpected error. Cannot perform the Auto "
                        "Configuration. [answered 1]"),
              std::string::npos)
        << ReadFile(path("optprobe.out"));
    EXPECT_FALSE(Exists("REQ.DAT"));
  }
}

// A run whose plug-in call outlives its step keeps the request folder until
// it has ended: a second run for the same folder waits for it in the
// "Searching" dialog before it opens the plug-in, and its Cancel gives the
// second request up.
TEST_F(Processes, ASecondRunForTheSameFolderWaitsForTheFirst) {
  const std::vector<std::string> kStandard = {"VmqOptionTypeOFinisherStaple", "VmqOptionTypeITrayHCF"};
  Plugin("mode=fixture\ndevice 127.0.0.2 1.3.6.1.4.1.32473.93.1.8.7.1.1 Sample printer\noption 0x4000000\n"
         "call RefreshOptions 0 hold\n");
  Write("REQ.TXT", test::RequestBytes("IP_127.0.0.2", dir(), test::kSampleModel, kStandard));
  const auto env = Environment();
  snmptest::Child sheet({SHEET_DOUBLE_PATH, path("REQ.TXT"), "600000"}, env, path("sheet.out"));
  ASSERT_TRUE(SheetReported("published"));
  snmptest::Child first({OPTPROBE_PATH, path("REQ.TXT")}, env, path("optprobe.out"));
  const auto hang = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (!Held("RefreshOptions") && std::chrono::steady_clock::now() < hang)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(Held("RefreshOptions"));
  auto opened = [this] {
    const auto calls = Calls();
    return std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Init ", 0) == 0; });
  };

  // Cancelled while it waits: no answer, nothing asked of the plug-in.
  settings.while_waiting = [&](int dialog, HWND window) {
    EXPECT_EQ(dialog, kSearchingDialog);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(opened(), 1) << "only the first run has opened the plug-in";
    EXPECT_TRUE(pxl::user::Click(window, IDCANCEL));
  };
  Write("REQ2.TXT", test::RequestBytes("IP_127.0.0.2", dir(), test::kSampleModel, kStandard));
  EXPECT_EQ(RunCommandLine(path("REQ2.TXT")), 1);
  EXPECT_FALSE(Exists("REQ2.TXT"));
  EXPECT_FALSE(Exists("REQ2.DAT"));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(box_closed);

  // Waiting until the first has ended, then answered.
  bool waited = false;
  settings.while_waiting = [&](int, HWND) {
    if (waited) return;
    waited = true;
    EXPECT_EQ(opened(), 1) << "the second run waits before it opens the plug-in";
    Release("RefreshOptions");
  };
  Write("REQ2.TXT", test::RequestBytes("IP_127.0.0.2", dir(), test::kSampleModel, kStandard));
  EXPECT_EQ(RunCommandLine(path("REQ2.TXT")), 0);
  EXPECT_TRUE(waited);
  EXPECT_EQ(first.wait(std::chrono::minutes(5)), 0);
  EXPECT_EQ(sheet.wait(std::chrono::minutes(5)), 0);
  EXPECT_EQ(Read("REQ.DAT"), "127.0.0.2\n10");
  EXPECT_EQ(Read("REQ2.DAT"), "127.0.0.2\n10");
  EXPECT_EQ(opened(), 2);
}

TEST_F(Processes, TheProgramGivesUpOnASheetThatNeverComes) {
  Plugin("mode=fixture\n");
  Write("REQ.TXT", test::RequestBytes("IP_127.0.0.2", dir(), test::kSampleModel, kOptions));
  auto env = Environment();
  env.push_back("OPTPROBE_HANDSHAKE_TIMEOUT_MS=200");
  snmptest::Child tool({OPTPROBE_PATH, path("REQ.TXT")}, env, path("optprobe.out"));
  EXPECT_EQ(tool.wait(std::chrono::minutes(5)), 1);
  EXPECT_FALSE(Exists("REQ.DAT"));
  EXPECT_FALSE(Exists("optplug-calls.log"));
}

}  // namespace
}  // namespace optprobe
