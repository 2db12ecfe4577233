// The log sheet's small formatter: its conversions, and that it never
// writes past the destination.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "layout/format_text.h"

namespace {

struct FormatCase {
  const char* format;
  LONG value;
  const char* expected;
};

TEST(FormatText, Conversions) {
  // "%f" reads the value as fixed point with 8 fraction bits: 0x180 is 384/256 = 1.5, and 0x1FF is
  // 511/256 = 1.99609…, shown as "1.996", so at most three decimals and no trailing zeros ("1" for
  // 0x100).
  const FormatCase cases[] = {
      {"%04d", 7, "0007"},        {"%d", -42, "-42"},       {"%05d", -42, "-0042"},  // the sign first
      {"%5d", -42, "  -42"},      {"%u", -1, "4294967295"}, {"%X", 255, "FF"},
      {"%x", 0xabc, "ABC"},       {"%f", 0x180, "1.5"},     {"%f", 0x100, "1"},
      {"%f", 0x1FF, "1.996"},         {"%f", 0x140, "1.25"},    {"%f", -0x180, "-1.5"},
      {"%b", 1, "true"},          {"%b", 0, "false"},       {"%c", 'Z', "Z"},
      {"%q", 1, "q"},             {"50%", 1, "50"},         {"%%", 0, "%"},
  };
  for (const FormatCase& c : cases) {
    char out[32];
    // The return value is the count of characters written, without the terminator.
    int n = FormatText(out, sizeof out, c.format, {c.value});
    EXPECT_STREQ(out, c.expected) << c.format;
    EXPECT_EQ(n, int(std::strlen(c.expected))) << c.format;
  }
}

TEST(FormatText, TextsAndMissingValues) {
  char out[32];
  EXPECT_EQ(FormatText(out, sizeof out, "[%s|%s]", {"a", nullptr}), 4);
  EXPECT_STREQ(out, "[a|]");
  // A value the format asks for but the list lacks prints as 0, so one value gives "3/0".
  FormatText(out, sizeof out, "%d/%d", {LONG(3)});
  EXPECT_STREQ(out, "3/0");
}

TEST(FormatText, CutsAtTheDestinationsSize) {
  // Guard bytes behind a short destination must stay untouched.
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  std::string longText(100, 'x');
  // A size of 8 leaves room for 7 characters and the terminator, so the 100-character text is cut
  // to 7 and nothing after it is written.
  int n = FormatText(buffer, 8, "%s and %010d", {longText.c_str(), LONG(5)});
  EXPECT_EQ(n, 7);
  EXPECT_STREQ(buffer, "xxxxxxx");
  for (size_t i = 8; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#');
  // A size of 1 holds only the terminator, so nothing is written and the count is 0.
  EXPECT_EQ(FormatText(buffer, 1, "%d", {LONG(123)}), 0);
  EXPECT_EQ(buffer[0], '\0');
  // A huge width is cut too.
  EXPECT_EQ(FormatText(buffer, 8, "%0999999999d", {LONG(1)}), 7);
}

}  // namespace
