// The watermark page as a user meets it.
#include "watermark_fixture.h"

namespace wmpage {

using namespace wmtest;

std::u16string Text(HWND page, int id) { return pxl::user::WindowText(GetDlgItem(page, id)); }

TEST_F(WatermarkTest, ChoosingAStoredWatermarkMakesItActive) {
  std::vector<BYTE> out;
  ASSERT_EQ(RunSample(&out, [&](HWND frame, HWND page) {
              std::vector<std::u16string> lines = pxl::user::ItemTexts(GetDlgItem(page, 16103));
              ASSERT_GE(lines.size(), 3u);
              ASSERT_TRUE(pxl::user::Choose(page, 16103, 3)) << pxl::user::LastRefusal();
              EXPECT_EQ(Text(page, 16106), lines[3]);
              EXPECT_EQ(TextOf(Active(Context(page)->pdm)), lines[3]);
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  EXPECT_EQ(Number(Devmode(out), 366), 3);
  EXPECT_NE(TextOf(Active(Devmode(out))), u"");
}

}  // namespace wmpage
