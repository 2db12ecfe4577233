// Defaults built from the sample model, and the merge of DEVMODEs from
// outside into a valid DRVDEVMODE.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/custom_forms.h"
#include "model/defaults.h"
#include "model/modeldb.h"
#include "printer_fixture.h"

namespace {

class SampleModelTest : public printertest::PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    std::u16string path = printertest::SampleModelPath();
    ASSERT_EQ(OpenModelFile(path.c_str(), &model_.named, &model_.linked), MODEL_OK);
    ASSERT_TRUE(BuildDefaultSettings(&model_, &dm_, &pd_, u"Office Laser"));
  }
  void TearDown() override {
    CloseModelFiles(&model_.named, &model_.linked);
    PrinterTest::TearDown();
  }
  LONG Number(ITEMID id, const DRVDEVMODE* dm = nullptr) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE v{};
    EXPECT_EQ(GetItemValue(id, dm != nullptr ? dm : &dm_, &pd_, &type, &size, &v), ITEM_OK) << id;
    if (type == ITEMTYPE_I16) return v.s;
    if (type == ITEMTYPE_U16) return v.w;
    return static_cast<LONG>(v.dw);
  }
  std::u16string Text(ITEMID id, const DRVDEVMODE* dm = nullptr) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE v{};
    EXPECT_EQ(GetItemValue(id, dm != nullptr ? dm : &dm_, &pd_, &type, &size, &v), ITEM_OK) << id;
    return v.psz != nullptr ? v.psz : u"";
  }
  MODELDB model_{};
  DRVDEVMODE dm_{};
  PRINTERDATA pd_{};
};

TEST_F(SampleModelTest, DefaultsFollowTheModelDescription) {
  struct Case {
    ITEMID id;
    LONG value;
  } numbers[] = {
      {2, 0x401}, {3, 0x1203}, {4, 220}, {5, 1820}, {257, 0x1203}, {336, 0x301},
      {7, 1},       // orientation: portrait, the feature's first option
      {8, 1},       // Letter: the locale's country paper, which the model has
      {9, 2794},    {10, 2159},  // Letter, 0.1 mm
      {11, 100},    {12, 1},     {15, 2},  // a colour model
      {366, 1},     {370, 0xFFFFFF}, {402, 0xFFFFFF}, {398, 10000}, {399, 10000},
      {1048, 1732}, {1049, 4611}, {1059, 0x301}, {1033, 2159}, {1038, 2794},
      {1082, 215900}, {1087, 279400}, {279, 0},
  };
  for (const Case& c : numbers) EXPECT_EQ(Number(c.id), c.value) << c.id;
  struct TextCase {
    ITEMID id;
    std::u16string value;
  } texts[] = {
      {1, u"Office Laser"},
      {19, u"Letter"},
      {258, u"Korvane ChromaPage C4520"},
      {1027, u"Guest"},
      {1068, u"Korvane ChromaPage C4520"},
      {1043, u"Custom Size 1"},
      {1119, u""},
  };
  for (const TextCase& c : texts) EXPECT_EQ(Text(c.id), c.value) << c.id;
  EXPECT_EQ(dm_.wRecordSize, 2040);
  EXPECT_EQ(dm_.dwFlags1, 0x71035033u);
  EXPECT_EQ(dm_.dwFlags2, 3u);
  EXPECT_TRUE(ValidateDevmode(&model_, &dm_, &pd_));
}

TEST_F(SampleModelTest, LongDeviceNameIsCutToItsField) {
  std::u16string name(40, u'x');
  ASSERT_TRUE(BuildDefaultSettings(&model_, &dm_, &pd_, name.c_str()));
  EXPECT_EQ(Text(1), std::u16string(31, u'x'));
}

// One table of DEVMODEs from outside; each merges into a valid DRVDEVMODE
// that keeps what was valid in the input.
TEST_F(SampleModelTest, MergeKeepsWhatIsValidAndMendsTheRest) {
  struct Case {
    const char* what;
    void (*make)(DRVDEVMODE* src);
    LONG orientation, copies, paper, tray;
    bool private_taken;  // the source's private part (pages per sheet 4) is taken
  };
  auto base = [](DRVDEVMODE* src) {
    src->dm.dmFields = DM_ORIENTATION | DM_COPIES | DM_PAPERSIZE;
    src->dm.dmOrientation = 2;
    src->dm.dmCopies = 3;
    src->dm.dmPaperSize = 5;  // Legal
    src->wPagesPerSheet = 4;
  };
  static auto sbase = base;
  Case cases[] = {
      {"valid", [](DRVDEVMODE* s) { sbase(s); }, 2, 3, 5, 0, true},
      {"older, smaller public part", [](DRVDEVMODE* s) { sbase(s); s->dm.dmSize = 156; }, 2, 3,
       5, 0, false},
      {"larger public part", [](DRVDEVMODE* s) { sbase(s); s->dm.dmSize = 240; s->dm.dmDriverExtra = 1800; }, 2, 3, 5, 0, false},
      {"no private part", [](DRVDEVMODE* s) { sbase(s); s->dm.dmDriverExtra = 0; }, 2, 3, 5, 0,
       false},
      {"another driver's private part",
       [](DRVDEVMODE* s) { sbase(s); s->dm.dmDriverVersion = 0x0100; s->wPrivVersion = 0x0100; },
       2, 3, 5, 0, false},
      {"wrong private version", [](DRVDEVMODE* s) { sbase(s); s->wPrivVersion = 0x1202; }, 2, 3,
       5, 0, false},
      {"texts without NUL",
       [](DRVDEVMODE* s) {
         sbase(s);
         for (auto& c : s->dm.dmDeviceName) c = u'D';
         for (auto& c : s->szModelName) c = u'M';
       },
       2, 3, 5, 0, true},
      {"out-of-range codes",
       [](DRVDEVMODE* s) {
         sbase(s);
         s->dm.dmFields |= DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION;
         s->dm.dmOrientation = 9;
         s->dm.dmCopies = 0;
         s->dm.dmPaperSize = 30000;
         s->dm.dmDefaultSource = 999;
         s->dm.dmPrintQuality = 12345;
         s->wPaperTray = 999;
       },
       1, 1, 1, 0, true},
      {"paper the model lacks", [](DRVDEVMODE* s) { sbase(s); s->dm.dmPaperSize = 3; }, 2, 3, 1, 0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DRVDEVMODE dst;
    PRINTERDATA pd;
    ASSERT_TRUE(BuildDefaultSettings(&model_, &dst, &pd, u"Office Laser"));
    DRVDEVMODE src = dst;
    c.make(&src);
    ASSERT_TRUE(MergeDevmode(&model_, &dst, &src.dm, &pd, printer_, MERGE_ALL));
    EXPECT_TRUE(ValidateDevmode(&model_, &dst, &pd));
    EXPECT_EQ(Number(7, &dst), c.orientation);
    EXPECT_EQ(Number(12, &dst), c.copies);
    EXPECT_EQ(Number(8, &dst), c.paper);
    EXPECT_EQ(Number(263, &dst) == 4, c.private_taken);
    EXPECT_TRUE(IsItemValueSupported(&model_, 13, &dst, &pd));
    EXPECT_TRUE(IsItemValueSupported(&model_, 14, &dst, &pd));
    EXPECT_TRUE(IsItemValueSupported(&model_, 264, &dst, &pd));
    EXPECT_LE(Text(258, &dst).size(), 31u);
    EXPECT_EQ(Text(1, &dst), u"Office Laser") << "the device name is not taken over";
  }
}

TEST(DerivedItems, AdjustMaskTrueTypeAndCollateFollowTheirItems) {
  struct Case {
    LONG on;       // item 330
    ITEMID item;   // the one non-zero colour adjustment
    DWORD mask;    // item 279
  } cases[] = {{1, 283, 4}, {0, 284, 7}, {0, 283, 0}, {1, 281, 1}, {1, 395, 0}};
  for (const Case& c : cases) {
    DRVDEVMODE dm{};
    ITEMVALUE on = ItemDword(static_cast<DWORD>(c.on));
    ITEMVALUE five = ItemShort(5);
    ASSERT_TRUE(SetItemValueChecked(330, &dm, nullptr, -1, ITEMTYPE_BOOL, &on));
    ASSERT_TRUE(SetItemValueChecked(c.item, &dm, nullptr, -1, ITEMTYPE_I16, &five));
    UpdateAdjustMask(&dm, nullptr);
    EXPECT_EQ(dm.dwColorAdjustChanged, c.mask) << c.item;
  }
  struct TtCase {
    SHORT tt;
    WORD mode_before, mode_after;
  } tt_cases[] = {{1, 1, 0}, {3, 255, 255}, {3, 0, 1}, {2, 7, 1}};
  for (const TtCase& c : tt_cases) {
    DRVDEVMODE dm{};
    dm.dm.dmTTOption = c.tt;
    dm.wTrueTypeMode = c.mode_before;
    ASSERT_TRUE(SyncTrueTypeOption(&dm, nullptr, 17));
    EXPECT_EQ(dm.wTrueTypeMode, c.mode_after) << c.tt;
  }
  DRVDEVMODE dm{};
  dm.dm.dmCollate = 1;
  ASSERT_TRUE(SyncCollate(&dm, nullptr, 18));
  EXPECT_EQ(dm.bCollate, 1u);
  dm.bCollate = 0;
  ASSERT_TRUE(SyncCollate(&dm, nullptr, 334));
  EXPECT_EQ(dm.dm.dmCollate, 0);
}

}  // namespace
