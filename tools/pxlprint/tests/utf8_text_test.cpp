// Strings of a document in UTF-16: every form of UTF-8 converted, and each
// byte that is not UTF-8 found at its offset, wherever it falls in the runs
// of ASCII the converter takes sixteen and eight bytes at a time.
#include <gtest/gtest.h>

#include <string>

#include "utf8_text.h"

namespace pxlprint {
namespace {

TEST(Utf8Text, ConvertsEveryFormAndFindsTheFirstByteThatIsNot) {
  struct Case {
    std::string bytes;
    std::u16string units;  // the whole string, or the characters before `bad`
    size_t bad;            // npos: the string is UTF-8
  };
  constexpr size_t kGood = std::string::npos;
  const std::string ascii40(40, 'a');
  const std::u16string wide40(40, u'a');
  const Case cases[] = {
      {"", u"", kGood},
      {"plain text", u"plain text", kGood},
      {"\x7F\xC2\x80\xDF\xBF", u"\x7F\x80\x7FF", kGood},                                   // the ends of one and two bytes
      {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", u"\x800\xD7FF\xE000\xFFFF", kGood},  // three, round the surrogates
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\xD800\xDC00\xDBFF\xDFFF", kGood},              // four: U+10000, U+10FFFF
      {ascii40 + "\xC3\xA9" + ascii40, wide40 + u"\xE9" + wide40, kGood},
      {std::string(15, 'a') + "\xE2\x82\xAC" + "b", std::u16string(15, u'a') + u"\x20AC" + u"b", kGood},  // across 16
      {"caf\xC3", u"caf", 3},                        // cut short at the end
      {"a\x80z", u"a", 1},                           // a continuation byte alone
      {"\xC3\x28", u"", 0},                          // a lead byte without its continuation
      {"\xC0\xAF", u"", 0},                          // overlong, two bytes
      {"\xE0\x9F\xBF", u"", 0},                      // overlong, three bytes
      {"\xF0\x8F\xBF\xBF", u"", 0},                  // overlong, four bytes
      {"x\xED\xA0\x80", u"x", 1},                    // a high surrogate
      {"x\xED\xBF\xBF", u"x", 1},                    // a low surrogate
      {"\xF4\x90\x80\x80", u"", 0},                  // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", u"", 0},              // five bytes
      {"\xFF", u"", 0},
      {ascii40 + "\xFE", wide40, 40},                // after a long run of ASCII
      {std::string(17, 'a') + "\xE2\x28\xA1", std::u16string(17, u'a'), 17},
      {"\xC3\xA9\xE2\x82", u"\xE9", 2},
  };
  for (const Case& c : cases) {
    std::u16string units;
    size_t bad = kGood, checked = kGood;
    const bool converted = Utf8ToUtf16(c.bytes, &units, &bad);
    EXPECT_EQ(converted, c.bad == kGood) << c.bytes;
    EXPECT_EQ(IsUtf8(c.bytes, &checked), c.bad == kGood) << c.bytes;
    EXPECT_EQ(bad, c.bad) << c.bytes;
    EXPECT_EQ(checked, c.bad) << c.bytes;
    EXPECT_TRUE(units == c.units) << c.bytes;
  }
}

}  // namespace
}  // namespace pxlprint
