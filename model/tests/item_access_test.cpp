// The accessor's status codes, its special items and its handling of text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/items.h"

namespace {

// Holds one zeroed record of each kind; Same compares both with memcmp, so any changed byte,
// padding included, counts as a change.
struct ZeroRecords {
  DRVDEVMODE dm{};
  PRINTERDATA pd{};
  bool Same(const ZeroRecords& o) const {
    return std::memcmp(&dm, &o.dm, sizeof dm) == 0 && std::memcmp(&pd, &o.pd, sizeof pd) == 0;
  }
};

// Builds n copies of one UTF-16 character; 31 of them plus a NUL take 64 bytes, while 32 plus a
// NUL take 66, so Chars(31) and Chars(32) sit on either side of the 64-byte field used by item
// 258.
std::u16string Chars(std::size_t n) { return std::u16string(n, u'k'); }

// Each row names an item, which records are present, the stated type and size and the value, and
// gives the status SetItemValue must return; any non-OK call must leave both records byte for byte
// unchanged.
TEST(ItemAccessor, EverySetStatusComesFromARealCallAndLeavesTheRecordsAlone) {
  const std::u16string fits = Chars(31), tooLong = Chars(32);
  const struct {
    const char* what;
    ITEMID id;
    bool withDevmode, withPrinterData;
    WORD type;
    LONG size;
    ITEMVALUE value;
    bool nullSlot;
    WORD status;
  } cases[] = {
      {"printer item, printer data only", 1082, false, true, ITEMTYPE_U32, 4, ItemDword(7), false, ITEM_OK},
      {"printer item without printer data", 1082, true, false, ITEMTYPE_U32, 4, ItemDword(7), false, ITEM_NORECORD},
      {"devmode item without devmode", 263, false, true, ITEMTYPE_U16, 2, ItemWord(3), false, ITEM_NORECORD},
      {"null value slot", 263, true, true, ITEMTYPE_U16, 2, {}, true, ITEM_NORECORD},
      {"size 0", 263, true, true, ITEMTYPE_U16, 0, ItemWord(3), false, ITEM_NORECORD},
      {"negative size", 263, true, true, ITEMTYPE_U16, -1, ItemWord(3), false, ITEM_NORECORD},
      {"identifier 0", 0, true, true, ITEMTYPE_U16, 2, ItemWord(3), false, ITEM_UNKNOWN},
      {"identifier 26", 26, true, true, ITEMTYPE_U16, 2, ItemWord(3), false, ITEM_UNKNOWN},
      {"identifier 272", 272, true, true, ITEMTYPE_U16, 2, ItemWord(3), false, ITEM_UNKNOWN},
      {"identifier 1120", 1120, true, true, ITEMTYPE_U16, 2, ItemWord(3), false, ITEM_UNKNOWN},
      {"gap without devmode selects devmode", 272, false, true, ITEMTYPE_U16, 2, ItemWord(3), false, ITEM_NORECORD},
      {"u16 item stated as i16", 263, true, true, ITEMTYPE_I16, 2, ItemWord(3), false, ITEM_BADTYPE},
      {"u16 item with size 4", 263, true, true, ITEMTYPE_U16, 4, ItemWord(3), false, ITEM_BADSIZE},
      {"balance item with size 2", 300, true, true, ITEMTYPE_U32, 2, ItemDword(0x400), false, ITEM_BADSIZE},
      {"31 characters in 64 bytes", 258, true, true, ITEMTYPE_WTEXT, 64, ItemText(fits.c_str()), false, ITEM_OK},
      {"32 characters in 64 bytes", 258, true, true, ITEMTYPE_WTEXT, 66, ItemText(tooLong.c_str()), false, ITEM_TOOLONG},
      {"32 characters stated small", 258, true, true, ITEMTYPE_WTEXT, 2, ItemText(tooLong.c_str()), false, ITEM_TOOLONG},
      {"stated size above the field", 258, true, true, ITEMTYPE_WTEXT, 66, ItemText(u"a"), false, ITEM_TOOLONG},
      {"null text pointer", 258, true, true, ITEMTYPE_WTEXT, 2, ItemText(nullptr), false, ITEM_NORECORD},
      {"bit item ignores the stated size", 449, true, true, ITEMTYPE_BOOL, 1, ItemDword(1), false, ITEM_OK},
      {"item 14 ignores the stated size", 14, true, true, ITEMTYPE_U32, 2, ItemDword(0x00040258), false, ITEM_OK},
  };
  // Fresh records for each row keep a write from one case from hiding a change made by the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = std::make_unique<ZeroRecords>();
    auto before = std::make_unique<ZeroRecords>(*r);
    // Item 1082 reads the printer data and item 263 the devmode, so passing nullptr here is how a
    // row lacks a record; identifier 272 without a devmode gives ITEM_NORECORD, not ITEM_UNKNOWN,
    // so the missing record is reported before the unknown identifier.
    WORD status = SetItemValue(c.id, c.withDevmode ? &r->dm : nullptr,
                               c.withPrinterData ? &r->pd : nullptr, c.type, c.size,
                               c.nullSlot ? nullptr : &c.value);
    EXPECT_EQ(status, c.status);
    // Only failed calls are compared; successful rows are expected to write into the records.
    if (status != ITEM_OK) {
      EXPECT_TRUE(r->Same(*before)) << "a failed set changed the record";
    }
  }
}

TEST(ItemAccessor, GetStatuses) {
  auto r = std::make_unique<ZeroRecords>();
  // Item 1082 reads this printer-data field, so the 21000 set here comes back in v.dw.
  r->pd.adwCustomWidthFine[0] = 21000;
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  EXPECT_EQ(GetItemValue(1082, nullptr, &r->pd, &type, &size, &v), ITEM_OK);
  EXPECT_EQ(v.dw, 21000u);
  EXPECT_EQ(GetItemValue(1082, &r->dm, nullptr, &type, &size, &v), ITEM_NORECORD);
  // A null type, size or value pointer each yields ITEM_NORECORD, the same status as a missing
  // record.
  EXPECT_EQ(GetItemValue(263, &r->dm, &r->pd, nullptr, &size, &v), ITEM_NORECORD);
  EXPECT_EQ(GetItemValue(263, &r->dm, &r->pd, &type, nullptr, &v), ITEM_NORECORD);
  EXPECT_EQ(GetItemValue(263, &r->dm, &r->pd, &type, &size, nullptr), ITEM_NORECORD);
  // Identifier 26 is unknown, yet without a devmode it still reports ITEM_NORECORD, since
  // SelectItemRecord picks the devmode for it.
  EXPECT_EQ(GetItemValue(26, nullptr, &r->pd, &type, &size, &v), ITEM_NORECORD);
  EXPECT_EQ(GetItemValue(26, &r->dm, nullptr, &type, &size, &v), ITEM_UNKNOWN);
  EXPECT_TRUE(SelectItemRecord(1082, nullptr, &r->pd));
  EXPECT_FALSE(SelectItemRecord(1082, &r->dm, nullptr));
  EXPECT_TRUE(SelectItemRecord(26, &r->dm, nullptr));
}

TEST(ItemAccessor, SpecialItems) {
  auto r = std::make_unique<ZeroRecords>();
  WORD type;
  LONG size;
  ITEMVALUE v{};

  // 0x00040258 packs quality 4 in the high word and 0x258 = 600 in the low word, which land in
  // dmPrintQuality and dmYResolution.
  ITEMVALUE quality = ItemDword(0x00040258);
  ASSERT_EQ(SetItemValue(14, &r->dm, nullptr, ITEMTYPE_U32, 4, &quality), ITEM_OK);
  EXPECT_EQ(r->dm.dm.dmPrintQuality, 4);
  EXPECT_EQ(r->dm.dm.dmYResolution, 600);
  ASSERT_EQ(GetItemValue(14, &r->dm, nullptr, &type, &size, &v), ITEM_OK);
  EXPECT_EQ(v.dw, 0x00040258u);
  EXPECT_EQ(size, 4);
  // A negative resolution keeps the quality intact on the way back.
  r->dm.dm.dmYResolution = -2;
  ASSERT_EQ(GetItemValue(14, &r->dm, nullptr, &type, &size, &v), ITEM_OK);
  EXPECT_EQ(v.dw, 0x0004FFFEu);

  // Only a set value of exactly 1 stores 1 in dmCollate; 2, 0 and 0x101 all store 0.
  for (auto [set, stored] : {std::pair{1u, 1}, {2u, 0}, {0u, 0}, {0x101u, 0}}) {
    ITEMVALUE b = ItemDword(set);
    ASSERT_EQ(SetItemValue(18, &r->dm, nullptr, ITEMTYPE_BOOL, 4, &b), ITEM_OK);
    EXPECT_EQ(r->dm.dm.dmCollate, stored) << set;
  }
  // A stored 2 reads back as 0.
  r->dm.dm.dmCollate = 2;
  ASSERT_EQ(GetItemValue(18, &r->dm, nullptr, &type, &size, &v), ITEM_OK);
  EXPECT_EQ(v.dw, 0u);

  // A balance item replaces only its own byte of the shared word.
  r->dm.adwColorBalance[1] = 0x00010204;
  ITEMVALUE level = ItemDword(0xFFFF0400);
  ASSERT_EQ(SetItemValue(300, &r->dm, nullptr, ITEMTYPE_U32, 4, &level), ITEM_OK);
  EXPECT_EQ(r->dm.adwColorBalance[1], 0x00010404u);
  ASSERT_EQ(GetItemValue(300, &r->dm, nullptr, &type, &size, &v), ITEM_OK);
  EXPECT_EQ(v.dw, 0x0400u);
  EXPECT_EQ(IndexOfFlagBit(static_cast<LONG>(v.dw)), 2);

  // Bit items look at the low byte of the value only.
  r->pd.dwOptions = 0x00000010;
  ITEMVALUE on = ItemDword(1), high = ItemDword(0x100);
  ASSERT_EQ(SetItemValue(800, nullptr, &r->pd, ITEMTYPE_BOOL, 4, &on), ITEM_OK);
  EXPECT_EQ(r->pd.dwOptions, 0x80000010u);
  ASSERT_EQ(SetItemValue(801, nullptr, &r->pd, ITEMTYPE_BOOL, 4, &on), ITEM_OK);
  EXPECT_EQ(r->pd.dwOptions, 0xC0000010u);
  ASSERT_EQ(SetItemValue(773, nullptr, &r->pd, ITEMTYPE_BOOL, 4, &high), ITEM_OK);
  EXPECT_EQ(r->pd.dwOptions, 0xC0000000u);

  // Item 357 is ANSI text.
  std::memcpy(r->dm.szDocMonitorClient, "client-7", 9);
  ASSERT_EQ(GetItemValue(357, &r->dm, nullptr, &type, &size, &v), ITEM_OK);
  EXPECT_EQ(std::string(v.pszA), "client-7");
  EXPECT_EQ(size, 9);
  EXPECT_EQ(type, ITEMTYPE_WTEXT);
}

// A single set bit at level 0 to 6 within any of the low three bytes maps to its level, e.g. (1 <<
// 3) << 16 gives 3; every other value, such as 0x80, 3, a bit in the top byte or -1, comes back
// unchanged.
TEST(ItemAccessor, IndexOfFlagBit) {
  for (LONG level = 0; level <= 6; ++level) {
    for (int byte = 0; byte < 3; ++byte) {
      EXPECT_EQ(IndexOfFlagBit((1 << level) << (8 * byte)), level) << level << "," << byte;
    }
  }
  for (LONG other : {0, 3, 0x80, 0x1000000, -1}) EXPECT_EQ(IndexOfFlagBit(other), other);
}

// A text field that arrives without its NUL is never read past the field.
TEST(ItemAccessor, UnterminatedTextIsReadOnlyUpToItsField) {
  auto r = std::make_unique<ZeroRecords>();
  // Filling a record with a non-zero byte leaves no terminator anywhere, so a scan that ignored
  // field sizes would run off the record.
  std::memset(&r->pd, 'x', sizeof r->pd);  // no NUL anywhere: every field is full
  WORD type;
  LONG size;
  ITEMVALUE v{};
  ASSERT_EQ(GetItemValue(1119, nullptr, &r->pd, &type, &size, &v), ITEM_OK);  // the last field
  // The size read for the last field stops at its 66 bytes; item 357 stops at its 49.
  EXPECT_EQ(size, 66);
  std::memset(&r->dm, 'y', sizeof r->dm);
  ASSERT_EQ(GetItemValue(357, &r->dm, nullptr, &type, &size, &v), ITEM_OK);
  EXPECT_EQ(size, 49);

  // The text a caller passes is read no further than the field could hold:
  // an unterminated buffer of exactly that many characters is refused.
  std::vector<WCHAR> unterminated(32, u'z');
  ITEMVALUE text = ItemText(unterminated.data());
  EXPECT_EQ(SetItemValue(258, &r->dm, nullptr, ITEMTYPE_WTEXT, 2, &text), ITEM_TOOLONG);

  // Terminating the records makes every text pointer safe to scan.
  TerminateItemTexts(&r->dm, &r->pd);
  ASSERT_EQ(GetItemValue(1119, nullptr, &r->pd, &type, &size, &v), ITEM_OK);
  EXPECT_EQ(std::u16string(v.psz).size(), 32u);
  EXPECT_EQ(size, 66);
  ASSERT_EQ(GetItemValue(357, &r->dm, nullptr, &type, &size, &v), ITEM_OK);
  EXPECT_EQ(std::strlen(v.pszA), 48u);
  EXPECT_EQ(r->dm.abReserved2033[0], 'y');  // nothing outside the text fields changes
}

// A shorter text clears the rest of its field: no part of an older, longer
// value (a password, a pass code) survives behind the new NUL.
TEST(ItemAccessor, AShorterTextClearsTheRestOfItsField) {
  // Each row gives the item, its field's byte offset inside its record, the field's size and which
  // record holds it.
  const struct {
    ITEMID id;
    WORD offset;
    WORD bytes;
    bool printerData;
  } fields[] = {{1119, 1662, 66, true}, {1096, 1528, 66, true}, {431, 1938, 10, false}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.id);
    auto r = std::make_unique<ZeroRecords>();
    // The secret fills the field exactly: 66 bytes hold 32 characters plus a NUL, 10 bytes hold 4.
    std::u16string secret = Chars(f.bytes / 2 - 1), shorter = u"ab";
    ITEMVALUE v = ItemText(secret.c_str());
    DRVDEVMODE* dm = f.printerData ? nullptr : &r->dm;
    PRINTERDATA* pd = f.printerData ? &r->pd : nullptr;
    ASSERT_EQ(SetItemValue(f.id, dm, pd, ITEMTYPE_WTEXT, f.bytes, &v), ITEM_OK);
    v = ItemText(shorter.c_str());
    // Size 6 covers "ab" and its NUL, so every byte from 4 to the field's end must then be zero.
    ASSERT_EQ(SetItemValue(f.id, dm, pd, ITEMTYPE_WTEXT, 6, &v), ITEM_OK);
    const BYTE* field = (f.printerData ? reinterpret_cast<const BYTE*>(&r->pd)
                                       : reinterpret_cast<const BYTE*>(&r->dm)) + f.offset;
    EXPECT_EQ(field[0], 'a');
    EXPECT_EQ(field[2], 'b');
    for (int i = 4; i < f.bytes; ++i) EXPECT_EQ(field[i], 0) << "byte " << i;
  }
  // The same holds for the ANSI item.
  auto r = std::make_unique<ZeroRecords>();
  ITEMVALUE a{};
  a.pszA = "a-long-client-identifier";
  // 25 bytes cover the 24-character text and its NUL; after "id" with size 3, bytes 3 to 48 of the
  // 49-byte field must be zero.
  ASSERT_EQ(SetItemValue(357, &r->dm, nullptr, ITEMTYPE_WTEXT, 25, &a), ITEM_OK);
  a.pszA = "id";
  ASSERT_EQ(SetItemValue(357, &r->dm, nullptr, ITEMTYPE_WTEXT, 3, &a), ITEM_OK);
  for (int i = 3; i < 49; ++i) EXPECT_EQ(r->dm.szDocMonitorClient[i], 0) << i;
}

TEST(ItemAccessor, CheckedSetAndValueSizes) {
  auto r = std::make_unique<ZeroRecords>();
  ITEMVALUE text = ItemText(u"model");
  // With size -1 a text's size is computed: "model" is 5 characters plus a NUL, 12 bytes; a given
  // size such as 40 is returned as it is, and a null text gives 0.
  EXPECT_EQ(GetValueSize(&text, ITEMTYPE_WTEXT, -1), 12);
  EXPECT_EQ(GetValueSize(&text, ITEMTYPE_WTEXT, 40), 40);
  ITEMVALUE none = ItemText(nullptr);
  EXPECT_EQ(GetValueSize(&none, ITEMTYPE_WTEXT, -1), 0);
  for (auto [type, size] : {std::pair{ITEMTYPE_BOOL, 4}, {ITEMTYPE_I16, 2}, {ITEMTYPE_U16, 2},
                            {ITEMTYPE_I32, 4}, {ITEMTYPE_U32, 4}}) {
    EXPECT_EQ(GetValueSize(&text, type, -1), size) << type;
  }
  // Size -1 lets the checked set compute the size itself; a type mismatch or a null value makes it
  // return false.
  EXPECT_TRUE(SetItemValueChecked(258, &r->dm, nullptr, -1, ITEMTYPE_WTEXT, &text));
  EXPECT_EQ(std::u16string(r->dm.szModelName), u"model");
  ITEMVALUE w = ItemWord(5);
  EXPECT_TRUE(SetItemValueChecked(263, &r->dm, nullptr, -1, ITEMTYPE_U16, &w));
  EXPECT_FALSE(SetItemValueChecked(263, &r->dm, nullptr, -1, ITEMTYPE_I16, &w));
  EXPECT_FALSE(SetItemValueChecked(263, &r->dm, nullptr, -1, ITEMTYPE_U16, nullptr));
  EXPECT_EQ(GetPrivateDevmodeSize(), 1820);

  ITEMVALUE out{};
  WORD type = 0;
  LONG size = 0;
  // The result holds three output pointers; SetProviderResult stores the same text pointer, the
  // type and the computed size 12 through them.
  ITEMRESULT result{&out, &type, &size};
  SetProviderResult(text, ITEMTYPE_WTEXT, -1, &result);
  EXPECT_EQ(out.psz, text.psz);
  EXPECT_EQ(type, ITEMTYPE_WTEXT);
  EXPECT_EQ(size, 12);
}

}  // namespace
