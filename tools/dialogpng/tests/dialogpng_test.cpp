// The template picture tool, run as a person runs it.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include <sys/wait.h>

#include "testing/state_dir.h"

namespace {

using ::testing::HasSubstr;

struct ToolRun {
  int status = -1;
  std::string out;
};

ToolRun Tool(const std::string& args) {
  ToolRun run;
  FILE* pipe = ::popen((std::string(DIALOGPNG_PATH) + " " + args + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  std::array<char, 512> buf;
  while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) run.out.append(buf.data(), n);
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

TEST(DialogPng, WritesATemplateOfTheResourceLibraryAsAPng) {
  pxltest::ScopedStateDir dir;
  const std::string output = dir.path() + "/page.png";
  ToolRun run = Tool("--template 101 --output " + output);
  ASSERT_EQ(run.status, 0) << run.out;
  std::ifstream in(output, std::ios::binary);
  char magic[8] = {};
  in.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");

  ToolRun list = Tool("--list");
  EXPECT_EQ(list.status, 0);
  EXPECT_THAT(list.out, HasSubstr("101\n"));

  ToolRun missing = Tool("--template 4321 --output " + output);
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.out, HasSubstr("no dialog template 4321"));
  EXPECT_EQ(Tool("--template x --output " + output).status, 1);
  EXPECT_EQ(Tool("--template 101").status, 1);
}

}  // namespace
