// DEVMODE conversion in each direction and size, and the driver default.
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/last_error.h"
#include "model/drvdevmode.h"
#include "ui_fixture.h"

using namespace uitest;

namespace {

class ConversionTest : public UiTest {
 protected:
  std::vector<BYTE> Default(DWORD mode) {
    std::vector<BYTE> dm(DRVDEVMODE_SIZE + 16, 0xEE);
    LONG size = DRVDEVMODE_SIZE;
    EXPECT_TRUE(ui_.convert(const_cast<LPWSTR>(kSample), nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), &size, mode));
    EXPECT_EQ(size, DRVDEVMODE_SIZE);
    EXPECT_EQ(dm[DRVDEVMODE_SIZE], 0xEE) << "written past the record";
    dm.resize(DRVDEVMODE_SIZE);
    return dm;
  }
};

TEST_F(ConversionTest, DriverDefaultFillsTheWholeRecord) {
  auto dm = Default(CDM_DRIVER_DEFAULT);
  const auto* devmode = reinterpret_cast<const DEVMODEW*>(dm.data());
  EXPECT_EQ(devmode->dmSize, 220);
  EXPECT_EQ(devmode->dmDriverExtra, 1820);
  EXPECT_EQ(devmode->dmDriverVersion, 0x1203);
  // The old 3.51 request is answered with the same default.
  EXPECT_EQ(Default(CDM_CONVERT351), dm);
}

TEST_F(ConversionTest, TooSmallBufferTellsTheSizeNeeded) {
  for (DWORD mode : {CDM_DRIVER_DEFAULT, CDM_CONVERT351}) {
    std::vector<BYTE> dm(100);
    LONG size = 100;
    SetLastError(0);
    EXPECT_FALSE(ui_.convert(const_cast<LPWSTR>(kSample), nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), &size, mode));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, DRVDEVMODE_SIZE);
  }
  // A printer that does not exist gets no default.
  std::vector<BYTE> dm(DRVDEVMODE_SIZE);
  LONG size = DRVDEVMODE_SIZE;
  EXPECT_FALSE(ui_.convert(const_cast<LPWSTR>(u"Nobody"), nullptr, reinterpret_cast<DEVMODEW*>(dm.data()), &size,
                           CDM_DRIVER_DEFAULT));
}

TEST_F(ConversionTest, ConvertsBetweenVersionsEachWay) {
  auto current = Default(CDM_DRIVER_DEFAULT);
  // Down to an older, smaller record: the destination says its own size.
  std::vector<BYTE> older(188 + 120, 0);
  auto* old_dm = reinterpret_cast<DEVMODEW*>(older.data());
  old_dm->dmSpecVersion = 0x0320;
  old_dm->dmSize = 188;
  old_dm->dmDriverExtra = 120;
  LONG size = static_cast<LONG>(older.size());
  ASSERT_TRUE(ui_.convert(const_cast<LPWSTR>(kSample), reinterpret_cast<DEVMODEW*>(current.data()), old_dm, &size,
                          CDM_CONVERT));
  EXPECT_EQ(size, 188 + 120);
  EXPECT_EQ(old_dm->dmSize, 188);
  const auto* cur = reinterpret_cast<const DEVMODEW*>(current.data());
  EXPECT_EQ(old_dm->dmOrientation, cur->dmOrientation);
  EXPECT_EQ(old_dm->dmPaperSize, cur->dmPaperSize);
  // And back up into a current record.
  std::vector<BYTE> again = current;
  auto* up = reinterpret_cast<DEVMODEW*>(again.data());
  up->dmOrientation = 0;
  size = DRVDEVMODE_SIZE;
  ASSERT_TRUE(ui_.convert(const_cast<LPWSTR>(kSample), old_dm, up, &size, CDM_CONVERT));
  EXPECT_EQ(size, DRVDEVMODE_SIZE);
  EXPECT_EQ(up->dmOrientation, cur->dmOrientation);
  // A destination too small for its own size is refused.
  size = 100;
  EXPECT_FALSE(ui_.convert(const_cast<LPWSTR>(kSample), old_dm, up, &size, CDM_CONVERT));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
