/*
 * Tests the exchange files one piece at a time: ParseCommandLine splits the program's argument
 * into a request path and flags, ParseRequest turns request bytes into port, folder, model and
 * option lines, IsRequestPath and AnswerPath fix which files may be read and written, BuildAnswer
 * turns option lines into the answer text through an OptionSource, and WriteAnswerFile puts the
 * answer in place of the request. TableSource supplies BuildAnswer's plug-in side from maps, so
 * every answer byte can be checked exactly.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <type_traits>

#include "optprobe/exchange_files.h"
#include "tool_fixture.h"

namespace optprobe {
namespace {

using test::RequestBytes;

// Only a final " s" after a space sets address mode and is cut off; spaces inside the path are
// kept, a bare "s" is a path, and an empty line means identity mode.
TEST(CommandLine, PathAddressModeAndIdentity) {
  struct Case {
    const char* raw;
    const char* path;
    bool address_mode, identity;
  } cases[] = {
      {"C:\\x\\r.TXT s", "C:\\x\\r.TXT", true, false},
      {"/tmp/a b/REQ.TXT s", "/tmp/a b/REQ.TXT", true, false},
      {"/tmp/REQ.TXT", "/tmp/REQ.TXT", false, false},
      {"s", "s", false, false},
      {"a s", "a", true, false},
      {"", "", false, true},
  };
  for (const Case& c : cases) {
    const CommandLine l = ParseCommandLine(c.raw);
    EXPECT_EQ(l.path, c.path) << c.raw;
    EXPECT_EQ(l.address_mode, c.address_mode) << c.raw;
    EXPECT_EQ(l.identity, c.identity) << c.raw;
  }
}

// The header is three lines, port, folder and model, then option lines; a header line may end in
// NUL before its LF, and overlong lines or fewer than three lines are errors.
TEST(RequestReader, TableOfRequests) {
  const std::string folder(300, 'f');  // longer than 63: read whole
  struct Case {
    const char* what;
    std::string bytes;
    RequestError error;
    std::string port, folder;
    std::vector<std::string> options;
  } cases[] = {
      {"the sheet's options request", RequestBytes("IP_1.2.3.4", "/opt/drv", "1.2", {"A", "B"}), RequestError::kNone,
       "IP_1.2.3.4", "/opt/drv", {"A", "B"}},
      {"an address request", RequestBytes("IP_1.2.3.4", "/opt/drv", "1.2", {}), RequestError::kNone, "IP_1.2.3.4",
       "/opt/drv", {}},
      {"a long driver folder", RequestBytes("P", folder, "1.2", {"A"}), RequestError::kNone, "P", folder, {"A"}},
      {"a 64-character port", RequestBytes(std::string(64, 'p'), "/d", "1.2", {}), RequestError::kNone,
       std::string(64, 'p'), "/d", {}},
      {"a 65-character port", RequestBytes(std::string(65, 'p'), "/d", "1.2", {}), RequestError::kOverlongLine, "",
       "", {}},
      {"a line past the limit", RequestBytes("P", std::string(kMaxRequestLine + 1, 'f'), "1.2", {}),
       RequestError::kOverlongLine, "", "", {}},
      {"no final LF", std::string("P\0\n/d\0\n1.2\0\nA\nB", 15), RequestError::kNone, "P", "/d", {"A", "B"}},
      {"an empty line ends the options", std::string("P\n/d\n1.2\nA\n\nB\n"), RequestError::kNone, "P", "/d", {"A"}},
      {"two lines only", std::string("P\0\n/d\0\n", 6), RequestError::kMissingHeader, "", "", {}},
      {"empty", "", RequestError::kMissingHeader, "", "", {}},
  };
  for (const Case& c : cases) {
    Request r;
    EXPECT_EQ(ParseRequest(c.bytes, &r), c.error) << c.what;
    // On an error only the code is checked, not the fields.
    if (c.error != RequestError::kNone) continue;
    EXPECT_EQ(r.port, c.port) << c.what;
    EXPECT_EQ(r.folder, c.folder) << c.what;
    EXPECT_EQ(r.oid, "1.2") << c.what;
    EXPECT_EQ(r.options, c.options) << c.what;
  }
}

// A request is a .TXT name in either case with a non-empty stem; its answer path swaps the
// extension for .DAT.
TEST(RequestPath, OnlyTxtFilesWithAName) {
  EXPECT_TRUE(IsRequestPath("/tmp/x/AC120000.TXT"));
  EXPECT_TRUE(IsRequestPath("/tmp/x/r.txt"));
  EXPECT_FALSE(IsRequestPath("/tmp/x/.TXT"));
  EXPECT_FALSE(IsRequestPath("TXT"));
  EXPECT_FALSE(IsRequestPath("/etc/passwd"));
  EXPECT_FALSE(IsRequestPath("/tmp/x/r.DAT"));
  EXPECT_FALSE(IsRequestPath("s"));
  EXPECT_EQ(AnswerPath("/tmp/x/r.TXT"), "/tmp/x/r.DAT");
}

// A plug-in answering from a table: bits present, values by name (absent: error).
struct TableSource {
  uint32_t bits = 0;
  std::map<std::string, int64_t> numbers;
  std::map<std::string, std::string> texts;  // exactly the 64 bytes handed out
  // The lambdas capture this, so the TableSource must outlive the returned OptionSource; each test
  // uses it within the statement that builds it.
  OptionSource source() const {
    OptionSource s;
    s.has_option = [this](uint32_t bit) { return (bits & bit) ? 1 : 0; };
    auto number = [this](const char* n, int64_t* v) {
      auto it = numbers.find(n);
      // A missing name answers 1, the plug-in's error result.
      if (it == numbers.end()) return 1;
      *v = it->second;
      return 0;
    };
    // A number of the asked width, written only when the table has it.
    auto sized = [number](const char* n, auto* v) {
      int64_t x = 0;
      const int r = number(n, &x);
      // Narrowed to the pointee's type, so the one lambda serves the boolean, integer and unsigned
      // reads.
      if (r == 0) *v = std::remove_pointer_t<decltype(v)>(x);
      return r;
    };
    s.boolean = sized;
    s.integer = sized;
    s.uinteger = sized;
    s.string = [this](const char* n, char v[64]) {
      auto it = texts.find(n);
      if (it == texts.end()) return 1;
      // Copies at most 64 bytes and adds no terminator, so a 64-byte text fills the buffer
      // entirely.
      std::memcpy(v, it->second.data(), std::min<size_t>(64, it->second.size()));
      return 0;
    };
    return s;
  }
};

// FAXUnit 1 answers "1", FAXISDNG4Kit 0 and FAXLineSwitchKit 2 answer "0", and the unknown
// "VmqOptionValueFAXUnitX" adds nothing, giving "100"; a value the plug-in lacks gives an empty
// frame and names in the wrong case are skipped.
TEST(Answer, ExactBytesPerOptionLine) {
  TableSource t;
  t.bits = 0x4000000;  // stapler, no high-capacity feeder
  t.numbers = {{"FAXUnit", 1}, {"FAXISDNG4Kit", 0}, {"FAXLineSwitchKit", 2}, {"MemorySizeInMByte", -5}};
  // The NUL ends the tray name at "Tray 1".
  t.texts = {{"InputTrayName", std::string("Tray 1\0", 7)}};
  struct Case {
    std::vector<std::string> options;
    std::string answer;
  } cases[] = {
      {{"VmqOptionTypeOFinisherStaple", "VmqOptionTypeITrayHCF"}, "10.0.0.7\n10"},
      {{"VmqOptionValueInputTrayName"}, "10.0.0.7\n\x02Tray 1\x02"},
      {{"VmqOptionValueInputTrayDescription"}, "10.0.0.7\n\x02\x02"},
      {{"VmqOptionValuePrinterMemorySizeInMByte"}, "10.0.0.7\n\x02-5\x02"},
      {{"VmqOptionValuePrinterMemorySizeInKByte"}, "10.0.0.7\n\x02\x02"},
      {{"VmqOptionValueFAXUnit", "VmqOptionValueFAXISDNG4Kit", "VmqOptionValueFAXLineSwitchKit",
        "VmqOptionValueFAXUnitX"},
       "10.0.0.7\n100"},
      {{"Unknown", "VmqOptionTypeOFinisherStaple", "vmqoptiontypeitrayhcf"}, "10.0.0.7\n1"},
      {{}, "10.0.0.7\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildAnswer("10.0.0.7", c.options, t.source()), c.answer);
}

TEST(Answer, StringValuesCannotBreakTheFraming) {
  TableSource t;
  t.texts = {{"InputTrayName", "A\x02" "B\nC"}, {"InputTrayDescription", std::string(64, 'x')}};
  // "\x02" and "\n" are dropped from the text, and of 64 x's only 63 are kept; the literal is
  // split so "\x02" and "ABC" are not read as one hex escape.
  EXPECT_EQ(BuildAnswer("1.2.3.4", {"VmqOptionValueInputTrayName", "VmqOptionValueInputTrayDescription"}, t.source()),
            "1.2.3.4\n\x02" "ABC\x02\x02" + std::string(63, 'x') + "\x02");
}

TEST(Answer, StopsAtAWholeAnswerWithinTheRoom) {
  TableSource t;
  t.texts = {{"InputTrayName", std::string(63, 'n')}};
  const std::vector<std::string> options(20, "VmqOptionValueInputTrayName");
  const std::string answer = BuildAnswer("1.2.3.4", options, t.source());
  EXPECT_LE(answer.size(), kAnswerRoom);
  // 8 address bytes, then as many 65-byte answers as fit.
  EXPECT_EQ(answer.size(), 8u + 7 * 65);
  // Ends on a frame's closing byte: no partial value is written.
  EXPECT_EQ(answer.back(), '\x02');
}

class AnswerFile : public test::ToolTest {};

TEST_F(AnswerFile, ReplacesTheRequestAndALeftOverAnswer) {
  Write("R.TXT", "request");
  Write("R.DAT", "old answer");
  ASSERT_TRUE(WriteAnswerFile(path("R.TXT"), path("R.DAT"), "1.2.3.4\n1"));
  EXPECT_FALSE(Exists("R.TXT"));
  EXPECT_EQ(Read("R.DAT"), "1.2.3.4\n1");
  struct stat st {};
  ASSERT_EQ(stat(path("R.DAT").c_str(), &st), 0);
  // Neither group nor others get any permission bit on the answer.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(AnswerFile, NeverWritesThroughALink) {
  Write("victim", "keep");
  // R.DAT is a link to victim: it must be replaced, not written through.
  ASSERT_EQ(symlink(path("victim").c_str(), path("R.DAT").c_str()), 0);
  // The request path itself is a link planted after the request was read.
  ASSERT_EQ(symlink(path("victim").c_str(), path("L.TXT").c_str()), 0);
  // Succeeds with victim untouched and R.DAT holding the answer itself.
  ASSERT_TRUE(WriteAnswerFile(path("L.TXT"), path("R.DAT"), "answer"));
  EXPECT_EQ(Read("victim"), "keep");
  EXPECT_EQ(Read("R.DAT"), "answer");
}

TEST_F(AnswerFile, OwnerOnlyFolders) {
  // The fixture's folder is owner-only; /tmp is not.
  EXPECT_TRUE(IsOwnerOnlyFolderOf(path("R.TXT")));
  EXPECT_FALSE(IsOwnerOnlyFolderOf("/tmp/R.TXT"));
  chmod(dir().c_str(), 0755);
  EXPECT_FALSE(IsOwnerOnlyFolderOf(path("R.TXT")));
  // Restored so the fixture's later steps find the folder as it was created.
  chmod(dir().c_str(), 0700);
}

}  // namespace
}  // namespace optprobe
