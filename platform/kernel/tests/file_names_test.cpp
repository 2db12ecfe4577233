// Folder listings with wildcards, and renames that replace a file whole.
#include "kernel/file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/file.h"
#include "kernel/last_error.h"
#include "kernel/utf.h"
#include "testing/state_dir.h"
#include "win/errors.h"

namespace {

// Collects every name the pattern matches and sorts them, so the listing order is not tested; an
// empty result means FindFirstFileW failed.
std::vector<std::string> Find(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data{};
  const std::u16string wide = pxl::Utf8ToUtf16(pattern);
  HANDLE find = FindFirstFileW(wide.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(pxl::Utf16ToUtf8(data.cFileName));
  while (FindNextFileW(find, &data));
  EXPECT_TRUE(FindClose(find));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileNames, MatchesWindowsWildcards) {
  pxltest::ScopedStateDir dir;
  for (const char* name : {"AB01.dtf", "AB02.DTX", "AB1.dtf", "AB03.dt", "AB04.dtfx", "CD01.dtf"})
    std::ofstream(dir.path() + "/" + name) << "x";
  // The backslash separator checks that Windows-style paths reach the host folder.
  const std::string folder = dir.path() + "\\";
  // A trailing ? also matches no character, so AB1.dtf and AB03.dt match; DTX matches regardless
  // of case; AB04.dtfx has one character too many.
  EXPECT_EQ(Find(folder + "AB??.dt?"), (std::vector<std::string>{"AB01.dtf", "AB02.DTX", "AB03.dt", "AB1.dtf"}));
  // *.dtf matches that extension only, not dtfx.
  EXPECT_EQ(Find(folder + "*.dtf"), (std::vector<std::string>{"AB01.dtf", "AB1.dtf", "CD01.dtf"}));
  EXPECT_TRUE(Find(folder + "ZZ*").empty());
  // A pattern that matches nothing sets ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FileNames, RenameReplacesOnlyWhenAsked) {
  pxltest::ScopedStateDir dir;
  std::ofstream(dir.path() + "/old") << "old";
  std::ofstream(dir.path() + "/new") << "new";
  const std::u16string from = pxl::Utf8ToUtf16(dir.path() + "/new");
  const std::u16string to = pxl::Utf8ToUtf16(dir.path() + "/old");
  // Without MOVEFILE_REPLACE_EXISTING, an existing target makes the rename fail.
  EXPECT_FALSE(MoveFileExW(from.c_str(), to.c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
  std::string text;
  // The target now holds the contents of the source.
  std::ifstream(dir.path() + "/old") >> text;
  EXPECT_EQ(text, "new");
}

}  // namespace
