// Typed numbers and how an edit shows its value: fixed-point places, signs,
// the characters a number may hold.

#include <gtest/gtest.h>

#include <string>

#include "controls/controls.h"

namespace editvalues {
namespace {

// Checks two number routines against tables of cases. FormatEditValue turns a stored 32-bit value
// into edit text with a fixed count of decimal places and an optional sign. ValidateNumberText
// accepts or refuses typed text, given a character range, extra characters, flags and a place
// count. A failing case prints its input.
TEST(EditValuesTest, ValuesShowWithTheirPlacesAndSign) {
  struct Case {
    LONG value;
    WORD decimals;
    BOOL isSigned;
    const char16_t* shown;
  } cases[] = {
      {15, 1, TRUE, u"1.5"},   {-15, 1, TRUE, u"-1.5"}, {-5, 1, TRUE, u"-0.5"},
      {5, 2, FALSE, u"0.05"},  {100, 2, FALSE, u"1.00"}, {123, 0, FALSE, u"123"},
      {-7, 0, TRUE, u"-7"},
  };
  for (const Case& c : cases) {
    std::u16string out;
    const ITEMVALUE v = ItemLong(c.value);
    // The places divide the stored value by ten to their power: 15 with one place shows as 1.5,
    // and 5 with two places is padded to 0.05.
    ASSERT_TRUE(FormatEditValue(&out, c.decimals, c.isSigned, ITEMTYPE_I32, &v)) << c.value;
    EXPECT_EQ(out, c.shown) << c.value << " with " << c.decimals << " places";
  }
  std::u16string out;
  const ITEMVALUE v = ItemLong(1);
  EXPECT_FALSE(FormatEditValue(&out, 1, FALSE, ITEMTYPE_WTEXT, &v)) << "a text is no number";
}

TEST(EditValuesTest, ANumberHoldsDigitsAPointWithinItsPlacesAndASign) {
  struct Case {
    const char* text;
    WORD flags;
    WORD decimals;
    bool valid;
  } cases[] = {
      {"1.5", EDIT_NUMBER | EDIT_DECIMAL, 1, true},  {"1.55", EDIT_NUMBER | EDIT_DECIMAL, 1, false},
      {"1.", EDIT_NUMBER | EDIT_DECIMAL, 2, true},   {"1..2", EDIT_NUMBER | EDIT_DECIMAL, 2, false},
      {"1.5", EDIT_NUMBER, 0, false},                {"-5", EDIT_NUMBER | EDIT_SIGNED, 0, true},
      {"12a", EDIT_NUMBER, 0, false},                {"+", EDIT_NUMBER | EDIT_LIVE, 0, true},
      {"+", EDIT_NUMBER, 0, false},                  {"", EDIT_NUMBER, 0, false},
      {"", EDIT_NUMBER | EDIT_LIVE, 0, true},
  };
  // The flag rows show that EDIT_LIVE accepts unfinished text, such as a lone sign or an empty
  // text, that the same check without it refuses.
  for (const Case& c : cases)
    EXPECT_EQ(ValidateNumberText(c.text, '0', '9', nullptr, c.flags, c.decimals) != FALSE, c.valid)
        << '"' << c.text << "\" flags " << c.flags;
  // A text rule over the printable characters refuses a text of spaces only.
  EXPECT_FALSE(ValidateNumberText("   ", ' ', '~', nullptr, EDIT_NOT_BLANK, 0));
  EXPECT_TRUE(ValidateNumberText("a b", ' ', '~', nullptr, EDIT_NOT_BLANK, 0));
  // With no flags, the colon passes only because it is listed as an extra character outside the
  // digit range.
  EXPECT_TRUE(ValidateNumberText("12:30", '0', '9', ":", 0, 0)) << "the extra characters";
}

}  // namespace
}  // namespace editvalues
