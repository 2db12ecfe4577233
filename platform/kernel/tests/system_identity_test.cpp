/*
 * Checks GetUserNameW and GetComputerNameW. Scripted user names are handed out one per call before
 * the login name returns, and a set computer name holds until ResetComputerName; nullopt makes the
 * call fail.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/last_error.h"
#include "kernel/system_identity.h"
#include "win/errors.h"

namespace {

TEST(SystemIdentity, UserNamesFollowTheScriptThenTheLoginName) {
  WCHAR buf[64];
  DWORD size = 64;
  ASSERT_TRUE(GetUserNameW(buf, &size));
  const std::u16string login = buf;
  // On success, size counts the name plus its NUL.
  EXPECT_EQ(size, login.size() + 1);

  pxl::ScriptUserNames({u"SYSTEM", std::nullopt, u"alice"});
  size = 64;
  ASSERT_TRUE(GetUserNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), u"SYSTEM");
  size = 64;
  EXPECT_FALSE(GetUserNameW(buf, &size));
  size = 3;  // too small for "alice" and its NUL
  EXPECT_FALSE(GetUserNameW(buf, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The failing call still uses up the "alice" entry and reports 6, its length plus NUL; the next
  // call falls back to the login name.
  EXPECT_EQ(size, 6u);
  size = 64;
  ASSERT_TRUE(GetUserNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), login);
  // Counts the four calls made after ScriptUserNames; the first call, made before it, is not
  // counted.
  EXPECT_EQ(pxl::UserNameCalls(), 4u);
  pxl::ScriptUserNames({});
}

TEST(SystemIdentity, TheComputerNameIsSettableAndCanFail) {
  WCHAR buf[MAX_COMPUTERNAME_LENGTH + 1];
  pxl::SetComputerName(u"WKS01");
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), u"WKS01");
  // Unlike the user name, a successful call reports the length without the NUL (5), while an
  // overflow reports it with the NUL (6).
  EXPECT_EQ(size, 5u);
  size = 5;
  EXPECT_FALSE(GetComputerNameW(buf, &size));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, 6u);
  pxl::SetComputerName(std::nullopt);
  size = MAX_COMPUTERNAME_LENGTH + 1;
  EXPECT_FALSE(GetComputerNameW(buf, &size));
  pxl::ResetComputerName();
  size = MAX_COMPUTERNAME_LENGTH + 1;
  EXPECT_TRUE(GetComputerNameW(buf, &size));
  EXPECT_LE(size, MAX_COMPUTERNAME_LENGTH);
}

}  // namespace
