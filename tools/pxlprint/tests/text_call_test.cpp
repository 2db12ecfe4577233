// The text calls of the document format: a quoted word is always text,
// strings are UTF-8 (anything else is refused with its line), and the page
// prints what the calls ask: strings of any length, turned lines with their
// decorations and background, and a word on the face that prints a face the
// system lacks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "call_cases.h"
#include "document.h"
#include "host_run.h"
#include "testing/pclxl_decoder.h"
#include "testing/state_dir.h"
#include "testing/truetype_builder.h"

namespace pxlprint {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(TextCall, AQuotedWordIsAlwaysText) {
  struct Case {
    std::string call;
    std::string text;
  };
  const Case cases[] = {
      {"text 50 50 \"2024 annual report\"", "2024 annual report"},
      {"text 50 50 \"-5 degrees\" #ff0000", "-5 degrees"},
      {"text 50 50 \"#1 priority\"", "#1 priority"},
      {"text 50 50 \"42\" align=right", "42"},
      {"text 50 50 \"\"", ""},
      {"font \"1942\" 12", "1942"},
      {"image \"2024.png\" 10 10 100 100", "2024.png"},
  };
  for (const Case& c : cases) {
    Document doc;
    std::string error;
    ASSERT_TRUE(ParseDocument(PageWith(c.call), &doc, &error)) << c.call << ": " << error;
    const Drawing& d = doc.pages.at(0).drawings.at(0);
    ASSERT_FALSE(d.raw.empty()) << c.call;
    EXPECT_TRUE(std::find(d.raw.begin(), d.raw.end(), c.text) != d.raw.end()) << c.call;
    EXPECT_EQ(d.numbers.size(), d.call == "text" ? 2u : d.call == "font" ? 1u : 4u) << c.call;
  }
  // Unquoted, a word that begins like a length is one.
  ExpectRefused({{"text 50 50 2024", "text needs x y in points, a \"string\""}});
}

TEST(TextCall, StringsAndFacesAreUtf8) {
  ExpectRefused({
      {"text 10 10 \"caf\xC3\"", "text's string is not UTF-8 (byte 4)"},
      {"text 10 10 \"a\x80z\"", "text's string is not UTF-8 (byte 2)"},
      {"text 10 10 \"\xC3\x28\"", "text's string is not UTF-8 (byte 1)"},
      {"text 10 10 \"\xE2\x82\"", "text's string is not UTF-8 (byte 1)"},
      {"text 10 10 \"\xC0\xAF\"", "text's string is not UTF-8 (byte 1)"},        // overlong
      {"text 10 10 \"x\xED\xA0\x80\"", "text's string is not UTF-8 (byte 2)"},   // a surrogate
      {"text 10 10 \"\xF4\x90\x80\x80\"", "text's string is not UTF-8 (byte 1)"},  // past U+10FFFF
      {"text 10 10 \"\xFF\"", "text's string is not UTF-8 (byte 1)"},
      {"font \"Deja\xFFVu\" 12", "font's face name is not UTF-8 (byte 5)"},
  });
  Document doc;
  std::string error;
  EXPECT_TRUE(ParseDocument(PageWith("text 10 10 \"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""), &doc, &error))
      << error;
}

namespace xl = pxltest::pclxl;

class TextOnThePage : public ::testing::Test {
 protected:
  // Prints a one-page document of these lines; the decoded job.
  xl::Job Print(const std::string& lines, HostRun* run = nullptr) {
    const std::string doc = state_.path() + "/text.doc", output = state_.path() + "/text.pxl";
    std::ofstream(doc) << "document \"Text\"\npage\n" << lines;
    HostRun result = RunHost("--document " + doc + " --output " + output);
    EXPECT_EQ(result.status, 0) << result.out;
    if (run) *run = result;
    return xl::DecodeJob(ReadFile(output));
  }
  pxltest::ScopedStateDir state_;
};

// A string or face that reads like an option is text: it neither aligns
// the line nor styles the font.
TEST_F(TextOnThePage, AStringOrFaceLikeAnOptionIsText) {
  auto firstCursor = [](const xl::Job& job) {
    const xl::Operator* at = job.xl.ops().Find("SetCursor");
    return at ? at->points.empty() ? at->Ints("Point") : std::vector<int64_t>{at->points[0].x, at->points[0].y}
              : std::vector<int64_t>{};
  };
  const auto plain = firstCursor(Print("font \"DejaVu Sans\" 12\ntext 100 100 \"align=rights\"\n"));
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(firstCursor(Print("font \"DejaVu Sans\" 12\ntext 100 100 \"align=right\"\n")), plain);
  EXPECT_NE(firstCursor(Print("font \"DejaVu Sans\" 12\ntext 100 100 \"align=rights\" align=right\n")), plain);
  // The downloaded font's name ends in ":B" when the engine makes it bold.
  auto fontName = [](const xl::Job& job) {
    const xl::Operator* set = job.xl.ops().Find("SetFont");
    return set ? set->Text("FontName") : std::string();
  };
  EXPECT_THAT(fontName(Print("font \"bold\" 12\ntext 100 100 \"x\"\n")), Not(HasSubstr(":B")));
  EXPECT_THAT(fontName(Print("font \"bold\" 12 bold\ntext 100 100 \"x\"\n")), HasSubstr(":B"));
}

// Strings of any length print whole, every character once, in order.
TEST_F(TextOnThePage, LongStringsPrintWhole) {
  for (size_t length : {8192u, 8193u, 20000u}) {
    SCOPED_TRACE(length);
    std::string text;
    for (size_t i = 0; i < length; ++i) text += char('a' + i % 26);
    const xl::Job job = Print("font \"DejaVu Sans\" 1\ntext 10 10 \"" + text + "\"\ntext 10 30 \"" + text +
                              "\" align=center\n");
    std::vector<int64_t> codes;
    for (const xl::Operator* op : job.xl.ops().FindAll("Text")) {
      for (int64_t code : op->Ints("TextData")) codes.push_back(code);
    }
    EXPECT_EQ(codes.size(), 2 * length) << "each string, each character";
    EXPECT_TRUE(job.xl.nonstandard.empty());
  }
}

// A turned line keeps its opaque background, underline and strike-out:
// filled bands along its baseline, as an upright line has them.
TEST_F(TextOnThePage, TurnedTextKeepsItsDecorationsAndBackground) {
  struct Case {
    std::string font;
    std::string background;
    size_t bands;  // filled beside the glyphs
  };
  const Case cases[] = {
      {"angle=30 underline strikeout", "opaque", 3},
      {"angle=30 underline", "transparent", 1},
      {"angle=90 strikeout", "transparent", 1},
      {"angle=-45", "opaque", 1},
      {"angle=30", "transparent", 0},
  };
  auto paths = [](const xl::Job& job) {
    size_t n = 0;
    for (const xl::Page& page : job.xl.Pages()) n += page.body.Count("PaintPath");
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font + ", " + c.background);
    const xl::Job job = Print("background " + c.background + " #ffff00\nfont \"DejaVu Sans\" 20 " + c.font +
                              "\ntext 100 300 \"Turned line\"\n");
    EXPECT_EQ(paths(job), c.bands) << job.xl.Dump();
    EXPECT_EQ(job.xl.ops().Count("Text"), 1u);
  }
}

// A face the system lacks prints in another, and the host names it; a face
// that is there (in any case) is not remarked on.
TEST_F(TextOnThePage, AFaceTheSystemLacksIsNamedWithTheOneUsed) {
  HostRun run;
  Print("font \"No Such Face\" 12\ntext 10 10 \"a\"\nfont \"dejavu sans\" 12 bold\ntext 10 30 \"b\"\n"
        "font \"Liberation Serif\" 12\ntext 10 50 \"c\"\n",
        &run);
  EXPECT_THAT(run.out, HasSubstr("pxlprint: line 3: no face 'No Such Face' on this system; its text prints in "
                                 "'DejaVu Sans'\n"));
  EXPECT_THAT(run.out, Not(HasSubstr("line 5")));
  EXPECT_THAT(run.out, Not(HasSubstr("line 7")));
}

// Faces of the document's own, found by their family name through a font
// configuration that adds the test's folder to the system's: a face the
// printer cannot be sent prints in the font engine's glyphs, and one the
// engine cannot draw either stops the job at its line, naming the face and
// what is wrong with it.
TEST_F(TextOnThePage, ADamagedFacePrintsAsBitmapsOrIsNamedWithWhatIsWrong) {
  pxltest::TrueTypeFace upright;
  upright.family = u"Upright Face";
  upright.glyphs = {pxltest::Square(), pxltest::Square(), pxltest::Square()};
  // Its vertical form of "A" (glyph 1) is glyph 9, which is not in the file.
  pxltest::FontBytes mort(76, 0);
  for (uint8_t b : {0, 1, 0, 9, 0xFF, 0xFF, 0, 0}) mort.push_back(b);
  upright.extra = {{"mort", mort}};
  upright.claimedGlyphs = 10;
  pxltest::TrueTypeFace broken;
  broken.family = u"Broken Face";
  broken.glyphs = {pxltest::Square(), pxltest::Composite({0, 1})};  // "A": a part of itself
  for (const auto& [file, face] : {std::pair{"upright.ttf", &upright}, std::pair{"broken.ttf", &broken}}) {
    const pxltest::FontBytes bytes = face->Build();
    std::ofstream(state_.path() + "/" + file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const std::string config = state_.path() + "/fonts.conf";
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                        << "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n<dir>" << state_.path()
                        << "</dir>\n</fontconfig>\n";
  const char* previous = std::getenv("FONTCONFIG_FILE");
  const std::string kept = previous ? previous : "";
  ::setenv("FONTCONFIG_FILE", config.c_str(), 1);

  HostRun run;
  const xl::Job job = Print("font \"@Upright Face\" 20\ntext 10 10 \"AB\"\n", &run);
  EXPECT_THAT(run.out, Not(HasSubstr("no face")));
  const std::string name = job.xl.ops().Get("SetFont").Text("FontName");
  EXPECT_EQ(name.rfind("@Upright Face:", 0), 0u) << name;
  EXPECT_THAT(name, HasSubstr(":BM"));

  const std::string doc = state_.path() + "/broken.doc", output = state_.path() + "/broken.pxl";
  std::ofstream(doc) << "document \"Broken\"\npage\nfont \"Broken Face\" 20\ntext 10 10 \"A\"\n";
  run = RunHost("--document " + doc + " --output " + output);
  EXPECT_NE(run.status, 0);
  EXPECT_THAT(run.out, HasSubstr("line 4: text failed: the face 'Broken Face' is damaged: its glyphs can be neither "
                                 "sent to the printer as outlines nor drawn by the font engine"));
  if (previous) {
    ::setenv("FONTCONFIG_FILE", kept.c_str(), 1);
  } else {
    ::unsetenv("FONTCONFIG_FILE");
  }
}

}  // namespace
}  // namespace pxlprint
