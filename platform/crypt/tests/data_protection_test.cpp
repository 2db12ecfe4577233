/*
 * Tests CryptProtectData and CryptUnprotectData through two helpers that wrap byte vectors in
 * DATA_BLOBs, copy the LocalAlloc results out and free them. Each test gets its own state folder
 * from the fixture's ScopedStateDir, so keys are created on first use inside that folder, and
 * TearDown clears injected failures so one test's armed failure cannot reach the next. The cases
 * cover round trips, tampered and cut blobs, description and entropy, key file modes, user against
 * machine scope, a second process, and argument and injected errors.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "crypt/user_key.h"
#include "kernel/last_error.h"
#include "registry/platform_control.h"
#include "testing/state_dir.h"
#include "win/wincrypt.h"

namespace {

std::vector<BYTE> ToBytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// On failure answers false with the error left in GetLastError and out unchanged.
bool Protect(const std::vector<BYTE>& clear, std::vector<BYTE>* out, const char16_t* description = nullptr,
             DATA_BLOB* entropy = nullptr, DWORD flags = CRYPTPROTECT_UI_FORBIDDEN) {
  DATA_BLOB in{static_cast<DWORD>(clear.size()), const_cast<BYTE*>(clear.data())};
  DATA_BLOB sealed{};
  if (!CryptProtectData(&in, description, entropy, nullptr, nullptr, flags, &sealed)) return false;
  out->assign(sealed.pbData, sealed.pbData + sealed.cbData);
  LocalFree(sealed.pbData);
  return true;
}

// Asks for the description only when a string is passed, and frees the returned text after copying
// it.
bool Unprotect(const std::vector<BYTE>& sealed, std::vector<BYTE>* out, std::u16string* description = nullptr,
               DATA_BLOB* entropy = nullptr) {
  DATA_BLOB in{static_cast<DWORD>(sealed.size()), const_cast<BYTE*>(sealed.data())};
  DATA_BLOB clear{};
  LPWSTR text = nullptr;
  if (!CryptUnprotectData(&in, description ? &text : nullptr, entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &clear))
    return false;
  out->assign(clear.pbData, clear.pbData + clear.cbData);
  LocalFree(clear.pbData);
  if (description) {
    *description = text;
    LocalFree(text);
  }
  return true;
}

bool Contains(const std::vector<BYTE>& hay, const std::vector<BYTE>& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

class DataProtectionTest : public ::testing::Test {
 protected:
  void TearDown() override { pxl::ClearFailures(); }
  pxltest::ScopedStateDir state_;
};

TEST_F(DataProtectionTest, RoundTripsWithoutShowingTheClearText) {
  // Empty data, ASCII, a UTF-16 password with zero bytes, and a block much larger than the header.
  const std::vector<std::vector<BYTE>> inputs = {
      {},
      ToBytes("s3cret-login"),
      {'p', 0, 'w', 0, 'd', 0},  // a UTF-16 password
      std::vector<BYTE>(5000, 'A'),
  };
  for (const auto& clear : inputs) {
    std::vector<BYTE> sealed, sealed_again, back;
    ASSERT_TRUE(Protect(clear, &sealed)) << GetLastError();
    ASSERT_TRUE(Protect(clear, &sealed_again));
    // The nonce is random per call, so two protections of the same bytes differ.
    EXPECT_NE(sealed, sealed_again) << "each protection takes a fresh nonce";
    // Shorter inputs are skipped because a few bytes could appear by chance in the random nonce or
    // sealed bytes.
    if (clear.size() >= 4) {
      EXPECT_FALSE(Contains(sealed, clear)) << "clear text in the protected bytes";
    }
    ASSERT_TRUE(Unprotect(sealed, &back)) << GetLastError();
    EXPECT_EQ(back, clear);
  }
}

TEST_F(DataProtectionTest, EveryChangedByteMakesUnprotectingFail) {
  std::vector<BYTE> sealed;
  ASSERT_TRUE(Protect(ToBytes("password"), &sealed, u"desc"));
  // Flipping the low and the high bit of every byte: header bytes fail the checks or the
  // authentication, nonce and sealed bytes fail decryption, and every case reports
  // ERROR_INVALID_DATA.
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    for (BYTE flip : {BYTE{0x01}, BYTE{0x80}}) {
      std::vector<BYTE> bad = sealed;
      bad[i] ^= flip;
      std::vector<BYTE> out;
      SetLastError(0);
      EXPECT_FALSE(Unprotect(bad, &out)) << "byte " << i;
      EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    }
  }
  std::vector<BYTE> out;
  // Lengths 0 and 1 are below the minimum size; size - 1 cuts the last tag byte.
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, sealed.size() - 1}) {
    EXPECT_FALSE(Unprotect(std::vector<BYTE>(sealed.begin(), sealed.begin() + cut), &out)) << "cut to " << cut;
  }
  // One extra byte shifts where the tag is read from, so decryption fails.
  std::vector<BYTE> longer = sealed;
  longer.push_back(0);
  EXPECT_FALSE(Unprotect(longer, &out));
}

TEST_F(DataProtectionTest, DescriptionAndEntropyTravelWithTheBlob) {
  BYTE salt[] = {1, 2, 3, 4};
  BYTE other_salt[] = {1, 2, 3, 5};
  // The two entropies differ only in their last byte.
  DATA_BLOB entropy{4, salt}, wrong{4, other_salt};
  std::vector<BYTE> sealed, back;
  ASSERT_TRUE(Protect(ToBytes("pin 0042"), &sealed, u"LOGINPASSWORD", &entropy));
  std::u16string description;
  ASSERT_TRUE(Unprotect(sealed, &back, &description, &entropy));
  EXPECT_EQ(back, ToBytes("pin 0042"));
  EXPECT_EQ(description, u"LOGINPASSWORD");
  // Entropy is part of the authenticated data, so other entropy or none fails.
  EXPECT_FALSE(Unprotect(sealed, &back, nullptr, &wrong));
  EXPECT_FALSE(Unprotect(sealed, &back, nullptr, nullptr));
}

TEST_F(DataProtectionTest, TheKeyIsOwnerOnlyAndBelongsToTheStateFolder) {
  std::vector<BYTE> sealed, back;
  ASSERT_TRUE(Protect(ToBytes("hello"), &sealed));
  struct stat st {};
  // The first Protect created the key file: 32 bytes, owner read and write only.
  ASSERT_EQ(::stat(pxl::crypt::UserKeyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);

  // Another user (another state folder, another key) cannot read it.
  {
    // A fresh state folder has no key, so a new one is made and the blob does not open under it.
    pxltest::ScopedStateDir other;
    EXPECT_FALSE(Unprotect(sealed, &back));
  }
  // A key file that others may read is refused rather than trusted.
  ASSERT_EQ(::chmod(pxl::crypt::UserKeyPath().c_str(), 0644), 0);
  SetLastError(0);
  EXPECT_FALSE(Unprotect(sealed, &back));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(Protect(ToBytes("x"), &back));
  // With mode 0600 again the same key is accepted and the blob opens.
  ASSERT_EQ(::chmod(pxl::crypt::UserKeyPath().c_str(), 0600), 0);
  EXPECT_TRUE(Unprotect(sealed, &back));
}

// Machine scope: sealed under the key of the state folder's machine part,
// which every user of the machine shares; the user scope stays the user's.
// "Another user" is another user key in the same machine.
TEST_F(DataProtectionTest, MachineScopeIsSharedByEveryUserOfTheMachine) {
  struct Case {
    const char* what;
    DWORD flags;
    bool other_user_reads;
  } cases[] = {
      {"user scope", CRYPTPROTECT_UI_FORBIDDEN, false},
      {"machine scope", CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A separate state folder per case, so each starts with no user or machine key.
    pxltest::ScopedStateDir machine;
    std::vector<BYTE> sealed, back;
    ASSERT_TRUE(Protect(ToBytes("shared secret"), &sealed, nullptr, nullptr, c.flags));
    EXPECT_FALSE(Contains(sealed, ToBytes("shared secret")));
    ASSERT_TRUE(Unprotect(sealed, &back));
    EXPECT_EQ(back, ToBytes("shared secret"));
    // Another user of the machine: the user key is someone else's.
    ::unlink(pxl::crypt::UserKeyPath().c_str());
    std::vector<BYTE> other_sealed;
    ASSERT_TRUE(Protect(ToBytes("x"), &other_sealed));
    back.clear();
    // A user-scope blob fails under the new user key; a machine-scope blob still opens under the
    // unchanged machine key.
    EXPECT_EQ(Unprotect(sealed, &back), c.other_user_reads);
    if (c.other_user_reads) {
      EXPECT_EQ(back, ToBytes("shared secret"));
    }
    if (c.flags & CRYPTPROTECT_LOCAL_MACHINE) {
      struct stat st {};
      ASSERT_EQ(::stat(pxl::crypt::MachineKeyPath().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
      ASSERT_EQ(::stat((machine.path() + "/machine").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      // The scope byte is authenticated: a blob cannot be moved to the other key.
      std::vector<BYTE> moved = sealed;
      // Scope 1 becomes 0: the user key is loaded and the header no longer matches what was
      // authenticated.
      moved[5] = 0;
      EXPECT_FALSE(Unprotect(moved, &back));
      // A machine key that others may read is refused.
      ASSERT_EQ(::chmod(pxl::crypt::MachineKeyPath().c_str(), 0640), 0);
      EXPECT_FALSE(Unprotect(sealed, &back));
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
  }
}

// Runs in the child: decodes args[0] as hex pairs, unprotects, and writes the clear bytes to
// stdout; exits 1 if unprotecting fails.
PXL_CHILD_STEP(UnprotectHex) {
  std::vector<BYTE> sealed;
  // The i + 1 bound ignores a trailing odd digit.
  for (std::size_t i = 0; i + 1 < args.at(0).size(); i += 2)
    sealed.push_back(static_cast<BYTE>(std::stoi(args[0].substr(i, 2), nullptr, 16)));
  std::vector<BYTE> back;
  if (!Unprotect(sealed, &back)) return 1;
  std::fwrite(back.data(), 1, back.size(), stdout);
  return 0;
}

TEST_F(DataProtectionTest, ASecondProcessOfTheSameUserUnprotects) {
  std::vector<BYTE> sealed;
  ASSERT_TRUE(Protect(ToBytes("shared secret"), &sealed));
  std::string hex;
  // Two lowercase hex digits per byte, so the blob can travel as a text argument.
  for (BYTE b : sealed) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  // The output matches only if the child finds the same user key as this process.
  auto child = pxltest::RunChild("UnprotectHex", {hex});
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(child.output, "shared secret");
}

TEST_F(DataProtectionTest, BadArgumentsAndInjectedFailuresAreReported) {
  DATA_BLOB out{};
  // A null input blob is rejected before any key is loaded.
  EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The injected failure is taken by the next Protect only; the call after it succeeds.
  pxl::FailCall(pxl::PlatformCall::kCryptProtect, ERROR_NOT_ENOUGH_MEMORY);
  std::vector<BYTE> sealed;
  EXPECT_FALSE(Protect(ToBytes("x"), &sealed));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(Protect(ToBytes("x"), &sealed));
}

}  // namespace
