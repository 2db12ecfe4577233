// The machine's store of watermarks and the sorted list the page edits:
// the default set written once, records loaded by the names of their values
// and saved whole or not at all (refused writes, killed savers, a full
// disk), damaged and foreign values, a user who may not write the
// machine's keys, and the key a model's name selects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/module.h"
#include "model/drvdevmode.h"
#include "registry/platform_control.h"
#include "testing/state_dir.h"
#include "testing/store_faults.h"
#include "ui_fixture.h"
#include "watermark_fixture.h"
#include "watermarks/stamp_store.h"

namespace wmstore {

using namespace wmtest;

constexpr char16_t kKey[] = u"Software\\PXL Driver\\Store Test\\Stamps";

class WatermarkStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = LoadLibraryW(uitest::Wide(PXLRES_LIBRARY).c_str());
    ASSERT_NE(resources_, nullptr);
    store_ = STAMPSTORE{resources_, kKey};
  }
  void TearDown() override {
    pxl::ResetUserIsAdministrator();
    pxl::ClearFailures();
    FreeLibrary(resources_);
  }
  // The texts of a list in its order, with their numbers.
  static std::vector<std::pair<std::u16string, int>> Entries(const STAMPLIST* list) {
    std::vector<std::pair<std::u16string, int>> out;
    for (int i = 0; StampAt(list, i) != nullptr; ++i)
      out.emplace_back(TextOf(*StampAt(list, i)), static_cast<int>(StampAt(list, i)->number));
    return out;
  }
  static std::vector<int> Numbers(const char16_t* key) {
    std::vector<int> out;
    for (const auto& [n, r] : StoredStamps(key)) out.push_back(n);
    return out;
  }

  pxltest::ScopedStateDir state_;
  HMODULE resources_ = nullptr;
  STAMPSTORE store_;
};

TEST_F(WatermarkStoreTest, TheDefaultSetIsWrittenOnceAndAnExistingStoreLeftAlone) {
  ASSERT_TRUE(WriteDefaultStampsTo(store_));
  const auto stored = StoredStamps(kKey);
  ASSERT_EQ(stored.size(), 20u);
  for (const auto& [n, r] : stored) EXPECT_EQ(static_cast<int>(r.number), n) << "each under its own number";
  StoredValue count;
  ASSERT_TRUE(ReadStored(kKey, u"RegStampNum", &count));
  EXPECT_EQ(count.type, REG_DWORD);
  ASSERT_EQ(count.bytes.size(), 4u);
  EXPECT_EQ(count.bytes[0], 20);
  // The first default as the resource gives it.
  const STAMPRECORD& first = stored[0].second;
  EXPECT_EQ(TextOf(first), u"CONFIDENTIAL");
  EXPECT_EQ(std::u16string(first.face), u"Liberation Sans");
  EXPECT_EQ(V(first.size), 720);
  EXPECT_EQ(V(first.style), STAMP_BOLD);
  EXPECT_EQ(V(first.colour), 0x0000FFu) << "red";
  EXPECT_EQ(V(first.colourChoice), V(first.colour));
  EXPECT_EQ(V(first.customColour), 0xFFFFFFu);
  EXPECT_EQ(V(first.angle), 45);
  EXPECT_EQ(V(first.centred), 1u);
  EXPECT_EQ(V(first.transparent), 1u);
  EXPECT_EQ(V(first.offsetX), 0);

  // A store that exists is not written again.
  STAMPRECORD mine = Stamp(u"Mine");
  mine.number = 2;
  STAMPLIST* own = CreateStampList();
  ASSERT_GE(InsertStampSorted(own, &mine), 0);
  ASSERT_EQ(SaveStampListTo(store_, own), 1);
  FreeStampList(own);
  ASSERT_TRUE(WriteDefaultStampsTo(store_));
  ASSERT_EQ(StoredStamps(kKey).size(), 1u);
  EXPECT_EQ(TextOf(StoredStamps(kKey)[0].second), u"Mine");
  // Nor is one that a user emptied.
  STAMPLIST* none = CreateStampList();
  ASSERT_EQ(SaveStampListTo(store_, none), 0);
  FreeStampList(none);
  ASSERT_TRUE(WriteDefaultStampsTo(store_));
  EXPECT_TRUE(StoredStamps(kKey).empty());
}

TEST_F(WatermarkStoreTest, TheListSortsByTextAndHoldsTwentyAtMost) {
  STAMPLIST* list = CreateStampList();
  ASSERT_NE(list, nullptr);
  int number = 0;
  for (const char16_t* text : {u"b", u"A", u"a", u"A"}) {
    STAMPRECORD r = Stamp(text);
    r.number = static_cast<WORD>(++number);
    EXPECT_GE(InsertStampSorted(list, &r), 0);
  }
  // Byte order of the ANSI texts; the second "A" after the first.
  EXPECT_EQ(Entries(list), (std::vector<std::pair<std::u16string, int>>{{u"A", 2}, {u"A", 4}, {u"a", 3}, {u"b", 1}}));
  EXPECT_EQ(LowestFreeStampNumber(list), 5);
  EXPECT_TRUE(DeleteStampByNumber(list, 3));
  EXPECT_FALSE(DeleteStampByNumber(list, 3));
  EXPECT_EQ(LowestFreeStampNumber(list), 3) << "a deleted number is free again";
  while (StampCount(list) < 20) {
    STAMPRECORD r = Stamp(u"more");
    r.number = static_cast<WORD>(LowestFreeStampNumber(list));
    ASSERT_GE(InsertStampSorted(list, &r), 0);
  }
  EXPECT_EQ(LowestFreeStampNumber(list), -1);
  STAMPRECORD extra = Stamp(u"twenty-first");
  EXPECT_EQ(InsertStampSorted(list, &extra), -1);
  EXPECT_EQ(StampCount(list), 20);
  FreeStampList(list);

  // Two records are the same watermark whatever their numbers and whatever
  // follows their texts' ends.
  STAMPRECORD a = Stamp(u"Same"), b = Stamp(u"Same");
  b.number = 7;
  b.text[10] = u'x';
  EXPECT_EQ(CompareStamps(&a, &b), 0);
  b.angle = 1;
  EXPECT_EQ(CompareStamps(&a, &b), -1);
}

// A record's number comes from its value's name, so a save writes it back
// where it came from: a record that says 3 under RegStamp05 would otherwise
// overwrite RegStamp03, one that says 0 or 250 would make names no store has.
TEST_F(WatermarkStoreTest, RecordsAreNumberedByTheirValuesNames) {
  STAMPRECORD r = Stamp(u"first");
  r.number = 1;
  WriteStoredStamp(kKey, 1, r);
  const struct {
    int value;
    WORD says;
    const char16_t* text;
  } stored[] = {{3, 3, u"third"}, {5, 3, u"fifth"}, {7, 0, u"seventh"}, {9, 250, u"ninth"}};
  for (const auto& s : stored) {
    STAMPRECORD record = Stamp(s.text);
    record.number = s.says;
    WriteStoredStamp(kKey, s.value, record);
  }
  STAMPLIST* list = LoadStampListFrom(store_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Entries(list), (std::vector<std::pair<std::u16string, int>>{
                               {u"fifth", 5}, {u"first", 1}, {u"ninth", 9}, {u"seventh", 7}, {u"third", 3}}));
  EXPECT_EQ(SaveStampListTo(store_, list), 5);
  EXPECT_EQ(Numbers(kKey), (std::vector<int>{1, 3, 5, 7, 9}));
  EXPECT_EQ(TextOf(StoredStamps(kKey)[1].second), u"third") << "nothing overwrote RegStamp03";
  FreeStampList(list);
}

// ---- Saves refused, killed, or on a full disk ---------------------------------

// A list of `count` watermarks "<tag> 1".."<tag> n", numbered 1..n.
STAMPLIST* Tagged(const std::u16string& tag, int count) {
  STAMPLIST* list = CreateStampList();
  for (int n = 1; list != nullptr && n <= count; ++n) {
    STAMPRECORD r = Stamp(tag + u" " + std::u16string(1, static_cast<char16_t>(u'0' + n)));
    r.number = static_cast<WORD>(n);
    InsertStampSorted(list, &r);
  }
  return list;
}
bool SaveTagged(const STAMPSTORE& store, const std::u16string& tag, int count) {
  STAMPLIST* list = Tagged(tag, count);
  const bool saved = SaveStampListTo(store, list) == count;
  FreeStampList(list);
  return saved;
}
// The count the store's key holds, -1 for none.
int StoredCount(const char16_t* key) {
  StoredValue count;
  return ReadStored(key, u"RegStampNum", &count) && count.bytes.size() == 4 ? count.bytes[0] : -1;
}
// What a load gives: the tag of a whole tagged store, "none" for no
// watermark, "mixed" for anything else.
std::u16string LoadedTag(const STAMPSTORE& store) {
  STAMPLIST* list = LoadStampListFrom(store);
  std::u16string tag = StampCount(list) == 0 ? u"none" : u"mixed";
  const std::u16string first = StampCount(list) > 0 ? TextOf(*StampAt(list, 0)) : u"";
  const std::u16string candidate = first.substr(0, first.find(u' '));
  STAMPLIST* whole = Tagged(candidate, StampCount(list));
  bool same = StampCount(list) > 0;
  for (int i = 0; same && StampAt(list, i) != nullptr; ++i)
    same = CompareStamps(StampAt(list, i), StampAt(whole, i)) == 0 && StampAt(list, i)->number == i + 1;
  if (same) tag = candidate;
  FreeStampList(list);
  FreeStampList(whole);
  return tag;
}

// How the old store of 3 watermarks came to be: saved by this version
// (with its check), or written as earlier versions wrote it.
struct OldStore {
  const char* what;
  void (*write)(const STAMPSTORE& store);
};
const OldStore kOldStores[] = {
    {"saved whole", [](const STAMPSTORE& store) { ASSERT_TRUE(SaveTagged(store, u"old", 3)); }},
    {"written before checks",
     [](const STAMPSTORE& store) {
       for (int n = 1; n <= 3; ++n) {
         STAMPRECORD r = Stamp(u"old " + std::u16string(1, static_cast<char16_t>(u'0' + n)));
         r.number = static_cast<WORD>(n);
         WriteStoredStamp(store.key.c_str(), n, r);
       }
       const DWORD count = 3;
       WriteStored(store.key.c_str(), u"RegStampNum", REG_DWORD, &count, sizeof count);
     }},
};

// A save of 5 watermarks over 3 with each of its writes refused in turn:
// the save says so and the old 3 load whole; a later save of 2 goes
// through, with its count.
TEST_F(WatermarkStoreTest, EveryRefusedWriteOfASaveLeavesTheOldStoreWhole) {
  for (const OldStore& old : kOldStores) {
    SCOPED_TRACE(old.what);
    pxltest::RefuseEveryWriteOfASave(
        [&] {
          RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
          old.write(store_);
        },
        [&] { return SaveTagged(store_, u"new", 5); },
        [&](const pxltest::RefusedWrite& refused) {
          EXPECT_TRUE(refused.own) << "a save writes nothing beside its store";
          EXPECT_FALSE(refused.saved);
          EXPECT_EQ(refused.error, static_cast<DWORD>(ERROR_WRITE_FAULT)) << "the save says why";
          EXPECT_EQ(LoadedTag(store_), u"old");
          ASSERT_TRUE(SaveTagged(store_, u"later", 2));
          EXPECT_EQ(LoadedTag(store_), u"later");
          EXPECT_EQ(Numbers(kKey), (std::vector<int>{1, 2})) << "the values no record has any more went";
          EXPECT_EQ(StoredCount(kKey), 2);
        });
  }
}

// A saver killed right after each write of its save: the next load gives
// the old 3 or the new 5, never a mix and never an empty list.
TEST_F(WatermarkStoreTest, SaverKilledAtEveryStepLeavesTheOldOrTheNewStore) {
  for (const OldStore& old : kOldStores) {
    SCOPED_TRACE(old.what);
    const unsigned steps = pxltest::KillASaveAtEveryStep(
        [&] {
          RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
          old.write(store_);
        },
        [&] { return SaveTagged(store_, u"new", 5); },
        [&](unsigned, bool ran_whole) {
          const std::u16string tag = LoadedTag(store_);
          EXPECT_TRUE(tag == u"old" || tag == u"new") << std::string(tag.begin(), tag.end());
          if (ran_whole) {
            EXPECT_EQ(tag, u"new");
          }
          ASSERT_TRUE(SaveTagged(store_, u"later", 2));
          EXPECT_EQ(LoadedTag(store_), u"later");
        });
    EXPECT_GT(steps, 4u);
  }
}

// The first seeding of the default set, killed at every step: the store
// was not there before, so the next sheet seeds it whole, and the print
// host still takes the defaults meanwhile; never a part of the set.
TEST_F(WatermarkStoreTest, ASeedingKilledAtEveryStepIsSeededWholeNextTime) {
  const unsigned steps = pxltest::KillASaveAtEveryStep(
      [&] { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey); }, [&] { return WriteDefaultStampsTo(store_) != FALSE; },
      [&](unsigned, bool ran_whole) {
        STAMPLIST* seen = LoadStampListFrom(store_);
        ASSERT_NE(seen, nullptr);
        const int count = StampCount(seen);
        FreeStampList(seen);
        EXPECT_TRUE(count == 0 || count == 20) << count << " watermarks of the default set";
        EXPECT_EQ(StampStoreExists(store_), count == 20);
        if (ran_whole) {
          EXPECT_EQ(count, 20);
        }
        ASSERT_TRUE(WriteDefaultStampsTo(store_));
        STAMPLIST* after = LoadStampListFrom(store_);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(StampCount(after), 20) << "the next sheet seeds the whole set";
        FreeStampList(after);
      });
  EXPECT_GT(steps, 20u);
}

// A full disk (a small file system of its own as the state folder): the
// save fails with the full disk's error and the old store loads whole,
// also in another process; with room again the save goes through.
TEST_F(WatermarkStoreTest, ASaveOnAFullDiskFailsClearlyAndTheOldStoreStays) {
  EXPECT_EQ(pxltest::SaveOnAFullDisk([&] { return SaveTagged(store_, u"old", 3); },
                                     [&] { return SaveTagged(store_, u"new", 5); },
                                     [&] { return LoadedTag(store_) == u"old"; },
                                     [&] { return LoadedTag(store_) == u"new"; }),
            "");
}

// A store whose first value (or any other) is not a record: every user's
// load skips it and reads the rest, an administrator's too; the load
// writes nothing, and the defaults are not written over the store.
TEST_F(WatermarkStoreTest, DamagedValuesAreSkippedByEveryUser) {
  const std::vector<BYTE> short_value(300, 1), long_value(400, 1);
  const DWORD number = 7;
  for (const bool administrator : {true, false}) {
    SCOPED_TRACE(administrator ? "an administrator" : "a user");
    pxl::ResetUserIsAdministrator();
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kKey);
    WriteStored(kKey, StampValueName(1), REG_BINARY, short_value.data(), 300);
    STAMPRECORD kept = Stamp(u"kept");
    WriteStoredStamp(kKey, 2, kept);
    WriteStored(kKey, StampValueName(3), REG_BINARY, long_value.data(), 400);
    WriteStored(kKey, StampValueName(4), REG_DWORD, &number, sizeof number);
    pxl::SetUserIsAdministrator(administrator);
    EXPECT_TRUE(WriteDefaultStampsTo(store_)) << "the store exists";
    STAMPLIST* list = LoadStampListFrom(store_);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(StampCount(list), 1);
    EXPECT_EQ(TextOf(*StampAt(list, 0)), u"kept");
    EXPECT_EQ(StampAt(list, 0)->number, 2);
    FreeStampList(list);
    StoredValue first;
    ASSERT_TRUE(ReadStored(kKey, StampValueName(1), &first));
    EXPECT_EQ(first.bytes.size(), 300u) << "nothing was written";
  }
}

// A record of the registry, or a job's settings, may fill its text and face
// without their NUL: each is cut to its field and ends within it.
TEST_F(WatermarkStoreTest, TextsWithoutTheirEndAreCutToTheirFields) {
  STAMPRECORD full{};
  std::fill(std::begin(full.text), std::end(full.text), u'T');
  std::fill(std::begin(full.face), std::end(full.face), u'F');
  full.size = 480;
  WriteStoredStamp(kKey, 1, full);
  STAMPLIST* list = LoadStampListFrom(store_);
  ASSERT_EQ(StampCount(list), 1);
  const STAMPRECORD* loaded = StampAt(list, 0);
  EXPECT_EQ(TextOf(*loaded), std::u16string(64, u'T'));
  EXPECT_EQ(std::u16string(loaded->face), std::u16string(63, u'F'));
  FreeStampList(list);

  DRVDEVMODE dm{};
  const ITEMDEF* text = LookupItem(358);
  const ITEMDEF* face = LookupItem(360);
  ASSERT_TRUE(text != nullptr && face != nullptr);
  auto* bytes = reinterpret_cast<BYTE*>(&dm);
  for (int i = 0; i < text->fieldBytes; i += 2) bytes[text->offset + i] = 'T';
  for (int i = 0; i < face->fieldBytes; i += 2) bytes[face->offset + i] = 'F';
  STAMPRECORD job{};
  ASSERT_TRUE(ReadStampItems(StampColumn::Active, &dm, nullptr, &job));
  EXPECT_EQ(TextOf(job), std::u16string(64, u'T'));
  EXPECT_EQ(std::u16string(job.face), std::u16string(63, u'F'));
}

// A default watermark's resource is read no further than it goes.
TEST_F(WatermarkStoreTest, ADefaultResourceIsReadWithinItsSize) {
  std::vector<BYTE> data(24, 0);
  data[0] = 5;
  data[12] = 0xE0, data[13] = 0x01;  // 480: 48 points
  // The face and its NUL, the padding byte, the text and its NUL.
  const std::string tail = std::string("Liberation Sans") + '\0' + '\0' + "PROOF" + '\0';
  data.insert(data.end(), tail.begin(), tail.end());
  STAMPRECORD r{};
  ASSERT_TRUE(DecodeDefaultStamp(data.data(), static_cast<DWORD>(data.size()), &r));
  EXPECT_EQ(TextOf(r), u"PROOF");
  EXPECT_EQ(V(r.size), 480);
  EXPECT_EQ(V(r.number), 5);
  // Cut before the text's end, inside the face, or inside the words.
  for (const size_t size : {data.size() - 1, size_t(30), size_t(24), size_t(10)})
    EXPECT_FALSE(DecodeDefaultStamp(data.data(), static_cast<DWORD>(size), &r)) << size;
}

TEST_F(WatermarkStoreTest, AUserWithoutWriteAccessChangesNothing) {
  pxl::SetUserIsAdministrator(false);
  EXPECT_FALSE(WriteDefaultStampsTo(store_));
  EXPECT_FALSE(StoreExists(kKey));
  STAMPLIST* list = LoadStampListFrom(store_);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(StampCount(list), 0) << "no store: an empty list";
  STAMPRECORD r = Stamp(u"mine");
  r.number = 1;
  ASSERT_GE(InsertStampSorted(list, &r), 0);
  EXPECT_EQ(SaveStampListTo(store_, list), -1);
  EXPECT_FALSE(WriteStampCount(store_, 1));
  EXPECT_FALSE(StoreExists(kKey));
  FreeStampList(list);
}

// The model's name chooses the key below the base path, and a name that
// would reach another key is refused.
TEST_F(WatermarkStoreTest, AModelNameNamesItsOwnKeyOnly) {
  const struct {
    const char16_t* name;
    bool taken;
  } cases[] = {{u"Korvane ChromaPage C4520", true}, {u"Other\\Printer", false}, {u"..\\..\\Run", false},
               {u"Line\nbreak", false},             {u"", false}};
  for (const auto& c : cases) {
    std::u16string key;
    EXPECT_EQ(StampStorePath(u"Software\\PXL Driver", c.name, &key), c.taken) << std::string(c.name, c.name + 4);
    if (c.taken) {
      EXPECT_EQ(key, std::u16string(u"Software\\PXL Driver\\") + c.name + u"\\Stamps");
    }
  }
}

}  // namespace wmstore
