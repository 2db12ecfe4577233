// The writer refuses descriptions it cannot encode, naming the line.
#include <gtest/gtest.h>

#include "modelc/modelc.h"

namespace {
// This is the smallest [model] section, used to complete cases that are not about the model
// section itself.
const char kHeader[] = "[model]\nversion = T:1.0.0\n";

// Returns the first error, from Parse or else from Encode, or "ok". Encode runs only when Parse
// succeeds.
std::string Compile(const std::string& text) {
  modelc::Description d;
  modelc::Output out;
  std::string error;
  if (!modelc::Parse(text, &d, &error) || !modelc::Encode(d, {}, &out, &error)) return error;
  return "ok";
}
}  // namespace

TEST(ModelWriter, RefusesWhatItCannotEncode) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 0: the description needs a [model] section"},
      {"[model]\n[model]\n", "line 2: a second [model]"},
      {"[gadget 1]\n", "line 1: unknown record kind 'gadget'"},
      {"[paper]\n", "line 1: record needs an identifier 0-65535"},
      {"[paper 70000]\n", "line 1: record needs an identifier 0-65535"},
      {"[paper 0x9]\n", "line 1: record needs an identifier 0-65535"},
      {"[paper 1 somewhere]\n", "line 1: unknown placement 'somewhere'"},
      {"text = x\n", "line 1: field before any [section]"},
      {"[model\n", "line 1: section header without ']'"},
      {"[string 1]\ntext = a\n[string 1]\n", "line 3: record string 1 given twice"},
      {"[string 1]\ntxt = a\n", "line 2: unknown field 'txt' in [string]"},
      {"[string 1]\ntext = a\ntext = b\n", "line 3: 'text' given twice"},
      {"[option 1]\ntext = a\n", "line 1: an option needs a value"},
      {"[option 1]\nvalue = i16 40000\n", "line 2: '40000' is not a number in -32768..32767"},
      {"[option 1]\nvalue = word 4\n", "line 2: unknown value type 'word'"},
      {"[option 1]\nvalue = bool 2\n", "line 2: '2' is not a number in 0..1"},
      {"[paper 1]\nsize = 1 2\n", "line 1: 'size' and 'imageable' come together"},
      {"[paper 1 in-linked]\n", "line 1: record placed in the linked file, but the model links none"},
      {"[string-list 1]\nfirst = a b\n", "line 2: a text list takes quoted texts"},
      {"[string 1]\ntext = \"open\n", "line 2: unterminated quoted text"},
      {"[string 1]\ntext = \xE2\x82\xAC\n", "line 2: text has a character outside the single-byte range"},
      {"[constraint 1]\nmain = 1 8 i16\n", "line 2: expected: operator item type value"},
      {"[picture 1]\n", "line 1: a picture needs 'image = width height'"},
      {"[picture 1]\nimage = 4 4\ndraw = rect 0 0 1\n", "line 3: expected: rect|frame X Y W H C"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(c.text).rfind("[model", 0) == 0 || c.text[0] == 0 ||
                                     std::string(c.text).rfind("text =", 0) == 0
                                 ? c.text
                                 : std::string(c.text) + kHeader;
    // Streaming the case text names the failing case in the test output.
    EXPECT_EQ(Compile(text), c.error) << c.text;
  }
  EXPECT_EQ(Compile(std::string(kHeader) + "version = T:1.0.0\n"), "line 3: 'version' given twice");
  EXPECT_EQ(Compile(std::string("[model]\nlinked = L.DDD\n")), "line 0: the model links a file but has no [linked] section");
  EXPECT_EQ(Compile(std::string(kHeader) + "title = " + std::string(65, 'x') + "\n"),
            "line 1: header text '" + std::string(65, 'x') + "' does not fit its field");
}
