/*
 * Tests of the registry calls against the system database: the two-call size protocol, names
 * matched without case, enumeration order, deleting keys, access rights for administrators and
 * other users, ANSI text conversion, injected failures, the cache of compiled statements, and
 * sharing between processes. Each test runs in its own state folder, so it starts from a newly
 * created and seeded database. Steps declared with PXL_CHILD_STEP run in a second process, started
 * by RunChild or StartChild, and report back through exit codes and output. Later tests switch
 * state folders, which makes the process's single connection close and reopen.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "kernel/code_page.h"
#include "registry/platform_control.h"
#include "registry/system_db.h"
#include "testing/state_dir.h"
#include "win/winreg.h"

namespace {

class RegistryTest : public ::testing::Test {
 protected:
  // Runs even after a failed ASSERT, so a test that stops early leaves neither the
  // non-administrator user nor a queued failure behind for the next test.
  void TearDown() override {
    pxl::ResetUserIsAdministrator();
    pxl::ClearFailures();
  }
  // Each test gets its own state folder, and DatabasePath builds the database's path from the
  // folder in force.
  pxltest::ScopedStateDir state_;
};

// Creates the key, or opens it if it already exists. A failed create counts as a failed
// expectation but returns null, so the test carries on.
HKEY Create(HKEY root, const char16_t* path) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
  return key;
}

// An empty vector passes a size of 0, so no bytes are read through its data pointer.
LSTATUS SetBytes(HKEY key, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
  return RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

// Copies UTF-16 units as raw bytes in host order: "Hello" gives 12 bytes with the nul and 10
// without it.
std::vector<BYTE> Bytes(const char16_t* text, bool with_nul) {
  std::size_t n = std::char_traits<char16_t>::length(text) + (with_nul ? 1 : 0);
  std::vector<BYTE> out(n * 2);
  std::memcpy(out.data(), text, out.size());
  return out;
}

// cch goes in as the buffer's capacity and comes back as the name's length without the nul, so
// each name is built from its length and not from a terminator. An error other than
// ERROR_NO_MORE_ITEMS ends the list after a failed expectation.
std::vector<std::u16string> EnumKeys(HKEY key) {
  std::vector<std::u16string> names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD cch = 256;
    LSTATUS rc = RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(rc, ERROR_SUCCESS);
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, cch);
  }
  return names;
}

TEST_F(RegistryTest, QueryFollowsTheTwoCallSizeProtocol) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Sizes");
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // The cases cover text stored with and without its nul, a DWORD's bytes, a zero-length value,
  // the default value (empty name), and one value well past any small buffer.
  const std::vector<Case> cases = {
      {u"Text", REG_SZ, Bytes(u"Hello", true)},
      {u"TextWithoutNul", REG_SZ, Bytes(u"Hello", false)},
      {u"Number", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
      {u"Empty", REG_BINARY, {}},
      {u"", REG_SZ, Bytes(u"default value", true)},
      {u"Large", REG_BINARY, std::vector<BYTE>(100000, 0xA5)},
  };
  // All values are stored first, so each query below runs with its neighbours present in the same
  // key.
  for (const Case& c : cases) ASSERT_EQ(SetBytes(key, c.name, c.type, c.data), ERROR_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    const auto size = static_cast<DWORD>(c.data.size());
    // 99 is not one of the types stored here, so the check on type shows that the call wrote it.
    DWORD type = 99, cb = 0;
    // Size first, with no buffer.
    ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(cb, size);
    // A buffer one byte short: ERROR_MORE_DATA and the size needed.
    if (size > 0) {
      std::vector<BYTE> small(size - 1);
      cb = size - 1;
      EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, small.data(), &cb), ERROR_MORE_DATA);
      EXPECT_EQ(cb, size);
    }
    // Then the data in a buffer of that size, exactly as stored.
    std::vector<BYTE> buf(size + 4, 0xEE);
    cb = size;
    ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, buf.data(), &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, size);
    EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + size), c.data);
    EXPECT_EQ(buf[size], 0xEE) << "nothing is written past the value";
  }
  DWORD cb = 4;
  BYTE buf[4];
  // A missing name gives ERROR_FILE_NOT_FOUND, and a data buffer passed without a size pointer is
  // refused as a bad parameter.
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, nullptr, buf, &cb), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key, u"Number", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirSpelling) {
  // The last two parts differ only in case, so they make two keys, one nested inside the other,
  // and not one key.
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"Hardware\\Case\\Folded\\FOlded");
  const DWORD one = 1;
  ASSERT_EQ(RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  RegCloseKey(key);

  HKEY again = nullptr;
  // Every part is spelled differently from how it was created, and the lookup still finds the
  // nested key.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"HARDWARE\\case\\folded\\folded", 0,
                          KEY_READ, &again),
            ERROR_SUCCESS);
  DWORD value = 0, cb = 4;
  EXPECT_EQ(RegQueryValueExW(again, u"VALUE", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &cb), ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  RegCloseKey(again);

  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Hardware\\Case\\Folded", 0, KEY_READ, &parent),
            ERROR_SUCCESS);
  // Enumeration gives the spelling used at creation.
  EXPECT_EQ(EnumKeys(parent), std::vector<std::u16string>{u"FOlded"});
  RegCloseKey(parent);
}

// The keys every machine has are there in a new state folder, and in one
// an earlier build made without them, and opened without being created.
TEST_F(RegistryTest, TheStandardMachineKeysAreThere) {
  // all_there asks for write rights as well but never creates, so a missing key shows up as a
  // failed open.
  const char16_t* keys[] = {u"System\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                            u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"};
  auto all_there = [&] {
    for (const char16_t* path : keys) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return false;
      RegCloseKey(key);
    }
    return true;
  };
  EXPECT_TRUE(all_there());

  // A database of the earlier version, without the keys.
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SYSTEM"), ERROR_SUCCESS);
  // Deleting the trees by their upper-case names removes them whatever their spelling was.
  ASSERT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, u"SOFTWARE"), ERROR_SUCCESS);
  sqlite3* db = nullptr;
  // This second, direct connection marks the database as the earlier version, so only the schema
  // check on the next open reseeds it.
  ASSERT_EQ(sqlite3_open(pxl::sysdb::DatabasePath().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // Still false: the process keeps its connection to this path open, and the schema check runs
  // only when a connection is opened.
  EXPECT_FALSE(all_there());
  {
    // Another state folder for a while: the first is opened anew after it.
    pxltest::ScopedStateDir other;
    EXPECT_TRUE(all_there());
  }
  EXPECT_TRUE(all_there());
  HKEY winlogon = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, keys[1], 0, KEY_READ, &winlogon), ERROR_SUCCESS);
  // Starts at 1 so that a call which left the count unwritten would fail the check.
  DWORD values = 1;
  ASSERT_EQ(RegQueryInfoKeyW(winlogon, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 0u) << "the logon key comes without values: no default user is made up";
  RegCloseKey(winlogon);
}

TEST_F(RegistryTest, SubkeysEnumerateSortedAndValuesInTheirOrder) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Order");
  // Expected order: text compared without case, so "Beta" sorts between "alpha" and "FLAG01", and
  // "flag02" sorts before "flag10" by character, not by number.
  for (const char16_t* name : {u"flag10", u"Beta", u"flag02", u"alpha", u"FLAG01", u"gamma"}) RegCloseKey(Create(key, name));
  EXPECT_EQ(EnumKeys(key), (std::vector<std::u16string>{u"alpha", u"Beta", u"FLAG01", u"flag02", u"flag10", u"gamma"}));

  for (const char16_t* name : {u"zulu", u"alpha", u"mike"}) ASSERT_EQ(SetBytes(key, name, REG_BINARY, {1}), ERROR_SUCCESS);
  // "ALPHA" matches "alpha" without case, so it replaces that value's data and the value keeps
  // second place in the enumeration.
  ASSERT_EQ(SetBytes(key, u"ALPHA", REG_BINARY, {1, 2, 3}), ERROR_SUCCESS);  // rewriting keeps the place
  std::vector<std::u16string> values;
  for (DWORD i = 0;; ++i) {
    WCHAR name[32];
    DWORD cch = 32, type = 0, cb = 0;
    LSTATUS rc = RegEnumValueW(key, i, name, &cch, nullptr, &type, nullptr, &cb);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    values.emplace_back(name, cch);
  }
  EXPECT_EQ(values, (std::vector<std::u16string>{u"zulu", u"alpha", u"mike"}));

  // The protocol of the enumerations: short name buffer, short data buffer.
  WCHAR name[4];
  // "alpha", the first subkey, needs 5 units plus a nul, which does not fit in 4.
  DWORD cch = 4;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  WCHAR vname[32];
  // Value 1 is "alpha", now 3 bytes long, so a 2-byte buffer gets ERROR_MORE_DATA and cb is set to
  // 3.
  DWORD vcch = 32, cb = 2;
  BYTE data[2];
  EXPECT_EQ(RegEnumValueW(key, 1, vname, &vcch, nullptr, nullptr, data, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 3u);

  DWORD subkeys = 0, max_sub = 0, count = 0, max_name = 0, max_data = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &max_sub, nullptr, &count, &max_name, &max_data,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 6u);
  // The longest subkey names ("FLAG01", "flag02", "flag10") have 6 units. The longest value name,
  // "alpha", has 5, and the largest data is alpha's rewritten 3 bytes.
  EXPECT_EQ(max_sub, 6u);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(max_name, 5u);
  EXPECT_EQ(max_data, 3u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, AKeyWithSubkeysIsNotDeleted) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Stamps\\Child");
  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Stamps", 0, KEY_ALL_ACCESS, &parent), ERROR_SUCCESS);
  ASSERT_EQ(SetBytes(parent, u"RegStampNum", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS);

  // The key still has its "Child" subkey, so it is refused and its value is kept.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Stamps"), ERROR_ACCESS_DENIED);
  DWORD cb = 0;
  EXPECT_EQ(RegQueryValueExW(parent, u"RegStampNum", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKeyW(parent, u"Child"), ERROR_SUCCESS);
  // A handle to a deleted key reports ERROR_KEY_DELETED, even for a write with no data.
  EXPECT_EQ(RegSetValueExW(key, u"x", 0, REG_DWORD, nullptr, 0), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Stamps"), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(parent, u"RegStampNum", nullptr, nullptr, nullptr, &cb), ERROR_KEY_DELETED);
  // A second delete of the same path finds nothing.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Stamps"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  RegCloseKey(parent);

  // The whole tree goes with RegDeleteTreeW; a recreated key starts empty.
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Tree\\a\\b"));
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Tree\\c"));
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Tree"), ERROR_SUCCESS);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Tree", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  HKEY fresh = Create(HKEY_CURRENT_USER, u"Software\\Tree");
  EXPECT_TRUE(EnumKeys(fresh).empty());
  RegCloseKey(fresh);
}

TEST_F(RegistryTest, TheMachineTreeIsReadOnlyForOtherUsers) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor\\Model\\Stamps");
  ASSERT_EQ(SetBytes(key, u"RegStampNum", REG_DWORD, {3, 0, 0, 0}), ERROR_SUCCESS);
  RegCloseKey(key);
  // TearDown restores the administrator setting.
  pxl::SetUserIsAdministrator(false);

  struct Case {
    const char* what;
    LSTATUS (*call)();
    LSTATUS expected;
  };
  // The lambdas capture nothing, so each one converts to the plain function pointer in Case.
  const Case cases[] = {
      {"open for reading", [] {
         HKEY k = nullptr;
         LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor\\Model\\Stamps", 0, KEY_READ, &k);
         RegCloseKey(k);
         return rc;
       }, ERROR_SUCCESS},
      {"open with write rights", [] {
         HKEY k = nullptr;
         // Asking for write rights in the open is refused, even though reading the same key is
         // allowed.
         return RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor\\Model\\Stamps", 0, 0x2001F, &k);
       }, ERROR_ACCESS_DENIED},
      {"create a new key", [] {
         HKEY k = nullptr;
         return RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Other", 0, nullptr, 0, KEY_READ, nullptr, &k, nullptr);
       }, ERROR_ACCESS_DENIED},
      {"set a value through the root", [] {
         const BYTE b = 1;
         return RegSetValueExW(HKEY_LOCAL_MACHINE, u"x", 0, REG_BINARY, &b, 1);
       }, ERROR_ACCESS_DENIED},
      {"set a value through maximum rights", [] {
         HKEY k = nullptr;
         // The open's own result is not checked: what matters is that a handle from RegOpenKeyW
         // still cannot write the machine tree.
         RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor\\Model\\Stamps", &k);
         const BYTE b = 1;
         LSTATUS rc = RegSetValueExW(k, u"RegStampNum", 0, REG_BINARY, &b, 1);
         RegCloseKey(k);
         return rc;
       }, ERROR_ACCESS_DENIED},
      {"delete a value", [] {
         HKEY k = nullptr;
         RegOpenKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor\\Model\\Stamps", &k);
         LSTATUS rc = RegDeleteValueW(k, u"RegStampNum");
         RegCloseKey(k);
         return rc;
       }, ERROR_ACCESS_DENIED},
      {"delete the key", [] { return RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor\\Model\\Stamps"); },
       ERROR_ACCESS_DENIED},
      {"write the user's own tree", [] {
         HKEY k = nullptr;
         // Only the machine tree is closed to this user; the user's own tree accepts new keys.
         LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, u"Printers\\P\\USERNAME", 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, &k, nullptr);
         RegCloseKey(k);
         return rc;
       }, ERROR_SUCCESS},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;

  HKEY read = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vendor\\Model\\Stamps", 0, KEY_READ, &read), ERROR_SUCCESS);
  DWORD value = 0, cb = 4;
  EXPECT_EQ(RegQueryValueExW(read, u"RegStampNum", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &cb),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 3u) << "nothing was changed by the refused calls";
  // Even a handle opened for reading, the one kind this user can get, refuses a write.
  EXPECT_EQ(RegSetValueExW(read, u"y", 0, REG_BINARY, nullptr, 0), ERROR_ACCESS_DENIED);
  RegCloseKey(read);
}

TEST_F(RegistryTest, HandlesAndAccessRightsAreChecked) {
  HKEY read = nullptr;
  RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Rights"));
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Rights", 0, KEY_READ, &read), ERROR_SUCCESS);
  // A KEY_READ handle refuses both a value write and a subkey create under it.
  EXPECT_EQ(RegSetValueExW(read, u"v", 0, REG_BINARY, nullptr, 0), ERROR_ACCESS_DENIED);
  HKEY child = nullptr;
  EXPECT_EQ(RegCreateKeyExW(read, u"Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
            ERROR_ACCESS_DENIED);
  RegCloseKey(read);
  // The first close ended the handle, so a second close and any later use see it as invalid.
  EXPECT_EQ(RegCloseKey(read), ERROR_INVALID_HANDLE);
  DWORD cb = 0;
  EXPECT_EQ(RegQueryValueExW(read, u"v", nullptr, nullptr, nullptr, &cb), ERROR_INVALID_HANDLE);
  // A non-null value shows that a failed open writes null into the result.
  HKEY missing = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nowhere", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);

  DWORD disposition = 0;
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Rights\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Rights\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            &disposition),
            ERROR_SUCCESS);
  // The same path a second time opens the existing key, and disposition reports that.
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(k);
}

TEST_F(RegistryTest, AnsiCallsConvertTextThroughTheAnsiCodePage) {
  HKEY key = nullptr;
  // The key name's byte 0xE9 comes out as U+00E9 on the wide side, as the open below shows.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Client\\Caf\xE9", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const char text[] = "C:\\Programs\\\x80uro.dll";  // 0x80 is the euro sign
  // sizeof text includes the terminator, so the nul is stored and converted with the rest.
  ASSERT_EQ(RegSetValueExA(key, "VtqApi", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  RegCloseKey(key);

  // The wide side sees UTF-16 text under the wide name.
  HKEY wide = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Client\\Caf\u00E9", 0, KEY_READ, &wide), ERROR_SUCCESS);
  WCHAR buf[64];
  DWORD cb = sizeof buf;
  ASSERT_EQ(RegQueryValueExW(wide, u"VtqApi", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb), ERROR_SUCCESS);
  // The wide value has as many units as the ANSI text has bytes, its nul included, so cb / 2
  // equals sizeof text.
  EXPECT_EQ(std::u16string(buf, cb / 2), std::u16string(u"C:\\Programs\\\u20ACuro.dll", sizeof text));
  RegCloseKey(wide);

  HKEY ansi = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Client\\Caf\xE9", 0, KEY_READ, &ansi), ERROR_SUCCESS);
  char out[64];
  DWORD size = 0;
  // The ANSI size query reports the size in ANSI bytes, not the size of the UTF-16 text that is
  // stored.
  ASSERT_EQ(RegQueryValueExA(ansi, "VtqApi", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof text);
  // 5 bytes is less than the text needs, so the call gives ERROR_MORE_DATA.
  size = 5;
  EXPECT_EQ(RegQueryValueExA(ansi, "VtqApi", nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size), ERROR_MORE_DATA);
  size = sizeof out;
  ASSERT_EQ(RegQueryValueExA(ansi, "VtqApi", nullptr, nullptr, reinterpret_cast<BYTE*>(out), &size), ERROR_SUCCESS);
  EXPECT_STREQ(out, text);
  RegCloseKey(ansi);

  // Under the double-byte code page a two-byte character is one wide one.
  pxl::ScopedAnsiCodePage japanese(932);
  HKEY dbcs = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Printers\\\x83\x65", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &dbcs,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(dbcs);
  // The two bytes after the backslash made a single UTF-16 unit, which the wide open finds.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\\u30C6", 0, KEY_READ, &dbcs), ERROR_SUCCESS);
  RegCloseKey(dbcs);
}

TEST_F(RegistryTest, ACallToldToFailFailsOnceWithThatError) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Faults");
  ASSERT_EQ(SetBytes(key, u"v", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  // As the checks below show, with a count of 1 one call passes, the next one fails, and the calls
  // after that pass again.
  pxl::FailCall(pxl::PlatformCall::kRegQueryValue, ERROR_FILE_NOT_FOUND, 1);
  DWORD cb = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
  // With no count given, the next set is the one that fails.
  pxl::FailCall(pxl::PlatformCall::kRegSetValue, ERROR_DISK_FULL);
  EXPECT_EQ(SetBytes(key, u"v", REG_DWORD, {2, 0, 0, 0}), ERROR_DISK_FULL);
  DWORD value = 0;
  cb = 4;
  ASSERT_EQ(RegQueryValueExW(key, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &cb), ERROR_SUCCESS);
  // The refused write left the stored value at 1.
  EXPECT_EQ(value, 1u);
  RegCloseKey(key);
}

// Writes of every kind are counted together, a key made or only opened by
// RegCreateKeyEx among them: the nth of them is refused, whatever it is.
TEST_F(RegistryTest, TheNthWriteOfAnyKindIsRefused) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Counted");
  ASSERT_EQ(SetBytes(key, u"kept", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
  struct Step {
    const char* what;
    std::function<LSTATUS()> write;
  } steps[] = {
      {"a key made", [&] {
         HKEY sub = nullptr;
         const LSTATUS rc = RegCreateKeyExW(key, u"sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr);
         // When creation is refused, sub stays null and there is nothing to close.
         if (sub != nullptr) RegCloseKey(sub);
         return rc;
       }},
      {"a value set", [&] { return SetBytes(key, u"v", REG_DWORD, {2, 0, 0, 0}); }},
      {"a value deleted", [&] { return RegDeleteValueW(key, u"kept"); }},
      {"a key deleted", [&] { return RegDeleteKeyW(key, u"sub"); }},
  };
  // Four kinds of write, and each round refuses a different one of them.
  const unsigned count = sizeof steps / sizeof steps[0];
  for (unsigned refused = 1; refused <= count; ++refused) {
    SCOPED_TRACE(steps[refused - 1].what);
    // This reset happens before FailNthWrite, and the check that follows sees a count of 0, so it
    // is not one of the counted writes.
    ASSERT_EQ(SetBytes(key, u"kept", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    pxl::FailNthWrite(refused, ERROR_DISK_FULL);
    DWORD cb = 0;
    EXPECT_EQ(RegQueryValueExW(key, u"kept", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(pxl::CountedWrites(), 0u) << "reads are not counted";
    for (unsigned i = 0; i < count; ++i) {
      const LSTATUS rc = steps[i].write();
      if (i + 1 == refused) {
        EXPECT_EQ(rc, ERROR_DISK_FULL);
      } else if (!(refused == 1 && i == 3)) {  // no key was made to delete
        EXPECT_EQ(rc, ERROR_SUCCESS) << steps[i].what;
      }
    }
    // Refused writes are counted too, so every round ends at 4.
    EXPECT_EQ(pxl::CountedWrites(), count);
    pxl::ClearFailures();
    // Cleanup results are ignored, because either item may be absent depending on which write was
    // refused.
    RegDeleteKeyW(key, u"sub");
    RegDeleteValueW(key, u"v");
  }
  RegCloseKey(key);
}

// --- Second processes -------------------------------------------------------

constexpr DWORD kBigValueSize = 256 * 1024;

// Exit codes tell the parent what failed: 1 for the key, 2 for the value.
PXL_CHILD_STEP(WriteIdentity) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Printers\\Office\\USERNAME", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return 1;
  const char16_t name[] = u"alice";
  // The value name is the same text as the key path. Its 10 bytes are "alice" without a nul, which
  // StoredIdentity relies on.
  LSTATUS rc = RegSetValueExW(key, u"Printers\\Office\\USERNAME", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), 10);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : 2;
}

PXL_CHILD_STEP(ReadMachineValue) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared", 0, KEY_READ, &key) != ERROR_SUCCESS) return 1;
  DWORD value = 0, cb = 4;
  LSTATUS rc = RegQueryValueExW(key, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &cb);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return 2;
  // The parent compares this output with the value it wrote last.
  std::printf("%u", value);
  return 0;
}

// Rewrites one large value over and over, each time filled with one byte.
PXL_CHILD_STEP(RewriteForever) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Torn", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 1;
  std::vector<BYTE> data(kBigValueSize);
  for (unsigned round = 1;; ++round) {
    // Each round fills every byte with the round number cut to one byte, so any whole value has
    // all its bytes equal.
    std::fill(data.begin(), data.end(), static_cast<BYTE>(round));
    if (RegSetValueExW(key, u"Blob", 0, REG_BINARY, data.data(), kBigValueSize) != ERROR_SUCCESS) return 2;
    // Printed after the first full write, so the reader knows the value exists before it looks.
    if (round == 1) std::printf("started\n"), std::fflush(stdout);
  }
}

// Compiled statements are kept for the next one of the same text: a text
// rebuilt at the same address, two of one text at once, bindings of an
// earlier use, and a statement of another state folder's database must all
// give what a freshly compiled one gives.
TEST_F(RegistryTest, KeptStatementsAnswerAsFreshOnes) {
  using pxl::sysdb::Statement;
  using pxl::sysdb::Transaction;
  {
    Transaction txn(Transaction::Kind::kRead);
    ASSERT_TRUE(txn.Ok());
    // A writable array, so that the same address can later hold a different text.
    char sql[] = "SELECT 1";
    {
      Statement one(txn, sql);
      ASSERT_TRUE(one.Step());
      EXPECT_EQ(one.Int(0), 1);
    }
    // The buffer now holds "SELECT 2" at the same address. The cache finds statements by their
    // text, not their address, so the statement of "SELECT 1" is not reused.
    sql[7] = '2';
    Statement two(txn, sql);
    ASSERT_TRUE(two.Step());
    EXPECT_EQ(two.Int(0), 2);
    // "two" holds the only compiled "SELECT 2", so a second one is compiled. When both are given
    // back, one is kept and the other is finalised, because try_emplace does not replace the one
    // already there.
    Statement same(txn, sql);  // while the first of the text is in use
    ASSERT_TRUE(same.Step());
    EXPECT_EQ(same.Int(0), 2);
    {
      Statement bound(txn, "SELECT ?");
      bound.Bind(1, 7);
      ASSERT_TRUE(bound.Step());
      EXPECT_EQ(bound.Int(0), 7);
    }
    // The statement comes back from the cache with its bindings cleared, so the 7 bound earlier is
    // gone and the parameter reads as NULL.
    Statement unbound(txn, "SELECT ?");
    ASSERT_TRUE(unbound.Step());
    EXPECT_TRUE(unbound.IsNull(0));
  }
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Kept");
  const DWORD value = 5;
  ASSERT_EQ(RegSetValueExW(key, u"Here", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  auto found = [] {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Kept", 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    DWORD v = 0, cb = sizeof v;
    const bool ok = RegQueryValueExW(k, u"Here", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb) == ERROR_SUCCESS;
    RegCloseKey(k);
    return ok && v == 5;
  };
  EXPECT_TRUE(found());
  {
    // Switching folders closes the connection and drops its idle statements, so queries run
    // against the other database.
    pxltest::ScopedStateDir other;
    EXPECT_FALSE(found());  // the other folder's database has no such key
  }
  // Back in the first folder, the connection is reopened and the key is found again.
  EXPECT_TRUE(found());
}

// The name WriteIdentity stores, read back whole ("" when it is not there).
std::u16string StoredIdentity() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\Office\\USERNAME", 0, KEY_READ, &key) != ERROR_SUCCESS) return u"";
  WCHAR buf[16] = {};
  // The buffer is zeroed and one unit is held back, so the stored value, which has no nul, still
  // ends terminated in buf.
  DWORD cb = sizeof buf - sizeof(WCHAR);
  const LSTATUS rc =
      RegQueryValueExW(key, u"Printers\\Office\\USERNAME", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &cb);
  RegCloseKey(key);
  // cb must be exactly the 10 bytes that WriteIdentity wrote.
  return rc == ERROR_SUCCESS && cb == 10 ? std::u16string(buf) : u"";
}

TEST_F(RegistryTest, ASecondProcessSeesTheSameValues) {
  // The child writes in its own process, and the parent reads what it committed.
  ASSERT_EQ(pxltest::RunChild("WriteIdentity").exit_code, 0);
  EXPECT_EQ(StoredIdentity(), u"alice");

  HKEY shared = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Shared");
  // Two values in turn, each read by a new child, so the second read cannot pass by showing an old
  // value.
  for (DWORD value : {7u, 8u}) {
    ASSERT_EQ(RegSetValueExW(shared, u"Counter", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
              ERROR_SUCCESS);
    auto child = pxltest::RunChild("ReadMachineValue");
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.output, std::to_string(value));
  }
  RegCloseKey(shared);
}

// The write-ahead log stays short however much is written: the first
// program to open the database reads all of it again.
TEST_F(RegistryTest, TheWriteAheadLogStaysShort) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Busy");
  // Each set is its own write, so 3000 of them would grow the log far past its limit if it were
  // never checkpointed and cut back.
  for (DWORD i = 0; i < 3000; ++i) {
    ASSERT_EQ(RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4), ERROR_SUCCESS);
  }
  DWORD last = 0, cb = sizeof last;
  ASSERT_EQ(RegQueryValueExW(key, u"Count", nullptr, nullptr, reinterpret_cast<BYTE*>(&last), &cb), ERROR_SUCCESS);
  EXPECT_EQ(last, 2999u);
  RegCloseKey(key);
  struct stat log {};
  const std::string wal = pxl::sysdb::DatabasePath() + "-wal";
  ASSERT_EQ(::stat(wal.c_str(), &log), 0);
  // The bound leaves room above the 256-page limit set on open, with each page counted with its
  // 24-byte frame header.
  EXPECT_LE(log.st_size, 300 * (4096 + 24)) << "pages in the log";
}

TEST_F(RegistryTest, NoReaderEverSeesHalfAValueEvenWhenTheWriterIsKilled) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The parent closes its copy of the write end, so the read below returns once the child writes
  // "started", or ends if the child exits first.
  pid_t writer = pxltest::StartChild("RewriteForever", {}, fds[1]);
  ::close(fds[1]);
  char started[8] = {};
  ASSERT_GT(::read(fds[0], started, sizeof started - 1), 0) << "the writer did not start";
  ::close(fds[0]);

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Torn", 0, KEY_READ, &key), ERROR_SUCCESS);
  std::vector<BYTE> buf(kBigValueSize);
  auto check_whole = [&] {
    DWORD cb = kBigValueSize;
    ASSERT_EQ(RegQueryValueExW(key, u"Blob", nullptr, nullptr, buf.data(), &cb), ERROR_SUCCESS);
    ASSERT_EQ(cb, kBigValueSize);
    // Every byte must equal the first, so the value read comes from a single round of the writer.
    ASSERT_EQ(std::count(buf.begin(), buf.end(), buf[0]), static_cast<std::ptrdiff_t>(kBigValueSize));
  };
  // While the writer runs, and after it is killed in the middle of a write.
  for (int i = 0; i < 20; ++i) check_whole();
  // The writer never stops on its own, so SIGKILL most likely lands in the middle of a write.
  ASSERT_EQ(::kill(writer, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFSIGNALED(status));
  check_whole();
  RegCloseKey(key);

  // The store is still writable after the crash.
  HKEY again = Create(HKEY_CURRENT_USER, u"Software\\Torn");
  EXPECT_EQ(SetBytes(again, u"Blob", REG_BINARY, {9}), ERROR_SUCCESS);
  RegCloseKey(again);
}

}  // namespace
