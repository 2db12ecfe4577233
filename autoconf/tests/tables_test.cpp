/*
 * Checks the lookup tables against known entries: option names to their bits, value options to
 * their short names and types, model identifiers to a string number and a family, and string
 * numbers to their texts. The cases also pin down the edges: an option name matches only when
 * spelled exactly, identifiers one element too long or too short find nothing, and some text
 * numbers are empty.
 */
#include <gtest/gtest.h>

#include "optprobe/tables.h"

namespace optprobe {
namespace {

TEST(OptionTables, NamesToBitsAndValues) {
  EXPECT_EQ(MatchOptions("VmqOptionTypeDevGenHostSystem"), 0x1u);
  EXPECT_EQ(MatchOptions("VmqOptionTypeDevGenHardDisk"), 0x10u);
  EXPECT_EQ(MatchOptions("VmqITrayOffset"), 0x10u);
  EXPECT_EQ(MatchOptions("VmqOptionTypeITrayHCF"), 0x20000u);
  EXPECT_EQ(MatchOptions("VmqOptionTypeOFinisherStaple"), 0x4000000u);
  // Matching is by exact case: the lowercase spelling of a known name gives 0.
  EXPECT_EQ(MatchOptions("vmqoptiontypeofinisherstaple"), 0u);
  // A trailing space is enough to miss, so names are not trimmed before lookup.
  EXPECT_EQ(MatchOptions("VmqOptionTypeOFinisherStaple "), 0u);
  uint32_t type = 99;
  EXPECT_STREQ(MatchNewOptions("VmqOptionValueFAXUnit", &type), "FAXUnit");
  EXPECT_EQ(type, uint32_t(kBoolean));
  EXPECT_STREQ(MatchNewOptions("VmqOptionValuePrinterMemorySizeInKByte", &type), "MemorySizeInKByte");
  EXPECT_EQ(type, uint32_t(kInteger));
  EXPECT_STREQ(MatchNewOptions("VmqOptionValueInputTrayDescription", &type), "InputTrayDescription");
  EXPECT_EQ(type, uint32_t(kString));
  // A type name that carries no value gives the empty name and kNoValue, overwriting the type left
  // by the previous call.
  EXPECT_STREQ(MatchNewOptions("VmqOptionTypeITrayHCF", &type), "");
  EXPECT_EQ(type, uint32_t(kNoValue));
}

TEST(ModelTable, IdentifiersStringsAndFamilies) {
  struct Case {
    const char* oid;
    int string_id, family;
  } cases[] = {
      {"1.3.6.1.4.1.32473.2.1.1.1.12", 23, 0},
      {"1.3.6.1.4.1.32473.1.11.93.1.6.2", 26, 1},
      {"1.3.6.1.4.1.32473.1.11.93.1.6.2.1.1", 25, 1},
      {"1.3.6.1.4.1.32473.1.11.93.1.6.24.1.1", 30, 4},
      {"1.3.6.1.4.1.32473.1.11.93.1.22.1.1", 35, 0},
      {"1.3.6.1.4.1.258.300.127.1.32473.93.1.8.6.1", 40, 5},
      {"1.3.6.1.4.1.32473.93.1.8.6.1", 40, 5},
      {"1.3.6.1.4.1.32473.93.1.8.7.1.1", 43, 5},
      {"1.3.6.1.4.1.32473.1.11.93.1.22.4.1.1", 45, 5},
      {"1.3.6.1.4.1.258.300.127.1.32473.1.11.93.1.6.2", 0, 0},
      {"1.3.6.1.4.1.32473.93.1.8.7.1.1.1", 0, 0},
      {"1.3.6.1.4.1.32473.42", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ModelStringId(c.oid), c.string_id) << c.oid;
    EXPECT_EQ(ModelFamily(c.oid), c.family) << c.oid;
  }
  // Every discovery filter must fall in family 5, the family of the sample model's identifier
  // above.
  for (const char* f : kDiscoveryFilters) EXPECT_EQ(ModelFamily(f), 5) << f;
}

TEST(StringTable, TextsOfTheBoxes) {
  EXPECT_STREQ(LoadText(17), "Auto Configuration");
  EXPECT_STREQ(LoadText(18), "Unexpected error.\nCannot perform the Auto Configuration.");
  EXPECT_STREQ(LoadText(63), "Retrieving Network Printer Address");
  EXPECT_STREQ(LoadText(10), "Time out.");
  EXPECT_STREQ(LoadText(33), "");
  // Within 23 to 46 only 33, 34 and 39 may be empty.
  for (int id = 23; id <= 46; ++id) {
    if (id != 33 && id != 34 && id != 39) {
      EXPECT_STRNE(LoadText(id), "") << id;
    }
  }
}

}  // namespace
}  // namespace optprobe
