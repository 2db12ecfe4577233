// The whole job in this process against the plug-in's fixture mode: every
// state of the automatic search, Cancel and the time-out at each step, the
// question boxes, the broadcast list, identity mode and the unsafe inputs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kernel/system_identity.h"
#include "optplug/optplug.h"
#include "optprobe/tables.h"
#include "registry/platform_control.h"
#include "tool_fixture.h"
#include "user/window_picture.h"
#include "win/winreg.h"

namespace optprobe {
namespace {

using test::kSampleModel;

// The two option-type names the tests send; the answer has one digit per such name in this order,
// so the sample printer with a stapler and no HCF answers "10".
constexpr const char* kStandard[] = {"VmqOptionTypeOFinisherStaple", "VmqOptionTypeITrayHCF"};
// The same two names as the vector RunRequest takes.
const std::vector<std::string> kStandardOptions(std::begin(kStandard), std::end(kStandard));

// A printer of the sample model at 127.0.0.2 with a stapler and no HCF.
const std::string kPrinter =
    "mode=fixture\n"
    "device 127.0.0.2 1.3.6.1.4.1.32473.93.1.8.7.1.1 Sample printer\n"
    "option 0x4000000\n"
    "value InputTrayName string Tray 1\n"
    "value MemorySizeInMByte int 256\n";

// Boxes() records each message box as title, text and a trailing number joined by '|'; this is the
// error box shown when the job cannot continue.
const std::string kError = "Auto Configuration|Unexpected error.\nCannot perform the Auto Configuration.|16";
// The tail of the question boxes shown by most failed states; state 18's question ends in "|4"
// instead.
const std::string kQuestionIcon = "|36";

// Each test sets the plug-in's fixture text with Plugin, runs a request, then checks the recorded
// boxes, the logged plug-in calls and the files left in the folder.
class Job : public test::ToolTest {
 protected:
  // Only the state's question was shown, answered No: no answer, plug-in closed.
  void ExpectRefused(const std::string& box) {
    // ASSERT, so a wrong set of boxes stops the checks before the file tests report its side
    // effects.
    ASSERT_EQ(Boxes(), std::vector<std::string>{box});
    EXPECT_FALSE(Exists("REQ.DAT"));
    EXPECT_FALSE(Exists("REQ.TXT"));
    // UnInit shows the plug-in was closed even though the search failed.
    EXPECT_TRUE(Called("UnInit"));
    EXPECT_TRUE(box_closed);
  }
};

// HasOption answers 1 for 0x4000000 and 0 for 0x20000, the bits of kStandard's two names, so the
// answer is the address, a newline and "10", with exit code 0 and no box.
TEST_F(Job, AnswersTheSheetsStandardRequest) {
  Plugin(kPrinter);
  EXPECT_EQ(RunRequest(kStandardOptions), 0) << "the exit code says an answer was written";
  EXPECT_EQ(Read("REQ.DAT"), "127.0.0.2\n10");
  EXPECT_FALSE(Exists("REQ.TXT"));
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(box_closed);
  // The order the job keeps: open the plug-in, discover at the port's address, take the found
  // device, select it, refresh three times, then one HasOption per option line in request order;
  // no UnInit follows a success.
  const std::vector<std::string> expected = {
      "Init Vmq112 -> 0",
      "FindDeviceSNMP 127.0.0.2 1 -> 0 1",
      "GetDeviceNext 127.0.0.2 1.3.6.1.4.1.32473.93.1.8.7.1.1",
      "InitDevice 127.0.0.2 1.3.6.1.4.1.32473.93.1.8.7.1.1 1 -> 0",
      "RefreshSystemAttributes -> 0",
      "RefreshInternetSalutation -> 0",
      "RefreshOptions -> 0",
      "HasOption 0x4000000 -> 1",
      "HasOption 0x20000 -> 0",
  };
  EXPECT_EQ(Calls(), expected);
}

// Value lines answer each as a \x02-framed field: "Tray 1", nothing for "Unknown", 256, then an
// empty frame for the description the fixture lacks.
TEST_F(Job, ValueAnswersAndAddressMode) {
  Plugin(kPrinter);
  RunRequest({"VmqOptionValueInputTrayName", "Unknown", "VmqOptionValuePrinterMemorySizeInMByte",
              "VmqOptionValueInputTrayDescription"});
  // The literal is split after "\x02" because "\x02256" would be read as one longer hex escape.
  EXPECT_EQ(Read("REQ.DAT"), "127.0.0.2\n\x02Tray 1\x02\x02" "256\x02\x02\x02");
  // Address mode: every model is accepted and the answer is the address.
  Plugin("mode=fixture\ndevice 127.0.0.2 1.3.6.1.4.1.32473.42 Other printer\n");
  // Removed so the Read below can only see this run's answer.
  unlink(path("REQ.DAT").c_str());
  // The second argument asks for address mode, which sends no option lines.
  RunRequest({}, true);
  EXPECT_EQ(Read("REQ.DAT"), "127.0.0.2\n");
  // The model of no table is still selected: address mode accepts any model.
  EXPECT_TRUE(Called("InitDevice 127.0.0.2 1.3.6.1.4.1.32473.42 1"));
}

// Each case sets the found devices and checks whether the job selects one, and under which
// identifier, or refuses with the question answered No.
TEST_F(Job, ModelAcceptance) {
  struct Case {
    const char* what;
    std::string devices;
    bool keys;
    const char* selected;  // nullptr: refused with state 18
  } cases[] = {
      {"another member of the family", "device 127.0.0.2 1.3.6.1.4.1.32473.93.1.8.6.1 P\n", false, kSampleModel},
      {"a model of no family", "device 127.0.0.2 1.3.6.1.4.1.32473.42 P\n", false, nullptr},
      {"any model with Shift and Ctrl held", "device 127.0.0.2 1.3.6.1.4.1.32473.42 P\n", true,
       "1.3.6.1.4.1.32473.42"},
      {"first acceptable of several",
       "device 127.0.0.2 1.3.6.1.4.1.32473.42 A\ndevice 127.0.0.2 1.3.6.1.4.1.32473.93.1.8.7.1 B\n", false,
       kSampleModel},
      {"the address differs", "device 127.0.0.3 1.3.6.1.4.1.32473.93.1.8.7.1.1 P\ndiscover 127.0.0.2 0 1\n", false,
       nullptr},
      {"a count without a device", "discover 127.0.0.2 0 3\n", false, nullptr},
  };
  // Each case starts from a fresh call log, box list and answer so one case's results cannot
  // satisfy the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plugin("mode=fixture\n" + c.devices);
    unlink(path("optplug-calls.log").c_str());
    unlink(path("REQ.DAT").c_str());
    pxl::user::ClearMessageBoxes();
    // No is scripted so a refusal ends at the question instead of entering the search dialogs.
    pxl::user::ScriptMessageBoxAnswers({IDNO});
    // The keys as the window system's keyboard state has them.
    HoldShiftAndCtrl(c.keys);
    RunRequest(kStandardOptions);
    // Released before the checks so a failed expectation cannot leave the keys held for the next
    // case.
    HoldShiftAndCtrl(false);
    if (c.selected) {
      // A family member is selected under kSampleModel, the request's model, while with Shift and
      // Ctrl the device's own identifier "...32473.42" is passed.
      EXPECT_TRUE(Called(std::string("InitDevice 127.0.0.2 ") + c.selected + " 1"));
      EXPECT_TRUE(Exists("REQ.DAT"));
    } else {
      EXPECT_FALSE(Called("InitDevice"));
      // Both kinds of refusal, a model outside the family and a discovery count with no device at
      // the port's address, end in the same question with "|4".
      ExpectRefused(
          "Searching for a Printer|The printer found at the port's address is not a PXL Production 7100 (B) "
          "printer.\n\nDo you want to search for the PXL Production 7100 (B) printer in another way?|4");
    }
  }
}

// One case per failed state, named by its number; each makes the job return 1 and show only that
// state's question.
TEST_F(Job, EveryFailedStateAsksTheQuestion) {
  const std::string again = "\n\nDo you want to search for the PXL Production 7100 (B) printer in another way?";
  // The shared text of states 21, 19, 17 and 14, where the port has no address or a plug-in call
  // fails.
  const std::string comm = "Searching for a Printer|Communication error. The operation cannot continue." + again;
  struct Case {
    const char* what;
    // port is the request's port field; fixture lines are appended to kPrinter, and a "call X n"
    // line gives the plug-in call X the result n.
    std::string port, fixture, box;
  } cases[] = {
      {"20: not a network port", "LPT1:", "",
       "Searching for a Printer|The printer port is not a network port; its configuration cannot be read "
       "automatically." + again + kQuestionIcon},
      {"21: no address for the port", "Bogus", "", comm + kQuestionIcon},
      {"19: discovery failed", "IP_127.0.0.2", "call FindDeviceSNMP 5\n", comm + kQuestionIcon},
      {"17: select failed", "IP_127.0.0.2", "call InitDevice 1\n", comm + kQuestionIcon},
      {"14: options failed", "IP_127.0.0.2", "call RefreshOptions 1\n", comm + kQuestionIcon},
      {"18: count with no device", "IP_127.0.0.2", "discover 127.0.0.2 0 65536\n",
       "Searching for a Printer|The printer found at the port's address is not a PXL Production 7100 (B) printer." +
           again + "|4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plugin(kPrinter + c.fixture);
    pxl::user::ClearMessageBoxes();
    pxl::user::ScriptMessageBoxAnswers({IDNO});
    // Exit code 1: no answer was written.
    EXPECT_EQ(RunRequest(kStandardOptions, false, c.port), 1);
    ExpectRefused(c.box);
  }
}

// A setting of the plug-in that cannot be read fails its opening: the
// error box, no answer, and the sheet's box is closed.
TEST_F(Job, APluginSettingThatCannotBeReadFailsItsOpening) {
  // Malformed numbers, port numbers out of range, an unknown mode, a bit that is not hex and a
  // call line with an unknown last word must each fail the plug-in's opening.
  for (const char* bad : {"port=abc\n", "port=99999999999\n", "port=70000\n", "timeout_ms=soon\n",
                          "mode=carrier-pigeon\n", "option 0xZZ\n", "call InitDevice 0 later\n"}) {
    SCOPED_TRACE(bad);
    Plugin(kPrinter + bad);
    pxl::user::ClearMessageBoxes();
    EXPECT_EQ(RunRequest(kStandardOptions), 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kError});
    EXPECT_FALSE(Exists("REQ.DAT"));
    // The failure comes before any search, so no discovery call is logged.
    EXPECT_FALSE(Called("FindDeviceSNMP"));
    EXPECT_TRUE(box_closed);
  }
}

// Both refreshes return 1 yet the answer is still "10": only a failed options refresh ends the job
// (state 14).
TEST_F(Job, FailedSystemOrNetworkRefreshStillAnswers) {
  Plugin(kPrinter + "call RefreshSystemAttributes 1\ncall RefreshInternetSalutation 1\n");
  RunRequest(kStandardOptions);
  EXPECT_EQ(Read("REQ.DAT"), "127.0.0.2\n10");
  EXPECT_TRUE(Boxes().empty());
}

// Yes leads into the search by hand; cancelling it leaves no answer.
TEST_F(Job, YesLeadsIntoTheSearchDialogs) {
  // No devices are needed: the LPT1: port fails at state 20 before any search.
  Plugin("mode=fixture\n");
  pxl::user::ScriptMessageBoxAnswers({IDYES});
  int offered = 0;
  // The method dialog is run by script; the first time it opens, the broadcast button (1004) must
  // be checked, and Cancel closes it.
  pxl::user::ScriptDialog(kMethodDialog, [&](HWND dialog) {
    ++offered;
    EXPECT_EQ(pxl::user::WindowText(dialog), u"Printer Searching Method");
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1004), BST_CHECKED) << "broadcast, the first time";
    EXPECT_TRUE(pxl::user::Click(dialog, IDCANCEL));
  });
  EXPECT_EQ(RunRequest(kStandardOptions, false, "LPT1:"), 1);
  // Exactly one offer: cancelling the dialog ends the search instead of looping back to it.
  EXPECT_EQ(offered, 1);
  EXPECT_FALSE(Exists("REQ.TXT"));
  EXPECT_FALSE(Exists("REQ.DAT"));
  EXPECT_TRUE(Called("UnInit"));
}

// Cancel and the time-out each end the step they come in, at once: the
// plug-in call under way is not waited for (it is held here until the
// step has ended). Cancel shows nothing; the time-out asks.
TEST_F(Job, CancelAndTimeOutEndTheStepWithoutWaitingForThePlugin) {
  // Each case holds one plug-in call under the named waiting dialog and either presses Cancel or
  // raises the time-out while the call is held.
  struct Case {
    const char* what;
    const char* op;
    int dialog;
    bool cancel;
  } cases[] = {
      {"Cancel while searching", "FindDeviceSNMP", kSearchingDialog, true},
      {"Cancel while answering", "HasOption", kAcquiringDialog, true},
      {"time-out while searching", "FindDeviceSNMP", kSearchingDialog, false},
      {"time-out while answering", "HasOption", kAcquiringDialog, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string op = c.op;
    // "0 hold" gives the call result 0 but keeps it from returning until Release(op); the release
    // file left by an earlier case is removed so the call is held again.
    Plugin(kPrinter + "call " + op + " 0 hold\n");
    unlink(path("release-" + op).c_str());
    unlink(path("optplug-calls.log").c_str());
    pxl::user::ClearMessageBoxes();
    bool asked_while_held = false;
    // The box handler notes whether the question came while the call was still held, then releases
    // the call so the program can end, and answers No.
    pxl::user::SetMessageBoxHandler([&](const pxl::user::MessageBoxCall&) {
      asked_while_held = Held(op) && !Returned(op);
      Release(op);
      return IDNO;
    });
    // Called while a waiting dialog is shown; it acts only on the case's dialog and only while the
    // call is held.
    settings.while_waiting = [&](int dialog, HWND window) {
      if (dialog != c.dialog || !Held(op)) return;
      if (c.cancel) {
        EXPECT_TRUE(pxl::user::Click(window, IDCANCEL));
        // Cancel releases the call itself, since no box will come to release it.
        Release(op);
      } else {
        // After the time-out the call stays held until the question's handler releases it, which
        // is what asked_while_held records.
        TimeOut();
      }
    };
    EXPECT_EQ(RunRequest(kStandardOptions), 1);
    EXPECT_FALSE(Exists("REQ.DAT"));
    EXPECT_FALSE(Exists("REQ.TXT"));
    if (c.cancel) {
      EXPECT_TRUE(Boxes().empty());
    } else {
      EXPECT_EQ(Boxes(), std::vector<std::string>{"Searching for a Printer|Time out.\n\nDo you want to search for the "
                                                  "PXL Production 7100 (B) printer in another way?" + kQuestionIcon});
      EXPECT_TRUE(asked_while_held) << "the question came while the plug-in call was still under way";
    }
    // The run waited for the abandoned call to come back before exiting.
    EXPECT_TRUE(Returned(op)) << "the program ended after the plug-in call came back";
    EXPECT_TRUE(box_closed);
  }
}

// Holds the options refresh under the searching dialog and the option checks under the acquiring
// dialog, so each dialog can be inspected while its call is pending.
TEST_F(Job, WaitingDialogsShowWhileThePrinterIsAsked) {
  Plugin(kPrinter + "call RefreshOptions 0 hold\ncall HasOption 0 hold\n");
  std::vector<std::string> seen;
  settings.while_waiting = [&](int d, HWND dialog) {
    const char* op = d == kSearchingDialog ? "RefreshOptions" : "HasOption";
    // while_waiting is called repeatedly; before the hold or after the release nothing is done, so
    // each dialog is recorded once.
    if (!Held(op) || Exists(std::string("release-") + op)) return;
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_NE(GetDlgItem(dialog, IDCANCEL), nullptr);
    EXPECT_EQ(pxl::user::WindowText(dialog),
              d == kSearchingDialog ? u"Searching for a Printer" : u"Retrieving Printer Information");
    seen.push_back(std::to_string(d));
    // A picture to look at, beside the build's other pictures.
    std::string error;
    // Writes a PNG of the dialog into the build's binary folder, printing the error text on
    // failure.
    EXPECT_TRUE(pxl::user::WriteWindowPng(
        dialog, std::string(PXL_BINARY_DIR) + "/optprobe-waiting-" + std::to_string(d) + ".png", &error))
        << error;
    Release(op);
  };
  RunRequest(kStandardOptions);
  // The searching dialog's id first, then the acquiring dialog's.
  EXPECT_EQ(seen, (std::vector<std::string>{"3006", "1004"}));
  // The held HasOption calls return 0, so both digits are 0 though the fixture lists the stapler
  // bit.
  EXPECT_EQ(Read("REQ.DAT"), "127.0.0.2\n00");
  // No searching dialog is left open after the run.
  EXPECT_EQ(FindWindowW(nullptr, u"Searching for a Printer"), nullptr);
}

TEST_F(Job, ALateCancelCannotUndoAWrittenAnswer) {
  Plugin(kPrinter);
  // Cancel is pressed the moment the answer exists: the worker had already
  // taken the step, so the answer stands and nothing asks.
  settings.while_waiting = [this](int d, HWND dialog) {
    // Cancel comes only once REQ.DAT exists, after the answering step has ended.
    if (d == kAcquiringDialog && Exists("REQ.DAT")) pxl::user::Click(dialog, IDCANCEL);
  };
  RunRequest(kStandardOptions);
  EXPECT_EQ(Read("REQ.DAT"), "127.0.0.2\n10");
  EXPECT_TRUE(Boxes().empty());
  // As after any successful answer, UnInit is not logged.
  EXPECT_FALSE(Called("UnInit"));
}

TEST_F(Job, RequestGoneWhileAnsweringWritesNoAnswer) {
  Plugin(kPrinter + "call RefreshOptions 0 hold\n");
  settings.while_waiting = [this](int d, HWND) {
    if (d != kSearchingDialog || !Held("RefreshOptions")) return;
    // The request disappears while the options are refreshed, so the answer has no request to
    // replace.
    unlink(path("REQ.TXT").c_str());
    Release("RefreshOptions");
  };
  EXPECT_EQ(RunRequest(kStandardOptions), 1);
  EXPECT_FALSE(Exists("REQ.DAT"));
  // The error box comes first.
  EXPECT_EQ(Boxes().front(), kError);
  // An address request needs no option lines: the address alone is its answer.
  settings.while_waiting = nullptr;
  // Address mode then answers with exit code 0 and the address line alone.
  EXPECT_EQ(RunRequest({}, true), 0);
  EXPECT_EQ(Read("REQ.DAT"), "127.0.0.2\n");
}

// Requests the program must refuse before opening the plug-in: each ends with the error box, no
// answer, the request removed and no plug-in call logged.
TEST_F(Job, RefusesRequestsItMustNotFollow) {
  Plugin(kPrinter);
  struct Case {
    const char* what;
    std::string request;
  } cases[] = {
      {"a model outside the table", test::RequestBytes("IP_127.0.0.2", dir(), "1.3.6.1.4.1.32473.42", kStandardOptions)},
      {"the plug-in from another folder", test::RequestBytes("IP_127.0.0.2", "/tmp", kSampleModel, kStandardOptions)},
      {"a 65-character port", test::RequestBytes("IP_127.0.0.2" + std::string(53, ' '), dir(), kSampleModel, {})},
      {"a line past the limit", test::RequestBytes("IP_127.0.0.2", dir() + std::string(5000, '/'), kSampleModel, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pxl::user::ClearMessageBoxes();
    unlink(path("optplug-calls.log").c_str());
    // Written directly so the exact bytes of each bad request reach the program.
    Write("REQ.TXT", c.request);
    RunCommandLine(path("REQ.TXT"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{kError});
    EXPECT_FALSE(Exists("REQ.DAT"));
    EXPECT_FALSE(Exists("REQ.TXT"));
    // No call log means the plug-in was never opened.
    EXPECT_FALSE(Exists("optplug-calls.log"));
    EXPECT_TRUE(box_closed);
  }
}

// A path that is not a request is refused: the file keeps its contents and the error box shows.
TEST_F(Job, TouchesNoFileOutsideARequest) {
  Write("notes", "keep");
  EXPECT_EQ(RunCommandLine(path("notes")), 1);
  EXPECT_EQ(Read("notes"), "keep");
  EXPECT_EQ(Boxes(), std::vector<std::string>{kError});
  EXPECT_TRUE(box_closed);
}

TEST_F(Job, NoSheetBoxEndsTheWait) {
  // The handshake limit is shortened to 100 ms so the wait for the sheet's box ends quickly.
  settings.handshake_timeout_ms = 100;
  Plugin(kPrinter);
  Write("REQ.TXT", test::RequestBytes("IP_127.0.0.2", dir(), kSampleModel, kStandardOptions));
  // Exit 1 with the error box and no plug-in call: the job does not start without the sheet's box.
  EXPECT_EQ(RunCommandLine(path("REQ.TXT"), false), 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{kError});
  EXPECT_FALSE(Exists("REQ.DAT"));
  EXPECT_FALSE(Exists("optplug-calls.log"));
}

// Address mode uses its own texts, 60 and 65 for a non-network port and 64 for the error box, in
// place of 12, 21 and 18.
TEST_F(Job, AddressModeTextsNameTheFamily) {
  Plugin("mode=fixture\n");
  pxl::user::ScriptMessageBoxAnswers({IDNO});
  RunRequest({}, true, "COM1:");
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Searching for a Printer|The printer port is not a network port; the printer's network "
                         "address cannot be retrieved.\n\nDo you want to search for the network printer in another "
                         "way?" + kQuestionIcon});
  pxl::user::ClearMessageBoxes();
  // A model "1.2.3" outside the tables; the " s" after the path below asks for address mode.
  Write("REQ.TXT", test::RequestBytes("IP_127.0.0.2", dir(), "1.2.3", {}));
  RunCommandLine(path("REQ.TXT") + " s");
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Retrieving Network Printer Address|Unexpected error.\nCannot retrieve the network printer "
                         "address.|16"});
}

// Identity mode on a state folder of its own: the machine's standard
// computer-name key is there, both names are written under it, and the
// exit code says so; a registry that refuses the writes makes it 1.
TEST_F(Job, IdentityModeWritesBothNames) {
  // The computer name and user name are set by script before the run.
  pxl::SetComputerName(u"PRINTHOST");
  pxl::ScriptUserNames({u"alice"});
  // An empty command line is identity mode.
  EXPECT_EQ(RunCommandLine("", false), 0);
  pxl::ResetComputerName();
  // Both names live in subkeys of this key and are read back as each subkey's default value.
  const char* key_name = "System\\CurrentControlSet\\Control\\ComputerName\\COmputerName\\";
  for (auto [sub, want] : {std::pair{"ForQZPCLDrv", "PRINTHOST"}, std::pair{"ForQZPCLDrv1", "alice"}}) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (key_name + std::string(sub)).c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS)
        << sub;
    char data[64] = {};
    DWORD type = 0, size = sizeof data;
    // A null value name reads the key's default value.
    ASSERT_EQ(RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // strnlen bounds the text by the returned size in case the data has no terminator.
    EXPECT_EQ(std::string(data, strnlen(data, size)), want);
    RegCloseKey(key);
  }
  EXPECT_TRUE(Boxes().empty());

  struct Case {
    const char* what;
    std::function<void()> refuse;
  } refusals[] = {
      {"a user who may not write the machine's keys", [] { pxl::SetUserIsAdministrator(false); }},
      {"the second value's write refused", [] { pxl::FailCall(pxl::PlatformCall::kRegSetValue, ERROR_ACCESS_DENIED, 1); }},
      {"the key cannot be opened", [] { pxl::FailCall(pxl::PlatformCall::kRegOpenKey, ERROR_ACCESS_DENIED); }},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.what);
    // Each refusal is applied alone and undone after its run, so the next case starts with working
    // writes.
    c.refuse();
    EXPECT_EQ(RunCommandLine("", false), 1);
    pxl::ResetUserIsAdministrator();
    pxl::ClearFailures();
  }
}

// A port's address written with leading zeros is the decimal address the
// port's reader takes it for: the printer is asked there and the answer
// names it so (a browser would read "077" as octal, another host).
TEST_F(Job, APortsAddressIsAnsweredInItsDecimalForm) {
  // The device sits at the decimal form of the port's address.
  Plugin("mode=fixture\ndevice 127.77.1.2 1.3.6.1.4.1.32473.93.1.8.7.1.1 Sample printer\noption 0x4000000\n");
  // "077" and "001" are read as 77 and 1, so discovery asks 127.77.1.2.
  EXPECT_EQ(RunRequest(kStandardOptions, false, "IP_127.077.001.002"), 0);
  EXPECT_EQ(Read("REQ.DAT"), "127.77.1.2\n10");
  EXPECT_TRUE(Called("FindDeviceSNMP 127.77.1.2 1"));
  EXPECT_TRUE(Called("InitDevice 127.77.1.2 "));
}

// A printer found behind a port of the third kind is selected and read,
// but the answer has no form for its address: the error box, as for every
// other failure, and no answer.
TEST_F(Job, APrinterAtAThirdKindOfPortEndsWithTheErrorBox) {
  // Both modes fail the same way after selection, each with its own error box.
  struct Case {
    bool address_mode;
    std::string box;
  } cases[] = {{false, kError},
               {true, "Retrieving Network Printer Address|Unexpected error.\nCannot retrieve the network printer "
                      "address.|16"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address_mode ? "address mode" : "options");
    Plugin("mode=fixture\ndevice TREE.PRINTER 1.3.6.1.4.1.32473.93.1.8.7.1.1 Sample printer\n");
    unlink(path("optplug-calls.log").c_str());
    pxl::user::ClearMessageBoxes();
    EXPECT_EQ(RunRequest(c.address_mode ? std::vector<std::string>{} : kStandardOptions, c.address_mode,
                         "NDS_TREE.PRINTER"),
              1);
    // Selection did happen: the failure comes only when the answer would need the address.
    EXPECT_TRUE(Called("InitDevice TREE.PRINTER "));
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    EXPECT_FALSE(Exists("REQ.DAT"));
    EXPECT_FALSE(Exists("REQ.TXT"));
    EXPECT_TRUE(box_closed);
  }
}

// ---- The broadcast search, straight through its worker ----------------------

class Broadcast : public test::ToolTest {
 protected:
  // Runs only the broadcast search: a Tool set up by hand with the broadcast address, the plug-in
  // opened directly, one worker step under the searching dialog, then the plug-in closed; protocol
  // is passed through and the found lines copied out.
  int32_t Search(int protocol, std::vector<std::string>* lines) {
    Tool tool;
    tool.settings = settings;
    tool.search_address = "255.255.255.255";
    EXPECT_EQ(VmqPluginInit(dir().c_str(), "Vmq112", &tool.plugin), 0);
    // Shared, and captured by value, so the vector outlives this frame if the worker is still
    // running when the step returns.
    auto found = std::make_shared<std::vector<std::string>>();
    const Query q = QueryOf(tool);
    const int32_t state = RunWorkerStep(tool, kSearchingDialog, [q, protocol, found](StepControl& step) {
      return BroadcastSearchThread(q, step, protocol, found.get());
    });
    // Waits up to 60 s for the worker before closing the plug-in under it.
    EXPECT_TRUE(AwaitWorker(tool, 60000));
    VmqPluginUnInit(tool.plugin);
    *lines = *found;
    return state;
  }
};

// Each protocol's list holds the well-formed addresses of its own kind.
TEST_F(Broadcast, ListsWellFormedAddressesOfTheFilteredModels) {
  // Of the five devices only the two at well-formed IPv4 addresses with filtered models are listed
  // for protocol 0.
  Plugin("mode=fixture\n"
         "device 127.0.0.2 1.3.6.1.4.1.32473.93.1.8.7.1.1 First printer\n"
         "device 127.0.0.3 1.3.6.1.4.1.32473.42 Other model\n"
         "device 1.2.3.4;x 1.3.6.1.4.1.32473.93.1.8.6.1.1 Bad address\n"
         "device 127.0.0.4 1.3.6.1.4.1.32473.93.1.8.6.1.1 " + std::string(300, 'n') + "\n"
         "device 0000000a:00001b2c3d4e 1.3.6.1.4.1.32473.93.1.8.6.1.1 IPX printer\n");
  std::vector<std::string> lines;
  EXPECT_EQ(Search(0, &lines), kOk);
  ASSERT_EQ(lines.size(), 2u);
  // Address, six spaces, then the name.
  EXPECT_EQ(lines[0], "127.0.0.2      First printer");
  // The 300-character name is cut so the whole line is 255 characters.
  EXPECT_EQ(lines[1].size(), 255u);
  const auto calls = Calls();
  ASSERT_GE(calls.size(), 7u);
  // One FindAddFilter per kDiscoveryFilters entry, in order, before discovery.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(calls[1 + i], std::string("FindAddFilter ") + kDiscoveryFilters[i]);
  // Protocol 0 searches the broadcast address with plug-in protocol 1; the fixture's count of 4
  // still yields only two lines.
  EXPECT_EQ(calls[6], "FindDeviceSNMP 255.255.255.255 1 -> 0 4");

  // Shift and Ctrl held as the search starts: every model.
  unlink(path("optplug-calls.log").c_str());
  // Held as the search starts: the filters are cleared, and protocol 1 searches the other address
  // form's broadcast address with plug-in protocol 2.
  HoldShiftAndCtrl(true);
  EXPECT_EQ(Search(1, &lines), kOk);
  HoldShiftAndCtrl(false);
  // Only the device with the other address form is listed, in the same address-spaces-name layout.
  EXPECT_EQ(lines, std::vector<std::string>{"0000000a:00001b2c3d4e      IPX printer"});
  EXPECT_EQ(Calls()[1], "FindClearFilter");
  EXPECT_EQ(Calls()[2], "FindDeviceSNMP 00000000:ffffffffffff 2 -> 0 5");
}

TEST_F(Broadcast, NothingFoundAndFailure) {
  std::vector<std::string> lines;
  // A count with no devices behind it is no answer.
  Plugin("mode=fixture\ndiscover 255.255.255.255 0 65536\n");
  EXPECT_EQ(Search(0, &lines), kNoBroadcastAnswer);
  // Devices that only the other protocol reaches, or with no usable
  // address, are nothing found either.
  Plugin("mode=fixture\ndevice 0000000a:00001b2c3d4e 1.3.6.1.4.1.32473.93.1.8.7.1.1 IPX printer\n"
         "device 1.2.3.4;x 1.3.6.1.4.1.32473.93.1.8.7.1.1 Bad address\n");
  // The IPX-form device and the malformed address give no line for protocol 0.
  EXPECT_EQ(Search(0, &lines), kNoBroadcastAnswer);
  EXPECT_TRUE(lines.empty());
  Plugin("mode=fixture\ncall FindDeviceSNMP 7\n");
  // A discovery call returning 7 is a failure, not an empty result.
  EXPECT_EQ(Search(0, &lines), kDiscoveryFailed);
}

}  // namespace
}  // namespace optprobe
