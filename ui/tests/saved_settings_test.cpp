// The saved settings page as a user meets it in a running document sheet:
// the model's defaults are always the first set; the working settings are
// saved under a name and a comment, renamed, deleted and applied, and what
// is applied is what a job then prints with. The store in the registry is
// outside input: damaged or foreign sets are left out, a store that cannot
// be written or read keeps the sets it had. The summary tree shows a set's
// settings with a "*" where they differ from the defaults.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "commctrl/prsht.h"
#include "controls/controls.h"
#include "kernel/module.h"
#include "model/defaults.h"
#include "model/model_query.h"
#include "printed_job.h"
#include "registry/platform_control.h"
#include "registry/system_db.h"
#include "sheets/sheet_session.h"
#include "testing/printer.h"
#include "testing/state_dir.h"
#include "testing/store_faults.h"
#include "ui/pxlui.h"
#include "ui_fixture.h"
#include "user/test_driver.h"
#include "user_settings/user_settings.h"
#include "win/winreg.h"
#include "win/winspool.h"

// A namespace of its own: the suite is compiled in one unit with others.
namespace savedsettings {
namespace {

constexpr char16_t kSample[] = u"Saved Sample";
constexpr char16_t kStore[] = u"Software\\PXL Driver\\Korvane ChromaPage C4520\\UserSetting\\1.2.3.0";
constexpr char16_t kDefaultsName[] = u"Default Settings";
constexpr int kSavedPage = 5;  // its place in the document sheet
constexpr int kSets = 1400, kSaveAs = 1401, kEdit = 1402, kDelete = 1403, kApply = 1404, kComment = 1406,
              kSummary = 1407;
constexpr int kNameCombo = 1410, kCommentEdit = 1411, kNameEdit = 1412, kAccept = 1092;
constexpr int kSaveAsTemplate = 521, kEditTemplate = 522;
constexpr int kPaperSize = 1006, kOrientation = 1009;

SHEETCONTEXT* Context(HWND page) { return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(page, DWLP_USER)); }
HWND CurrentPage(HWND frame) { return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0)); }
std::vector<std::u16string> Lines(HWND page, int id) { return pxl::user::ItemTexts(GetDlgItem(page, id)); }
std::u16string Text(HWND page, int id) { return pxl::user::WindowText(GetDlgItem(page, id)); }
bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
LRESULT Selected(HWND page) { return SendDlgItemMessageW(page, kSets, LB_GETCURSEL, 0, 0); }

bool ChooseText(HWND page, int id, const std::u16string& text) {
  const std::vector<std::u16string> lines = Lines(page, id);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return pxl::user::Choose(page, id, static_cast<int>(i));
  return false;
}

// ---- The store as the registry has it ---------------------------------------------

struct StoredValue {
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

class RegKey {
 public:
  explicit RegKey(const std::u16string& path, bool create = false) {
    if (create) {
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    } else if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
    }
  }
  ~RegKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::u16string SetKey(const std::u16string& subkey) { return std::u16string(kStore) + u"\\" + subkey; }

std::vector<std::u16string> StoredSubkeys() {
  RegKey store(kStore);
  std::vector<std::u16string> names;
  for (DWORD i = 0; store.get() != nullptr; ++i) {
    WCHAR name[512] = {};
    DWORD chars = 512;
    if (RegEnumKeyExW(store.get(), i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, chars);
  }
  return names;
}

StoredValue Stored(const std::u16string& subkey, LPCWSTR value) {
  RegKey key(SetKey(subkey));
  StoredValue v;
  DWORD size = 0;
  if (key.get() == nullptr || RegQueryValueExW(key.get(), value, nullptr, &v.type, nullptr, &size) != ERROR_SUCCESS)
    return v;
  v.bytes.resize(size);
  RegQueryValueExW(key.get(), value, nullptr, &v.type, v.bytes.data(), &size);
  return v;
}

std::u16string StoredText(const std::u16string& subkey, LPCWSTR value) {
  const StoredValue v = Stored(subkey, value);
  std::u16string text(v.bytes.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), v.bytes.data(), text.size() * 2);
  return text.substr(0, text.find(u'\0'));
}

// The names of the stored sets in the store's order.
std::vector<std::u16string> StoredNames() {
  std::vector<std::u16string> names;
  for (const std::u16string& key : StoredSubkeys()) names.push_back(StoredText(key, u"PrintName"));
  return names;
}

DRVDEVMODE StoredRecord(const std::u16string& subkey) {
  DRVDEVMODE record{};
  const StoredValue v = Stored(subkey, u"DevMode");
  if (v.bytes.size() == sizeof record) std::memcpy(&record, v.bytes.data(), sizeof record);
  return record;
}

// A value written as a program that knows nothing of the store's check
// writes it (an earlier version): the check goes with it, so that the store
// loads as such a program left it, not as a save cut short.
void Write(const std::u16string& subkey, LPCWSTR value, DWORD type, const void* bytes, DWORD size) {
  RegKey key(SetKey(subkey), true);
  ASSERT_NE(key.get(), nullptr);
  ASSERT_EQ(RegSetValueExW(key.get(), value, 0, type, static_cast<const BYTE*>(bytes), size), ERROR_SUCCESS);
  RegKey store(kStore, true);
  RegDeleteValueW(store.get(), u"UserSettingCheck");
}

void WriteSet(const std::u16string& subkey, const std::u16string& name, const std::u16string& comment,
              const DRVDEVMODE& record, DWORD readOnly = 0) {
  Write(subkey, u"PrintName", REG_SZ, name.data(), static_cast<DWORD>(name.size() * 2));
  Write(subkey, u"Comment", REG_SZ, comment.data(), static_cast<DWORD>(comment.size() * 2));
  Write(subkey, u"ReadOnly", REG_DWORD, &readOnly, 4);
  Write(subkey, u"DevMode", REG_BINARY, &record, sizeof record);
}

// ---- The fixture ------------------------------------------------------------------

class SavedSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A driver of the renderer and this library, so that the settings print.
    std::u16string data = uitest::Wide(pxltest::BinaryDir() + "/data/models/KVC4520.DDD");
    std::u16string render = uitest::Wide(pxltest::BinaryDir() + "/lib/libpxlrend.so");
    std::u16string ui = uitest::Wide(PXLUI_LIBRARY);
    DRIVER_INFO_2W info{3, const_cast<LPWSTR>(u"Saved Sample Driver"), nullptr, render.data(), data.data(),
                        ui.data()};
    ASSERT_TRUE(AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
    pxltest::AddPrinterOnDriver(kSample, u"Saved Sample Driver");
    sample_ = uitest::OpenPrinterFor(kSample, PRINTER_ALL_ACCESS, &opened_);
    pxl::user::ClearMessageBoxes();
    pxl::user::SetMessageBoxHandler([this](const pxl::user::MessageBoxCall& box) {
      boxes_.push_back(box);
      if (answers_.empty()) return pxl::user::DefaultMessageBoxAnswer(box.type);
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    for (HANDLE h : opened_) ClosePrinter(h);
    pxl::ClearFailures();
    pxl::user::ClearMessageBoxes();
    pxl::user::ClearDialogScripts();
  }

  // The document sheet; `script` acts on the saved settings page (shown
  // first) and may go to other pages through the frame. OK hands the
  // settings out in *out.
  LONG RunSheet(std::function<void(HWND frame, HWND page)> script, std::vector<BYTE>* out = nullptr,
                bool savedPageFirst = true) {
    std::vector<BYTE> ignored;
    return uitest::RunDocumentSheet(DocumentPropertiesW, sample_, kSample, out != nullptr ? out : &ignored, 0,
                                    [&](HWND frame, HWND page) {
                                      if (savedPageFirst) page = ShowSavedPage(frame);
                                      script(frame, page);
                                    });
  }
  static HWND ShowSavedPage(HWND frame) {
    EXPECT_TRUE(pxl::commctrl::SelectPage(frame, kSavedPage));
    HWND page = CurrentPage(frame);
    EXPECT_NE(GetDlgItem(page, kSets), nullptr) << "the saved settings page";
    return page;
  }
  // Save as, through the dialog: `answers` for its boxes. A dialog the save
  // keeps open is cancelled when the script ends.
  void SaveAs(HWND page, const std::u16string& name, const std::u16string& comment, std::vector<int> answers = {},
              bool* ended = nullptr) {
    pxl::user::ScriptDialog(kSaveAsTemplate, [&, answers](HWND dialog) {
      ASSERT_TRUE(pxl::user::Type(dialog, kNameCombo, name)) << pxl::user::LastRefusal();
      ASSERT_TRUE(pxl::user::Type(dialog, kCommentEdit, comment)) << pxl::user::LastRefusal();
      answers_.assign(answers.begin(), answers.end());
      ASSERT_TRUE(pxl::user::Click(dialog, kAccept)) << pxl::user::LastRefusal();
      if (ended != nullptr) *ended = pxl::user::DialogHasEnded(dialog);
    });
    ASSERT_TRUE(pxl::user::Click(page, kSaveAs)) << pxl::user::LastRefusal();
  }
  void Rename(HWND page, const std::u16string& name, bool* ended = nullptr) {
    pxl::user::ScriptDialog(kEditTemplate, [&](HWND dialog) {
      ASSERT_TRUE(pxl::user::Retype(dialog, kNameEdit, name)) << pxl::user::LastRefusal();
      ASSERT_TRUE(pxl::user::Click(dialog, kAccept)) << pxl::user::LastRefusal();
      if (ended != nullptr) *ended = pxl::user::DialogHasEnded(dialog);
    });
    ASSERT_TRUE(pxl::user::Click(page, kEdit)) << pxl::user::LastRefusal();
  }
  void Apply(HWND page, int line) {
    ASSERT_TRUE(pxl::user::Choose(page, kSets, line)) << pxl::user::LastRefusal();
    answers_ = {IDYES};
    ASSERT_TRUE(pxl::user::Click(page, kApply)) << pxl::user::LastRefusal();
  }
  // A first sheet that makes the store: the defaults and, for each name, a
  // set of the working settings with the orientation turned.
  void MakeStore(std::vector<std::u16string> names) {
    RunSheet([&](HWND frame, HWND page) {
      for (const std::u16string& name : names) SaveAs(page, name, name + u" comment");
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
    boxes_.clear();
  }
  // The boxes shown with this text of the resource library's string.
  std::vector<pxl::user::MessageBoxCall> BoxesSaying(const std::u16string& part) const {
    std::vector<pxl::user::MessageBoxCall> found;
    for (const auto& box : boxes_)
      if (box.text.find(part) != std::u16string::npos) found.push_back(box);
    return found;
  }

  pxltest::ScopedStateDir state_;
  HANDLE sample_ = nullptr;
  std::vector<HANDLE> opened_;
  std::vector<pxl::user::MessageBoxCall> boxes_;
  std::deque<int> answers_;
};

TEST_F(SavedSettingsTest, AFirstStartStoresTheModelsDefaultsAsTheFirstSet) {
  RunSheet([&](HWND frame, HWND page) {
    EXPECT_EQ(Lines(page, kSets), std::vector<std::u16string>{kDefaultsName});
    EXPECT_EQ(Selected(page), 0) << "the working settings are the defaults";
    EXPECT_FALSE(Enabled(page, kEdit));
    EXPECT_FALSE(Enabled(page, kDelete)) << "the defaults cannot be changed";
    EXPECT_TRUE(Enabled(page, kApply));
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  ASSERT_EQ(StoredSubkeys(), std::vector<std::u16string>{u"flag01"});
  const StoredValue name = Stored(u"flag01", u"PrintName"), comment = Stored(u"flag01", u"Comment");
  EXPECT_EQ(name.type, REG_SZ);
  EXPECT_EQ(name.bytes.size(), std::u16string(kDefaultsName).size() * 2) << "without its terminator";
  EXPECT_EQ(comment.type, REG_SZ);
  EXPECT_EQ(comment.bytes, std::vector<BYTE>(2, 0)) << "an empty text as its terminator alone";
  EXPECT_EQ(Stored(u"flag01", u"ReadOnly").bytes, (std::vector<BYTE>{1, 0, 0, 0}));
  const StoredValue record = Stored(u"flag01", u"DevMode");
  EXPECT_EQ(record.type, REG_BINARY);
  EXPECT_EQ(record.bytes.size(), 2040u);
  EXPECT_EQ(StoredRecord(u"flag01").dm.dmOrientation, DMORIENT_PORTRAIT);
}

// A set made, renamed and applied in one sheet; the sheet's OK hands out
// what was applied, and a job prints with it.
TEST_F(SavedSettingsTest, ASetSavedRenamedAndAppliedPrintsAsSaved) {
  std::vector<BYTE> out;
  ASSERT_EQ(RunSheet(
                [&](HWND frame, HWND first) {
                  ASSERT_TRUE(pxl::user::Choose(first, kOrientation, 1)) << pxl::user::LastRefusal();
                  ASSERT_TRUE(ChooseText(first, kPaperSize, u"A3")) << pxl::user::LastRefusal();
                  HWND page = ShowSavedPage(frame);
                  EXPECT_EQ(Selected(page), LB_ERR) << "no set holds the working settings";
                  SaveAs(page, u"Posters", u"A3, landscape");
                  EXPECT_EQ(Lines(page, kSets), (std::vector<std::u16string>{kDefaultsName, u"Posters"}));
                  EXPECT_EQ(Selected(page), 1);
                  EXPECT_EQ(Text(page, kComment), u"A3, landscape");
                  EXPECT_TRUE(Enabled(page, kEdit));
                  Rename(page, u"Big Posters");
                  EXPECT_EQ(Lines(page, kSets), (std::vector<std::u16string>{kDefaultsName, u"Big Posters"}));
                  EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{kDefaultsName, u"Big Posters"}));

                  // The defaults back, then the saved set again.
                  SHEETCONTEXT* c = Context(page);
                  const std::u16string device = c->pdm->dm.dmDeviceName;
                  Apply(page, 0);
                  EXPECT_EQ(c->pdm->dm.dmOrientation, DMORIENT_PORTRAIT);
                  EXPECT_EQ(Selected(page), 0);
                  ASSERT_EQ(BoxesSaying(u"Apply the saved settings \"Default Settings\"").size(), 1u);
                  EXPECT_EQ(boxes_.back().type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
                  EXPECT_EQ(boxes_.back().caption, u"Korvane ChromaPage C4520");
                  Apply(page, 1);
                  EXPECT_EQ(c->pdm->dm.dmOrientation, DMORIENT_LANDSCAPE);
                  EXPECT_EQ(c->pdm->dm.dmPaperSize, 8) << "A3";
                  EXPECT_EQ(std::u16string(c->pdm->dm.dmDeviceName), device) << "the device name stays the sheet's";
                  EXPECT_EQ(Selected(page), 1);
                  const std::vector<HWND> changed = pxl::commctrl::ChangedPages(frame);
                  EXPECT_NE(std::find(changed.begin(), changed.end(), page), changed.end());
                  pxl::commctrl::PressButton(frame, PSBTN_OK);
                },
                &out, false),
            IDOK);
  const auto* dm = reinterpret_cast<const DRVDEVMODE*>(out.data());
  ASSERT_EQ(dm->dm.dmOrientation, DMORIENT_LANDSCAPE);
  ASSERT_EQ(dm->dm.dmPaperSize, 8);

  const pxltest::pclxl::Job job = uitest::PrintOnePage(kSample, out, state_.path() + "/saved.prn");
  const pxltest::pclxl::Operators ops = job.xl.ops();
  ASSERT_EQ(ops.Count("BeginPage"), 1u) << job.xl.Dump();
  EXPECT_EQ(ops.Get("SetPageRotation").Int("PageAngle"), 90) << "landscape";
  EXPECT_EQ(ops.Get("BeginPage").Enum("MediaSize"), 5) << "A3";
}

TEST_F(SavedSettingsTest, DeletingAsksAndTakesTheSetOutOfTheStore) {
  MakeStore({u"First", u"Second"});
  ASSERT_EQ(StoredNames(), (std::vector<std::u16string>{kDefaultsName, u"First", u"Second"}));
  struct Case {
    int answer;
    std::vector<std::u16string> left;
  } cases[] = {{IDNO, {kDefaultsName, u"First", u"Second"}}, {IDYES, {kDefaultsName, u"Second"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    RunSheet([&](HWND frame, HWND page) {
      ASSERT_TRUE(pxl::user::Choose(page, kSets, 1)) << pxl::user::LastRefusal();
      EXPECT_EQ(Text(page, kComment), u"First comment");
      answers_ = {c.answer};
      ASSERT_TRUE(pxl::user::Click(page, kDelete)) << pxl::user::LastRefusal();
      ASSERT_EQ(BoxesSaying(u"Delete the saved settings \"First\"?").size(), 1u);
      EXPECT_EQ(boxes_.back().type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
      EXPECT_EQ(Lines(page, kSets), c.left);
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
    EXPECT_EQ(StoredNames(), c.left);
    boxes_.clear();
  }
  EXPECT_EQ(StoredSubkeys(), (std::vector<std::u16string>{u"flag01", u"flag02"})) << "nothing stale is left";
}

TEST_F(SavedSettingsTest, SavingAsAndEditingRefuseNamesInUse) {
  MakeStore({u"Mine"});
  struct Case {
    const char* what;
    std::u16string name;
    std::vector<int> answers;
    bool ended;
    std::u16string box;  // the start of the box shown, empty: none
    UINT type;
    std::vector<std::u16string> stored;
    bool mineChanged;
  } cases[] = {
      {"the defaults' name", kDefaultsName, {}, false, u"The name \"Default Settings\" is in use",
       MB_OK | MB_ICONWARNING, {kDefaultsName, u"Mine"}, false},
      {"another set's name, not replaced", u"Mine", {IDNO}, false, u"Settings named \"Mine\" are saved already",
       MB_YESNOCANCEL | MB_ICONWARNING, {kDefaultsName, u"Mine"}, false},
      {"another set's name, given up", u"Mine", {IDCANCEL}, true, u"Settings named \"Mine\"",
       MB_YESNOCANCEL | MB_ICONWARNING, {kDefaultsName, u"Mine"}, false},
      {"another set's name, replaced", u"Mine", {IDYES}, true, u"Settings named \"Mine\"",
       MB_YESNOCANCEL | MB_ICONWARNING, {kDefaultsName, u"Mine"}, true},
      {"a new name", u"Yours", {}, true, u"", 0, {kDefaultsName, u"Mine", u"Yours"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DRVDEVMODE before = StoredRecord(u"flag02");
    bool ended = false;
    RunSheet([&](HWND frame, HWND first) {
      ASSERT_TRUE(pxl::user::Choose(first, kOrientation, 1)) << pxl::user::LastRefusal();
      HWND page = ShowSavedPage(frame);
      SaveAs(page, c.name, u"again", c.answers, &ended);
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    }, nullptr, false);
    EXPECT_EQ(ended, c.ended);
    if (c.box.empty()) {
      EXPECT_TRUE(boxes_.empty());
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0].text.substr(0, c.box.size()), c.box);
      EXPECT_EQ(boxes_[0].type, c.type);
    }
    EXPECT_EQ(StoredNames(), c.stored);
    const DRVDEVMODE now = StoredRecord(u"flag02");
    EXPECT_EQ(std::memcmp(&now, &before, sizeof now) != 0, c.mineChanged);
    if (c.mineChanged) {
      EXPECT_EQ(StoredText(u"flag02", u"Comment"), u"again");
    }
    boxes_.clear();
  }

  // Edit: a name another set has is refused, and the dialog stays.
  bool ended = true;
  RunSheet([&](HWND frame, HWND page) {
    ASSERT_TRUE(pxl::user::Choose(page, kSets, 1)) << pxl::user::LastRefusal();
    Rename(page, u"Yours", &ended);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  EXPECT_FALSE(ended);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, u"The name \"Yours\" is in use already. Please choose another name.");
  EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{kDefaultsName, u"Mine", u"Yours"}));
}

TEST_F(SavedSettingsTest, ATwentyFirstSetIsRefused) {
  MakeStore({u"Mine"});
  const DRVDEVMODE record = StoredRecord(u"flag02");
  for (int k = 3; k <= 20; ++k) {
    char key[8];
    std::snprintf(key, sizeof key, "flag%02d", k);
    WriteSet(uitest::Wide(key), u"Set " + uitest::Wide(std::to_string(k)), u"", record);
  }
  ASSERT_EQ(StoredNames().size(), 20u);
  bool ended = true;
  RunSheet([&](HWND frame, HWND page) {
    EXPECT_EQ(Lines(page, kSets).size(), 20u);
    SaveAs(page, u"One Too Many", u"", {}, &ended);
    EXPECT_EQ(Lines(page, kSets).size(), 20u);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  EXPECT_FALSE(ended);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text.substr(0, 30), u"No more settings can be saved:");
  EXPECT_EQ(boxes_[0].type, static_cast<UINT>(MB_OK | MB_ICONERROR));
  EXPECT_EQ(StoredNames().size(), 20u);
}

// Sets whose records are damaged or of another driver are left out, and
// with the next save they are gone from the store; the good ones stay. A
// name or comment that fills its value without a terminator is kept whole.
TEST_F(SavedSettingsTest, DamagedAndForeignSetsAreLeftOutAndTheGoodOnesKept) {
  MakeStore({u"Good"});
  const DRVDEVMODE good = StoredRecord(u"flag02");
  DRVDEVMODE older = good;
  older.dm.dmDriverVersion = 0x1102;
  DRVDEVMODE shorter = good;
  shorter.dm.dmDriverExtra = 100;
  WriteSet(u"flag03", u"Short", u"", good);
  Write(u"flag03", u"DevMode", REG_BINARY, &good, 1000);
  WriteSet(u"flag04", u"Older", u"", older);
  WriteSet(u"flag05", u"Smaller", u"", shorter);
  WriteSet(u"flag06", u"Text", u"", good);
  Write(u"flag06", u"DevMode", REG_SZ, &good, sizeof good);
  WriteSet(u"flag07", u"Longer", u"", good);
  std::vector<BYTE> longer(sizeof good + 2, 0);
  std::memcpy(longer.data(), &good, sizeof good);
  Write(u"flag07", u"DevMode", REG_BINARY, longer.data(), static_cast<DWORD>(longer.size()));
  const std::u16string fullName(33, u'N'), fullComment(256, u'c');
  WriteSet(u"flag08", fullName, fullComment, good);
  WriteSet(u"flag09", std::u16string(34, u'X'), u"", good);

  RunSheet([&](HWND frame, HWND page) {
    EXPECT_EQ(Lines(page, kSets), (std::vector<std::u16string>{kDefaultsName, u"Good", fullName}));
    ASSERT_TRUE(pxl::user::Choose(page, kSets, 2)) << pxl::user::LastRefusal();
    EXPECT_EQ(Text(page, kComment), fullComment);
    SaveAs(page, u"New", u"");
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{kDefaultsName, u"Good", fullName, u"New"}));
  const DRVDEVMODE kept = StoredRecord(u"flag02");
  EXPECT_EQ(std::memcmp(&kept, &good, sizeof kept), 0);
}

// A store that cannot be written, or read, keeps every set it had.
TEST_F(SavedSettingsTest, AFailingStoreKeepsTheSetsItHad) {
  MakeStore({u"First", u"Second"});
  const std::vector<std::u16string> all{kDefaultsName, u"First", u"Second"};
  // Deleting the first of them: the defaults are written again, then the
  // write of the next set fails.
  RunSheet([&](HWND frame, HWND page) {
    ASSERT_TRUE(pxl::user::Choose(page, kSets, 1)) << pxl::user::LastRefusal();
    answers_ = {IDYES};
    pxl::FailCall(pxl::PlatformCall::kRegSetValue, ERROR_ACCESS_DENIED, 4, 0);
    ASSERT_TRUE(pxl::user::Click(page, kDelete)) << pxl::user::LastRefusal();
    pxl::ClearFailures();
    EXPECT_EQ(Lines(page, kSets), all) << "the page shows what the store holds";
    ASSERT_EQ(BoxesSaying(u"could not be written").size(), 1u);
    EXPECT_EQ(boxes_.back().type, static_cast<UINT>(MB_OK | MB_ICONERROR));
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  EXPECT_EQ(StoredNames(), all);

  // A store whose sets cannot be listed is not written over.
  RunSheet([&](HWND frame, HWND) {
    pxl::FailCall(pxl::PlatformCall::kRegEnumKey, ERROR_ACCESS_DENIED, 0, 0);
    HWND page = ShowSavedPage(frame);
    pxl::ClearFailures();
    EXPECT_EQ(Lines(page, kSets), std::vector<std::u16string>{kDefaultsName});
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  }, nullptr, false);
  EXPECT_EQ(StoredNames(), all);
}

// The store is the model's: a model name that an application's settings
// bring along names no key.
TEST_F(SavedSettingsTest, TheStoreIsTheModelsWhateverTheSettingsCallIt) {
  std::vector<BYTE> in(DRVDEVMODE_SIZE, 0), out(DRVDEVMODE_SIZE, 0);
  ASSERT_EQ(DocumentPropertiesW(nullptr, sample_, const_cast<LPWSTR>(kSample), reinterpret_cast<DEVMODEW*>(in.data()),
                                nullptr, DM_OUT_BUFFER),
            IDOK);
  auto* forged = reinterpret_cast<DRVDEVMODE*>(in.data());
  const std::u16string elsewhere = u"Elsewhere\\Model";
  std::fill(std::begin(forged->szModelName), std::end(forged->szModelName), u'\0');
  std::copy(elsewhere.begin(), elsewhere.end(), forged->szModelName);
  pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
    HWND page = ShowSavedPage(frame);
    EXPECT_EQ(std::u16string(Context(page)->pdm->szModelName), elsewhere) << "the settings as they came";
    SaveAs(page, u"Mine", u"");
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  DocumentPropertiesW(nullptr, sample_, const_cast<LPWSTR>(kSample), reinterpret_cast<DEVMODEW*>(out.data()),
                      reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER);
  EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{kDefaultsName, u"Mine"}));
  RegKey other(u"Software\\PXL Driver\\Elsewhere");
  EXPECT_EQ(other.get(), nullptr);
}

// The set shown is the last one that holds the working settings on every
// setting the page compares; others (the scale) do not count.
TEST_F(SavedSettingsTest, TheSetShownIsTheOneThatHoldsTheWorkingSettings) {
  MakeStore({u"Mine"});
  struct Case {
    const char* what;
    std::function<void(DRVDEVMODE*, PRINTERDATA*)> change;
    LRESULT shown;
  } cases[] = {
      {"the same settings", [](DRVDEVMODE*, PRINTERDATA*) {}, 1},
      {"another separator title",
       [](DRVDEVMODE* pdm, PRINTERDATA* ppd) {
         const ITEMVALUE title = ItemText(u"Report");
         SetItemValueChecked(415, pdm, ppd, -1, ITEMTYPE_WTEXT, &title);
       },
       LB_ERR},
      {"another scale", [](DRVDEVMODE* pdm, PRINTERDATA*) { pdm->dm.dmScale = 50; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunSheet([&](HWND frame, HWND page) {
      c.change(Context(page)->pdm, Context(page)->ppd);
      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, 0));
      page = ShowSavedPage(frame);
      EXPECT_EQ(Selected(page), c.shown);
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
  }
}

// The lines of the summary tree, as it shows them.
std::vector<std::u16string> SummaryLines(HWND tree) {
  std::vector<std::u16string> texts;
  std::vector<HTREEITEM> todo{reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0))};
  while (!todo.empty()) {
    HTREEITEM item = todo.back();
    todo.pop_back();
    if (item == nullptr) continue;
    WCHAR text[256] = {};
    TVITEMW info{};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = 256;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
    texts.emplace_back(text);
    todo.push_back(reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))));
    todo.push_back(reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))));
  }
  return texts;
}

// The page shows the set's summary; the defaults' values have no mark.
TEST_F(SavedSettingsTest, TheSummaryShowsTheSetsSettings) {
  auto has = [](const std::vector<std::u16string>& texts, const std::u16string& line) {
    return std::find(texts.begin(), texts.end(), line) != texts.end();
  };
  RunSheet([&](HWND frame, HWND first) {
    ASSERT_TRUE(ChooseText(first, kPaperSize, u"A3")) << pxl::user::LastRefusal();
    HWND page = ShowSavedPage(frame);
    // No set holds the working settings: the tree shows them.
    std::vector<std::u16string> texts = SummaryLines(GetDlgItem(page, kSummary));
    EXPECT_TRUE(has(texts, u"Basic"));
    EXPECT_TRUE(has(texts, u"*Paper Size : A3"));
    EXPECT_TRUE(has(texts, u" Orientation : Portrait"));
    EXPECT_FALSE(has(texts, u"Document Monitor")) << "without the monitor's page";
    ASSERT_TRUE(pxl::user::Choose(page, kSets, 0)) << pxl::user::LastRefusal();
    texts = SummaryLines(GetDlgItem(page, kSummary));
    EXPECT_FALSE(has(texts, u"*Paper Size : A3"));
    EXPECT_TRUE(has(texts, u" Orientation : Portrait"));
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  }, nullptr, false);
}

// More valid sets than the page shows, and a set under a subkey name longer
// than the registry lets a program open: one save (a set replaced by Save
// As) keeps every valid set the store had, the ones the page did not show
// behind the others, and leaves the subkey it could not read as it was.
TEST_F(SavedSettingsTest, SetsThePageDoesNotShowSurviveASave) {
  MakeStore({u"Set 2"});
  const DRVDEVMODE record = StoredRecord(u"flag02");
  std::vector<std::u16string> names{kDefaultsName, u"Set 2"};
  for (int k = 3; k <= 24; ++k) {
    char key[8];
    std::snprintf(key, sizeof key, "flag%02d", k);
    names.push_back(u"Set " + uitest::Wide(std::to_string(k)));
    WriteSet(uitest::Wide(key), names.back(), u"", record);
  }
  WriteSet(u"long", u"Long", u"", record);
  const std::u16string long_name = u"long" + std::u16string(300, u'g');
  {
    pxl::sysdb::Transaction txn(pxl::sysdb::Transaction::Kind::kWrite);
    pxl::sysdb::Statement st(txn, "UPDATE reg_keys SET name = ?, fold = ? WHERE fold = 'LONG'");
    ASSERT_TRUE(st.Bind(1, long_name).Bind(2, pxl::sysdb::Fold(long_name)).Run());
    ASSERT_TRUE(txn.Commit());
  }
  ASSERT_EQ(StoredNames().size(), 25u) << "24 sets and one the registry will not open";
  RunSheet([&](HWND frame, HWND first) {
    ASSERT_TRUE(pxl::user::Choose(first, kOrientation, 1)) << pxl::user::LastRefusal();
    HWND page = ShowSavedPage(frame);
    EXPECT_EQ(Lines(page, kSets).size(), 20u);
    SaveAs(page, u"Set 5", u"replaced", {IDYES});
    EXPECT_TRUE(BoxesSaying(u"could not be written").empty());
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  }, nullptr, false);
  std::vector<std::u16string> stored = StoredNames();
  ASSERT_EQ(stored.size(), 25u);
  EXPECT_EQ(std::vector<std::u16string>(stored.begin(), stored.begin() + 24), names);
  EXPECT_EQ(StoredText(u"flag05", u"Comment"), u"replaced");
  EXPECT_EQ(StoredSubkeys().back(), long_name) << "the set it could not read is as it was";
  // And the next sheet shows the same first 20.
  RunSheet([&](HWND frame, HWND page) {
    EXPECT_EQ(Lines(page, kSets), std::vector<std::u16string>(names.begin(), names.begin() + 20));
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// A read-only flag on a set other than the first makes no set that cannot
// be deleted: only the defaults are read-only.
TEST_F(SavedSettingsTest, OnlyTheDefaultsAreReadOnly) {
  MakeStore({u"Mine"});
  WriteSet(u"flag03", u"Forged", u"", StoredRecord(u"flag02"), 1);
  RunSheet([&](HWND frame, HWND page) {
    ASSERT_TRUE(ChooseText(page, kSets, u"Forged")) << pxl::user::LastRefusal();
    EXPECT_TRUE(Enabled(page, kEdit));
    EXPECT_TRUE(Enabled(page, kDelete));
    answers_ = {IDYES};
    ASSERT_TRUE(pxl::user::Click(page, kDelete)) << pxl::user::LastRefusal();
    EXPECT_EQ(Lines(page, kSets), (std::vector<std::u16string>{kDefaultsName, u"Mine"}));
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  EXPECT_EQ(StoredNames(), (std::vector<std::u16string>{kDefaultsName, u"Mine"}));
  EXPECT_EQ(Stored(u"flag02", u"ReadOnly").bytes, (std::vector<BYTE>{0, 0, 0, 0}));
}

// A secure job's settings saved as a set, and made the printer's default
// settings: no byte of the pass code, nor of the stored job's user and job
// names, is in any file of the state folder (the registry's database, its
// log), in either text form. The job's own settings keep them; the set
// applied later has none.
TEST_F(SavedSettingsTest, NoSecretOfASecureJobIsKeptAtRest) {
  const std::u16string code = u"9Zq4", user = u"Agent Cobalt", job = u"Merger Plan Q7";
  auto set_text = [](HWND page, ITEMID item, const std::u16string& text) {
    const ITEMVALUE v = ItemText(text.c_str());
    return SetItemValueChecked(item, Context(page)->pdm, Context(page)->ppd, -1, ITEMTYPE_WTEXT, &v) != FALSE;
  };
  auto text_of = [](const DRVDEVMODE* pdm, ITEMID item) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE v{};
    return GetItemValue(item, pdm, nullptr, &type, &size, &v) == ITEM_OK && v.psz != nullptr ? std::u16string(v.psz)
                                                                                            : u"<none>";
  };
  std::vector<BYTE> out;
  ASSERT_EQ(RunSheet(
                [&](HWND frame, HWND page) {
                  ASSERT_TRUE(WriteNumber(413, Context(page)->pdm, Context(page)->ppd, 2));
                  ASSERT_TRUE(set_text(page, 428, user));
                  ASSERT_TRUE(set_text(page, 430, job));
                  ASSERT_TRUE(set_text(page, 431, code));
                  SaveAs(page, u"Secure", u"");
                  pxl::commctrl::PressButton(frame, PSBTN_OK);
                },
                &out),
            IDOK);
  const auto* job_settings = reinterpret_cast<const DRVDEVMODE*>(out.data());
  EXPECT_EQ(text_of(job_settings, 431), code) << "the job carries its pass code";
  DWORD needed = 0;
  GetPrinterW(sample_, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(sample_, 2, info.data(), needed, &needed));
  reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode = reinterpret_cast<DEVMODEW*>(out.data());
  ASSERT_TRUE(SetPrinterW(sample_, 2, info.data(), 0));

  for (const std::u16string& secret : {code, user, job}) {
    SCOPED_TRACE(std::string(secret.begin(), secret.end()));
    EXPECT_FALSE(pxltest::AnyFileHolds(state_.path(), pxltest::Utf16Bytes(secret)));
    EXPECT_FALSE(pxltest::AnyFileHolds(state_.path(), std::string(secret.begin(), secret.end())));
  }
  // What was stored: the set and the printer's default, each a secure job
  // without its secrets.
  const DRVDEVMODE set = StoredRecord(u"flag02");
  EXPECT_EQ(ReadNumber(413, &set, nullptr), 2);
  for (ITEMID item : {428, 430, 431}) EXPECT_EQ(text_of(&set, item), u"") << item;
  GetPrinterW(sample_, 2, nullptr, 0, &needed);
  info.assign(needed, 0);
  ASSERT_TRUE(GetPrinterW(sample_, 2, info.data(), needed, &needed));
  const auto* printer_default = reinterpret_cast<const DRVDEVMODE*>(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode);
  ASSERT_NE(printer_default, nullptr);
  EXPECT_EQ(text_of(printer_default, 431), u"");
  // Applied in the next sheet, the set gives a secure job whose pass code
  // is to be entered again.
  RunSheet([&](HWND frame, HWND page) {
    ASSERT_TRUE(ChooseText(page, kSets, u"Secure")) << pxl::user::LastRefusal();
    answers_ = {IDYES};
    ASSERT_TRUE(pxl::user::Click(page, kApply)) << pxl::user::LastRefusal();
    EXPECT_EQ(text_of(Context(page)->pdm, 431), u"");
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// ---- The store on its own: saves refused, killed, or on a full disk -----------

// The library's own objects with the resource library beside the built
// one, the sample model, and sets made without a sheet.
class SavedSettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryW(uitest::Wide(PXLUI_LIBRARY).c_str());
    ASSERT_NE(library_, nullptr);
    ASSERT_TRUE(DllInitialize(library_, DLL_PROCESS_ATTACH, nullptr));
    model_ = OpenModelData(uitest::Wide(pxltest::BinaryDir() + "/data/models/KVC4520.DDD").c_str());
    ASSERT_NE(model_, nullptr);
  }
  void TearDown() override {
    pxl::ClearFailures();
    ClosePrinterModelData(model_);
    DllInitialize(library_, DLL_PROCESS_DETACH, nullptr);
    FreeLibrary(library_);
  }
  // Sets "<tag> 1".."<tag> n", the first read-only as the defaults are,
  // each record with as many copies as the tag has letters.
  bool SaveTagged(const std::u16string& tag, int count) {
    USERSETTINGLIST list{};
    for (int n = 1; n <= count; ++n) {
      USERSETTING* set = NewUserSetting();
      if (set == nullptr || !BuildDefaultSettings(model_, &set->settings, &set->printerData, kSample)) return false;
      CopySettingText(set->name, USERSETTING_NAME_CHARS, tag + u" " + uitest::Wide(std::to_string(n)));
      set->readOnly = n == 1 ? 1 : 0;
      set->settings.dm.dmCopies = static_cast<short>(tag.size());
      AppendUserSetting(&list, set);
    }
    const bool saved = SaveUserSettings(model_, &list);
    const DWORD error = GetLastError();
    FreeUserSettings(&list);
    SetLastError(error);
    return saved;
  }
  // What a load gives: the tag of a whole tagged store, "none" for no
  // set, "mixed" for anything else.
  std::u16string LoadedTag() {
    USERSETTINGLIST list{};
    if (!LoadUserSettings(model_, &list)) return u"unreadable";
    std::u16string tag = list.count == 0 ? u"none" : u"mixed";
    const std::u16string first = list.first != nullptr ? list.first->name : u"";
    const std::u16string candidate = first.substr(0, first.find(u' '));
    bool same = list.count > 0;
    int n = 0;
    for (const USERSETTING* set = list.first; same && set != nullptr; set = set->next)
      same = set->name == candidate + u" " + uitest::Wide(std::to_string(++n)) &&
             set->settings.dm.dmCopies == static_cast<short>(candidate.size());
    if (same) tag = candidate;
    FreeUserSettings(&list);
    return tag;
  }
  void ClearStore() {
    for (const std::u16string& subkey : StoredSubkeys()) RegDeleteKeyW(HKEY_LOCAL_MACHINE, SetKey(subkey).c_str());
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kStore);
  }

  pxltest::ScopedStateDir state_;
  HMODULE library_ = nullptr;
  MODELDB* model_ = nullptr;
};

// A save of 5 sets over 3 with each of its writes refused in turn: the
// save says so and the old 3 load whole; a later save of 2 goes through
// and leaves no set of the others behind.
TEST_F(SavedSettingsStoreTest, EveryRefusedWriteOfASaveLeavesTheOldStoreWhole) {
  pxltest::RefuseEveryWriteOfASave(
      [&] {
        ClearStore();
        ASSERT_TRUE(SaveTagged(u"old", 3));
      },
      [&] { return SaveTagged(u"newer", 5); },
      [&](const pxltest::RefusedWrite& refused) {
        EXPECT_TRUE(refused.own) << "a save writes nothing beside its store";
        EXPECT_FALSE(refused.saved);
        EXPECT_EQ(refused.error, static_cast<DWORD>(ERROR_WRITE_FAULT)) << "the save says why";
        EXPECT_EQ(LoadedTag(), u"old");
        ASSERT_TRUE(SaveTagged(u"later", 2));
        EXPECT_EQ(LoadedTag(), u"later");
        EXPECT_EQ(StoredSubkeys(), (std::vector<std::u16string>{u"flag01", u"flag02"}));
      });
}

// A saver killed right after each write of its save: the next load gives
// the old 3 sets or the new 5, never a mix and never none.
TEST_F(SavedSettingsStoreTest, SaverKilledAtEveryStepLeavesTheOldOrTheNewStore) {
  const unsigned steps = pxltest::KillASaveAtEveryStep(
      [&] {
        ClearStore();
        ASSERT_TRUE(SaveTagged(u"old", 3));
      },
      [&] { return SaveTagged(u"newer", 5); },
      [&](unsigned, bool ran_whole) {
        const std::u16string tag = LoadedTag();
        EXPECT_TRUE(tag == u"old" || tag == u"newer") << std::string(tag.begin(), tag.end());
        if (ran_whole) {
          EXPECT_EQ(tag, u"newer");
        }
        ASSERT_TRUE(SaveTagged(u"later", 2));
        EXPECT_EQ(LoadedTag(), u"later");
      });
  EXPECT_GT(steps, 4u);
}

// A full disk (a small file system of its own as the state folder): the
// save fails with the full disk's error and the old sets load whole, also
// in another process; with room again the save goes through.
TEST_F(SavedSettingsStoreTest, ASaveOnAFullDiskFailsClearlyAndTheOldStoreStays) {
  EXPECT_EQ(pxltest::SaveOnAFullDisk([&] { return SaveTagged(u"old", 3); }, [&] { return SaveTagged(u"newer", 5); },
                                     [&] { return LoadedTag() == u"old"; }, [&] { return LoadedTag() == u"newer"; }),
            "");
}

// A booklet bound on the right in the layout dialog is summed up as such,
// and the defaults' set shows its binding on the left, never a blank line.
TEST_F(SavedSettingsTest, TheSummaryNamesTheBookletsBinding) {
  constexpr int kLayoutButton = 1004, kLayoutDialog = 408, kBooklet = 5005, kBoundRight = 5013, kLayoutOk = 1092;
  RunSheet([&](HWND frame, HWND first) {
    pxl::user::ScriptDialog(kLayoutDialog, [](HWND d) {
      ASSERT_TRUE(pxl::user::Click(d, kBooklet)) << pxl::user::LastRefusal();
      ASSERT_TRUE(pxl::user::Click(d, kBoundRight)) << pxl::user::LastRefusal();
      ASSERT_TRUE(pxl::user::Click(d, kLayoutOk)) << pxl::user::LastRefusal();
    });
    ASSERT_TRUE(pxl::user::Click(first, kLayoutButton)) << pxl::user::LastRefusal();
    HWND page = ShowSavedPage(frame);
    for (bool defaults : {false, true}) {
      SCOPED_TRACE(defaults ? "the defaults' set" : "the working settings");
      if (defaults) {
        ASSERT_TRUE(pxl::user::Choose(page, kSets, 0)) << pxl::user::LastRefusal();
      }
      const std::vector<std::u16string> texts = SummaryLines(GetDlgItem(page, kSummary));
      const std::u16string binding = defaults ? u" Booklet Binding : Left/Up" : u"*Booklet Binding : Right/Down";
      EXPECT_NE(std::find(texts.begin(), texts.end(), binding), texts.end());
      for (const std::u16string& line : texts) EXPECT_FALSE(line == u" " || line == u"*") << "a blank line";
    }
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  }, nullptr, false);
}

// ---- The library's parts on their own -----------------------------------------

// The summary's lines of the settings: the mark, the label, the value's
// text by the row's rule.
TEST(SavedSettingsSummary, EachRowFormatsItsValue) {
  MODELDB* model = OpenModelData(uitest::Wide(pxltest::BinaryDir() + "/data/models/KVC4520.DDD").c_str());
  ASSERT_NE(model, nullptr);
  HMODULE resources = LoadLibraryW(uitest::Wide(PXLRES_LIBRARY).c_str());
  ASSERT_NE(resources, nullptr);
  struct Case {
    const char* what;
    std::function<void(DRVDEVMODE*, PRINTERDATA*)> change;
    std::u16string line;
    bool present;
  } cases[] = {
      {"a staple position the choices name", [](DRVDEVMODE* d, PRINTERDATA* p) { WriteNumber(407, d, p, 8); },
       u"*Staple : Bottom Right Corner.", true},
      {"a staple position beyond the choices", [](DRVDEVMODE* d, PRINTERDATA* p) { WriteNumber(407, d, p, 9); },
       u"*", true},
      {"a watermark offset in tenths", [](DRVDEVMODE* d, PRINTERDATA* p) { WriteNumber(364, d, p, -15); },
       u"*Horizontal Position : -1.5", true},
      {"the delayed job's time, its minute in two digits",
       [](DRVDEVMODE* d, PRINTERDATA* p) {
         WriteNumber(435, d, p, 10);
         WriteNumber(436, d, p, 5);
       },
       u"Print Time : 10:05", true},
      {"the delayed job's time at its defaults", [](DRVDEVMODE*, PRINTERDATA*) {}, u"Print Time : 0:00", true},
      {"the delayed job's time late in the evening",
       [](DRVDEVMODE* d, PRINTERDATA* p) {
         WriteNumber(435, d, p, 23);
         WriteNumber(436, d, p, 45);
       },
       u"Print Time : 23:45", true},
      {"the defaults' paper", [](DRVDEVMODE*, PRINTERDATA*) {}, u" Paper Size : Letter", true},
      {"another paper", [](DRVDEVMODE* d, PRINTERDATA*) { d->dm.dmPaperSize = 8; }, u"*Paper Size : A3", true},
      {"booklet binding on the left, its default", [](DRVDEVMODE*, PRINTERDATA*) {}, u" Booklet Binding : Left/Up",
       true},
      {"booklet binding on the right", [](DRVDEVMODE* d, PRINTERDATA* p) { WriteNumber(418, d, p, 1); },
       u"*Booklet Binding : Right/Down", true},
      {"booklet binding beyond the choices", [](DRVDEVMODE* d, PRINTERDATA* p) { WriteNumber(418, d, p, 2); },
       u"*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* dm = new DRVDEVMODE{};
    auto* pd = new PRINTERDATA{};
    ASSERT_TRUE(BuildDefaultSettings(model, dm, pd, u"Summary"));
    c.change(dm, pd);
    std::vector<SUMMARYLINE> lines;
    ASSERT_TRUE(BuildSummaryLines(model, resources, dm, pd, false, &lines));
    bool found = false;
    for (const SUMMARYLINE& l : lines) found = found || l.text == c.line;
    EXPECT_EQ(found, c.present);
    delete dm;
    delete pd;
  }
  // The monitor's group shows only with its page.
  auto* dm = new DRVDEVMODE{};
  auto* pd = new PRINTERDATA{};
  ASSERT_TRUE(BuildDefaultSettings(model, dm, pd, u"Summary"));
  for (bool monitor : {false, true}) {
    std::vector<SUMMARYLINE> lines;
    ASSERT_TRUE(BuildSummaryLines(model, resources, dm, pd, monitor, &lines));
    bool group = false;
    for (const SUMMARYLINE& l : lines) group = group || (l.text == u"Document Monitor" && l.parent == -1);
    EXPECT_EQ(group, monitor);
  }
  delete dm;
  delete pd;
  FreeLibrary(resources);
  ClosePrinterModelData(model);
}

TEST(SavedSettingsList, TheLineHeightScalesTheAscentAndNeverDividesByNothing) {
  struct Case {
    std::vector<BYTE> ratio;
    LONG ascent, height;
    UINT line;
  } cases[] = {
      {{3, 0, 2, 0}, 12, 15, 18},  // three halves of the ascent
      {{1, 0, 1, 0}, 10, 12, 16},  // at least half an icon
      {{3, 0, 0, 0}, 12, 20, 20},  // no ratio to scale by: the font's height
      {{}, 12, 20, 20},
  };
  for (const Case& c : cases) {
    TEXTMETRICW font{};
    font.tmAscent = c.ascent;
    font.tmHeight = c.height;
    EXPECT_EQ(SavedSetLineHeight(c.ratio.empty() ? nullptr : c.ratio.data(), static_cast<DWORD>(c.ratio.size()), font),
              c.line);
  }
}

}  // namespace
}  // namespace savedsettings
