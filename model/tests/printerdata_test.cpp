// The printer record in the spooler's printer data: chunked blobs at their
// boundaries, the round trip across processes, the passwords that never
// reach the printer data in clear, and the spooler refusals.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "model/items.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "printer_fixture.h"
#include "win/wincrypt.h"
#include "win/winreg.h"

// The USER calls of the library, answered here so that tests can read the
// warnings it shows: while a test records, string n loads as "string n" and
// every box is kept; otherwise no string loads, as without a USER layer.
namespace {
struct Box {
  std::u16string text;
  std::u16string caption;
  UINT type;
};
bool g_recording = false;
std::vector<Box> g_boxes;
}  // namespace

int LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int chars) {
  if (buffer == nullptr || chars <= 0) return 0;
  buffer[0] = u'\0';
  if (!g_recording) return 0;
  std::string text = "string " + std::to_string(id);
  int n = 0;
  for (; n < chars - 1 && n < static_cast<int>(text.size()); ++n) buffer[n] = text[n];
  buffer[n] = u'\0';
  return n;
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  if (g_recording) g_boxes.push_back({text ? text : u"", caption ? caption : u"", type});
  return 1;
}

HWND GetActiveWindow() { return nullptr; }

namespace {

using printertest::PrinterTest;
using printertest::GetText;

std::vector<BYTE> PrinterValue(HANDLE h, const std::u16string& name, DWORD* type = nullptr) {
  std::u16string n = name;
  DWORD t = 0;
  DWORD needed = 0;
  BYTE probe = 0;
  GetPrinterDataW(h, n.data(), &t, &probe, 0, &needed);
  std::vector<BYTE> data(needed);
  if (needed > 0 &&
      GetPrinterDataW(h, n.data(), &t, data.data(), needed, &needed) != ERROR_SUCCESS) {
    data.clear();
  }
  if (type != nullptr) *type = t;
  return data;
}

bool HasPrinterValue(HANDLE h, const std::u16string& name) {
  std::u16string n = name;
  DWORD t = 0;
  DWORD needed = 0;
  BYTE probe = 0;
  DWORD status = GetPrinterDataW(h, n.data(), &t, &probe, 0, &needed);
  return status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
}

std::vector<BYTE> Pattern(DWORD size) {
  std::vector<BYTE> data(size);
  for (DWORD i = 0; i < size; ++i) data[i] = static_cast<BYTE>(i * 7 + i / 256);
  return data;
}

void SetText(PRINTERDATA* pd, ITEMID id, const char16_t* text) {
  ITEMVALUE v = ItemText(text);
  ASSERT_TRUE(SetItemValueChecked(id, nullptr, pd, -1, ITEMTYPE_WTEXT, &v)) << id;
}

// A record holding the three passwords.
PRINTERDATA WithPasswords() {
  PRINTERDATA pd{};
  pd.wSize = PRINTERDATA_SIZE;
  pd.wVersion = PRINTERDATA_VERSION;
  SetText(&pd, 1096, u"Alt#Secret42");
  SetText(&pd, 1118, u"Login#Secret42");
  SetText(&pd, 1119, u"User#Secret42");
  return pd;
}

// The value of the current user's key "Printers\<printer><suffix>", named
// as the key's path; empty when there is none.
std::vector<BYTE> UserValue(const char16_t* suffix, DWORD* type) {
  std::u16string path = u"Printers\\";
  path += printertest::kPrinter;
  path += suffix;
  std::vector<BYTE> data;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return data;
  }
  DWORD bytes = 0;
  if (RegQueryValueExW(key, path.c_str(), nullptr, type, nullptr, &bytes) == ERROR_SUCCESS) {
    data.resize(bytes);
    if (bytes > 0) RegQueryValueExW(key, path.c_str(), nullptr, type, data.data(), &bytes);
  }
  RegCloseKey(key);
  return data;
}

// Every byte the stand-ins stored in the state folder, database and journal
// files alike, holds none of the secrets, as UTF-16 or as bytes.
void ExpectNoSecretStored(const std::string& folder, std::initializer_list<const char*> secrets) {
  std::string stored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    stored.append(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(stored.empty());
  for (const char* secret : secrets) {
    std::string wide;
    for (const char* p = secret; *p != '\0'; ++p) {
      wide.push_back(*p);
      wide.push_back('\0');
    }
    EXPECT_EQ(stored.find(wide), std::string::npos) << secret << " stored as UTF-16";
    EXPECT_EQ(stored.find(secret), std::string::npos) << secret << " stored as bytes";
  }
}

TEST_F(PrinterTest, BlobsAreChunkedAt768BytesBelowOneHundredChunks) {
  struct Case {
    DWORD size;
    bool stored;
    std::vector<DWORD> chunks;  // sizes of chunks 1..k
  } cases[] = {
      {1732, true, {768, 768, 196}},
      {768, true, {768}},
      {769, true, {768, 1}},
      {1, true, {1}},
      {BLOB_MAX_BYTES, true, std::vector<DWORD>(99, 768)},
      {BLOB_MAX_BYTES + 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<BYTE> data = Pattern(c.size);
    ASSERT_EQ(WritePrinterDataBlob(printer_, data.data(), c.size, BLOB_FONTSUBTABLE, 0), c.stored);
    if (!c.stored) continue;
    DWORD type = 0;
    std::vector<BYTE> size_value = PrinterValue(printer_, u"FontSubTableSize", &type);
    ASSERT_EQ(size_value.size(), 4u);
    EXPECT_EQ(type, REG_DWORD);
    DWORD stored_size = 0;
    std::memcpy(&stored_size, size_value.data(), 4);
    EXPECT_EQ(stored_size, c.size);
    for (size_t k = 0; k < c.chunks.size(); ++k) {
      std::u16string name = u"FontSubTable";
      for (char ch : std::to_string(k + 1)) name.push_back(static_cast<char16_t>(ch));
      EXPECT_EQ(PrinterValue(printer_, name).size(), c.chunks[k]) << k + 1;
    }
    DWORD read_size = 0;
    BYTE* read = nullptr;
    ASSERT_TRUE(ReadPrinterDataBlob(printer_, &read_size, BLOB_FONTSUBTABLE, 0, &read, 0));
    ASSERT_EQ(read_size, c.size);
    EXPECT_EQ(std::memcmp(read, data.data(), c.size), 0);
    FreePrinterDataBlob(read);
  }
}

TEST_F(PrinterTest, ReadRefusesBadSizesAndOverlongChunks) {
  struct Case {
    const char* what;
    DWORD stated;
    DWORD first_chunk;
    bool readable;
  } cases[] = {
      {"size zero", 0, 0, false},
      {"more than 99 chunks", BLOB_MAX_BYTES + 1, 768, false},
      {"chunk longer than its share", 700, 768, false},
      {"chunk shorter than its share", 700, 600, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD stated = c.stated;
    std::u16string size_name = u"SysTTFontListSize";
    ASSERT_EQ(SetPrinterDataW(printer_, size_name.data(), REG_DWORD,
                              reinterpret_cast<BYTE*>(&stated), 4),
              ERROR_SUCCESS);
    std::vector<BYTE> chunk(c.first_chunk, 0x5A);
    std::u16string chunk_name = u"SysTTFontList1";
    BYTE none = 0;
    ASSERT_EQ(SetPrinterDataW(printer_, chunk_name.data(), REG_BINARY,
                              chunk.empty() ? &none : chunk.data(), c.first_chunk),
              ERROR_SUCCESS);
    DWORD size = 0;
    BYTE* read = nullptr;
    EXPECT_EQ(ReadPrinterDataBlob(printer_, &size, BLOB_SYSTTFONTLIST, 0, &read, 0), c.readable);
    if (c.readable) {
      ASSERT_EQ(size, c.stated);
      EXPECT_EQ(read[c.first_chunk - 1], 0x5A);
      EXPECT_EQ(read[c.first_chunk], 0) << "the rest of a short chunk's share stays zero";
    } else {
      EXPECT_EQ(read, nullptr);
    }
    FreePrinterDataBlob(read);
  }
}

// The record saved carries no password in clear anywhere the spooler or the
// registry keeps it, and loading gives back what the readers saw before.
TEST_F(PrinterTest, SavedRecordHoldsNoPasswordInClear) {
  PRINTERDATA pd = WithPasswords();
  SetText(&pd, 1027, u"alice");
  ASSERT_TRUE(SavePrinterData(printer_, &pd));
  EXPECT_TRUE(HasPrinterValue(printer_, PRINTERDATA_ALTPASSWORD_VALUE));

  ExpectNoSecretStored(state_.path(), {"Alt#Secret42", "Login#Secret42", "User#Secret42"});

  // The user name went to the current user's key as text without its NUL.
  DWORD type = 0;
  EXPECT_EQ(UserValue(u"\\USERNAME", &type), (std::vector<BYTE>{'a', 0, 'l', 0, 'i', 0, 'c', 0, 'e', 0}));
  EXPECT_EQ(type, REG_SZ);

  PRINTERDATA loaded{};
  ASSERT_TRUE(LoadPrinterData(printer_, &loaded, nullptr));
  EXPECT_EQ(GetText(&loaded, 1027), u"alice");
  EXPECT_EQ(GetText(&loaded, 1096), u"Alt#Secret42");
  EXPECT_EQ(GetText(&loaded, 1118), u"") << "reloaded from the protected user values";
  EXPECT_EQ(GetText(&loaded, 1119), u"");
}

// Saves that stop half-way or store less than the whole record leave no
// password in clear either: the blanked copy is what reaches the spooler.
TEST_F(PrinterTest, NoSaveThatFailsOrFallsShortLeavesAPasswordInClear) {
  PRINTERDATA pd = WithPasswords();
  struct Case {
    const char* what;
    bool refuse;
    pxl::PlatformCall call;
    unsigned skip;  // calls that pass before the refused ones
    DWORD size;     // bytes of the record written
    bool stored;
  } cases[] = {
      {"the identity values refused", true, pxl::PlatformCall::kRegSetValue, 0, sizeof(pd), true},
      // The alternate password, the pending check, the size and chunks 1 and
      // 2 are written; chunk 2 holds the first characters of the alternate
      // password's field.
      {"the third chunk refused", true, pxl::PlatformCall::kSetPrinterData, 5, sizeof(pd), false},
      {"protecting the alternate password refused", true, pxl::PlatformCall::kCryptProtect, 0,
       sizeof(pd), false},
      // Ends inside the user password's field, after the whole password.
      {"an older, shorter record", false, pxl::PlatformCall::kCount, 0, 1700, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.refuse) pxl::FailCall(c.call, ERROR_ACCESS_DENIED, c.skip, 0);
    EXPECT_EQ(WritePrinterDataBlob(printer_, &pd, c.size, BLOB_PRINTERDATA, 0) != FALSE, c.stored);
    pxl::ClearFailures();
    ExpectNoSecretStored(state_.path(), {"Alt#", "Login#Secret42", "User#Secret42"});
  }
}

// The login and user passwords reach the current user's keys in protected
// form, each under its own name, and come back only from the bytes as they
// were stored: a changed byte gives nothing, not a wrong password.
TEST_F(PrinterTest, IdentityPasswordsAreStoredProtectedAndUnchangedOnly) {
  auto unprotect = [](std::vector<BYTE> sealed, std::u16string* text) {
    DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()};
    DATA_BLOB out{0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
      return false;
    }
    text->assign(reinterpret_cast<const char16_t*>(out.pbData), out.cbData / 2);
    LocalFree(out.pbData);
    return true;
  };

  PRINTERDATA pd = WithPasswords();
  ASSERT_TRUE(SavePrinterData(printer_, &pd));
  struct Case {
    const char16_t* suffix;
    const char16_t* password;
  } cases[] = {{u"\\USERPASSWORD", u"User#Secret42"}, {u"\\LOGINPASSWORD", u"Login#Secret42"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.suffix, c.suffix + std::char_traits<char16_t>::length(c.suffix)));
    DWORD type = 0;
    std::vector<BYTE> sealed = UserValue(c.suffix, &type);
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(type, REG_BINARY);
    std::u16string text;
    ASSERT_TRUE(unprotect(sealed, &text));
    EXPECT_EQ(text, c.password);
    for (size_t at : {size_t{0}, sealed.size() / 2, sealed.size() - 1}) {
      std::vector<BYTE> changed = sealed;
      changed[at] ^= 0x20;
      EXPECT_FALSE(unprotect(changed, &text)) << "byte " << at;
    }
  }

  // A changed alternate password value is not put back into the record
  // (in a store as the version before checks left it: one with a check
  // would load the generation before the change).
  std::u16string check = u"PrinterDataCheck";
  ASSERT_EQ(DeletePrinterDataW(printer_, check.data()), ERROR_SUCCESS);
  std::vector<BYTE> sealed = PrinterValue(printer_, PRINTERDATA_ALTPASSWORD_VALUE);
  ASSERT_FALSE(sealed.empty());
  sealed[sealed.size() / 2] ^= 0x20;
  std::u16string name = PRINTERDATA_ALTPASSWORD_VALUE;
  ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_BINARY, sealed.data(),
                            static_cast<DWORD>(sealed.size())),
            ERROR_SUCCESS);
  PRINTERDATA loaded{};
  ASSERT_TRUE(LoadPrinterData(printer_, &loaded, nullptr));
  EXPECT_EQ(GetText(&loaded, 1096), u"");

  // Empty passwords are stored as empty values.
  PRINTERDATA empty{};
  empty.wSize = PRINTERDATA_SIZE;
  ASSERT_TRUE(SavePrinterData(printer_, &empty));
  for (const Case& c : cases) {
    DWORD type = 0;
    EXPECT_TRUE(UserValue(c.suffix, &type).empty());
  }
  EXPECT_TRUE(PrinterValue(printer_, PRINTERDATA_ALTPASSWORD_VALUE).empty());
}

TEST_F(PrinterTest, ShorterStoredRecordLoadsWithZeroTail) {
  std::vector<BYTE> old = Pattern(900);
  ASSERT_TRUE(WritePrinterDataBlob(printer_, old.data(), 900, BLOB_PRINTERDATA, 0));
  PRINTERDATA pd;
  std::memset(&pd, 0xEE, sizeof(pd));
  ASSERT_TRUE(LoadPrinterData(printer_, &pd, nullptr));
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&pd);
  // Numbers come back as stored (text fields get a NUL forced at their end).
  EXPECT_EQ(std::memcmp(bytes, old.data(), 20), 0);
  EXPECT_EQ(std::memcmp(bytes + 880, old.data() + 880, 20), 0);
  for (size_t i = 900; i < sizeof(pd); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

// Spooler refusals reach the callers' error paths (every single write of a
// save refused in turn: printerdata_saves_test.cpp).
TEST_F(PrinterTest, SpoolerRefusalsFailTheCall) {
  struct Case {
    const char* what;
    pxl::PlatformCall call;
  } cases[] = {
      {"every printer-data value", pxl::PlatformCall::kSetPrinterData},
      {"opening the printer", pxl::PlatformCall::kOpenPrinter},
      {"the printer query", pxl::PlatformCall::kGetPrinter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PRINTERDATA pd{};
    pd.wSize = PRINTERDATA_SIZE;
    pd.wVersion = static_cast<WORD>(c.call);  // each save something new to write
    pxl::FailCall(c.call, ERROR_ACCESS_DENIED, 0, 0);
    EXPECT_FALSE(WritePrinterDataBlob(printer_, &pd, sizeof(pd), BLOB_PRINTERDATA, 0));
    pxl::ClearFailures();
  }
  // No stored record and no model: nothing to load.
  PRINTERDATA loaded{};
  EXPECT_FALSE(LoadPrinterData(printer_, &loaded, nullptr));
  pxl::FailCall(pxl::PlatformCall::kGetPrinterData, ERROR_ACCESS_DENIED, 0, 0);
  DWORD size = 0;
  BYTE* read = nullptr;
  EXPECT_FALSE(ReadPrinterDataBlob(printer_, &size, BLOB_PRINTERDATA, 0, &read, 0));
  EXPECT_EQ(read, nullptr);
}

TEST_F(PrinterTest, MissingUserModeMarkerWarnsTwice) {
  EXPECT_EQ(CheckUserModeDriverValue(printer_, nullptr, 0), 0u) << "nothing asked";
  EXPECT_EQ(CheckUserModeDriverValue(printer_, nullptr, USERMODE_CHECK), USERMODE_CHECK);
  std::u16string name = USERMODE_DRIVER_VALUE;
  std::u16string text = u"marker";
  ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_SZ, reinterpret_cast<BYTE*>(text.data()),
                            static_cast<DWORD>(text.size() * 2)),
            ERROR_SUCCESS);
  EXPECT_EQ(CheckUserModeDriverValue(printer_, nullptr, USERMODE_CHECK), 0u);
}

// Both warnings name what the user may do about the missing marker.
TEST_F(PrinterTest, MarkerWarningsSuitTheUsersRights) {
  struct Case {
    bool administrator;
    const char16_t* first;
    const char16_t* second;
  } cases[] = {{true, u"string 399", u"string 400"}, {false, u"string 397", u"string 398"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.administrator ? "administrator" : "user");
    pxl::SetUserIsAdministrator(c.administrator);
    g_boxes.clear();
    g_recording = true;
    DWORD result = CheckUserModeDriverValue(printer_, nullptr, USERMODE_CHECK);
    g_recording = false;
    EXPECT_EQ(result, USERMODE_CHECK);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0].text, c.first);
    EXPECT_EQ(g_boxes[1].text, c.second);
    for (const Box& box : g_boxes) {
      EXPECT_EQ(box.caption, u"string 265");
      EXPECT_EQ(box.type & 0xF0u, 0x30u) << "a warning icon";
    }
  }
}

// A save the stand-ins refuse in part: the identity values and the marker
// do not stop it; a password that cannot be protected stops it before the
// stored record changes.
TEST_F(PrinterTest, SaveGoesOnWithoutIdentityValuesButNotWithoutProtection) {
  struct Case {
    const char* what;
    pxl::PlatformCall call;
    bool saved;
    bool marker;
  } cases[] = {
      {"the current user's keys", pxl::PlatformCall::kRegOpenKey, true, true},
      {"the current user's values", pxl::PlatformCall::kRegSetValue, true, true},
      {"the driver query for the marker", pxl::PlatformCall::kGetPrinterDriver, true, false},
      {"protecting the password", pxl::PlatformCall::kCryptProtect, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string marker = USERMODE_DRIVER_VALUE;
    DeletePrinterDataW(printer_, marker.data());
    PRINTERDATA before{};
    before.wSize = PRINTERDATA_SIZE;
    SetText(&before, 1027, u"before");
    ASSERT_TRUE(SavePrinterData(printer_, &before));
    DeletePrinterDataW(printer_, marker.data());

    PRINTERDATA after = before;
    SetText(&after, 1027, u"after");
    SetText(&after, 1096, u"Alt#Refused");
    pxl::FailCall(c.call, ERROR_ACCESS_DENIED, 0, 0);
    EXPECT_EQ(SavePrinterData(printer_, &after) != FALSE, c.saved);
    pxl::ClearFailures();
    EXPECT_EQ(HasPrinterValue(printer_, marker), c.marker);

    PRINTERDATA loaded{};
    ASSERT_TRUE(LoadPrinterData(printer_, &loaded, nullptr));
    EXPECT_EQ(GetText(&loaded, 1027), c.saved ? u"after" : u"before");
    EXPECT_EQ(GetText(&loaded, 1096), c.saved ? u"Alt#Refused" : u"");
  }
}

// No stored record, or one the spooler will not give: the model's defaults.
TEST_F(PrinterTest, RecordThatCannotBeReadGivesTheModelsDefaults) {
  MODELDB* model = OpenPrinterModelData(printer_);
  ASSERT_NE(model, nullptr);
  struct Case {
    const char* what;
    bool refuse;
  } cases[] = {{"value missing", false}, {"access denied", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.refuse) {
      PRINTERDATA stored{};
      stored.wSize = PRINTERDATA_SIZE;
      SetText(&stored, 1027, u"stored");
      ASSERT_TRUE(SavePrinterData(printer_, &stored));
      pxl::FailCall(pxl::PlatformCall::kGetPrinterData, ERROR_ACCESS_DENIED, 0, 0);
    }
    PRINTERDATA pd;
    std::memset(&pd, 0xEE, sizeof(pd));
    EXPECT_TRUE(LoadPrinterData(printer_, &pd, model));
    pxl::ClearFailures();
    EXPECT_EQ(GetText(&pd, 1027), u"Guest");
    EXPECT_EQ(pd.wSize, PRINTERDATA_SIZE);
    EXPECT_EQ(GetText(&pd, 1043), u"Custom Size 1");
  }
  ClosePrinterModelData(model);
}

// Written in this process, read in a child through the same state folder.
constexpr char kPrinterDataChildFlag[] = "PXL_PRINTERDATA_CHILD";

TEST_F(PrinterTest, RecordWrittenHereIsReadByAnotherProcess) {
  PRINTERDATA pd{};
  pd.wSize = PRINTERDATA_SIZE;
  pd.wVersion = PRINTERDATA_VERSION;
  SetText(&pd, 1027, u"bob");
  SetText(&pd, 1096, u"Shared#Alt");
  pd.awCustomWidth[2] = 1234;
  ASSERT_TRUE(SavePrinterData(printer_, &pd));

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv(kPrinterDataChildFlag, "1", 1);
    setenv("PXL_STATE_DIR", state_.path().c_str(), 1);
    execl("/proc/self/exe", "printerdata-child",
          "--gtest_filter=PrinterDataChild.ReadsRecordOfParent", nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child read something else";
}

TEST(PrinterDataChild, ReadsRecordOfParent) {
  if (std::getenv(kPrinterDataChildFlag) == nullptr) GTEST_SKIP() << "runs as the child of another test";
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printertest::kPrinter), &h, &defaults));
  PRINTERDATA pd{};
  ASSERT_TRUE(LoadPrinterData(h, &pd, nullptr));
  ClosePrinter(h);
  EXPECT_EQ(GetText(&pd, 1027), u"bob");
  EXPECT_EQ(GetText(&pd, 1096), u"Shared#Alt");
  EXPECT_EQ(pd.awCustomWidth[2], 1234);
}

}  // namespace
