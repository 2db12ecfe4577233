// The PJL job header and trailer as the printer reads them: every line in
// its order, with its conditions, for the sample model's settings and a
// table of changes to them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "kernel/clock.h"
#include "job/pjl_header.h"
#include "job/pjl_text.h"
#include "kernel/code_page.h"
#include "render_fixture.h"
#include "setting_helpers.h"
#include "testing/pjl_reader.h"

namespace rendertest {
namespace {

using ::testing::ElementsAreArray;

// Fixture for the header tests. It keeps the settings (dm_, pd_), the job identity (who_) and the
// last header's bytes (raw_). Each test starts from the sample model's defaults with the clock
// frozen. Header() builds the header from that state and splits it into lines.
class PjlHeaderTest : public RenderTest {
 public:
  void SetUp() override {
    RenderTest::SetUp();
    // The IP comment reads PXL_HOST_IPV4, so a value left by an earlier test would change every
    // expected header; with it unset, the defaults give 127.000.000.001.
    unsetenv("PXL_HOST_IPV4");
    Reset();
  }
  // The sample model's defaults, at 09:05:07 on 14 March 2026.
  void Reset() {
    // Both the device mode and the printer data are refilled, so settings changed by one table
    // case do not leak into the next case that calls Reset().
    DefaultSettings(&dm_, &pd_);
    // Back to user and user id alice on host wks01, with an empty client id.
    who_ = Who{};
    // The DATE and TIME comments and the delayed-print date are computed from this frozen instant,
    // which is why the expected lines can spell them out.
    FreezeClockAtTestTime();
  }
  // Puts the real clock back and clears the address variable before the base teardown, because the
  // host-address test sets it with no reset of its own.
  void TearDown() override {
    pxl::UseRealClock();
    unsetenv("PXL_HOST_IPV4");
    RenderTest::TearDown();
  }

  // Writes a numeric item into both structures at once, so a test need not know which of them the
  // header reads the item from.
  void Set(ITEMID id, LONG value) { SetNumber(&dm_, &pd_, id, value); }
  void SetText(ITEMID id, const char16_t* text) { rendertest::SetText(&dm_, &pd_, id, text); }

  // The header's PJL lines (read strictly: no control byte, no stray
  // quote), and the stream header line behind them.
  std::vector<std::string> Header(const char* doc = "Editor - Quarterly report.doc") {
    // The header is written into a fixed buffer of PJL_BUFFER_SIZE; the writer's return value says
    // how much of it was filled.
    std::vector<char> buffer(PJL_BUFFER_SIZE);
    // The document name goes in whole; any shortening is the writer's own work (the defaults show
    // DNAME without the leading "Editor - ").
    size_t n = WritePjlJobHeader(&dm_, &pd_, doc, who_.user.c_str(), who_.host.c_str(), who_.userId.c_str(),
                                 who_.clientId.c_str(), buffer.data(), buffer.size());
    // Kept so tests can check raw bytes (the escape count, the UEL at offset 0) that the parsed
    // lines no longer show.
    raw_.assign(buffer.data(), n);
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(buffer.data()), n);
    // Strict reading starts at byte 0. A control byte or a stray quote makes it throw
    // pxltest::DecodeError, which EveryOutsideFieldStaysInsideItsLine catches.
    pxltest::pjl::ReadResult pjl = pxltest::pjl::Read(bytes, 0, true);
    std::vector<std::string> lines = pjl.pjl.Texts();
    // Whatever follows the PJL part the reader consumed is the stream header line.
    std::string rest(buffer.data() + pjl.end, buffer.data() + n);
    EXPECT_EQ(rest.back(), '\n');
    // The newline must be the last byte and the only one, so exactly one stream header line
    // follows the PJL.
    EXPECT_EQ(rest.find('\n'), rest.size() - 1) << "one stream header line";
    // The stream header line, without its newline, becomes the last element, which is why every
    // expected list ends with the ") HP-PCL XL;..." or ") ZRT2;..." line.
    lines.push_back(rest.substr(0, rest.size() - 1));
    return lines;
  }

  // Who the job comes from, as the job identity hands it to the header.
  struct Who {
    // With clientId empty the defaults give no JOBCLIENTID comment; the client id row gets one
    // only after it sets "plain".
    std::string user = "alice", host = "wks01", userId = "alice", clientId;
  };

  DRVDEVMODE dm_{};
  PRINTERDATA pd_{};
  Who who_;
  // Overwritten by every Header() call, so it holds only the most recent build.
  std::string raw_;  // the bytes of the last header built
};

// The sample model's settings as they come: every line, in its order.
TEST_F(PjlHeaderTest, SampleModelDefaultsGiveTheseLinesInThisOrder) {
  // The exact header for the defaults. DNAME holds only the part after "Editor - ", and JOAU joins
  // the user and host as @alice\wks01.
  const std::vector<std::string> expected = {
      "@PJL COMMENT Mirn Ardel ZRT2 Driver for Windows2000",
      "@PJL JOB MODE=PRINTER",
      "@PJL COMMENT DATE=03/14/2026",
      "@PJL COMMENT TIME=09:05:07",
      "@PJL COMMENT DNAME=Quarterly report.doc",
      "@PJL COMMENT UNAME=alice",
      "@PJL COMMENT HNAME=wks01",
      "@PJL COMMENT UID=alice",
      "@PJL COMMENT IP=127.000.000.001",
      "@PJL SET JOBATTR=\"@NLPP=1\"",
      "@PJL SET PAPERDIRECTION=LEF",
      "@PJL SET SLIPSHEET=OFF",
      "@PJL SET COLLATE=OFF",
      "@PJL SET JOBATTR=\"@MSIP=NORMAL\"",
      "@PJL SET RENDERMODE=COLOR",
      "@PJL SET BITSPERPIXEL=1",
      "@PJL SET JOBATTR=\"@IREC=OFF\"",
      "@PJL SET ECONOMODE=OFF",
      "@PJL SET JOBATTR=\"@TCPR=7\"",
      "@PJL SET JOBATTR=\"@GCPR=7\"",
      "@PJL SET JOBATTR=\"@ICPR=7\"",
      "@PJL SET JOBATTR=\"@TSCR=1\"",
      "@PJL SET JOBATTR=\"@GSCR=1\"",
      "@PJL SET JOBATTR=\"@ISCR=1\"",
      "@PJL SET RESOLUTION=600",
      "@PJL SET JOBOFFSET=OFF",
      "@PJL SET OUTBIN=SIDETRAY",
      "@PJL SET FINISH=NONE",
      "@PJL SET RET=OFF",
      "@PJL SET JOBATTR=\"@TRCH=ON\"",
      "@PJL SET JOBATTR=\"@SPSE=AUTO\"",
      "@PJL SET IMAGEADAPT=ON",
      "@PJL SET JOBATTR=\"@JOAU=@alice\\wks01\"",
      "@PJL SET JOBATTR=\"@JOAP=\"",
      "@PJL SET FRONTCOVERTRAY=OFF",
      "@PJL SET JOBATTR=\"@IEXT=STANDARD\"",
      "@PJL ENTER LANGUAGE=PCLXL",
      ") HP-PCL XL;2;0;WINDOWS-401,XLDRV-1.2.3-0,Render Test Printer",
  };
  // ElementsAreArray checks the count and the order as well as each line.
  EXPECT_THAT(Header(), ElementsAreArray(expected));
  std::vector<char> buffer(PJL_BUFFER_SIZE);
  // A second build with an empty identity and a one-letter name; its length is ignored, because
  // only its opening bytes are checked.
  WritePjlJobHeader(&dm_, &pd_, "x", "", "", "", "", buffer.data(), buffer.size());
  // Whatever the identity, the buffer opens with the PJL_UEL_LENGTH bytes of the UEL.
  EXPECT_EQ(std::string(buffer.data(), PJL_UEL_LENGTH), "\x1b%-12345X");
}

// Each case changes a few settings; the lines it names must stand in the
// header in this order (other lines between them), and the lines it forbids
// must be absent.
TEST_F(PjlHeaderTest, LinesFollowTheirConditions) {
  // One table row. `set` changes settings on the fixture, `present` lists line prefixes that must
  // appear in this relative order, and `absent` lists prefixes that no line may start with.
  struct Case {
    const char* what;
    std::function<void(PjlHeaderTest*)> set;
    std::vector<std::string> present;  // in order
    std::vector<std::string> absent;   // prefixes
  };
  const Case cases[] = {
      {"fax job keeps only its own lines",
       [](PjlHeaderTest* t) { t->Set(413, 1); t->Set(788, 1); t->Set(410, 2); },
       {"@PJL JOB MODE=DIRECTFAX", "@PJL SET COLLATE=OFF", "@PJL SET RENDERMODE=COLOR",
        "@PJL SET JOBATTR=\"@IREC=OFF\"", "@PJL SET JOBATTR=\"@FARE=SUPERFINE\"", "@PJL SET RESOLUTION=400",
        "@PJL SET JOBATTR=\"@TRRE=ON\"", "@PJL SET JOBATTR=\"@TXHE=OFF\"", "@PJL SET RET=OFF",
        "@PJL SET JOBATTR=\"@JOAU=@alice\\wks01\"", "@PJL ENTER LANGUAGE=PCLXL"},
       {"@PJL SET PAPERDIRECTION", "@PJL SET SLIPSHEET", "@PJL SET JOBATTR=\"@MSIP", "@PJL SET BITSPERPIXEL",
        "@PJL SET ECONOMODE", "@PJL SET JOBATTR=\"@TCPR", "@PJL SET JOBOFFSET", "@PJL SET OUTBIN",
        "@PJL SET FINISH", "@PJL SET JOBATTR=\"@TRCH", "@PJL SET JOBATTR=\"@SPSE", "@PJL SET IMAGEADAPT",
        "@PJL SET FRONTCOVERTRAY", "@PJL SET JOBATTR=\"@IEXT"}},
      {"a printer that collates takes the copies",
       [](PjlHeaderTest* t) { t->Set(771, 1); t->Set(334, 1); t->Set(12, 3); },
       {"@PJL SET QTY=3"}, {"@PJL SET COLLATE"}},
      {"slip sheets on transparencies from the bypass tray print one copy",
       [](PjlHeaderTest* t) {
         // Besides the copies, several settings change together here; the test expects QTY=1 even
         // though item 12 is 3.
         t->Set(771, 1); t->Set(334, 1); t->Set(12, 3); t->Set(273, 1); t->Set(264, 4); t->Set(267, 3);
         t->Set(261, 9);
       },
       {"@PJL SET SLIPSHEET=BLANK", "@PJL SET SLIPSHEETFEEDER=AUTO", "@PJL SET QTY=1",
        "@PJL SET JOBATTR=\"@MSIP=TRANSPARENCY\""},
       {}},
      {"a collating printer without collation: no copies line",
       [](PjlHeaderTest* t) { t->Set(1070, 2); t->Set(334, 0); t->Set(12, 3); }, {}, {"@PJL SET QTY", "@PJL SET COLLATE"}},
      {"collation asked of a printer that does not collate",
       [](PjlHeaderTest* t) { t->Set(334, 1); t->Set(12, 3); }, {"@PJL SET COLLATE=OFF"}, {"@PJL SET QTY"}},
      {"32 up in portrait turns the staple table",
       [](PjlHeaderTest* t) { t->Set(263, 15); t->Set(7, 1); t->Set(407, 1); },
       {"@PJL SET JOBATTR=\"@NLPP=N32\"", "@PJL SET JOBOFFSET=SET", "@PJL SET OUTBIN=OUTBIN101",
        "@PJL SET FINISH=ON", "@PJL SET STAPLE=BOTTOMLEFT", "@PJL SET PUNCH=NONE"},
       {}},
      {"4 up in portrait staples direct",
       [](PjlHeaderTest* t) { t->Set(263, 4); t->Set(7, 1); t->Set(407, 1); },
       {"@PJL SET JOBATTR=\"@NLPP=N4\"", "@PJL SET STAPLE=TOPLEFT"}, {}},
      {"1 up in landscape turns the staple table",
       [](PjlHeaderTest* t) { t->Set(7, 2); t->Set(407, 3); }, {"@PJL SET STAPLE=TOPLEFT"}, {}},
      {"poster layout: pages per sheet, no staple, no separation",
       [](PjlHeaderTest* t) { t->Set(341, 3); t->Set(416, 3); t->Set(407, 1); },
       {"@PJL SET JOBATTR=\"@NLPP=P9\"", "@PJL SET FINISH=ON", "@PJL SET JOBATTR=\"@SPSE=OFF\""},
       {"@PJL SET STAPLE"}},
      {"booklet", [](PjlHeaderTest* t) { t->Set(341, 4); }, {"@PJL SET JOBATTR=\"@NLPP=N2\""}, {}},
      {"monochrome takes table A key 0; high resolution: no resolution enhancement",
       [](PjlHeaderTest* t) { t->Set(275, 1); t->Set(276, 1); t->Set(427, 1); },
       {"@PJL SET JOBATTR=\"@TCPR=3\"", "@PJL SET JOBATTR=\"@GCPR=3\"", "@PJL SET JOBATTR=\"@ICPR=4\"",
        "@PJL SET JOBATTR=\"@TSCR=2\"", "@PJL SET JOBATTR=\"@GSCR=2\"", "@PJL SET JOBATTR=\"@ISCR=2\"",
        "@PJL SET RESOLUTION=1200x600", "@PJL SET RET=OFF"},
       {}},
      {"colour correction 3 keys table B by the rendering intent",
       [](PjlHeaderTest* t) { t->Set(333, 3); t->dm_.dm.dmICMIntent = 2; t->Set(276, 2); },
       {"@PJL SET JOBATTR=\"@TCPR=8\"", "@PJL SET JOBATTR=\"@ICPR=1\"", "@PJL SET JOBATTR=\"@ISCR=2\"",
        "@PJL SET RESOLUTION=1200"},
       {}},
      {"colour correction 0 keys table A by the colour preset",
       [](PjlHeaderTest* t) { t->Set(333, 0); t->Set(277, 4); t->Set(427, 1); },
       {"@PJL SET JOBATTR=\"@TCPR=5\"", "@PJL SET JOBATTR=\"@ICPR=6\"", "@PJL SET RET=ON"}, {}},
      {"secure print with a pass code",
       [](PjlHeaderTest* t) { t->Set(413, 2); t->SetText(428, u"bob"); t->SetText(431, u"1234"); },
       {"@PJL SET USERNAME=\"bob\"", "@PJL SET JOBNAME=\"Quarterly report.doc\"", "@PJL SET HOLDTYPE=PRIVATE",
        "@PJL SET HOLDKEY=\"1234\"", "@PJL SET HOLD=STORE"},
       {"@PJL SET RESOLUTION"}},
      {"sample print names the job from its setting",
       [](PjlHeaderTest* t) { t->Set(413, 3); t->Set(429, 1); t->SetText(430, u"Proofs"); },
       {"@PJL SET USERNAME=\"\"", "@PJL SET JOBNAME=\"Proofs\"", "@PJL SET HOLD=PROOF"}, {"@PJL SET HOLDKEY"}},
      {"delayed print keeps the whole document name",
       [](PjlHeaderTest* t) { t->Set(413, 4); t->Set(435, 10); t->Set(436, 0); },
       {"@PJL SET JOBNAME=\"Editor - Quarterly report.doc\"", "@PJL SET JOBATTR=\"@PRTM=2026:03:14:10:00\""},
       {"@PJL SET USERNAME"}},
      {"user authentication from the printer's settings",
       [](PjlHeaderTest* t) { t->Set(1051, 2); t->SetText(1095, u"carol"); t->SetText(1096, u"s3cret"); },
       {"@PJL SET JOBATTR=\"@JOAU=@carol\"", "@PJL SET JOBATTR=\"@JOAP=s3cret\""}, {}},
      {"client request, front cover tray, extended image area, A4 paper",
       [](PjlHeaderTest* t) {
         // Several settings change at once, so the four lines it expects are checked in a single
         // header.
         t->Set(1061, 1); t->SetText(1065, u"REQ-7"); t->Set(408, 2); t->Set(409, 3); t->Set(432, 1);
         t->Set(448, 1); t->Set(450, 1);
       },
       {"@PJL SET PAPER=A4", "@PJL SET JOBATTR=\"@JCRQ=REQ-7\"", "@PJL SET FRONTCOVERTRAY=TRAY2",
        "@PJL SET JOBATTR=\"@IEXT=EXTEND\""},
       {}},
      {"colour balance in colour mode 2: twelve levels",
       [](PjlHeaderTest* t) { t->Set(295, 1); t->Set(275, 2); t->Set(296, 0x08); t->Set(307, 0x40 << 16); },
       {"@PJL SET JOBATTR=\"@AJCL=3\"", "@PJL SET JOBATTR=\"@AJCM=", "@PJL SET JOBATTR=\"@AJYH=",
        "@PJL SET JOBATTR=\"@AJKH=6\""},
       {}},
      {"the printer's own language",
       [](PjlHeaderTest* t) { t->Set(448, 0); t->Set(449, 0); },
       {"@PJL ENTER LANGUAGE=ZRT2", ") ZRT2;2;0;WINDOWS-401,XLDRV-1.2.3-0,Render Test Printer"}, {}},
  };
  // Each case starts from a fresh Reset(), so only its own lambda shapes the header.
  for (const Case& c : cases) {
    Reset();
    c.set(this);
    std::vector<std::string> lines = Header();
    // Index where the search for the next wanted line begins. For example, if the first wanted
    // line is found at index 1, `at` becomes 2 and the next one must lie at index 2 or later.
    size_t at = 0;
    for (const std::string& want : c.present) {
      // rfind(want, 0) == 0 is a prefix test, so an entry such as "@PJL SET JOBATTR=\"@AJCM="
      // accepts any value after the equals sign.
      auto it = std::find_if(lines.begin() + at, lines.end(),
                             [&](const std::string& l) { return l.rfind(want, 0) == 0; });
      // An ASSERT here ends the whole test at the first missing line; `what` names the case that
      // failed.
      ASSERT_NE(it, lines.end()) << c.what << ": no " << want << " in order";
      at = size_t(it - lines.begin()) + 1;
    }
    for (const std::string& banned : c.absent) {
      // Every line is checked, the stream header line included, and each offending line is
      // reported on its own.
      for (const std::string& l : lines) EXPECT_NE(l.rfind(banned, 0), 0u) << c.what << ": " << l;
    }
  }
}

// The address comes from PXL_HOST_IPV4. Each octet is padded to three digits, and a text that
// gives no address gives all zeros. Only some addresses add the HOAD attribute, and only directly
// after the IP comment.
TEST_F(PjlHeaderTest, TheHostAddressGivesTheIpCommentAndTheAttributeWhenWhole) {
  struct Case {
    const char* address;
    const char* comment;
    const char* attribute;  // or null
  };
  const Case cases[] = {
      {"10.0.5.1", "@PJL COMMENT IP=010.000.005.001", nullptr},
      {"192.168.1.20", "@PJL COMMENT IP=192.168.001.020", "@PJL SET JOBATTR=\"@HOAD=IC0A80114\""},
      {"none", "@PJL COMMENT IP=000.000.000.000", nullptr},
  };
  for (const Case& c : cases) {
    // The third argument overwrites the previous case's value. No Reset() is needed, because only
    // the variable changes between cases.
    setenv("PXL_HOST_IPV4", c.address, 1);
    std::vector<std::string> lines = Header();
    // The IP comment must match the whole line, padding included.
    auto ip = std::find(lines.begin(), lines.end(), c.comment);
    ASSERT_NE(ip, lines.end()) << c.address;
    // HOAD is looked for anywhere in the header, so the nullptr cases prove the attribute is
    // absent, not just misplaced.
    bool hoad = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("@HOAD") != std::string::npos; });
    EXPECT_EQ(hoad, c.attribute != nullptr) << c.address;
    if (c.attribute) {
      // The attribute must be the line right after the IP comment. The stream header line is
      // always last, so ip + 1 stays inside the list.
      EXPECT_EQ(*(ip + 1), c.attribute);
    }
  }
}

// A delayed print at a time of day earlier than the frozen clock is dated the next day. The cases
// cover a year end, a leap day (2024-02-28 at 23:59 for 00:00 gives 02-29), a non-leap February
// (2023 gives 03-01), and an equal time (08:30 at 08:30 stays the same day).
TEST_F(PjlHeaderTest, DelayedPrintDatesTheJobTomorrowWhenTheTimeHasPassed) {
  struct Case {
    WORD year, month, day, hour, minute;
    LONG atHour, atMinute;
    const char* expected;
  };
  const Case cases[] = {
      {2023, 12, 31, 9, 0, 8, 30, "@PRTM=2024:01:01:08:30"},
      {2024, 2, 28, 23, 59, 0, 0, "@PRTM=2024:02:29:00:00"},
      {2023, 2, 28, 12, 0, 11, 59, "@PRTM=2023:03:01:11:59"},
      {2024, 4, 30, 8, 30, 8, 30, "@PRTM=2024:04:30:08:30"},
  };
  for (const Case& c : cases) {
    // Zero-initialised, so the seconds and the other unset fields are 0.
    SYSTEMTIME now{};
    now.wYear = c.year;
    now.wMonth = c.month;
    now.wDay = c.day;
    now.wHour = c.hour;
    now.wMinute = c.minute;
    pxl::FreezeClock(now, 0);
    // Set again each time without Reset(), which leaves the earlier case's values to be
    // overwritten.
    Set(413, 4);
    Set(435, c.atHour);
    Set(436, c.atMinute);
    std::vector<std::string> lines = Header();
    // The attribute is compared as the whole JOBATTR line with its quotes.
    std::string want = std::string("@PJL SET JOBATTR=\"") + c.expected + "\"";
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << c.expected;
  }
}

// The cases show what is kept. A name is cut after its first " - " ("Viewer - Part one - Part two"
// keeps both parts after it). It is kept whole when nothing follows the separator, when there is
// no separator, and in the "A - B" case.
TEST(PjlDocumentName, IsShortenedToWhatFollowsTheApplicationName) {
  const std::pair<const char*, const char*> cases[] = {
      {"Editor - Quarterly report.doc", "Quarterly report.doc"},
      {"A - B", "A - B"},
      {"Long application name - ", "Long application name - "},
      {"Viewer - Part one - Part two", "Part one - Part two"},
      {"No separator in this long name", "No separator in this long name"},
  };
  // EXPECT_STREQ compares the text, so the result may point into the input or elsewhere.
  for (auto [name, shown] : cases) EXPECT_STREQ(ShortenDocumentName(name), shown) << name;
}

// Not a fixture test, so no TearDown restores the clock; the test does it itself.
TEST(PjlTrailer, EndsTheJobWithTheTimeAndEndOfJob) {
  SYSTEMTIME now{};
  now.wYear = 2026;
  now.wMonth = 1;
  now.wDay = 2;
  now.wHour = 17;
  now.wMinute = 4;
  now.wSecond = 59;
  pxl::FreezeClock(now, 0);
  char buffer[PJL_BUFFER_SIZE];
  size_t n = WritePjlJobTrailer(buffer, sizeof buffer);
  // The real clock comes back right after the write and before any check, so the frozen time
  // cannot reach other tests.
  pxl::UseRealClock();
  // The trailer's time includes the seconds of the frozen clock, and each of its two lines ends in
  // a newline.
  EXPECT_EQ(std::string(buffer, n), "@PJL COMMENT JOB ENDED TIME=17:04:59\n@PJL EOJ\n");
  char uel[UEL_BUFFER_SIZE];
  // WriteUel returns the number of bytes it wrote, and the string is built from exactly that many.
  EXPECT_EQ(std::string(uel, WriteUel(uel)), "\x1b%-12345X");
}

// Outside text cannot break out of its line or its quotes: a document,
// user or job name carrying a line break, an escape sequence or a quote
// adds no line and keeps every other character.
TEST_F(PjlHeaderTest, OutsideTextCannotAddALine) {
  // Holds a newline, a carriage return, an ESC with a UEL, PJL commands and quotes, with no " - "
  // separator, so the name is not shortened.
  const char* hostile = "Q3\n@PJL SET COPIES=99\r\x1b%-12345X@PJL ENTER LANGUAGE=PCL\"x\"";
  // Baseline in the default mode, used only for the line count on the last check.
  std::vector<std::string> plain = Header("plain.doc");
  // Item 413 set to 2 is the "secure print" mode of the table above; its user name and key texts
  // carry a quote and a line break.
  Set(413, 2);
  SetText(428, u"eve\"\n@PJL RESET");
  SetText(431, u"1\"\n2");
  // Same settings with a harmless name, so the line count can be compared with only the name
  // differing.
  std::vector<std::string> secure_plain = Header("plain.doc");
  std::vector<std::string> secure = Header(hostile);
  EXPECT_EQ(secure.size(), secure_plain.size());
  for (const std::string& l : secure) {
    EXPECT_EQ(l.rfind("@PJL SET COPIES", 0), std::string::npos) << l;
    EXPECT_EQ(l.rfind("@PJL RESET", 0), std::string::npos) << l;
  }
  // In the unquoted DNAME the newline, the carriage return and the ESC each become '_', while the
  // quotes stay.
  EXPECT_NE(std::find(secure.begin(), secure.end(),
                      "@PJL COMMENT DNAME=Q3_@PJL SET COPIES=99__%-12345X@PJL ENTER LANGUAGE=PCL\"x\""),
            secure.end());
  // In the quoted JOBNAME the quotes also become '_'.
  EXPECT_NE(std::find(secure.begin(), secure.end(),
                      "@PJL SET JOBNAME=\"Q3_@PJL SET COPIES=99__%-12345X@PJL ENTER LANGUAGE=PCL_x_\""),
            secure.end());
  EXPECT_NE(std::find(secure.begin(), secure.end(), "@PJL SET USERNAME=\"eve__@PJL RESET\""), secure.end());
  EXPECT_NE(std::find(secure.begin(), secure.end(), "@PJL SET HOLDKEY=\"1__2\""), secure.end());
  // Secure print adds five lines and drops RESOLUTION, a net gain of four.
  EXPECT_EQ(plain.size() + 4, secure_plain.size()) << "USERNAME, JOBNAME, HOLDTYPE, HOLDKEY, HOLD less RESOLUTION";
}

// Every text from outside the driver, one field at a time, carrying line
// ends, an escape, a form feed, a quote and a PJL command of its own: the
// header still reads strictly, has the lines a harmless value gives, the
// field's lines hold its text with only the unsafe bytes replaced, and the
// UEL is the only escape.
TEST_F(PjlHeaderTest, EveryOutsideFieldStaysInsideItsLine) {
  // h, then CR, LF, ESC, FF and a quote, then a PJL command.
  const std::string hostile = "h\r\n\x1b\f\"@PJL SET X=Y";
  // Unquoted, the four control bytes become '_' and the quote is kept.
  const std::string bare = "h____\"@PJL SET X=Y";   // in an unquoted value
  const std::string quoted = "h_____@PJL SET X=Y";  // in a quoted value
  using Lines = std::vector<std::string>;
  struct Row {
    const char* field;
    std::function<void(PjlHeaderTest*, const std::string&)> set;
    // The field's lines for its text as it stands unquoted and quoted.
    std::function<Lines(const std::string& bare, const std::string& quoted)> lines;
  };
  // Builds a setter for a text item alone; `login` also sets item 1051 to a mode first.
  auto text = [](ITEMID id) {
    return [id](PjlHeaderTest* t, const std::string& v) { t->SetText(id, Wide(v).c_str()); };
  };
  auto login = [](LONG mode, ITEMID id) {
    return [mode, id](PjlHeaderTest* t, const std::string& v) { t->Set(1051, mode); t->SetText(id, Wide(v).c_str()); };
  };
  // Quoted attribute line, e.g. attr("@JCRQ=", "x") gives @PJL SET JOBATTR="@JCRQ=x".
  auto attr = [](const std::string& name, const std::string& v) { return "@PJL SET JOBATTR=\"" + name + v + "\""; };
  const Row rows[] = {
      {"user name", [](PjlHeaderTest* t, const std::string& v) { t->who_.user = v; },
       [&](const std::string& b, const std::string& q) {
         // The user name shows up twice: bare in UNAME and quoted inside JOAU before the host.
         return Lines{"@PJL COMMENT UNAME=" + b, attr("@JOAU=@", q + "\\wks01")};
       }},
      {"host name", [](PjlHeaderTest* t, const std::string& v) { t->who_.host = v; },
       [&](const std::string& b, const std::string& q) {
         return Lines{"@PJL COMMENT HNAME=" + b, attr("@JOAU=@", "alice\\" + q)};
       }},
      {"user id", [](PjlHeaderTest* t, const std::string& v) { t->who_.userId = v; },
       [](const std::string& b, const std::string&) { return Lines{"@PJL COMMENT UID=" + b}; }},
      {"client id", [](PjlHeaderTest* t, const std::string& v) { t->who_.clientId = v; },
       [](const std::string& b, const std::string&) { return Lines{"@PJL COMMENT JOBCLIENTID=" + b}; }},
      {"job name",
       [](PjlHeaderTest* t, const std::string& v) { t->Set(413, 3); t->Set(429, 1); t->SetText(430, Wide(v).c_str()); },
       [](const std::string&, const std::string& q) { return Lines{"@PJL SET JOBNAME=\"" + q + "\""}; }},
      {"client request",
       [](PjlHeaderTest* t, const std::string& v) { t->Set(1061, 1); t->SetText(1065, Wide(v).c_str()); },
       [&](const std::string&, const std::string& q) { return Lines{attr("@JCRQ=", q)}; }},
      {"stored login name", login(1, 1027), [&](const std::string&, const std::string& q) { return Lines{attr("@JOAU=@", q)}; }},
      {"printer login name", login(2, 1095), [&](const std::string&, const std::string& q) { return Lines{attr("@JOAU=@", q)}; }},
      {"job owner's password", text(1118), [&](const std::string&, const std::string& q) { return Lines{attr("@JOAP=", q)}; }},
      {"stored password", login(1, 1119), [&](const std::string&, const std::string& q) { return Lines{attr("@JOAP=", q)}; }},
      {"printer password", login(2, 1096), [&](const std::string&, const std::string& q) { return Lines{attr("@JOAP=", q)}; }},
      {"device name",
       [](PjlHeaderTest* t, const std::string& v) {
         std::u16string name = Wide(v);
         // Cleared first, so no characters of the default device name remain after the shorter
         // copy.
         std::fill(std::begin(t->dm_.dm.dmDeviceName), std::end(t->dm_.dm.dmDeviceName), u'\0');
         std::copy(name.begin(), name.end(), t->dm_.dm.dmDeviceName);
       },
       [](const std::string& b, const std::string&) { return Lines{") HP-PCL XL;2;0;WINDOWS-401,XLDRV-1.2.3-0," + b}; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.field);
    Reset();
    // The harmless value builds the reference header; its lines for the field are then swapped for
    // their expected hostile forms.
    row.set(this, "plain");
    Lines want = Header();
    const Lines plain = row.lines("plain", "plain"), safe = row.lines(bare, quoted);
    // Each of the field's lines in the reference header is replaced by the form it must take. For
    // example, "@PJL COMMENT UNAME=plain" becomes "@PJL COMMENT UNAME=h____\"@PJL SET X=Y", which
    // leaves `want` as the exact expected header.
    for (size_t i = 0; i < plain.size(); ++i) {
      auto at = std::find(want.begin(), want.end(), plain[i]);
      // Every plain line must exist, or the replacement would silently skip it.
      ASSERT_NE(at, want.end()) << plain[i];
      *at = safe[i];
    }
    // Fresh settings, so only the hostile value differs from the reference build.
    Reset();
    row.set(this, hostile);
    Lines got;
    try {
      got = Header();
    } catch (const pxltest::DecodeError& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    EXPECT_THAT(got, ElementsAreArray(want));
    EXPECT_EQ(std::count(raw_.begin(), raw_.end(), '\x1b'), 1);
    EXPECT_EQ(raw_.rfind(pxltest::pjl::kUel, 0), 0u);
  }
}

// SanitizePjlText(text, byte limit, quoted). Bytes of 0x80 and above are kept. Tab, line end, ESC
// and DEL become '_' either way. A quote becomes '_' only in a quoted value. The limit cuts by
// bytes ("cut here" with 3 gives "cut").
TEST(PjlText, SanitizingReplacesOnlyWhatCouldEndALineOrAQuote) {
  struct Case {
    const char* in;
    size_t max;
    bool quoted;
    const char* out;
  };
  const Case cases[] = {
      {"plain text: kept, \xe9t\xe9 too", 100, true, "plain text: kept, \xe9t\xe9 too"},
      {"a\tb\nc\x1b" "d\x7f" "e", 100, false, "a_b_c_d_e"},
      {"say \"hi\"", 100, true, "say _hi_"},
      {"say \"hi\"", 100, false, "say \"hi\""},
      {"cut here", 3, false, "cut"},
  };
  for (const Case& c : cases) EXPECT_EQ(SanitizePjlText(c.in, c.max, c.quoted), c.out) << c.in;
  // Code page 932 is in force until the end of the test, so bytes are read as double-byte pairs.
  pxl::ScopedAnsiCodePage japanese(932);
  // A limit of 3 fits one pair (2 bytes); the second pair would need bytes 3 and 4, so it is
  // dropped whole rather than leaving its first byte.
  EXPECT_EQ(SanitizePjlText("\x82\xa0\x82\xa2", 3, true), "\x82\xa0") << "no lead byte left at the cut";
  // The byte before the newline does not pair with it; the result is a single '_'.
  EXPECT_EQ(SanitizePjlText("\x82\n", 10, true), "_") << "a lead byte cannot swallow a line end";
}

// The document name of the header, from the job's own (wide) name: cut to
// its field by bytes, at a whole character, with the name converted once
// however long it is.
TEST_F(PjlHeaderTest, ALongDocumentNameIsConvertedOnceAndCutAtAWholeCharacter) {
  // One single-byte character and two wide characters, used as building blocks for long names.
  const std::u16string a(1, u'a'), kana(1, u'\u3042'), kanji(1, u'\u6F22');
  auto times = [](const std::string& piece, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  auto wtimes = [](const std::u16string& piece, size_t n) {
    std::u16string out;
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
  };
  struct Case {
    const char* what;
    UINT codePage;
    std::u16string name;
    std::string field;
  };
  // The field holds 259 bytes. In 932, 200 two-byte characters keep 129 pairs (258 bytes), because
  // a 130th would need byte 260. With a leading 'a', 1 + 129 * 2 = 259 fills the field exactly.
  const Case cases[] = {
      {"short", 1252, u"Report", "Report"},
      {"60,000 characters", 1252, wtimes(a, 60000), times("a", 259)},
      {"exactly the field", 1252, wtimes(a, 259), times("a", 259)},
      {"a character the page lacks", 1252, kanji + u"x", "?x"},
      {"double-byte pairs, the last one past the field", 932, wtimes(kana, 200), times("\x82\xa0", 129)},
      {"double-byte pairs that end on the field", 932, a + wtimes(kana, 200), "a" + times("\x82\xa0", 129)},
  };
  // One PDEV serves every case; the SURFOBJ reaches it through dhpdev.
  PDEV* pdev = Enable();
  ASSERT_NE(pdev, nullptr);
  SURFOBJ so{};
  so.dhpdev = reinterpret_cast<DHPDEV>(pdev);
  // The conversions a gathering makes for a one-character name: every other
  // field costs the same whatever the name, and the name takes one
  // conversion however long it is, never one per character or per field.
  unsigned long baseline = 0;
  {
    // A one-character name, so the count measures what the other fields cost.
    ASSERT_TRUE(DrvStartDoc(&so, const_cast<LPWSTR>(u"x"), 1));
    JOBIDENTITY id;
    const unsigned long before = pxl::WideToMultiByteCalls();
    GatherJobIdentity(pdev, &id);
    // The number of WideToMultiByte calls that one gathering makes; each case must match it.
    baseline = pxl::WideToMultiByteCalls() - before;
    // Aborted, since only the gathered identity matters.
    DrvEndDoc(&so, ED_ABORTDOC);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The scope sets the page for this case and ends with it.
    pxl::ScopedAnsiCodePage page(c.codePage);
    ASSERT_TRUE(DrvStartDoc(&so, const_cast<LPWSTR>(c.name.c_str()), 1));
    JOBIDENTITY id;
    const unsigned long before = pxl::WideToMultiByteCalls();
    GatherJobIdentity(pdev, &id);
    // Equal to the baseline even for 60,000 characters, so the name costs a single conversion.
    EXPECT_EQ(pxl::WideToMultiByteCalls() - before, baseline) << "one conversion of the name, whatever its length";
    EXPECT_EQ(std::string(id.szDocName), c.field);
    DrvEndDoc(&so, ED_ABORTDOC);
  }
  // The PDEV enabled at the start is disabled once, after all cases.
  DrvDisablePDEV(reinterpret_cast<DHPDEV>(pdev));
}

}  // namespace
}  // namespace rendertest
