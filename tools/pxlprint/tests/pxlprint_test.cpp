// The print host: its document format, and the sample document printed
// through the driver, read back as a printer reads the job.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "document.h"
#include "host_run.h"
#include "image_writer.h"
#include "model/items.h"
#include "model/printer_record.h"
#include "model/settings_store.h"
#include "print_job.h"
#include "testing/pclxl_decoder.h"
#include "testing/state_dir.h"
#include "win/winreg.h"
#include "win/winspool.h"

namespace pxlprint {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(DocumentFormat, ReadsDocumentAndPageSettings) {
  Document doc;
  std::string error;
  ASSERT_TRUE(ParseDocument(
      "# a comment\n"
      "document \"Two pages\" duplex=short copies=3 collate=on\n"
      "\n"
      "page paper=A4 orientation=landscape   # trailing comment\n"
      "page tray=manual paper=letter\n"
      "page paper=custom:250x300\n"
      "page paper=Custom:215.9X279.4\n",
      &doc, &error))
      << error;
  EXPECT_EQ(doc.name, "Two pages");
  EXPECT_EQ(doc.settings.duplex, 3);
  EXPECT_EQ(doc.settings.copies, 3);
  EXPECT_EQ(doc.settings.collate, 1);
  ASSERT_EQ(doc.pages.size(), 4u);
  EXPECT_EQ(doc.pages[0].settings.paper, 9);
  EXPECT_EQ(doc.pages[0].settings.orientation, 2);
  EXPECT_FALSE(doc.pages[0].settings.tray.has_value());
  EXPECT_EQ(doc.pages[1].settings.tray, 4);
  EXPECT_EQ(doc.pages[1].settings.paper, 1);
  EXPECT_EQ(doc.pages[1].line, 5);
  Settings merged = doc.settings.With(doc.pages[1].settings);
  EXPECT_EQ(merged.copies, 3);
  EXPECT_EQ(merged.paper, 1);
  // A custom size: the user paper code with its width and length (0.1 mm),
  // which a named paper over it takes away again.
  const Settings& custom = doc.pages[2].settings;
  EXPECT_EQ(custom.paper, 256);
  EXPECT_EQ(custom.paperWidth, 2500);
  EXPECT_EQ(custom.paperLength, 3000);
  EXPECT_EQ(doc.pages[3].settings.paperWidth, 2159);
  EXPECT_EQ(doc.pages[3].settings.paperLength, 2794);
  Settings named = custom.With(doc.pages[1].settings);
  EXPECT_EQ(named.paper, 1);
  EXPECT_FALSE(named.paperWidth.has_value());
  EXPECT_FALSE(named.paperLength.has_value());
}

TEST(DocumentFormat, ReadsTheJobsColourMatching) {
  Document doc;
  std::string error;
  ASSERT_TRUE(ParseDocument("document \"Colour\" colormatch=profile whitepoint=9300 gamma=1.8 "
                            "profile=/usr/share/color/icc/sRGB.icc imageprofile=same\npage\n",
                            &doc, &error))
      << error;
  EXPECT_EQ(doc.settings.colorMatch, 2);
  EXPECT_EQ(doc.settings.whitePoint, 2);
  EXPECT_EQ(doc.settings.gamma, 2);
  EXPECT_EQ(doc.settings.profile, "/usr/share/color/icc/sRGB.icc");
  EXPECT_EQ(doc.settings.imageProfile, "same");
  Settings over;
  ASSERT_TRUE(ParseSetting("colormatch=preset", &over, &error)) << error;
  Settings merged = doc.settings.With(over);
  EXPECT_EQ(merged.colorMatch, 1);
  EXPECT_EQ(merged.gamma, 2);
  EXPECT_TRUE(merged.HasColorMatching());
  EXPECT_FALSE(Settings{}.HasColorMatching());
}

TEST(DocumentFormat, ReadsDrawingCallsIntoLengthsColoursAndOptions) {
  Document doc;
  std::string error;
  ASSERT_TRUE(ParseDocument(
      "page\n"
      "pen 0.5 #C00010 dash cap=flat   # a comment after a colour\n"
      "brush pattern 4 16 #000000 #ffffff #808080\n"
      "rect 10 20.25 110 220\n",
      &doc, &error))
      << error;
  ASSERT_EQ(doc.pages[0].drawings.size(), 3u);
  const Drawing& pen = doc.pages[0].drawings[0];
  EXPECT_EQ(pen.call, "pen");
  EXPECT_EQ(pen.line, 2);
  EXPECT_THAT(pen.numbers, ElementsAre(0.5));
  EXPECT_THAT(pen.colours, ElementsAre(0x1000C0u));  // red in the low byte
  EXPECT_THAT(pen.words, ElementsAre("dash", "cap=flat"));
  EXPECT_THAT(doc.pages[0].drawings[1].colours.size(), 3u);
  EXPECT_THAT(doc.pages[0].drawings[2].numbers, ElementsAre(10, 20.25, 110, 220));
}

// A length is read as strtod reads the whole word, to the last bit, in the
// plain decimal form of most documents as in any other form it takes.
TEST(DocumentFormat, ReadsLengthsAsStrtodDoes) {
  const char* const lengths[] = {"57.000000", "0.1", "2.675", "-0", ".5", "5.", "-.5", "0.000000000000001",
                                 "9.99999999999999", "-99999.9999999999", "12345.12345678901", "99999.99999999999",
                                 "00000000000000000001.25", "1e3", "-2.5E-2", "0x10"};
  for (const char* length : lengths) {
    Document doc;
    std::string error;
    ASSERT_TRUE(ParseDocument(std::string("page\nrect ") + length + " 0 0 0\n", &doc, &error)) << length << ": " << error;
    const double read = doc.pages[0].drawings[0].numbers.at(0), expected = std::strtod(length, nullptr);
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << length << " read as " << read;
  }
  // Words end at any space; a control character is part of its word.
  Document spaced;
  std::string error;
  ASSERT_TRUE(ParseDocument("page\nrect\t57.000000\v1.0000000\f2.00000000\r3.000000000 \n", &spaced, &error)) << error;
  EXPECT_THAT(spaced.pages[0].drawings[0].numbers, ElementsAre(57, 1, 2, 3));
  EXPECT_FALSE(ParseDocument("page\nrect 12345678\x01" "9 0 0 0\n", &spaced, &error));
  EXPECT_THAT(error, HasSubstr("line 2: '12345678\x01" "9' is not a length in points"));
  for (const char* word : {"1.2.3", "-", "--5", "5-", "1e999", "100000", "-100000", "-inf", "1e"}) {
    Document doc;
    std::string error;
    EXPECT_FALSE(ParseDocument(std::string("page\nrect ") + word + " 0 0 0\n", &doc, &error)) << word;
    EXPECT_THAT(error, HasSubstr(std::string("line 2: '") + word + "' is not a length in points")) << word;
  }
}

TEST(DocumentFormat, RefusesWhatItDoesNotKnowWithTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"page paper=tabloid\n", "line 1: unknown paper 'tabloid'"},
      {"page\npage copies=2\n", "line 2: duplex, copies, collate and user belong to the whole document"},
      {"page\npage user=bob\n", "line 2: duplex, copies, collate and user belong to the whole document"},
      {"page\nrectangle 0 0 10 10\n", "line 2: unknown drawing call 'rectangle' (line, bezier"},
      {"page\r\nrect 1 2 3 4\r\n\r\n  # a comment\r\nrect 1 2 3", "line 5: rect needs 4 lengths (left top right bottom), not 3"},
      {"document \"x\" copies=0\npage\n", "line 1: copies must be a number from 1 to 999"},
      {"document \"open\npage\n", "line 1: a quote is not closed"},
      {"page\ndocument \"late\"\n", "line 2: 'document' must come before the pages"},
      {"document \"only\"\n", "the document has no page"},
      {"page colour=red\n", "line 1: unknown setting 'colour'"},
      {"page paper\n", "line 1: 'paper' is not key=value"},
      {"page paper=custom:250\n", "line 1: a custom paper is custom:WIDTHxLENGTH"},
      {"page paper=custom:0x300\n", "line 1: a custom paper is custom:WIDTHxLENGTH"},
      {"page paper=custom:250x300.25\n", "line 1: a custom paper is custom:WIDTHxLENGTH"},
      {"page paper=custom:3276.8x300\n", "line 1: a custom paper is custom:WIDTHxLENGTH"},
      {"page paper=custom:x300\n", "line 1: a custom paper is custom:WIDTHxLENGTH"},
      {"page paper=custom:-250x300\n", "line 1: a custom paper is custom:WIDTHxLENGTH"},
      {"page\npage colormatch=preset\n", "line 2: colour matching belongs to the whole document"},
      {"page\npage truetype=substitute\n", "line 2: the TrueType handling belongs to the whole document"},
      {"page\npage watermark=DRAFT\n", "line 2: the watermark belongs to the whole document"},
      {"page\npage jpeg=1\n", "line 2: jpeg, rle and fonts belong to the whole document"},
      {"document \"x\" jpeg=4\npage\n", "line 1: unknown jpeg '4' (one of off, 1, 2, 3)"},
      {"document \"x\" rle=yes\npage\n", "line 1: unknown rle 'yes' (one of off, on)"},
      {"document \"x\" fonts=once\npage\n", "line 1: unknown fonts 'once' (one of page, job)"},
      {"document \"x\" watermark=\npage\n", "line 1: watermark must be a watermark's text"},
      {"document \"x\" truetype=resident\npage\n", "line 1: unknown truetype 'resident' (one of download, substitute)"},
      {"document \"x\" gamma=2.0\npage\n", "line 1: unknown gamma '2.0' (one of 1.0, 1.4, 1.8, 2.2, 2.6)"},
      {"document \"x\" whitepoint=5500\npage\n", "line 1: unknown whitepoint '5500'"},
      {"document \"x\" colormatch=icc\npage\n", "line 1: unknown colormatch 'icc' (one of off, preset, profile)"},
      {"document \"x\" profile=\npage\n", "line 1: profile must be a path of 1 to 128 characters"},
      {"rect 0 0 10 10\npage\n", "line 1: 'rect' before the first page"},
      {"page\nrect 0 0 10\n", "line 2: rect needs 4 lengths (left top right bottom), not 3"},
      {"page\nrect 0 0 10 1o\n", "line 2: '1o' is not a length in points"},
      {"page\nline 0 0\n", "line 2: line needs at least 2 points as x y pairs, not 2 numbers"},
      {"page\nbezier 0 0 1 1 2 2\n", "line 2: bezier needs a start and three points a curve"},
      {"page\npen 1 red\n", "line 2: pen is 'none' or WIDTH #rrggbb"},
      {"page\npen 1 #12345\n", "line 2: a colour is #rrggbb, not '#12345'"},
      {"page\npen 1 #123456 wavy\n", "line 2: unknown pen option 'wavy'"},
      {"page\npen 2 #123456 alternate\n", "line 2: an alternate pen is 0 wide"},
      {"page\nbrush hatch plaid #000000\n", "line 2: unknown hatch 'plaid'"},
      {"page\nbrush pattern 2 8 #000000 #ffffff\n", "line 2: a pattern's depth is 1, 4, 8 or 24 bits"},
      {"page\nbrush pattern 1 8 #000000 #ffffff #ff0000\n", "line 2: a pattern of depth 1 takes 2 to 2 colours"},
      {"page\nclip star 0 0 1 1\n", "line 2: clip is 'rect', 'exclude' or 'union'"},
      {"page\nrop paint\n", "line 2: rop takes one of copy, xor"},
  };
  for (auto [text, message] : cases) {
    Document doc;
    std::string error;
    EXPECT_FALSE(ParseDocument(text, &doc, &error)) << text;
    EXPECT_THAT(error, HasSubstr(message)) << text;
  }
}

// A file is read a block at a time and its pages given one by one: lines
// that cross the blocks, a line longer than several of them, Windows line
// ends and a last line without one all read as in a text held whole, and a
// line the reader refuses comes only after the pages before it, with its
// number after the file's path.
TEST(DocumentFormat, ReadsAFileAPageAtATime) {
  pxltest::ScopedStateDir state;
  const std::string path = state.path() + "/long.doc";
  const std::string longText(200000, 'w');  // over three blocks
  std::string text = "document \"Long\"\r\npage paper=a4\r\n";
  for (int i = 0; i < 3000; ++i) text += "text 10 " + std::to_string(i % 700) + " \"line " + std::to_string(i) + "\"\n";
  text += "page\ntext 1 2 \"" + longText + "\"\npage paper=letter\nrect 1 2 3 4";  // lines 3003 to 3006
  std::ofstream(path, std::ios::binary) << text;

  DocumentReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(path, &error)) << error;
  EXPECT_EQ(reader.document().name, "Long");
  EXPECT_EQ(reader.NextSettings().paper, 9);
  const Page* page = reader.Next(&error);
  ASSERT_NE(page, nullptr) << error;
  ASSERT_EQ(page->drawings.size(), 3000u);
  EXPECT_EQ(page->drawings[2999].raw.at(0), "line 2999");
  EXPECT_EQ(page->drawings[2999].line, 3002);
  page = reader.Next(&error);
  ASSERT_NE(page, nullptr) << error;
  ASSERT_EQ(page->drawings.size(), 1u);
  EXPECT_EQ(page->drawings[0].raw.at(0), longText);
  EXPECT_EQ(page->drawings[0].line, 3004);
  page = reader.Next(&error);
  ASSERT_NE(page, nullptr) << error;
  EXPECT_EQ(page->line, 3005);
  EXPECT_EQ(page->settings.paper, 1);
  EXPECT_THAT(page->drawings.at(0).numbers, ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(reader.Next(&error), nullptr);
  EXPECT_EQ(error, "");
  Document whole;
  ASSERT_TRUE(ParseDocument(text, &whole, &error)) << error;
  EXPECT_EQ(whole.pages.size(), 3u);

  std::ofstream(path, std::ios::binary) << "page\nrect 1 2 3 4\npage\nrect 1 2 3 4\n\npage\nrect 1 2 3\n";
  DocumentReader refusing;
  ASSERT_TRUE(refusing.Open(path, &error)) << error;
  EXPECT_NE(refusing.Next(&error), nullptr) << error;
  EXPECT_NE(refusing.Next(&error), nullptr) << error;
  EXPECT_EQ(refusing.Next(&error), nullptr);
  EXPECT_EQ(error, path + ": line 7: rect needs 4 lengths (left top right bottom), not 3");
}

// The photograph page: the JPEG file's bytes twice, as they stand.
void ExpectSamplePhotograph(const pxltest::pclxl::Job& decoded) {
  const std::string photo = ReadFile(pxltest::SourceDir() + "/data/samples/photo.jpg");
  size_t copies = 0;
  for (const auto* image : decoded.xl.ops().FindAll("ReadImage")) {
    if (std::string(image->data->begin(), image->data->end()) != photo) continue;
    ++copies;
    EXPECT_EQ(image->Enum("CompressMode"), 2);
  }
  EXPECT_EQ(copies, 2u);
}

// The image page: the photograph, the scan, the palette picture and the
// scan again as their files hold them (the scan at its 300 dpi on the
// 600 dpi page), the masked blit as the engine computed it. The sample
// printer turns high-colour pictures a quarter on its A4 portrait, so the
// photograph goes out 320 wide and 480 high inside SetPageRotation 90.
void ExpectSampleImages(const pxltest::pclxl::Job& decoded) {
  for (const auto& page : decoded.xl.Pages()) {
    const auto begins = page.body.FindAll("BeginImage");
    if (begins.size() != 5) continue;
    const struct {
      int64_t width, height, mapping;
    } expected[] = {{320, 480, 0}, {900, 600, 1}, {256, 192, 1}, {900, 600, 1}};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(begins[i]->Int("SourceWidth"), expected[i].width) << i;
      EXPECT_EQ(begins[i]->Int("SourceHeight"), expected[i].height) << i;
      EXPECT_EQ(begins[i]->Enum("ColorMapping"), expected[i].mapping) << i;
    }
    EXPECT_EQ(begins[1]->Enum("ColorDepth"), 0) << "one bit";
    EXPECT_EQ(begins[1]->Ints("DestinationSize"), (std::vector<int64_t>{1800, 1200}));
    EXPECT_EQ(begins[2]->Enum("ColorDepth"), 2) << "eight bits";
    EXPECT_EQ(begins[4]->Enum("ColorMapping"), 0);
    std::vector<int64_t> angles;
    for (const auto* turn : page.body.FindAll("SetPageRotation")) angles.push_back(turn->Int("PageAngle"));
    EXPECT_NE(std::find(angles.begin(), angles.end(), 90), angles.end());
    return;
  }
  ADD_FAILURE() << "no page of the five sample images";
}

TEST(PrintHost, PrintsTheSampleDocumentIntoAJobThePrinterReads) {
  pxltest::ScopedStateDir state;
  const std::string output = state.path() + "/sample.pxl";
  const std::string sample = pxltest::SourceDir() + "/data/samples/sample.doc";
  HostRun run = RunHost("--document " + sample + " --output " + output + " --copies 1 --collate off");
  ASSERT_EQ(run.status, 0) << run.out;
  std::string job = ReadFile(output);
  EXPECT_EQ(run.out, "wrote " + output + ": 10 pages, " + std::to_string(job.size()) + " bytes\n");
  pxltest::pclxl::Job decoded = pxltest::pclxl::DecodeJob(job);
  EXPECT_EQ(decoded.header.Comment("DNAME"), "Quarterly report");
  EXPECT_EQ(decoded.xl.ops().Count("BeginSession"), 1u);
  std::vector<int64_t> sizes, sources, sides;
  std::vector<std::vector<double>> customSizes;
  for (const auto& page : decoded.xl.Pages()) {
    // A custom size goes by its millimetres, a paper of the model by its name.
    if (page.begin->Has("CustomMediaSize")) {
      EXPECT_FALSE(page.begin->Has("MediaSize"));
      EXPECT_EQ(page.begin->Enum("CustomMediaSizeUnits"), 1) << "millimetres";
      customSizes.push_back(page.begin->Attr("CustomMediaSize").Reals());
      sizes.push_back(-1);
    } else {
      sizes.push_back(page.begin->Enum("MediaSize"));
    }
    sources.push_back(page.begin->Has("MediaSource") ? page.begin->Enum("MediaSource") : -1);
    sides.push_back(page.begin->Enum("DuplexPageSide"));
    EXPECT_EQ(page.begin->Enum("DuplexPageMode"), 1);
    EXPECT_EQ(page.end->Int("PageCopies"), 1);
  }
  // The side tray takes the sheets face up: the pages come out last first.
  EXPECT_THAT(sizes, ElementsAre(2, 2, 2, -1, 2, 16, 5, 0, 2, 2));
  // 250 x 300 mm, within the driver's internal unit of 1/18432 inch.
  EXPECT_THAT(customSizes, ElementsAre(ElementsAre(DoubleNear(250, 0.01), DoubleNear(300, 0.01))));
  EXPECT_THAT(sources, ElementsAre(4, 4, 4, 3, -1, 3, 7, 5, 4, 4));
  EXPECT_EQ(sides.size(), 10u);
  EXPECT_EQ(decoded.trailer.size(), 2u);
  // The text page (the back of the second sheet out) names the fonts it downloaded.
  ASSERT_GE(decoded.xl.Pages().size(), 3u);
  const auto textPage = decoded.xl.Pages()[2].body;
  EXPECT_GT(textPage.Count("Text"), 10u);
  EXPECT_EQ(textPage.Count("BeginFontHeader"), 6u);
  EXPECT_TRUE(decoded.xl.nonstandard.empty());
  // Every page draws: paths, short-cuts, patterns and clips.
  for (const auto& page : decoded.xl.Pages()) {
    EXPECT_GT(page.body.Count("PaintPath") + page.body.Count("Rectangle") + page.body.Count("Ellipse"), 0u);
  }
  for (const char* op : {"BezierPath", "RectanglePath", "BeginRastPattern", "SetClipRectangle", "SetClipReplace",
                         "SetLineDash", "SetPageScale"}) {
    EXPECT_GT(decoded.xl.ops().Count(op), 0u) << op;
  }
  ExpectSamplePhotograph(decoded);
  ExpectSampleImages(decoded);

  HostRun again = RunHost("--document " + sample + " --output " + output + " --copies 3");
  ASSERT_EQ(again.status, 0) << again.out;
  EXPECT_THAT(again.out, HasSubstr(": 10 pages, "));
}

TEST(PrintHost, PrintsColourMatchedJobsAndCarriesOnWithoutAProfileItCannotRead) {
  pxltest::ScopedStateDir state;
  const std::string output = state.path() + "/colour.pxl";
  const std::string sample = pxltest::SourceDir() + "/data/samples/sample.doc";
  // Nobody is there to answer the profile warning: the job prints without
  // colour matching rather than waits or fails, and the host says so.
  const std::pair<std::string, std::string> cases[] = {
      {"--colormatch preset --whitepoint 5000 --gamma 2.2", ""},
      {"--colormatch profile --profile /usr/share/color/icc/sRGB.icc --imageprofile same", ""},
      {"--colormatch profile --profile " + state.path() + "/missing.icc", state.path() + "/missing.icc"},
      {"--colormatch profile --profile /dev/zero", "/dev/zero"},
      {"--colormatch profile --profile /usr/share/color/icc/sRGB.icc --imageprofile /dev/null", "/dev/null"},
  };
  for (const auto& [colour, unusable] : cases) {
    HostRun run = RunHost("--document " + sample + " --output " + output + " --copies 1 --collate off " + colour);
    ASSERT_EQ(run.status, 0) << colour << ": " << run.out;
    const std::string report = "pxlprint: the driver cannot use the ICC profile '" + unusable +
                               "'; the job prints without colour matching\n";
    if (unusable.empty()) {
      EXPECT_THAT(run.out, Not(HasSubstr("cannot use"))) << colour;
    } else {
      EXPECT_THAT(run.out, HasSubstr(report)) << colour;
    }
    Document doc;
    std::string error;
    ASSERT_TRUE(ReadDocumentFile(sample, &doc, &error)) << error;
    EXPECT_THAT(run.out, HasSubstr(": " + std::to_string(doc.pages.size()) + " pages, ")) << colour;
    pxltest::pclxl::Job decoded = pxltest::pclxl::DecodeJob(ReadFile(output));
    EXPECT_EQ(decoded.xl.Pages().size(), doc.pages.size()) << colour;
    EXPECT_EQ(decoded.trailer.size(), 2u) << colour;
  }
  HostRun refused = RunHost("--document " + sample + " --output " + output + " --gamma 3.0");
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.out, HasSubstr("unknown gamma '3.0'"));
}

// The job's user as the host names it: the spooler records it as the
// owner, and a job without one goes to the machine's default user.
TEST(PrintHost, TheJobsUserIsItsOwner) {
  pxltest::ScopedStateDir state;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                            nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string machineUser = u"frontdesk";
  ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(machineUser.c_str()),
                           DWORD((machineUser.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string output = state.path() + "/owned.pxl";
  const std::string sample = pxltest::SourceDir() + "/data/samples/sample.doc";
  const std::pair<std::string, std::string> cases[] = {{"--user alice", "alice"}, {"--user \"\"", "frontdesk"}};
  for (const auto& [args, owner] : cases) {
    HostRun run = RunHost("--document " + sample + " --output " + output + " " + args);
    ASSERT_EQ(run.status, 0) << run.out;
    pxltest::pclxl::Job decoded = pxltest::pclxl::DecodeJob(ReadFile(output));
    EXPECT_EQ(decoded.header.Comment("UNAME"), owner) << args;
    EXPECT_EQ(decoded.header.Comment("UID"), owner) << args;
  }
}

// The pictures' data of each page of a job, in the order the pages are
// printed (the sample printer's side tray takes the sheets face up: the
// job holds them last first).
std::vector<std::vector<std::vector<uint8_t>>> PicturesByPage(const std::string& job) {
  pxltest::pclxl::Job decoded = pxltest::pclxl::DecodeJob(job);
  std::vector<std::vector<std::vector<uint8_t>>> pages;
  for (const auto& page : decoded.xl.Pages()) {
    pages.emplace_back();
    for (const auto* image : page.body.FindAll("ReadImage")) {
      pages.back().push_back(image->data ? *image->data : std::vector<uint8_t>{});
    }
  }
  std::reverse(pages.begin(), pages.end());
  return pages;
}

// Pictures drawn again (the same file on a later page, with and without a
// mask), pictures of the same size and colours in turn, and other kinds
// between them: each page shows what its files hold, as the page printed
// alone does.
TEST(PrintHost, EveryPagePrintsThePicturesItsFilesHold) {
  pxltest::ScopedStateDir state;
  auto pattern = [](int seed) {
    std::vector<std::vector<uint8_t>> rows(30, std::vector<uint8_t>(120));
    for (size_t y = 0; y < rows.size(); ++y) {
      for (size_t x = 0; x < 120; ++x) rows[y][x] = uint8_t(x * 7 + y * 13 + size_t(seed) * (x ^ y));
    }
    return rows;
  };
  const std::string dir = state.path();
  ASSERT_TRUE(imagewriter::WritePng(dir + "/a.png", 40, 30, PNG_COLOR_TYPE_RGB, 8, pattern(1)));
  ASSERT_TRUE(imagewriter::WritePng(dir + "/b.png", 40, 30, PNG_COLOR_TYPE_RGB, 8, pattern(2)));
  ASSERT_TRUE(imagewriter::WriteJpeg(dir + "/c.jpg", 40, 30, 3, pattern(3), 90));
  std::vector<std::vector<uint8_t>> star(30, std::vector<uint8_t>(5));
  for (size_t y = 0; y < star.size(); ++y) {
    for (size_t x = 0; x < 5; ++x) star[y][x] = uint8_t(0xF0 >> (y % 4));
  }
  ASSERT_TRUE(imagewriter::WritePng(dir + "/m.png", 40, 30, PNG_COLOR_TYPE_GRAY, 1, star));
  const std::vector<std::string> calls = {"image a.png 50 50 200 150",
                                          "image b.png 50 50 200 150",
                                          "image a.png 50 50 200 150",
                                          "image a.png 50 50 200 150 mask=m.png",
                                          "image a.png 50 50 200 150 mask=m.png",
                                          "image c.jpg 50 50 200 150",
                                          "image b.png 50 50 200 150 mask=m.png",
                                          "image b.png 50 50 200 150"};
  std::string all = "document \"Pictures\"\n";
  for (const std::string& call : calls) all += "page\n" + call + "\n";
  std::ofstream(dir + "/all.doc") << all;
  HostRun run = RunHost("--document " + dir + "/all.doc --output " + dir + "/all.pxl");
  ASSERT_EQ(run.status, 0) << run.out;
  const auto pages = PicturesByPage(ReadFile(dir + "/all.pxl"));
  ASSERT_EQ(pages.size(), calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(calls[i]);
    std::ofstream(dir + "/one.doc") << "document \"Pictures\"\npage\n" << calls[i] << "\n";
    HostRun one = RunHost("--document " + dir + "/one.doc --output " + dir + "/one.pxl");
    ASSERT_EQ(one.status, 0) << one.out;
    const auto alone = PicturesByPage(ReadFile(dir + "/one.pxl"));
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_FALSE(alone[0].empty());
    EXPECT_TRUE(pages[i] == alone[0]);
  }
}

// A picture too large to hold whole goes to the page a band of rows at a
// time: bands of at most a mebibyte of the picture's bits, each an image of
// its own (turned a quarter on the sample printer's A4 portrait) where its
// rows fall in the box, together the picture's every pixel.
TEST(PrintHost, PrintsAPictureTooLargeToHoldABandAtATime) {
  pxltest::ScopedStateDir state;
  constexpr int kWidth = 2200, kHeight = 2600;  // 17 MB at 24 bits
  std::vector<std::vector<uint8_t>> rows(kHeight, std::vector<uint8_t>(size_t(kWidth) * 3));
  auto pixel = [](int x, int y) { return std::array<uint8_t, 3>{uint8_t(x), uint8_t(y), uint8_t(x ^ y)}; };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) std::memcpy(&rows[size_t(y)][size_t(x) * 3], pixel(x, y).data(), 3);
  }
  const std::string dir = state.path();
  ASSERT_TRUE(imagewriter::WritePng(dir + "/large.png", kWidth, kHeight, PNG_COLOR_TYPE_RGB, 8, rows));
  // A box of the picture's size at 600 dpi: 264 x 312 points.
  std::ofstream(dir + "/large.doc") << "document \"Large\"\npage paper=a4\nimage large.png 40 40 264 312\n";
  HostRun run = RunHost("--document " + dir + "/large.doc --output " + dir + "/large.pxl --rle off");
  ASSERT_EQ(run.status, 0) << run.out;
  pxltest::pclxl::Job decoded = pxltest::pclxl::DecodeJob(ReadFile(dir + "/large.pxl"));
  const auto pages = decoded.xl.Pages();
  ASSERT_EQ(pages.size(), 1u);
  const auto& body = pages[0].body;
  const auto begins = body.FindAll("BeginImage");
  const auto cursors = body.FindAll("SetCursor");
  ASSERT_GT(begins.size(), 1u);
  ASSERT_EQ(cursors.size(), begins.size());
  int first = 0;
  size_t block = 0;
  const auto blocks = body.FindAll("ReadImage");
  for (size_t b = 0; b < begins.size(); ++b) {
    SCOPED_TRACE("band " + std::to_string(b));
    const int n = int(begins[b]->Int("SourceWidth"));  // the band's rows, turned
    EXPECT_LE(size_t(n) * kWidth * 3, size_t(1) << 20);
    EXPECT_EQ(begins[b]->Int("SourceHeight"), kWidth);
    EXPECT_EQ(begins[b]->Ints("DestinationSize"), (std::vector<int64_t>{n, kWidth}));
    if (b > 0) {
      // Each band begins where the one before it ends.
      EXPECT_EQ(cursors[b]->Attr("Point").Int(0), cursors[b - 1]->Attr("Point").Int(0) - n);
      EXPECT_EQ(cursors[b]->Attr("Point").Int(1), cursors[b - 1]->Attr("Point").Int(1));
    }
    // Turned: the band's row k is the picture's column k, its pixel j the
    // band's row n - 1 - j.
    std::vector<uint8_t> data;
    const size_t end = b + 1 < begins.size() ? begins[b + 1]->offset : SIZE_MAX;
    while (block < blocks.size() && blocks[block]->offset < end) {
      data.insert(data.end(), blocks[block]->data->begin(), blocks[block]->data->end());
      ++block;
    }
    const size_t rowBytes = (size_t(n) * 3 + 3) / 4 * 4;
    ASSERT_EQ(data.size(), rowBytes * kWidth);
    size_t wrong = 0;
    for (int k = 0; k < kWidth; ++k) {
      for (int j = 0; j < n; ++j) {
        wrong += std::memcmp(&data[size_t(k) * rowBytes + size_t(j) * 3], pixel(k, first + n - 1 - j).data(), 3) != 0;
      }
    }
    EXPECT_EQ(wrong, 0u);
    first += n;
  }
  EXPECT_EQ(first, kHeight);
}

// An image the host cannot read or use fails the job at its line, naming
// the file; nothing is printed.
TEST(PrintHost, NamesTheImageFileAndLineItCannotPrint) {
  pxltest::ScopedStateDir state;
  const std::string samples = pxltest::SourceDir() + "/data/samples";
  std::ofstream(state.path() + "/broken.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n") + "junk";
  const std::pair<std::string, std::string> cases[] = {
      {"image broken.png 10 10 100 100", "line 4: image '" + state.path() + "/broken.png': damaged PNG"},
      {"image absent.jpg 10 10 100 100", "line 4: image '" + state.path() + "/absent.jpg': cannot open the file"},
      {"image " + samples + "/mask-source.png 10 10 100 100 mask=" + samples + "/palette-8bit.png",
       "a mask is a 1-bit image"},
      {"image " + samples + "/mask-source.png 10 10 100 100 mask=" + samples + "/scan-1bit.png",
       "the mask is 900 x 600 pixels, the image 200 x 200"},
  };
  for (const auto& [call, message] : cases) {
    const std::string doc = state.path() + "/images.doc", output = state.path() + "/images.pxl";
    std::ofstream(doc) << "document \"Images\"\npage\nrect 0 0 10 10\n" << call << "\n";
    std::remove(output.c_str());
    HostRun run = RunHost("--document " + doc + " --output " + output);
    EXPECT_EQ(run.status, 1) << call;
    EXPECT_THAT(run.out, HasSubstr(message)) << call;
    EXPECT_FALSE(std::ifstream(output).good()) << call;
  }
}

// The host prints each page as it reads it: a line it refuses on a late
// page fails the job with the line's message, and nothing of the job
// reaches its output: no file where there was none, the last job's bytes
// where there was one, and no working file left beside it.
TEST(PrintHost, ALateLineItRefusesFailsTheWholeJob) {
  pxltest::ScopedStateDir state;
  const std::string dir = state.path() + "/out";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string doc = state.path() + "/late.doc", output = dir + "/late.pxl";
  std::string text = "document \"Late\"\n";
  for (int i = 0; i < 30; ++i) text += "page\nfont \"Liberation Sans\" 11\ntext 50 50 \"page " + std::to_string(i) + "\"\n";
  const struct {
    const char* last;  // the last page's line, 92
    const char* message;
  } cases[] = {
      {"rect 1 2 3\n", "line 92: rect needs 4 lengths (left top right bottom), not 3"},
      {"page paper=tabloid\n",
       "line 92: unknown paper 'tabloid' (one of letter, legal, executive, a3, a4, a5, b5, envelope10, dl, c5)"},
      {"text 1 2 \"\xC3\"\n", "line 92: text's string is not UTF-8 (byte 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    std::ofstream(doc) << text << c.last << "rect 1 2 3 4\n";
    for (bool before : {false, true}) {
      std::remove(output.c_str());
      if (before) std::ofstream(output) << "the last job";
      HostRun run = RunHost("--document " + doc + " --output " + output);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "pxlprint: " + doc + ": " + c.message + "\n");
      EXPECT_EQ(ReadFile(output), before ? "the last job" : "");
      EXPECT_EQ(std::ifstream(output).good(), before);
      std::vector<std::string> left;
      if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) left.push_back(e->d_name);
        ::closedir(d);
      }
      EXPECT_EQ(left.size(), before ? 3u : 2u) << "only . and .. and the last job";
    }
  }
}

TEST(PrintHost, ReportsWhatKeepsItFromPrinting) {
  pxltest::ScopedStateDir state;
  const std::string sample = pxltest::SourceDir() + "/data/samples/sample.doc";
  const std::pair<std::string, std::string> cases[] = {
      {"--document " + sample, "--document and --output are needed"},
      {"--document /nonexistent.doc --output " + state.path() + "/x.pxl", "cannot read '/nonexistent.doc'"},
      // A folder reads as an empty document.
      {"--document " + state.path() + " --output " + state.path() + "/x.pxl", state.path() + ": the document has no page"},
      {"--document " + sample + " --output " + state.path() + "/x.pxl --printer Nobody",
       "cannot open printer 'Nobody'"},
      {"--document " + sample + " --output " + state.path() + "/x.pxl --paper huge", "unknown paper 'huge'"},
      {"--document " + sample + " --output /nonexistent/dir/x.pxl", "cannot start the document"},
  };
  for (const auto& [args, message] : cases) {
    HostRun run = RunHost(args);
    EXPECT_EQ(run.status, 1) << args;
    EXPECT_THAT(run.out, HasSubstr(message)) << args;
  }
}

// A job behind a saver stopped inside its save of the printer's settings:
// the host waits for them once, then names the reason once, with the busy
// text, and ends with a status that is not 0. When the saver has gone on,
// the job prints.
TEST(PrintHost, AJobBehindAStoppedSaverSaysThePrinterIsBusy) {
  pxltest::ScopedStateDir state;
  const std::string sample = pxltest::SourceDir() + "/data/samples/sample.doc", output = state.path() + "/busy.pxl";
  const HostRun first = RunHost("--document " + sample + " --output " + output);
  ASSERT_EQ(first.status, 0) << first.out;
  int stopped[2], go_on[2];
  ASSERT_EQ(::pipe(stopped), 0);
  ASSERT_EQ(::pipe(go_on), 0);
  const pid_t saver = ::fork();
  ASSERT_GE(saver, 0);
  if (saver == 0) {
    static int s_stopped = stopped[1], s_go_on = go_on[0];
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    PRINTERDATA record{};
    if (!OpenPrinterW(const_cast<LPWSTR>(kSamplePrinter), &printer, &defaults) ||
        !LoadPrinterData(printer, &record, nullptr))
      ::_exit(3);
    const ITEMVALUE user = ItemText(u"Saving");
    if (!SetItemValueChecked(1027, nullptr, &record, -1, ITEMTYPE_WTEXT, &user)) ::_exit(4);
    // Stops after its first write and waits until the test lets it go on.
    SetStoreSaveStepHook([](unsigned step) {
      char c = 's';
      if (step == 1 && (::write(s_stopped, &c, 1) != 1 || ::read(s_go_on, &c, 1) != 1)) ::_exit(5);
    });
    ::_exit(SavePrinterData(printer, &record) ? 0 : 6);
  }
  char c = 0;
  ASSERT_EQ(::read(stopped[0], &c, 1), 1) << "the saver never stopped";
  ::setenv("PXL_STORE_LOCK_WAIT_MS", "0", 1);
  const HostRun busy = RunHost("--document " + sample + " --output " + output);
  ::unsetenv("PXL_STORE_LOCK_WAIT_MS");
  ASSERT_EQ(::write(go_on[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(saver, &status, 0), saver);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(busy.status, 0) << busy.out;
  const std::string text = "are being saved by another program; try again when it has finished.";
  const size_t at = busy.out.find(text);
  EXPECT_NE(at, std::string::npos) << busy.out;
  EXPECT_EQ(busy.out.find(text, at + 1), std::string::npos) << "said once: " << busy.out;
  EXPECT_THAT(busy.out, Not(HasSubstr("error 87")));
  EXPECT_THAT(busy.out, HasSubstr("pxlprint: cannot open printer 'PXL Sample Printer': the printer is busy\n"));
  const HostRun after = RunHost("--document " + sample + " --output " + output);
  EXPECT_EQ(after.status, 0) << after.out;
}

// Pages per sheet in an order the printer's model has: the order left to
// the printer becomes one it has, and the host says so; an order or a count
// it lacks is refused with what it offers, and nothing printed.
TEST(PrintHost, PagesPerSheetComeInAnOrderThePrinterHas) {
  pxltest::ScopedStateDir state;
  struct Case {
    std::string settings;
    int status;
    std::string message;  // on standard error; empty: none
    size_t sides;         // of 5 pages
  };
  const Case cases[] = {
      {"pagespersheet=2", 0, "the printer has no order 0 for 2 pages a sheet; they print in order 1", 3},
      {"pagespersheet=4", 0, "the printer has no order 0 for 4 pages a sheet; they print in order 1", 2},
      {"pagespersheet=8", 0, "the printer has no order 0 for 8 pages a sheet; they print in order 1", 1},
      {"pagespersheet=16", 0, "the printer has no order 0 for 16 pages a sheet; they print in order 1", 1},
      {"pagespersheet=4 order=1", 0, "", 2},
      {"pagespersheet=4 order=2", 1, "the printer has no order 2 for 4 pages a sheet (it takes order 1)", 0},
      {"pagespersheet=32", 1, "the printer does not print 32 pages a sheet (it prints 2, 4, 8, 16)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const std::string doc = state.path() + "/nup.doc", output = state.path() + "/nup.pxl";
    std::ofstream(doc) << "document \"N-up\" layout=nup " << c.settings << "\npage\npage\npage\npage\npage\n";
    std::remove(output.c_str());
    HostRun run = RunHost("--document " + doc + " --output " + output);
    EXPECT_EQ(run.status, c.status) << run.out;
    if (c.message.empty()) {
      EXPECT_THAT(run.out, Not(HasSubstr("order")));
    } else {
      EXPECT_THAT(run.out, HasSubstr("pxlprint: " + c.message + "\n"));
    }
    if (c.status != 0) {
      EXPECT_FALSE(std::ifstream(output).good());
      continue;
    }
    EXPECT_EQ(pxltest::pclxl::DecodeJob(ReadFile(output)).xl.Pages().size(), c.sides);
  }
}

// A killed host leaves the spooler's working file beside its output; the
// next run of that output removes it, and nothing else: not another
// output's, not a file of another name, not one a running job holds.
TEST(PrintHost, ANewRunRemovesTheWorkingFileAKilledRunLeft) {
  pxltest::ScopedStateDir state;
  const std::string dir = state.path() + "/out";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {".job.pxl.part-a1B2c3", true},
      {".job.pxl.part-ZZZZZZ", true},
      {".job.pxl.part-held01", false},  // a job that runs holds it
      {".other.pxl.part-a1B2c3", false},
      {".job.pxl.part-old", false},
      {"job.pxl.part", false},
      {".job.pxl.part-a1B2c3.txt", false},
  };
  for (const Case& c : cases) std::ofstream(dir + "/" + c.name) << "left behind";
  const int held = ::open((dir + "/.job.pxl.part-held01").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_SH), 0);
  HostRun run = RunHost("--document " + pxltest::SourceDir() + "/data/samples/layout-poster.doc --output " + dir +
                        "/job.pxl");
  EXPECT_EQ(run.status, 0) << run.out;
  ::close(held);
  for (const Case& c : cases) {
    EXPECT_EQ(::access((dir + "/" + c.name).c_str(), F_OK) != 0, c.removed) << c.name;
  }
  EXPECT_EQ(pxltest::pclxl::DecodeJob(ReadFile(dir + "/job.pxl")).xl.Pages().size(), 4u);
}

}  // namespace

TEST(PrintHost, TellsTheCapabilitiesAnApplicationIsTold) {
  pxltest::ScopedStateDir state;
  HostRun run = RunHost("--capabilities");
  ASSERT_EQ(run.status, 0) << run.out;
  for (const char* line : {"copies: 999\n", "bins: 7, 1, 2, 3, 8, 9, 4\n", "resolutions: 600 x 600, 1200 x 1200\n",
                           "orientation: 90\n", "colour device: 1\n"}) {
    EXPECT_THAT(run.out, HasSubstr(line));
  }
  EXPECT_THAT(run.out, HasSubstr("paper names: Letter, Legal, Executive, A3, A4"));
  HostRun unknown = RunHost("--capabilities --printer Nobody");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_THAT(unknown.out, HasSubstr("no printer 'Nobody'"));
}

// The page-layout settings and their samples: four pages a side, a
// booklet and a poster come out on the sheets their layout asks for.
TEST(PrintHost, PrintsTheLayoutSamples) {
  Settings s;
  std::string error;
  ASSERT_TRUE(ParseSetting("layout=booklet", &s, &error)) << error;
  ASSERT_TRUE(ParseSetting("pagespersheet=4", &s, &error)) << error;
  EXPECT_FALSE(ParseSetting("poster=0", &s, &error));
  EXPECT_THAT(error, HasSubstr("poster must be a number from 2 to 4"));
  EXPECT_FALSE(ParseSetting("layout=sideways", &s, &error));
  Document doc;
  EXPECT_FALSE(ParseDocument("page layout=poster\n", &doc, &error));
  EXPECT_THAT(error, HasSubstr("the page layout belongs to the whole document"));

  pxltest::ScopedStateDir state;
  struct Sample {
    const char* name;
    size_t pages;       // the pages the host reports
    size_t sheetSides;  // the sides the printer prints
  } samples[] = {{"layout-4up", 6, 2}, {"layout-booklet", 6, 4}, {"layout-poster", 1, 4}};
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.name);
    const std::string output = state.path() + "/" + sample.name + ".pxl";
    HostRun run = RunHost("--document " + pxltest::SourceDir() + "/data/samples/" + sample.name + ".doc --output " +
                          output);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr(": " + std::to_string(sample.pages) + " page"));
    pxltest::pclxl::Job decoded = pxltest::pclxl::DecodeJob(ReadFile(output));
    EXPECT_EQ(decoded.xl.Pages().size(), sample.sheetSides);
  }
}

}  // namespace pxlprint

namespace pxlprint {
namespace {

// The printer-font sample prints its Liberation lines in the printer's own
// fonts, and downloads only the line with a character they lack and the
// face without a twin; the same document with the faces downloaded names
// no printer font.
TEST(PrintHost, PrintsThePrinterFontSample) {
  pxltest::ScopedStateDir state;
  const std::string sample = pxltest::SourceDir() + "/data/samples/fonts.doc";
  auto fontNames = [&](const std::string& extra) {
    const std::string output = state.path() + "/fonts.pxl";
    HostRun run = RunHost("--document " + sample + " --output " + output + extra);
    EXPECT_EQ(run.status, 0) << run.out;
    pxltest::pclxl::Job decoded = pxltest::pclxl::DecodeJob(ReadFile(output));
    EXPECT_TRUE(decoded.xl.nonstandard.empty());
    std::vector<std::string> names;
    for (const auto* op : decoded.xl.ops().FindAll("SetFont")) names.push_back(op->Text("FontName"));
    return names;
  };
  // The same font at the same size is named once for the lines that follow.
  EXPECT_THAT(fontNames(""), ElementsAre("Arial         Bd", "Arial           ", "TimesNewRmn     ",
                                         "Arial           ", "Arial           ",
                                         "Liberation Sans:OL", "DejaVu Sans:OL"));
  const std::vector<std::string> downloaded = fontNames(" --truetype download");
  EXPECT_FALSE(downloaded.empty());
  for (const std::string& name : downloaded) EXPECT_NE(name.find(":OL"), std::string::npos) << name;
}

// A document's watermark is one of the printer model's stored watermarks,
// by its text or number: the default set while the model has no store yet,
// the store once the watermark page wrote one. Every page carries it as the
// filled outline of its text; a name the model lacks is refused with the
// names it has.
TEST(PrintHost, PrintsTheWatermarkOfItsChoice) {
  pxltest::ScopedStateDir state;
  const std::string document = state.path() + "/plain.doc";
  {
    std::ofstream out(document);
    out << "document \"Plain\"\npage paper=a4\npage paper=a4\n";
  }
  const std::string output = state.path() + "/plain.pxl";
  auto paths = [&](const std::string& extra) {
    HostRun run = RunHost("--document " + document + " --output " + output + extra);
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<size_t> per_page;
    const pxltest::pclxl::Job job = pxltest::pclxl::DecodeJob(ReadFile(output));
    for (const pxltest::pclxl::Page& page : job.xl.Pages()) per_page.push_back(page.body.Count("PaintPath"));
    return per_page;
  };
  EXPECT_EQ(paths(""), (std::vector<size_t>{0, 0}));
  EXPECT_EQ(paths(" --watermark confidential"), (std::vector<size_t>{1, 1}));
  EXPECT_EQ(paths(" --watermark 2"), (std::vector<size_t>{1, 1})) << "DRAFT, by its number";
  EXPECT_EQ(paths(" --watermark none"), (std::vector<size_t>{0, 0}));
  HostRun unknown = RunHost("--document " + document + " --output " + output + " --watermark SECRETS");
  EXPECT_NE(unknown.status, 0);
  EXPECT_THAT(unknown.out, HasSubstr("the printer has no watermark 'SECRETS' (it has 5 APPROVED, 1 CONFIDENTIAL"));

  // The sample prints one page with its watermark.
  const std::string sample = pxltest::SourceDir() + "/data/samples/watermark.doc";
  HostRun run = RunHost("--document " + sample + " --output " + output);
  ASSERT_EQ(run.status, 0) << run.out;
  const pxltest::pclxl::Job job = pxltest::pclxl::DecodeJob(ReadFile(output));
  const auto pages = job.xl.Pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GE(pages[0].body.Count("PaintPath"), 1u);
}

}  // namespace
}  // namespace pxlprint
