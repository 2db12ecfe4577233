// The printer sheet's device settings and installable options pages, and the
// job type dialogs, as a user meets them through the spooler: the edits that
// belong to a setting's choice show with it, the user entries are checked
// before the page is left, the options flip on a double-click or Space, the
// job type dialogs keep their OK until the entries are right, secrets never
// show, and a job printed afterwards carries what was chosen.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "controls/controls.h"
#include "gdi/dc.h"
#include "model/items.h"
#include "model/printer_record.h"
#include "sheets/sheet_session.h"
#include "testing/pjl_reader.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "ui_fixture.h"
#include "user/test_driver.h"
#include "user/window_picture.h"
#include "win/winspool.h"

namespace device_pages {
namespace {

constexpr char16_t kSample[] = u"Device Sample";
constexpr char16_t kRules[] = u"Device Rules";
constexpr int kSettingsList = 1032, kSettingsCombo = 1061, kDescription = 1346, kOptionsList = 1046;
constexpr int kJobTypeCombo = 12001, kStoredJobDialog = 12360;
constexpr int kOk = 1092;
// The edits of the device page that belong to one setting's choice.
constexpr int kEntryEdits[] = {1343, 12704, 12706, 12715, 12717, 1498, 1347};

SHEETCONTEXT* Context(HWND page) { return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER)); }
HWND CurrentPage(HWND frame) { return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)); }

std::vector<std::u16string> Lines(HWND page, int id) { return pxl::user::ItemTexts(GetDlgItem(page, id)); }

// The line of a list or combo that starts with `text`, -1 when there is none.
int LineOf(HWND page, int id, const std::u16string& text) {
  const std::vector<std::u16string> lines = Lines(page, id);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(text, 0) == 0) return static_cast<int>(i);
  return -1;
}

std::vector<int> ShownEdits(HWND page) {
  std::vector<int> shown;
  for (int id : kEntryEdits)
    if (IsWindowVisible(GetDlgItem(page, id))) shown.push_back(id);
  return shown;
}

std::u16string Text(const PRINTERDATA* ppd, ITEMID item) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  if (GetItemValue(item, nullptr, ppd, &type, &size, &v) != ITEM_OK || type != ITEMTYPE_WTEXT || v.psz == nullptr)
    return u"<none>";
  return v.psz;
}

void SetText(PRINTERDATA* ppd, ITEMID item, const std::u16string& text) {
  ITEMVALUE v = ItemText(text.c_str());
  ASSERT_TRUE(SetItemValueChecked(item, nullptr, ppd, -1, ITEMTYPE_WTEXT, &v)) << item;
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// What the window shows, pixel by pixel.
std::vector<uint8_t> Picture(HWND window) {
  pxl::user::WindowPicture p;
  std::string error;
  EXPECT_TRUE(pxl::user::DrawWindow(window, &p, &error)) << error;
  return p.rgb;
}

// Whether a line of the options list shows the "installed" icon.
bool ShowsOn(HWND page, int line) {
  const LRESULT data = SendDlgItemMessageW(page, kOptionsList, LB_GETITEMDATA, static_cast<WPARAM>(line), 0);
  return data == reinterpret_cast<LRESULT>(SheetImage(page, IMAGE_ICON_ON));
}

class DevicePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddPrinter(kSample, u"Device Sample Driver", pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    AddPrinter(kRules, u"Device Rules Driver", std::string(UI_TEST_MODELS) + "/RULES.DDD");
    sample_ = Open(kSample, PRINTER_ALL_ACCESS);
    rules_ = Open(kRules, PRINTER_ALL_ACCESS);
    // With its stapler the rules printer starts as its model describes it.
    Store(rules_, [](PRINTERDATA* data) { data->dwOptions |= 1u; });
    uitest::AnswerBoxesByDefault(&boxes_);
  }
  void TearDown() override {
    uitest::EndSheetTest(opened_);
  }
  // A driver that prints through the renderer of this build.
  void AddPrinter(const char16_t* printer, const char16_t* driver, const std::string& model) {
    std::u16string data = uitest::Wide(model);
    std::u16string render = uitest::Wide(pxltest::BinaryDir() + "/lib/libpxlrend.so");
    std::u16string ui = uitest::Wide(PXLUI_LIBRARY);
    DRIVER_INFO_2W info{3, const_cast<LPWSTR>(driver), nullptr, render.data(), data.data(), ui.data()};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    pxltest::AddPrinterOnDriver(printer, driver);
  }
  HANDLE Open(const char16_t* printer, ACCESS_MASK access) { return uitest::OpenPrinterFor(printer, access, &opened_); }
  static void Store(HANDLE printer, const std::function<void(PRINTERDATA*)>& change) {
    PRINTERDATA data{};
    ASSERT_TRUE(LoadPrinterData(printer, &data, nullptr));
    change(&data);
    ASSERT_TRUE(SavePrinterData(printer, &data));
  }
  static PRINTERDATA Stored(HANDLE printer) {
    PRINTERDATA data{};
    EXPECT_TRUE(LoadPrinterData(printer, &data, nullptr));
    return data;
  }
  // The printer sheet; `script` acts on its first page, the device page.
  static BOOL RunDeviceSheet(HANDLE printer, std::function<void(HWND frame, HWND page)> script) {
    pxl::commctrl::ScriptPropertySheet(
        [script](HWND frame) { script(frame, reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0))); });
    return PrinterPropertiesW(nullptr, printer);
  }
  LONG RunDocumentSheet(HANDLE printer, const char16_t* name, std::vector<BYTE>* out,
                        std::function<void(HWND frame, HWND page)> script) {
    return uitest::RunDocumentSheet(DocumentPropertiesW, printer, name, out, 0, std::move(script));
  }
  // The document sheet with `jobType` chosen on its first page (the job
  // type's dialog runs the script it was given, which sets *closed) and OK
  // pressed; the DEVMODE the sheet hands back.
  std::vector<BYTE> ChooseJobType(HANDLE printer, const char16_t* name, const char16_t* jobType, const bool* closed,
                                  LONG jobTypeAfter) {
    std::vector<BYTE> out;
    EXPECT_EQ(RunDocumentSheet(printer, name, &out, [&](HWND frame, HWND page) {
                const int line = LineOf(page, kJobTypeCombo, jobType);
                ASSERT_GE(line, 0);
                ASSERT_TRUE(pxl::user::Choose(page, kJobTypeCombo, line));
                EXPECT_TRUE(*closed) << "the dialog closed with OK";
                EXPECT_EQ(ReadNumber(413, Context(page)->pdm, nullptr), jobTypeAfter);
                pxl::commctrl::PressButton(frame, PSBTN_OK);
              }),
              IDOK);
    pxl::user::ClearDialogScripts();
    return out;
  }
  // The device page's list on the authentication source, with choice
  // `source` in the combo.
  static void ChooseSource(HWND page, int source) {
    const int line = LineOf(page, kSettingsList, u"User Authentication");
    ASSERT_GE(line, 0);
    ASSERT_TRUE(pxl::user::Choose(page, kSettingsList, line)) << pxl::user::LastRefusal();
    ASSERT_TRUE(pxl::user::Choose(page, kSettingsCombo, source)) << pxl::user::LastRefusal();
    ASSERT_EQ(ReadNumber(1051, Context(page)->pdm, Context(page)->ppd), source);
  }
  // Prints one empty page with the settings given (null: the printer's)
  // into a file; the PJL of the job.
  pxltest::pjl::Lines PrintJob(const char16_t* printer, const std::vector<BYTE>* devmode) {
    const std::u16string output = uitest::Wide(state_.path() + "/job.prn");
    DOCINFOW doc{sizeof(DOCINFOW), u"device pages", output.c_str(), nullptr, 0};
    HDC dc = CreateDCW(nullptr, printer, nullptr,
                       devmode != nullptr ? reinterpret_cast<const DEVMODEW*>(devmode->data()) : nullptr);
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr) return {};
    EXPECT_GT(StartDocW(dc, &doc), 0);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::ifstream in(state_.path() + "/job.prn", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_FALSE(bytes.empty());
    return pxltest::pjl::Read(bytes, 0, true).pjl;
  }

  pxltest::ScopedStateDir state_;
  HANDLE sample_ = nullptr;
  HANDLE rules_ = nullptr;
  std::vector<HANDLE> opened_;
  std::vector<pxl::user::MessageBoxCall> boxes_;
};

// ---- The device page -------------------------------------------------------------

// Each choice of the authentication source shows exactly its entries with
// their labels; another setting's line shows none. A sheet that allows no
// changes shows the alternate user's entries disabled, and checks nothing.
TEST_F(DevicePagesTest, TheEntriesOfTheChosenSettingShowWithIt) {
  struct Case {
    int source;
    std::vector<int> edits;
    std::vector<int> labels;
  } cases[] = {
      {0, {12717}, {12716}},
      {1, {1343, 12715}, {1299, 12714}},
      {2, {12704, 12706}, {12703, 12705}},
  };
  RunDeviceSheet(sample_, [&](HWND frame, HWND page) {
    EXPECT_TRUE(ShownEdits(page).empty()) << "the list starts on its first line";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.source);
      ChooseSource(page, c.source);
      EXPECT_EQ(ShownEdits(page), c.edits);
      for (int id : c.edits) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;
      for (int label : {12716, 1299, 12714, 12703, 12705}) {
        const bool expected = std::find(c.labels.begin(), c.labels.end(), label) != c.labels.end();
        EXPECT_EQ(IsWindowVisible(GetDlgItem(page, label)) != FALSE, expected) << "label " << label;
      }
      // The combo offers the source's choices and the list's line shows the choice.
      EXPECT_EQ(Lines(page, kSettingsCombo),
                (std::vector<std::u16string>{u"Login User Name", u"User Name and Password", u"Alternate User"}));
    }
    ASSERT_TRUE(pxl::user::Choose(page, kSettingsList, LineOf(page, kSettingsList, u"Fast Print")));
    EXPECT_TRUE(ShownEdits(page).empty());
    EXPECT_EQ(Lines(page, kSettingsCombo), (std::vector<std::u16string>{u"Off", u"On"}));
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  const PRINTERDATA stored = Stored(sample_);
  EXPECT_EQ(ReadNumber(1051, nullptr, &stored), 2) << "the last choice was stored";

  // Without an alternate user: a user who may change nothing is not kept
  // on the page for it.
  Store(sample_, [](PRINTERDATA* data) { SetText(data, 1095, u""); });
  HANDLE user = Open(kSample, PRINTER_ACCESS_USE);
  RunDeviceSheet(user, [&](HWND frame, HWND page) {
    ASSERT_TRUE(pxl::user::Choose(page, kSettingsList, LineOf(page, kSettingsList, u"User Authentication")));
    EXPECT_EQ(ShownEdits(page), (std::vector<int>{12704, 12706}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 12704)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 12706)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kSettingsCombo)));
    EXPECT_TRUE(pxl::commctrl::SelectPage(frame, 1));
    EXPECT_NE(CurrentPage(frame), page);
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  EXPECT_TRUE(boxes_.empty());
}

// A source other than the page's first asks for its password anew; going
// back to the first keeps that one's password.
TEST_F(DevicePagesTest, ANewSourceEmptiesItsPassword) {
  RunDeviceSheet(sample_, [&](HWND frame, HWND page) {
    PRINTERDATA* ppd = Context(page)->ppd;
    SetText(ppd, 1118, u"1111");
    SetText(ppd, 1119, u"5678");
    SetText(ppd, 1096, u"4321");
    ChooseSource(page, 1);
    EXPECT_EQ(Text(ppd, 1119), u"");
    EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, 12715)), u"");
    EXPECT_EQ(Text(ppd, 1096), u"4321");
    EXPECT_EQ(Text(ppd, 1118), u"1111");
    ChooseSource(page, 2);
    EXPECT_EQ(Text(ppd, 1096), u"");
    ChooseSource(page, 0);
    EXPECT_EQ(Text(ppd, 1118), u"1111") << "the page started with this source";
    EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, 12717)), u"1111");
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// Leaving the page with a missing or short entry: one warning, the page
// stays with the focus and the list shows the setting the entry belongs to.
TEST_F(DevicePagesTest, TheEntriesAreCheckedOnceBeforeThePageIsLeft) {
  struct Case {
    const char* what;
    int source;
    std::vector<std::pair<int, std::u16string>> typed;
    bool leaveByOk;  // OK pressed while the last entry still has the focus
    const char16_t* caption;  // null: no warning, the page is left
  } cases[] = {
      {"a user password of 2 characters", 1, {{12715, u"12"}}, false, u"Password"},
      {"the same, OK pressed while typing it", 1, {{12715, u"12"}}, true, u"Password"},
      {"a login password of 1 character", 0, {{12717, u"7"}}, false, u"Password"},
      {"a blank user name", 1, {{1343, u"   "}}, false, u"User Name"},
      {"no alternate user", 2, {{12704, u""}}, false, u"User Name"},
      {"an alternate password of 3 characters", 2, {{12704, u"Dave"}, {12706, u"123"}}, false, u"Password"},
      {"entries in order", 2, {{12704, u"Dave"}, {12706, u"2468"}}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    RunDeviceSheet(sample_, [&](HWND frame, HWND page) {
      ChooseSource(page, c.source);
      for (const auto& [id, text] : c.typed) ASSERT_TRUE(pxl::user::Retype(page, id, text)) << id;
      if (c.leaveByOk) {
        pxl::commctrl::PressButton(frame, PSBTN_OK);
      } else {
        pxl::user::Focus(page, kSettingsList);
        pxl::commctrl::SelectPage(frame, 1);
      }
      if (c.caption == nullptr) {
        EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : Narrow(boxes_[0].caption));
        EXPECT_NE(CurrentPage(frame), page);
        return;
      }
      ASSERT_EQ(boxes_.size(), 1u) << "one warning, not one from each row that asks";
      EXPECT_EQ(boxes_[0].caption, c.caption);
      EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_ICONWARNING));
      EXPECT_EQ(boxes_[0].owner, page);
      EXPECT_EQ(CurrentPage(frame), page) << "the page keeps the focus";
      EXPECT_EQ(GetParent(GetFocus()), page);
      EXPECT_EQ(SendDlgItemMessageW(page, kSettingsList, LB_GETCURSEL, 0, 0),
                LineOf(page, kSettingsList, u"User Authentication"));
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
  }
  // The job client's request: its text is asked for while it is on.
  boxes_.clear();
  RunDeviceSheet(sample_, [&](HWND frame, HWND page) {
    WriteNumber(1061, Context(page)->pdm, Context(page)->ppd, 1);
    pxl::commctrl::SelectPage(frame, 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, u"Job Client Request");
    EXPECT_EQ(CurrentPage(frame), page);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// Moving the list off the authentication source while its entries are
// wrong: told once, the list stays on the source; once mended it moves.
TEST_F(DevicePagesTest, TheListStaysOnASourceWithWrongEntries) {
  RunDeviceSheet(sample_, [&](HWND frame, HWND page) {
    ChooseSource(page, 2);
    ASSERT_TRUE(pxl::user::Retype(page, 12704, u""));
    const int source = LineOf(page, kSettingsList, u"User Authentication");
    const int fast = LineOf(page, kSettingsList, u"Fast Print");
    ASSERT_TRUE(pxl::user::Choose(page, kSettingsList, fast));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, u"User Name");
    EXPECT_EQ(SendDlgItemMessageW(page, kSettingsList, LB_GETCURSEL, 0, 0), source);
    EXPECT_EQ(ShownEdits(page), (std::vector<int>{12704, 12706}));
    EXPECT_EQ(LineOf(page, kSettingsCombo, u"Alternate User"), 2) << "the combo still offers the sources";
    ASSERT_TRUE(pxl::user::Retype(page, 12704, u"Dave"));
    ASSERT_TRUE(pxl::user::Choose(page, kSettingsList, fast));
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(SendDlgItemMessageW(page, kSettingsList, LB_GETCURSEL, 0, 0), fast);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// The rules model has none of the device settings: the list says so, no
// entry shows and the page is left without a word.
TEST_F(DevicePagesTest, APrinterWithoutDeviceSettingsShowsNone) {
  RunDeviceSheet(rules_, [&](HWND frame, HWND page) {
    EXPECT_EQ(Lines(page, kSettingsList), std::vector<std::u16string>{u"(none)"});
    EXPECT_TRUE(ShownEdits(page).empty());
    EXPECT_TRUE(pxl::commctrl::SelectPage(frame, 1));
    EXPECT_NE(CurrentPage(frame), page);
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  EXPECT_TRUE(boxes_.empty());
}

// A password typed in the page is drawn as bullets and stands nowhere else
// in it: not in the list's lines, the description, a label or the picture.
TEST_F(DevicePagesTest, PasswordsShowOnlyAsBullets) {
  RunDeviceSheet(sample_, [&](HWND frame, HWND page) {
    for (int id : {12706, 12715, 12717})
      EXPECT_NE(GetWindowLongW(GetDlgItem(page, id), GWL_STYLE) & ES_PASSWORD, 0) << id;
    ChooseSource(page, 1);
    auto picture = [&](const std::u16string& password) {
      EXPECT_TRUE(pxl::user::Retype(page, 12715, password));
      pxl::user::Focus(page, kSettingsList);
      EXPECT_EQ(Text(Context(page)->ppd, 1119), password);
      return Picture(page);
    };
    const std::vector<uint8_t> secret = picture(u"4711");
    for (HWND child : pxl::user::Children(page)) {
      if (child == GetDlgItem(page, 12715)) continue;
      EXPECT_EQ(pxl::user::WindowText(child).find(u"4711"), std::u16string::npos) << GetDlgCtrlID(child);
    }
    for (const std::u16string& line : Lines(page, kSettingsList)) EXPECT_EQ(line.find(u"4711"), std::u16string::npos);
    EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, kDescription)).find(u"4711"), std::u16string::npos);
    EXPECT_EQ(picture(u"9038"), secret) << "another password of the same length looks the same";
    EXPECT_NE(picture(u""), secret) << "the bullets are drawn";
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// ---- The installable options page --------------------------------------------------

// A double-click flips the option of its line, Space flips it back; the
// rules of the model follow the change.
TEST_F(DevicePagesTest, AnOptionFlipsOnADoubleClickOrSpace) {
  struct Case {
    const char* what;
    HANDLE* printer;
    const char16_t* option;
    DWORD bit;
    LONG jobTypeAfter;  // the rules model's stapler taken away makes the job a stored one
  } cases[] = {{"the sample's stapler", &sample_, u"Stapler", 1u << 4, 0},
               {"the rules' stapler", &rules_, u"Stapler", 1u << 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DWORD before = Stored(*c.printer).dwOptions;
    RunDeviceSheet(*c.printer, [&](HWND frame, HWND) {
      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, 1));
      HWND page = CurrentPage(frame);
      PRINTERDATA* ppd = Context(page)->ppd;
      const int line = LineOf(page, kOptionsList, c.option);
      ASSERT_GE(line, 0);
      auto icon = [&] { return ShowsOn(page, line) ? 1 : 0; };
      ASSERT_EQ(icon(), (before & c.bit) != 0 ? 1 : 0);
      ASSERT_TRUE(pxl::user::Choose(page, kOptionsList, line));
      EXPECT_EQ(ppd->dwOptions, before) << "choosing a line flips nothing";
      ASSERT_TRUE(pxl::user::DoubleClick(page, kOptionsList));
      EXPECT_EQ(ReadNumber(413, Context(page)->pdm, nullptr), c.jobTypeAfter) << "what the rules assign";
      EXPECT_EQ(ppd->dwOptions & c.bit, before & c.bit ? 0u : c.bit);
      EXPECT_EQ(icon(), (before & c.bit) != 0 ? 0 : 1);
      ASSERT_TRUE(pxl::user::Focus(page, kOptionsList));
      ASSERT_TRUE(pxl::user::PressKey(VK_SPACE));
      EXPECT_EQ(ppd->dwOptions & c.bit, before & c.bit);
      EXPECT_EQ(icon(), (before & c.bit) != 0 ? 1 : 0);
      ASSERT_TRUE(pxl::user::DoubleClick(page, kOptionsList));
      pxl::commctrl::PressButton(frame, PSBTN_OK);
    });
    EXPECT_EQ(Stored(*c.printer).dwOptions & c.bit, before & c.bit ? 0u : c.bit) << "OK stores the flip";
  }
}

// A record the spooler does not take: OK says so, the sheet stays open and
// the printer keeps the settings it had; once the spooler takes the record,
// OK stores what the sheet still holds.
TEST_F(DevicePagesTest, ARecordTheSpoolerRefusesIsToldAndTheSheetStaysOpen) {
  const DWORD stapler = 1u << 4;
  const DWORD before = Stored(sample_).dwOptions;
  RunDeviceSheet(sample_, [&](HWND frame, HWND) {
    ASSERT_TRUE(pxl::commctrl::SelectPage(frame, 1));
    HWND page = CurrentPage(frame);
    ASSERT_TRUE(pxl::user::Choose(page, kOptionsList, LineOf(page, kOptionsList, u"Stapler")));
    ASSERT_TRUE(pxl::user::DoubleClick(page, kOptionsList));
    pxl::FailCall(pxl::PlatformCall::kSetPrinterData, ERROR_DISK_FULL, 0, 0);
    pxl::commctrl::PressButton(frame, PSBTN_OK);
    pxl::ClearFailures();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              u"The printer's settings could not be saved with the printer. Check that you may change the printer's "
              u"settings, then try again.");
    EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_TRUE(IsWindow(frame)) << "the sheet is still open";
    EXPECT_EQ(Stored(sample_).dwOptions, before) << "the printer keeps what it had";
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(Stored(sample_).dwOptions & stapler, (before & stapler) ^ stapler) << "the second OK stored the flip";
}

// The note on options read from the printer shows with the printer's
// address while they are the printer's; a flip makes them the user's.
// Button 12150 shows the options as stored now without clicking the list
// (a click on its first line would flip that option).
TEST_F(DevicePagesTest, OptionsReadFromThePrinterAreShownNotFlipped) {
  Store(sample_, [](PRINTERDATA* data) {
    WriteNumber(1093, nullptr, data, 1);
    SetText(data, 1094, u"192.0.2.7");
  });
  RunDeviceSheet(sample_, [&](HWND frame, HWND) {
    ASSERT_TRUE(pxl::commctrl::SelectPage(frame, 1));
    HWND page = CurrentPage(frame);
    PRINTERDATA* ppd = Context(page)->ppd;
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 12151)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 12152)));
    EXPECT_EQ(pxl::user::WindowText(GetDlgItem(page, 12152)), u"192.0.2.7");
    ASSERT_TRUE(pxl::user::Choose(page, kOptionsList, 0));
    ASSERT_TRUE(pxl::user::DoubleClick(page, kOptionsList));
    EXPECT_EQ(ReadNumber(1093, nullptr, ppd), 0);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 12151)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 12152)));

    // What a read from the printer leaves: other options, marked as read.
    const DWORD read = ppd->dwOptions ^ (1u << 4) ^ (1u << 7);
    ppd->dwOptions = read;
    WriteNumber(1093, nullptr, ppd, 1);
    pxl::user::StartMessageLog();
    ASSERT_TRUE(pxl::user::Click(page, 12150));
    const std::vector<pxl::user::LoggedMessage> log = pxl::user::StopMessageLog();
    HWND list = GetDlgItem(page, kOptionsList);
    for (const pxl::user::LoggedMessage& m : log) {
      EXPECT_FALSE(m.hwnd == list && (m.msg == WM_LBUTTONDBLCLK || m.msg == WM_LBUTTONDOWN));
      EXPECT_FALSE(m.msg == WM_COMMAND && LOWORD(m.wParam) == kOptionsList && HIWORD(m.wParam) == LBN_DBLCLK);
    }
    EXPECT_EQ(ppd->dwOptions, read) << "no option flipped";
    EXPECT_EQ(ReadNumber(1093, nullptr, ppd), 1);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 12151)));
    for (const auto& [name, bit] : {std::pair{u"Stapler", 1u << 4}, std::pair{u"High-Capacity Feeder", 1u << 16}}) {
      EXPECT_EQ(ShowsOn(page, LineOf(page, kOptionsList, name)), (read & bit) != 0) << Narrow(name);
    }
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// ---- The job type dialogs ------------------------------------------------------------

// Choosing a stored job opens its dialog; OK is refused, with one warning
// each time, while the user name is blank, the job is to have its own name
// without one, or the pass code and its confirmation differ. The pass codes
// show as bullets only. The job then carries the user and the pass code;
// on the rules model the rules refuse the job type after the dialog.
TEST_F(DevicePagesTest, TheStoredJobDialogKeepsOkUntilItsEntriesAreRight) {
  struct Case {
    const char* what;
    HANDLE* printer;
    const char16_t* name;
    const char16_t* jobType;
    bool refused;
  } cases[] = {{"the sample model", &sample_, kSample, u"Secure Print", false},
               {"the rules model", &rules_, kRules, u"Case 2", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    bool closed = false;
    pxl::user::ScriptDialog(kStoredJobDialog, [&](HWND dialog) {
      auto refused = [&](const char16_t* caption) {
        const size_t before = boxes_.size();
        ASSERT_TRUE(pxl::user::Click(dialog, kOk));
        ASSERT_EQ(boxes_.size(), before + 1) << Narrow(caption);
        EXPECT_EQ(boxes_.back().caption, caption);
        EXPECT_EQ(boxes_.back().type, static_cast<UINT>(MB_ICONWARNING));
        EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays";
      };
      EXPECT_FALSE(pxl::user::WindowText(GetDlgItem(dialog, 12372)).empty()) << "the note";
      for (int id : {12368, 12370}) EXPECT_NE(GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & ES_PASSWORD, 0);
      ASSERT_TRUE(pxl::user::Retype(dialog, 12362, u"  "));
      refused(u"User Name");
      ASSERT_TRUE(pxl::user::Retype(dialog, 12362, u"Carol"));
      ASSERT_TRUE(pxl::user::Retype(dialog, 12368, u"1234"));
      ASSERT_TRUE(pxl::user::Retype(dialog, 12370, u"1243"));
      refused(u"Pass Code");
      // A job with a name of its own needs the name.
      PAGECALL call;
      ASSERT_TRUE(InitPageCall(&call, dialog, 20));
      WriteNumber(429, call.pdm, call.ppd, 1);
      NotifySettingsChanged(nullptr, nullptr, &call);
      ASSERT_TRUE(IsWindowVisible(GetDlgItem(dialog, 12366)));
      ASSERT_TRUE(IsWindowVisible(GetDlgItem(dialog, 12365)));
      ASSERT_TRUE(pxl::user::Retype(dialog, 12370, u"1234"));
      refused(u"Job Name");
      WriteNumber(429, call.pdm, call.ppd, 0);
      NotifySettingsChanged(nullptr, nullptr, &call);
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 12366)));
      // The pass codes are drawn the same whatever their digits.
      auto picture = [&](const std::u16string& code) {
        EXPECT_TRUE(pxl::user::Retype(dialog, 12368, code));
        EXPECT_TRUE(pxl::user::Retype(dialog, 12370, code));
        return Picture(dialog);
      };
      const std::vector<uint8_t> other = picture(u"9876");
      EXPECT_EQ(picture(u"1234"), other);
      const size_t before = boxes_.size();
      ASSERT_TRUE(pxl::user::Click(dialog, kOk));
      EXPECT_EQ(boxes_.size(), before);
      closed = true;
    });
    const std::vector<BYTE> out = ChooseJobType(*c.printer, c.name, c.jobType, &closed, c.refused ? 0 : 2);
    ASSERT_EQ(boxes_.size(), c.refused ? 4u : 3u);
    for (const auto& box : boxes_) EXPECT_EQ(box.text.find(u"1234"), std::u16string::npos);
    if (c.refused) {
      EXPECT_NE(boxes_.back().text.find(u"Job Type cannot be set to Case 2"), std::u16string::npos);
      continue;
    }
    const pxltest::pjl::Lines pjl = PrintJob(c.name, &out);
    EXPECT_EQ(pjl.Set("USERNAME"), "Carol") << pjl.Dump();
    EXPECT_EQ(pjl.Set("HOLDKEY"), "1234");
    EXPECT_EQ(pjl.Set("HOLD"), "STORE");
  }
}

// The proof and delayed job dialogs check their own entries the same way:
// the proof's user name, the delayed job's name when it is to have one.
// The delayed job prints under that name.
TEST_F(DevicePagesTest, TheOtherJobDialogsCheckTheirEntries) {
  struct Case {
    const char* what;
    HANDLE* printer;
    const char16_t* name;
    const char16_t* jobType;
    int dialogTemplate;
    int dialog;
    int entry;             // the edit whose entry is missing
    bool namedJob;         // the job is to take the name of item 430
    const char16_t* caption;
    LONG jobTypeAfter;
  } cases[] = {
      {"a proof without a user", &rules_, kRules, u"Case 3", 12380, 21, 12382, false, u"User Name", 3},
      {"a delayed job without its name", &sample_, kSample, u"Delayed Print", 12400, 22, 12410, true, u"Job Name", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    bool closed = false;
    pxl::user::ScriptDialog(c.dialogTemplate, [&](HWND dialog) {
      EXPECT_FALSE(pxl::user::WindowText(GetDlgItem(dialog, c.dialog == 21 ? 12388 : 12412)).empty()) << "the note";
      if (c.dialog == 22) {
        EXPECT_EQ(pxl::user::WindowText(GetDlgItem(dialog, 12404)), u":");
      }
      PAGECALL call;
      ASSERT_TRUE(InitPageCall(&call, dialog, c.dialog));
      if (c.namedJob) {
        WriteNumber(429, call.pdm, call.ppd, 1);
        NotifySettingsChanged(nullptr, nullptr, &call);
      }
      ASSERT_TRUE(pxl::user::Retype(dialog, c.entry, u""));
      ASSERT_TRUE(pxl::user::Click(dialog, kOk));
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].caption, c.caption);
      EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays";
      EXPECT_EQ(GetFocus(), GetDlgItem(dialog, c.entry));
      ASSERT_TRUE(pxl::user::Retype(dialog, c.entry, u"Nightly"));
      ASSERT_TRUE(pxl::user::Click(dialog, kOk));
      EXPECT_EQ(boxes_.size(), 1u);
      closed = true;
    });
    const std::vector<BYTE> out = ChooseJobType(*c.printer, c.name, c.jobType, &closed, c.jobTypeAfter);
    if (c.dialog == 22) {
      EXPECT_EQ(PrintJob(c.name, &out).Set("JOBNAME"), "Nightly");
    }
  }
}

// ---- A job after the device page ------------------------------------------------------

// The alternate user chosen on the device page authenticates the printer's
// next job.
TEST_F(DevicePagesTest, TheChosenSourceAuthenticatesTheNextJob) {
  ASSERT_TRUE(RunDeviceSheet(sample_, [&](HWND frame, HWND page) {
    ChooseSource(page, 2);
    ASSERT_TRUE(pxl::user::Retype(page, 12704, u"Dave"));
    ASSERT_TRUE(pxl::user::Retype(page, 12706, u"2468"));
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  }));
  EXPECT_TRUE(boxes_.empty());
  const pxltest::pjl::Lines pjl = PrintJob(kSample, nullptr);
  EXPECT_EQ(pjl.JobAttr("@JOAU"), "@Dave") << pjl.Dump();
  EXPECT_EQ(pjl.JobAttr("@JOAP"), "2468");
}

}  // namespace
}  // namespace device_pages
