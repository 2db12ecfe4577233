#include <gtest/gtest.h>

#include <string>

#include "kernel/utf.h"

namespace {

using pxl::LoneSurrogate;

TEST(Utf, PairsAndLoneSurrogatesToUtf8) {
  const struct {
    std::u16string wide;
    std::string text;  // kReplace
    std::string path;  // kKeep
  } cases[] = {
      {u"a\u00E9\u20AC\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {std::u16string{u'a', 0xD800, u'b'}, "a\xEF\xBF\xBD" "b", "a\xED\xA0\x80" "b"},
      {std::u16string{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD", "\xED\xB0\x80\xED\xA0\x80"},
      {std::u16string{u'x', 0xDBFF}, "x\xEF\xBF\xBD", "x\xED\xAF\xBF"},  // high half at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(pxl::Utf16ToUtf8(c.wide), c.text);
    EXPECT_EQ(pxl::Utf16ToUtf8(c.wide, LoneSurrogate::kKeep), c.path);
    // A path reads back as it was.
    EXPECT_EQ(pxl::Utf8ToUtf16(c.path, LoneSurrogate::kKeep), c.wide);
  }
}

TEST(Utf, MalformedUtf8CostsOneReplacementASequence) {
  const struct {
    std::string bytes;
    std::u16string text;  // kReplace
    std::u16string path;  // kKeep
  } cases[] = {
      {"a\x80z", u"a\uFFFDz", u"a\uFFFDz"},                   // stray continuation byte
      {"\xE2\x82z", u"\uFFFDz", u"\uFFFDz"},                  // cut short before another byte
      {"z\xF0\x9F\x98", u"z\uFFFD", u"z\uFFFD"},              // cut short by the end
      {"\xC0\xAF", u"\uFFFD", u"\uFFFD"},                     // overlong "/"
      {"\xE0\x80\x80", u"\uFFFD", u"\uFFFD"},                 // overlong NUL
      {"\xF4\x90\x80\x80", u"\uFFFD", u"\uFFFD"},             // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", std::u16string(5, u'\uFFFD'), std::u16string(5, u'\uFFFD')},
      {"\xED\xA0\x80", u"\uFFFD", std::u16string{0xD800}},    // an encoded surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(pxl::Utf8ToUtf16(c.bytes), c.text);
    EXPECT_EQ(pxl::Utf8ToUtf16(c.bytes, LoneSurrogate::kKeep), c.path);
  }
}

}  // namespace
