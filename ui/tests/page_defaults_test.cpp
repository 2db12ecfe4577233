// The defaults button of the paper page and of the printer sheet's device
// settings and installable options pages: a setting changed on the page goes
// back to the model's default, and in a sheet that allows no changes the
// button cannot be used.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "kinds_fixture.h"
#include "model/defaults.h"
#include "user/test_driver.h"

namespace pagedefaults {
namespace {

using kindstest::CurrentPage;
using kindstest::KindsTest;
using kindstest::Number;

constexpr char16_t kSample[] = u"Defaults Sample";
constexpr int kDefaults = 1090;

LONG ModelDefault(HWND page, ITEMID item) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  EXPECT_EQ(GetItemDefault(PageModel(page), item, &type, &size, &value), DEFAULT_OK) << "item " << item;
  const LONG n = ReadValueAsInt(type, &value);
  FreeItemDefault(item, value, type);
  return n;
}

class PageDefaultsTest : public KindsTest {
 protected:
  void SetUp() override {
    KindsTest::SetUp();
    sample_ = AddPrinter(kSample, pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
  }
  // The printer sheet of the library's own objects; `script` acts on it.
  static void RunPrinterSheet(HANDLE printer, std::function<void(HWND frame)> script) {
    pxl::commctrl::ScriptPropertySheet(std::move(script));
    PrinterProperties(nullptr, printer);
  }
  HANDLE sample_ = nullptr;
};

// The setting of the options list's line chosen.
ITEMID ChosenOption(HWND page) {
  int count = 0;
  CONTROLROW* rows = DialogRows(kindstest::ContextOf(page), 7, &count);
  const ITEMBINDING* chosen = CurrentBinding(FindControlRow(rows, count, 1046));
  return chosen != nullptr ? chosen->item : ITEM_NONE;
}

// A change of the page: what is done and the setting it changes (0: the
// setting of the options list's line).
struct Change {
  const char* page;
  bool printerSheet;
  int index;
  std::function<bool(HWND page)> make;
  ITEMID item;
};

TEST_F(PageDefaultsTest, TheDefaultsButtonGivesTheModelsSettingsBack) {
  const Change changes[] = {
      {"paper page: the orientation", false, 0, [](HWND p) { return pxl::user::Choose(p, 1009, 1); }, 7},
      {"device page: fast print", true, 0,
       [](HWND p) { return pxl::user::Choose(p, 1032, 0) && pxl::user::Choose(p, 1061, 1); }, 1069},
      {"options page: the first option", true, 1,
       [](HWND p) { return pxl::user::Choose(p, 1046, 0) && pxl::user::DoubleClick(p, 1046); }, 0},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.page);
    auto act = [&](HWND frame) {
      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, c.index));
      HWND page = CurrentPage(frame);
      if (c.item == 0) {
        ASSERT_TRUE(pxl::user::Choose(page, 1046, 0));
      }
      const ITEMID item = c.item != 0 ? c.item : ChosenOption(page);
      const LONG before = Number(page, item);
      ASSERT_TRUE(c.make(page)) << pxl::user::LastRefusal();
      const LONG changed = Number(page, item);
      ASSERT_NE(changed, before) << "item " << item;
      ASSERT_NE(changed, ModelDefault(page, item)) << "a change to the default shows nothing";
      ASSERT_TRUE(pxl::user::Click(page, kDefaults)) << pxl::user::LastRefusal();
      EXPECT_EQ(Number(page, item), ModelDefault(page, item));
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    };
    if (c.printerSheet) {
      RunPrinterSheet(sample_, act);
    } else {
      std::vector<BYTE> out;
      RunSheet(sample_, kSample, &out, 0, [&](HWND frame, HWND) { act(frame); });
    }
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(PageDefaultsTest, WithoutPermissionTheDefaultsButtonCannotBeUsed) {
  std::vector<BYTE> out;
  RunSheet(sample_, kSample, &out, DM_NOPERMISSION, [&](HWND frame, HWND page) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kDefaults)));
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

}  // namespace
}  // namespace pagedefaults
