// sheetshow run as a person runs it, on a printer of the sample model: the
// pages written, the settings out, and the lines it cannot do told by line
// number and reason.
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

}  // namespace
