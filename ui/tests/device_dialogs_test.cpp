// The device settings page's font substitution and custom size dialogs, as a
// user meets them through the spooler's printer sheet: the faces beside the
// printer fonts that print them, the five custom sizes in millimetres and
// inches with their range messages, what OK stores with the printer (and a
// store the spooler refuses, which keeps the dialog open), and what a job
// printed afterwards, or an application asking the printer, then sees.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "commctrl/prsht.h"
#include "controls/controls.h"
#include "kinds_fixture.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "gdi/font_enum.h"
#include "help_file.h"
#include "kernel/code_page.h"
#include "model/custom_forms.h"
#include "model/font_substitution.h"
#include "model/modeldb.h"
#include "model/model_query.h"
#include "model/printer_record.h"
#include "pages/device_dialogs.h"
#include "printed_job.h"
#include "registry/platform_control.h"
#include "testing/pclxl_decoder.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "ui_fixture.h"
#include "user/test_driver.h"
#include "user/window_picture.h"
#include "win/winspool.h"

// A namespace of its own: the suite is compiled in one unit with others.
namespace devicedialogs {
namespace {

constexpr char16_t kSample[] = u"Dialogs Sample";
constexpr int kFontButton = 1064, kSizeButton = 1065;
// Font substitution.
constexpr int kFontDialog = 513, kFaces = 1223, kFonts = 1268, kFontOk = 1307, kFontCancel = 1308, kFontDefaults = 1309;
// Custom sizes.
constexpr int kSizeDialog = 514, kSizes = 1286, kMillimetres = 1611, kInches = 1612;
constexpr int kWidth = 1010, kWidthSpin = 1029, kLength = 1011, kLengthSpin = 1030;
constexpr int kNamed = 1014, kName = 1204, kSizeOk = 1306, kSizeCancel = 1305, kSizeDefaults = 1304;
constexpr int kAdministered[] = {1275, 1010, 1029, 1276, 1011, 1030, 1014, 1304, 1306};

const std::u16string kDownload = u"(Download as TrueType)";
const std::u16string kNotSavedFonts =
    u"The font substitutions could not be saved with the printer. Check that you may change the printer's settings, "
    u"then try again.";
const std::u16string kNotSavedSizes =
    u"The custom sizes could not be saved with the printer. Check that you may change the printer's settings, then "
    u"try again.";
const std::u16string kWidthAboveLength = u"The width cannot be greater than the length.";
const std::u16string kLengthBelowWidth = u"The length cannot be less than the width.";
std::u16string Range(const std::u16string& side, const std::u16string& low, const std::u16string& high) {
  return u"The size is outside the range this printer takes: the " + side + u" must be at least " + low +
         u" and at most " + high + u" in the unit chosen.";
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::vector<std::u16string> Lines(HWND dialog, int id) { return pxl::user::ItemTexts(GetDlgItem(dialog, id)); }
std::u16string Text(HWND dialog, int id) { return pxl::user::WindowText(GetDlgItem(dialog, id)); }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
// The selected line of a list or combo box.
int Selected(HWND dialog, int id) {
  const UINT message = pxl::user::ClassName(GetDlgItem(dialog, id)) == u"ListBox" ? LB_GETCURSEL : CB_GETCURSEL;
  return static_cast<int>(SendDlgItemMessageW(dialog, id, message, 0, 0));
}
// The line that starts with `text`, -1 when none does.
int LineOf(HWND dialog, int id, const std::u16string& text) {
  const std::vector<std::u16string> lines = Lines(dialog, id);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(text, 0) == 0) return static_cast<int>(i);
  return -1;
}
bool ChooseLine(HWND dialog, int id, const std::u16string& starting) {
  const int line = LineOf(dialog, id, starting);
  EXPECT_GE(line, 0) << "no line \"" << Narrow(starting) << "\" in control " << id;
  return line >= 0 && pxl::user::Choose(dialog, id, line);
}
bool ChooseExactly(HWND dialog, int id, const std::u16string& text) {
  const std::vector<std::u16string> lines = Lines(dialog, id);
  const auto found = std::find(lines.begin(), lines.end(), text);
  EXPECT_NE(found, lines.end()) << "no line \"" << Narrow(text) << "\" in control " << id;
  return found != lines.end() && pxl::user::Choose(dialog, id, static_cast<int>(found - lines.begin()));
}
// A face's row: the face, a tab, its printer font.
std::u16string Row(HWND dialog, const std::u16string& face) {
  const int line = LineOf(dialog, kFaces, face + u"\t");
  return line < 0 ? u"<none>" : Lines(dialog, kFaces)[static_cast<size_t>(line)];
}

class DeviceDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::u16string data = Wide(pxltest::BinaryDir() + "/data/models/KVC4520.DDD"), ui = Wide(PXLUI_LIBRARY);
    std::u16string render = Wide(pxltest::BinaryDir() + "/lib/libpxlrend.so");
    DRIVER_INFO_2W info{3, const_cast<LPWSTR>(u"Dialogs Sample Driver"), nullptr, render.data(), data.data(), ui.data()};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    pxltest::AddPrinterOnDriver(kSample, u"Dialogs Sample Driver");
    printer_ = uitest::OpenPrinterFor(kSample, PRINTER_ALL_ACCESS, &opened_);
    pxl::user::ClearMessageBoxes();
    pxl::user::SetMessageBoxHandler([this](const pxl::user::MessageBoxCall& box) {
      boxes_.push_back(box.text);
      EXPECT_EQ(box.caption, u"Printer Settings");
      EXPECT_EQ(box.type & 0xF0u, MB_ICONWARNING);
      return pxl::user::DefaultMessageBoxAnswer(box.type);
    });
  }
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
    pxl::ClearFailures();
    pxl::ResetUserIsAdministrator();
    pxl::SetInstalledFacesForTesting(nullptr);
    pxl::user::ClearMessageBoxes();
    pxl::user::ClearDialogScripts();
  }
  // The printer sheet on the device page; `script` acts in the dialog that
  // `button` opens and answers what closed it; the sheet ends with OK.
  BOOL InDialog(int button, int dialog, std::function<void(HWND)> script, HANDLE printer = nullptr) {
    pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
      HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
      bool ran = false;
      pxl::user::ScriptDialog(dialog, [&](HWND d) {
        ran = true;
        script(d);
      });
      EXPECT_TRUE(pxl::user::Click(page, button)) << pxl::user::LastRefusal();
      EXPECT_TRUE(ran) << "button " << button << " opened no dialog " << dialog;
      pxl::commctrl::PressButton(frame, PSBTN_OK);
    });
    return PrinterPropertiesW(nullptr, printer != nullptr ? printer : printer_);
  }
  // The table the printer holds now (the model's when none is stored).
  std::u16string Partner(const std::u16string& face) {
    FONTSUBTABLE* table = LoadFontSubstitutionTable(printer_);
    const WCHAR* partner = LookupFontSubstitution(table, face.c_str());
    const std::u16string text = partner != nullptr ? partner : u"<none>";
    FreeFontSubstitutionTable(table);
    return text;
  }
  PRINTERDATA Stored() {
    PRINTERDATA data{};
    EXPECT_TRUE(LoadPrinterData(printer_, &data, nullptr));
    return data;
  }
  // The spooler's form of a custom size, by the name the driver shows.
  FORM_INFO_1W Form(const std::u16string& name) {
    MODELDB* model = OpenPrinterModelData(printer_);
    DWORD needed = 0;
    GetDriverForm(printer_, name.c_str(), 1, nullptr, 0, &needed, model);
    std::vector<BYTE> buffer(needed > 0 ? needed : sizeof(FORM_INFO_1W));
    FORM_INFO_1W form{};
    if (GetDriverForm(printer_, name.c_str(), 1, buffer.data(), needed, &needed, model))
      form = *reinterpret_cast<FORM_INFO_1W*>(buffer.data());
    form.pName = nullptr;
    ClosePrinterModelData(model);
    return form;
  }

  pxltest::ScopedStateDir state_;
  HANDLE printer_ = nullptr;
  std::vector<HANDLE> opened_;
  std::vector<std::u16string> boxes_;
};

// ---- Font substitution -----------------------------------------------------------

// Each installed face has a row with the printer font the table pairs it
// with, or the download; the combo offers the download and, each once by its
// face, the printer fonts a face can be printed in, in the model's order (not
// the model's other string lists, nor a printer font of a character set no
// installed face comes in), and shows the selected row's choice.
TEST_F(DeviceDialogsTest, EachFaceShowsItsPrinterFont) {
  InDialog(kFontButton, kFontDialog, [&](HWND d) {
    EXPECT_EQ(Row(d, u"Liberation Sans"), u"Liberation Sans\tArial");
    EXPECT_EQ(Row(d, u"Liberation Mono"), u"Liberation Mono\tCourier New");
    EXPECT_EQ(Row(d, u"DejaVu Sans"), u"DejaVu Sans\t" + kDownload);
    EXPECT_EQ(Lines(d, kFonts), (std::vector<std::u16string>{kDownload, u"Arial", u"Times New Roman", u"Courier New"}));
    EXPECT_EQ(Selected(d, kFaces), 0);
    ASSERT_TRUE(ChooseLine(d, kFaces, u"Liberation Serif\t"));
    EXPECT_EQ(Lines(d, kFonts)[static_cast<size_t>(Selected(d, kFonts))], u"Times New Roman");
    ASSERT_TRUE(ChooseLine(d, kFaces, u"DejaVu Sans\t"));
    EXPECT_EQ(Selected(d, kFonts), 0);
    ASSERT_TRUE(pxl::user::Click(d, kFontCancel));
  });
}

// A machine with a symbol face is offered the printer's symbol font too.
TEST_F(DeviceDialogsTest, APrinterFontOfAFacesCharacterSetIsOffered) {
  const std::vector<pxl::InstalledFace> faces = {
      {u"Sans Two", u"Sans Two", u"Regular", true, ANSI_CHARSET},
      {u"Signs", u"Signs", u"Regular", true, SYMBOL_CHARSET},
  };
  pxl::SetInstalledFacesForTesting(&faces);
  InDialog(kFontButton, kFontDialog, [&](HWND d) {
    EXPECT_EQ(Lines(d, kFonts),
              (std::vector<std::u16string>{kDownload, u"Arial", u"Times New Roman", u"Courier New", u"Symbol"}));
    ASSERT_TRUE(pxl::user::Click(d, kFontCancel));
  });
}

// A face's name too long for its column is cut short with "...", and the
// printer font beside it stands where it stands beside a short name.
TEST_F(DeviceDialogsTest, ALongFaceNameLeavesThePrinterFontInItsColumn) {
  const std::u16string longName = u"Sans Two Condensed Extra Bold Oblique Display";
  const std::vector<pxl::InstalledFace> faces = {
      {u"Aa", u"Aa", u"Regular", true, 0},
      {u"Bb", u"Bb", u"Regular", true, 0},
      {u"Sans Two", u"Sans Two", u"Regular", true, 0},
      {u"Sans Two", longName, u"Condensed Extra Bold Oblique Display", true, 0},
  };
  pxl::SetInstalledFacesForTesting(&faces);
  InDialog(kFontButton, kFontDialog, [&](HWND d) {
    const int shortRow = LineOf(d, kFaces, u"Sans Two\t"), longRow = LineOf(d, kFaces, u"Sans Two C");
    ASSERT_GT(shortRow, 0);
    ASSERT_GT(longRow, 0);
    const std::u16string row = Lines(d, kFaces)[static_cast<size_t>(longRow)];
    EXPECT_NE(row.find(u"...\t" + kDownload), std::u16string::npos) << Narrow(row);
    // The rows' pixels from the first tab stop on, rows that show the same
    // printer font (and neither next to the selected row, whose focus frame
    // reaches the row below), are the same.
    HWND list = GetDlgItem(d, kFaces);
    pxl::user::WindowPicture picture;
    std::string error;
    ASSERT_TRUE(pxl::user::DrawWindow(list, &picture, &error)) << error;
    RECT stop{0, 0, 119, 0}, window{}, client{};
    ASSERT_TRUE(MapDialogRect(d, &stop));
    GetWindowRect(list, &window);
    GetClientRect(list, &client);
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    const int height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    const int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    const int left = origin.x - window.left, shortTop = origin.y - window.top + (shortRow - top) * height,
              longTop = origin.y - window.top + (longRow - top) * height;
    auto pixel = [&](int x, int y) {
      const auto at = static_cast<std::ptrdiff_t>((y * picture.width + x) * 3);
      return std::vector<uint8_t>(picture.rgb.begin() + at, picture.rgb.begin() + at + 3);
    };
    int differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = left + stop.right; x < left + client.right; ++x)
        differing += pixel(x, shortTop + y) != pixel(x, longTop + y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    ASSERT_TRUE(pxl::user::Click(d, kFontCancel));
  });
}

// A choice in the combo pairs the selected face with that printer font, or
// no longer pairs it; a double-click steps the row to the next choice, past
// the last printer font back to the download. OK stores the table at once,
// Cancel stores nothing.
TEST_F(DeviceDialogsTest, ChoicesEditTheTableThatOkStores) {
  for (int closing : {kFontCancel, kFontOk}) {
    SCOPED_TRACE(closing == kFontOk ? "OK" : "Cancel");
    EXPECT_TRUE(InDialog(kFontButton, kFontDialog, [&](HWND d) {
      ASSERT_TRUE(ChooseLine(d, kFaces, u"DejaVu Sans\t"));
      ASSERT_TRUE(ChooseExactly(d, kFonts, u"Times New Roman"));
      EXPECT_EQ(Row(d, u"DejaVu Sans"), u"DejaVu Sans\tTimes New Roman");
      EXPECT_EQ(Lines(d, kFaces)[static_cast<size_t>(Selected(d, kFaces))], u"DejaVu Sans\tTimes New Roman");
      ASSERT_TRUE(ChooseLine(d, kFaces, u"Liberation Sans\t"));
      ASSERT_TRUE(pxl::user::Choose(d, kFonts, 0));
      EXPECT_EQ(Row(d, u"Liberation Sans"), u"Liberation Sans\t" + kDownload);
      // Liberation Mono is on the last printer font.
      ASSERT_TRUE(ChooseLine(d, kFaces, u"Liberation Mono\t"));
      ASSERT_EQ(Lines(d, kFonts).back(), u"Courier New");
      ASSERT_TRUE(pxl::user::DoubleClick(d, kFaces));
      EXPECT_EQ(Row(d, u"Liberation Mono"), u"Liberation Mono\t" + kDownload);
      ASSERT_TRUE(pxl::user::DoubleClick(d, kFaces));
      EXPECT_EQ(Row(d, u"Liberation Mono"), u"Liberation Mono\t" + Lines(d, kFonts)[1]);
      ASSERT_TRUE(pxl::user::Choose(d, kFonts, 0));
      ASSERT_TRUE(pxl::user::Click(d, closing));
    }));
    const bool stored = closing == kFontOk;
    EXPECT_EQ(Partner(u"DejaVu Sans"), stored ? u"Times New Roman" : u"<none>");
    EXPECT_EQ(Partner(u"Liberation Sans"), stored ? u"<none>" : u"Arial");
    EXPECT_EQ(Partner(u"Liberation Mono"), stored ? u"<none>" : u"Courier New");
    EXPECT_EQ(Partner(u"Liberation Serif"), u"Times New Roman") << "a pair nobody changed";
  }
  EXPECT_TRUE(boxes_.empty());
}

// Defaults puts the model's pairs back.
TEST_F(DeviceDialogsTest, DefaultsAreTheModelsPairs) {
  InDialog(kFontButton, kFontDialog, [&](HWND d) {
    ASSERT_TRUE(ChooseLine(d, kFaces, u"Liberation Sans\t"));
    ASSERT_TRUE(pxl::user::Choose(d, kFonts, 0));
    ASSERT_TRUE(pxl::user::Click(d, kFontOk));
  });
  ASSERT_EQ(Partner(u"Liberation Sans"), u"<none>");
  InDialog(kFontButton, kFontDialog, [&](HWND d) {
    EXPECT_EQ(Row(d, u"Liberation Sans"), u"Liberation Sans\t" + kDownload);
    ASSERT_TRUE(pxl::user::Click(d, kFontDefaults));
    EXPECT_EQ(Row(d, u"Liberation Sans"), u"Liberation Sans\tArial");
    EXPECT_EQ(Selected(d, kFaces), 0);
    ASSERT_TRUE(pxl::user::Click(d, kFontOk));
  });
  EXPECT_EQ(Partner(u"Liberation Sans"), u"Arial");
}

// A table the spooler does not take keeps the dialog open with a warning,
// the user's choices still in it; once the spooler takes it, OK stores it.
TEST_F(DeviceDialogsTest, ATableTheSpoolerRefusesKeepsTheDialogOpen) {
  const struct {
    pxl::PlatformCall refused;
    std::u16string font;
  } cases[] = {{pxl::PlatformCall::kOpenPrinter, u"Courier New"}, {pxl::PlatformCall::kSetPrinterData, u"Arial"}};
  for (const auto& c : cases) {
    boxes_.clear();
    const std::u16string before = Partner(u"DejaVu Sans");
    InDialog(kFontButton, kFontDialog, [&](HWND d) {
      ASSERT_TRUE(ChooseLine(d, kFaces, u"DejaVu Sans\t"));
      ASSERT_TRUE(ChooseExactly(d, kFonts, c.font));
      pxl::FailCall(c.refused, ERROR_ACCESS_DENIED, 0, 0);
      ASSERT_TRUE(pxl::user::Click(d, kFontOk));
      EXPECT_EQ(boxes_, std::vector<std::u16string>{kNotSavedFonts});
      EXPECT_EQ(Row(d, u"DejaVu Sans"), u"DejaVu Sans\t" + c.font);
      EXPECT_EQ(Partner(u"DejaVu Sans"), before);
      pxl::ClearFailures();
      ASSERT_TRUE(pxl::user::Click(d, kFontOk));
    });
    EXPECT_EQ(Partner(u"DejaVu Sans"), c.font) << "the second OK stored what the dialog still held";
    EXPECT_EQ(boxes_.size(), 1u);
  }
}

// The face list the watermark page offers: each TrueType face whose face
// name is its full name, once; other faces and other kinds of font are left
// out.
TEST_F(DeviceDialogsTest, TheTrueTypeFaceListHoldsEachRegularFaceOnce) {
  const std::vector<pxl::InstalledFace> faces = {
      {u"Serif One", u"Serif One", u"Regular", true, 0},
      {u"Serif One", u"Serif One", u"Regular", true, 204},  // the same face for another script
      {u"Serif One", u"Serif One Bold", u"Bold", true, 0},
      {u"Fixed", u"Fixed", u"Regular", false, 0},
      {u"Sans Two", u"Sans Two", u"Regular", true, 0},
  };
  pxl::SetInstalledFacesForTesting(&faces);
  TRUETYPEFACELIST list{};
  ASSERT_TRUE(ListTrueTypeFaces(&list));
  std::vector<std::u16string> names;
  for (DWORD i = 0; i < list.count; ++i) {
    names.push_back(list.faces[i].fullName);
    EXPECT_EQ(std::u16string(list.faces[i].faceName), names.back());
    EXPECT_EQ(std::u16string(list.faces[i].font.lfFaceName), names.back());
    EXPECT_EQ(list.faces[i].reserved, 0u);
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Serif One", u"Sans Two"}));
  EXPECT_EQ(list.capacity, 2u);
  FreeTrueTypeFaces(&list);
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(list.faces, nullptr);
}

// The pair chosen in the dialog is the printer font a job's text in that
// face is then printed in, for every printer font the dialog offers.
TEST_F(DeviceDialogsTest, AJobPrintsTheFaceInTheChosenPrinterFont) {
  const struct {
    std::u16string font;
    std::string printed;
  } cases[] = {
      {u"Arial", "Arial           "},
      {u"Times New Roman", "TimesNewRmn     "},
      {u"Courier New", "Courier         "},
  };
  std::vector<std::u16string> offered;
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.font));
    InDialog(kFontButton, kFontDialog, [&](HWND d) {
      offered = Lines(d, kFonts);
      ASSERT_TRUE(ChooseLine(d, kFaces, u"DejaVu Sans\t"));
      ASSERT_TRUE(ChooseExactly(d, kFonts, c.font));
      ASSERT_TRUE(pxl::user::Click(d, kFontOk));
    });
    // An application's job that lets the printer substitute its fonts.
    std::vector<BYTE> devmode(DRVDEVMODE_SIZE);
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer_, const_cast<LPWSTR>(kSample),
                                  reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr, DM_OUT_BUFFER),
              IDOK);
    auto* dm = reinterpret_cast<DRVDEVMODE*>(devmode.data());
    dm->dm.dmTTOption = DMTT_SUBDEV;
    dm->dm.dmFields |= DM_TTOPTION;
    ASSERT_TRUE(WriteNumber(329, dm, nullptr, 1));
    const std::string bytes = uitest::PrintPage(kSample, devmode, state_.path() + "/text.prn", [](HDC dc) {
      LOGFONTW lf{};
      lf.lfHeight = -40;
      const std::u16string face = u"DejaVu Sans";
      std::copy(face.begin(), face.end(), lf.lfFaceName);
      HFONT font = CreateFontIndirectW(&lf);
      HGDIOBJ old = SelectObject(dc, font);
      TextOutW(dc, 100, 200, u"Substituted", 11);
      SelectObject(dc, old);
      DeleteObject(font);
    });
    const pxltest::pclxl::Job job = pxltest::pclxl::DecodeJob(bytes);
    const auto& setFont = job.xl.ops().Get("SetFont");
    EXPECT_EQ(setFont.Text("FontName"), c.printed) << job.xl.Dump();
    EXPECT_EQ(job.xl.ops().Count("BeginFontHeader"), 0u) << "nothing downloaded";
  }
  // Every printer font offered is one of the cases.
  ASSERT_FALSE(offered.empty());
  for (auto font = offered.begin() + 1; font != offered.end(); ++font)
    EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const auto& c) { return c.font == *font; }))
        << Narrow(*font) << " is offered";
}

// ---- Custom sizes --------------------------------------------------------------------

// The five sizes as rows (name, size, user name); the selected one in the
// edits, with its limits and unit, in millimetres or, after the unit is
// switched, in inches.
TEST_F(DeviceDialogsTest, TheSizesShowInEitherUnit) {
  InDialog(kSizeButton, kSizeDialog, [&](HWND d) {
    const std::vector<std::u16string> rows = Lines(d, kSizes);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], u"Custom Size 1\t320x450 mm\tCustom Size 1");
    EXPECT_EQ(rows[1], u"Custom Size 2\t210x297 mm\tCustom Size 2");
    EXPECT_EQ(Selected(d, kSizes), 0);
    EXPECT_EQ(IsDlgButtonChecked(d, kMillimetres), BST_CHECKED);
    const struct {
      int id;
      std::u16string mm, in;
    } shown[] = {{kWidth, u"320.0", u"12.60"}, {kLength, u"450.0", u"17.72"}, {1280, u"100.0", u"3.94"},
                 {1282, u"320.0", u"12.60"},  {1283, u"140.0", u"5.51"},   {1284, u"482.6", u"19.00"},
                 {1278, u" mm", u" in"},      {1279, u" mm", u" in"},     {kName, u"Custom Size 1", u"Custom Size 1"}};
    for (const auto& s : shown) EXPECT_EQ(Text(d, s.id), s.mm) << s.id;
    EXPECT_EQ(IsDlgButtonChecked(d, kNamed), BST_CHECKED);
    EXPECT_EQ(SendDlgItemMessageW(d, kWidthSpin, UDM_GETPOS, 0, 0) & 0xFFFF, 3200);
    ASSERT_TRUE(pxl::user::Click(d, kInches));
    for (const auto& s : shown) EXPECT_EQ(Text(d, s.id), s.in) << s.id;
    EXPECT_EQ(Lines(d, kSizes)[0], u"Custom Size 1\t12.6x17.7 in\tCustom Size 1");
    EXPECT_EQ(SendDlgItemMessageW(d, kLengthSpin, UDM_GETPOS, 0, 0) & 0xFFFF, 1772);
    ASSERT_TRUE(pxl::user::Choose(d, kSizes, 1));
    EXPECT_EQ(Text(d, kWidth), u"8.27");
    EXPECT_EQ(Text(d, kLength), u"11.69");
    ASSERT_TRUE(pxl::user::Click(d, kSizeCancel));
  });
}

// What may be typed: digits with one point and the unit's decimals; a value
// outside the limits (shown in the unit), or one that is no number, is
// answered by the range message and the edit shows the size it had again.
TEST_F(DeviceDialogsTest, ATypedWidthIsReadInItsUnit) {
  const std::u16string mmWidth = Range(u"width", u"100.0", u"320.0"), inWidth = Range(u"width", u"3.94", u"12.60");
  struct Case {
    bool inches;
    std::u16string typed;
    std::u16string shown;  // after leaving the edit
    std::vector<std::u16string> boxes;
  } cases[] = {
      {false, u"200.5", u"200.5", {}},
      {false, u"200", u"200.0", {}},
      {false, u"200.55", u"210.0", {mmWidth}},
      {false, u"330", u"210.0", {mmWidth}},
      {false, u"99.9", u"210.0", {mmWidth}},
      {false, u"", u"210.0", {mmWidth}},
      {false, u"1.2.3", u"210.0", {mmWidth}},
      {false, u"12a", u"210.0", {mmWidth}},
      {false, u"-5", u"210.0", {mmWidth}},
      {false, u" 150", u"210.0", {mmWidth}},
      {true, u"8.5", u"8.50", {}},
      {true, u"8.51", u"8.51", {}},
      {true, u"8.515", u"8.27", {inWidth}},
      {true, u"13", u"8.27", {inWidth}},
  };
  InDialog(kSizeButton, kSizeDialog, [&](HWND d) {
    ASSERT_TRUE(pxl::user::Choose(d, kSizes, 1));
    for (const Case& c : cases) {
      SCOPED_TRACE(Narrow(c.typed) + (c.inches ? " in" : " mm"));
      boxes_.clear();
      ASSERT_TRUE(pxl::user::Click(d, c.inches ? kInches : kMillimetres));
      // Each case starts from A4.
      ASSERT_TRUE(pxl::user::Click(d, kMillimetres));
      ASSERT_TRUE(pxl::user::Retype(d, kWidth, u"210"));
      ASSERT_TRUE(pxl::user::Focus(d, kLength));
      if (c.inches) {
        ASSERT_TRUE(pxl::user::Click(d, kInches));
      }
      ASSERT_TRUE(pxl::user::Retype(d, kWidth, c.typed));
      pxl::user::Focus(d, kLength);
      EXPECT_EQ(boxes_, c.boxes);
      EXPECT_EQ(Text(d, kWidth), c.shown);
      EXPECT_EQ(GetFocus(), GetDlgItem(d, c.boxes.empty() ? kLength : kWidth));
    }
    ASSERT_TRUE(pxl::user::Click(d, kSizeCancel));
  });
}

// A width may not pass the length, nor a length fall below the width; once
// the length is raised the same width is taken.
TEST_F(DeviceDialogsTest, TheWidthStaysWithinTheLength) {
  InDialog(kSizeButton, kSizeDialog, [&](HWND d) {
    ASSERT_TRUE(pxl::user::Choose(d, kSizes, 1));
    ASSERT_TRUE(pxl::user::Retype(d, kWidth, u"300"));
    pxl::user::Focus(d, kLength);
    EXPECT_EQ(boxes_, std::vector<std::u16string>{kWidthAboveLength});
    EXPECT_EQ(Text(d, kWidth), u"210.0");
    ASSERT_TRUE(pxl::user::Focus(d, kLength));
    ASSERT_TRUE(pxl::user::Retype(d, kLength, u"200"));
    pxl::user::Focus(d, kWidth);
    EXPECT_EQ(boxes_, (std::vector<std::u16string>{kWidthAboveLength, kLengthBelowWidth}));
    EXPECT_EQ(Text(d, kLength), u"297.0");
    ASSERT_TRUE(pxl::user::Focus(d, kLength));
    ASSERT_TRUE(pxl::user::Retype(d, kLength, u"350"));
    ASSERT_TRUE(pxl::user::Focus(d, kWidth));
    ASSERT_TRUE(pxl::user::Retype(d, kWidth, u"300"));
    ASSERT_TRUE(pxl::user::Focus(d, kLength));
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(Lines(d, kSizes)[1], u"Custom Size 2\t300x350 mm\tCustom Size 2");
    ASSERT_TRUE(pxl::user::Click(d, kSizeCancel));
  });
}

// The up-downs step the typed value by one shown unit, within the limits
// and never past the other side.
TEST_F(DeviceDialogsTest, TheUpDownsStepByOneUnit) {
  InDialog(kSizeButton, kSizeDialog, [&](HWND d) {
    ASSERT_TRUE(pxl::user::Choose(d, kSizes, 1));
    ASSERT_TRUE(pxl::user::Spin(d, kWidthSpin, 1));
    EXPECT_EQ(Text(d, kWidth), u"210.1");
    ASSERT_TRUE(pxl::user::Spin(d, kLengthSpin, -1));
    EXPECT_EQ(Text(d, kLength), u"296.9");
    ASSERT_TRUE(pxl::user::Click(d, kInches));
    ASSERT_TRUE(pxl::user::Spin(d, kWidthSpin, -1));
    EXPECT_EQ(Text(d, kWidth), u"8.26");
    EXPECT_TRUE(boxes_.empty());
    // Up to the length, and no further.
    ASSERT_TRUE(pxl::user::Retype(d, kLength, u"8.30"));
    ASSERT_TRUE(pxl::user::Focus(d, kWidth));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(pxl::user::Spin(d, kWidthSpin, 1));
    EXPECT_EQ(Text(d, kWidth), u"8.30");
    EXPECT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), kWidthAboveLength);
    EXPECT_EQ(LineOf(d, kSizes, u"Custom Size 2\t 8.3x 8.3 in"), 1);
    ASSERT_TRUE(pxl::user::Click(d, kSizeCancel));
  });
}

// A user name takes at most 14 bytes in the ANSI code page: a longer one is
// refused and the name goes back to the one the size had. Without the check
// box the size has no user name.
TEST_F(DeviceDialogsTest, AUserNameFitsItsField) {
  pxl::ScopedAnsiCodePage doubleByte(932);
  InDialog(kSizeButton, kSizeDialog, [&](HWND d) {
    ASSERT_TRUE(pxl::user::Retype(d, kName, u"Letterhead"));
    EXPECT_EQ(LineOf(d, kSizes, u"Custom Size 1\t320x450 mm\tLetterhead"), 0);
    // Seven double-byte characters fill the 14 bytes; one more is refused.
    const std::u16string seven = u"\u65E5\u672C\u8A9E\u306E\u540D\u524D\u3067";
    ASSERT_TRUE(pxl::user::Retype(d, kName, seven + u"A"));
    EXPECT_EQ(Text(d, kName), seven);
    EXPECT_EQ(Lines(d, kSizes)[0], u"Custom Size 1\t320x450 mm\t" + seven);
    ASSERT_TRUE(pxl::user::Click(d, kNamed));
    EXPECT_FALSE(Enabled(d, kName));
    EXPECT_EQ(Text(d, kName), u"");
    EXPECT_EQ(Lines(d, kSizes)[0], u"Custom Size 1\t320x450 mm\t");
    ASSERT_TRUE(pxl::user::Click(d, kNamed));
    EXPECT_TRUE(Enabled(d, kName));
    ASSERT_TRUE(pxl::user::Click(d, kSizeCancel));
  });
}

// Defaults: the first size large, the others the imageable size of the
// model's default paper, each named as its size, in millimetres; OK makes
// them the sizes' forms, and the dialog opened again shows them.
TEST_F(DeviceDialogsTest, DefaultsAreTheSizesThePrinterStartsWith) {
  // The model's default paper (it follows the user's country).
  MODELDB* model = OpenPrinterModelData(printer_);
  ASSERT_NE(model, nullptr);
  ITEMVALUE paper{};
  WORD type = 0;
  int error = 0;
  LONG width = 0, length = 0, iw = 0, il = 0;
  ASSERT_TRUE(GetItemModelDefault(model, 8, &paper, &type, &error));
  ASSERT_TRUE(GetPaperDimensions(model, 8, &paper, &width, &length, &iw, &il, &error));
  ClosePrinterModelData(model);
  ASSERT_LT(iw, width);
  auto tenths = [](LONG v) { return Wide(std::to_string(v / 10) + "." + std::to_string(v % 10)); };
  auto whole = [](LONG v) { return Wide(std::to_string(v / 10)); };
  auto defaultRows = [&](HWND d) {
    const std::vector<std::u16string> rows = Lines(d, kSizes);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], u"Custom Size 1\t320x450 mm\tCustom Size 1");
    for (int n = 2; n <= 5; ++n) {
      const std::u16string name = u"Custom Size " + Wide(std::to_string(n));
      EXPECT_EQ(rows[static_cast<size_t>(n - 1)], name + u"\t" + whole(iw) + u"x" + whole(il) + u" mm\t" + name);
    }
  };
  InDialog(kSizeButton, kSizeDialog, [&](HWND d) {
    ASSERT_TRUE(pxl::user::Choose(d, kSizes, 2));
    ASSERT_TRUE(pxl::user::Retype(d, kWidth, u"150"));
    ASSERT_TRUE(pxl::user::Retype(d, kName, u"Small"));
    ASSERT_TRUE(pxl::user::Click(d, kInches));
    ASSERT_TRUE(pxl::user::Click(d, kSizeDefaults));
    EXPECT_EQ(IsDlgButtonChecked(d, kMillimetres), BST_CHECKED);
    defaultRows(d);
    EXPECT_EQ(Text(d, kWidth), tenths(iw));
    EXPECT_EQ(Text(d, kLength), tenths(il));
    EXPECT_EQ(Text(d, kName), u"Custom Size 3");
    ASSERT_TRUE(pxl::user::Click(d, kSizeOk));
  });
  EXPECT_EQ(Form(u"Custom Size 3").Size.cx, iw * 100);
  EXPECT_EQ(Form(u"Custom Size 3").Size.cy, il * 100);
  InDialog(kSizeButton, kSizeDialog, [&](HWND d) {
    defaultRows(d);
    ASSERT_TRUE(pxl::user::Click(d, kSizeCancel));
  });
}

// OK checks what the edits hold first: a width out of range keeps the
// dialog open with the range message.
TEST_F(DeviceDialogsTest, OkChecksTheEditsFirst) {
  InDialog(kSizeButton, kSizeDialog, [&](HWND d) {
    ASSERT_TRUE(pxl::user::Retype(d, kWidth, u"330"));
    ASSERT_TRUE(pxl::user::Click(d, kSizeOk));
    EXPECT_EQ(boxes_, std::vector<std::u16string>{Range(u"width", u"100.0", u"320.0")});
    EXPECT_EQ(Text(d, kWidth), u"320.0");
    EXPECT_EQ(GetFocus(), GetDlgItem(d, kWidth));
    ASSERT_TRUE(pxl::user::Retype(d, kLength, u"500"));
    ASSERT_TRUE(pxl::user::Click(d, kSizeOk));
    EXPECT_EQ(boxes_.back(), Range(u"length", u"140.0", u"482.6"));
    ASSERT_TRUE(pxl::user::Click(d, kInches));
    ASSERT_TRUE(pxl::user::Retype(d, kLength, u"5.50"));
    ASSERT_TRUE(pxl::user::Click(d, kSizeOk));
    EXPECT_EQ(boxes_.back(), Range(u"length", u"5.51", u"19.00"));
    EXPECT_EQ(Text(d, kLength), u"17.72");
    ASSERT_TRUE(pxl::user::Click(d, kSizeCancel));
  });
  EXPECT_EQ(Form(u"Custom Size 1").Size.cx, 320000);
}

// OK stores each size as the spooler form of its name (whole tenths of a
// millimetre), the user names with the printer at once, and sizes and unit
// in the sheet's settings; a size typed in inches keeps its micrometres there.
TEST_F(DeviceDialogsTest, OkStoresTheFormsNamesAndUnit) {
  InDialog(kSizeButton, kSizeDialog, [&](HWND d) {
    ASSERT_TRUE(pxl::user::Choose(d, kSizes, 1));
    ASSERT_TRUE(pxl::user::Click(d, kInches));
    ASSERT_TRUE(pxl::user::Retype(d, kWidth, u"8.51"));
    ASSERT_TRUE(pxl::user::Retype(d, kLength, u"11"));
    ASSERT_TRUE(pxl::user::Retype(d, kName, u"Letter-ish"));
    ASSERT_TRUE(pxl::user::Click(d, kSizeOk));
  });
  EXPECT_TRUE(boxes_.empty());
  const FORM_INFO_1W form = Form(u"Custom Size 2");
  EXPECT_EQ(form.Size.cx, 216100);
  EXPECT_EQ(form.Size.cy, 279400);
  EXPECT_EQ(form.ImageableArea.left, 0);
  EXPECT_EQ(form.ImageableArea.right, 216100);
  EXPECT_EQ(form.ImageableArea.bottom, 279400);
  const PRINTERDATA stored = Stored();
  EXPECT_EQ(std::u16string(stored.aszCustomName[1]), u"Letter-ish");
  EXPECT_EQ(std::u16string(stored.aszCustomName[0]), u"Custom Size 1");
  EXPECT_EQ(stored.adwCustomWidthFine[1], 216154u);
  EXPECT_EQ(stored.adwCustomLengthFine[1], 279400u);
  EXPECT_EQ(stored.awCustomWidth[1], 2161);
  EXPECT_EQ(stored.wCustomUnit, 1);
}

// A store the spooler refuses (the printer, a form, the printer data) keeps
// the dialog open with a warning and the sizes as typed; OK again, once the
// spooler takes them, stores them.
TEST_F(DeviceDialogsTest, SizesTheSpoolerRefusesKeepTheDialogOpen) {
  const struct {
    pxl::PlatformCall refused;
    std::u16string width, name;
  } cases[] = {{pxl::PlatformCall::kOpenPrinter, u"180", u"Proofs"},
               {pxl::PlatformCall::kSetForm, u"190", u"Drafts"},
               {pxl::PlatformCall::kSetPrinterData, u"170", u"Notes"}};
  for (const auto& c : cases) {
    boxes_.clear();
    InDialog(kSizeButton, kSizeDialog, [&](HWND d) {
      ASSERT_TRUE(pxl::user::Choose(d, kSizes, 4));
      ASSERT_TRUE(pxl::user::Retype(d, kWidth, c.width));
      ASSERT_TRUE(pxl::user::Retype(d, kName, c.name));
      pxl::FailCall(c.refused, ERROR_ACCESS_DENIED, 0, 0);
      ASSERT_TRUE(pxl::user::Click(d, kSizeOk));
      EXPECT_EQ(boxes_, std::vector<std::u16string>{kNotSavedSizes});
      EXPECT_EQ(Text(d, kWidth), c.width + u".0");
      EXPECT_EQ(Text(d, kName), c.name);
      pxl::ClearFailures();
      ASSERT_TRUE(pxl::user::Click(d, kSizeOk));
    });
    EXPECT_EQ(Form(u"Custom Size 5").Size.cx, std::stol(Narrow(c.width)) * 1000) << "the second OK stored the sizes";
    EXPECT_EQ(std::u16string(Stored().aszCustomName[4]), c.name);
    EXPECT_EQ(boxes_.size(), 1u);
  }
}

// Only an administrator changes the sizes: for anyone else they are shown
// only, and the font substitution dialog likewise in a sheet that takes no
// changes.
TEST_F(DeviceDialogsTest, WithoutTheRightThingsAreShownOnly) {
  pxl::SetUserIsAdministrator(false);
  InDialog(kSizeButton, kSizeDialog, [&](HWND d) {
    for (int id : kAdministered) EXPECT_FALSE(Enabled(d, id)) << id;
    EXPECT_FALSE(Enabled(d, kName));
    EXPECT_TRUE(Enabled(d, kSizes));
    ASSERT_TRUE(pxl::user::Choose(d, kSizes, 3));
    EXPECT_EQ(Text(d, kWidth), u"210.0");
    ASSERT_TRUE(pxl::user::Click(d, kSizeCancel));
  });
  pxl::ResetUserIsAdministrator();
  HANDLE user = uitest::OpenPrinterFor(kSample, PRINTER_ACCESS_USE, &opened_);
  InDialog(
      kFontButton, kFontDialog,
      [&](HWND d) {
        for (int id : {1303, kFonts, kFontDefaults, kFontOk}) EXPECT_FALSE(Enabled(d, id)) << id;
        EXPECT_TRUE(Enabled(d, kFaces));
        const std::vector<std::u16string> rows = Lines(d, kFaces);
        ASSERT_TRUE(pxl::user::DoubleClick(d, kFaces));
        EXPECT_EQ(Lines(d, kFaces), rows) << "a double-click changed a row";
        ASSERT_TRUE(pxl::user::Click(d, kFontCancel));
      },
      user);
}

// The size saved in the dialog is the size an application is told of and
// the size a job prints on.
TEST_F(DeviceDialogsTest, AJobPrintsOnTheSavedSize) {
  InDialog(kSizeButton, kSizeDialog, [&](HWND d) {
    ASSERT_TRUE(pxl::user::Choose(d, kSizes, 1));
    ASSERT_TRUE(pxl::user::Retype(d, kWidth, u"200"));
    ASSERT_TRUE(pxl::user::Retype(d, kLength, u"280"));
    ASSERT_TRUE(pxl::user::Retype(d, kName, u"Half"));
    ASSERT_TRUE(pxl::user::Click(d, kSizeOk));
  });
  // What DeviceCapabilities tells.
  const int count = DeviceCapabilitiesW(kSample, nullptr, DC_PAPERNAMES, nullptr, nullptr);
  ASSERT_GT(count, 0);
  std::vector<WCHAR> names(static_cast<size_t>(count) * 64);
  std::vector<POINT> sizes(static_cast<size_t>(count));
  ASSERT_EQ(DeviceCapabilitiesW(kSample, nullptr, DC_PAPERNAMES, names.data(), nullptr), count);
  ASSERT_EQ(DeviceCapabilitiesW(kSample, nullptr, DC_PAPERSIZE, reinterpret_cast<LPWSTR>(sizes.data()), nullptr), count);
  int half = -1;
  for (int i = 0; i < count; ++i) {
    const std::u16string name(names.data() + 64 * i);
    if (name.rfind(u"Half", 0) == 0) half = i;
  }
  ASSERT_GE(half, 0) << "no paper named Half";
  EXPECT_EQ(std::u16string(names.data() + 64 * half), u"Half (200x280 mm)");
  EXPECT_EQ(sizes[static_cast<size_t>(half)].x, 2000);
  EXPECT_EQ(sizes[static_cast<size_t>(half)].y, 2800);
  // A document on it, chosen on the paper page.
  std::vector<BYTE> out;
  ASSERT_EQ(uitest::RunDocumentSheet(DocumentPropertiesW, printer_, kSample, &out, 0,
                                     [&](HWND frame, HWND page) {
                                       ASSERT_TRUE(ChooseLine(page, 1006, u"Half ("));
                                       pxl::commctrl::PressButton(frame, PSBTN_OK);
                                     }),
            IDOK);
  const std::string bytes = uitest::PrintPage(kSample, out, state_.path() + "/half.prn",
                                              [](HDC dc) { Rectangle(dc, 100, 100, 400, 300); });
  const pxltest::pclxl::Job job = pxltest::pclxl::DecodeJob(bytes);
  const auto& page = job.xl.ops().Get("BeginPage");
  EXPECT_EQ(page.Attr("CustomMediaSize").ToString(), "real32_xy(200,280)") << job.xl.Dump();
}

// A form the spooler holds larger than the printer data's sizes can say
// is read as the largest they can: the sizes the dialog writes into the
// sheet's settings never wrap round.
TEST_F(DeviceDialogsTest, SizesFromTheSpoolerAreBoundedToTheirFields) {
  MODELDB* model = OpenPrinterModelData(printer_);
  std::u16string name = u"Custom Size 3";
  FORM_INFO_1W huge{0, name.data(), {7000000, 8000000}, {0, 0, 7000000, 8000000}};
  ASSERT_TRUE(SetDriverForm(printer_, name.c_str(), 1, &huge, model));
  ClosePrinterModelData(model);
  InDialog(kSizeButton, kSizeDialog, [&](HWND d) {
    EXPECT_EQ(Lines(d, kSizes)[2], u"Custom Size 3\t6553x6553 mm\tCustom Size 3");
    ASSERT_TRUE(pxl::user::Click(d, kSizeOk));
  });
  const PRINTERDATA stored = Stored();
  EXPECT_EQ(stored.awCustomWidth[2], 65535);
  EXPECT_EQ(stored.awCustomLength[2], 65535);
  EXPECT_EQ(stored.adwCustomWidthFine[2], 6553500u);
}

// Each dialog's help button gives its topic and each control its help,
// once the driver names a help file.
TEST_F(DeviceDialogsTest, EachDialogGivesItsHelp) {
  uitest::RegisterHelpFile(uitest::ModelNameOf(printer_), u"device.hlp");
  const struct {
    int button, dialog, help, control, cancel;
    DWORD topic, controlHelp;
    int ok;
  } cases[] = {{kFontButton, kFontDialog, 1331, kFaces, kFontCancel, 17700, 27700, kFontOk},
               {kSizeButton, kSizeDialog, 1332, kWidth, kSizeCancel, 17800, 27800, kSizeOk}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    InDialog(c.button, c.dialog, [&](HWND d) {
      pxl::user::ClearHelpRequests();
      ASSERT_TRUE(pxl::user::Click(d, c.help));
      HELPINFO info{sizeof info, 0, c.control, GetDlgItem(d, c.control), 0, {0, 0}};
      SendMessageW(d, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      // The table is read while the library that holds it is loaded.
      const std::vector<pxl::user::HelpRequest> asked = pxl::user::HelpRequests();
      ASSERT_EQ(asked.size(), 2u);
      EXPECT_EQ(asked[0].command, 1u);
      EXPECT_EQ(asked[0].data, c.topic);
      EXPECT_EQ(asked[0].file, u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\device.hlp");
      EXPECT_EQ(asked[1].command, HELP_WM_HELP);
      EXPECT_EQ(uitest::HelpIdOf(asked[1], static_cast<DWORD>(c.control)), c.controlHelp);
      EXPECT_EQ(uitest::HelpIdOf(asked[1], static_cast<DWORD>(c.ok)), 9001u);
      ASSERT_TRUE(pxl::user::Click(d, c.cancel));
    });
  }
}

// ---- With the library's own objects ---------------------------------------------------

// The library's own objects see the faces a test installs.
class DeviceDialogsOwnTest : public kindstest::KindsTest {
 protected:
  void TearDown() override {
    pxl::ClearFailures();
    pxl::SetInstalledFacesForTesting(nullptr);
    kindstest::KindsTest::TearDown();
  }
};

// Without TrueType faces the dialog has nothing to pair: OK stores nothing,
// and the printer keeps the table it has.
TEST_F(DeviceDialogsOwnTest, WithoutFacesOkStoresNothing) {
  HANDLE printer = AddPrinter(u"Own Sample", pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
  static constexpr WCHAR kPair[] = u"DejaVu Sans\0Arial\0";
  ASSERT_TRUE(SaveFontSubstitutionTable(printer, 0, kPair));
  const std::vector<pxl::InstalledFace> bitmapOnly = {{u"Fixed", u"Fixed", u"Regular", false, 0}};
  pxl::SetInstalledFacesForTesting(&bitmapOnly);
  // Any store would be refused, and told.
  pxl::FailCall(pxl::PlatformCall::kSetPrinterData, ERROR_ACCESS_DENIED, 0, 0);
  std::vector<BYTE> out;
  RunSheet(printer, u"Own Sample", &out, 0, [&](HWND frame, HWND page) {
    pxl::user::ScriptDialog(kFontDialog, [&](HWND d) {
      EXPECT_TRUE(Lines(d, kFaces).empty());
      ASSERT_TRUE(pxl::user::Click(d, kFontOk));
    });
    PAGECALL call;
    ASSERT_TRUE(InitPageCall(&call, page, 0));
    static const SUBDIALOGDESC kDialog{static_cast<WORD>(kFontDialog), FontSubstDlgProc, -1, -1};
    static const BUTTONPARAMS kOpen{BUTTON_SUBDIALOG, &kDialog, 1};
    EXPECT_EQ(OpenDialogFor(&call, &kOpen), kFontOk);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  pxl::ClearFailures();
  EXPECT_TRUE(boxes_.empty());
  FONTSUBTABLE* table = LoadFontSubstitutionTable(printer);
  const WCHAR* partner = LookupFontSubstitution(table, u"DejaVu Sans");
  EXPECT_EQ(std::u16string(partner != nullptr ? partner : u"<none>"), u"Arial");
  FreeFontSubstitutionTable(table);
}

}  // namespace
}  // namespace devicedialogs
