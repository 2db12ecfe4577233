// sheetshow run as a person runs it, on printers of the sample and the rules
// model: the pages written, the settings out, the lines it cannot do told by
// line number and reason, and every dialog and nested sheet of the sheets'
// buttons opened and written.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <fstream>
#include <string>

#include "testing/state_dir.h"
#include "testing/tool_run.h"
#include "user/window_picture.h"

namespace {

using ::testing::HasSubstr;

using pxltest::RunTool;
using pxltest::ToolRun;

TEST(SheetShow, PlaysTheScriptOnTheDocumentSheetAndSaysWhatItCouldNotDo) {
  pxltest::ScopedStateDir state;
  const std::string bin = PXL_BINARY_DIR;
  ToolRun added = RunTool(std::string(ADDPRINTER_PATH) + " --name Sample --model " + bin +
                      "/data/models/KVC4520.DDD --driver " + bin + "/lib/libpxlrend.so --ui " + bin + "/lib/libpxlui.so");
  ASSERT_EQ(added.status, 0) << added.out;
  const std::string script = state.path() + "/script.txt";
  std::ofstream(script) << "# orientation: the second choice\n"
                           "choose 1009 1\n"
                           "click 12002\n"
                           "click 4242\n"
                           "page 99\n"
                           "answer perhaps\n"
                           "ok\n";
  const std::string out = state.path() + "/out";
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
TEST(SheetShow, OpensEveryDialogAndNestedSheetByItsButton) {
  pxltest::ScopedStateDir state;
  const std::string bin = PXL_BINARY_DIR;
  const std::string drivers = " --driver " + bin + "/lib/libpxlrend.so --ui " + bin + "/lib/libpxlui.so";
  for (const auto& [name, model] : {std::pair<std::string, std::string>{"Sample", "/data/models/KVC4520.DDD"},
                                    {"Rules", "/ui/models/RULES.DDD"}}) {
    ToolRun added = RunTool(std::string(ADDPRINTER_PATH) + " --name " + name + " --model " + bin + model + drivers);
    ASSERT_EQ(added.status, 0) << added.out;
  }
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
    const std::string script = state.path() + "/button-" + c.button + ".txt";
    const std::string out = state.path() + "/button-" + c.button;
    std::ofstream(script) << c.script;
    ToolRun run = RunTool(std::string(SHEETSHOW_PATH) + " --printer " + c.printer + (c.device ? " --device" : "") +
                          " --script " + script + " --output " + out);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr(std::string(c.opened) + "\n")) << run.out;
    pxl::user::WindowPicture picture;
    EXPECT_TRUE(pxl::user::ReadWindowPng(out + "/" + c.picture, &picture)) << run.out;
  }
}

}  // namespace
