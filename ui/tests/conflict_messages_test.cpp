// What the user sees of the engine's verdicts: the message formatter, the
// range check, the warning, refusal, question and poster boxes, the conflict
// dialog, the options pass and the help path.

#include "constraints/message_format.h"
#include "engine_fixture.h"
#include "registry/platform_control.h"
#include "win/winreg.h"

namespace {

using enginetest::EngineTest;
using enginetest::Ids;

// Exercises the positional message formatter and value-text formatter directly, then drives the
// engine fixture's item changes and reads back what the window-system doubles record: message
// boxes, conflict dialogs, help requests. The helpers turn UTF-16 results into comparable values:
// ListText and ListRows read list-view cells, Contains tests for a substring, and Narrow copies
// each UTF-16 unit into one char, so failure messages read correctly only for ASCII text. Tests
// that store settings save dm_ and pd_ first and restore them after each case, so one case's
// settings never reach the next. Scripted box answers and dialog callbacks must be registered
// before the call that shows the box or dialog.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// Reads one cell (row, subitem) of a list view into a 256-unit buffer, so longer cell texts come
// back cut to that size; the zeroed buffer makes a failed request read as an empty string.
std::u16string ListText(HWND list, int row, int sub) {
  WCHAR text[256] = {};
  LVITEMW item{};
  item.iSubItem = sub;
  item.pszText = text;
  item.cchTextMax = 256;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return text;
}

// Collects every row of the list as `columns` cell texts, row by row, for whole-table comparisons.
std::vector<std::vector<std::u16string>> ListRows(HWND list, int columns) {
  std::vector<std::vector<std::u16string>> rows;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int r = 0; r < count; ++r) {
    rows.emplace_back();
    for (int c = 0; c < columns; ++c) rows.back().push_back(ListText(list, r, c));
  }
  return rows;
}

bool Contains(const std::u16string& text, const std::u16string& part) {
  return text.find(part) != std::u16string::npos;
}

// ---- The formatter ---------------------------------------------------------

TEST(MessageFormat, ArgumentOrderPrefix) {
  // Each digit between "%" and "@" picks the argument for the next conversion, in order:
  // "%21@%s-%s" gives argument 2 then 1, so "B-A"; "%212@" reuses B for the third conversion; with
  // no prefix the arguments go in order, and "%%" stays a literal percent sign.
  struct Case {
    const char16_t* format;
    const char16_t* expected;
  } cases[] = {
      {u"%21@%s-%s", u"B-A"},
      {u"%212@%s %s %s", u"B A B"},
      {u"%2@only %s", u"only B"},
      {u"%s-%s", u"A-B"},
      {u"100%% %s", u"100% A"},
  };
  const FormatArg args[] = {FormatArg(u"A"), FormatArg(u"B")};
  // The format goes into each failure message, so a broken case names itself.
  for (const Case& c : cases) {
    std::u16string out;
    EXPECT_TRUE(FormatPositional(&out, c.format, args, 2)) << Narrow(c.format);
    EXPECT_EQ(out, c.expected) << Narrow(c.format);
  }
  // A prefix with a 0, or digits without "@", is no prefix: the format is
  // taken as it stands, where "%20@" and "%21%" are no conversions of the
  // platform's printf, so the formatter fails instead of guessing.
  for (const char16_t* format : {u"%20@%s", u"%21%s"}) {
    std::u16string out;
    // Only the failure is checked here; what ends up in `out` is left unchecked for these two
    // formats.
    EXPECT_FALSE(FormatPositional(&out, format, args, 2)) << Narrow(format);
  }
}

TEST(MessageFormat, NeverReadsArgumentsThatWereNotPassed) {
  const FormatArg one[] = {FormatArg(u"A")};
  struct Case {
    const char16_t* format;
    const char* why;
  } cases[] = {
      {u"%s and %s", "more conversions than arguments"},
      {u"%3@%s", "the prefix names an argument not passed"},
      {u"%1@%s %s", "more conversions than prefix digits"},
      {u"%d", "a number conversion of a text argument"},
      {u"%s %", "a conversion cut off at the end"},
  };
  for (const Case& c : cases) {
    // `out` starts with text so the test proves a failed format empties it rather than leaving old
    // or partial text behind.
    std::u16string out = u"stale";
    EXPECT_FALSE(FormatPositional(&out, c.format, one, 1)) << c.why;
    EXPECT_EQ(out, u"") << c.why;
  }
}

TEST(MessageFormat, BoundedBufferIsNeverOverrun) {
  const FormatArg args[] = {FormatArg(u"ABCDEFGH")};
  WCHAR buffer[12];
  // Filling with '#' marks every unit, so a write past the bound would show as a changed sentinel.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // "[ABCDEFGH]" is 10 characters; a bound of 6 cannot hold them, so the call returns 0 and leaves
  // only a terminator at the start.
  EXPECT_EQ(FormatPositional(buffer, 6, u"[%s]", args, 1), 0) << "10 characters do not fit 6";
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(buffer[6], u'#') << "nothing written past the bound";
  // A bound of 11 holds the 10 characters plus the terminator, so the bound counts the terminator
  // while the returned length does not; unit 11 stays '#'.
  EXPECT_EQ(FormatPositional(buffer, 11, u"[%s]", args, 1), 10);
  EXPECT_EQ(std::u16string(buffer), u"[ABCDEFGH]");
  EXPECT_EQ(buffer[11], u'#');
}

TEST(MessageFormat, CharacterZeroDoesNotCutTheText) {
  // A zero character argument must produce nothing rather than ending the string early, so the
  // text after it still appears.
  const FormatArg args[] = {FormatArg(LONG{0}), FormatArg(u"end")};
  std::u16string out;
  ASSERT_TRUE(FormatPositional(&out, u"[%c] %s", args, 2));
  EXPECT_EQ(out, u"[] end");
  WCHAR buffer[16];
  // The buffer form returns 6, the length of "[] end", matching the string form that kept going
  // past the zero character.
  EXPECT_EQ(FormatPositional(buffer, 16, u"[%c] %s", args, 2), 6) << "both forms agree";
}

TEST(MessageFormat, ValueTexts) {
  // `divisor` sets the decimal places: 105 with divisor 100 gives "1.05", 123 with divisor 10
  // gives "12.3"; `whole` drops the fraction without rounding, so 123/10 gives "12" and -123/10
  // gives "-12".
  struct Case {
    bool whole;
    LONG divisor;
    WORD type;
    ITEMVALUE value;
    const char16_t* expected;
  } cases[] = {
      {false, 100, ITEMTYPE_U16, ItemWord(105), u"1.05"},
      {false, 100, ITEMTYPE_U16, ItemWord(100), u"1.00"},
      {false, 10, ITEMTYPE_U16, ItemWord(123), u"12.3"},
      {true, 10, ITEMTYPE_U16, ItemWord(123), u"12"},
      {false, 1, ITEMTYPE_I16, ItemShort(-7), u"-7"},
      {false, 1, ITEMTYPE_U16, ItemWord(0xFFFF), u"65535"},
      {false, 1, ITEMTYPE_U32, ItemDword(4000000000u), u"4000000000"},
      {false, 10, ITEMTYPE_I16, ItemShort(-5), u"-0.5"},
      {false, 100, ITEMTYPE_I32, ItemLong(-5), u"-0.05"},
      {false, 10, ITEMTYPE_I32, ItemLong(-123), u"-12.3"},
      {true, 10, ITEMTYPE_I16, ItemShort(-123), u"-12"},
      {false, 10, ITEMTYPE_WTEXT, ItemText(u"text"), u"text"},
  };
  // The negative cases show the sign is kept when the integer part is zero: -5 with divisor 10
  // gives "-0.5", not "0.5"; text values pass through whatever the divisor.
  for (const Case& c : cases) {
    std::u16string out;
    EXPECT_TRUE(FormatValueText(c.whole, &out, c.divisor, c.type, &c.value)) << Narrow(c.expected);
    EXPECT_EQ(out, c.expected);
  }
  // A float value has no text form here, so the call fails.
  std::u16string out;
  ITEMVALUE v = ItemDword(1);
  EXPECT_FALSE(FormatValueText(false, &out, 1, ITEMTYPE_FLOAT, &v));
}

// ---- Range check -------------------------------------------------------------

TEST_F(EngineTest, RangeCheck) {
  // `settings` are stored before the check; `boxPart` is a substring the single warning box must
  // contain.
  struct Case {
    const char* name;
    ITEMID item;
    std::vector<std::pair<ITEMID, LONG>> settings;
    LONG value;
    int result;
    const char16_t* boxPart;  // null: no box
  } cases[] = {
      {"shift within the range", 269, {{382, 0}}, 1500, APPLY_CHANGED, nullptr},
      {"shift below the range, in millimetres", 269, {{382, 0}}, 900, APPLY_NOT_CHANGED, u"100.0 and 300.0"},
      {"shift in inches: 1000 tenths of a mm are 394 hundredths", 269, {{382, 1}}, 300, APPLY_NOT_CHANGED,
       u"3.94 and 11.81"},
      {"shift in inches within the converted range", 269, {{382, 1}}, 394, APPLY_CHANGED, nullptr},
      {"zoom below the model's least without manual zoom", 332, {{262, 0}}, 10, APPLY_CHANGED, nullptr},
      {"zoom below the model's least with manual zoom", 332, {{262, 1}}, 10, APPLY_NOT_CHANGED, u"25 and 400"},
      {"watermark size out of range: refused without a box", 361, {}, 500, APPLY_NOT_CHANGED, nullptr},
  };
  // Reading the cases: with 382 at 0 the range shows as 100.0 to 300.0 mm; with 382 at 1 it shows
  // in hundredths of an inch, 1000 tenths of a mm being 3.937 in, so "3.94", and 3000 tenths
  // giving "11.81". The value 300 (3.00 in) is below, 394 is inside.
  for (const Case& c : cases) {
    // Store writes into the settings, so the whole struct is saved and put back at the end of each
    // case.
    DRVDEVMODE savedDm = dm_;
    pxl::user::ClearMessageBoxes();
    for (auto [id, value] : c.settings) Store(id, value);
    ITEMVALUE v = ItemWord(static_cast<WORD>(c.value));
    // The list keeps its ids inline; `ids` must point at `inline_ids` and `capacity` must match
    // before the check may add to it.
    IDLIST<5> changed{};
    changed.capacity = 5;
    changed.ids = changed.inline_ids;
    EXPECT_EQ(RangeCheckItem(owner_, &model_, &dm_, &pd_, c.item, ITEMTYPE_U16, &v, &changed, result_), c.result)
        << c.name;
    auto log = pxl::user::MessageBoxLog();
    if (c.boxPart == nullptr) {
      EXPECT_TRUE(log.empty()) << c.name;
    } else {
      // A refused range shows exactly one box, with the caption from resource 265 and a warning
      // icon.
      ASSERT_EQ(log.size(), 1u) << c.name;
      EXPECT_TRUE(Contains(log[0].text, c.boxPart)) << c.name << ": " << Narrow(log[0].text);
      EXPECT_EQ(log[0].caption, Resource(265)) << c.name;
      EXPECT_EQ(log[0].type, MB_ICONWARNING) << c.name;
    }
    // When the value is taken it is stored and the changed list holds only that item; a refusal
    // leaves the list empty.
    if (c.result == APPLY_CHANGED) {
      EXPECT_EQ(Stored(c.item), c.value) << c.name;
      EXPECT_EQ(std::vector<WORD>(changed.ids, changed.ids + changed.count), std::vector<WORD>{c.item}) << c.name;
    } else {
      EXPECT_EQ(changed.count, 0) << c.name;
    }
    dm_ = savedDm;
  }
  // A fresh list for the two calls below: an item with no range fails outright, and a null value
  // is refused without failing.
  IDLIST<5> changed{};
  changed.capacity = 5;
  changed.ids = changed.inline_ids;
  ITEMVALUE v = ItemShort(2);
  EXPECT_EQ(RangeCheckItem(owner_, &model_, &dm_, &pd_, 7, ITEMTYPE_I16, &v, &changed, result_), APPLY_FAILED)
      << "orientation is no range item";
  EXPECT_EQ(RangeCheckItem(owner_, &model_, &dm_, &pd_, 269, ITEMTYPE_U16, nullptr, &changed, result_),
            APPLY_NOT_CHANGED);
}

// ---- The boxes of the resolution modes ---------------------------------------

TEST_F(EngineTest, RefusalTexts) {
  struct Case {
    const char* name;
    WORD jobType;
    std::vector<std::pair<ITEMID, LONG>> settings;
    std::u16string expected;
  } cases[] = {
      {"records without conditions: no lines", 4, {}, u"Job Type cannot be set to Case 4 with the current settings."},
      {"the group that holds is listed", 2, {},
       u"Job Type cannot be set to Case 2.\nIt conflicts with:\n\tCopies : 1"},
      {"a custom size that fits no tray lists the tray with its range", 11,
       {{261, 262}, {1033, 3500}, {1038, 2000}, {264, 1}},
       u"Job Type cannot be set to Case 11.\nIt conflicts with:"
       u"\n\tPaper Source : Tray 1 (98-297 mm x 148-420 mm)"},
  };
  // Both settings structs are saved, since the custom-size case stores values that may land in
  // either.
  for (const Case& c : cases) {
    DRVDEVMODE savedDm = dm_;
    PRINTERDATA savedPd = pd_;
    pxl::user::ClearMessageBoxes();
    for (auto [id, value] : c.settings) Store(id, value);
    // A refusal leaves job type 413 at its stored 0; the box text is compared whole, tab-indented
    // "name : value" lines included.
    EXPECT_EQ(ApplyJobType(c.jobType), APPLY_NOT_CHANGED) << c.name;
    EXPECT_EQ(result_->mode, RESOLVE_REFUSE) << c.name;
    EXPECT_EQ(LastBoxText(), c.expected) << c.name;
    EXPECT_EQ(Stored(413), 0) << c.name;
    dm_ = savedDm;
    pd_ = savedPd;
  }
}

TEST_F(EngineTest, CustomSizeFitFlagsNameTheTray) {
  // The same settings as the custom-size refusal case, checked without applying, so only the
  // verdict's flags are compared and no box is shown.
  Store(261, 262);
  Store(1033, 3500);
  Store(264, 1);
  ASSERT_EQ(CheckJobType(11), CHECK_DONE);
  EXPECT_EQ(result_->conditionFlags, 0x08);
}

TEST_F(EngineTest, WarningListsTheConflictingSetting) {
  // Job type 6 warns while duplex is off (its record is skipped only in
  // validation).
  EXPECT_EQ(ApplyJobType(6), APPLY_WARNED);
  // The warning text lists each conflicting setting as a tab-indented "name : value" line, the one
  // shown being the current duplex value.
  EXPECT_EQ(LastBoxText(), u"Job Type cannot be used with these settings:\n\t2-Sided Printing : Off");
  EXPECT_EQ(pxl::user::MessageBoxLog().back().type, MB_ICONWARNING);
}

TEST_F(EngineTest, QuestionNamesTheShiftAndTheChanges) {
  // The OK answer is queued before the apply that shows the question.
  pxl::user::ScriptMessageBoxAnswers({IDOK});
  std::vector<WORD> changed;
  EXPECT_EQ(ApplyJobType(10, &changed), APPLY_CHANGED);
  // The changed list names the job type first, then the item its record assigns.
  EXPECT_EQ(changed, (std::vector<WORD>{413, 16}));
  auto log = pxl::user::MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  // A question box offers OK and Cancel with an information icon.
  EXPECT_EQ(log[0].type, MB_OKCANCEL | MB_ICONINFORMATION);
  EXPECT_TRUE(Contains(log[0].text, u"Job Type to Case 10 needs other settings changed to suit No Shift:"
                                    u"\n\t2-Sided Printing : Long Edge"))
      << Narrow(log[0].text);
  // Without a record on the shift the question has no details.
  Store(413, 0);
  // Job type and duplex are put back so the next change starts from the stored defaults.
  Store(16, 1);
  pxl::user::ClearMessageBoxes();
  pxl::user::ScriptMessageBoxAnswers({IDCANCEL});
  EXPECT_EQ(ApplyJobType(1), APPLY_NOT_CHANGED);
  // With no record on the shift the box text is resource 276 alone, and the cancel answer leaves
  // the job type unwritten.
  EXPECT_EQ(LastBoxText(), Resource(276));
}

// ---- The conflict dialog -------------------------------------------------------

TEST_F(EngineTest, ConflictDialogListsConflictsAndChanges) {
  // `a` gets the conflict list (item, value), `b` the change list (item, current, new); they are
  // filled while the dialog is up, since the callback runs inside ApplyJobType.
  std::vector<std::vector<std::u16string>> a, b;
  std::vector<int> widths;
  pxl::user::ScriptDialog(532, [&](HWND dialog) {
    a = ListRows(GetDlgItem(dialog, 533), 2);
    b = ListRows(GetDlgItem(dialog, 534), 3);
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, 534), &r);
    // Each of the three columns is a third of the list width less a twentieth: a 400-pixel list
    // gives (400 - 20) / 3 = 126.
    const int w = r.right - r.left;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(SendMessageW(GetDlgItem(dialog, 534), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0),
                (w - w / 20) / 3);
    pxl::user::Click(dialog, IDOK);
  });
  std::vector<WORD> changed;
  EXPECT_EQ(ApplyJobType(5, &changed), APPLY_CHANGED);
  // Accepting the dialog writes the job type and the assignment, and the changed list names them
  // in that order.
  EXPECT_EQ(changed, (std::vector<WORD>{413, 7}));
  EXPECT_EQ(Stored(7), 2);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0], (std::vector<std::u16string>{u"Job Type", u"Case 5"}));
  // Two records assign the same: the repeated row goes. Current, then new.
  EXPECT_EQ(b, (std::vector<std::vector<std::u16string>>{{u"Orientation", u"Portrait", u"Landscape"}}));
}

TEST_F(EngineTest, ConflictDialogRowsAreBounded) {
  // Twenty rows a list, 127 characters a text; what does not fit is left
  // out of the dialog, not of the change.
  std::vector<std::vector<std::u16string>> a, b;
  // Same capture as above; only the bounds on what the dialog shows are checked here.
  pxl::user::ScriptDialog(532, [&](HWND dialog) {
    a = ListRows(GetDlgItem(dialog, 533), 2);
    b = ListRows(GetDlgItem(dialog, 534), 3);
    pxl::user::Click(dialog, IDOK);
  });
  EXPECT_EQ(ApplyJobType(12), APPLY_CHANGED);
  // The list stops at twenty rows; the twentieth row's new value is "20".
  ASSERT_EQ(b.size(), 20u);
  EXPECT_EQ(b[19][2], u"20");
  ASSERT_EQ(a.size(), 1u);
  // The conflict value is cut to 127 characters, its start still readable.
  EXPECT_EQ(a[0][1].size(), 127u);
  EXPECT_EQ(a[0][1].substr(0, 13), u"Case 12 with ");
  EXPECT_EQ(Stored(12), 22) << "every assignment is made";
}

TEST_F(EngineTest, ConflictDialogWithNothingToChangeRefusesOnOk) {
  // OK is clicked, but with nothing to change the apply still ends as a refusal and the job type
  // stays unwritten.
  pxl::user::ScriptDialog(532, [](HWND dialog) { pxl::user::Click(dialog, IDOK); });
  EXPECT_EQ(ApplyJobType(9), APPLY_NOT_CHANGED);
  EXPECT_EQ(Stored(413), 0);
}

TEST_F(EngineTest, ConflictDialogWithoutItsTablesEndsAsCancel) {
  // The dialog needs a fresh verdict for job type 5 in result_ before it is shown.
  pxl::user::ScriptDialog(532, [](HWND dialog) { pxl::user::Click(dialog, IDOK); });
  ASSERT_EQ(CheckJobType(5), CHECK_DONE);
  ITEMVALUE v = ItemWord(5);
  // The next allocation fails, so the dialog cannot build its tables and returns 1, the same as a
  // cancel; 0 means the change was accepted.
  pxl::FailNextGlobalAlloc();
  EXPECT_EQ(ShowConflictDialog(owner_, &model_, &dm_, &pd_, 413, ITEMTYPE_U16, &v, result_), 1);
  // The failure switch is cleared here so a failure left unconsumed cannot reach later
  // allocations.
  pxl::ClearGlobalAllocFailure();
}

TEST_F(EngineTest, EachConflictDialogKeepsItsOwnRows) {
  // A second dialog opened while the first is up (another sheet of the
  // process) must neither take nor free the first one's rows.
  CONSTRAINTRESULT* other = CreateConstraintResult();
  ASSERT_NE(other, nullptr);
  ITEMVALUE nine = ItemWord(9), five = ItemWord(5);
  ASSERT_EQ(CheckItemChange(PHASE_INTERACTIVE, &model_, &dm_, &pd_, nullptr, 413, ITEMTYPE_U16, &nine, other,
                            nullptr),
            CHECK_DONE);
  ASSERT_EQ(CheckJobType(5), CHECK_DONE);
  int inner = -1;
  std::vector<std::vector<std::u16string>> innerRows;
  // The outer callback registers the inner script before opening the second dialog, so the inner
  // script applies to that nested dialog only.
  pxl::user::ScriptDialog(532, [&](HWND outer) {
    pxl::user::ScriptDialog(532, [&](HWND dialog) {
      innerRows = ListRows(GetDlgItem(dialog, 534), 3);
      pxl::user::Click(dialog, IDOK);
    });
    // The nested dialog uses the second verdict and returns 1 with an empty change list, while the
    // outer one, clicked afterwards, still returns 0.
    inner = ShowConflictDialog(owner_, &model_, &dm_, &pd_, 413, ITEMTYPE_U16, &nine, other);
    pxl::user::Click(outer, IDOK);
  });
  EXPECT_EQ(ShowConflictDialog(owner_, &model_, &dm_, &pd_, 413, ITEMTYPE_U16, &five, result_), 0)
      << "the first dialog still has its change to offer";
  EXPECT_EQ(inner, 1);
  EXPECT_TRUE(innerRows.empty()) << "the second dialog shows only its own rows";
  // The second verdict is created by this test and freed by it.
  FreeConstraintResult(other);
}

TEST_F(EngineTest, ConflictDialogHelp) {
  pxl::user::ClearHelpRequests();
  pxl::user::ScriptDialog(532, [](HWND dialog) {
    // A help request for control 533, then a context-menu request on control 534; each should
    // reach the help system once, in that order.
    HELPINFO info{sizeof(HELPINFO), 1, 533, GetDlgItem(dialog, 533), 0, {0, 0}};
    SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageW(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 534)), 0);
  });
  ASSERT_EQ(CheckJobType(5), CHECK_DONE);
  ITEMVALUE v = ItemWord(5);
  EXPECT_EQ(ShowConflictDialog(owner_, &model_, &dm_, &pd_, 413, ITEMTYPE_U16, &v, result_), 1);
  auto help = pxl::user::HelpRequests();
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[0].command, HELP_WM_HELP);
  EXPECT_EQ(help[1].command, HELP_CONTEXTMENU);
}

// ---- The poster rule -------------------------------------------------------------

class PosterTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Sets the same item the range-check cases store as 1 for manual zoom.
    Store(262, 1);
    Store(8, 9);     // A4 pages
    Store(261, 267); // on A4 sheets
    Store(416, 2);   // a poster of 2 x 2 sheets
  }
  // Checks a change of layout 341 to 3 and applies it with the given owner; a failed check returns
  // -1 without applying. The changed list is converted and freed here, so callers own nothing.
  int ChangeLayout(HWND owner, std::vector<WORD>* changed) {
    ITEMVALUE poster = ItemWord(3);
    if (CheckItemChange(PHASE_INTERACTIVE, &model_, &dm_, &pd_, nullptr, 341, ITEMTYPE_U16, &poster, result_,
                        nullptr) != CHECK_DONE)
      return -1;
    WORD* list = nullptr;
    int r = ApplyItemChange(owner, &model_, &dm_, &pd_, 341, ITEMTYPE_U16, &poster, &list, result_);
    *changed = Ids(list);
    FreeItemIdList(list);
    return r;
  }
};

TEST_F(PosterTest, RatesThePosterSize) {
  struct Case {
    LONG zoom;
    int rate;
    const char16_t* sentence;  // null: no notice
  } cases[] = {
      {100, POSTER_FEWER_SHEETS, u"fewer sheets would do."},
      {150, POSTER_SUITABLE, nullptr},
      {250, POSTER_TOO_SMALL_FOR_PAGE, u"the page needs more sheets"},
  };
  for (const Case& c : cases) {
    // Layout and zoom are stored before each rating; the value argument is null here.
    pxl::user::ClearMessageBoxes();
    Store(341, 3);
    Store(332, c.zoom);
    bool shown = false;
    EXPECT_EQ(CheckPosterRatio(owner_, &model_, &dm_, &pd_, 332, ITEMTYPE_U16, nullptr, &shown), c.rate) << c.zoom;
    auto log = pxl::user::MessageBoxLog();
    // Only the rates that carry a sentence show a box; the "suitable" rate shows none.
    EXPECT_EQ(log.size(), c.sentence != nullptr ? 1u : 0u) << c.zoom;
    // Skips the text checks when no box is expected or none was logged, so log[0] is never read
    // from an empty log.
    if (c.sentence == nullptr || log.empty()) continue;
    EXPECT_TRUE(shown);
    EXPECT_EQ(log[0].type, MB_ICONINFORMATION) << "OK only";
    EXPECT_TRUE(Contains(log[0].text, c.sentence)) << Narrow(log[0].text);
    // The notice lists the other settings by name and value, but not the zoom just changed.
    EXPECT_TRUE(Contains(log[0].text, u"\n\tPaper Size : A4")) << Narrow(log[0].text);
    EXPECT_FALSE(Contains(log[0].text, u"\n\tZoom")) << "the changed item is not listed again";
  }
}

TEST_F(PosterTest, ChangeStandsWhenTheNoticeCannotBeBuilt) {
  // Without a resource library the notice has no text; the layout is
  // written all the same, so the answer is "changed" with its list.
  Store(332, 100);
  std::vector<WORD> changed;
  // With a null owner no notice can be shown, yet the layout is written and the changed list still
  // holds it.
  EXPECT_EQ(ChangeLayout(nullptr, &changed), APPLY_CHANGED);
  EXPECT_EQ(Stored(341), 3);
  EXPECT_EQ(changed, std::vector<WORD>{341});
  pxl::user::ClearMessageBoxes();
  // Layout is put back to 1 so the second call is again a real change, this time with an owner and
  // one notice box.
  Store(341, 1);
  EXPECT_EQ(ChangeLayout(owner_, &changed), APPLY_CHANGED);
  EXPECT_EQ(pxl::user::MessageBoxLog().size(), 1u);
}

TEST_F(PosterTest, CustomSizeSmallerThanItsMarginsKeepsTheLeastExtent) {
  struct Case {
    LONG width, length;
    LONG usableWidth, usableLength;
  } cases[] = {
      {50, 60, 900, 1480},       // smaller than the margins: the least extent, not a wrapped size
      {2000, 2500, 1915, 2398},  // less 40+45 and 60+42
      {9000, 9000, 3000, 4318},  // kept at the largest extent
  };
  for (const Case& c : cases) {
    // Width and length are stored for each case and read back as usable sizes; the expected values
    // in the cases show the least extent (900 x 1480) and largest (3000 x 4318) clamping either
    // side of the margin subtraction.
    Store(1033, c.width);
    Store(1038, c.length);
    LONG w = 0, l = 0;
    ASSERT_TRUE(GetUsablePaperSize(&model_, &dm_, &pd_, 261, 262, &w, &l));
    EXPECT_EQ(w, c.usableWidth) << c.width;
    EXPECT_EQ(l, c.usableLength) << c.length;
  }
}

// ---- The options pass --------------------------------------------------------

TEST_F(EngineTest, OptionsPassListsOnlyValuesThatChange) {
  // Without the stapler one record sets duplex off (it is off already) and
  // job type 2; a record marked for no options pass would set copies.
  LPWSTR text = nullptr;
  // The text comes back as a global allocation, freed with GlobalFree; it starts with resource 280
  // and lists only the values the pass changed.
  EXPECT_EQ(ConformSettingsToModel(FALSE, resources_, nullptr, &model_, &dm_, &pd_, &text), APPLY_CHANGED);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text), Resource(280) + u"\n\tJob Type : Case 2");
  GlobalFree(text);
  EXPECT_EQ(Stored(413), 2);
  EXPECT_EQ(Stored(12), 1);
  // A second pass finds nothing to change.
  EXPECT_EQ(ConformSettingsToModel(FALSE, resources_, nullptr, &model_, &dm_, &pd_, &text), APPLY_NOT_CHANGED);
  EXPECT_EQ(text, nullptr);
}

TEST_F(EngineTest, OptionsPassJudgesOrientationWithTheOtherOne) {
  // Orientation is stored as landscape before the pass.
  Store(7, 2);
  LPWSTR text = nullptr;
  EXPECT_EQ(ConformSettingsToModel(FALSE, resources_, nullptr, &model_, &dm_, &pd_, &text), APPLY_CHANGED);
  // Only the stored values matter here; the text is freed unread.
  GlobalFree(text);
  EXPECT_EQ(Stored(16), 3) << "landscape's record ran with portrait stored";
  EXPECT_EQ(Stored(7), 2) << "and landscape is back afterwards";
}

TEST_F(EngineTest, OptionsPassGivesAnUnknownPaperTheDefault) {
  // An unknown paper value, which the pass replaces with A4, the value SetUp-style code stores as
  // 9.
  Store(8, 77);
  LPWSTR text = nullptr;
  EXPECT_EQ(ConformSettingsToModel(FALSE, resources_, nullptr, &model_, &dm_, &pd_, &text), APPLY_CHANGED);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(Contains(text, u"\n\tPaper Size : A4")) << Narrow(text);
  GlobalFree(text);
  EXPECT_EQ(Stored(8), 9);
}

TEST_F(EngineTest, ItemListQuestion) {
  const WORD items[] = {16, 7};
  // Two answers are queued, one for each of the first two calls.
  pxl::user::ScriptMessageBoxAnswers({IDOK, IDCANCEL});
  // OK returns 0; the box is resource 285 followed by each item's current value.
  EXPECT_EQ(ConfirmItemChanges(owner_, &model_, &dm_, &pd_, items, 2), 0);
  EXPECT_EQ(LastBoxText(), Resource(285) + u"\n\t2-Sided Printing : Off\n\tOrientation : Portrait");
  // Cancel returns 8; with no items the call returns 1.
  EXPECT_EQ(ConfirmItemChanges(owner_, &model_, &dm_, &pd_, items, 2), 8);
  EXPECT_EQ(ConfirmItemChanges(owner_, &model_, &dm_, &pd_, items, 0), 1);
}

// ---- The changed list ------------------------------------------------------------

TEST_F(EngineTest, ChangedListIsHandedOutOnlyWithAChange) {
  // Every answer but "changed" leaves the caller nothing to free.
  struct Case {
    // Job type and expected outcome; only the silent case 7 is a change.
    WORD jobType;
    int result;
  } cases[] = {{4, APPLY_NOT_CHANGED}, {6, APPLY_WARNED}, {0, APPLY_NOT_CHANGED}, {7, APPLY_CHANGED}};
  for (const Case& c : cases) {
    ASSERT_EQ(CheckJobType(c.jobType), CHECK_DONE);
    ITEMVALUE v = ItemWord(c.jobType);
    // The list pointer starts non-null, so the test proves the apply sets it to null on every
    // answer but a change.
    WORD* changed = reinterpret_cast<WORD*>(&v);  // stale on entry
    EXPECT_EQ(ApplyItemChange(owner_, &model_, &dm_, &pd_, 413, ITEMTYPE_U16, &v, &changed, result_), c.result);
    if (c.result == APPLY_CHANGED) {
      EXPECT_EQ(Ids(changed), std::vector<WORD>{413});
    } else {
      EXPECT_EQ(changed, nullptr) << c.jobType;
    }
    // Called on every path, including the null list of the answers that change nothing.
    FreeItemIdList(changed);
  }
}

// ---- Help path ---------------------------------------------------------------

TEST_F(EngineTest, HelpFilePath) {
  // The model name is appended to this key under HKEY_LOCAL_MACHINE.
  const std::u16string key =
      u"System\\CurrentControlSet\\Control\\Print\\Environments\\windows NT x86\\Drivers\\Version-3\\";
  // ASSERT inside the lambda returns from the lambda only; the value size counts the terminator,
  // in bytes.
  auto addKey = [&](const std::u16string& model, const std::u16string& file) {
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (key + model).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(h, u"Help File", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                             static_cast<DWORD>((file.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(h);
  };
  addKey(u"Rules Printer", u"rules.hlp");
  addKey(u"Other", u"other.hlp");
  // A help file name of 250 characters, too long once the driver directory is prefixed.
  addKey(u"Long", std::u16string(250, u'x'));
  struct Case {
    const char16_t* model;
    const char16_t* path;
  } cases[] = {
      {u"Rules Printer", u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\rules.hlp"},
      {u"Missing", u""},
      {u"Rules Printer\\..\\Other", u""},  // a model name may not reach another key
      {u"Long", u""},                      // longer than a path may be
  };
  // The model name is set through item 258, then the path is read; the '#' fill means an empty
  // result must come from a terminator the function wrote.
  for (const Case& c : cases) {
    ITEMVALUE name = ItemText(c.model);
    ASSERT_TRUE(SetItemValueChecked(258, &dm_, &pd_, -1, ITEMTYPE_WTEXT, &name));
    WCHAR path[260];
    std::fill(std::begin(path), std::end(path), u'#');
    GetHelpFilePath(&dm_, path);
    EXPECT_EQ(std::u16string(path), c.path) << Narrow(c.model);
  }
}

}  // namespace

namespace {

TEST_F(EngineTest, MessageFormatsTakeTheArgumentsTheyAreGiven) {
  // Each format of the resource library is given this many texts; a format
  // asking for more, or for a number, would fail every box that uses it.
  const std::pair<UINT, int> formats[] = {{5500, 3}, {5501, 4}, {5502, 2}, {5503, 2}, {5504, 2}, {5055, 2}};
  // Only the first `count` texts are passed, so a format asking for more arguments, or for a
  // number, fails.
  const FormatArg texts[] = {FormatArg(u"a"), FormatArg(u"b"), FormatArg(u"c"), FormatArg(u"d")};
  for (auto [id, count] : formats) {
    std::u16string format = Resource(id), out;
    ASSERT_FALSE(format.empty()) << id;
    EXPECT_TRUE(FormatPositional(&out, format.c_str(), texts, static_cast<std::size_t>(count))) << id;
    // Each passed text must show up in the output, so a format that skips an argument is caught.
    for (int i = 0; i < count; ++i)
      EXPECT_NE(out.find(texts[i].text), std::u16string::npos) << id << " leaves out argument " << i + 1;
  }
}

}  // namespace

namespace {

TEST(SampleModelRange, CopiesTakeTheirLimitsFromTheirList) {
  // The sample model describes no copies feature: the limits are those of
  // the copies list its provider gives (1 to the model's maximum).
  pxltest::ScopedStateDir state;
  const std::string file = pxltest::BinaryDir() + "/data/models/KVC4520.DDD";
  // The path is widened one byte per unit, so it reads correctly only for ASCII paths.
  std::u16string path(file.begin(), file.end());
  MODELDB model{};
  ASSERT_EQ(OpenModelFile(path.c_str(), &model.named, &model.linked), MODEL_OK);
  DRVDEVMODE dm{};
  PRINTERDATA pd{};
  ASSERT_TRUE(BuildDefaultSettings(&model, &dm, &pd, u"Sample"));
  // The copies list of the sample model is a range list; its second entry holds the upper limit.
  OPTIONLIST* list = GetItemOptionList(&model, 12, nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->kind, LISTKIND_RANGE);
  const LONG most = ReadValueAsInt(list->entries[1].type, &list->entries[1].value);
  CONSTRAINTRESULT* result = CreateConstraintResult();
  pxl::user::ClearMessageBoxes();
  struct Case {
    LONG copies;
    int result;
  } cases[] = {{5, APPLY_CHANGED}, {most + 1, APPLY_NOT_CHANGED}, {0, APPLY_NOT_CHANGED}};
  for (const Case& c : cases) {
    ITEMVALUE v = ItemShort(static_cast<SHORT>(c.copies));
    WORD* changed = nullptr;
    // Each value is checked before it is applied, with no owner, so the results depend only on the
    // range.
    ASSERT_EQ(CheckItemChange(PHASE_INTERACTIVE, &model, &dm, &pd, nullptr, 12, ITEMTYPE_I16, &v, result, nullptr),
              CHECK_DONE);
    EXPECT_EQ(ApplyItemChange(nullptr, &model, &dm, &pd, 12, ITEMTYPE_I16, &v, &changed, result), c.result)
        << c.copies;
    FreeItemIdList(changed);
  }
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE stored{};
  // After the two refusals the stored copies value is still the 5 taken first.
  ASSERT_EQ(GetItemValue(12, &dm, &pd, &type, &size, &stored), ITEM_OK);
  EXPECT_EQ(stored.s, 5);
  EXPECT_EQ(pxl::user::MessageBoxLog().size(), 2u) << "a range message for each refusal";
  // Cleanup runs in reverse order of setup: the verdict, the option lists, then the model files.
  FreeConstraintResult(result);
  EXPECT_TRUE(FreeAllOptionLists());
  CloseModelFiles(&model.named, &model.linked);
}

}  // namespace
