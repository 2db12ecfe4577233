// The watermark page as a user meets it through the spooler: the list of
// the model's stored watermarks, each control writing its setting, adding
// and deleting, the checks that keep a watermark printable, restoring the
// defaults, and OK leaving the settings (and the store) a job prints with.
#include <algorithm>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "kernel/module.h"
#include "user/resources.h"
#include "watermark_fixture.h"
#include "watermarks/stamps.h"

namespace wmpage {

using namespace wmtest;

constexpr int kList = 16103, kAdd = 16152, kDelete = 16153, kText = 16106, kFace = 16128, kSize = 16130,
              kSizeSpin = 16131, kStyle = 16133, kColour = 16108, kFirstPage = 16125, kTransparent = 16144,
              kCircle = 16156, kCentred = 16117, kCorners = 16158, kAcross = 16119, kUp = 16122, kAngle = 16112,
              kAngleBar = 16111, kStatus = 16137, kDefaults = 1090;

std::u16string Text(HWND page, int id) { return pxl::user::WindowText(GetDlgItem(page, id)); }
std::vector<std::u16string> Lines(HWND page, int id) { return pxl::user::ItemTexts(GetDlgItem(page, id)); }
LONG Setting(HWND page, ITEMID item) { return ReadNumber(item, wmtest::Context(page)->pdm, wmtest::Context(page)->ppd); }
// A text of the resource library.
std::u16string Resource(UINT id) {
  static HMODULE library = LoadLibraryW(uitest::Wide(PXLRES_LIBRARY).c_str());
  WCHAR text[256] = {};
  LoadStringW(library, id, text, 256);
  return text;
}

// Chooses the line with this text.
bool ChooseLine(HWND page, int id, const std::u16string& text) {
  const std::vector<std::u16string> lines = Lines(page, id);
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return pxl::user::Choose(page, id, static_cast<int>(i));
  return false;
}

// Types into an edit and moves on, as a user does.
bool TypeAndLeave(HWND page, int id, const std::u16string& text) {
  return pxl::user::Retype(page, id, text) && pxl::user::Focus(page, kList);
}

// A store of three watermarks, written before the sheet opens.
void WriteThree() {
  const char16_t* texts[] = {u"Gamma", u"Alpha", u"Beta"};
  for (int n = 1; n <= 3; ++n) {
    STAMPRECORD r = Stamp(texts[n - 1]);
    r.number = static_cast<WORD>(n);
    r.colour = r.colourChoice = 0x0000FF;
    WriteStoredStamp(kSampleStore, n, r);
  }
}

TEST_F(WatermarkTest, TheListShowsTheStoredWatermarksAndAChoiceMakesOneActive) {
  std::vector<BYTE> out;
  ASSERT_EQ(RunSample(&out, [&](HWND frame, HWND page) {
              std::vector<std::u16string> lines = Lines(page, kList);
              ASSERT_EQ(lines.size(), 22u) << "no watermark, the custom one and the twenty of the default set";
              EXPECT_EQ(lines[0], Resource(11916));
              EXPECT_EQ(lines[1], Resource(11917));
              EXPECT_TRUE(std::is_sorted(lines.begin() + 2, lines.end()));
              EXPECT_EQ(SendDlgItemMessageW(page, kList, LB_GETCURSEL, 0, 0), 1) << "the custom watermark";
              ASSERT_TRUE(ChooseLine(page, kList, u"DRAFT")) << pxl::user::LastRefusal();
              EXPECT_EQ(Text(page, kText), u"DRAFT");
              EXPECT_EQ(Text(page, kSize), u"96");
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, kDelete)));
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  const DRVDEVMODE* dm = Devmode(out);
  EXPECT_EQ(TextOf(Active(dm)), u"DRAFT");
  EXPECT_EQ(V(Active(dm).size), 960);
  STAMPRECORD custom{};
  ASSERT_TRUE(ReadStampItems(StampColumn::Custom, dm, nullptr, &custom));
  const STAMPRECORD active = Active(dm);
  EXPECT_EQ(CompareStamps(&custom, &active), 0) << "the edits go with the entry";
  // The store: written at the page's first opening, and again on OK.
  EXPECT_EQ(StoredStamps(kSampleStore).size(), 20u);
}

// Each control writes its own setting of the active watermark.
TEST_F(WatermarkTest, EachControlWritesItsSetting) {
  struct Case {
    const char* what;
    std::function<bool(HWND page)> act;
    ITEMID item;
    LONG value;
  } cases[] = {
      {"the size", [](HWND p) { return pxl::user::Retype(p, kSize, u"36"); }, 361, 360},
      {"the size's arrows", [](HWND p) { return pxl::user::Spin(p, kSizeSpin, 1); }, 361, 490},
      {"the style", [](HWND p) { return ChooseLine(p, kStyle, u"Bold Italic"); }, 362, 3},
      {"the colour", [](HWND p) { return ChooseLine(p, kColour, u"Blue"); }, 369, 0xFF0000},
      {"the colour's choice", [](HWND p) { return ChooseLine(p, kColour, u"Blue"); }, 400, 0xFF0000},
      {"first page only", [](HWND p) { return pxl::user::Click(p, kFirstPage); }, 359, 1},
      {"transparent", [](HWND p) { return pxl::user::Click(p, kTransparent); }, 367, 1},
      {"the frame", [](HWND p) { return pxl::user::Click(p, kCircle); }, 355, 1},
      {"four corners", [](HWND p) { return pxl::user::Click(p, kCorners); }, 404, 1},
      {"across, in millimetres", [](HWND p) { return pxl::user::Retype(p, kAcross, u"12.5"); }, 364, 125},
      {"up, in millimetres", [](HWND p) { return pxl::user::Retype(p, kUp, u"-3.5"); }, 365, -35},
      {"the angle", [](HWND p) { return TypeAndLeave(p, kAngle, u"30"); }, 363, 30},
      {"the angle's bar", [](HWND p) { return pxl::user::Scroll(p, kAngleBar, SB_LINERIGHT); }, 363, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out;
    ASSERT_EQ(RunSample(&out, [&](HWND frame, HWND page) {
                ASSERT_TRUE(pxl::user::Retype(page, kText, u"Mine")) << pxl::user::LastRefusal();
                ASSERT_TRUE(c.act(page)) << pxl::user::LastRefusal();
                EXPECT_EQ(Setting(page, c.item), c.value);
                pxl::commctrl::PressButton(frame, PSBTN_OK);
              }),
              IDOK);
    EXPECT_EQ(Number(Devmode(out), c.item), c.value);
    EXPECT_EQ(TextOf(Active(Devmode(out))), u"Mine");
  }
  // The face: one of the installed TrueType faces.
  std::vector<BYTE> out;
  RunSample(&out, [&](HWND frame, HWND page) {
    ASSERT_TRUE(ChooseLine(page, kFace, u"Liberation Serif"));
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  EXPECT_EQ(std::u16string(Active(Devmode(out)).face), u"Liberation Serif");
}

// The page shows a choice the list has: one past the stored entries comes
// down to the last of them; a stored entry shows the edits kept with it.
TEST_F(WatermarkTest, AChoiceBeyondTheListComesDownToItsEnd) {
  WriteThree();
  struct Case {
    LONG stored;
    LONG shown;
    const char16_t* custom;
    const char16_t* text;
  } cases[] = {{9, 4, u"", u"Gamma"}, {3, 3, u"", u"Beta"}, {3, 3, u"Edited", u"Edited"}, {1, 1, u"Mine", u"Mine"},
               {0, 0, u"Mine", u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    std::vector<BYTE> in = Defaults(sample_, kSamplePrinter);
    SetSettingNumber(&in, 366, c.stored);
    SetText(&in, 372, c.custom);
    std::vector<BYTE> out;
    RunSample(&out, [&](HWND frame, HWND page) {
      EXPECT_EQ(Setting(page, 366), c.shown);
      EXPECT_EQ(SendDlgItemMessageW(page, kList, LB_GETCURSEL, 0, 0), c.shown);
      EXPECT_EQ(Text(page, kText), c.text);
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    }, 0, &in);
  }
}

TEST_F(WatermarkTest, AddAndDeleteEditTheListAndOkSavesIt) {
  WriteThree();
  std::vector<BYTE> out;
  ASSERT_EQ(RunSample(&out, [&](HWND frame, HWND page) {
              // With no watermark chosen there is nothing to add.
              ASSERT_TRUE(pxl::user::Choose(page, kList, 0));
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kAdd)));
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kDelete)));
              // The custom watermark without a text adds nothing either.
              ASSERT_TRUE(pxl::user::Choose(page, kList, 1));
              ASSERT_TRUE(pxl::user::Retype(page, kText, u""));
              ASSERT_TRUE(pxl::user::Click(page, kAdd));
              EXPECT_EQ(Lines(page, kList).size(), 5u);
              // A text of its own goes into its sorted place, numbered 4.
              ASSERT_TRUE(pxl::user::Retype(page, kText, u"Apex"));
              ASSERT_TRUE(pxl::user::Click(page, kAdd));
              EXPECT_EQ(Lines(page, kList), (std::vector<std::u16string>{Resource(11916), Resource(11917), u"Alpha",
                                                                         u"Apex", u"Beta", u"Gamma"}));
              EXPECT_EQ(Setting(page, 366), 3);
              // Deleting the first stored entry goes back to the custom one.
              ASSERT_TRUE(pxl::user::Choose(page, kList, 2));
              ASSERT_TRUE(pxl::user::Click(page, kDelete));
              EXPECT_EQ(Setting(page, 366), 1);
              EXPECT_EQ(Lines(page, kList).size(), 5u);
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kDelete)));
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  std::vector<std::pair<int, std::u16string>> stored;
  for (const auto& [n, r] : StoredStamps(kSampleStore)) stored.emplace_back(n, TextOf(r));
  EXPECT_EQ(stored, (std::vector<std::pair<int, std::u16string>>{{1, u"Gamma"}, {3, u"Beta"}, {4, u"Apex"}}));
  StoredValue count;
  ASSERT_TRUE(ReadStored(kSampleStore, u"RegStampNum", &count));
  EXPECT_EQ(count.bytes[0], 3);
}

TEST_F(WatermarkTest, AFullListTakesNoMore) {
  for (int n = 1; n <= 20; ++n) {
    STAMPRECORD r = Stamp(u"Stored " + std::u16string(1, char16_t(u'A' + n)));
    r.number = static_cast<WORD>(n);
    WriteStoredStamp(kSampleStore, n, r);
  }
  pxl::user::ScriptMessageBoxAnswers({IDOK});
  std::vector<BYTE> out;
  RunSample(&out, [&](HWND frame, HWND page) {
    ASSERT_TRUE(pxl::user::Retype(page, kText, u"One more"));
    ASSERT_TRUE(pxl::user::Click(page, kAdd));
    EXPECT_EQ(Lines(page, kList).size(), 22u);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  const auto boxes = pxl::user::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Resource(11918));
  EXPECT_EQ(boxes[0].caption, Resource(265));
  EXPECT_EQ(boxes[0].type & MB_ICONWARNING, MB_ICONWARNING);
}

// Centred puts the watermark back at the page's centre, where it stays.
TEST_F(WatermarkTest, CentredSetsTheOffsetsToTheCentre) {
  std::vector<BYTE> out;
  RunSample(&out, [&](HWND frame, HWND page) {
    ASSERT_TRUE(pxl::user::Retype(page, kText, u"Mine"));
    ASSERT_TRUE(pxl::user::Retype(page, kAcross, u"12.5"));
    ASSERT_TRUE(pxl::user::Retype(page, kUp, u"4.0"));
    EXPECT_EQ(Text(page, kStatus), Resource(11910));
    ASSERT_TRUE(pxl::user::Click(page, kCentred));
    EXPECT_EQ(Setting(page, 364), 0);
    EXPECT_EQ(Setting(page, 365), 0);
    EXPECT_EQ(Text(page, kAcross), u"0.0");
    EXPECT_EQ(Text(page, kStatus), Resource(11915));
    EXPECT_FALSE(StampDraggable(page));
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  EXPECT_EQ(Number(Devmode(out), 371), 1);
}

// A change that would make the watermark wider than 50 inches is refused:
// the old value comes back, the status line says why, the control keeps
// the focus. Sizes and texts are taken as they are typed.
TEST_F(WatermarkTest, ATooWideWatermarkIsRefused) {
  const std::u16string wide = u"A watermark with a long text in it";
  std::vector<BYTE> out;
  std::u16string kept;
  RunSample(&out, [&](HWND frame, HWND page) {
    ASSERT_TRUE(pxl::user::Retype(page, kText, wide));
    ASSERT_TRUE(pxl::user::Retype(page, kSize, u"48"));
    ASSERT_EQ(Setting(page, 361), 480);
    // 4, 40 and 400 points as the digits come: the last is refused.
    ASSERT_TRUE(pxl::user::Retype(page, kSize, u"400"));
    EXPECT_EQ(Setting(page, 361), 400);
    EXPECT_EQ(Text(page, kSize), u"40");
    EXPECT_EQ(Text(page, kStatus), Resource(11912));
    EXPECT_EQ(GetFocus(), GetDlgItem(page, kSize));
    // A fitting change says the usual again.
    ASSERT_TRUE(pxl::user::Retype(page, kSize, u"60"));
    EXPECT_EQ(Setting(page, 361), 600);
    EXPECT_EQ(Text(page, kStatus), Resource(11910));
    // At 300 points the text takes what is typed while it fits, and no
    // character that would make it too wide.
    ASSERT_TRUE(pxl::user::Retype(page, kText, u"Wide"));
    ASSERT_TRUE(pxl::user::Retype(page, kSize, u"300"));
    ASSERT_TRUE(pxl::user::Retype(page, kText, wide));
    kept = Text(page, kText);
    EXPECT_LT(kept.size(), wide.size());
    EXPECT_EQ(kept.substr(0, 12), wide.substr(0, 12));
    EXPECT_EQ(Text(page, kStatus), Resource(11913));
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  EXPECT_EQ(TextOf(Active(Devmode(out))), kept);
}

TEST_F(WatermarkTest, RestoringTheDefaultsBringsBackTheDefaultSet) {
  std::vector<BYTE> out;
  RunSample(&out, [&](HWND frame, HWND page) {
    ASSERT_TRUE(ChooseLine(page, kList, u"DRAFT"));
    ASSERT_TRUE(pxl::user::Click(page, kDelete));
    ASSERT_EQ(Lines(page, kList).size(), 21u);
    ASSERT_TRUE(pxl::user::Click(page, kDefaults));
    EXPECT_EQ(Lines(page, kList).size(), 22u) << "the deleted default is back";
    ASSERT_TRUE(pxl::user::Click(page, kDefaults));
    EXPECT_EQ(Lines(page, kList).size(), 22u) << "and nothing more";
    EXPECT_EQ(Setting(page, 366), 1);
    EXPECT_EQ(Text(page, kText), u"");
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
}

// The sample model's face, "Arial", is none the system has: the face combo
// shows the face the watermark is drawn in, and the settings keep the
// model's. Merely showing the page, and coming back to it, changes
// nothing: OK hands out the defaults, and the saved settings page, when
// the sheet is opened on them again, finds the defaults set current.
TEST_F(WatermarkTest, ShowingThePageChangesNoSetting) {
  auto face = [](const DRVDEVMODE* pdm, ITEMID item) {
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE v{};
    EXPECT_EQ(GetItemValue(item, pdm, nullptr, &type, &size, &v), ITEM_OK);
    return type == ITEMTYPE_WTEXT && v.psz != nullptr ? std::u16string(v.psz) : std::u16string();
  };
  auto shownFace = [](HWND page) {
    const LRESULT at = SendDlgItemMessageW(page, kFace, CB_GETCURSEL, 0, 0);
    const std::vector<std::u16string> lines = Lines(page, kFace);
    return at >= 0 && static_cast<size_t>(at) < lines.size() ? lines[static_cast<size_t>(at)] : u"<none>";
  };
  std::vector<BYTE> out;
  ASSERT_EQ(RunSample(&out, [&](HWND frame, HWND page) {
              EXPECT_EQ(shownFace(page), u"Liberation Sans");
              for (ITEMID item : {360, 374}) EXPECT_EQ(face(wmtest::Context(page)->pdm, item), u"Arial") << item;
              ASSERT_TRUE(pxl::commctrl::SelectPage(frame, 0));
              ASSERT_TRUE(pxl::commctrl::SelectPage(frame, kWatermarkPage));
              EXPECT_EQ(shownFace(page), u"Liberation Sans");
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  for (ITEMID item : {360, 374}) EXPECT_EQ(face(Devmode(out), item), u"Arial") << item;
  std::vector<BYTE> again;
  RunSample(
      &again,
      [&](HWND frame, HWND) {
        ASSERT_TRUE(pxl::commctrl::SelectPage(frame, 5));
        HWND saved = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
        EXPECT_EQ(SendDlgItemMessageW(saved, 1400, LB_GETCURSEL, 0, 0), 0) << "the defaults set is current";
        pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
      },
      0, &out);
}

// On a model with other choices the page offers those: the rules model
// describes only the size, from 1 to 10 points, and no frame.
TEST_F(WatermarkTest, ThePageOffersTheModelsChoices) {
  pxl::user::SetMessageBoxHandler([](const pxl::user::MessageBoxCall& box) {
    return pxl::user::DefaultMessageBoxAnswer(box.type);
  });
  std::vector<BYTE> out;
  RunPage(rules_, kRulesPrinter, &out, 0, [&](HWND frame, HWND page) {
    EXPECT_EQ(Lines(page, kList).size(), 22u) << "the default set of this model's own store";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, kCircle)));
    ASSERT_TRUE(pxl::user::Retype(page, kText, u"Rules"));
    ASSERT_TRUE(TypeAndLeave(page, kSize, u"5"));
    EXPECT_EQ(Setting(page, 361), 50);
    // 20 points pass the model's 10: the size stays as it was (not at the
    // 2 points typed on the way), and leaving the edit tells the range.
    size_t told = 0;
    pxl::user::SetMessageBoxHandler([&](const pxl::user::MessageBoxCall& box) {
      told += box.text.find(u"between 1 and 10") != std::u16string::npos ? 1 : 0;
      return pxl::user::DefaultMessageBoxAnswer(box.type);
    });
    TypeAndLeave(page, kSize, u"20");
    EXPECT_EQ(Setting(page, 361), 50);
    EXPECT_EQ(told, 1u);
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  EXPECT_TRUE(StoreExists(kRulesStore));
  EXPECT_EQ(Number(Devmode(out), 361), 50);
  pxl::user::SetMessageBoxHandler(nullptr);
}

// A stored watermark of another printer may hold values this one does not
// offer: a colour its list lacks becomes the custom colour, anything else
// its default, and the page shows the watermark.
TEST_F(WatermarkTest, AForeignWatermarkTakesThePrintersChoices) {
  STAMPRECORD r = Stamp(u"Foreign");
  r.number = 1;
  r.colour = r.colourChoice = 0x123456;
  r.style = 9;
  r.size = 60000;
  WriteStoredStamp(kSampleStore, 1, r);
  std::vector<BYTE> out;
  RunSample(&out, [&](HWND frame, HWND page) {
    ASSERT_TRUE(pxl::user::Choose(page, kList, 2));
    EXPECT_EQ(Text(page, kText), u"Foreign");
    EXPECT_EQ(Setting(page, 369), 0x123456);
    EXPECT_EQ(static_cast<DWORD>(Setting(page, 400)), STAMP_CUSTOM_COLOUR);
    EXPECT_EQ(Setting(page, 370), 0x123456);
    EXPECT_EQ(Setting(page, 362), 0) << "the style's default";
    EXPECT_EQ(Setting(page, 361), 480) << "the size's default";
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// The store is the one of the model the printer's description names: a
// model name in an application's settings cannot choose another key.
TEST_F(WatermarkTest, TheStoreIsTheModelsWhateverTheSettingsSay) {
  std::vector<BYTE> in = Defaults(sample_, kSamplePrinter);
  SetText(&in, 258, u"Elsewhere\\Stamps\\..");
  std::vector<BYTE> out;
  RunSample(&out, [&](HWND frame, HWND) { pxl::commctrl::PressButton(frame, PSBTN_OK); }, 0, &in);
  EXPECT_TRUE(StoreExists(kSampleStore));
  EXPECT_FALSE(StoreExists(u"Software\\PXL Driver\\Elsewhere"));
}

// OK with a store that takes no write: a warning says the watermarks were
// not saved, and the store keeps the ones it had, as the next sheet shows.
TEST_F(WatermarkTest, AStoreThatTakesNoWriteIsToldAndKeepsItsWatermarks) {
  WriteThree();
  std::vector<pxl::user::MessageBoxCall> boxes;
  uitest::AnswerBoxesByDefault(&boxes);
  std::vector<BYTE> out;
  ASSERT_EQ(RunSample(&out, [&](HWND frame, HWND page) {
              ASSERT_TRUE(pxl::user::Choose(page, kList, 1));
              ASSERT_TRUE(pxl::user::Retype(page, kText, u"Apex"));
              ASSERT_TRUE(pxl::user::Click(page, kAdd));
              pxl::FailCall(pxl::PlatformCall::kRegSetValue, ERROR_DISK_FULL, 0, 0);
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  pxl::ClearFailures();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Resource(11919));
  EXPECT_EQ(boxes[0].caption, Resource(265));
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONWARNING));
  std::vector<std::pair<int, std::u16string>> stored;
  for (const auto& [n, r] : StoredStamps(kSampleStore)) stored.emplace_back(n, TextOf(r));
  EXPECT_EQ(stored, (std::vector<std::pair<int, std::u16string>>{{1, u"Gamma"}, {2, u"Alpha"}, {3, u"Beta"}}));
  RunSample(&out, [&](HWND frame, HWND page) {
    EXPECT_EQ(Lines(page, kList), (std::vector<std::u16string>{Resource(11916), Resource(11917), u"Alpha", u"Beta",
                                                               u"Gamma"}));
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
}

// A store whose first value is damaged, with 19 good watermarks after it:
// an administrator's sheet, with the watermark page opened or not, keeps
// the 19 and does not put the default set in their place.
TEST_F(WatermarkTest, ADamagedFirstValueCostsNoGoodWatermark) {
  const std::vector<BYTE> damaged(300, 1);
  WriteStored(kSampleStore, StampValueName(1), REG_BINARY, damaged.data(), 300);
  std::vector<std::u16string> good;
  for (int n = 2; n <= 20; ++n) {
    good.push_back(u"Kept " + std::u16string(1, static_cast<char16_t>(u'A' + n)));
    STAMPRECORD r = Stamp(good.back());
    r.number = static_cast<WORD>(n);
    WriteStoredStamp(kSampleStore, n, r);
  }
  auto stored_texts = [] {
    std::vector<std::u16string> texts;
    for (const auto& [n, r] : StoredStamps(kSampleStore)) texts.push_back(TextOf(r));
    return texts;
  };
  pxl::SetUserIsAdministrator(true);
  std::vector<BYTE> out;
  ASSERT_EQ(uitest::RunDocumentSheet(DocumentPropertiesW, sample_, kSamplePrinter, &out, 0,
                                     [&](HWND frame, HWND) { pxl::commctrl::PressButton(frame, PSBTN_OK); }),
            IDOK);
  EXPECT_EQ(stored_texts(), good);
  StoredValue first;
  ASSERT_TRUE(ReadStored(kSampleStore, StampValueName(1), &first));
  EXPECT_EQ(first.bytes.size(), 300u) << "the sheet wrote nothing";
  ASSERT_EQ(RunSample(&out, [&](HWND frame, HWND page) {
              std::vector<std::u16string> lines = Lines(page, kList);
              EXPECT_EQ(std::vector<std::u16string>(lines.begin() + 2, lines.end()), good);
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  EXPECT_EQ(stored_texts(), good) << "OK on the page saves the 19";
}

// A user who may not write the machine's keys uses the page all the same:
// without a store, the list has the fixed entries only.
TEST_F(WatermarkTest, AUserWithoutWriteAccessEditsTheSettingsOnly) {
  pxl::SetUserIsAdministrator(false);
  std::vector<BYTE> out;
  ASSERT_EQ(RunSample(&out, [&](HWND frame, HWND page) {
              EXPECT_EQ(Lines(page, kList).size(), 2u);
              ASSERT_TRUE(pxl::user::Retype(page, kText, u"Mine"));
              ASSERT_TRUE(pxl::user::Click(page, kAdd));
              EXPECT_EQ(Lines(page, kList).size(), 3u);
              pxl::commctrl::PressButton(frame, PSBTN_OK);
            }),
            IDOK);
  EXPECT_FALSE(StoreExists(kSampleStore));
  EXPECT_EQ(TextOf(Active(Devmode(out))), u"Mine");
}

}  // namespace wmpage
