// The colour sheet's colour matching and colour balance pages, driven as a
// user drives them through the spooler's document sheet: each control
// writes its setting, the controls follow the matching mode and the colour
// correction, profiles are chosen through the file dialog and refused when
// the job could not use them, the swatches show the levels, and a job
// printed with the settings OK left matches its colours with the chosen
// profile and carries the balance levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commctrl/commdlg.h"
#include "commctrl/prsht.h"
#include "controls/controls.h"
#include "gdi/dc_draw.h"
#include "help_file.h"
#include "kernel/os_version.h"
#include "model/drvdevmode.h"
#include "model/printer_record.h"
#include "printed_job.h"
#include "sheets/sheet_session.h"
#include "testing/pclxl_decoder.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "ui_fixture.h"
#include "user/test_driver.h"
#include "user/window_picture.h"
#include "win/sheet_headers.h"
#include "win/winspool.h"

// A namespace of its own: the suite is compiled in one unit with others.
namespace colourpages {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kSample[] = u"Colour Sample";
constexpr char16_t kRules[] = u"Colour Rules";
constexpr int kImagePage = 2;  // its place in the document sheet
constexpr int kBalanceButton = 1091, kMatchingButton = 1088, kCorrection = 1093;
constexpr int kMatchingPage = 2, kBalancePage = 1;  // their places in the colour sheet
// Colour matching page.
constexpr int kOff = 1190, kBuiltIn = 1191, kProfiles = 1192, kWhitePoint = 1196, kGamma = 1195;
constexpr int kProfile = 1081, kProfileBrowse = 1000, kImageProfile = 1082, kImageBrowse = 1001, kDefaults = 1090;
constexpr int kBuiltInControls[] = {1193, 1194, 1196, 1195};
constexpr int kProfileControls[] = {1076, 1081, 1000, 1078, 1082, 1001};
// Colour balance page.
constexpr int kBalance = 1227, kColours = 1228;
constexpr int kRangeBars[] = {1257, 1258, 1259};
constexpr int kRangeControls[] = {1257, 1258, 1259, 1260, 1261, 1262};

const std::string kIccFolder = "/usr/share/color/icc/";
const std::u16string kNone = u"(None)", kSame = u"Same as Text and Graphics";
const std::u16string kNotUsable = u"The file is not a color profile this printer can use. Choose an RGB display or scanner profile.";
const std::u16string kTooLong = u"The path of the color profile is too long. Choose a file with a shorter path.";

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
SHEETCONTEXT* Context(HWND page) { return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER)); }
HWND CurrentPage(HWND frame) { return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)); }
std::vector<std::u16string> Lines(HWND page, int id) { return pxl::user::ItemTexts(GetDlgItem(page, id)); }
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
LONG Setting(HWND page, ITEMID item) { return ReadNumber(item, Context(page)->pdm, Context(page)->ppd); }
void Set(HWND page, ITEMID item, LONG value) { ASSERT_TRUE(WriteNumber(item, Context(page)->pdm, Context(page)->ppd, value)); }
std::u16string Text(HWND page, ITEMID item) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE v{};
  if (GetItemValue(item, Context(page)->pdm, nullptr, &type, &size, &v) != ITEM_OK || v.psz == nullptr) return u"<none>";
  return std::u16string(v.psz, static_cast<size_t>(size) / 2).c_str();
}
// The line a combo shows.
std::u16string Shown(HWND page, int id) {
  const LRESULT at = SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0);
  const std::vector<std::u16string> lines = Lines(page, id);
  return at >= 0 && static_cast<size_t>(at) < lines.size() ? lines[static_cast<size_t>(at)] : u"<none>";
}
bool ChooseText(HWND page, int id, const std::u16string& text) {
  const std::vector<std::u16string> lines = Lines(page, id);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return pxl::user::Choose(page, id, static_cast<int>(i));
  ADD_FAILURE() << "no line \"" << std::string(text.begin(), text.end()) << "\" in control " << id;
  return false;
}
// Shows the page again, as going to another page and back does.
HWND ShowAgain(HWND sheet, int index) {
  EXPECT_TRUE(pxl::commctrl::SelectPage(sheet, index == 0 ? 1 : 0));
  EXPECT_TRUE(pxl::commctrl::SelectPage(sheet, index));
  return CurrentPage(sheet);
}

// ---- The swatches -------------------------------------------------------------

// The swatch of level k (1-7) of range r.
int Swatch(int range, int level) { return 1243 + 7 * range - level; }
constexpr COLORREF kShades[4][3] = {{0x787878, 0x464646, 0x000000},
                                    {0xF9F9A4, 0xFFFF00, 0xCDCD30},
                                    {0xF9A4F9, 0xFF00FF, 0xCD1ECD},
                                    {0xA4F9F9, 0x00FFFF, 0x30CDCD}};

// What each swatch of a range shows at its middle, left (level 1) to right.
std::vector<COLORREF> RangeColours(HWND page, int range) {
  pxl::user::WindowPicture picture;
  std::string error;
  EXPECT_TRUE(pxl::user::DrawWindow(page, &picture, &error)) << error;
  RECT origin{};
  GetWindowRect(page, &origin);
  std::vector<COLORREF> colours;
  for (int level = 1; level <= 7; ++level) {
    RECT r{};
    GetWindowRect(GetDlgItem(page, Swatch(range, level)), &r);
    const int x = (r.left + r.right) / 2 - origin.left, y = (r.top + r.bottom) / 2 - origin.top;
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)) * 3;
    colours.push_back(at + 2 < picture.rgb.size() ? RGB(picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2])
                                                  : 0xFFFFFFFFu);
  }
  return colours;
}
// A range filled up to `level` with the shade.
std::vector<COLORREF> Filled(int level, COLORREF shade) {
  std::vector<COLORREF> colours(7, GetSysColor(COLOR_BTNFACE));
  std::fill(colours.begin(), colours.begin() + level, shade);
  return colours;
}

// The balance word of colour c (0 black, 1-3 cyan, magenta, yellow).
ITEMID RangeItem(int colour, int range) {
  return static_cast<ITEMID>((colour == 0 ? 305 : 296 + 3 * (colour - 1)) + range);
}
DWORD Word(HWND page, int colour) {
  DWORD word = 0;
  for (int r = 0; r < 3; ++r) word |= static_cast<DWORD>(Setting(page, RangeItem(colour, r)));
  return word;
}
void SetWord(HWND page, int colour, DWORD word) {
  for (int r = 0; r < 3; ++r) Set(page, RangeItem(colour, r), static_cast<LONG>(word));
}

class ColourPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddPrinter(kSample, u"Colour Sample Driver", pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    AddPrinter(kRules, u"Colour Rules Driver", std::string(UI_TEST_MODELS) + "/RULES.DDD");
    sample_ = uitest::OpenPrinterFor(kSample, PRINTER_ALL_ACCESS, &opened_);
    rules_ = uitest::OpenPrinterFor(kRules, PRINTER_ALL_ACCESS, &opened_);
    PRINTERDATA data{};
    ASSERT_TRUE(LoadPrinterData(rules_, &data, nullptr));
    data.dwOptions |= 1u;  // the rules printer's stapler, as its model describes it
    ASSERT_TRUE(SavePrinterData(rules_, &data));
    pxl::user::ClearMessageBoxes();
    pxl::user::SetMessageBoxHandler([this](const pxl::user::MessageBoxCall& box) {
      boxes_.push_back(box.text);
      EXPECT_EQ(box.caption, u"Printer Settings");
      return pxl::user::DefaultMessageBoxAnswer(box.type);
    });
    pxl::commctrl::ClearCommonDialogs();
  }
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
    pxl::user::ClearMessageBoxes();
    pxl::commctrl::ClearCommonDialogs();
  }
  void AddPrinter(const char16_t* printer, const char16_t* driver, const std::string& model) {
    std::u16string data = Wide(model), ui = Wide(PXLUI_LIBRARY);
    std::u16string render = Wide(pxltest::BinaryDir() + "/lib/libpxlrend.so");
    DRIVER_INFO_2W info{3, const_cast<LPWSTR>(driver), nullptr, render.data(), data.data(), ui.data()};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    pxltest::AddPrinterOnDriver(printer, driver);
  }
  // The document sheet on its image page; `before` acts there, then the
  // colour sheet opens with `button` and `script` acts on its first page.
  // The document sheet ends with OK.
  LONG InColourSheet(HANDLE printer, const char16_t* name, int button, std::function<void(HWND sheet, HWND page)> script,
                     std::vector<BYTE>* out = nullptr, DWORD extra = 0, std::function<void(HWND)> before = {}) {
    std::vector<BYTE> ignored;
    return uitest::RunDocumentSheet(DocumentPropertiesW, printer, name, out != nullptr ? out : &ignored, extra,
                                    [&](HWND frame, HWND) {
                                      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, kImagePage));
                                      HWND image = CurrentPage(frame);
                                      if (before) before(image);
                                      bool ran = false;
                                      pxl::commctrl::ScriptPropertySheet([&](HWND sheet) {
                                        ran = true;
                                        script(sheet, CurrentPage(sheet));
                                      });
                                      EXPECT_TRUE(pxl::user::Click(image, button)) << pxl::user::LastRefusal();
                                      EXPECT_TRUE(ran) << "no colour sheet opened";
                                      pxl::commctrl::PressButton(frame, PSBTN_OK);
                                    });
  }
  // Answers the file dialogs with these paths in turn (nothing: Cancel).
  void AnswerFiles(std::vector<std::optional<std::string>> answers) {
    std::vector<pxl::commctrl::FileAnswer> files;
    for (const auto& a : answers) files.push_back(a ? pxl::commctrl::FileAnswer(Wide(*a)) : std::nullopt);
    pxl::commctrl::ScriptFileDialogAnswers(files);
  }
  // A copy of a profile of the system's in the test's folder.
  std::string CopyProfile(const std::string& profile, const std::string& name) {
    const std::string path = state_.path() + "/" + name;
    fs::copy_file(kIccFolder + profile, path, fs::copy_options::overwrite_existing);
    return path;
  }
  static const DRVDEVMODE* Devmode(const std::vector<BYTE>& out) { return reinterpret_cast<const DRVDEVMODE*>(out.data()); }

  pxltest::ScopedStateDir state_;
  HANDLE sample_ = nullptr;
  HANDLE rules_ = nullptr;
  std::vector<HANDLE> opened_;
  std::vector<std::u16string> boxes_;
};

// ---- Colour matching ------------------------------------------------------------

// The radios write the mode; the built-in choices serve only the built-in
// mode and the profiles only the profile mode. Under a correction of its
// own (the system's matching, the printer's correction) nothing on the page
// applies but its defaults button.
TEST_F(ColourPagesTest, TheModeAndTheCorrectionDecideWhatServes) {
  struct Case {
    const char* what;
    HANDLE* printer;
    const char16_t* name;
    std::u16string correction;  // empty: the model's default
    int radio;
    LONG mode;
    bool radios, builtIn, profiles;
  } cases[] = {
      {"off", &sample_, kSample, u"", kOff, 0, true, false, false},
      {"built-in", &sample_, kSample, u"", kBuiltIn, 1, true, true, false},
      {"profiles", &sample_, kSample, u"", kProfiles, 2, true, false, true},
      {"the system's matching", &sample_, kSample, u"Color Matching", 0, 0, false, false, false},
      {"the printer's correction", &rules_, kRules, u"Printer Correction", 0, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InColourSheet(
        *c.printer, c.name, kMatchingButton,
        [&](HWND sheet, HWND page) {
          if (c.radio != 0) {
            ASSERT_TRUE(pxl::user::Click(page, c.radio)) << pxl::user::LastRefusal();
            EXPECT_EQ(Setting(page, 308), c.mode);
            EXPECT_EQ(IsDlgButtonChecked(page, c.radio), BST_CHECKED);
          }
          for (int id : {kOff, kBuiltIn, kProfiles}) EXPECT_EQ(Enabled(page, id), c.radios) << id;
          for (int id : kBuiltInControls) EXPECT_EQ(Enabled(page, id), c.builtIn) << id;
          for (int id : kProfileControls) EXPECT_EQ(Enabled(page, id), c.profiles) << id;
          EXPECT_TRUE(Enabled(page, kDefaults));
          pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
        },
        nullptr, 0,
        [&](HWND image) {
          if (!c.correction.empty()) {
            ASSERT_TRUE(ChooseText(image, kCorrection, c.correction));
          }
        });
  }
  EXPECT_TRUE(boxes_.empty());
}

// The white point and gamma combos offer the model's choices and write the
// one chosen; a model without them leaves both empty.
TEST_F(ColourPagesTest, WhitePointAndGammaAreTheModelsChoices) {
  InColourSheet(sample_, kSample, kMatchingButton, [&](HWND sheet, HWND page) {
    ASSERT_TRUE(pxl::user::Click(page, kBuiltIn));
    EXPECT_EQ(Lines(page, kWhitePoint), (std::vector<std::u16string>{u"5000 K", u"6500 K", u"9300 K"}));
    EXPECT_EQ(Lines(page, kGamma), (std::vector<std::u16string>{u"1.0", u"1.4", u"1.8", u"2.2", u"2.6"}));
    EXPECT_EQ(Shown(page, kWhitePoint), u"6500 K");
    EXPECT_EQ(Shown(page, kGamma), u"2.2");
    ASSERT_TRUE(ChooseText(page, kWhitePoint, u"9300 K"));
    ASSERT_TRUE(ChooseText(page, kGamma, u"1.8"));
    EXPECT_EQ(Setting(page, 309), 2);
    EXPECT_EQ(Setting(page, 310), 2);
    pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
  });
  InColourSheet(rules_, kRules, kMatchingButton, [&](HWND sheet, HWND page) {
    ASSERT_TRUE(pxl::user::Click(page, kBuiltIn));
    EXPECT_TRUE(Lines(page, kWhitePoint).empty());
    EXPECT_TRUE(Lines(page, kGamma).empty());
    EXPECT_EQ(Shown(page, kGamma), u"<none>");
    pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
  });
}

// The browse buttons ask for a profile with the file dialog; the file
// chosen becomes the profile of text and graphics, or of images, and each
// combo's lines then pick among none, that file and (for images) the
// profile of text and graphics.
TEST_F(ColourPagesTest, ProfilesAreChosenWithTheFileDialog) {
  const std::string srgb = kIccFolder + "sRGB.icc", adobe = kIccFolder + "compatibleWithAdobeRGB1998.icc";
  AnswerFiles({srgb, adobe});
  InColourSheet(sample_, kSample, kMatchingButton, [&](HWND sheet, HWND page) {
    ASSERT_TRUE(pxl::user::Click(page, kProfiles));
    EXPECT_EQ(Lines(page, kProfile), std::vector<std::u16string>{kNone});
    EXPECT_EQ(Lines(page, kImageProfile), (std::vector<std::u16string>{kNone, kSame}));
    ASSERT_TRUE(pxl::user::Click(page, kProfileBrowse));
    EXPECT_EQ(Text(page, 315), Wide(srgb));
    EXPECT_EQ(Setting(page, 311), 1);
    EXPECT_EQ(Shown(page, kProfile), u"sRGB.icc");
    ASSERT_TRUE(pxl::user::Click(page, kImageBrowse));
    EXPECT_EQ(Text(page, 314), Wide(adobe));
    EXPECT_EQ(Setting(page, 312), 1);
    EXPECT_EQ(Setting(page, 313), 0);
    EXPECT_EQ(Lines(page, kImageProfile), (std::vector<std::u16string>{kNone, kSame, u"compatibleWithAdobeRGB1998.icc"}));
    EXPECT_EQ(Shown(page, kImageProfile), u"compatibleWithAdobeRGB1998.icc");
    struct Pick {
      int combo;
      int line;
      LONG profileOn, imageOn, same;
    } picks[] = {
        {kProfile, 0, 0, 1, 0}, {kProfile, 1, 1, 1, 0},       {kImageProfile, 1, 1, 1, 1},
        {kImageProfile, 0, 1, 0, 0}, {kImageProfile, 2, 1, 1, 0},
    };
    for (const Pick& p : picks) {
      SCOPED_TRACE(std::to_string(p.combo) + " line " + std::to_string(p.line));
      ASSERT_TRUE(pxl::user::Choose(page, p.combo, p.line));
      EXPECT_EQ(Setting(page, 311), p.profileOn);
      EXPECT_EQ(Setting(page, 312), p.imageOn);
      EXPECT_EQ(Setting(page, 313), p.same);
    }
    pxl::commctrl::PressButton(sheet, PSBTN_OK);
  });
  const std::vector<pxl::commctrl::FileDialogCall> asked = pxl::commctrl::FileDialogLog();
  ASSERT_EQ(asked.size(), 2u);
  WCHAR windows[260] = {};
  GetWindowsDirectoryW(windows, 260);
  for (const auto& call : asked) {
    EXPECT_EQ(call.title, u"Color Profile");
    EXPECT_EQ(call.filters, (std::vector<std::pair<std::u16string, std::u16string>>{{u"ICM(*.ICM)", u"*.ICM"}}));
    EXPECT_EQ(call.default_ext, u"ICM");
    EXPECT_EQ(call.initial_dir, windows);
    EXPECT_EQ(call.max_file, 258u);
    EXPECT_EQ(call.flags, OFN_NONETWORKBUTTON | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_READONLY);
  }
  EXPECT_TRUE(boxes_.empty());
}

// A file the job could not use is refused with its reason and the file
// dialog asks again; Cancel leaves the profile as it was.
TEST_F(ColourPagesTest, AProfileTheJobCannotUseIsRefused) {
  // Paths of 128 and 129 bytes: the last one a job can read, and one more.
  const std::string folder = state_.path() + "/";
  auto named = [&](size_t bytes) { return std::string(bytes - folder.size() - 4, 'p') + ".icc"; };
  const std::string fits = CopyProfile("sRGB.icc", named(128)), over = CopyProfile("sRGB.icc", named(129));
  ASSERT_EQ(fits.size(), 128u);
  ASSERT_EQ(over.size(), 129u);
  const std::string folders = folder + std::string(120, 'd') + "/" + std::string(120, 'e');
  fs::create_directories(folders);
  const std::string deep = folders + "/deep.icc";
  fs::copy_file(kIccFolder + "sRGB.icc", deep);
  ASSERT_GT(deep.size(), 257u);
  struct Case {
    const char* what;
    std::vector<std::optional<std::string>> answers;
    std::vector<std::u16string> boxes;
    std::u16string stored;
  } cases[] = {
      {"a gray profile, then a display profile", {kIccFolder + "Gray.icc", kIccFolder + "sRGB.icc"}, {kNotUsable},
       Wide(kIccFolder + "sRGB.icc")},
      {"a path one byte too long", {over, fits}, {kTooLong}, Wide(fits)},
      {"a path longer than the dialog's buffer", {deep, std::nullopt}, {kTooLong}, u""},
      {"cancelled", {std::nullopt}, {}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.clear();
    pxl::commctrl::ClearCommonDialogs();
    AnswerFiles(c.answers);
    InColourSheet(sample_, kSample, kMatchingButton, [&](HWND sheet, HWND page) {
      ASSERT_TRUE(pxl::user::Click(page, kProfiles));
      ASSERT_TRUE(pxl::user::Click(page, kProfileBrowse));
      EXPECT_EQ(Text(page, 315), c.stored);
      EXPECT_EQ(Setting(page, 311), c.stored.empty() ? 0 : 1);
      pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
    });
    EXPECT_EQ(boxes_, c.boxes);
    EXPECT_EQ(pxl::commctrl::FileDialogLog().size(), c.answers.size()) << "the dialog asked again after each refusal";
  }
}

// A profile shown while profiles are in use is checked again: one that is
// gone leaves the settings with a message naming the file, so the job is
// never sent to a missing profile.
TEST_F(ColourPagesTest, AProfileThatIsGoneLeavesTheSettings) {
  const std::string text = CopyProfile("sRGB.icc", "text.icc"), images = CopyProfile("sRGB.icc", "images.icc");
  AnswerFiles({text, images});
  InColourSheet(sample_, kSample, kMatchingButton, [&](HWND sheet, HWND page) {
    ASSERT_TRUE(pxl::user::Click(page, kProfiles));
    ASSERT_TRUE(pxl::user::Click(page, kProfileBrowse));
    ASSERT_TRUE(pxl::user::Click(page, kImageBrowse));
    fs::remove(text);
    fs::remove(images);
    page = ShowAgain(sheet, kMatchingPage);
    EXPECT_EQ(boxes_, (std::vector<std::u16string>{
                          u"The color profile cannot be opened. Check that the file is there:\n" + Wide(text),
                          u"The color profile cannot be opened. Check that the file is there:\n" + Wide(images)}));
    EXPECT_EQ(Setting(page, 311), 0);
    EXPECT_EQ(Text(page, 315), u"");
    EXPECT_EQ(Lines(page, kProfile), std::vector<std::u16string>{kNone});
    EXPECT_EQ(Shown(page, kProfile), kNone);
    // Images fall back to the profile of text and graphics.
    EXPECT_EQ(Setting(page, 312), 1);
    EXPECT_EQ(Setting(page, 313), 1);
    EXPECT_EQ(Text(page, 314), u"");
    EXPECT_EQ(Lines(page, kImageProfile), (std::vector<std::u16string>{kNone, kSame}));
    EXPECT_EQ(Shown(page, kImageProfile), kSame);
    // Told once: shown again, nothing is left to check.
    page = ShowAgain(sheet, kMatchingPage);
    EXPECT_EQ(boxes_.size(), 2u);
    pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
  });
}

// A profile path whose field holds no end (a DEVMODE from outside) is read
// no further than the field: shown cut to the field's 129 characters, and,
// while profiles are in use, refused as too long for the job.
TEST_F(ColourPagesTest, AProfilePathIsReadNoFurtherThanItsField) {
  constexpr size_t kProfileField = 466, kFieldChars = 129;
  auto fill = [](HWND page) {
    BYTE* field = reinterpret_cast<BYTE*>(Context(page)->pdm) + kProfileField;
    for (size_t i = 0; i < kFieldChars; ++i) {
      const WCHAR c = u'a';
      std::memcpy(field + 2 * i, &c, 2);
    }
  };
  InColourSheet(sample_, kSample, kMatchingButton, [&](HWND sheet, HWND page) {
    ASSERT_TRUE(pxl::user::Click(page, kBuiltIn));
    Set(page, 311, 1);
    fill(page);
    page = ShowAgain(sheet, kMatchingPage);
    EXPECT_EQ(Lines(page, kProfile), (std::vector<std::u16string>{kNone, std::u16string(kFieldChars, u'a')}));
    ASSERT_TRUE(pxl::user::Click(page, kProfiles));
    EXPECT_EQ(boxes_, std::vector<std::u16string>{kTooLong});
    EXPECT_EQ(Setting(page, 311), 0);
    EXPECT_EQ(Text(page, 315), u"");
    pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
  });
}

// Defaults: the model's mode, white point and gamma (or off, 6500 K and 2.2
// without them), no profiles, and images on the profile of text and
// graphics.
TEST_F(ColourPagesTest, DefaultsLeaveNoProfile) {
  for (HANDLE* printer : {&sample_, &rules_}) {
    AnswerFiles({kIccFolder + "sRGB.icc"});
    InColourSheet(*printer, printer == &sample_ ? kSample : kRules, kMatchingButton, [&](HWND sheet, HWND page) {
      ASSERT_TRUE(pxl::user::Click(page, kProfiles));
      ASSERT_TRUE(pxl::user::Click(page, kProfileBrowse));
      Set(page, 309, 0);
      Set(page, 310, 0);
      ASSERT_TRUE(pxl::user::Click(page, kDefaults));
      const struct {
        ITEMID item;
        LONG value;
      } expected[] = {{308, 0}, {309, 1}, {310, 3}, {311, 0}, {312, 1}, {313, 1}};
      for (const auto& e : expected) EXPECT_EQ(Setting(page, e.item), e.value) << e.item;
      EXPECT_EQ(Text(page, 315), u"");
      EXPECT_EQ(Text(page, 314), u"");
      EXPECT_EQ(IsDlgButtonChecked(page, kOff), BST_CHECKED);
      EXPECT_EQ(Shown(page, kProfile), kNone);
      EXPECT_EQ(Shown(page, kImageProfile), kSame);
      pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
    });
  }
}

// ---- Colour balance -------------------------------------------------------------

// The check box turns the balance on and lets the colour be chosen; the
// swatches fill to each range's level in the chosen colour's shades.
TEST_F(ColourPagesTest, TheSwatchesShowTheChosenColoursLevels) {
  InColourSheet(sample_, kSample, kBalanceButton, [&](HWND sheet, HWND page) {
    EXPECT_FALSE(Enabled(page, kColours));
    for (int id : kRangeControls) EXPECT_FALSE(Enabled(page, id)) << id;
    EXPECT_EQ(RangeColours(page, 1), Filled(0, 0));
    ASSERT_TRUE(pxl::user::Click(page, kDefaults));
    ASSERT_TRUE(pxl::user::Click(page, kBalance));
    EXPECT_EQ(Setting(page, 295), 1);
    EXPECT_EQ(Lines(page, kColours), (std::vector<std::u16string>{u"Black", u"Cyan", u"Magenta", u"Yellow"}));
    for (int id : kRangeControls) EXPECT_TRUE(Enabled(page, id)) << id;
    SetWord(page, 2, 0x400102);  // magenta: levels 2, 1, 7
    for (int colour : {0, 2}) {
      SCOPED_TRACE(colour);
      ASSERT_TRUE(pxl::user::Choose(page, kColours, colour));
      EXPECT_EQ(Setting(page, 294), colour);
      const int levels[2][3] = {{4, 4, 4}, {2, 1, 7}};
      for (int r = 0; r < 3; ++r)
        EXPECT_EQ(RangeColours(page, r), Filled(levels[colour / 2][r], kShades[colour][r])) << "range " << r;
    }
    // Off again: nothing is shown and nothing can be changed.
    ASSERT_TRUE(pxl::user::Click(page, kBalance));
    EXPECT_EQ(Setting(page, 295), 0);
    EXPECT_FALSE(Enabled(page, kColours));
    for (int id : kRangeControls) EXPECT_FALSE(Enabled(page, id)) << id;
    EXPECT_EQ(RangeColours(page, 2), Filled(0, 0));
    pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
  });
  EXPECT_TRUE(boxes_.empty());
}

// A scroll bar's arrows raise or lower its own range's level by one, held
// within 1..7; the other ranges and the other scroll codes change nothing.
TEST_F(ColourPagesTest, TheScrollBarsStepTheirRangesLevel) {
  struct Case {
    const char* what;
    DWORD word;
    int range;
    WORD code;
    DWORD after;
  } cases[] = {
      {"up in range 1", 0x080808, 1, SB_LINEUP, 0x081008},
      {"down in range 0", 0x080808, 0, SB_LINEDOWN, 0x080804},
      {"level 7 up", 0x400808, 2, SB_LINEUP, 0x400808},
      {"level 1 down", 0x080801, 0, SB_LINEDOWN, 0x080801},
      {"no level yet, up", 0x000808, 2, SB_LINEUP, 0x010808},
      {"a page step", 0x080808, 1, SB_PAGEUP, 0x080808},
  };
  InColourSheet(sample_, kSample, kBalanceButton, [&](HWND sheet, HWND page) {
    ASSERT_TRUE(pxl::user::Click(page, kBalance));
    ASSERT_TRUE(pxl::user::Choose(page, kColours, 1));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SetWord(page, 1, c.word);
      ASSERT_TRUE(pxl::user::Scroll(page, kRangeBars[c.range], c.code));
      EXPECT_EQ(Word(page, 1), c.after);
      EXPECT_EQ(GetFocus(), GetDlgItem(page, kBalance));
    }
    SetWord(page, 1, 0x080808);
    ASSERT_TRUE(pxl::user::Scroll(page, kRangeBars[1], SB_LINEUP));
    EXPECT_EQ(RangeColours(page, 1), Filled(5, kShades[1][1]));
    EXPECT_EQ(Word(page, 0), 0u) << "another colour's levels";
    pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
  });
}

// In grayscale only black is balanced: the list offers only it and the
// balance colour becomes black.
TEST_F(ColourPagesTest, GrayscaleBalancesOnlyBlack) {
  InColourSheet(sample_, kSample, kBalanceButton, [&](HWND sheet, HWND page) {
    Set(page, 275, 1);
    Set(page, 294, 2);
    Set(page, 295, 1);
    SetWord(page, 0, 0x040404);
    page = ShowAgain(sheet, kBalancePage);
    EXPECT_EQ(Lines(page, kColours), std::vector<std::u16string>{u"Black"});
    EXPECT_EQ(Setting(page, 294), 0);
    EXPECT_EQ(SendDlgItemMessageW(page, kColours, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(RangeColours(page, 0), Filled(3, kShades[0][0]));
    pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
  });
}

// The balance colour may come from an application's DEVMODE as anything,
// and a level byte may hold a bit past level 7: a colour the list does not
// offer shows nothing and takes no steps; a level past 7 shows as 7, fills
// only its own range's swatches and steps down from 7.
TEST_F(ColourPagesTest, ColoursAndLevelsOutsideTheirRangesStayInTheSwatches) {
  InColourSheet(sample_, kSample, kBalanceButton, [&](HWND sheet, HWND page) {
    ASSERT_TRUE(pxl::user::Click(page, kDefaults));
    ASSERT_TRUE(pxl::user::Click(page, kBalance));
    // Colour 5: no such colour.
    Set(page, 294, 5);
    page = ShowAgain(sheet, kBalancePage);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(RangeColours(page, r), Filled(0, 0)) << "range " << r;
    for (int id : kRangeControls) EXPECT_FALSE(Enabled(page, id)) << id;
    const DWORD words[4] = {Word(page, 0), Word(page, 1), Word(page, 2), Word(page, 3)};
    SendMessageW(page, WM_VSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(GetDlgItem(page, kRangeBars[0])));
    for (int colour = 0; colour < 4; ++colour) EXPECT_EQ(Word(page, colour), words[colour]) << colour;
    // Cyan's midtones at "level 8", its highlights at none.
    Set(page, 294, 1);
    SetWord(page, 1, 0x088000);
    page = ShowAgain(sheet, kBalancePage);
    EXPECT_EQ(RangeColours(page, 0), Filled(0, 0));
    EXPECT_EQ(RangeColours(page, 1), Filled(7, kShades[1][1]));
    ASSERT_TRUE(pxl::user::Scroll(page, kRangeBars[1], SB_LINEDOWN));
    EXPECT_EQ(Word(page, 1), 0x082000u);
    pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
  });
}

// Defaults without the model's levels put every range at level 4.
TEST_F(ColourPagesTest, DefaultsPutEveryRangeAtTheMiddleLevel) {
  InColourSheet(sample_, kSample, kBalanceButton, [&](HWND sheet, HWND page) {
    ASSERT_TRUE(pxl::user::Click(page, kBalance));
    ASSERT_TRUE(pxl::user::Choose(page, kColours, 3));
    ASSERT_TRUE(pxl::user::Click(page, kDefaults));
    for (int colour = 0; colour < 4; ++colour) EXPECT_EQ(Word(page, colour), 0x80808u) << colour;
    EXPECT_EQ(Setting(page, 295), 0);
    EXPECT_EQ(Setting(page, 294), 0);
    EXPECT_EQ(IsDlgButtonChecked(page, kBalance), BST_UNCHECKED);
    pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
  });
}

// A sheet opened without permission shows both pages with nothing on them
// to change, their defaults buttons included.
TEST_F(ColourPagesTest, WithoutPermissionBothPagesOnlyShow) {
  InColourSheet(
      sample_, kSample, kBalanceButton,
      [&](HWND sheet, HWND page) {
        for (int id : {kBalance, kColours, kDefaults}) EXPECT_FALSE(Enabled(page, id)) << id;
        for (int id : kRangeControls) EXPECT_FALSE(Enabled(page, id)) << id;
        ASSERT_TRUE(pxl::commctrl::SelectPage(sheet, kMatchingPage));
        HWND matching = CurrentPage(sheet);
        for (int id : {kOff, kBuiltIn, kProfiles, kDefaults}) EXPECT_FALSE(Enabled(matching, id)) << id;
        pxl::commctrl::PressButton(sheet, PSBTN_OK);
      },
      nullptr, DM_NOPERMISSION);
}

// Every change on both pages tells the colour sheet, so it counts as
// changed.
TEST_F(ColourPagesTest, EveryChangeTellsTheSheet) {
  AnswerFiles({kIccFolder + "sRGB.icc"});
  InColourSheet(sample_, kSample, kBalanceButton, [&](HWND sheet, HWND page) {
    const std::vector<std::pair<const char*, std::function<bool(HWND)>>> changes = {
        {"balance on", [](HWND p) { return pxl::user::Click(p, kBalance); }},
        {"a colour", [](HWND p) { return pxl::user::Choose(p, kColours, 2); }},
        {"a level", [](HWND p) { return pxl::user::Scroll(p, kRangeBars[0], SB_LINEUP); }},
        {"balance defaults", [](HWND p) { return pxl::user::Click(p, kDefaults); }},
    };
    const std::vector<std::pair<const char*, std::function<bool(HWND)>>> matching = {
        {"a mode", [](HWND p) { return pxl::user::Click(p, kProfiles); }},
        {"a profile", [](HWND p) { return pxl::user::Click(p, kProfileBrowse); }},
        {"an image profile", [](HWND p) { return pxl::user::Choose(p, kImageProfile, 0); }},
        {"matching defaults", [](HWND p) { return pxl::user::Click(p, kDefaults); }},
    };
    auto told = [&](const char* what, HWND on, const std::function<bool(HWND)>& change) {
      pxl::user::StartMessageLog();
      EXPECT_TRUE(change(on)) << what << ": " << pxl::user::LastRefusal();
      const std::vector<pxl::user::LoggedMessage> log = pxl::user::StopMessageLog();
      EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const pxl::user::LoggedMessage& m) {
        return m.hwnd == sheet && m.msg == PSM_CHANGED && reinterpret_cast<HWND>(m.wParam) == on;
      })) << what;
    };
    for (const auto& [what, change] : changes) told(what, page, change);
    ASSERT_TRUE(pxl::commctrl::SelectPage(sheet, kMatchingPage));
    for (const auto& [what, change] : matching) told(what, CurrentPage(sheet), change);
    pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
  });
}

// Each page gives its topic when the sheet's Help is pressed and a
// control's help when it is asked for, once the driver names a help file;
// without one, no help.
TEST_F(ColourPagesTest, EachPageGivesItsHelp) {
  // The requests of one page, read while the library that holds the help
  // tables is loaded: topic, control help, context menu.
  auto ask = [&](HWND sheet, HWND page, int control) {
    pxl::user::ClearHelpRequests();
    pxl::commctrl::PressButton(sheet, PSBTN_HELP);
    HELPINFO info{sizeof info, 0, control, GetDlgItem(page, control), 0, {0, 0}};
    SendMessageW(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetDlgItem(page, control)), 0);
    std::vector<DWORD> seen;
    for (const pxl::user::HelpRequest& r : pxl::user::HelpRequests()) {
      EXPECT_EQ(r.file, u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\colour.hlp");
      seen.push_back(r.command);
      seen.push_back(r.command == 1 ? static_cast<DWORD>(r.data) : uitest::HelpIdOf(r, static_cast<DWORD>(control)));
      if (r.command != 1) {
        EXPECT_EQ(uitest::HelpIdOf(r, kDefaults), 9003u);
      }
    }
    return seen;
  };
  InColourSheet(sample_, kSample, kBalanceButton, [&](HWND sheet, HWND page) {
    EXPECT_TRUE(ask(sheet, page, kBalance).empty()) << "help without a help file";
    pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
  });
  uitest::RegisterHelpFile(uitest::ModelNameOf(sample_), u"colour.hlp");
  InColourSheet(sample_, kSample, kBalanceButton, [&](HWND sheet, HWND page) {
    EXPECT_EQ(ask(sheet, page, kBalance),
              (std::vector<DWORD>{1, 13600, HELP_WM_HELP, 23600, HELP_CONTEXTMENU, 23600}));
    ASSERT_TRUE(pxl::commctrl::SelectPage(sheet, kMatchingPage));
    EXPECT_EQ(ask(sheet, CurrentPage(sheet), kProfiles),
              (std::vector<DWORD>{1, 13700, HELP_WM_HELP, 23700, HELP_CONTEXTMENU, 23700}));
    pxl::commctrl::PressButton(sheet, PSBTN_CANCEL);
  });
}

// ---- What a job prints with ----------------------------------------------------------

// The profile chosen on the page is the one the job matches its colours
// with: the same colours as a job whose settings name that file, others than
// with another profile or none.
TEST_F(ColourPagesTest, AJobMatchesWithTheChosenProfile) {
  const std::string srgb = kIccFolder + "sRGB.icc", adobe = kIccFolder + "compatibleWithAdobeRGB1998.icc";
  AnswerFiles({adobe});
  std::vector<BYTE> chosen;
  ASSERT_EQ(InColourSheet(sample_, kSample, kMatchingButton,
                          [&](HWND sheet, HWND page) {
                            ASSERT_TRUE(pxl::user::Click(page, kProfiles));
                            ASSERT_TRUE(pxl::user::Click(page, kProfileBrowse));
                            pxl::commctrl::PressButton(sheet, PSBTN_OK);
                          },
                          &chosen),
            IDOK);
  EXPECT_EQ(ReadNumber(308, Devmode(chosen), nullptr), 2);
  EXPECT_EQ(ReadNumber(311, Devmode(chosen), nullptr), 1);
  // The same settings naming a profile directly, or matching nothing.
  auto naming = [&](const std::string& path, LONG mode) {
    std::vector<BYTE> devmode = chosen;
    auto* dm = reinterpret_cast<DRVDEVMODE*>(devmode.data());
    const std::u16string wide = Wide(path);
    const ITEMVALUE v = ItemText(wide.c_str());
    EXPECT_TRUE(SetItemValueChecked(315, dm, nullptr, -1, ITEMTYPE_WTEXT, &v));
    EXPECT_TRUE(WriteNumber(308, dm, nullptr, mode));
    return devmode;
  };
  int n = 0;
  auto brushColour = [&](const std::vector<BYTE>& devmode) {
    const std::string bytes = uitest::PrintPage(kSample, devmode, state_.path() + "/job" + std::to_string(++n) + ".prn",
                                                [](HDC dc) {
                                                  HBRUSH brush = CreateSolidBrush(RGB(200, 120, 40));
                                                  HGDIOBJ old = SelectObject(dc, brush);
                                                  Rectangle(dc, 100, 100, 400, 300);
                                                  SelectObject(dc, old);
                                                  DeleteObject(brush);
                                                });
    const pxltest::pclxl::Job job = pxltest::pclxl::DecodeJob(bytes);
    for (const pxltest::pclxl::Operator* op : job.xl.ops().FindAll("SetBrushSource"))
      if (op->Has("RGBColor")) return op->Ints("RGBColor");
    ADD_FAILURE() << job.xl.Dump();
    return std::vector<int64_t>{};
  };
  const std::vector<int64_t> printed = brushColour(chosen);
  EXPECT_EQ(printed, brushColour(naming(adobe, 2)));
  EXPECT_NE(printed, brushColour(naming(srgb, 2)));
  EXPECT_NE(printed, brushColour(naming(adobe, 0)));
  EXPECT_EQ(brushColour(naming(adobe, 0)), (std::vector<int64_t>{200, 120, 40}));
}

// The balance levels set on the page reach the job's PJL: each colour's
// three ranges, levels counted from 0 there. (The sample model offers no
// colour mode: the settings come in as an application's that print in
// colour.)
TEST_F(ColourPagesTest, AJobCarriesTheBalanceLevels) {
  std::vector<BYTE> out;
  ASSERT_EQ(InColourSheet(sample_, kSample, kBalanceButton,
                          [&](HWND sheet, HWND page) {
                            ASSERT_TRUE(pxl::user::Click(page, kDefaults));
                            ASSERT_TRUE(pxl::user::Click(page, kBalance));
                            ASSERT_TRUE(pxl::user::Choose(page, kColours, 1));
                            ASSERT_TRUE(pxl::user::Scroll(page, kRangeBars[1], SB_LINEUP));
                            ASSERT_TRUE(pxl::user::Choose(page, kColours, 0));
                            ASSERT_TRUE(pxl::user::Scroll(page, kRangeBars[2], SB_LINEDOWN));
                            pxl::commctrl::PressButton(sheet, PSBTN_OK);
                          },
                          &out, 0, [](HWND image) { Set(image, 275, 2); }),
            IDOK);
  const std::string bytes = uitest::PrintPage(kSample, out, state_.path() + "/balance.prn",
                                              [](HDC dc) { Rectangle(dc, 100, 100, 400, 300); });
  const pxltest::pclxl::Job job = pxltest::pclxl::DecodeJob(bytes);
  const struct {
    const char* attr;
    const char* level;
  } expected[] = {{"@AJCL", "3"}, {"@AJCM", "4"}, {"@AJCH", "3"}, {"@AJML", "3"}, {"@AJMM", "3"},
                  {"@AJMH", "3"}, {"@AJYL", "3"}, {"@AJYM", "3"}, {"@AJYH", "3"}, {"@AJKL", "3"},
                  {"@AJKM", "3"}, {"@AJKH", "2"}};
  for (const auto& e : expected) EXPECT_EQ(job.header.JobAttr(e.attr), e.level) << e.attr << "\n" << job.header.Dump();
}

}  // namespace
}  // namespace colourpages
