// Device capabilities as an application asks them, against what the model
// descriptions say.
#include <gtest/gtest.h>

#include "kernel/os_version.h"
#include "model/printer_record.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

// Adds nothing to UiTest, so each test here starts from that fixture's setup.
class CapabilitiesTest : public UiTest {};

// Each row is one printer, one capability index and the single number expected back; indices 19
// and 99 have no answer, so the call reports GDI_ERROR rather than 0.
TEST_F(CapabilitiesTest, FixedAndModelAnswers) {
  struct Row {
    const char16_t* printer;
    WORD index;
    DWORD answer;
  };
  const Row rows[] = {
      {kSample, DC_ORIENTATION, 90},      {kSample, DC_PRINTRATEUNIT, 1},     {kSample, DC_COLORDEVICE, 1},
      {kSample, DC_COPIES, 999},          {kPlain, DC_COPIES, 99},            {kSample, DC_PRINTRATE, 600},
      {kSample, DC_PRINTRATEPPM, 600},    {kPlain, DC_PRINTRATE, 35},         {kSample, DC_SIZE, 220},
      {kSample, DC_EXTRA, 1820},          {kSample, DC_DUPLEX, 1},            {kPlain, DC_DUPLEX, 0},
      {kSample, DC_STAPLE, 0},            {kPlain, DC_STAPLE, 0},             {kSample, DC_COLLATE, 1},
      {kSample, 19, GDI_ERROR},           {kSample, 99, GDI_ERROR},           {kSample, DC_MEDIAREADY, 15},
      {kPlain, DC_MEDIAREADY, 3},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Value(r.printer, r.index), r.answer) << "index " << r.index;
  }
  // The buffer starts as "xx" so the check below can tell that the call wrote an empty string even
  // though it reports zero dependencies.
  WCHAR dependencies[4] = {u'x', u'x'};
  EXPECT_EQ(ui_.capabilities(Open(kSample), nullptr, DC_FILEDEPENDENCIES, dependencies, nullptr), 0u);
  EXPECT_EQ(dependencies[0], 0);
}

TEST_F(CapabilitiesTest, FieldsFollowTheDefaultsAndHaveFallbacksWithout) {
  const DWORD fields = Value(kSample, DC_FIELDS);
  EXPECT_NE(fields, GDI_ERROR);
  // The TrueType answer depends on the fields answer: 6 when DM_TTOPTION is among the fields,
  // otherwise 0.
  EXPECT_EQ(Value(kSample, DC_TRUETYPE), (fields & DM_TTOPTION) ? 6u : 0u);
  struct Row {
    WORD index;
    DWORD fallback;
  };
  // Each row pairs an index with the number answered when the defaults cannot be built.
  for (const Row r : {Row{DC_FIELDS, 0x1FF03}, Row{DC_SIZE, 220}, Row{DC_EXTRA, 1820}, Row{DC_VERSION, 0x500},
                      Row{DC_DRIVER, 0x1203}, Row{DC_TRUETYPE, 5}}) {
    // The defaults cannot be built when the driver cannot be read (after the
    // two calls that find the model file).
    pxl::FailCall(pxl::PlatformCall::kGetPrinterDriver, ERROR_ACCESS_DENIED, 2, 0);
    EXPECT_EQ(Value(kSample, r.index), r.fallback) << "index " << r.index;
    // Clears the injected failure so the next row, and later tests, read the driver normally.
    pxl::ClearFailures();
  }
}

TEST_F(CapabilitiesTest, CollateNeedsVersionFiveOne) {
  // Windows 2000 (5.0) gets no collate answer and Vista (6.0) gets 1; the returned version is put
  // back at the end so later tests are unaffected.
  auto previous = pxl::SetOsVersion({VER_PLATFORM_WIN32_NT, 5, 0, 2195, false});
  EXPECT_EQ(Value(kSample, DC_COLLATE), GDI_ERROR);
  pxl::SetOsVersion({VER_PLATFORM_WIN32_NT, 6, 0, 6000, false});
  EXPECT_EQ(Value(kSample, DC_COLLATE), 1u);
  pxl::SetOsVersion(previous);
}

TEST_F(CapabilitiesTest, TraysLeaveOutOnlyTheOptionOfValue258) {
  // The sample has no such option: all seven trays are listed.
  EXPECT_EQ(Ask<WORD>(kSample, DC_BINS), (std::vector<WORD>{7, 1, 2, 3, 8, 9, 4}));
  // Names come back as fixed 24-character slots, and Names splits them, so the last slot is the
  // last tray.
  EXPECT_EQ(Names(Ask<WCHAR>(kSample, DC_BINNAMES, 24), 24).back(), u"Manual Feed");
  EXPECT_EQ(Ask<WORD>(kPlain, DC_BINS), (std::vector<WORD>{1, 4}));
  // Names are cut to 24 characters.
  EXPECT_EQ(Names(Ask<WCHAR>(kPlain, DC_BINNAMES, 24), 24),
            (std::vector<std::u16string>{u"Tray 1 (the one with the", u"Manual Feed"}));
}

TEST_F(CapabilitiesTest, ResolutionsAreTheOptionValuesAsPairs) {
  // Each resolution is two LONGs, x then y: the sample offers 600x600 and 1200x1200.
  EXPECT_EQ(Ask<LONG>(kSample, DC_ENUMRESOLUTIONS, 2), (std::vector<LONG>{600, 600, 1200, 1200}));
  EXPECT_EQ(Ask<LONG>(kPlain, DC_ENUMRESOLUTIONS, 2), (std::vector<LONG>{600, 600, 300, 600}));
}

TEST_F(CapabilitiesTest, PapersListTheModelThenTheCustomFormsByTheirStoredNames) {
  Initialize(kSample);
  const auto names = Names(Ask<WCHAR>(kSample, DC_PAPERNAMES, 64), 64);
  // 15 entries: ten model papers at 0..9, then five custom sizes at 10..14.
  ASSERT_EQ(names.size(), 15u);
  EXPECT_EQ(names[0], u"Letter");
  EXPECT_EQ(names[9], u"Envelope C5");
  PRINTERDATA data{};
  ASSERT_TRUE(LoadPrinterData(Open(kSample), &data, nullptr));
  // Custom size 1 is registered as 320 x 450 mm, the others as A4.
  EXPECT_EQ(names[10], std::u16string(data.aszCustomName[0]) + u" (320x450 mm)");
  EXPECT_EQ(names[14], std::u16string(data.aszCustomName[4]) + u" (210x297 mm)");

  const auto sizes = Ask<POINT>(kSample, DC_PAPERSIZE);
  ASSERT_EQ(sizes.size(), 15u);
  // Sizes are in 0.1 mm, so Letter's 8.5 x 11 inches comes out as 2159 x 2794.
  EXPECT_EQ(sizes[0].x, 2159);
  EXPECT_EQ(sizes[0].y, 2794);
  EXPECT_EQ(sizes[10].x, 3200);
  EXPECT_EQ(sizes[10].y, 4500);

  // Paper numbers are spooler form positions: the model's A4 is the form "A4".
  const auto numbers = Ask<WORD>(kSample, DC_PAPERS);
  ASSERT_EQ(numbers.size(), 15u);
  // A zero would mean a paper with no spooler form.
  for (WORD n : numbers) EXPECT_GT(n, 0);
  EXPECT_EQ(numbers[4], 9);  // A4 is the ninth standard form
}

TEST_F(CapabilitiesTest, ExtentsTakeOnlyPapersThatHaveASize) {
  // Not set up: no custom form exists, so the five custom entries stay empty.
  const auto sizes = Ask<POINT>(kSample, DC_PAPERSIZE);
  ASSERT_EQ(sizes.size(), 15u);
  EXPECT_EQ(sizes[14].x, 0);
  // Only the ten model papers are scanned, because the empty custom entries would drag the minimum
  // down to 0.
  LONG min_w = 1 << 30, min_l = 1 << 30, max_w = 0, max_l = 0;
  for (std::size_t i = 0; i < 10; ++i) {
    min_w = std::min(min_w, sizes[i].x);
    min_l = std::min(min_l, sizes[i].y);
    max_w = std::max(max_w, sizes[i].x);
    max_l = std::max(max_l, sizes[i].y);
  }
  const DWORD minimum = Value(kSample, DC_MINEXTENT), maximum = Value(kSample, DC_MAXEXTENT);
  // LOWORD holds the width and HIWORD the length, so the extents pack both into one DWORD.
  EXPECT_EQ(LOWORD(minimum), min_w);
  EXPECT_EQ(HIWORD(minimum), min_l);
  EXPECT_EQ(LOWORD(maximum), max_w);
  EXPECT_EQ(HIWORD(maximum), max_l);
  // A zero minimum would mean the empty custom entries were counted.
  EXPECT_NE(minimum, 0u);
}

TEST_F(CapabilitiesTest, MoreCustomFormsThanCustomOptionsStayWithinTheCount) {
  // The model offers two custom sizes, but all five exist as forms.
  Initialize(kFewCustom);
  HANDLE h = Open(kFewCustom);
  // Adds printer forms named "FEW-Custom Size 3" to "5", each 100 x 200 mm given in 0.001 mm, so
  // more custom forms exist than the model has custom options.
  for (int k = 3; k <= 5; ++k) {
    std::u16string name = u"Custom Size " + std::u16string(1, static_cast<char16_t>(u'0' + k));
    std::u16string stored = u"FEW-" + name;
    FORM_INFO_1W form{FORM_PRINTER, stored.data(), {100000, 200000}, {0, 0, 100000, 200000}};
    ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
  }
  const auto numbers = Ask<WORD>(kFewCustom, DC_PAPERS);
  // The extra forms do not raise the count: three papers plus the model's two custom sizes still
  // gives 5.
  EXPECT_EQ(numbers.size(), 5u);  // three papers and two custom sizes
  const auto names = Names(Ask<WCHAR>(kFewCustom, DC_PAPERNAMES, 64), 64);
  ASSERT_EQ(names.size(), 5u);
  EXPECT_EQ(names[2], u"A4");
  EXPECT_NE(names[4].find(u"(210x297 mm)"), std::u16string::npos);
}

TEST_F(CapabilitiesTest, MediaReadyNamesEveryPaperOption) {
  const auto names = Names(Ask<WCHAR>(kPlain, DC_MEDIAREADY, 64), 64);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Letter", u"Legal", u"A4"}));
}

TEST_F(CapabilitiesTest, AnUnknownPrinterAnswersFailureForEveryIndex) {
  for (WORD index : {DC_FIELDS, DC_PAPERS, DC_ORIENTATION, DC_COLORDEVICE}) {
    // With no printer handle, every index answers GDI_ERROR, the size-returning ones included.
    EXPECT_EQ(ui_.capabilities(nullptr, nullptr, index, nullptr, nullptr), GDI_ERROR);
  }
}

}  // namespace
