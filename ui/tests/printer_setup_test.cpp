// Setting a printer up at its installation and at a driver upgrade: forms,
// printer data and its version, and the resource library's binding.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "kernel/last_error.h"
#include "model/custom_forms.h"
#include "model/printer_record.h"
#include "model/printerdata.h"
#include "spooler/spooler_control.h"
#include "ui_fixture.h"
#include "ui_internal.h"

using namespace uitest;

namespace {

// Fixture helpers that read back, through the handle from Open, what setup registered: the
// spooler's forms and the stored printer data blob.
class PrinterSetupTest : public UiTest {
 protected:
  // Uses two calls: the first, with no buffer, only learns the byte count needed, and the second
  // fills storage. Each returned FORM_INFO_1W's pName points into storage, so storage must stay
  // alive and unchanged while the forms are read.
  std::vector<FORM_INFO_1W> Forms(HANDLE h, std::vector<BYTE>* storage) {
    DWORD needed = 0, count = 0;
    EnumFormsW(h, 1, nullptr, 0, &needed, &count);
    storage->assign(needed, 0);
    EXPECT_TRUE(EnumFormsW(h, 1, storage->data(), needed, &needed, &count));
    const auto* f = reinterpret_cast<const FORM_INFO_1W*>(storage->data());
    return std::vector<FORM_INFO_1W>(f, f + count);
  }
  // Returns a pointer into forms, so it is valid only while that vector lives; returns nullptr
  // when no form has that name.
  const FORM_INFO_1W* FindForm(const std::vector<FORM_INFO_1W>& forms, std::u16string_view name) {
    for (const auto& f : forms) {
      if (name == f.pName) return &f;
    }
    return nullptr;
  }
  // An empty vector means nothing is stored yet, because the blob read failed. The blob is copied
  // before it is freed.
  std::vector<BYTE> StoredData(HANDLE h) {
    DWORD size = 0;
    BYTE* blob = nullptr;
    if (!ReadPrinterDataBlob(h, &size, BLOB_PRINTERDATA, 0, &blob, 0)) return {};
    std::vector<BYTE> bytes(blob, blob + size);
    FreePrinterDataBlob(blob);
    return bytes;
  }
};

TEST_F(PrinterSetupTest, InitializeRegistersTheModelsFormsAndPrinterDataOnce) {
  HANDLE h = Open(kFewCustom);
  std::vector<BYTE> storage;
  // The spooler's own form count, taken before Initialize, so the test can count only the forms
  // setup adds.
  const std::size_t builtin = Forms(h, &storage).size();
  EXPECT_TRUE(StoredData(h).empty());
  Initialize(kFewCustom);
  auto forms = Forms(h, &storage);
  // Custom sizes 1 and 2 and the banner paper; the standard sizes are the spooler's own.
  EXPECT_EQ(forms.size(), builtin + 3);
  const FORM_INFO_1W* first = FindForm(forms, u"FEW-Custom Size 1");
  const FORM_INFO_1W* second = FindForm(forms, u"FEW-Custom Size 2");
  const FORM_INFO_1W* banner = FindForm(forms, u"Banner 210 x 900");
  // On failure, the lambda lists every form name to show what was registered instead.
  ASSERT_TRUE(first && second && banner) << [&] {
    std::string names;
    // Narrows each UTF-16 unit to a char; this is enough for the ASCII names printed here.
    for (const auto& f : forms) names += std::string(f.pName, f.pName + std::u16string_view(f.pName).size()) + "; ";
    return names;
  }();
  // Form sizes are in thousandths of a millimetre: 320000 by 450000 is 320 by 450 mm, matching
  // "Custom Size 1 (320x450)".
  EXPECT_EQ(first->Size.cx, 320000);
  EXPECT_EQ(first->Size.cy, 450000);
  EXPECT_EQ(second->Size.cx, 210000);
  EXPECT_EQ(second->Size.cy, 297000);
  EXPECT_EQ(banner->Size.cx, 210000);
  EXPECT_EQ(banner->Size.cy, 900000);
  // The margins are 4.2 mm left, 5 mm top, 4.3 mm right and 6 mm bottom, so right is 210000 - 4300
  // = 205700.
  EXPECT_EQ(banner->ImageableArea.left, 4200);
  EXPECT_EQ(banner->ImageableArea.top, 5000);
  EXPECT_EQ(banner->ImageableArea.right, 210000 - 4300);
  EXPECT_EQ(banner->ImageableArea.bottom, 900000 - 6000);
  const auto data = StoredData(h);
  ASSERT_EQ(data.size(), PRINTERDATA_SIZE);
  PRINTERDATA record;
  std::memcpy(&record, data.data(), sizeof record);
  EXPECT_EQ(record.wVersion, PRINTERDATA_VERSION);

  // A second event, and a driver upgrade, change nothing.
  Initialize(kFewCustom);
  // The printer name and no old driver directory.
  DRIVER_UPGRADE_INFO_1 upgrade{const_cast<LPWSTR>(kFewCustom), nullptr};
  EXPECT_TRUE(ui_.upgrade(1, reinterpret_cast<LPBYTE>(&upgrade)));
  auto again = Forms(h, &storage);
  EXPECT_EQ(again.size(), builtin + 3);
  // Byte-equal data shows that neither the second event nor the upgrade rewrote the record.
  EXPECT_EQ(StoredData(h), data);
}

TEST_F(PrinterSetupTest, ACustomFormThatExistsKeepsItsSize) {
  HANDLE h = Open(kFewCustom);
  std::u16string name = u"FEW-Custom Size 1";
  // Pre-registers the custom name as a 111 by 222 mm form before setup runs.
  FORM_INFO_1W mine{FORM_PRINTER, name.data(), {111000, 222000}, {0, 0, 111000, 222000}};
  ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&mine)));
  Initialize(kFewCustom);
  std::vector<BYTE> storage;
  const auto forms = Forms(h, &storage);
  const FORM_INFO_1W* kept = FindForm(forms, name);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Size.cx, 111000);
}

TEST_F(PrinterSetupTest, RegisteringStopsAtARefusedForm) {
  HANDLE h = Open(kFewCustom);
  ModelForPrinter model(h);
  ASSERT_TRUE(model);
  // Makes AddForm fail with access denied. The test expects only the first registration to see the
  // refusal and the later ones to succeed.
  pxl::FailCall(pxl::PlatformCall::kAddForm, ERROR_ACCESS_DENIED);
  EXPECT_FALSE(RegisterModelForms(h, model.get()));
  EXPECT_TRUE(RegisterModelForms(h, model.get()));
  EXPECT_TRUE(RegisterModelForms(h, model.get()));
}

TEST_F(PrinterSetupTest, OlderPrinterDataIsUpgradedWithinWhatWasStored) {
  HANDLE h = Open(kSample);
  // A record of the previous version, 1500 bytes long, whose size field claims more.
  std::vector<BYTE> old(1500);
  // A varied byte pattern, so the bytes the upgrade keeps can be told apart from zero fill.
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<BYTE>(i * 7 + 1);
  PRINTERDATA header{};
  header.wSize = PRINTERDATA_SIZE;
  header.wFormat = PRINTERDATA_FORMAT;
  header.wVersion = 0x1202;
  // Only the 8-byte header is overwritten. Its size field claims PRINTERDATA_SIZE although just
  // 1500 bytes are written.
  std::memcpy(old.data(), &header, 8);
  // Clears 66 bytes starting at the szJobUser field.
  std::memset(old.data() + offsetof(PRINTERDATA, szJobUser), 0, 66);
  ASSERT_TRUE(WritePrinterDataBlob(h, old.data(), static_cast<DWORD>(old.size()), BLOB_PRINTERDATA, 0));
  ModelForPrinter model(h);
  ASSERT_TRUE(UpgradePrinterData(h, model.get()));
  const auto stored = StoredData(h);
  ASSERT_EQ(stored.size(), PRINTERDATA_SIZE);
  PRINTERDATA record;
  std::memcpy(&record, stored.data(), sizeof record);
  EXPECT_EQ(record.wVersion, PRINTERDATA_VERSION);
  EXPECT_EQ(record.wSize, PRINTERDATA_SIZE);
  // The stored bytes stay (the texts cut to their fields), the rest is zero.
  EXPECT_EQ(std::memcmp(stored.data() + 8, old.data() + 8, 78 - 8), 0);
  EXPECT_EQ(std::memcmp(stored.data() + 152, old.data() + 152, 400), 0);
  // Everything past the 1500 stored bytes, up to PRINTERDATA_SIZE, must be zero.
  for (std::size_t i = 1500; i < stored.size(); ++i) ASSERT_EQ(stored[i], 0) << "byte " << i;
}

TEST_F(PrinterSetupTest, UpgradeWithoutDataOrModelFails) {
  HANDLE h = Open(kSample);
  // With no stored record and a null model, the upgrade returns false.
  EXPECT_FALSE(UpgradePrinterData(h, nullptr));
}

TEST_F(PrinterSetupTest, DriverUpgradeChecksItsArgumentsAndClosesThePrinter) {
  DRIVER_UPGRADE_INFO_1 info{const_cast<LPWSTR>(kSample), nullptr};
  struct Case {
    DWORD level;
    DRIVER_UPGRADE_INFO_1* info;
  };
  DRIVER_UPGRADE_INFO_1 nobody{const_cast<LPWSTR>(u"Nobody"), nullptr};
  // Three calls that are each refused: level 2, a null info pointer, and a printer that does not
  // exist.
  for (const Case c : {Case{2, &info}, Case{1, nullptr}, Case{1, &nobody}}) {
    // Clears the last error first, so the check below sees only the error this call sets.
    SetLastError(0);
    EXPECT_FALSE(ui_.upgrade(c.level, reinterpret_cast<LPBYTE>(c.info)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The open handle count is compared before and after, so the upgrade and the initialize event
  // must close every handle they open.
  const std::size_t handles = pxl::spooler::OpenPrinterHandles();
  EXPECT_TRUE(ui_.upgrade(1, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(pxl::spooler::OpenPrinterHandles(), handles);
  // Only the handle count matters here, so the return value is not checked.
  ui_.printer_event(const_cast<LPWSTR>(kSample), PRINTER_EVENT_INITIALIZE, 0, 0);
  EXPECT_EQ(pxl::spooler::OpenPrinterHandles(), handles);
  // Other events and unknown printers still answer TRUE.
  EXPECT_TRUE(ui_.printer_event(const_cast<LPWSTR>(kSample), PRINTER_EVENT_DELETE, 0, 0));
  EXPECT_TRUE(ui_.printer_event(const_cast<LPWSTR>(u"Nobody"), PRINTER_EVENT_INITIALIZE, 0, 0));
}

// The last path component, after '/' or '\\', is replaced with the sibling's name.
TEST(ResourceBindingTest, SiblingPathIsBuiltOnlyWhenItFits) {
  WCHAR out[32];
  EXPECT_TRUE(BuildSiblingPath(u"/opt/pxl/lib/libpxlui.so", u"libpxlres.so", out, 32));
  EXPECT_EQ(std::u16string(out), u"/opt/pxl/lib/libpxlres.so");
  EXPECT_TRUE(BuildSiblingPath(u"C:\\drv\\pxlui.dll", u"pxlres.dll", out, 32));
  EXPECT_EQ(std::u16string(out), u"C:\\drv\\pxlres.dll");
  // Exactly full (25 characters and the terminator), and one too many.
  EXPECT_TRUE(BuildSiblingPath(u"/opt/pxl/lib/x", u"libpxlres.so", out, 26));
  EXPECT_FALSE(BuildSiblingPath(u"/opt/pxl/lib/x", u"libpxlres.so", out, 25));
  std::u16string deep(300, u'a');
  deep += u"/libpxlui.so";
  WCHAR path[260];
  // The directory alone is 300 characters, more than the 260-character buffer can hold.
  EXPECT_FALSE(BuildSiblingPath(deep.c_str(), u"libpxlres.so", path, 260));
}

}  // namespace

namespace {

// The library copied to a folder of its own, without its resource library.
TEST(ResourceBindingTest, WithoutItsResourceLibraryTheLibraryStillAnswers) {
  pxltest::ScopedStateDir state;
  const std::string copy = state.path() + "/libpxlui.so";
  {
    // The braces close both streams, so the copy is complete before LoadLibraryW reads it.
    std::ifstream in(PXLUI_LIBRARY, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  HMODULE library = LoadLibraryW(Wide(copy).c_str());
  ASSERT_NE(library, nullptr);
  auto capabilities = reinterpret_cast<PFN_DrvDeviceCapabilities>(GetProcAddress(library, "DrvDeviceCapabilities"));
  auto printer_event = reinterpret_cast<PFN_DrvPrinterEvent>(GetProcAddress(library, "DrvPrinterEvent"));
  ASSERT_TRUE(capabilities && printer_event);
  std::u16string model = Wide(pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
  // Fields in order: version 3, driver name, no environment, renderer path, model data file, and
  // this library as the configuration file.
  DRIVER_INFO_2W info{3, const_cast<LPWSTR>(u"Lone Driver"), nullptr, const_cast<LPWSTR>(u"libpxlrend.so"),
                      model.data(), const_cast<LPWSTR>(u"libpxlui.so")};
  ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  pxltest::AddPrinterOnDriver(u"Lone", u"Lone Driver");
  EXPECT_TRUE(printer_event(const_cast<LPWSTR>(u"Lone"), PRINTER_EVENT_INITIALIZE, 0, 0));
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Lone"), &h, nullptr));
  const DWORD count = capabilities(h, nullptr, DC_PAPERNAMES, nullptr, nullptr);
  // DC_PAPERNAMES gives each name a 64-character slot, so the buffer holds count times 64 WCHARs.
  ASSERT_EQ(count, 15u);
  std::vector<WCHAR> names(count * 64);
  EXPECT_EQ(capabilities(h, nullptr, DC_PAPERNAMES, names.data(), nullptr), count);
  // The custom names go without the unit text the resource library would give.
  EXPECT_EQ(std::u16string(names.data() + 10 * 64), u"Custom Size 1 (320x450)");
  ClosePrinter(h);
  // The printer is closed before its library is unloaded.
  FreeLibrary(library);
}

}  // namespace
