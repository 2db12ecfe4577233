/*
 * Tests code-page conversion both ways for 1252, 932 and UTF-8, the choice of ANSI page, the
 * default character for what a page lacks, and the sizing and argument checks. ToWide and ToMulti
 * call each conversion twice, once for the length and once into a buffer of exactly that size, so
 * every case also checks that the two calls agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/code_page.h"
#include "kernel/last_error.h"
#include "win/errors.h"

namespace {

std::u16string ToWide(UINT cp, const std::string& s) {
  // A null output with size 0 asks only for the length needed.
  int n = MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), out.data(), n), n);
  return out;
}

std::string ToMulti(UINT cp, const std::u16string& s, BOOL* usedDefault = nullptr) {
  int n = WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr,
                              usedDefault);
  std::string out(static_cast<std::size_t>(n), '\0');
  EXPECT_EQ(WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), out.data(), n,
                                nullptr, usedDefault),
            n);
  return out;
}

struct Pair {
  UINT codePage;
  const char* multi;
  const char16_t* wide;
};

TEST(CodePage, ConvertsBothWays) {
  // Each case must convert to wide and back to the very same bytes, so these mappings must be
  // one-to-one.
  const Pair cases[] = {
      {1252, "plain ASCII", u"plain ASCII"},
      {1252, "\x80\x8A\x9F", u"\u20AC\u0160\u0178"},  // the 0x80-0x9F block
      {1252, "\x81\x8D\x9D", u"\u0081\u008D\u009D"},  // unassigned bytes keep their value
      {1252, "\xA0\xE9\xFF", u"\u00A0\u00E9\u00FF"},
      {932, "\x93\xFA\x96\x7B", u"\u65E5\u672C"},      // two double-byte characters
      {932, "a\xB1\x82\xA0z", u"a\uFF71\u3042z"},      // half-width kana, hiragana
      {932, "\x81\x5C", u"\u2015"},                    // a trail byte in the ASCII range
      {CP_UTF8, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
  };
  for (const Pair& c : cases) {
    SCOPED_TRACE(c.multi);
    EXPECT_EQ(ToWide(c.codePage, c.multi), c.wide);
    EXPECT_EQ(ToMulti(c.codePage, c.wide), c.multi);
  }
}

TEST(CodePage, TheAnsiPageIsSelectable) {
  // Expects 1252 to be the default when the test starts.
  EXPECT_EQ(GetACP(), 1252u);
  EXPECT_FALSE(IsDBCSLeadByte(0x93));
  EXPECT_EQ(ToWide(CP_ACP, "\x93"), u"\u201C");
  {
    // Changes the ANSI page for this block only; the check after the block shows that the earlier
    // page comes back.
    pxl::ScopedAnsiCodePage page(932);
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_EQ(GetOEMCP(), 932u);
    // Checks the ends of the lead ranges 0x81-0x9F and 0xE0-0xFC, with bytes just outside each
    // that must stay single.
    for (int b : {0x81, 0x9F, 0xE0, 0xFC}) EXPECT_TRUE(IsDBCSLeadByte(static_cast<BYTE>(b))) << b;
    for (int b : {0x41, 0x80, 0xA0, 0xB1, 0xDF, 0xFD}) EXPECT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(b))) << b;
    EXPECT_EQ(ToWide(CP_ACP, "\x93\xFA"), u"\u65E5");
    EXPECT_EQ(pxl::SetAnsiCodePage(437), 932u);  // refused: stays 932
    EXPECT_EQ(GetACP(), 932u);
  }
  EXPECT_EQ(GetACP(), 1252u);
  // The Ex form names its page, so 0x93 is a lead byte in 932 whatever the ANSI page is.
  EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x93));
}

TEST(CodePage, CharactersThePageLacksBecomeTheDefault) {
  BOOL used = FALSE;
  // used reports whether any character fell back to the default.
  EXPECT_EQ(ToMulti(1252, u"a\u65E5b", &used), "a?b");
  EXPECT_TRUE(used);
  EXPECT_EQ(ToMulti(1252, u"ab", &used), "ab");
  EXPECT_FALSE(used);
  EXPECT_EQ(ToMulti(932, u"\u00E9", &used), "?");
  EXPECT_TRUE(used);
  // A lead byte without its trail byte is one bad character.
  EXPECT_EQ(ToWide(932, "a\x93"), u"a\u30FB");
  // With MB_ERR_INVALID_CHARS the same input fails instead of being replaced.
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "a\x93", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage, SizesAndBadArguments) {
  WCHAR wide[8];
  // -1 takes the NUL along.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 8), 4);
  EXPECT_EQ(wide[3], 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Two double-byte characters take 4 bytes, plus the NUL makes 5; a 4-byte buffer fails instead
  // of truncating.
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65E5\u672C", -1, nullptr, 0, nullptr, nullptr), 5);
  char multi[4];
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u65E5\u672C", -1, multi, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  const struct {
    UINT cp;
    const char* src;
    int srcBytes;
  } bad[] = {{1252, nullptr, 3}, {1252, "abc", 0}, {1252, "abc", -2}, {866, "abc", 3}};
  for (const auto& b : bad) {
    // Cleared first, so each failure has to set the error itself.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(b.cp, 0, b.src, b.srcBytes, wide, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_FALSE(IsValidCodePage(866));
}

}  // namespace
