/*
 * Tests the PJL line reader and the job decoder's framing checks with literal byte strings.
 * pjl::Read takes the bytes, the absolute offset they start at and whether they must form a job
 * header. It returns the PJL lines and where reading stopped, or throws DecodeError with a reason
 * and an absolute offset. DecodeJob is fed whole jobs built around an XlBuilder stream.
 */
#include "testing/pjl_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/pclxl_decoder.h"
#include "xl_builder.h"

namespace pxltest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(PjlReader, QueriesLinesByCommand) {
  std::string text = std::string(pjl::kUel) +
                     "@PJL COMMENT IP=010.000.005.001\n"
                     "@PJL SET JOBATTR=\"@NLPP=N4\"\n"
                     "@PJL SET RENDERMODE=COLOR\n"
                     "@PJL SET USERNAME=\"j smith\"\n"
                     "@PJL SET JOBATTR=\"@JOAU=@jsmith\\host\"\n"
                     "@PJL SET RET=OFF\n"
                     "@PJL\n"
                     "@PJL ENTER LANGUAGE=PCLXL\n"
                     ") HP-PCL XL;2;0;\n";
  // With a base offset of 100, the UEL is reported at 100 and the first line at 109, just past it.
  // Reading ends at the first byte of the PCL XL stream header.
  pjl::ReadResult r = pjl::Read(Bytes(text), 100, true);
  const pjl::Lines& p = r.pjl;
  EXPECT_EQ(r.end, 100 + text.size() - std::string_view(") HP-PCL XL;2;0;\n").size());
  EXPECT_EQ(p.uel_offsets, std::vector<size_t>{100});
  // Eight lines, because the bare "@PJL" line counts; lines are indexed from 0 and held without
  // their line feed.
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(p.lines[0].offset, 109u);
  EXPECT_EQ(p[1], "@PJL SET JOBATTR=\"@NLPP=N4\"");
  EXPECT_EQ(p.Comment("IP"), "010.000.005.001");
  EXPECT_EQ(p.Set("RENDERMODE"), "COLOR");
  EXPECT_EQ(p.Set("USERNAME"), "j smith");
  // Keys match whole, so RENDER misses RENDERMODE. Set strips the quotes of a quoted value, and
  // SetAll keeps repeated values in order.
  EXPECT_EQ(p.Set("RENDER"), std::nullopt);
  EXPECT_EQ(p.Set("QTY"), std::nullopt);
  EXPECT_THAT(p.SetAll("JOBATTR"), ElementsAre("@NLPP=N4", "@JOAU=@jsmith\\host"));
  EXPECT_EQ(p.JobAttr("@NLPP"), "N4");
  EXPECT_EQ(p.JobAttr("@JOAU"), "@jsmith\\host");
  // JobAttr splits the JOBATTR values at '=' and also matches whole names only.
  EXPECT_EQ(p.JobAttr("@NLP"), std::nullopt);
  EXPECT_EQ(p.EnterLanguage(), "PCLXL");
  // Index 5, counting the COMMENT line as 0.
  EXPECT_EQ(p.IndexOf("@PJL SET RET=OFF"), 5u);
  EXPECT_FALSE(p.Contains("@PJL SET RET=ON"));
}

TEST(PjlReader, RejectsWhatIsNotAPjlLine) {
  struct Case {
    const char* name;
    std::string text;
    bool header;
    const char* reason;
    size_t offset;
  };
  // "\x1b" "E" is split so the hex escape cannot swallow the E. A bad line is reported at its
  // start (9, after "@PJL EOJ\n") and a control byte at itself (20, 8). A stray quote is reported
  // at its value's start (17), and a header missing ENTER LANGUAGE at the input's end (15).
  const Case cases[] = {
      {"line feed missing", "@PJL EOJ", false, "without its line feed", 0},
      {"not PJL", "@PJL EOJ\nHELLO\n", false, "not a PJL line: \"HELLO\"", 9},
      {"command glued to the prefix", "@PJLSET QTY=1\n", false, "not a PJL line", 0},
      {"escape byte", "@PJL COMMENT DNAME=a\x1b" "E\n", false, "control byte 0x1B", 20},
      {"carriage return", "@PJL EOJ\r\n", false, "control byte 0x0D", 8},
      {"quote inside a quoted value", "@PJL SET JOBNAME=\"a\"b\"\n", false, "stray quote", 17},
      {"unquoted value with a quote", "@PJL SET JOBNAME=a\"b\n", false, "stray quote", 17},
      {"SET without a value", "@PJL SET QTY\n", false, "PJL SET line without '='", 0},
      {"header without ENTER LANGUAGE", "@PJL SET QTY=1\n", true, "without an \"@PJL ENTER LANGUAGE=\"", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      pjl::Read(Bytes(c.text), 0, c.header);
      ADD_FAILURE() << "accepted";
    } catch (const DecodeError& e) {
      EXPECT_THAT(e.reason(), HasSubstr(c.reason));
      EXPECT_EQ(e.offset(), c.offset);
    }
  }
}

TEST(PclXlJob, RejectsAJobThatIsNotFramedByUelAndPjl) {
  const std::string enter = "@PJL ENTER LANGUAGE=PCLXL\n";
  pclxl::testing::XlBuilder closed;
  closed.Session().Close();
  std::string stream(closed.bytes().begin(), closed.bytes().end());
  struct Case {
    const char* name;
    std::string job;
    const char* reason;
    size_t offset;
  };
  const std::string head = std::string(pjl::kUel) + enter;
  // Each fault is reported where the expected piece should begin. In the last case, 0x40 is the
  // '@' of "@PJL EOJ", read as the stream's binding byte.
  const Case cases[] = {
      {"no leading UEL", enter + stream + std::string(pjl::kUel), "job does not start with the UEL", 0},
      {"stream not closed by the UEL", head + stream, "not closed by the UEL", head.size() + stream.size()},
      {"trailer that is not PJL", head + stream + std::string(pjl::kUel) + "EOJ\n", "not a PJL line",
       head.size() + stream.size() + pjl::kUel.size()},
      {"stream header missing", head + "@PJL EOJ\n", "unknown binding byte 0x40", head.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      pclxl::DecodeJob(c.job);
      ADD_FAILURE() << "accepted";
    } catch (const DecodeError& e) {
      EXPECT_THAT(e.reason(), HasSubstr(c.reason));
      EXPECT_EQ(e.offset(), c.offset);
    }
  }
}

}  // namespace
}  // namespace pxltest
