// Options from the printer as a user meets them: button 12150 of the
// printer sheet's options page and 12155 of the document sheet's first
// page start the auto-configuration program from the driver's folder, which
// asks agents (net-snmp's snmpd) on loopback addresses of this test
// process's own; the answer reaches the sheet's settings and, after OK, the
// printer's data. A stand-in program (the sheet's box played by the test)
// shows what the sheet writes and how it reads every kind of answer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commctrl/prsht.h"
#include "controls/controls.h"
#include "kernel/utf.h"
#include "model/items.h"
#include "model/printer_record.h"
#include "loopback_agent.h"
#include "printer_query/printer_query.h"
#include "sheets/sheet_session.h"
#include "testing/state_dir.h"
#include "ui_fixture.h"
#include "user/published_windows.h"
#include "user/test_driver.h"
#include "user/window_picture.h"
#include "win/winspool.h"

namespace printer_query_test {
namespace {

using snmptest::kNeedsNetSnmp;
using snmptest::LoopbackAgent;

constexpr char16_t kPrinter[] = u"Query Sample";
constexpr int kOptionsPage = 1, kReadOptions = 12150, kWebPage = 12155;
constexpr DWORD kStapler = 1u << 4, kFeeder = 1u << 16, kFeederMark = 1u << 9;
constexpr char kModel7100[] = "1.3.6.1.4.1.32473.93.1.8.7.1.1";

// Host n of this process's loopback network.
std::string Host(int n) { return snmptest::own_loopback(n); }

// An agent of the model the sheet asks for, with these installed options.
std::string Agent(unsigned option_bits, const char* model = kModel7100) {
  return std::string("sysobjectid ") + model + "\nsysname Sample printer\noverride 1.3.6.1.4.1.32473.500.1.0 integer " +
         std::to_string(option_bits) + "\n";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

SHEETCONTEXT* Context(HWND page) { return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER)); }
HWND CurrentPage(HWND frame) { return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)); }

std::u16string Address(const PRINTERDATA& data) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  if (GetItemValue(1094, nullptr, &data, &type, &size, &v) != ITEM_OK || v.psz == nullptr) return u"<none>";
  return v.psz;
}

bool EndsWith(const std::u16string& s, const std::u16string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

class PrinterQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char runtime[] = "/tmp/pxl-query-runtime-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    runtime_ = runtime;
    setenv("PXL_RUNTIME_DIR", runtime_.c_str(), 1);
    // The program's steps wait as long as any agent takes, and it waits
    // for the sheet's box as long as the sheet takes to show it: no
    // outcome depends on how fast the machine is.
    setenv("OPTPROBE_STEP_TIMEOUT_MS", "600000", 1);
    setenv("OPTPROBE_HANDSHAKE_TIMEOUT_MS", "600000", 1);
    folder_ = state_.path() + "/driver";
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    // The driver's folder: the user-interface library with its resource
    // library beside it, and the auto-configuration program.
    std::filesystem::copy_file(PXLUI_LIBRARY, folder_ + "/libpxlui.so");
    std::filesystem::copy_file(PXLRES_LIBRARY, folder_ + "/libpxlres.so");
    port_ = snmptest::free_udp_port();
    pxl::user::ClearMessageBoxes();
    pxl::user::ClearShellRequests();
    pxl::user::SetMessageBoxHandler([this](const pxl::user::MessageBoxCall& box) {
      boxes_.push_back(box);
      if (EndsWith(box.caption, u".TXT")) return waiting_(box);
      return pxl::user::DefaultMessageBoxAnswer(box.type);
    });
  }
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
    pxl::user::ClearMessageBoxes();
    pxl::user::ClearShellRequests();
    unsetenv("OPTPROBE_STEP_TIMEOUT_MS");
    unsetenv("OPTPROBE_HANDSHAKE_TIMEOUT_MS");
    unsetenv("OPTPLUG_PORT");
    unsetenv("PXL_RUNTIME_DIR");
    std::filesystem::remove_all(runtime_);
  }

  // The program itself, asking the agents over SNMP; the plug-in waits as
  // long as an agent takes (only where no agent is may it give up sooner).
  void UseProgram(int timeout_ms = 60000) {
    UseProgramWith("mode=snmp\nport=" + std::to_string(port_) + "\ntimeout_ms=" + std::to_string(timeout_ms) + "\n");
  }
  // The program with these plug-in settings.
  void UseProgramWith(const std::string& settings) {
    // Copied once: the program of an earlier case may still be ending.
    if (access((folder_ + "/optprobe").c_str(), F_OK) != 0)
      std::filesystem::copy_file(OPTPROBE_PATH, folder_ + "/optprobe");
    std::ofstream(folder_ + "/optplug.ini") << settings;
    // The waiting box stays until the program closes it.
    waiting_ = [this](const pxl::user::MessageBoxCall& box) {
      caption_ = box.caption;
      return pxl::user::kBoxStaysOpen;
    };
  }
  // A stand-in program that notes its arguments; the test plays its part
  // in the waiting box: the request is kept, `answer` (if any) is written
  // as the answer, and the box is closed.
  void UseStandIn(std::function<void(const std::string& request_path)> answer) {
    const std::string program = folder_ + "/optprobe";
    if (access(program.c_str(), F_OK) != 0) {
      std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments.new\"\n"
                                "mv \"$(dirname \"$0\")/arguments.new\" \"$(dirname \"$0\")/arguments\"\n";
      chmod(program.c_str(), 0755);
    }
    waiting_ = [this, answer](const pxl::user::MessageBoxCall& box) {
      request_path_ = pxl::Utf16ToUtf8(box.caption);
      request_ = ReadFile(request_path_);
      // The program has started by now; it notes its arguments at once.
      for (int i = 0; i < 60000 && access((folder_ + "/arguments").c_str(), F_OK) != 0; ++i) usleep(1000);
      if (answer) answer(request_path_);
      return IDOK;
    };
  }
  static std::string AnswerPath(const std::string& request) { return request.substr(0, request.size() - 3) + "DAT"; }
  static void WriteAnswer(const std::string& request, const std::string& bytes) {
    std::ofstream(AnswerPath(request), std::ios::binary) << bytes;
  }

  // A printer on the sample model with this port, on a driver whose
  // user-interface library is the driver folder's.
  HANDLE AddPrinter(const std::u16string& port, const std::u16string& driver = u"Query Sample Driver",
                    const std::u16string& name = kPrinter, const std::string& driver_folder = "") {
    std::u16string data = uitest::Wide(pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    std::u16string render = uitest::Wide(pxltest::BinaryDir() + "/lib/libpxlrend.so");
    std::u16string ui = uitest::Wide((driver_folder.empty() ? folder_ : driver_folder) + "/libpxlui.so");
    DRIVER_INFO_2W info{3, const_cast<LPWSTR>(driver.c_str()), nullptr, render.data(), data.data(), ui.data()};
    EXPECT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    PRINTER_INFO_2W printer{};
    printer.pPrinterName = const_cast<LPWSTR>(name.c_str());
    printer.pPortName = const_cast<LPWSTR>(port.c_str());
    printer.pDriverName = const_cast<LPWSTR>(driver.c_str());
    HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    EXPECT_NE(added, nullptr);
    if (added) ClosePrinter(added);
    return uitest::OpenPrinterFor(name.c_str(), PRINTER_ALL_ACCESS, &opened_);
  }
  static void Store(HANDLE printer, DWORD set, DWORD clear) {
    PRINTERDATA data{};
    ASSERT_TRUE(LoadPrinterData(printer, &data, nullptr));
    data.dwOptions = (data.dwOptions | set) & ~clear;
    ASSERT_TRUE(SavePrinterData(printer, &data));
  }
  static PRINTERDATA Stored(HANDLE printer) {
    PRINTERDATA data{};
    EXPECT_TRUE(LoadPrinterData(printer, &data, nullptr));
    return data;
  }
  // The printer sheet on its options page: `act` with the page's working
  // printer data, then OK (or Cancel).
  static void OnOptionsPage(HANDLE printer, const std::function<void(HWND page, PRINTERDATA* ppd)>& act,
                            int button = PSBTN_OK) {
    pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, kOptionsPage));
      HWND page = CurrentPage(frame);
      act(page, Context(page)->ppd);
      pxl::commctrl::PressButton(frame, button);
    });
    PrinterPropertiesW(nullptr, printer);
  }
  std::vector<std::string> Arguments() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(folder_ + "/arguments"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // What is in the user's temp folder.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(state_.path() + "/temp"))
      names.push_back(e.path().filename().string());
    return names;
  }

  pxltest::ScopedStateDir state_;
  std::string runtime_, folder_;
  uint16_t port_ = 0;
  std::vector<HANDLE> opened_;
  std::vector<pxl::user::MessageBoxCall> boxes_;
  std::function<int(const pxl::user::MessageBoxCall&)> waiting_ = [](const pxl::user::MessageBoxCall&) {
    return IDOK;
  };
  std::string request_path_, request_;
  std::u16string caption_;  // the waiting box's, once the program's box was shown
};

// ---- With the program and real agents ---------------------------------------------

// The printer's answer sets the stapler and the high-capacity feeder (with
// its companion bit 9) as the printer has them, marks the options as read
// from the printer with its address, and OK stores them.
TEST_F(PrinterQueryTest, TheOptionsComeFromThePrinter) {
  struct Case {
    const char* what;
    unsigned agent_bits;  // stapler 0x4000000, feeder 0x20000
    DWORD before_set, before_clear;
    DWORD after_set, after_clear;
  } cases[] = {
      {"stapler on, feeder off", 0x4000000, kFeeder, kStapler | kFeederMark, kStapler | kFeederMark, kFeeder},
      {"stapler off, feeder on", 0x20000, kStapler | kFeederMark, kFeeder, kFeeder, kStapler | kFeederMark},
      {"as the sheet has them already", 0x4000000, kStapler, kFeeder | kFeederMark, kStapler, kFeeder | kFeederMark},
  };
  HANDLE printer = AddPrinter(uitest::Wide("IP_" + Host(2)));
  UseProgram();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackAgent agent(Host(2), port_, Agent(c.agent_bits));
    ASSERT_TRUE(agent.ready()) << kNeedsNetSnmp;
    Store(printer, c.before_set, c.before_clear);
    OnOptionsPage(printer, [&](HWND page, PRINTERDATA* ppd) {
      ASSERT_TRUE(pxl::user::Click(page, kReadOptions)) << pxl::user::LastRefusal();
      EXPECT_EQ(ppd->dwOptions & (kStapler | kFeeder | kFeederMark), c.after_set);
      EXPECT_EQ(ReadNumber(1093, nullptr, ppd), 1);
      EXPECT_EQ(Address(*ppd), uitest::Wide(Host(2)));
      // The page shows it: the box, the note and the address.
      EXPECT_EQ(IsDlgButtonChecked(page, 12153), BST_CHECKED);
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 12153)));
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 12151)));
      EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, 12152)), uitest::Wide(Host(2)));
    });
    // The sheet opened again shows the options as read from the printer.
    OnOptionsPage(printer, [&](HWND page, PRINTERDATA*) {
      EXPECT_EQ(IsDlgButtonChecked(page, 12153), BST_CHECKED);
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 12151)));
    }, PSBTN_CANCEL);
    const PRINTERDATA stored = Stored(printer);
    EXPECT_EQ(stored.dwOptions & (c.after_set | c.after_clear), c.after_set);
    EXPECT_EQ(ReadNumber(1093, nullptr, &stored), 1);
    EXPECT_EQ(Address(stored), uitest::Wide(Host(2)));
  }
  EXPECT_TRUE(TempFiles().empty()) << "no request or answer is left behind";
}

// Nobody answering, a printer of another model and a cancelled search all
// leave the settings as they were; Cancel stores nothing either.
TEST_F(PrinterQueryTest, WithoutAnAnswerNothingChanges) {
  HANDLE printer = AddPrinter(uitest::Wide("IP_" + Host(3)));
  Store(printer, kStapler, kFeeder);
  const PRINTERDATA before = Stored(printer);
  auto unchanged = [&](HWND page, PRINTERDATA* ppd) {
    ASSERT_TRUE(pxl::user::Click(page, kReadOptions));
    EXPECT_EQ(ppd->dwOptions, before.dwOptions);
    EXPECT_EQ(ReadNumber(1093, nullptr, ppd), ReadNumber(1093, nullptr, &before));
    EXPECT_EQ(Address(*ppd), Address(before));
  };
  {
    SCOPED_TRACE("nobody at the address");
    UseProgram(300);
    OnOptionsPage(printer, unchanged);
  }
  {
    SCOPED_TRACE("a printer of another model");
    LoopbackAgent other(Host(3), port_, Agent(0x20000, "1.3.6.1.4.1.32473.42"));
    ASSERT_TRUE(other.ready()) << kNeedsNetSnmp;
    UseProgram();
    OnOptionsPage(printer, unchanged);
  }
  {
    SCOPED_TRACE("the search cancelled");
    LoopbackAgent stopped(Host(3), port_, Agent(0x20000));
    ASSERT_TRUE(stopped.ready()) << kNeedsNetSnmp;
    stopped.pause();
    // The plug-in waits for the stopped agent longer than any test runs:
    // only the user's Cancel can end the search.
    UseProgram(600000);
    // The user presses Cancel in the program's "Searching" dialog, which
    // waits for the agent; the agent goes on only afterwards.
    std::atomic<bool> cancelled{false};
    std::thread user([&] {
      for (int i = 0; i < 120000 && !cancelled; ++i) {
        if (auto dialog = pxl::user::FindPublishedWindow(u"Searching for a Printer")) {
          cancelled = pxl::user::CloseRemoteWindow(*dialog);
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
    });
    OnOptionsPage(printer, unchanged);
    user.join();
    stopped.resume();
    EXPECT_TRUE(cancelled);
  }
  const PRINTERDATA after = Stored(printer);
  EXPECT_EQ(after.dwOptions, before.dwOptions);
  EXPECT_EQ(Address(after), Address(before));
  EXPECT_TRUE(TempFiles().empty());
}

// The web-page button finds the printer's address and opens its page; a
// port written with leading zeros names the same printer, and the page
// opened is at its decimal address (a browser reads "077" as octal). The
// options button stores that address.
TEST_F(PrinterQueryTest, TheWebPageButtonOpensThePrintersPage) {
  LoopbackAgent agent(Host(4), port_, Agent(0));
  ASSERT_TRUE(agent.ready()) << kNeedsNetSnmp;
  std::string padded;
  std::istringstream octets(Host(4));
  for (std::string o; std::getline(octets, o, '.');) padded += (padded.empty() ? "" : ".") + std::string(3 - o.size(), '0') + o;
  UseProgram();
  int n = 0;
  for (const std::string& port : {Host(4), padded}) {
    SCOPED_TRACE(port);
    HANDLE printer = AddPrinter(uitest::Wide("IP_" + port), u"Query Sample Driver",
                                u"Query Web " + uitest::Wide(std::to_string(++n)));
    pxl::user::ClearShellRequests();
    std::vector<BYTE> out;
    ASSERT_EQ(uitest::RunDocumentSheet(DocumentPropertiesW, printer, (u"Query Web " + uitest::Wide(std::to_string(n))).c_str(),
                                       &out, 0,
                                       [&](HWND frame, HWND page) {
                                         ASSERT_TRUE(pxl::user::Click(page, kWebPage)) << pxl::user::LastRefusal();
                                         pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
                                       }),
              IDCANCEL);
    const auto opened = pxl::user::ShellRequests();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].operation, u"open");
    EXPECT_EQ(opened[0].file, uitest::Wide("http://" + Host(4)));
    EXPECT_EQ(opened[0].parameters, u"");
    EXPECT_EQ(opened[0].show, SW_SHOW);
    OnOptionsPage(printer, [&](HWND page, PRINTERDATA* ppd) {
      ASSERT_TRUE(pxl::user::Click(page, kReadOptions)) << pxl::user::LastRefusal();
      EXPECT_EQ(Address(*ppd), uitest::Wide(Host(4)));
      EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, 12152)), uitest::Wide(Host(4)));
    });
  }
}

// The line of the installed-options list that starts with `name`, -1 when
// none does, and whether a line shows the "installed" icon.
int OptionLine(HWND page, const std::u16string& name) {
  const std::vector<std::u16string> lines = pxl::user::ItemTexts(GetDlgItem(page, 1046));
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(name, 0) == 0) return static_cast<int>(i);
  return -1;
}
bool ShowsInstalled(HWND page, int line) {
  return SendDlgItemMessageW(page, 1046, LB_GETITEMDATA, static_cast<WPARAM>(line), 0) ==
         reinterpret_cast<LRESULT>(SheetImage(page, IMAGE_ICON_ON));
}

// The round trip through the driver's folder as the build lays it out for
// the print host's sample and an installed driver alike: its user-interface
// and resource libraries, its optprobe and the plug-in settings that ship
// with it, nothing copied or played by the test (only the agent's port is
// this test's own). The options page shows the stapler and the
// high-capacity feeder as the agent serves them, and shows them still when
// the sheet is opened again after OK.
TEST_F(PrinterQueryTest, TheBuildsDriverFolderReadsThePrinter) {
  const std::string driver = pxltest::BinaryDir() + "/lib";
  for (const char* file : {"libpxlui.so", "libpxlres.so", "optprobe", "optplug.ini"})
    ASSERT_EQ(access((driver + "/" + file).c_str(), F_OK), 0) << file << " is not in the driver's folder";
  LoopbackAgent agent(Host(7), port_, Agent(0x4000000 | 0x20000));
  ASSERT_TRUE(agent.ready()) << kNeedsNetSnmp;
  setenv("OPTPLUG_PORT", std::to_string(port_).c_str(), 1);
  HANDLE printer = AddPrinter(uitest::Wide("IP_" + Host(7)), u"Query Driver Folder", u"Query Driver Folder", driver);
  Store(printer, 0, kStapler | kFeeder | kFeederMark);
  waiting_ = [](const pxl::user::MessageBoxCall&) { return pxl::user::kBoxStaysOpen; };
  auto shows = [](HWND page, bool installed) {
    for (const char16_t* option : {u"Stapler", u"High-Capacity Feeder"}) {
      const int line = OptionLine(page, option);
      ASSERT_GE(line, 0) << pxl::Utf16ToUtf8(option);
      EXPECT_EQ(ShowsInstalled(page, line), installed) << pxl::Utf16ToUtf8(option);
    }
  };
  OnOptionsPage(printer, [&](HWND page, PRINTERDATA* ppd) {
    shows(page, false);
    ASSERT_TRUE(pxl::user::Click(page, kReadOptions)) << pxl::user::LastRefusal();
    EXPECT_EQ(ppd->dwOptions & (kStapler | kFeeder), kStapler | kFeeder);
    shows(page, true);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 12151)));
    EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, 12152)), uitest::Wide(Host(7)));
    std::string error;
    EXPECT_TRUE(pxl::user::WriteWindowPng(GetParent(page), pxltest::BinaryDir() + "/options-read-from-printer.png", &error))
        << error;
  });
  OnOptionsPage(printer, [&](HWND page, PRINTERDATA*) {
    shows(page, true);
    EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, 12152)), uitest::Wide(Host(7)));
  });
  unsetenv("OPTPLUG_PORT");
  const auto waited = std::count_if(boxes_.begin(), boxes_.end(), [](const pxl::user::MessageBoxCall& b) {
    return EndsWith(b.caption, u".TXT");
  });
  EXPECT_EQ(waited, 1) << "the sheet waited once, and no other box came";
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(TempFiles().empty());
}

// optprobe killed once it has hidden the waiting box (here while the
// plug-in holds its call): the sheet's wait ends all the same, with the box
// shown again, the request taken away and a message that the printer could
// not be read. The next click reads the printer.
TEST_F(PrinterQueryTest, AKilledProgramEndsTheWait) {
  HANDLE printer = AddPrinter(u"IP_192.0.2.7");
  Store(printer, kFeeder, kStapler | kFeederMark);
  const PRINTERDATA before = Stored(printer);
  const std::string printer_line = "device 192.0.2.7 " + std::string(kModel7100) + " Sample printer\noption 0x4000000\n";
  UseProgramWith("mode=fixture\n" + printer_line + "call RefreshOptions 0 hold\n");
  const std::string log = folder_ + "/optplug-calls.log";
  unlink(log.c_str());
  std::atomic<HWND> box{nullptr};
  std::atomic<bool> killed{false};
  std::thread killer([&] {
    const auto hang = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    auto until = [&](const std::function<bool()>& done) {
      while (!done() && std::chrono::steady_clock::now() < hang) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return done();
    };
    // The box, hidden by the program, and the program inside the plug-in.
    const std::string held = "RefreshOptions held ";
    if (!until([&] { return ReadFile(log).find(held) != std::string::npos; })) return;
    if (!until([&] { return !caption_.empty() && (box = FindWindowW(nullptr, caption_.c_str())) != nullptr; })) return;
    if (!until([&] { return !IsWindowVisible(box); })) return;
    const std::string calls = ReadFile(log);
    const pid_t pid = static_cast<pid_t>(std::stol(calls.substr(calls.find(held) + held.size())));
    killed = kill(pid, SIGKILL) == 0;
  });
  pxl::user::StartMessageLog();
  OnOptionsPage(printer, [&](HWND page, PRINTERDATA* ppd) {
    ASSERT_TRUE(pxl::user::Click(page, kReadOptions));
    EXPECT_EQ(ppd->dwOptions, before.dwOptions);
    EXPECT_EQ(ReadNumber(1093, nullptr, ppd), 0);
  });
  const auto messages = pxl::user::StopMessageLog();
  killer.join();
  ASSERT_TRUE(killed);
  std::vector<WPARAM> shown;
  for (const auto& m : messages)
    if (m.hwnd == box && m.msg == WM_SHOWWINDOW) shown.push_back(m.wParam);
  EXPECT_EQ(shown, (std::vector<WPARAM>{TRUE, FALSE, TRUE})) << "shown, hidden by the program, shown again";
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].caption, u"Options from the Printer");
  EXPECT_EQ(boxes_[1].text, u"The printer could not be read: the auto-configuration program ended without an answer.");
  EXPECT_EQ(boxes_[1].type, MB_ICONWARNING | MB_OK);
  EXPECT_TRUE(TempFiles().empty()) << "the request is gone";
  EXPECT_EQ(Stored(printer).dwOptions, before.dwOptions);

  // The next read is answered: the killed program left nothing in its way.
  UseProgramWith("mode=fixture\n" + printer_line);
  boxes_.clear();
  OnOptionsPage(printer, [&](HWND page, PRINTERDATA* ppd) {
    ASSERT_TRUE(pxl::user::Click(page, kReadOptions));
    EXPECT_EQ(ppd->dwOptions & (kStapler | kFeeder | kFeederMark), kStapler | kFeederMark);
  });
  EXPECT_EQ(boxes_.size(), 1u) << "only the waiting box";
  EXPECT_TRUE(TempFiles().empty());
}

// ---- With a stand-in program ----------------------------------------------------------

// The request: the port, the driver folder and the model with their NULs,
// then the option lines; made in the user's own temp folder under a name
// nobody can guess, and passed to the program as its argument. The model
// is the 6100's for the drivers of strings 12207 and 12209 when options are
// read; an address request always asks for the 7100 and adds "s".
TEST_F(PrinterQueryTest, TheRequestAndHowTheProgramIsStarted) {
  struct Case {
    const char16_t* driver;
    int button;
    const char* model;
  } cases[] = {{u"PXL Production 6100 (B) PCL XL", kReadOptions, "1.3.6.1.4.1.32473.93.1.8.6.1.1"},
               {u"PXL Production 6100 (B) PCL XL", kWebPage, kModel7100},
               {u"PXL Production 7100 PCL XL", kReadOptions, kModel7100}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    HANDLE printer = AddPrinter(u"IP_192.0.2.7", c.driver, u"Query " + uitest::Wide(std::to_string(++n)));
    UseStandIn(nullptr);
    OnOptionsPage(printer, [&](HWND page, PRINTERDATA*) { ASSERT_TRUE(pxl::user::Click(page, c.button)); },
                  PSBTN_CANCEL);
    std::string expected = std::string("IP_192.0.2.7\0\n", 14) + folder_ + std::string("\0\n", 2) + c.model +
                           std::string(1, '\0');
    if (c.button == kReadOptions) {
      expected += std::string("\nVmqOptionTypeOFinisherStaple\nVmqOptionTypeITrayHCF\n\0", 53);
    }
    EXPECT_EQ(request_, expected);
    const std::string temp = state_.path() + "/temp/";
    ASSERT_EQ(request_path_.rfind(temp, 0), 0u) << request_path_;
    const std::string name = request_path_.substr(temp.size());
    EXPECT_EQ(name.size(), std::string("AC000000-0123456789abcdef.TXT").size()) << name;
    EXPECT_EQ(name.substr(0, 2), "AC");
    EXPECT_EQ(name.substr(name.size() - 4), ".TXT");
    std::vector<std::string> arguments{request_path_};
    if (c.button == kWebPage) arguments.push_back("s");
    EXPECT_EQ(Arguments(), arguments);
    EXPECT_TRUE(TempFiles().empty()) << "the request is gone";
    unlink((folder_ + "/arguments").c_str());
  }
}

// How the sheet reads an answer: the address line, then the stapler's and
// the feeder's bytes as far as there are any; an address that is no host
// name, IP address or IPX address is neither stored nor anything else of
// its answer. An IPv4 address is stored in its decimal form.
TEST_F(PrinterQueryTest, AnAnswerIsReadAsFarAsItGoesAndOnlyWithAHostsAddress) {
  const std::string too_long(33, 'a');
  struct Case {
    std::string answer;
    const char16_t* address;  // null: nothing is taken
    DWORD set;                // of stapler, feeder and its mark (before: the feeder alone)
  } cases[] = {
      {"192.0.2.7\n10", u"192.0.2.7", kStapler | kFeederMark},
      {"192.0.2.7", u"192.0.2.7", kFeeder},
      {"192.0.2.7\n", u"192.0.2.7", kFeeder},
      {"192.0.2.7\n1", u"192.0.2.7", kStapler | kFeeder},
      {"192.0.2.7\nx0", u"192.0.2.7", kFeederMark},
      {"printer-3.example\n11", u"printer-3.example", kStapler | kFeeder},
      {"fe80::1\n0", u"fe80::1", kFeeder},
      {"192.0.2.7;reboot\n11", nullptr, kFeeder},
      {"0000000A:00001B2C3D4E\n11", u"0000000a:00001b2c3d4e", kStapler | kFeeder},
      {"127.077.001.002\n10", u"127.77.1.2", kStapler | kFeederMark},
      {"0x7f.0.0.1\n11", nullptr, kFeeder},
      {"999.0.2.7\n11", nullptr, kFeeder},
      {too_long + "\n11", nullptr, kFeeder},
      {"-printer\n11", nullptr, kFeeder},
      {"", nullptr, kFeeder},
  };
  HANDLE printer = AddPrinter(u"IP_192.0.2.7");
  Store(printer, kFeeder, kStapler | kFeederMark);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    UseStandIn([&](const std::string& request) { WriteAnswer(request, c.answer); });
    OnOptionsPage(
        printer,
        [&](HWND page, PRINTERDATA* ppd) {
          ASSERT_TRUE(pxl::user::Click(page, kReadOptions));
          EXPECT_EQ(ppd->dwOptions & (kStapler | kFeeder | kFeederMark), c.set);
          EXPECT_EQ(ReadNumber(1093, nullptr, ppd), c.address ? 1 : 0);
          EXPECT_EQ(Address(*ppd), c.address ? c.address : u"");
        },
        PSBTN_CANCEL);
    EXPECT_TRUE(TempFiles().empty()) << "the answer is taken away";
    unlink((folder_ + "/arguments").c_str());
  }
}

// The web page opens for a host's address only, an IPv6 address in
// brackets and an IPv4 address in its decimal form; an IPX address has no
// page, and the user is told.
TEST_F(PrinterQueryTest, TheWebPageOpensOnlyForAHostsAddress) {
  struct Case {
    const char* answer;
    const char16_t* url;  // null: nothing is opened
    const char16_t* told;  // the box that says why, if any
  } cases[] = {{"printer.example", u"http://printer.example", nullptr},
               {"fe80::1", u"http://[fe80::1]", nullptr},
               {"[fe80::1]", u"http://[fe80::1]", nullptr},
               {"192.0.2.7\n", u"http://192.0.2.7", nullptr},
               {"127.077.001.002", u"http://127.77.1.2", nullptr},
               {"0000000a:00001b2c3d4e", nullptr, u"The printer was found at an IPX address, which has no web page to open."},
               {"evil.example/x?y", nullptr, nullptr},
               {"a b", nullptr, nullptr}};
  HANDLE printer = AddPrinter(u"IP_192.0.2.7");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    pxl::user::ClearShellRequests();
    boxes_.clear();
    UseStandIn([&](const std::string& request) { WriteAnswer(request, c.answer); });
    OnOptionsPage(printer, [&](HWND page, PRINTERDATA*) { ASSERT_TRUE(pxl::user::Click(page, kWebPage)); },
                  PSBTN_CANCEL);
    const auto opened = pxl::user::ShellRequests();
    if (c.url) {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0].file, c.url);
    } else {
      EXPECT_TRUE(opened.empty());
    }
    ASSERT_EQ(boxes_.size(), c.told ? 2u : 1u) << "the waiting box, and the one that says why";
    if (c.told) {
      EXPECT_EQ(boxes_[1].text, c.told);
      EXPECT_EQ(boxes_[1].caption, u"Options from the Printer");
    }
    unlink((folder_ + "/arguments").c_str());
  }
}

// Files planted where the sheet might look change nothing: answers and
// requests at the names the time of day would give, a FIFO among them, and
// a link put at the answer's name while the program works.
TEST_F(PrinterQueryTest, PlantedFilesChangeNothing) {
  HANDLE printer = AddPrinter(u"IP_192.0.2.7");
  Store(printer, kFeeder, kStapler | kFeederMark);
  const PRINTERDATA before = Stored(printer);
  const std::string temp = state_.path() + "/temp";
  std::filesystem::create_directories(temp);
  chmod(temp.c_str(), 0700);
  const std::string evil = "198.51.100.66\n11";
  std::vector<std::string> planted;
  for (int h = 0; h < 24; ++h) {
    char name[32];
    std::snprintf(name, sizeof name, "AC%02d0000", h);
    for (const char* ext : {".DAT", ".TXT"}) {
      planted.push_back(std::string(name) + ext);
      std::ofstream(temp + "/" + planted.back()) << evil;
    }
  }
  ASSERT_EQ(mkfifo((temp + "/AC120000-0000000000000000.TXT").c_str(), 0600), 0);
  std::ofstream(state_.path() + "/evil") << evil;
  UseStandIn([&](const std::string& request) {
    ASSERT_EQ(symlink((state_.path() + "/evil").c_str(), AnswerPath(request).c_str()), 0);
  });
  OnOptionsPage(printer, [&](HWND page, PRINTERDATA* ppd) {
    ASSERT_TRUE(pxl::user::Click(page, kReadOptions));
    EXPECT_EQ(ppd->dwOptions, before.dwOptions);
    EXPECT_EQ(ReadNumber(1093, nullptr, ppd), 0);
  });
  EXPECT_EQ(Stored(printer).dwOptions, before.dwOptions);
  EXPECT_EQ(Address(Stored(printer)), Address(before));
  EXPECT_EQ(ReadFile(state_.path() + "/evil"), evil);
  for (const std::string& name : planted) EXPECT_EQ(ReadFile(temp + "/" + name), evil) << name;
  EXPECT_EQ(TempFiles().size(), planted.size() + 1) << "the link at the answer's name is gone";
}

// A port longer than the request holds is refused with the box, before
// anything starts; a program that cannot be started shows nothing.
TEST_F(PrinterQueryTest, WhatCannotBeAskedIsRefused) {
  HANDLE printer = AddPrinter(uitest::Wide("IP_" + std::string(62, '1')));
  UseStandIn(nullptr);
  OnOptionsPage(printer, [&](HWND page, PRINTERDATA*) { ASSERT_TRUE(pxl::user::Click(page, kReadOptions)); },
                PSBTN_CANCEL);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, u"Options from the Printer");
  EXPECT_EQ(boxes_[0].type, MB_ICONWARNING | MB_OK);
  EXPECT_TRUE(Arguments().empty()) << "nothing was started";

  boxes_.clear();
  HANDLE other = AddPrinter(u"IP_192.0.2.7", u"Query Sample Driver", u"Query Other");
  unlink((folder_ + "/optprobe").c_str());
  OnOptionsPage(other, [&](HWND page, PRINTERDATA*) { ASSERT_TRUE(pxl::user::Click(page, kReadOptions)); },
                PSBTN_CANCEL);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(TempFiles().empty()) << "the request is deleted";
}

// What an answer's address is stored and opened as: names and IPv6 as
// they are, IPv4 in its decimal form; a name a browser would take for a
// number that is no four decimal octets is refused.
TEST(PrinterHost, NamesAndAddresses) {
  struct Case {
    const char* text;
    const char* host;  // null: refused
  } cases[] = {
      {"printer", "printer"},
      {"printer-3.example", "printer-3.example"},
      {"192.0.2.7", "192.0.2.7"},
      {"10.0.0.010", "10.0.0.10"},
      {"127.077.001.002", "127.77.1.2"},
      {"000.000.000.000", "0.0.0.0"},
      {"fe80::1", "fe80::1"},
      {"[fe80::1]", "fe80::1"},
      {"::ffff:192.0.2.7", "::ffff:192.0.2.7"},
      {"a1.b2", "a1.b2"},
      {"0x7f.example", "0x7f.example"},
      {"", nullptr},
      {"192.0.2", nullptr},
      {"127.1", nullptr},
      {"2130706433", nullptr},
      {"0x7f.0.0.1", nullptr},
      {"1.2.3.0x4", nullptr},
      {"printer.0x10", nullptr},
      {"printer.010", nullptr},
      {"0127.0.0.1", nullptr},
      {"192.0.2.256", nullptr},
      {"1.2.3.4.5", nullptr},
      {"-a.example", nullptr},
      {"a-.example", nullptr},
      {"a..b", nullptr},
      {"a b", nullptr},
      {"a;b", nullptr},
      {"a/b", nullptr},
      {"[fe80::1", nullptr},
      {"fe80::1]", nullptr},
      {"[printer]", nullptr},
      {"fe80::g", nullptr},
      {"0000000a:00001b2c3d4e", nullptr},
  };
  for (const Case& c : cases) {
    std::string host = "<unchanged>";
    EXPECT_EQ(PrinterHost(c.text, &host), c.host != nullptr) << c.text;
    if (c.host) {
      EXPECT_EQ(host, c.host) << c.text;
    }
  }
}

}  // namespace
}  // namespace printer_query_test
