// The paper page as a user meets it through the spooler: its controls show
// the choices of the printer's model, a choice made in the window goes
// through the rules into the working settings, OK hands it back and Cancel
// leaves everything as it was; two sheets open at once each keep their own
// bindings and lists.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "model/items.h"
#include "model/printer_record.h"
#include "sheets/sheet_session.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "ui_fixture.h"
#include "user/test_driver.h"
#include "win/sheet_headers.h"
#include "win/winspool.h"

namespace {

constexpr char16_t kSample[] = u"Paper Sample";
constexpr char16_t kPlain[] = u"Paper Plain";
constexpr int kPaperSize = 1006, kOrientation = 1009, kDuplex = 1012, kBinding = 1017;

HWND CurrentPage(HWND frame) {
  return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
}

SHEETCONTEXT* Context(HWND page) { return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER)); }

std::vector<std::u16string> Choices(HWND page, int id) { return pxl::user::ItemTexts(GetDlgItem(page, id)); }

class PaperPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddPrinter(kSample, u"Paper Sample Driver", pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    AddPrinter(kPlain, u"Paper Plain Driver", std::string(UI_TEST_MODELS) + "/PLAIN.DDD");
    sample_ = Open(kSample, PRINTER_ALL_ACCESS);
    plain_ = Open(kPlain, PRINTER_ALL_ACCESS);
  }
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
  }
  void AddPrinter(const char16_t* printer, const char16_t* driver, const std::string& model) {
    uitest::AddDriverAndPrinter(printer, driver, model, uitest::Wide(PXLUI_LIBRARY));
  }
  HANDLE Open(const char16_t* printer, ACCESS_MASK access) {
    HANDLE h = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer), &h, &defaults));
    opened_.push_back(h);
    return h;
  }
  // Runs the document sheet of `printer`; `script` acts on the paper page.
  LONG RunSheet(HANDLE printer, const char16_t* name, std::vector<BYTE>* out, DWORD extra,
                std::function<void(HWND frame, HWND page)> script) {
    out->assign(DRVDEVMODE_SIZE, 0xCC);
    pxl::commctrl::ScriptPropertySheet([script](HWND frame) { script(frame, CurrentPage(frame)); });
    return DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name), reinterpret_cast<DEVMODEW*>(out->data()),
                               nullptr, DM_IN_PROMPT | DM_OUT_BUFFER | extra);
  }
  static const DRVDEVMODE* Devmode(const std::vector<BYTE>& out) {
    return reinterpret_cast<const DRVDEVMODE*>(out.data());
  }

  pxltest::ScopedStateDir state_;
  HANDLE sample_ = nullptr;
  HANDLE plain_ = nullptr;
  std::vector<HANDLE> opened_;
};

TEST_F(PaperPageTest, ControlsShowTheModelsChoicesAndTheirNames) {
  std::vector<BYTE> out;
  ASSERT_EQ(RunSheet(sample_, kSample, &out, 0, [](HWND frame, HWND page) {
              EXPECT_EQ(Choices(page, kOrientation), (std::vector<std::u16string>{u"Portrait", u"Landscape"}));
              EXPECT_EQ(Choices(page, kPaperSize).size(), 15u);
              EXPECT_EQ(SendDlgItemMessageW(page, kOrientation, CB_GETCURSEL, 0, 0), 0) << "the stored portrait";
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kOrientation)));
              // A setting without choices in this model cannot be used.
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kBinding)));
              // Labels come from the settings' names with their accelerator marked.
              EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, 1174)), u"Paper &Size:");
              EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, 1182)), u"Input T&ray:");
              pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
            }),
            IDCANCEL);
}

TEST_F(PaperPageTest, AChoiceReachesTheDevmodeOnOkAndNothingOnCancel) {
  struct Case {
    int button;
    LONG answer;
  } cases[] = {{PSBTN_OK, IDOK}, {PSBTN_CANCEL, IDCANCEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::vector<BYTE> out;
    ASSERT_EQ(RunSheet(sample_, kSample, &out, 0, [&](HWND frame, HWND page) {
                ASSERT_TRUE(pxl::user::Choose(page, kOrientation, 1)) << pxl::user::LastRefusal();
                ASSERT_TRUE(pxl::user::Choose(page, kDuplex, 1)) << pxl::user::LastRefusal();
                // The choice is in the working settings at once.
                EXPECT_EQ(Context(page)->pdm->dm.dmOrientation, DMORIENT_LANDSCAPE);
                EXPECT_EQ(SendDlgItemMessageW(page, kOrientation, CB_GETCURSEL, 0, 0), 1);
                pxl::commctrl::PressButton(frame, c.button);
              }),
              c.answer);
    if (c.button == PSBTN_OK) {
      EXPECT_EQ(Devmode(out)->dm.dmOrientation, DMORIENT_LANDSCAPE);
      EXPECT_NE(Devmode(out)->dm.dmDuplex, DMDUP_SIMPLEX);
    } else {
      EXPECT_EQ(out, std::vector<BYTE>(DRVDEVMODE_SIZE, 0xCC));
    }
  }
}

TEST_F(PaperPageTest, ASheetWithoutPermissionShowsTheChoicesDisabled) {
  std::vector<BYTE> out;
  RunSheet(sample_, kSample, &out, DM_NOPERMISSION, [](HWND frame, HWND page) {
    EXPECT_EQ(Choices(page, kOrientation).size(), 2u);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kOrientation)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1178))) << "its label too";
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1000))) << "the version button stays usable";
    EXPECT_FALSE(pxl::user::Choose(page, kOrientation, 1));
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  EXPECT_EQ(Devmode(out)->dm.dmOrientation, DMORIENT_PORTRAIT);
}

// A second sheet opened while the first is open (an application's second
// window, a nested properties call): each sheet binds and lists its own
// printer's choices, and the first works on after the second has gone.
TEST_F(PaperPageTest, TwoSheetsOpenAtOnceKeepTheirOwnBindings) {
  struct Case {
    const char* what;
    HANDLE* inner;
    const char16_t* innerName;
    size_t innerPapers;
  } cases[] = {
      {"another printer's model", &plain_, kPlain, 3u},
      {"the same printer", &sample_, kSample, 15u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> outer, inner;
    size_t seen_inner = 0;
    LONG inner_answer = 0;
    SHORT chosen = 0;
    ASSERT_EQ(RunSheet(sample_, kSample, &outer, 0, [&](HWND frame, HWND page) {
                ASSERT_EQ(Choices(page, kPaperSize).size(), 15u);
                inner_answer = RunSheet(*c.inner, c.innerName, &inner, 0, [&](HWND innerFrame, HWND innerPage) {
                  seen_inner = Choices(innerPage, kPaperSize).size();
                  EXPECT_TRUE(pxl::user::Choose(innerPage, kOrientation, 1));
                  pxl::commctrl::PressButton(innerFrame, PSBTN_OK);
                });
                // Back in the first sheet: its lists are its own and alive.
                NMHDR shown{frame, 0, PSN_SETACTIVE};
                SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&shown));
                EXPECT_EQ(Choices(page, kPaperSize).size(), 15u);
                const SHORT before = Context(page)->pdm->dm.dmPaperSize;
                EXPECT_TRUE(pxl::user::Choose(page, kPaperSize, 2));
                chosen = Context(page)->pdm->dm.dmPaperSize;
                EXPECT_NE(chosen, before);
                pxl::commctrl::PressButton(frame, PSBTN_OK);
              }),
              IDOK);
    EXPECT_EQ(inner_answer, IDOK);
    EXPECT_EQ(seen_inner, c.innerPapers) << "the inner sheet lists its printer's papers";
    EXPECT_EQ(Devmode(inner)->dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Devmode(outer)->dm.dmOrientation, DMORIENT_PORTRAIT) << "the inner choice stays in the inner sheet";
    EXPECT_EQ(Devmode(outer)->dm.dmPaperSize, chosen);
  }
}

}  // namespace
