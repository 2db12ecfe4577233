// The document and device sheets as applications and the printer folder
// open them through the spooler: OK copies the working settings back (the
// DEVMODE out, the stored printer data), Cancel changes nothing, a sheet
// without permission stores nothing, and a start that fails undoes itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "compstui/compstui.h"
#include "kernel/global_memory.h"
#include "kernel/module.h"
#include "model/items.h"
#include "model/printer_record.h"
#include "controls/controls.h"
#include "model/custom_forms.h"
#include "model/model_query.h"
#include "sheets/sheet_session.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "user/test_driver.h"
#include "win/winspool.h"

namespace {

// The printer every test in this file works on; SetUp adds it on the driver it installs, and the
// document sheet calls pass it again as the device name.
constexpr char16_t kPrinter[] = u"Sheet Printer";

// The fixture installs a driver whose data file is the KVC4520 model and whose configuration file
// is the user-interface library, adds kPrinter on it and opens it with full access. The state_
// member is built before SetUp runs.
class SheetTest : public ::testing::Test {
 protected:
  // The driver must exist before AddPrinterOnDriver names it. Message boxes are cleared so that a
  // test sees only its own.
  void SetUp() override {
    std::string model = pxltest::BinaryDir() + "/data/models/KVC4520.DDD";
    // Each byte becomes one char16_t, so the path is taken as plain ASCII.
    std::u16string data(model.begin(), model.end());
    std::string ui = PXLUI_LIBRARY;
    std::u16string config(ui.begin(), ui.end());
    // The data and config strings must outlive AddPrinterDriverW, because info points into their
    // buffers.
    DRIVER_INFO_2W info{};
    info.cVersion = 3;
    info.pName = const_cast<LPWSTR>(u"Sheet Driver");
    info.pDriverPath = const_cast<LPWSTR>(u"libpxlrend.so");
    info.pDataFile = data.data();
    info.pConfigFile = config.data();
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    pxltest::AddPrinterOnDriver(kPrinter, u"Sheet Driver");
    // Full access lets the device sheet store printer data. Read-only handles come from Open in
    // the test itself.
    printer_ = Open(PRINTER_ALL_ACCESS);
    pxl::user::ClearMessageBoxes();
  }
  // Every handle Open made is closed here, printer_ included. Failures injected into compstui are
  // cleared so that an unused FailNextPageAdd cannot reach the next test.
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
    pxl::compstui::ClearFailures();
    pxl::user::ClearMessageBoxes();
  }
  // Each handle is kept in opened_, so a test never closes one itself.
  HANDLE Open(ACCESS_MASK access) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &defaults));
    opened_.push_back(h);
    return h;
  }
  // The sheet's working settings, as a page sees them.
  static SHEETCONTEXT* Context(HWND frame) {
    // The current page window holds the SHEETCONTEXT pointer in DWLP_USER. Reading it through the
    // frame gives the working DEVMODE and printer data that the pages edit before OK copies them
    // out.
    auto page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
    return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER));
  }
  // Opens the document sheet; the script sets landscape and presses button.
  LONG RunDocumentSheet(int button, std::vector<BYTE>* out) {
    // The 0xCC fill lets a Cancel that writes nothing be compared byte for byte.
    out->assign(DRVDEVMODE_SIZE, 0xCC);
    // The script runs when the sheet is shown, inside DocumentPropertiesW, so it must be
    // registered before that call.
    pxl::commctrl::ScriptPropertySheet([button](HWND frame) {
      SHEETCONTEXT* context = Context(frame);
      ASSERT_NE(context, nullptr);
      // The working copy is written directly, not through a control, so landscape reaches out only
      // if OK copies the working settings back.
      context->pdm->dm.dmOrientation = DMORIENT_LANDSCAPE;
      pxl::commctrl::PressButton(frame, button);
    });
    // DM_IN_PROMPT shows the sheet and DM_OUT_BUFFER asks for the result in out. With no input
    // DEVMODE, the sheet starts from the printer's settings. The call answers IDOK or IDCANCEL
    // after the button.
    return DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter),
                               reinterpret_cast<DEVMODEW*>(out->data()), nullptr,
                               DM_IN_PROMPT | DM_OUT_BUFFER);
  }
  // The stored data is loaded fresh on each call, so it shows what a sheet saved and not what its
  // working copy holds.
  std::u16string StoredUserName() {
    PRINTERDATA pd{};
    EXPECT_TRUE(LoadPrinterData(printer_, &pd, nullptr));
    return std::u16string(pd.szJobUser);
  }
  // Opens the device sheet on `printer`; the script renames the job user.
  BOOL RunDeviceSheet(HANDLE printer, int button) {
    // The rename goes through SetItemValueChecked on the working DEVMODE and printer data, and the
    // assertion stops the script if the value is refused.
    pxl::commctrl::ScriptPropertySheet([button](HWND frame) {
      SHEETCONTEXT* context = Context(frame);
      ASSERT_NE(context, nullptr);
      ITEMVALUE name = ItemText(u"Changed");
      ASSERT_TRUE(SetItemValueChecked(1027, context->pdm, context->ppd, -1, ITEMTYPE_WTEXT, &name));
      pxl::commctrl::PressButton(frame, button);
    });
    // This answers TRUE when the sheet closed with OK and FALSE on Cancel, as the tests below
    // expect.
    return PrinterPropertiesW(nullptr, printer);
  }
  pxltest::ScopedStateDir state_;
  HANDLE printer_ = nullptr;
  std::vector<HANDLE> opened_;
};

TEST_F(SheetTest, DocumentSheetOkCopiesTheWorkingSettings) {
  std::vector<BYTE> out;
  ASSERT_EQ(RunDocumentSheet(PSBTN_OK, &out), IDOK);
  const auto* dm = reinterpret_cast<const DRVDEVMODE*>(out.data());
  EXPECT_EQ(dm->dm.dmOrientation, DMORIENT_LANDSCAPE);
  // dmSize counts only the public DEVMODEW; the driver's own part follows it inside the
  // DRVDEVMODE_SIZE bytes.
  EXPECT_EQ(dm->dm.dmSize, sizeof(DEVMODEW));
  // After OK, no page handles or compstui sheets may remain alive.
  EXPECT_EQ(pxl::commctrl::LivePageHandles(), 0u);
  EXPECT_EQ(pxl::compstui::OpenSheets(), 0);
}

TEST_F(SheetTest, DocumentSheetCancelChangesNothing) {
  std::vector<BYTE> out;
  ASSERT_EQ(RunDocumentSheet(PSBTN_CANCEL, &out), IDCANCEL);
  // Every one of the DRVDEVMODE_SIZE bytes must still hold the 0xCC fill.
  EXPECT_EQ(out, std::vector<BYTE>(DRVDEVMODE_SIZE, 0xCC));
}

TEST_F(SheetTest, SilentPathAnswersTheMergedDefaults) {
  std::vector<BYTE> out(DRVDEVMODE_SIZE, 0);
  // Mode 0 with no buffers shows no sheet and answers only the size a caller must allocate.
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), nullptr, nullptr, 0),
            static_cast<LONG>(DRVDEVMODE_SIZE));
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter),
                                reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_OUT_BUFFER),
            IDOK);
  // DM_OUT_BUFFER alone gives the defaults without a sheet, and they are portrait.
  EXPECT_EQ(reinterpret_cast<const DRVDEVMODE*>(out.data())->dm.dmOrientation, DMORIENT_PORTRAIT);
}

TEST_F(SheetTest, DeviceSheetStoresThePrinterDataOnlyOnOk) {
  // Cancel runs first so that before is still the untouched name when it is compared.
  std::u16string before = StoredUserName();
  EXPECT_FALSE(RunDeviceSheet(printer_, PSBTN_CANCEL));
  EXPECT_EQ(StoredUserName(), before);
  EXPECT_TRUE(RunDeviceSheet(printer_, PSBTN_OK));
  EXPECT_EQ(StoredUserName(), u"Changed");
}

TEST_F(SheetTest, ReadOnlyDeviceSheetClosesWithOkAndStoresNothing) {
  std::u16string before = StoredUserName();
  // A PRINTER_ACCESS_USE handle may not store printer data. The sheet still opens on it and OK
  // still answers TRUE, but the stored name stays as before.
  HANDLE user = Open(PRINTER_ACCESS_USE);
  EXPECT_TRUE(RunDeviceSheet(user, PSBTN_OK)) << "OK closes the sheet";
  EXPECT_EQ(pxl::compstui::OpenSheets(), 0);
  EXPECT_EQ(StoredUserName(), before);
}

// The device sheet's working copy holds the printer's passwords in clear:
// OK stores the printer's settings without them, and the sheet still hands
// the user's own values to their protected store.
TEST_F(SheetTest, DeviceSheetStoresNoPasswordInClear) {
  // The three password items and the job user are set in the working copy, then OK stores it.
  pxl::commctrl::ScriptPropertySheet([](HWND frame) {
    SHEETCONTEXT* context = Context(frame);
    ASSERT_NE(context, nullptr);
    for (ITEMID item : {1096, 1118, 1119}) {
      ITEMVALUE secret = ItemText(u"S3cretWord");
      ASSERT_TRUE(SetItemValueChecked(item, context->pdm, context->ppd, -1, ITEMTYPE_WTEXT, &secret)) << item;
    }
    ITEMVALUE user = ItemText(u"VisibleName");
    ASSERT_TRUE(SetItemValueChecked(1027, context->pdm, context->ppd, -1, ITEMTYPE_WTEXT, &user));
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  ASSERT_TRUE(PrinterPropertiesW(nullptr, printer_));
  BYTE* blob = nullptr;
  DWORD size = 0;
  // The stored record is read as raw bytes, so the search sees exactly what was written.
  ASSERT_TRUE(ReadPrinterDataBlob(printer_, &size, 2, 0, &blob, 0));
  const std::u16string secret = u"S3cretWord";
  const BYTE* text = reinterpret_cast<const BYTE*>(secret.data());
  const BYTE* begin = blob;
  const BYTE* end = blob + size;
  // The UTF-16 bytes of the password are searched for; reaching end means no copy of it lies
  // anywhere in the blob.
  EXPECT_EQ(std::search(begin, end, text, text + secret.size() * sizeof(char16_t)), end)
      << "a password in the shared printer data";
  // The search would see a text that is stored: the user name is.
  const std::u16string name = u"VisibleName";
  text = reinterpret_cast<const BYTE*>(name.data());
  // The user name, in the same encoding, must be found, so the miss above cannot come from the
  // record being stored in another form.
  EXPECT_NE(std::search(begin, end, text, text + name.size() * sizeof(char16_t)), end);
  FreePrinterDataBlob(blob);
}

TEST_F(SheetTest, FailedPageAddUndoesTheStart) {
  // Live global blocks and the compstui counter are recorded first; after the failed start both
  // must be back at these values.
  long blocks = pxl::GlobalBlocksLive();
  const int gone = pxl::compstui::PagesGoneBeforeDestroy();
  // The next page add is refused. TearDown clears the failure if it never fires.
  pxl::compstui::FailNextPageAdd(1);
  std::vector<BYTE> out(DRVDEVMODE_SIZE, 0);
  // A failed start answers a negative value, not IDOK or IDCANCEL.
  EXPECT_LT(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter),
                                reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
                                DM_IN_PROMPT | DM_OUT_BUFFER),
            0);
  EXPECT_EQ(pxl::commctrl::LivePageHandles(), 0u) << "the page made before the refusal is gone";
  EXPECT_EQ(pxl::compstui::PagesGoneBeforeDestroy(), gone) << "compstui destroys the page it took, the driver does not";
  EXPECT_EQ(pxl::GlobalBlocksLive(), blocks) << "context, pages and snapshots are freed";
  // The session was not left marked started: the next sheet runs.
  ASSERT_EQ(RunDocumentSheet(PSBTN_OK, &out), IDOK);
}

TEST_F(SheetTest, AdvancedDocumentPropertiesRunTheSheet) {
  std::vector<BYTE> out(DRVDEVMODE_SIZE, 0);
  pxl::commctrl::ScriptPropertySheet([](HWND frame) { pxl::commctrl::PressButton(frame, PSBTN_OK); });
  std::string path = PXLUI_LIBRARY;
  // The same library the spooler loads is opened, and its export is found by name.
  HMODULE library = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
  ASSERT_NE(library, nullptr);
  auto fn = reinterpret_cast<LONG (*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*)>(
      GetProcAddress(library, "DrvAdvancedDocumentProperties"));
  ASSERT_NE(fn, nullptr);
  // Null buffers ask for the size, as with DocumentPropertiesW.
  EXPECT_EQ(fn(nullptr, printer_, const_cast<LPWSTR>(kPrinter), nullptr, nullptr),
            static_cast<LONG>(DRVDEVMODE_SIZE));
  // With a buffer the sheet runs, the script presses OK, and the call answers 1.
  EXPECT_EQ(fn(nullptr, printer_, const_cast<LPWSTR>(kPrinter), reinterpret_cast<DEVMODEW*>(out.data()),
               nullptr), 1);
  EXPECT_EQ(reinterpret_cast<const DRVDEVMODE*>(out.data())->dm.dmSize, sizeof(DEVMODEW));
  FreeLibrary(library);
}

// The custom sizes a sheet starts with are those of the spooler's forms of
// their names (0.001 mm there, 0.1 mm in the settings); a custom size
// without its form is A4.
TEST_F(SheetTest, TheSheetTakesTheCustomSizesFromTheSpoolersForms) {
  // The model data gives the names of custom sizes 1 and 2, which are the names of their spooler
  // forms.
  MODELDB* model = OpenPrinterModelData(printer_);
  ASSERT_NE(model, nullptr);
  const std::u16string first = GetCustomSizeName(model, 1);
  const std::u16string second = GetCustomSizeName(model, 2);
  // 100000 by 150000 thousandths of a millimetre is 100 by 150 mm, which the sheet must show as
  // 1000 by 1500 tenths.
  FORM_INFO_1W form{FORM_USER, const_cast<LPWSTR>(first.c_str()), {100000, 150000}, {0, 0, 100000, 150000}};
  // SetDriverForm fails when the form does not exist yet, and AddDriverForm then creates it;
  // either way form 1 ends up 100 by 150 mm.
  if (!SetDriverForm(printer_, first.c_str(), 1, &form, model)) {
    ASSERT_TRUE(AddDriverForm(printer_, 1, &form, model));
  }
  // The result is ignored: whether or not the form existed, size 2 now has none, so it takes A4
  // (2100 by 2970 tenths).
  DeleteDriverForm(printer_, second.c_str(), model);
  ClosePrinterModelData(model);
  std::vector<LONG> sizes;
  pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
    SHEETCONTEXT* context = Context(frame);
    // The four items are read in the order the expectation below lists them.
    for (ITEMID item : {1033, 1038, 1034, 1039}) sizes.push_back(ReadNumber(item, context->pdm, context->ppd));
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  std::vector<BYTE> out(DRVDEVMODE_SIZE);
  // The answer is ignored: the script cancels, and only the values it read matter.
  DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), reinterpret_cast<DEVMODEW*>(out.data()),
                      nullptr, DM_IN_PROMPT | DM_OUT_BUFFER);
  EXPECT_EQ(sizes, (std::vector<LONG>{1000, 1500, 2100, 2970}));
}

// The device sheet corrects, before any page shows, an output bin of the
// stapler that the printer does not have and an account id it does not take.
TEST_F(SheetTest, TheDeviceSheetCorrectsWhatThePrinterCannotHave) {
  std::vector<BYTE> dm(DRVDEVMODE_SIZE);
  // The printer's defaults are fetched first so that only items 265 and 544 differ from what it
  // takes.
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kPrinter), reinterpret_cast<DEVMODEW*>(dm.data()),
                                nullptr, DM_OUT_BUFFER),
            IDOK);
  auto* devmode = reinterpret_cast<DRVDEVMODE*>(dm.data());
  ASSERT_TRUE(WriteNumber(265, devmode, nullptr, 27));
  ASSERT_TRUE(WriteNumber(544, devmode, nullptr, 5));
  DWORD needed = 0;
  // The first call, with no buffer, answers only the size; the second fills it.
  GetPrinterW(printer_, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer_, 2, info.data(), needed, &needed));
  auto* printer = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
  // Only the DEVMODE pointer is replaced, so SetPrinterW stores the edited settings as the
  // printer's default and keeps everything else.
  printer->pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
  ASSERT_TRUE(SetPrinterW(printer_, 2, info.data(), 0));
  PRINTERDATA data{};
  ASSERT_TRUE(LoadPrinterData(printer_, &data, nullptr));
  data.dwOptions &= ~(1u << 4);  // no stapler
  // Item 1066 is written in the printer data only; the DEVMODE is not passed.
  ASSERT_TRUE(WriteNumber(1066, nullptr, &data, 1));
  ASSERT_TRUE(SavePrinterData(printer_, &data));
  // Both start at -1, so a script that never ran fails both expectations.
  LONG bin = -1, account = -1;
  pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
    SHEETCONTEXT* context = Context(frame);
    bin = ReadNumber(265, context->pdm, context->ppd);
    account = ReadNumber(544, context->pdm, context->ppd);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  // The sheet is cancelled; only the values read before any page acted matter.
  PrinterPropertiesW(nullptr, printer_);
  EXPECT_EQ(bin, 1);
  EXPECT_EQ(account, 0);
}

}  // namespace
