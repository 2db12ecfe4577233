// Option lists of the sample model: every kind, the cache, the accessors'
// bounds, the typed value helpers and the check of stored settings.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kernel/global_memory.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "model/modeldb.h"
#include "model/option_lists.h"
#include "printer_fixture.h"

namespace {

// Builds on the sample settings fixture, which provides model_, dm_ and pd_. It counts the live
// global blocks at SetUp, and at TearDown frees every cached list and requires the count to return
// to that baseline, so every test also checks for leaks.
class OptionListTest : public printertest::SampleSettingsTest {
 protected:
  void SetUp() override {
    SampleSettingsTest::SetUp();
    blocks_ = pxl::GlobalBlocksLive();
  }
  void TearDown() override {
    EXPECT_TRUE(FreeAllOptionLists());
    EXPECT_EQ(pxl::GlobalBlocksLive(), blocks_) << "every part of every list is freed";
    SampleSettingsTest::TearDown();
  }
  // Returns the cached list for the item, building it on the first request.
  OPTIONLIST* List(ITEMID id) { return GetItemOptionList(&model_, id, nullptr); }
  long blocks_ = 0;
};

// Walks every item row and skips items with no list. Each entry of every list must be readable,
// and text entries need a non-null text. Each of the four list kinds must appear at least once in
// the sample.
TEST_F(OptionListTest, EveryKindOfTheSampleModel) {
  std::map<WORD, int> kinds;
  ITEMENTRY* rows = ItemEntries();
  for (int i = 0; i < ITEMENTRY_COUNT; ++i) {
    OPTIONLIST* list = List(rows[i].id);
    if (list == nullptr) continue;
    ++kinds[list->kind];
    for (WORD n = 0; n < list->count; ++n) {
      const OPTIONENTRY* e = GetOptionEntry(list, n);
      ASSERT_NE(e, nullptr);
      if (e->type == ITEMTYPE_WTEXT) {
        EXPECT_NE(e->value.psz, nullptr) << rows[i].id;
      }
    }
  }
  for (WORD kind : {LISTKIND_BOOL, LISTKIND_FIXED, LISTKIND_RANGE, LISTKIND_TEXT})
    EXPECT_GT(kinds[kind], 0) << "kind " << kind;
}

// Item 12 is a range list of three entries: the first and third read as 1 and the second as the
// model header word, which is 999 in the sample.
TEST_F(OptionListTest, CopiesAreARangeUpToTheModelMaximum) {
  OPTIONLIST* list = List(12);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetOptionListKind(list), LISTKIND_RANGE);
  ASSERT_EQ(GetOptionCount(list), 3);
  EXPECT_EQ(ReadValueAsInt(list->entries[0].type, GetOptionValue(list, 0)), 1);
  EXPECT_EQ(ReadValueAsInt(list->entries[1].type, GetOptionValue(list, 1)),
            static_cast<LONG>(ReadModelHeaderWordOf(&model_)));
  EXPECT_EQ(ReadValueAsInt(list->entries[2].type, GetOptionValue(list, 2)), 1);
}

// Item 1068 is a text list: the first two entries hold 0 and 32, and the third holds a text that
// the list owns.
TEST_F(OptionListTest, TextFieldHoldsBoundsAndAnOwnedText) {
  OPTIONLIST* list = List(1068);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->kind, LISTKIND_TEXT);
  ASSERT_EQ(list->count, 3);
  EXPECT_EQ(list->entries[0].value.dw, 0u);
  EXPECT_EQ(list->entries[1].value.dw, 32u);
  ASSERT_EQ(list->entries[2].type, ITEMTYPE_WTEXT);
  EXPECT_EQ(std::u16string(list->entries[2].value.psz), u"Korvane ChromaPage C4520");
}

TEST_F(OptionListTest, ModelFeatureListCarriesOptionTextsAndValues) {
  OPTIONLIST* list = List(7);  // orientation
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->count, 2);
  ASSERT_NE(list->text, nullptr);
  for (WORD n = 0; n < list->count; ++n) EXPECT_NE(GetOptionText(list, n), nullptr);
}

// A second request must return the same pointer without allocating, and peeking must see the
// cached list.
TEST_F(OptionListTest, SecondRequestReturnsTheCachedList) {
  OPTIONLIST* first = List(12);
  ASSERT_NE(first, nullptr);
  long blocks = pxl::GlobalBlocksLive();
  EXPECT_EQ(List(12), first);
  EXPECT_EQ(PeekItemOptionList(12), first);
  EXPECT_EQ(pxl::GlobalBlocksLive(), blocks) << "nothing built twice";
}

// Unlocking keeps the list's handles but drops its pointer, so a peek sees nothing and fewer locks
// are held. Locking restores the pointers, the lock count and the text.
TEST_F(OptionListTest, UnlockKeepsHandlesAndLockRestoresPointers) {
  ASSERT_NE(List(1068), nullptr);
  long locks = pxl::GlobalLocksHeld();
  ASSERT_TRUE(UnlockItemOptionList(1068));
  EXPECT_EQ(PeekItemOptionList(1068), nullptr);
  EXPECT_LT(pxl::GlobalLocksHeld(), locks);
  OPTIONLIST* again = LockItemOptionList(1068);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(pxl::GlobalLocksHeld(), locks);
  EXPECT_EQ(std::u16string(again->entries[2].value.psz), u"Korvane ChromaPage C4520");
}

// BuildItemOptionList hands the caller its own list and handle without caching it. Such a list
// outlives FreeAllOptionLists and is freed with FreeBuiltOptionList, given both the handle and the
// pointer.
TEST_F(OptionListTest, AnOwnedListIsTheCallersAndLeavesTheCacheAlone) {
  HGLOBAL first = nullptr, second = nullptr;
  OPTIONLIST* a = BuildItemOptionList(&model_, 7, nullptr, &first);
  OPTIONLIST* b = BuildItemOptionList(&model_, 7, nullptr, &second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b) << "each caller gets its own";
  EXPECT_EQ(PeekItemOptionList(7), nullptr) << "nothing cached";
  EXPECT_EQ(a->count, b->count);
  // Freeing every cached list leaves an owned one usable.
  EXPECT_TRUE(FreeAllOptionLists());
  EXPECT_NE(GetOptionText(a, 0), nullptr);
  EXPECT_TRUE(FreeBuiltOptionList(first, a));
  EXPECT_TRUE(FreeBuiltOptionList(second, b));
  // The handle is preset to a non-null value to show that a failed build clears it.
  HGLOBAL none = reinterpret_cast<HGLOBAL>(1);
  EXPECT_EQ(BuildItemOptionList(&model_, 0, nullptr, &none), nullptr) << "no such item";
  EXPECT_EQ(none, nullptr);
}

// List 12 has three entries, so index 3 and above are refused, as is a null list. Item 9999 has no
// row and so has no list.
TEST_F(OptionListTest, AccessorsRefuseEntriesPastTheCount) {
  OPTIONLIST* list = List(12);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetOptionEntry(list, 3), nullptr);
  EXPECT_EQ(GetOptionValue(list, 0xFFFF), nullptr);
  EXPECT_EQ(GetOptionText(list, 3), nullptr);
  EXPECT_FALSE(SetOptionText(list, 3, u"x"));
  EXPECT_EQ(GetOptionEntry(nullptr, 0), nullptr);
  EXPECT_EQ(List(9999), nullptr) << "no row";
}

// For each skip value from 0 to 5, one injected global allocation failure is set up. When the
// build then fails, every block it made is freed and nothing is cached. FreeItemOptionList drops
// any list that was built, so the next pass builds anew.
TEST_F(OptionListTest, FailedBuildFreesEverythingItMade) {
  for (unsigned skip = 0; skip < 6; ++skip) {
    pxl::FailNextGlobalAlloc(skip);
    OPTIONLIST* list = List(7);
    pxl::ClearGlobalAllocFailure();
    if (list == nullptr) {
      EXPECT_EQ(pxl::GlobalBlocksLive(), blocks_) << "failure after " << skip;
      EXPECT_EQ(PeekItemOptionList(7), nullptr);
    }
    FreeItemOptionList(7);
  }
}

// The list keeps its own copy of the text, so changing the caller's buffer afterwards does not
// change the entry.
TEST_F(OptionListTest, SetOptionTextKeepsACopy) {
  OPTIONLIST* list = List(7);
  ASSERT_NE(list, nullptr);
  std::u16string text = u"Upright";
  ASSERT_TRUE(SetOptionText(list, 0, text.c_str()));
  text[0] = u'X';
  EXPECT_EQ(std::u16string(GetOptionText(list, 0)), u"Upright");
}

// The result describes b relative to a, and the type decides how to compare. 0xFFFF is larger than
// 1 as u16, but as i16 it is -1 and so smaller. A null text, a null value or the float type gives
// COMPARE_UNKNOWN.
TEST(OptionValues, CompareByType) {
  struct Case {
    WORD type;
    ITEMVALUE a, b;
    WORD expected;
  } cases[] = {
      {ITEMTYPE_U16, ItemWord(0xFFFF), ItemWord(1), COMPARE_B_SMALLER},
      {ITEMTYPE_I16, ItemWord(0xFFFF), ItemWord(1), COMPARE_B_GREATER},
      {ITEMTYPE_I32, ItemLong(-5), ItemLong(-5), COMPARE_EQUAL},
      {ITEMTYPE_I32, ItemLong(-1), ItemLong(1), COMPARE_B_GREATER},
      {ITEMTYPE_U32, ItemDword(0xFFFFFFFF), ItemDword(1), COMPARE_B_SMALLER},
      {ITEMTYPE_BOOL, ItemDword(1), ItemDword(0), COMPARE_B_SMALLER},
      {ITEMTYPE_WTEXT, ItemText(u"abc"), ItemText(u"abd"), COMPARE_B_GREATER},
      {ITEMTYPE_WTEXT, ItemText(u"abc"), ItemText(u"abc"), COMPARE_EQUAL},
      {ITEMTYPE_WTEXT, ItemText(u"abc"), ItemText(nullptr), COMPARE_UNKNOWN},
      {ITEMTYPE_FLOAT, ItemDword(1), ItemDword(1), COMPARE_UNKNOWN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareItemValues(c.type, &c.a, &c.b), c.expected) << "type " << c.type;
  ITEMVALUE one = ItemDword(1);
  EXPECT_EQ(CompareItemValues(ITEMTYPE_I32, &one, nullptr), COMPARE_UNKNOWN);
}

// The same 16-bit value -2 reads as -2 signed and as 0xFFFE unsigned, and a text type reads as 0.
// "4000000000" needs 11 characters with the NUL, so a buffer of 5 gets nothing. Storing a u16
// replaces only the low 16 bits of the slot. The value pointer of a text is the string itself; for
// a number it is the slot.
TEST(OptionValues, ReadFormatAndStore) {
  ITEMVALUE minus = ItemShort(-2);
  EXPECT_EQ(ReadValueAsInt(ITEMTYPE_I16, &minus), -2);
  EXPECT_EQ(ReadValueAsInt(ITEMTYPE_U16, &minus), 0xFFFE);
  EXPECT_EQ(ReadValueAsInt(ITEMTYPE_WTEXT, &minus), 0);
  WCHAR buffer[16];
  EXPECT_EQ(std::u16string(FormatItemValue(ITEMTYPE_I16, &minus, buffer, 16)), u"-2");
  ITEMVALUE big = ItemDword(4000000000u);
  EXPECT_EQ(std::u16string(FormatItemValue(ITEMTYPE_U32, &big, buffer, 16)), u"4000000000");
  EXPECT_EQ(FormatItemValue(ITEMTYPE_U32, &big, buffer, 5), nullptr) << "no room: nothing written";
  EXPECT_EQ(FormatItemValue(ITEMTYPE_FLOAT, &big, buffer, 16), nullptr);
  ITEMVALUE slot = ItemDword(0xAAAAAAAA);
  ITEMVALUE w = ItemWord(7);
  StoreItemValue(ITEMTYPE_U16, &slot, &w);
  EXPECT_EQ(slot.dw, 0xAAAA0007u) << "16-bit types store 16 bits";
  ITEMVALUE text = ItemText(u"t");
  EXPECT_EQ(GetItemValuePointer(ITEMTYPE_WTEXT, &text), text.psz);
  EXPECT_EQ(GetItemValuePointer(ITEMTYPE_I32, &text), &text);
}

// The sample defaults pass the check against every list, and any list built only for the check is
// freed again.
TEST_F(OptionListTest, DefaultsAreValidAgainstTheLists) {
  ITEMID item = 0;
  EXPECT_EQ(ValidateSettingsAgainstLists(nullptr, &model_, &dm_, &pd_, nullptr, nullptr, &item),
            VALIDATE_ALL_VALID);
  EXPECT_EQ(pxl::GlobalBlocksLive(), blocks_) << "lists built for the check are freed again";
}

TEST_F(OptionListTest, ValueOutsideItsListFailsTheCheck) {
  // 77 is not among the orientation list's values, so the whole check fails.
  dm_.dm.dmOrientation = 77;
  ITEMID item = 0;
  EXPECT_EQ(ValidateSettingsAgainstLists(nullptr, &model_, &dm_, &pd_, nullptr, nullptr, &item),
            VALIDATE_FAILED);
}

}  // namespace
