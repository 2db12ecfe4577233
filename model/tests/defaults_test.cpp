// Defaults built from the sample model, and the merge of DEVMODEs from
// outside into a valid DRVDEVMODE.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "kernel/locale.h"
#include "kernel/os_version.h"
#include "model/custom_forms.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "model/modeldb.h"
#include "modeldb_fixture.h"
#include "printer_fixture.h"

namespace {

class SampleModelTest : public printertest::SampleSettingsTest {
 protected:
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
      // A form the spooler has (Tabloid, at its position) is kept, as the
      // renderer prints spooler forms by position; a code nothing places is not.
      {"paper the model lacks but the spooler has", [](DRVDEVMODE* s) { sbase(s); s->dm.dmPaperSize = 3; },
       2, 3, 3, 0, true},
      {"paper nothing places", [](DRVDEVMODE* s) { sbase(s); s->dm.dmPaperSize = 5000; }, 2, 3, 1, 0,
       true},
      {"copies at the model's maximum", [](DRVDEVMODE* s) { sbase(s); s->dm.dmCopies = 999; }, 2,
       999, 5, 0, true},
      {"copies past the model's maximum", [](DRVDEVMODE* s) { sbase(s); s->dm.dmCopies = 1000; }, 2,
       1, 5, 0, true},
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

// A caller that sets its paper without a form name gets the form name of
// that paper, or none for a size no form has: never the name of the paper
// the settings held before, which would name the paper first. Where the
// system does not honour the form name, it never stands in for the paper.
TEST_F(SampleModelTest, MergedFormNameFollowsTheCallersPaper) {
  struct Case {
    const char* what;
    bool formNameHonoured;  // the running system's column takes dmFormName
    DWORD fields;
    SHORT paper, width, length;
    const char16_t* form;  // the caller's dmFormName
    SHORT want_paper, want_width, want_length;
    std::u16string want_form;
  };
  constexpr DWORD kSize = DM_PAPERLENGTH | DM_PAPERWIDTH;
  const Case cases[] = {
      {"user size", true, DM_PAPERSIZE | kSize, 256, 2500, 3000, u"Letter", 256, 2500, 3000, u""},
      {"size alone", true, kSize, 0, 2500, 3000, u"Letter", 1, 2500, 3000, u""},
      {"code alone", true, DM_PAPERSIZE, 9, 2159, 2794, u"Letter", 9, 2100, 2970, u"A4"},
      {"name alone", true, DM_FORMNAME, 1, 2159, 2794, u"Legal", 5, 2159, 3556, u"Legal"},
      {"user size, name not honoured", false, DM_PAPERSIZE | kSize | DM_FORMNAME, 256, 2500, 3000,
       u"Legal", 256, 2500, 3000, u""},
      {"code, name not honoured", false, DM_PAPERSIZE | DM_FORMNAME, 9, 0, 0, u"Legal", 9, 2100,
       2970, u"A4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pxl::OsVersion previous = pxl::SetOsVersion(
        c.formNameHonoured ? pxl::OsVersion{VER_PLATFORM_WIN32_NT, 5, 1, 2600, false}
                           : pxl::OsVersion{VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, false});
    DRVDEVMODE dst;
    PRINTERDATA pd;
    ASSERT_TRUE(BuildDefaultSettings(&model_, &dst, &pd, u"Office Laser"));
    ASSERT_EQ(Text(19, &dst), u"Letter");
    DRVDEVMODE src = dst;
    src.dm.dmFields = c.fields;
    src.dm.dmPaperSize = c.paper;
    src.dm.dmPaperWidth = c.width;
    src.dm.dmPaperLength = c.length;
    ITEMVALUE name = ItemText(c.form);
    ASSERT_TRUE(SetItemValueChecked(19, &src, nullptr, -1, ITEMTYPE_WTEXT, &name));
    ASSERT_TRUE(MergeDevmode(&model_, &dst, &src.dm, &pd, printer_, MERGE_ALL));
    pxl::SetOsVersion(previous);
    EXPECT_EQ(dst.dm.dmPaperSize, c.want_paper);
    EXPECT_EQ(dst.dm.dmPaperWidth, c.want_width);
    EXPECT_EQ(dst.dm.dmPaperLength, c.want_length);
    EXPECT_EQ(Text(19, &dst), c.want_form);
  }
}

// Two papers each, neither model the sample: one without Letter (its
// default A3), one without A4 (its default Legal).
std::string TwoPaperModel(const char* first, const char* second) {
  std::string text = R"([model]
title = Two papers
version = TEST:1.0.0
name = Two Paper Printer
max-copies = 9

[feature 8]
text = Paper Size
default = 2
options = 81 82
)";
  auto paper = [](const char* which) -> std::string {
    std::string w = which;
    if (w == "A4") return "9 A4 2100 2970";
    if (w == "A3") return "8 A3 2970 4200";
    if (w == "Letter") return "1 Letter 2159 2794";
    return "5 Legal 2159 3556";
  };
  int option = 81;
  for (const char* which : {first, second}) {
    std::string id, name, width, length;
    std::istringstream in(paper(which));
    in >> id >> name >> width >> length;
    text += "[option " + std::to_string(option++) + "]\ntext = " + name + "\nrefers = 10 " + id +
            "\nvalue = i16 " + id + "\n[paper " + id + "]\ntext = " + name + "\nsize = " + width +
            " " + length + "\nimageable = " + width + " " + length + "\n";
  }
  return text;
}

TEST(CountryPaper, TakesThePlaceOfTheDefaultOnlyWhenTheModelHasIt) {
  struct Case {
    const char* first;
    const char* second;  // the model's default
    int country;
    SHORT paper, width, length;
    const char16_t* name;
  } cases[] = {
      {"A4", "A3", 1, 8, 2970, 4200, u"A3"},        // no Letter: the model's default
      {"A4", "A3", 49, 9, 2100, 2970, u"A4"},
      {"Letter", "Legal", 49, 5, 2159, 3556, u"Legal"},  // no A4: the model's default
      {"Letter", "Legal", 1, 1, 2159, 2794, u"Letter"},
  };
  pxl::LocaleSetting saved = pxl::SetLocale({0x0409, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "+" + c.second + ", country " + std::to_string(c.country));
    modeltest::WrittenModel written(TwoPaperModel(c.first, c.second));
    pxl::SetLocale({0x0409, c.country});
    ReloadModelCountryCode();
    std::u16string path = modeltest::Wide(written.path);
    MODELDB* model = OpenModelData(path.c_str());
    ASSERT_NE(model, nullptr);
    DRVDEVMODE dm;
    PRINTERDATA pd;
    ASSERT_TRUE(BuildDefaultSettings(model, &dm, &pd, u"Two"));
    EXPECT_EQ(dm.dm.dmPaperSize, c.paper);
    EXPECT_EQ(dm.dm.dmPaperWidth, c.width);
    EXPECT_EQ(dm.dm.dmPaperLength, c.length);
    EXPECT_EQ(std::u16string(dm.dm.dmFormName), c.name);
    EXPECT_EQ(pd.awCustomWidth[0], static_cast<WORD>(c.width)) << "custom sizes start there too";
    ClosePrinterModelData(model);
  }
  pxl::SetLocale(saved);
  ReloadModelCountryCode();
}

// Which public fields a merge takes over depends on the running system and,
// for the extended fields, on the model: the scale never, the form name on
// the NT systems only, the media type on the two newer systems of each
// family and only when the model allows the extended fields.
TEST_F(SampleModelTest, MergedFieldsFollowTheSystemAndTheModel) {
  constexpr pxl::OsVersion kWin95{VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, false};
  constexpr pxl::OsVersion kWin98{VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, false};
  constexpr pxl::OsVersion kNt4{VER_PLATFORM_WIN32_NT, 4, 0, 1381, false};
  constexpr pxl::OsVersion kNt5{VER_PLATFORM_WIN32_NT, 5, 1, 2600, false};
  modeltest::WrittenModel written(TwoPaperModel("A4", "Letter"));  // no extended fields
  std::u16string path = modeltest::Wide(written.path);
  MODELDB* plain = OpenModelData(path.c_str());
  ASSERT_NE(plain, nullptr);
  struct Case {
    const char* what;
    pxl::OsVersion os;
    bool extended_model;
    SHORT media;                // 1 when not taken over
    const char16_t* form;       // "Letter" when not taken over
  } cases[] = {
      {"column 0", kWin95, true, 1, u"Letter"},
      {"column 1", kWin98, true, 3, u"Letter"},
      {"column 2", kNt4, true, 1, u"A4"},
      {"column 3", kNt5, true, 3, u"A4"},
      {"column 1, model without extended fields", kWin98, false, 1, u"Letter"},
      {"column 3, model without extended fields", kNt5, false, 1, u"A4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MODELDB* model = c.extended_model ? &model_ : plain;
    pxl::OsVersion previous = pxl::SetOsVersion(c.os);
    DRVDEVMODE dst;
    PRINTERDATA pd;
    ASSERT_TRUE(BuildDefaultSettings(model, &dst, &pd, u"Office Laser"));
    ASSERT_EQ(std::u16string(dst.dm.dmFormName), u"Letter");
    DRVDEVMODE src = dst;
    src.dm.dmFields = DM_SCALE | DM_MEDIATYPE | DM_FORMNAME;
    src.dm.dmScale = 50;
    src.dm.dmMediaType = 3;  // glossy: a media type the system defines
    ITEMVALUE name = ItemText(u"A4");
    ASSERT_TRUE(SetItemValueChecked(19, &src, nullptr, -1, ITEMTYPE_WTEXT, &name));
    EXPECT_TRUE(MergeDevmode(model, &dst, &src.dm, &pd, printer_, MERGE_ALL));
    pxl::SetOsVersion(previous);
    EXPECT_EQ(dst.dm.dmScale, 100);
    EXPECT_EQ(static_cast<SHORT>(dst.dm.dmMediaType), c.media);
    EXPECT_EQ(std::u16string(dst.dm.dmFormName), c.form);
  }
  ClosePrinterModelData(plain);
}

// The colour taken over is checked against the model, unless the debug flag
// "Change dmColor according to application" (item 476, set by default)
// lets any of the two colour modes stand.
TEST_F(SampleModelTest, MergedColourFollowsTheModelUnlessTheDebugFlagIsSet) {
  struct Case {
    bool flag;
    SHORT color, want;
  } cases[] = {{true, 1, 1}, {true, 2, 2}, {true, 3, 2}, {false, 1, 2}, {false, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << c.flag << ", dmColor " << c.color);
    DRVDEVMODE dst = dm_;
    PRINTERDATA pd = pd_;
    DRVDEVMODE src = dst;
    ITEMVALUE flag = ItemDword(c.flag ? 1 : 0);
    ASSERT_TRUE(SetItemValueChecked(476, &src, nullptr, -1, ITEMTYPE_BOOL, &flag));
    src.dm.dmFields = DM_COLOR;
    src.dm.dmColor = c.color;
    ASSERT_TRUE(MergeDevmode(&model_, &dst, &src.dm, &pd, printer_, MERGE_ALL));
    EXPECT_EQ(dst.dm.dmColor, c.want);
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

// A paper picked by form name alone (a form an administrator
// added, a driver custom size stored as a form) survives the merge; a code
// that nothing places does not, whatever size comes with it.
TEST_F(SampleModelTest, MergeKeepsFormsTheSpoolerHasAndRefusesCodesItCannotPlace) {
  FORM_INFO_1W admin{};
  admin.pName = const_cast<LPWSTR>(u"Admin Form");
  admin.Size = {200000, 300000};
  admin.ImageableArea = {0, 0, 200000, 300000};
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<BYTE*>(&admin)));
  FORM_INFO_1W custom = admin;
  custom.pName = const_cast<LPWSTR>(u"Custom Size 2");
  custom.Size = {150000, 250000};
  custom.ImageableArea = {0, 0, 150000, 250000};
  ASSERT_TRUE(AddDriverForm(printer_, 1, &custom, &model_));
  constexpr DWORD kSize = DM_PAPERLENGTH | DM_PAPERWIDTH;
  struct Case {
    const char* what;
    DWORD fields;
    SHORT paper, width, length;
    const char16_t* form;
    bool kept;  // else the paper items hold their defaults (Letter)
    SHORT want_width, want_length;
  } cases[] = {
      {"an administrator's form by name alone", DM_FORMNAME, 0, 0, 0, u"Admin Form", true, 2000, 3000},
      {"a driver custom size by name alone", DM_FORMNAME, 0, 0, 0, u"Custom Size 2", true, 1500, 2500},
      {"a model paper by name alone", DM_FORMNAME, 0, 0, 0, u"Legal", true, 2159, 3556},
      {"a code outside every table, with a size", DM_PAPERSIZE | kSize, 5000, 2500, 3000, u"", false, 2159,
       2794},
      {"a code outside every table", DM_PAPERSIZE, 5000, 0, 0, u"", false, 2159, 2794},
      {"the user size with its size", DM_PAPERSIZE | kSize, 256, 2500, 3000, u"", true, 2500, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DRVDEVMODE dst;
    PRINTERDATA pd;
    ASSERT_TRUE(BuildDefaultSettings(&model_, &dst, &pd, u"Office Laser"));
    DRVDEVMODE src = dst;
    src.dm.dmFields = c.fields;
    src.dm.dmPaperSize = c.paper;
    src.dm.dmPaperWidth = c.width;
    src.dm.dmPaperLength = c.length;
    ITEMVALUE name = ItemText(c.form);
    ASSERT_TRUE(SetItemValueChecked(19, &src, nullptr, -1, ITEMTYPE_WTEXT, &name));
    ASSERT_TRUE(MergeDevmode(&model_, &dst, &src.dm, &pd, printer_, MERGE_ALL));
    if (c.kept && c.fields == DM_FORMNAME) {
      EXPECT_EQ(Text(19, &dst), c.form);
      EXPECT_NE(dst.dm.dmPaperSize, 1) << "replaced by Letter";
    }
    if (!c.kept) {
      EXPECT_EQ(dst.dm.dmPaperSize, 1);
      EXPECT_EQ(Text(19, &dst), u"Letter");
    }
    EXPECT_EQ(dst.dm.dmPaperWidth, c.want_width);
    EXPECT_EQ(dst.dm.dmPaperLength, c.want_length);
  }
}

// Items 369 and 380 default to item 400's model default; when that
// is 0xFFFFFFFF, to item 370's model default, 0 when the model has none.
TEST(ModelDefaultMends, StampColoursFollowTheModelsOwnDefaults) {
  struct Case {
    const char* what;
    std::string features;
    DWORD want;
  } cases[] = {
      {"item 400 names a colour", "[feature 400]\ntext = c\ndefault = 1\noptions = 4001\n"
                                  "[option 4001]\ntext = red\nvalue = u32 255\n", 255},
      {"item 400 defers, no item 370", "[feature 400]\ntext = c\ndefault = 1\noptions = 4001\n"
                                      "[option 4001]\ntext = auto\nvalue = u32 4294967295\n", 0},
      {"item 400 defers to item 370", "[feature 400]\ntext = c\ndefault = 1\noptions = 4001\n"
                                     "[option 4001]\ntext = auto\nvalue = u32 4294967295\n"
                                     "[feature 370]\ntext = s\ndefault = 1\noptions = 3701\n"
                                     "[option 3701]\ntext = blue\nvalue = u32 16711680\n", 0xFF0000},
      {"no item 400", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    modeltest::WrittenModel written(modeltest::SmallModel() + "\n" + c.features);
    modeltest::OpenModel open(written.path);
    ASSERT_EQ(open.status, MODEL_OK);
    MODELDB db{open.named, open.linked};
    for (ITEMID item : {ITEMID{369}, ITEMID{380}}) {
      WORD type = 0;
      LONG size = 0;
      ITEMVALUE value{};
      ASSERT_EQ(GetItemDefault(&db, item, &type, &size, &value), DEFAULT_OK) << item;
      EXPECT_EQ(value.dw, c.want) << item;
    }
    std::memset(&db, 0, sizeof db);
  }
}

// Values from outside out of their range do not survive a merge.
// One table walks every numeric DEVMODE item: the source carries a value
// outside any list or range the item has (the largest of its type, a bool
// of 2, a balance byte that is no level), the merge takes the source's
// public fields and private part, and afterwards every item holds one of
// its choices or its default. A few items are spelled out.
TEST_F(SampleModelTest, MergeLeavesNoItemOutsideItsChoices) {
  pxl::OsVersion previous = pxl::SetOsVersion({VER_PLATFORM_WIN32_NT, 5, 1, 2600, false});
  // Items that once kept such values: each falls back to its default.
  const ITEMID spots[] = {23, 24, 25, 263, 268, 278, 341, 366, 403};
  int walked = 0;
  for (ITEMENTRY* row = ItemEntries(); row < ItemEntries() + ITEMENTRY_COUNT; ++row) {
    const ITEMDEF* def = LookupItem(row->id);
    if (def == nullptr || def->record != ItemRecord::Devmode || def->type == ITEMTYPE_WTEXT) continue;
    // The record's own fields: a source that lies about them is no driver DEVMODE.
    if (row->id <= 6 || row->id == 257 || row->id == 336) continue;
    SCOPED_TRACE(row->id);
    DRVDEVMODE dst;
    PRINTERDATA pd;
    ASSERT_TRUE(BuildDefaultSettings(&model_, &dst, &pd, u"Office Laser"));
    DRVDEVMODE src = dst;
    src.dm.dmFields = 0x07FFFFFF & ~DM_SCALE;
    BYTE* field = reinterpret_cast<BYTE*>(&src) + def->offset;
    switch (def->access) {
      case ItemAccess::Bit: continue;  // a bit holds 0 or 1 whatever is written
      case ItemAccess::BalanceByte: field[def->bit] = 0xFF; break;
      default:
        if (def->type == ITEMTYPE_BOOL) {
          field[0] = 2;
        } else if (def->type == ITEMTYPE_I16) {
          field[0] = 0xFF;
          field[1] = 0x7F;
        } else {
          std::memset(field, 0xFF, def->fieldBytes);
        }
    }
    ASSERT_TRUE(MergeDevmode(&model_, &dst, &src.dm, &pd, printer_, MERGE_ALL));
    EXPECT_EQ(FindItemOutsideChoices(&model_, &dst, &pd), 0) << "an item outside its choices";
    EXPECT_TRUE(IsItemInChoices(&model_, row->id, &dst, &pd));
    for (ITEMID spot : spots) {
      if (spot == row->id) {
        EXPECT_EQ(Number(row->id, &dst), Number(row->id, &dm_)) << "not its default";
      }
    }
    ++walked;
  }
  pxl::SetOsVersion(previous);
  EXPECT_GT(walked, 150);
}

// The merge reads a DEVMODE from outside only as far as its size fields
// say it reaches, and takes its private part by the same check as the
// version conversion: this driver's own private part, read where the
// source's public part ends. Each source lies in a buffer exactly as large
// as the bytes it has, so AddressSanitizer sees any read past it.
TEST_F(SampleModelTest, MergeReadsTheSourceOnlyAsFarAsItReaches) {
  struct Case {
    const char* what;
    WORD size;
    WORD extra;
    WORD version;
    std::size_t buffer;
    bool private_taken;
  } cases[] = {
      {"the driver's own record", 220, 1820, DRIVER_VERSION, 2040, true},
      {"236 bytes that claim 4000 private bytes", 220, 4000, DRIVER_VERSION, 236, false},
      {"236 bytes that claim 1820 private bytes of another driver", 220, 1820, 0x0600, 236, false},
      {"a public size of no version, 2040 with 1820 behind it", 2040, 1820, DRIVER_VERSION, 3860, false},
      {"a public part that ends early", 156, 1820, DRIVER_VERSION, 1976, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DRVDEVMODE dst;
    PRINTERDATA pd;
    ASSERT_TRUE(BuildDefaultSettings(&model_, &dst, &pd, u"Office Laser"));
    // The source: the defaults with orientation and pages per sheet of its own,
    // its private part where its public part ends.
    DRVDEVMODE fields = dst;
    fields.dm.dmFields = DM_ORIENTATION;
    fields.dm.dmOrientation = 2;
    fields.wPagesPerSheet = 4;
    std::unique_ptr<BYTE[]> buffer(new BYTE[c.buffer]);
    std::memset(buffer.get(), 0, c.buffer);
    const std::size_t public_bytes = std::min<std::size_t>({c.size, sizeof(DEVMODEW), c.buffer});
    std::memcpy(buffer.get(), &fields, public_bytes);
    if (c.buffer >= std::size_t{c.size} + PRIVATE_DEVMODE_SIZE) {
      std::memcpy(buffer.get() + c.size, GetPrivatePart(&fields), PRIVATE_DEVMODE_SIZE);
    }
    auto* source = reinterpret_cast<DEVMODEW*>(buffer.get());
    source->dmSize = c.size;
    source->dmDriverExtra = c.extra;
    source->dmDriverVersion = c.version;
    ASSERT_TRUE(MergeDevmode(&model_, &dst, source, &pd, printer_, MERGE_ALL));
    EXPECT_EQ(Number(7, &dst), 2) << "the public part is merged";
    EXPECT_EQ(Number(263, &dst) == 4, c.private_taken);
    EXPECT_TRUE(ValidateDevmode(&model_, &dst, &pd));
  }
}

}  // namespace
