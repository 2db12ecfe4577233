// Mends of the printer record and the font substitution table: sizes near
// 4 GiB, saves and loads of several processes at once, saves whose every
// write is refused in turn, savers that die at every step, a full disk,
// records of earlier versions, and the alternate password shared by every
// user of the printer.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "crypt/user_key.h"
#include "kernel/debug_output.h"
#include "kernel/last_error.h"
#include "kernel/named_mutex.h"
#include "model/items.h"
#include "model/model_query.h"
#include "model/font_substitution.h"
#include "model/printer_record.h"
#include "model/settings_store.h"
#include "modeldb_fixture.h"
#include "printer_fixture.h"
#include "testing/store_faults.h"
#include "win/wincrypt.h"
#include "win/winspool.h"

namespace {

using printertest::PrinterTest;
using printertest::GetText;
using modeltest::Wide;

void SetText(PRINTERDATA* pd, ITEMID id, const std::u16string& text) {
  ITEMVALUE v = ItemText(text.c_str());
  ASSERT_TRUE(SetItemValueChecked(id, nullptr, pd, -1, ITEMTYPE_WTEXT, &v)) << id;
}

DWORD SetValue(HANDLE h, const char16_t* name, DWORD type, const void* data, DWORD size) {
  std::u16string n = name;
  static BYTE nothing = 0;
  return SetPrinterDataW(h, n.data(), type, size ? static_cast<BYTE*>(const_cast<void*>(data)) : &nothing,
                         size);
}

HANDLE OpenSamplePrinter() {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  return OpenPrinterW(const_cast<LPWSTR>(printertest::kPrinter), &h, &defaults) ? h : nullptr;
}

// A stored size is refused on both sides when it passes the largest blob,
// however close to 4 GiB it is; nothing is allocated for it.
TEST_F(PrinterTest, BlobSizesPastTheLargestAreRefusedOnBothSides) {
  struct Case {
    DWORD size;
    bool allowed;
  } cases[] = {
      {BLOB_MAX_BYTES, true},     {BLOB_MAX_BYTES + 1, false}, {0xFFFFFD00u, false},
      {0xFFFFFD01u, false},       {0xFFFFFE00u, false},        {0xFFFFFFFFu, false},
  };
  const std::vector<BYTE> chunk(768, 0x42);
  for (int blob : {BLOB_FONTSUBTABLE, BLOB_PRINTERDATA}) {
    const char16_t* size_name = blob == BLOB_FONTSUBTABLE ? u"FontSubTableSize" : u"PrinterDataSize";
    const char16_t* prefix = blob == BLOB_FONTSUBTABLE ? u"FontSubTable" : u"PrinterData";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(blob) + " " + std::to_string(c.size));
      // The read side: a stored size value with every chunk it would need
      // present (only up to 99 are).
      DWORD stated = c.size;
      ASSERT_EQ(SetValue(printer_, size_name, REG_DWORD, &stated, 4), ERROR_SUCCESS);
      for (int n = 1; n <= 99; ++n) {
        std::u16string name = prefix;
        for (char ch : std::to_string(n)) name.push_back(static_cast<char16_t>(ch));
        ASSERT_EQ(SetValue(printer_, name.c_str(), REG_BINARY, chunk.data(), 768), ERROR_SUCCESS);
      }
      std::u16string check = std::u16string(prefix) + u"Check";
      std::u16string n = check;
      DeletePrinterDataW(printer_, n.data());
      DWORD size = 12345;
      BYTE* read = reinterpret_cast<BYTE*>(1);
      BOOL ok = ReadPrinterDataBlob(printer_, &size, blob, 0, &read, 0);
      EXPECT_EQ(ok != FALSE, c.allowed);
      if (ok) {
        EXPECT_EQ(size, c.size);
        FreePrinterDataBlob(read);
      } else {
        EXPECT_EQ(read, nullptr);
        EXPECT_EQ(size, 0u);
      }
      // The write side, with a buffer as large as what is allowed: a size
      // past it is refused before a byte is read.
      std::vector<BYTE> data(BLOB_MAX_BYTES, 0x17);
      EXPECT_EQ(WritePrinterDataBlob(printer_, data.data(), c.size, blob, 0) != FALSE, c.allowed);
    }
  }
}

// The alternate password is protected for the machine: a load by another
// user of the machine gets it back, and that user's save keeps it. One
// protected by a user, as stored before, still loads for that user.
TEST_F(PrinterTest, AlternatePasswordSurvivesAnotherUsersSave) {
  PRINTERDATA pd{};
  pd.wSize = PRINTERDATA_SIZE;
  pd.wVersion = PRINTERDATA_VERSION;
  SetText(&pd, 1096, u"Shared#Alt");
  ASSERT_TRUE(SavePrinterData(printer_, &pd));
  struct Step {
    const char* what;
    bool other_user;  // the user key is another's from here on
    bool save;
  } steps[] = {{"another user loads", true, false}, {"and saves", false, true}, {"a third user loads", true, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.other_user) ::unlink(pxl::crypt::UserKeyPath().c_str());
    PRINTERDATA loaded{};
    ASSERT_TRUE(LoadPrinterData(printer_, &loaded, nullptr));
    EXPECT_EQ(GetText(&loaded, 1096), u"Shared#Alt");
    if (s.save) {
      ASSERT_TRUE(SavePrinterData(printer_, &loaded));
    }
  }
  // A value stored in a user's protected form by an earlier version, in a
  // store it left without a check.
  std::u16string check = u"PrinterDataCheck";
  ASSERT_EQ(DeletePrinterDataW(printer_, check.data()), ERROR_SUCCESS);
  std::u16string old = u"Old#Alt";
  DATA_BLOB in{static_cast<DWORD>(old.size() * 2), reinterpret_cast<BYTE*>(old.data())};
  DATA_BLOB sealed{};
  ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &sealed));
  ASSERT_EQ(SetValue(printer_, PRINTERDATA_ALTPASSWORD_VALUE, REG_BINARY, sealed.pbData, sealed.cbData),
            ERROR_SUCCESS);
  LocalFree(sealed.pbData);
  PRINTERDATA loaded{};
  ASSERT_TRUE(LoadPrinterData(printer_, &loaded, nullptr));
  EXPECT_EQ(GetText(&loaded, 1096), u"Old#Alt");
}

// ---- Saves of several processes, and savers that die -----------------------

// A record whose every chunk carries the same tag: the user name (chunk 1),
// custom width 1 and the first custom name (chunk 2) and the reserved word
// (chunk 3), and so does its alternate password (stored in a value of its
// own). A load that mixes saves shows different tags.
PRINTERDATA Tagged(unsigned tag) {
  PRINTERDATA pd{};
  pd.wSize = PRINTERDATA_SIZE;
  pd.wVersion = PRINTERDATA_VERSION;
  std::u16string text = u"saver-";
  for (char ch : std::to_string(tag)) text.push_back(static_cast<char16_t>(ch));
  SetText(&pd, 1027, text);
  SetText(&pd, 1043, text);
  SetText(&pd, 1096, u"pw-" + text);
  pd.awCustomWidth[0] = static_cast<WORD>(tag);
  std::memcpy(reinterpret_cast<BYTE*>(&pd) + 1728, &tag, 4);
  return pd;
}

// The tag of a loaded record, or -1 when its parts carry different tags.
long TagOf(const PRINTERDATA& pd) {
  unsigned tag = 0;
  std::memcpy(&tag, reinterpret_cast<const BYTE*>(&pd) + 1728, 4);
  PRINTERDATA expected = Tagged(tag);
  for (ITEMID id : {ITEMID{1027}, ITEMID{1043}, ITEMID{1096}}) {
    if (GetText(&pd, id) != GetText(&expected, id)) return -1;
  }
  return pd.awCustomWidth[0] == static_cast<WORD>(tag) ? static_cast<long>(tag) : -1;
}

int WaitChild(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST_F(PrinterTest, ConcurrentSavesNeverLoadMixed) {
  PRINTERDATA first = Tagged(1);
  ASSERT_TRUE(SavePrinterData(printer_, &first));
  constexpr int kSavers = 3;
  constexpr int kSaves = 40;
  constexpr int kLoads = 120;
  std::vector<pid_t> children;
  for (int s = 0; s < kSavers; ++s) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HANDLE h = OpenSamplePrinter();
      if (h == nullptr) _exit(10);
      for (int i = 0; i < kSaves; ++i) {
        PRINTERDATA pd = Tagged(1000u * (s + 1) + i);
        if (!SavePrinterData(h, &pd)) _exit(11);
      }
      ClosePrinter(h);
      _exit(0);
    }
    children.push_back(child);
  }
  pid_t loader = fork();
  ASSERT_GE(loader, 0);
  if (loader == 0) {
    HANDLE h = OpenSamplePrinter();
    if (h == nullptr) _exit(10);
    int mixed = 0;
    for (int i = 0; i < kLoads; ++i) {
      PRINTERDATA pd{};
      if (!LoadPrinterData(h, &pd, nullptr)) _exit(12);
      if (TagOf(pd) < 0) ++mixed;
    }
    ClosePrinter(h);
    _exit(mixed == 0 ? 0 : 20);
  }
  for (pid_t child : children) EXPECT_EQ(WaitChild(child), 0) << "a saver failed";
  EXPECT_EQ(WaitChild(loader), 0) << "a load gave a record mixed from two saves";
  PRINTERDATA last{};
  ASSERT_TRUE(LoadPrinterData(printer_, &last, nullptr));
  EXPECT_GE(TagOf(last), 1000) << "the record left is one whole save";
}

// ---- The printer's two stores, saved whole or not at all ---------------------

// A fresh printer of its own for each case, so that every save starts from
// the same stored state.
HANDLE FreshPrinter(const std::u16string& name) {
  printertest::AddSamplePrinter(name.c_str());
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  return OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &h, &defaults) ? h : nullptr;
}

// A font substitution table whose content says its tag: 3 pairs for an old
// store, 5 for a new one, long enough to take two chunks.
std::u16string TaggedTable(unsigned tag, int pairs) {
  std::u16string table;
  for (int i = 0; i < pairs; ++i) {
    std::u16string face = u"Face " + std::u16string(60, u'x');
    for (char ch : std::to_string(tag * 10 + static_cast<unsigned>(i))) face.push_back(static_cast<char16_t>(ch));
    table += face + u'\0' + u"Device Font" + u'\0';
  }
  return table + u'\0';
}

constexpr long kDefaults = -2;  // the damaged-data path: what the model gives
constexpr long kMixed = -1;

// A store of the printer as a test meets it: a save of the content with a
// tag, and the tag of what a load gives.
struct PrinterStore {
  const char* what;
  const char16_t* check;  // the store's check value
  bool (*save)(HANDLE printer, unsigned tag);
  long (*load)(HANDLE printer);
};
const PrinterStore kPrinterStores[] = {
    {"the printer record", u"PrinterDataCheck",
     [](HANDLE h, unsigned tag) {
       PRINTERDATA pd = Tagged(tag);
       return SavePrinterData(h, &pd) != FALSE;
     },
     [](HANDLE h) {
       MODELDB* model = OpenPrinterModelData(h);
       PRINTERDATA pd{};
       const BOOL ok = LoadPrinterData(h, &pd, model);
       ClosePrinterModelData(model);
       if (!ok) return kMixed;
       return GetText(&pd, 1027) == u"Guest" ? kDefaults : TagOf(pd);
     }},
    {"the font substitution table", u"FontSubTableCheck",
     [](HANDLE h, unsigned tag) {
       const std::u16string table = TaggedTable(tag, tag == 7 ? 3 : 5);
       return SaveFontSubstitutionTable(h, 0, table.c_str()) != FALSE;
     },
     [](HANDLE h) {
       FONTSUBTABLE* table = LoadFontSubstitutionTable(h);
       const std::u16string bytes = table != nullptr ? std::u16string(table, FontSubstitutionTableSize(table) / 2) : u"";
       FreeFontSubstitutionTable(table);
       for (unsigned tag : {7u, 8u, 9u})
         if (bytes == TaggedTable(tag, tag == 7 ? 3 : 5)) return static_cast<long>(tag);
       return bytes.find(u"Face ") == std::u16string::npos ? kDefaults : kMixed;
     }},
};

// The old store a save goes over: saved whole by this version, or without
// a check as the versions before checks left it.
HANDLE OldStore(const PrinterStore& store, const std::u16string& printer, bool checked) {
  HANDLE h = FreshPrinter(printer);
  EXPECT_TRUE(store.save(h, 7));
  std::u16string check = store.check;
  if (!checked) {
    EXPECT_EQ(DeletePrinterDataW(h, check.data()), static_cast<DWORD>(ERROR_SUCCESS));
  }
  EXPECT_EQ(store.load(h), 7);
  return h;
}

// Every write of a save of a new store over an old one refused in turn by
// the stand-ins: a save whose own write is refused says so and the old
// store loads whole; a refused side value (the user-mode marker, the
// current user's identity values, which come first) does not stop the
// save, and the new store loads whole. A later save makes it new.
TEST_F(PrinterTest, EveryRefusedWriteOfASaveLeavesTheOldStoreWhole) {
  for (const PrinterStore& store : kPrinterStores)
    for (const bool checked : {true, false}) {
      SCOPED_TRACE(std::string(store.what) + (checked ? ", saved whole" : ", saved before checks"));
      const std::u16string printer = Wide(store.what) + (checked ? u" whole" : u" unchecked");
      HANDLE h = nullptr;
      unsigned printers = 0;
      pxltest::RefuseEveryWriteOfASave(
          [&] {
            if (h != nullptr) ClosePrinter(h);
            h = OldStore(store, printer + u" refused " + Wide(std::to_string(++printers)), checked);
          },
          [&] { return store.save(h, 8); },
          [&](const pxltest::RefusedWrite& refused) {
            EXPECT_EQ(refused.saved, !refused.own);
            if (refused.own) {
              EXPECT_EQ(refused.error, static_cast<DWORD>(ERROR_WRITE_FAULT)) << "the save says why";
            }
            EXPECT_EQ(store.load(h), refused.own ? 7 : 8);
            ASSERT_TRUE(store.save(h, 9));
            EXPECT_EQ(store.load(h), 9);
          });
      ClosePrinter(h);
    }
}

// A saver killed right after each write of its save: the next load gives
// the whole old store or the whole new one, never a mix and never the
// model's defaults; a save that ran to its end loads new; a later save
// makes it new again.
TEST_F(PrinterTest, SaverKilledAtEveryStepLeavesTheOldOrTheNewStore) {
  for (const PrinterStore& store : kPrinterStores)
    for (const bool checked : {true, false}) {
      SCOPED_TRACE(std::string(store.what) + (checked ? ", saved whole" : ", saved before checks"));
      const std::u16string printer = Wide(store.what) + (checked ? u" whole" : u" unchecked");
      std::u16string name;
      HANDLE h = nullptr;
      unsigned printers = 0;
      const unsigned steps = pxltest::KillASaveAtEveryStep(
          [&] {
            if (h != nullptr) ClosePrinter(h);
            name = printer + u" killed " + Wide(std::to_string(++printers));
            h = OldStore(store, name, checked);
          },
          [&] {
            HANDLE child = nullptr;
            PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
            return OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &child, &defaults) && store.save(child, 8);
          },
          [&](unsigned, bool ran_whole) {
            const long tag = store.load(h);
            EXPECT_TRUE(tag == 7 || tag == 8) << "loaded " << tag;
            if (ran_whole) {
              EXPECT_EQ(tag, 8) << "a save that ran whole loads whole";
            }
            ASSERT_TRUE(store.save(h, 9));
            EXPECT_EQ(store.load(h), 9);
          });
      ClosePrinter(h);
      EXPECT_GT(steps, 4u) << "killed after the backup, the pending mark, the values and the commit";
    }
}

// A full disk (a small file system of its own as the state folder): the
// save fails with the error of the full disk and the old store loads whole,
// also in a process of its own; once there is room, the save goes through.
TEST(PrinterStoresOnAFullDisk, ASaveFailsClearlyAndTheOldStoreStays) {
  for (const PrinterStore& store : kPrinterStores) {
    SCOPED_TRACE(store.what);
    HANDLE h = nullptr;
    EXPECT_EQ(pxltest::SaveOnAFullDisk(
                  [&] {
                    h = FreshPrinter(printertest::kPrinter);
                    return h != nullptr && store.save(h, 7);
                  },
                  [&] { return store.save(h, 8); }, [&] { return store.load(h) == 7; },
                  [&] { return store.load(h) == 8; }),
              "");
  }
}

// A record stored before check values existed (size and chunks only), or
// with the check of one blob that the earlier version wrote, loads as it
// did; such a check that the chunks do not match is the damaged path. A
// chunk changed behind a store's check loads the generation before it.
TEST_F(PrinterTest, RecordsOfEarlierVersionsStillLoad) {
  const std::u16string check = u"PrinterDataCheck";
  auto stored_record = [&] {
    std::vector<BYTE> blob(1732, 0);
    for (DWORD n = 1, offset = 0; n <= 3; ++n, offset += 768) {
      std::u16string name = u"PrinterData" + Wide(std::to_string(n));
      DWORD type = 0, needed = 0;
      GetPrinterDataW(printer_, name.data(), &type, blob.data() + offset, std::min<DWORD>(768, 1732 - offset), &needed);
    }
    return blob;
  };
  auto legacy_check = [](const std::vector<BYTE>& blob) {
    std::vector<BYTE> value = {'P', 'X', 'C', 'K', 1, 0, 0, 0};
    for (int i = 0; i < 4; ++i) value.push_back(static_cast<BYTE>(blob.size() >> (8 * i)));
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (BYTE b : blob) h = (h ^ b) * 0x100000001b3ull;
    for (int i = 0; i < 8; ++i) value.push_back(static_cast<BYTE>(h >> (8 * i)));
    return value;
  };
  struct Case {
    const char* what;
    int check;  // 0 none, 1 the earlier version's, 2 this version's
    bool damage_chunk;
    long loads;  // the tag, or kMixed when nothing loads
  } cases[] = {
      {"stored before checks", 0, false, 5},
      {"checked by the earlier version", 1, false, 5},
      {"a chunk changed behind the earlier version's check", 1, true, kMixed},
      {"whole with its check", 2, false, 5},
      {"a chunk changed behind its check", 2, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::u16string name : {u"PrinterDataBackupCheck", u"PrinterDataCheck"}) DeletePrinterDataW(printer_, name.data());
    PRINTERDATA before = Tagged(4), pd = Tagged(5);
    ASSERT_TRUE(SavePrinterData(printer_, &before));
    ASSERT_TRUE(SavePrinterData(printer_, &pd));
    if (c.check < 2) {
      // As the earlier version left it: no backup, its own check or none.
      std::u16string backup_check = u"PrinterDataBackupCheck";
      ASSERT_EQ(DeletePrinterDataW(printer_, backup_check.data()), ERROR_SUCCESS);
      std::u16string name = check;
      ASSERT_EQ(DeletePrinterDataW(printer_, name.data()), ERROR_SUCCESS);
      if (c.check == 1) {
        const std::vector<BYTE> value = legacy_check(stored_record());
        ASSERT_EQ(SetValue(printer_, check.c_str(), REG_BINARY, value.data(), static_cast<DWORD>(value.size())),
                  ERROR_SUCCESS);
      }
    }
    if (c.damage_chunk) {
      std::vector<BYTE> chunk(768, 0);
      ASSERT_EQ(SetValue(printer_, u"PrinterData2", REG_BINARY, chunk.data(), 768), ERROR_SUCCESS);
    }
    PRINTERDATA loaded{};
    const bool ok = LoadPrinterData(printer_, &loaded, nullptr) != FALSE;
    EXPECT_EQ(ok ? TagOf(loaded) : kMixed, c.loads);
  }
}

// A saver stopped (not killed) inside a save holds the printer's record
// lock. Every call that reads or stores the record waits for it once, then
// fails at once: ERROR_BUSY and a message that says the printer's settings
// are being saved by another program; a load gives no defaults in place of
// the record. When the saver goes on, its record loads.
TEST_F(PrinterTest, SaverStoppedInsideASaveFailsOthersAtOnceWithAMessage) {
  MODELDB* model = OpenPrinterModelData(printer_);
  ASSERT_NE(model, nullptr);
  PRINTERDATA old_record = Tagged(7);
  ASSERT_TRUE(SavePrinterData(printer_, &old_record));
  int stopped[2], go_on[2];
  ASSERT_EQ(pipe(stopped), 0);
  ASSERT_EQ(pipe(go_on), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static int s_stopped = stopped[1], s_go_on = go_on[0];
    HANDLE h = OpenSamplePrinter();
    // Stops inside the save and waits until the parent lets it go on.
    SetStoreSaveStepHook([](unsigned step) {
      if (step != 2) return;
      char c = 's';
      if (write(s_stopped, &c, 1) != 1 || read(s_go_on, &c, 1) != 1) _exit(5);
    });
    PRINTERDATA pd = Tagged(8);
    _exit(SavePrinterData(h, &pd) ? 0 : 4);
  }
  char c = 0;
  ASSERT_EQ(read(stopped[0], &c, 1), 1) << "the saver never stopped";
  SetStoreLockWait(0);
  pxl::TakeDebugOutput();
  struct Case {
    const char* what;
    std::function<BOOL()> call;
  } cases[] = {
      {"a load with the model's defaults at hand", [&] {
         PRINTERDATA loaded{};
         return LoadPrinterData(printer_, &loaded, model);
       }},
      {"a read of the record's blob", [&] {
         DWORD size = 0;
         BYTE* blob = nullptr;
         BOOL ok = ReadPrinterDataBlob(printer_, &size, BLOB_PRINTERDATA, 0, &blob, 0);
         FreePrinterDataBlob(blob);
         return ok;
       }},
      {"another save", [&] {
         PRINTERDATA pd = Tagged(9);
         return SavePrinterData(printer_, &pd);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const unsigned long waits = pxl::MutexWaitTimeouts();
    SetLastError(0);
    EXPECT_FALSE(k.call());
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
    EXPECT_EQ(pxl::MutexWaitTimeouts() - waits, 1u) << "one wait for the lock";
    const std::u16string message = pxl::TakeDebugOutput();
    EXPECT_NE(message.find(u"being saved by another program"), std::u16string::npos);
    EXPECT_NE(message.find(printertest::kPrinter), std::u16string::npos) << "names the printer";
  }
  SetStoreLockWait(STORE_LOCK_WAIT);
  ASSERT_EQ(write(go_on[1], "g", 1), 1);
  EXPECT_EQ(WaitChild(child), 0);
  for (int fd : {stopped[0], stopped[1], go_on[0], go_on[1]}) close(fd);
  PRINTERDATA loaded{};
  ASSERT_TRUE(LoadPrinterData(printer_, &loaded, model));
  EXPECT_EQ(TagOf(loaded), 8);
  ClosePrinterModelData(model);
}

}  // namespace
