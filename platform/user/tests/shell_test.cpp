// The shell and the help viewer open nothing here: they record what they
// were asked to open, and answer as the tests set.
#include <gtest/gtest.h>

#include "user/shellapi.h"
#include "user_fixture.h"

namespace {

// Both request logs are cleared at the start and again after each part, so entries from other
// tests cannot shift the indices checked below and this test leaves none behind.
TEST_F(UserTest, TheShellAndTheHelpViewerRecordWhatTheyWereAskedToOpen) {
  pxl::user::ClearShellRequests();
  pxl::user::ClearHelpRequests();
  HWND owner = CreateWindowExW(0, WC_STATIC, u"", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // A shell answer above 32 means the file was opened; before any SetShellAnswer call the recorder
  // answers that way.
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(owner, u"open", u"http://10.0.0.5", u"", nullptr, SW_SHOW)), 32);
  // From here the recorder returns this error code instead of success for each request that names
  // a file.
  pxl::user::SetShellAnswer(SE_ERR_NOASSOC);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(owner, nullptr, u"page.html", u"-x", u"C:\\", SW_SHOWNORMAL)),
            SE_ERR_NOASSOC);
  // An empty file name gets SE_ERR_FNF whatever answer was set, yet it is still logged: the size
  // check below counts it as the third request.
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteW(owner, u"open", u"", nullptr, nullptr, SW_SHOW)), SE_ERR_FNF)
      << "nothing to open";
  const std::vector<pxl::user::ShellRequest> asked = pxl::user::ShellRequests();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].hwnd, owner);
  EXPECT_EQ(asked[0].operation, u"open");
  EXPECT_EQ(asked[0].file, u"http://10.0.0.5");
  EXPECT_EQ(asked[0].directory, u"") << "none given";
  // A null operation is recorded as an empty string, not left out, so the first request's open and
  // the second's default can be told apart.
  EXPECT_EQ(asked[1].operation, u"");
  EXPECT_EQ(asked[1].parameters, u"-x");
  EXPECT_EQ(asked[1].directory, u"C:\\");
  EXPECT_EQ(asked[1].show, SW_SHOWNORMAL);
  pxl::user::ClearShellRequests();
  EXPECT_TRUE(pxl::user::ShellRequests().empty());
  // The answer set before the clear was an error; success here shows that ClearShellRequests also
  // restores the default answer.
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(owner, u"open", u"a", nullptr, nullptr, SW_SHOW)), 32)
      << "cleared, it answers opened again";
  pxl::user::ClearShellRequests();

  // A HELP_WM_HELP list pairs control IDs with help IDs and ends in two zeros; the array is static
  // so its address, which the recorder keeps as the request's data, stays valid while it is
  // compared.
  static const DWORD kHelpIds[] = {1001, 5001, 0, 0};
  // The help viewer reports failure even though it logs the call, so callers take their not-shown
  // path.
  EXPECT_FALSE(WinHelpW(owner, u"driver.hlp", HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(kHelpIds)));
  const std::vector<pxl::user::HelpRequest> help = pxl::user::HelpRequests();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].file, u"driver.hlp");
  EXPECT_EQ(help[0].command, HELP_WM_HELP);
  EXPECT_EQ(help[0].data, reinterpret_cast<ULONG_PTR>(kHelpIds));
  pxl::user::ClearHelpRequests();
  DestroyWindow(owner);
}

}  // namespace
