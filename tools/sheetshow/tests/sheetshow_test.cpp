// sheetshow run as a person runs it, on printers of the sample and the rules
// model: the pages written, the settings out, the lines it cannot do told by
// line number and reason, every dialog and nested sheet of the sheets'
// buttons opened and written, what each kind of user action leaves in the
// settings (and one step further: a reopened sheet, the next dialog), and
// the options button's round trip through optprobe to a real agent.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/utf.h"
#include "loopback_agent.h"
#include "model/items.h"
#include "model/printer_record.h"
#include "testing/state_dir.h"
#include "testing/tool_run.h"
#include "user/window_picture.h"
#include "win/winspool.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using pxltest::RunTool;
using pxltest::ToolRun;

// Every DEVMODE setting of a settings.txt, by item number.
using Settings = std::map<int, std::string>;

Settings ReadSettings(const std::string& dir) {
  Settings settings;
  std::ifstream in(dir + "/settings.txt");
  for (std::string line; std::getline(in, line);) {
    const std::size_t eq = line.find(" = ");
    if (eq != std::string::npos) settings[std::stoi(line.substr(0, eq))] = line.substr(eq + 3);
  }
  return settings;
}

// How often `part` is in `text`.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Each test has its own state folder (printers, temp folder) and its own
// desktop (the windows published and the keys held), so that the keys a
// script holds reach no other test's programs.
class SheetShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = state_.path() + "/desktop";
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
    setenv("PXL_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override { unsetenv("PXL_RUNTIME_DIR"); }

  void AddPrinter(const std::string& name, const std::string& model = "/data/models/KVC4520.DDD",
                  const std::string& more = "") {
    ToolRun added = RunTool(std::string(ADDPRINTER_PATH) + " --name " + name + " --model " + bin_ + model +
                            " --driver " + bin_ + "/lib/libpxlrend.so" +
                            (more.find("--ui") == std::string::npos ? " --ui " + bin_ + "/lib/libpxlui.so" : "") +
                            more);
    ASSERT_EQ(added.status, 0) << added.out;
  }
  // sheetshow with the script, its pictures and settings into `out`.
  ToolRun Show(const std::string& printer, bool device, const std::string& script, const std::string& out,
               const std::string& environment = "") {
    const std::string file = out + ".txt";
    std::ofstream(file) << script;
    return RunTool(environment + std::string(SHEETSHOW_PATH) + " --printer " + printer + (device ? " --device" : "") +
                   " --script " + file + " --output " + out);
  }

  pxltest::ScopedStateDir state_;
  std::string runtime_;
  const std::string bin_ = PXL_BINARY_DIR;
};

TEST_F(SheetShowTest, PlaysTheScriptOnTheDocumentSheetAndSaysWhatItCouldNotDo) {
  AddPrinter("Sample");
  const std::string script = state_.path() + "/script.txt";
  std::ofstream(script) << "# orientation: the second choice\n"
                           "choose 1009 1\n"
                           "click 12002\n"
                           "click 4242\n"
                           "page 99\n"
                           "answer perhaps\n"
                           "ok\n";
  const std::string out = state_.path() + "/out";
  ToolRun run = RunTool(std::string(SHEETSHOW_PATH) + " --printer Sample --script " + script + " --output " + out);
  EXPECT_EQ(run.status, 1) << "lines it could not do";
  EXPECT_THAT(run.out, HasSubstr("sheetshow: line 3: cannot click 12002: the control is hidden\n"));
  EXPECT_THAT(run.out, HasSubstr("sheetshow: line 4: no control 4242 on page 0\n"));
  EXPECT_THAT(run.out, HasSubstr("sheetshow: line 5: no page 99"));
  EXPECT_THAT(run.out, HasSubstr("sheetshow: line 6: answer: 'perhaps' is no answer"));
  EXPECT_THAT(run.out, HasSubstr("document sheet: OK\n"));
  EXPECT_THAT(run.out, HasSubstr("wrote " + out + "/page-0.png\n"));
  pxl::user::WindowPicture page;
  EXPECT_TRUE(pxl::user::ReadWindowPng(out + "/page-0.png", &page));
  std::ifstream settings(out + "/settings.txt");
  std::string all((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(all.empty());

  ToolRun missing = RunTool(std::string(SHEETSHOW_PATH) + " --printer Nobody --output " + out);
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.out, HasSubstr("no printer Nobody"));
}

// Every button of the document and printer sheets that opens a dialog or a
// nested sheet, each by a script of its own: the dialog (or the sheet, on
// the page the button starts it on) opens at the click and is written.
TEST_F(SheetShowTest, OpensEveryDialogAndNestedSheetByItsButton) {
  AddPrinter("Sample");
  AddPrinter("Rules", "/ui/models/RULES.DDD");
  struct Case {
    const char* button;
    const char* printer;
    bool device;
    const char* script;
    const char* opened;   // what sheetshow says at the click
    const char* picture;  // the picture written of it
  } cases[] = {
      {"1000", "Sample", false, "click 1000\nok\n", "line 1: dialog 510 opened", "dialog-1-510.png"},
      {"1001", "Sample", false, "click 1001\nok\n", "line 1: dialog 509 opened", "dialog-1-509.png"},
      {"1003", "Sample", false, "click 1003\nok\n", "line 1: dialog 519 opened", "dialog-1-519.png"},
      {"1004", "Sample", false, "click 1004\nok\n", "line 1: dialog 408 opened", "dialog-1-408.png"},
      {"12428", "Sample", false, "click 12428\nok\n", "line 1: dialog 12420 opened", "dialog-1-12420.png"},
      // The job types' buttons are there while their job type is chosen;
      // choosing it opens the dialog once already.
      {"12002", "Sample", false,
       "choose 12001 1\ntype 12362 someone\ntype 12368 1234\ntype 12370 1234\nok\nclick 12002\nok\n",
       "line 6: dialog 12360 opened", "dialog-2-12360.png"},
      {"12003", "Rules", false, "choose 12001 3\ntype 12382 someone\nok\nclick 12003\nok\n",
       "line 4: dialog 12380 opened", "dialog-2-12380.png"},
      {"12004", "Sample", false, "choose 12001 2\nok\nclick 12004\nok\n", "line 3: dialog 12400 opened",
       "dialog-2-12400.png"},
      {"1002", "Sample", false, "page 1\nclick 1002\nok\n", "line 2: dialog 508 opened", "dialog-1-508.png"},
      {"1087", "Sample", false, "page 2\nclick 1087\nok\n", "line 2: sheet 2 opened on page 0 (template 506)",
       "sheet-2-page-0.png"},
      {"1091", "Sample", false, "page 2\nclick 1091\nok\n", "line 2: sheet 2 opened on page 1 (template 512)",
       "sheet-2-page-1.png"},
      {"1088", "Sample", false, "page 2\nclick 1088\nok\n", "line 2: sheet 2 opened on page 2 (template 507)",
       "sheet-2-page-2.png"},
      {"1089", "Sample", false, "page 2\nclick 1089\nok\n", "line 2: sheet 2 opened on page 3 (template 504)",
       "sheet-2-page-3.png"},
      {"1064", "Sample", true, "click 1064\nok\n", "line 1: dialog 513 opened", "dialog-1-513.png"},
      {"1065", "Sample", true, "click 1065\nok\n", "line 1: dialog 514 opened", "dialog-1-514.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("button ") + c.button);
    const std::string script = state_.path() + "/button-" + c.button + ".txt";
    const std::string out = state_.path() + "/button-" + c.button;
    std::ofstream(script) << c.script;
    ToolRun run = RunTool(std::string(SHEETSHOW_PATH) + " --printer " + c.printer + (c.device ? " --device" : "") +
                          " --script " + script + " --output " + out);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr(std::string(c.opened) + "\n")) << run.out;
    pxl::user::WindowPicture picture;
    EXPECT_TRUE(pxl::user::ReadWindowPng(out + "/" + c.picture, &picture)) << run.out;
  }
}

// What each kind of user action leaves: a table of scripts over the sample
// printer, each on a spooler of its own and checked by what sheetshow
// says (in order), the settings the document sheet gives out (every item
// against the defaults) and the pictures written; a run after it does what
// the user does next (reopens the sheet, uses what was kept).
TEST_F(SheetShowTest, EachActionLeavesWhatAPersonDoingItWouldSee) {
  struct Run {
    bool device;
    const char* script;
    int status;
    std::vector<std::string> said;    // in this order
    std::vector<std::string> errors;  // lines it could not do
    Settings changed;                 // the document sheet's settings that differ from the defaults
    std::vector<std::string> pictures;
    int boxes = -1;  // the message boxes met, when it matters
  };
  struct Case {
    const char* what;
    std::vector<Run> runs;
  } cases[] = {
      {"type replaces the copies' text",
       {{false, "type 1011 5\nrows 1011\nok\n", 0,
         {"line 2: rows of 1011:\n    5\n", "line 3: sheet 1 ended with OK\n", "document sheet: OK\n"}, {},
         {{12, "5"}}, {"page-0.png"}}}},
      {"the copies' spin stays at its ends",
       {{false, "type 1011 999\nspin 1029 +1\nrows 1011\ntype 1011 1\nspin 1029 -1\nrows 1011\nspin 1029 +2\nok\n",
         0, {"rows of 1011:\n    999\n", "rows of 1011:\n    1\n", "sheet 1 ended with OK\n"}, {}, {{12, "3"}},
         {"page-0.png"}}}},
      {"OK in a nested sheet keeps the level a scroll bar set",
       {{false, "page 2\nclick 1087\nscroll 1097 180\nrows 1094\nok\nok\n", 0,
         {"line 2: sheet 2 opened on page 0 (template 506)\n", "line 4: rows of 1094:\n    80\n",
          "line 5: sheet 2 ended with OK\n", "line 6: sheet 1 ended with OK\n"},
         {}, {{279, "7"}, {284, "80"}}, {"sheet-2-page-0.png", "page-2.png", "page-0.png"}}}},
      {"Cancel in a nested sheet keeps nothing of it",
       {{false, "page 2\nclick 1087\nscroll 1097 180\ncancel\nok\n", 0,
         {"line 4: sheet 2 ended with Cancel\n", "line 5: sheet 1 ended with OK\n"}, {}, {}, {"sheet-2-page-0.png"}}}},
      {"a scroll bar goes to its ends and no further",
       {{false, "page 2\nclick 1087\nscroll 1097 201\nscroll 1097 right\nrows 1097\nok\nok\n", 1,
         {"rows of 1097:\n    at 200 (0 to 200)\n", "sheet 2 ended with OK\n"},
         {"line 3: cannot scroll 1097 201: the bar goes from 0 to 200\n"}, {{279, "7"}, {284, "100"}}, {}}}},
      {"a page that refuses to be left shows its box once",
       {{false, "page 2\nclick 1087\ntype 1094 500\npage 1\nrows 1094\nok\nok\n", 1,
         {"line 4: message box \"Printer Settings\": \"Brightness must be between -100 and 100.\" answered ok",
          "line 5: rows of 1094:\n    0\n", "wrote ", "not drawn: pages 1, 2, 3 of sheet 2 (never opened)\n",
          "line 6: sheet 2 ended with OK\n"},
         {"line 4: cannot leave page 0 for page 1 after message box \"Printer Settings\""}, {},
         {"sheet-2-page-0.png"}, 1}}},
      {"OK alone gives the settings the sheet started with",
       {{false, "ok\n", 0, {"line 1: sheet 1 ended with OK\n"}, {}, {}, {"page-0.png"}, 0}}},
      {"Cancel alone gives the printer's settings",
       {{false, "cancel\n", 0, {"line 1: sheet 1 ended with Cancel\n", "document sheet: Cancel\n"}, {}, {},
         {"page-0.png"}, 0}}},
      {"the hidden button shows for a double-click with both buttons, Shift and Ctrl held",
       {{false,
         "dblclick 1653\nrows 1653\nhold shift ctrl rightbutton\ndblclick 1653\nrelease\nrows 1653\nclick 1653\n"
         "cancel\nok\n",
         0,
         {"line 2: rows of 1653:\n    Debug... (hidden)\n", "line 6: rows of 1653:\n    Debug...\n",
          "line 7: dialog 531 opened\n", "line 8: dialog 531 ended with Cancel\n", "line 9: sheet 1 ended with OK\n"},
         {}, {}, {"dialog-1-531.png"}}}},
      {"keys go to the control with the focus; Tab selects a field's text",
       {{false, "focus 1184\nfocus 1011\nkey tab\nkey shift+tab\nkey 7\nrows 1011\nok\n", 1,
         {"line 6: rows of 1011:\n    7\n", "sheet 1 ended with OK\n"},
         {"line 1: cannot focus 1184: the control is disabled\n"}, {{12, "7"}}, {}}}},
      {"type replaces a prefilled length, and the custom size is there to choose",
       {{true, "click 1065\ntype 1010 250\nrows 1010\nok\nok\n", 0,
         {"line 1: dialog 514 opened\n", "line 3: rows of 1010:\n    250\n", "line 4: dialog 514 ended with OK (1306)\n",
          "line 5: sheet 1 ended with OK\n", "device sheet: OK\n"},
         {}, {}, {"dialog-1-514.png", "page-0.png"}},
        {false, "rows 1006\nchoose 1006 10\nok\n", 0, {"    Custom Size 1 (250x450 mm)\n", "sheet 1 ended with OK\n"},
         {}, {{8, "119"}, {9, "4500"}, {10, "2500"}, {19, "\"Custom Size 1\""}, {261, "9"}}, {}}}},
      {"a refused OK keeps the dialog open for the next lines; Cancel then keeps nothing",
       {{true, "click 1065\ntype 1010 400\nok\nrows 1010\ncancel\nok\n", 1,
         {"line 3: message box \"Printer Settings\": \"The size is outside the range this printer takes",
          "line 4: rows of 1010:\n    320.0\n", "line 5: dialog 514 ended with Cancel (1305)\n",
          "line 6: sheet 1 ended with OK\n"},
         {"line 3: cannot ok: dialog 514 stayed open after message box \"Printer Settings\": \"The size is outside"},
         {}, {"dialog-1-514.png"}, 1},
        {false, "rows 1006\n", 0, {"    Custom Size 1 (320x450 mm)\n"}, {}, {}, {}}}},
      {"a click that ends its dialog gives the next lines to the page",
       {{true, "click 1065\ntype 1011 400\nclick 1306\nclick 1064\nok\nok\n", 0,
         {"line 3: dialog 514 ended with OK (1306)\n", "line 4: dialog 513 opened\n",
          "line 5: dialog 513 ended with OK (1307)\n", "line 6: sheet 1 ended with OK\n"},
         {}, {}, {"dialog-1-514.png", "dialog-2-513.png"}},
        {false, "rows 1006\n", 0, {"    Custom Size 1 (320x400 mm)\n"}, {}, {}, {}}}},
      {"OK in the font substitution keeps the printer font chosen, Cancel does not",
       {{true, "click 1064\nchoose 1223 0\nchoose 1268 2\nok\nok\n", 0,
         {"line 4: dialog 513 ended with OK (1307)\n", "line 5: sheet 1 ended with OK\n"}, {}, {},
         {"dialog-1-513.png"}},
        {true, "click 1064\nrows 1268\nchoose 1268 0\ncancel\nok\n", 0,
         {"line 2: rows of 1268:\n", "  > Times New Roman\n", "line 4: dialog 513 ended with Cancel (1308)\n"}, {}, {}, {}},
        {true, "click 1064\nrows 1268\ncancel\ncancel\n", 0, {"  > Times New Roman\n"}, {}, {}, {}}}},
  };
  AddPrinter("Defaults");
  const std::string defaults_out = state_.path() + "/defaults";
  ASSERT_EQ(Show("Defaults", false, "", defaults_out).status, 0);
  const Settings defaults = ReadSettings(defaults_out);
  ASSERT_FALSE(defaults.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A spooler of its own: the custom sizes are forms, the spooler's.
    pxltest::ScopedStateDir spooler;
    AddPrinter("Sample");
    int step = 0;
    for (const Run& r : c.runs) {
      SCOPED_TRACE("run " + std::to_string(++step));
      const std::string out = spooler.path() + "/run-" + std::to_string(step);
      const ToolRun run = Show("Sample", r.device, r.script, out);
      EXPECT_EQ(run.status, r.status) << run.out;
      std::size_t at = 0;
      for (const std::string& line : r.said) {
        const std::size_t found = run.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << "said, after what came before: " << line << "\n" << run.out;
        if (found != std::string::npos) at = found + line.size();
      }
      for (const std::string& e : r.errors) EXPECT_THAT(run.out, HasSubstr("sheetshow: " + e)) << run.out;
      EXPECT_EQ(Count(run.out, "sheetshow: "), static_cast<int>(r.errors.size())) << run.out;
      if (r.boxes >= 0) {
        EXPECT_EQ(Count(run.out, ": message box \""), r.boxes) << run.out;
      }
      for (const std::string& name : r.pictures) {
        pxl::user::WindowPicture picture;
        EXPECT_TRUE(pxl::user::ReadWindowPng(out + "/" + name, &picture)) << name << "\n" << run.out;
      }
      if (r.device) continue;
      Settings want = defaults;
      for (const auto& [item, value] : r.changed) want[item] = value;
      // The sheet's OK takes collation (item 18) from the collate box
      // (item 334); the sample's defaults have 18 on and 334 off.
      if (run.out.find("document sheet: OK") != std::string::npos && r.changed.count(18) == 0) want[18] = want[334];
      const Settings got = ReadSettings(out);
      for (const auto& [item, value] : want) {
        const auto it = got.find(item);
        EXPECT_TRUE(it != got.end() && it->second == value)
            << "item " << item << " is " << (it == got.end() ? "missing" : it->second) << ", not " << value;
      }
      EXPECT_EQ(got.size(), want.size());
    }
  }
}

// The options button through sheetshow against a real agent (snmpd, started
// here on a free port of this process's own loopback network), with the
// driver's folder as the build lays it out (only the agent's port is this
// test's own): the waiting box stays open (`answer wait`) while optprobe
// asks the agent and closes it; the page then shows what the agent served,
// OK keeps it with the printer and a reopened sheet shows it again. A
// printer of another model is taken only with Shift and Ctrl held in the
// script (optprobe, another process, finds them down); on a port that is
// no network port optprobe's own dialogs take the script OPTPROBE_SCRIPT
// names, and a search by the agent's address finds it.
TEST_F(SheetShowTest, TheOptionsButtonReadsWhatTheAgentServes) {
  for (const char* file : {"libpxlui.so", "libpxlres.so", "optprobe", "optplug.ini"})
    ASSERT_TRUE(std::filesystem::exists(bin_ + "/lib/" + file)) << file << " is not in the driver's folder";
  const uint16_t port = snmptest::free_udp_port();
  const std::string sample = snmptest::own_loopback(2), other = snmptest::own_loopback(3);
  const std::string served = "sysname Sample printer\noverride 1.3.6.1.4.1.32473.500.1.0 integer 67108864\n";
  snmptest::LoopbackAgent agent(sample, port, "sysobjectid 1.3.6.1.4.1.32473.93.1.8.7.1.1\n" + served);
  snmptest::LoopbackAgent other_model(other, port, "sysobjectid 1.3.6.1.4.1.32473.42\n" + served);
  ASSERT_TRUE(agent.ready()) << snmptest::kNeedsNetSnmp;
  ASSERT_TRUE(other_model.ready()) << snmptest::kNeedsNetSnmp;
  AddPrinter("Networked", "/data/models/KVC4520.DDD", " --port IP_" + sample);
  AddPrinter("Other", "/data/models/KVC4520.DDD", " --port IP_" + other);
  AddPrinter("Local", "/data/models/KVC4520.DDD", " --port LPT1:");
  // The program's steps wait as long as the agent takes.
  const std::string limits =
      "OPTPLUG_PORT=" + std::to_string(port) + " OPTPROBE_STEP_TIMEOUT_MS=600000 OPTPROBE_HANDSHAKE_TIMEOUT_MS=600000 ";
  auto stored = [](const char* name) {
    std::u16string printer = pxl::Utf8ToUtf16(name);
    HANDLE h = nullptr;
    PRINTERDATA data{};
    EXPECT_TRUE(OpenPrinterW(printer.data(), &h, nullptr));
    EXPECT_TRUE(LoadPrinterData(h, &data, nullptr));
    ClosePrinter(h);
    return data;
  };
  constexpr DWORD kStapler = 1u << 4, kFeeder = 1u << 16;

  const std::string before = state_.path() + "/before";
  ASSERT_EQ(Show("Networked", true, "page 1\nrows 12152\n", before).status, 0);
  const std::string read = state_.path() + "/read";
  ToolRun run = Show("Networked", true, "page 1\nanswer wait\nclick 12150\nrows 12151\nrows 12152\nok\n", read, limits);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("line 3: message box \"" + state_.path() + "/temp/"));
  EXPECT_THAT(run.out, HasSubstr("\": \"Reading from the printer. Please wait...\" left open for its owner to close\n"
                                 "line 4: rows of 12151:\n    These options were read from the printer at:\n"
                                 "line 5: rows of 12152:\n    " + sample + "\n"));
  EXPECT_THAT(run.out, HasSubstr("line 6: sheet 1 ended with OK\n"));
  pxl::user::WindowPicture was, is;
  ASSERT_TRUE(pxl::user::ReadWindowPng(before + "/page-1.png", &was));
  ASSERT_TRUE(pxl::user::ReadWindowPng(read + "/page-1.png", &is));
  EXPECT_NE(was.rgb, is.rgb) << "the page shows the options read";
  const PRINTERDATA networked = stored("Networked");
  EXPECT_EQ(networked.dwOptions & (kStapler | kFeeder), kStapler);
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE from_printer{};
  ASSERT_EQ(GetItemValue(1093, nullptr, &networked, &type, &size, &from_printer), ITEM_OK);
  EXPECT_EQ(from_printer.dw & 0xFF, 1u) << "marked as read from the printer";
  run = Show("Networked", true, "page 1\nrows 12152\ncancel\n", state_.path() + "/reopened");
  EXPECT_THAT(run.out, HasSubstr("line 2: rows of 12152:\n    " + sample + "\n")) << run.out;

  // Another model: refused, then taken with Shift and Ctrl held.
  run = Show("Other", true,
             "page 1\nanswer wait\nclick 12150\nrows 12152\nhold shift ctrl\nanswer wait\nclick 12150\nrelease\n"
             "rows 12152\nok\n",
             state_.path() + "/other", limits);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("The printer found at the port's address is not a PXL Production 7100 (B) printer."));
  EXPECT_THAT(run.out, HasSubstr("line 4: rows of 12152:\n     (hidden)\n"));
  EXPECT_THAT(run.out, HasSubstr("line 9: rows of 12152:\n    " + other + "\n"));
  EXPECT_EQ(stored("Other").dwOptions & kStapler, kStapler);

  // A local port: optprobe asks, the search dialogs take its script.
  const std::string probe_script = state_.path() + "/optprobe.txt", probe_pictures = state_.path() + "/optprobe";
  std::istringstream octets(sample);
  std::string script = "answer yes\nclick 1006\nok\nclick 1000\n";
  int edit = 1002;
  for (std::string octet; std::getline(octets, octet, '.');) script += "type " + std::to_string(edit++) + " " + octet + "\n";
  std::ofstream(probe_script) << script << "ok\n";
  run = Show("Local", true, "page 1\nanswer wait\nclick 12150\nrows 12152\nok\n", state_.path() + "/local",
             limits + "OPTPROBE_SCRIPT=" + probe_script + " OPTPROBE_PICTURES=" + probe_pictures + " ");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("optprobe: line 1: message box \"Searching for a Printer\": \"The printer port is not "
                                 "a network port"));
  EXPECT_THAT(run.out, HasSubstr("answered yes\noptprobe: line 1: dialog 3007 opened\n"));
  EXPECT_THAT(run.out, HasSubstr("optprobe: line 3: dialog 3007 ended with 101\noptprobe: line 3: dialog 3005 opened\n"));
  EXPECT_THAT(run.out, HasSubstr("optprobe: line 9: dialog 3005 ended with OK\n"));
  EXPECT_THAT(run.out, HasSubstr("line 4: rows of 12152:\n    " + sample + "\n"));
  EXPECT_THAT(run.out, Not(HasSubstr("optprobe: script:"))) << "every line of its script done";
  for (const char* name : {"/optprobe-dialog-1-3007.png", "/optprobe-dialog-2-3005.png"}) {
    pxl::user::WindowPicture picture;
    EXPECT_TRUE(pxl::user::ReadWindowPng(probe_pictures + name, &picture)) << name;
  }
  EXPECT_EQ(stored("Local").dwOptions & kStapler, kStapler);
  EXPECT_TRUE(std::filesystem::is_empty(state_.path() + "/temp")) << "no request or answer is left behind";
}

}  // namespace
