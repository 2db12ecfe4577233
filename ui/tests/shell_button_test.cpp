// A push button that opens a string of the resource library with the shell
// (the printer's web page): the shell is asked to open the string's text,
// and the button answers by whether it opened.
#include <gtest/gtest.h>

#include "kinds_fixture.h"
#include "user/shellapi.h"

namespace kindstest {
namespace {

constexpr char16_t kPrinter[] = u"Shell Sample";

TEST_F(KindsTest, TheWebPageButtonAsksTheShellToOpenItsString) {
  HANDLE printer = AddPrinter(kPrinter, pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
  pxl::user::ClearShellRequests();
  std::vector<BYTE> out;
  RunSheet(printer, kPrinter, &out, 0, [&](HWND frame, HWND page) {
    OpenFixture(page, [&](HWND dialog) {
      ASSERT_TRUE(pxl::user::Click(dialog, kWeb));
      // Nothing opens it the second time; the dialog stays as it was.
      pxl::user::SetShellAnswer(SE_ERR_NOASSOC);
      ASSERT_TRUE(pxl::user::Click(dialog, kWeb));
      EXPECT_TRUE(IsWindowVisible(dialog));
    });
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  const std::vector<pxl::user::ShellRequest> asked = pxl::user::ShellRequests();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].operation, u"open");
  EXPECT_EQ(asked[0].file, u"Open the printer's web page") << "string 1839 of the resource library";
  EXPECT_EQ(asked[0].parameters, u"");
  EXPECT_EQ(asked[0].directory, u"");
  EXPECT_EQ(asked[0].show, SW_SHOW);
  EXPECT_NE(asked[0].hwnd, nullptr);
  pxl::user::ClearShellRequests();
}

}  // namespace
}  // namespace kindstest
