// Mends of the printer record: sizes near 4 GiB, saves and loads
// of several processes at once, savers that die at every step, and the
// alternate password shared by every user of the printer.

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
#include "model/printer_record.h"
#include "printer_fixture.h"
#include "win/wincrypt.h"
#include "win/winspool.h"

namespace {

using printertest::PrinterTest;
using printertest::GetText;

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
  // A value stored in a user's protected form before this change.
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

// The saver that dies: ends its process right after the step-th value it
// stored.
unsigned g_die_at = 0;
void DieAtStep(unsigned step) {
  if (step == g_die_at) _exit(0);
}

// A saver killed after each value it stores (the pending mark, the
// protected password, the size, the three chunks, the check): the next load
// gives the whole old record with its password, the whole new one, or the
// damaged-data path (the model's defaults), never a mix; a later save makes
// it whole again.
TEST_F(PrinterTest, SaverKilledAtEveryStepLeavesNoHalfRecord) {
  MODELDB* model = OpenPrinterModelData(printer_);
  ASSERT_NE(model, nullptr);
  constexpr unsigned kSteps = 8;  // more than a save stores: the last runs whole
  for (unsigned step = 1; step <= kSteps; ++step) {
    SCOPED_TRACE(step);
    PRINTERDATA old_record = Tagged(7);
    ASSERT_TRUE(SavePrinterData(printer_, &old_record));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HANDLE h = OpenSamplePrinter();
      g_die_at = step;
      SetBlobSaveStepHook(DieAtStep);
      PRINTERDATA pd = Tagged(8);
      _exit(SavePrinterData(h, &pd) ? 3 : 4);
    }
    const int code = WaitChild(child);
    ASSERT_TRUE(code == 0 || code == 3) << code;
    PRINTERDATA loaded{};
    ASSERT_TRUE(LoadPrinterData(printer_, &loaded, model));
    const long tag = TagOf(loaded);
    const bool defaults = GetText(&loaded, 1027) == u"Guest";
    EXPECT_TRUE(tag == 7 || tag == 8 || defaults) << "a half record loaded: tag " << tag;
    if (code == 3) {
      EXPECT_EQ(tag, 8) << "a save that ran whole loads whole";
    }
    PRINTERDATA again = Tagged(9);
    ASSERT_TRUE(SavePrinterData(printer_, &again));
    ASSERT_TRUE(LoadPrinterData(printer_, &loaded, model));
    EXPECT_EQ(TagOf(loaded), 9);
  }
  ClosePrinterModelData(model);
}

// A record stored before check values existed (size and chunks only) loads
// as it did; a stored check that the chunks do not match is the damaged path.
TEST_F(PrinterTest, RecordsWithoutACheckStillLoad) {
  PRINTERDATA pd = Tagged(5);
  struct Case {
    const char* what;
    bool with_check;
    bool damage_chunk;
    bool loads;
  } cases[] = {
      {"stored before checks", false, false, true},
      {"whole with its check", true, false, true},
      {"a chunk changed behind its check", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(SavePrinterData(printer_, &pd));
    std::u16string check = u"PrinterDataCheck";
    if (!c.with_check) {
      ASSERT_EQ(DeletePrinterDataW(printer_, check.data()), ERROR_SUCCESS);
    }
    if (c.damage_chunk) {
      std::vector<BYTE> chunk(768, 0);
      ASSERT_EQ(SetValue(printer_, u"PrinterData2", REG_BINARY, chunk.data(), 768), ERROR_SUCCESS);
    }
    PRINTERDATA loaded{};
    EXPECT_EQ(LoadPrinterData(printer_, &loaded, nullptr) != FALSE, c.loads);
    if (c.loads) {
      EXPECT_EQ(TagOf(loaded), 5);
    }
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
    // Stops after the pending mark and waits until the parent lets it go on.
    SetBlobSaveStepHook([](unsigned step) {
      if (step != 2) return;
      char c = 's';
      if (write(s_stopped, &c, 1) != 1 || read(s_go_on, &c, 1) != 1) _exit(5);
    });
    PRINTERDATA pd = Tagged(8);
    _exit(SavePrinterData(h, &pd) ? 0 : 4);
  }
  char c = 0;
  ASSERT_EQ(read(stopped[0], &c, 1), 1) << "the saver never stopped";
  SetPrinterRecordLockWait(0);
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
  SetPrinterRecordLockWait(PRINTER_RECORD_LOCK_WAIT);
  ASSERT_EQ(write(go_on[1], "g", 1), 1);
  EXPECT_EQ(WaitChild(child), 0);
  for (int fd : {stopped[0], stopped[1], go_on[0], go_on[1]}) close(fd);
  PRINTERDATA loaded{};
  ASSERT_TRUE(LoadPrinterData(printer_, &loaded, model));
  EXPECT_EQ(TagOf(loaded), 8);
  ClosePrinterModelData(model);
}

}  // namespace
