// Dialogs from templates, modal loops, keyboard handling of the dialog
// manager, and the user's actions on each built-in control kind.
#include <gtest/gtest.h>

#include "user_fixture.h"

using namespace pxl::user;

namespace {

// Points at the running DialogTest's seen_ vector, or is null between tests; RecordingProc records
// WM_COMMAND notifications only while it is set, so ModalTest, which never sets it, records
// nothing.
std::vector<Notification>* g_dialogSeen = nullptr;
// The lParam of the last WM_INITDIALOG, which is the creation parameter passed to
// CreateDialogParamW or DialogBoxParamW (77 in DialogTest).
LPARAM g_init_param = 0;
// The value RecordingProc returns for WM_VKEYTOITEM; -1 is the resting value, and a test that
// changes it must put it back.
LRESULT g_vkey_answer = -1;

// Records each WM_COMMAND as (control id, notification code) in arrival order and ends the dialog
// only on a BN_CLICKED from IDOK or IDCANCEL, so the modal loop returns that id. Returning TRUE
// from WM_INITDIALOG lets the dialog manager give the focus to the first tab stop; FALSE for other
// messages leaves them to the dialog manager.
INT_PTR RecordingProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      g_init_param = lParam;
      return TRUE;
    case WM_COMMAND:
      if (g_dialogSeen) g_dialogSeen->push_back({LOWORD(wParam), HIWORD(wParam)});
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        // Other notifications from OK or Cancel, such as focus changes, are recorded but do not
        // end the dialog.
        if (HIWORD(wParam) == BN_CLICKED) EndDialog(dialog, LOWORD(wParam));
      }
      return TRUE;
    case WM_VKEYTOITEM:
      return g_vkey_answer;
    default:
      return FALSE;
  }
}

// Each test gets a fresh modeless dialog from template 100, shown and active, with the
// notifications from its creation discarded.
class DialogTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    // Set before the dialog exists so that any WM_COMMAND sent during creation has a vector to
    // land in; the clear below then drops those.
    g_dialogSeen = &seen_;
    dialog_ = CreateDialogParamW(resources_, MAKEINTRESOURCEW(100), nullptr, RecordingProc, 77);
    ASSERT_NE(dialog_, nullptr);
    ShowWindow(dialog_, SW_SHOW);
    SetActiveWindow(dialog_);
    seen_.clear();
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    // Reset so RecordingProc, which later tests reuse, never writes into the vector of a fixture
    // that is gone.
    g_dialogSeen = nullptr;
    UserTest::TearDown();
  }
  HWND Item(int id) { return GetDlgItem(dialog_, id); }
  // Keeps the arrival order of one control's notifications, so a test can check their order, not
  // just their count.
  std::vector<Notification> Seen(int id) {
    std::vector<Notification> out;
    for (const auto& n : seen_) {
      if (n.id == id) out.push_back(n);
    }
    return out;
  }
  HWND dialog_ = nullptr;
  std::vector<Notification> seen_;
};

TEST_F(DialogTest, TemplateMakesEveryControlWithItsClassStyleAndText) {
  // 77 is the parameter SetUp passed, delivered through WM_INITDIALOG.
  EXPECT_EQ(g_init_param, 77);
  EXPECT_EQ(WindowText(dialog_), u"Everything");
  struct Row {
    int id;
    std::u16string cls;
    std::u16string text;
  };
  // Each row is a control id with the class and text the template gives it; an empty string means
  // the template gives the control no text.
  for (const Row& r : {Row{1, u"Button", u"OK"}, Row{101, u"Edit", u""}, Row{107, u"ListBox", u""},
                       Row{108, u"ComboBox", u""}, Row{109, u"ScrollBar", u""}, Row{110, u"Static", u"Label"}}) {
    HWND item = Item(r.id);
    ASSERT_NE(item, nullptr) << r.id;
    EXPECT_EQ(ClassName(item), r.cls) << r.id;
    EXPECT_EQ(WindowText(item), r.text) << r.id;
    EXPECT_EQ(GetParent(item), dialog_);
  }
  // The first tab stop has the focus after WM_INITDIALOG answered TRUE.
  EXPECT_EQ(GetFocus(), Item(1));
  // 113 is the hidden control and 112 the disabled one; the refusal test below clicks these same
  // ids.
  EXPECT_FALSE(IsWindowVisible(Item(113)));
  EXPECT_FALSE(IsWindowEnabled(Item(112)));
  // The icon control shows the icon its text names.
  Picture icon;
  // STM_GETIMAGE with IMAGE_ICON returns the icon handle; PictureOf decodes it so its width can be
  // checked.
  ASSERT_TRUE(PictureOf(reinterpret_cast<void*>(SendMessageW(Item(111), STM_GETIMAGE, IMAGE_ICON, 0)), &icon));
  EXPECT_EQ(icon.width, 32);
}

TEST_F(DialogTest, ProgrammaticEditChangeNotifiesUpdateThenChange) {
  SetDlgItemTextW(dialog_, 101, u"abc");
  // A text change made by the program still notifies, with EN_UPDATE before EN_CHANGE.
  EXPECT_EQ(Seen(101), (std::vector<Notification>{{101, EN_UPDATE}, {101, EN_CHANGE}}));
  EXPECT_EQ(WindowText(Item(101)), u"abc");
}

TEST_F(DialogTest, TypingNotifiesPerCharacterWithinTheLimit) {
  SendMessageW(Item(101), EM_LIMITTEXT, 3, 0);
  seen_.clear();
  ASSERT_TRUE(Type(dialog_, 101, u"abcd"));
  EXPECT_EQ(WindowText(Item(101)), u"abc");
  const auto n = Seen(101);
  // With a limit of 3, "abcd" gives EN_SETFOCUS, two notifications for each of a, b and c, and for
  // d only EN_MAXTEXT: 1 + 3×2 + 1 = 8.
  ASSERT_EQ(n.size(), 8u);  // set focus, 3 x (update, change), max text
  EXPECT_EQ(n.front(), (Notification{101, EN_SETFOCUS}));
  EXPECT_EQ(n[1], (Notification{101, EN_UPDATE}));
  EXPECT_EQ(n[2], (Notification{101, EN_CHANGE}));
  EXPECT_EQ(n.back(), (Notification{101, EN_MAXTEXT}));
  // Typing over a selection replaces it.
  ASSERT_TRUE(Retype(dialog_, 101, u"xy"));
  EXPECT_EQ(WindowText(Item(101)), u"xy");
  // A numbers-only edit refuses letters.
  ASSERT_TRUE(Type(dialog_, 102, u"1a2"));
  EXPECT_EQ(WindowText(Item(102)), u"12");
  BOOL ok = FALSE;
  // FALSE asks for an unsigned value; ok reports that the whole text parsed.
  EXPECT_EQ(GetDlgItemInt(dialog_, 102, &ok, FALSE), 12u);
  EXPECT_TRUE(ok);
  // Focus leaving the edit.
  EXPECT_EQ(Seen(101).back(), (Notification{101, EN_KILLFOCUS}));
}

TEST_F(DialogTest, ButtonsCheckAndRadioGroupsAsAutoButtonsDo) {
  ASSERT_TRUE(Click(dialog_, 103));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 103), BST_CHECKED);
  ASSERT_TRUE(Click(dialog_, 103));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 103), BST_UNCHECKED);
  // Each user click notifies once, whether it checks or unchecks the box.
  EXPECT_EQ(Seen(103), (std::vector<Notification>{{103, BN_CLICKED}, {103, BN_CLICKED}}));

  // 104 and 105 share a radio group and 106 starts its own: clicking 105 unchecks 104 but leaves
  // 106 checked.
  ASSERT_TRUE(Click(dialog_, 106));
  ASSERT_TRUE(Click(dialog_, 104));
  ASSERT_TRUE(Click(dialog_, 105));
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 104), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 105), BST_CHECKED);
  // The third radio button is in a group of its own.
  EXPECT_EQ(IsDlgButtonChecked(dialog_, 106), BST_CHECKED);
  // Setting a check from the program sends nothing.
  seen_.clear();
  CheckDlgButton(dialog_, 103, BST_CHECKED);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(DialogTest, UserCannotReachDisabledOrHiddenControls) {
  // LastRefusal names why the user action was refused, so the test can tell a disabled control
  // from a hidden one.
  EXPECT_FALSE(Click(dialog_, 112));
  EXPECT_NE(LastRefusal().find("disabled"), std::string::npos);
  EXPECT_FALSE(Click(dialog_, 113));
  EXPECT_NE(LastRefusal().find("hidden"), std::string::npos);
  // There is no control 999, so the click fails.
  EXPECT_FALSE(Click(dialog_, 999));
  // Disabling the dialog blocks its enabled controls too.
  EnableWindow(dialog_, FALSE);
  EXPECT_FALSE(Click(dialog_, 103));
  EnableWindow(dialog_, TRUE);
  // None of the refused clicks reached the dialog procedure.
  EXPECT_TRUE(seen_.empty());
}

TEST_F(DialogTest, ListBoxNotifiesUserSelectionOnly) {
  for (const char16_t* t : {u"alpha", u"beta", u"gamma"}) SendDlgItemMessageW(dialog_, 107, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 107, LB_SETCURSEL, 1, 0), 1);
  // An index past the end fails with LB_ERR and also leaves no item selected, as the next check
  // shows.
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 107, LB_SETCURSEL, 7, 0), LB_ERR);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 107, LB_GETCURSEL, 0, 0), LB_ERR);
  // Selections made by the program do not notify.
  EXPECT_TRUE(Seen(107).empty());
  ASSERT_TRUE(Choose(dialog_, 107, 2));
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 107, LB_GETCURSEL, 0, 0), 2);
  auto n = Seen(107);
  EXPECT_EQ(n.back(), (Notification{107, LBN_SELCHANGE}));
  // Keys move the selection and notify.
  seen_.clear();
  // Choose left the focus on the list box, so the key goes there and moves the selection from 2 to
  // 1.
  ASSERT_TRUE(PressKey(VK_UP));
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 107, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Seen(107), (std::vector<Notification>{{107, LBN_SELCHANGE}}));
  // Deleting the selected item clears the selection.
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 107, LB_DELETESTRING, 1, 0), 2);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 107, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_EQ(ItemTexts(Item(107)), (std::vector<std::u16string>{u"alpha", u"gamma"}));
}

TEST_F(DialogTest, ListBoxAsksItsParentAboutKeysWhenItWantsKeyboardInput) {
  for (const char16_t* t : {u"a", u"b", u"c", u"d"}) SendDlgItemMessageW(dialog_, 114, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SendDlgItemMessageW(dialog_, 114, LB_SETCURSEL, 0, 0);
  SetFocus(Item(114));
  struct Case {
    LRESULT answer;
    int expected;
  };
  // Starting at item 0, each VK_UP asks the dialog through WM_VKEYTOITEM. -2 leaves the selection
  // at 0; 3 moves it to item 3; -1 lets the list box act on its own, moving up from 3 to 2.
  for (const Case c : {Case{-2, 0}, Case{3, 3}, Case{-1, 2}}) {
    g_vkey_answer = c.answer;
    ASSERT_TRUE(PressKey(VK_UP));
    EXPECT_EQ(SendDlgItemMessageW(dialog_, 114, LB_GETCURSEL, 0, 0), c.expected) << c.answer;
  }
  // Restored so later tests see the resting answer.
  g_vkey_answer = -1;
}

TEST_F(DialogTest, ComboBoxChoiceNotifiesAsADropDownDoes) {
  for (const char16_t* t : {u"A4", u"Letter"}) SendDlgItemMessageW(dialog_, 108, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  // Selecting from the program shows the item's text in the combo box and sends nothing.
  SendDlgItemMessageW(dialog_, 108, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(WindowText(Item(108)), u"A4");
  EXPECT_TRUE(Seen(108).empty());
  ASSERT_TRUE(Choose(dialog_, 108, 1));
  // One user choice runs through the whole drop-down sequence in this order: focus, drop down,
  // change, confirm, close.
  EXPECT_EQ(Seen(108), (std::vector<Notification>{{108, CBN_SETFOCUS},
                                                  {108, CBN_DROPDOWN},
                                                  {108, CBN_SELCHANGE},
                                                  {108, CBN_SELENDOK},
                                                  {108, CBN_CLOSEUP}}));
  EXPECT_EQ(SendDlgItemMessageW(dialog_, 108, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(WindowText(Item(108)), u"Letter");
  // With two items, index 2 does not exist, so the choice is refused.
  EXPECT_FALSE(Choose(dialog_, 108, 2));
}

TEST_F(DialogTest, ScrollBarKeepsItsPositionInRangeAndTellsItsParent) {
  HWND bar = Item(109);
  // In order, the fields are size, mask, min 0, max 100, page 11 and position 500; the position is
  // out of range.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 11, 500, 0};
  // The largest reachable position is max − page + 1 = 100 − 11 + 1 = 90, so 500 is clamped to 90
  // and returned.
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, TRUE), 90);  // max - page + 1
  // A negative position is clamped up to the minimum, 0.
  SetScrollPos(bar, SB_CTL, -5, TRUE);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
  StartMessageLog();
  ASSERT_TRUE(Scroll(dialog_, 109, SB_LINEDOWN));
  auto log = StopMessageLog();
  std::vector<WORD> codes;
  for (const auto& m : log) {
    // Only the bar's reports to its parent are kept: a line step, then the end of scrolling.
    if (m.hwnd == dialog_ && m.msg == WM_HSCROLL) codes.push_back(LOWORD(m.wParam));
  }
  EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(DialogTest, TabMovesFocusAndEnterPressesTheDefaultButton) {
  SetFocus(Item(101));
  // The tab order runs from 101 to 102, and Shift+Tab walks it back.
  ASSERT_TRUE(PressKey(VK_TAB));
  EXPECT_EQ(GetFocus(), Item(102));
  ASSERT_TRUE(PressKey(VK_TAB, /*shift=*/true));
  EXPECT_EQ(GetFocus(), Item(101));
  seen_.clear();
  // Enter presses the default button (IDOK) and Escape presses IDCANCEL, whichever control has the
  // focus.
  ASSERT_TRUE(PressKey(VK_RETURN));
  EXPECT_EQ(Seen(IDOK), (std::vector<Notification>{{IDOK, BN_CLICKED}}));
  ASSERT_TRUE(PressKey(VK_ESCAPE));
  EXPECT_EQ(Seen(IDCANCEL), (std::vector<Notification>{{IDCANCEL, BN_CLICKED}}));
}

// Keys as a keyboard makes them: a field reached by Tab has its text
// selected, so what is typed replaces it; the keys' characters are typed,
// Ctrl+V pastes, Backspace deletes.
TEST_F(DialogTest, KeystrokesTypeIntoTheFieldTabReaches) {
  SetDlgItemTextW(dialog_, 101, u"old words");
  SetDlgItemTextW(dialog_, 102, u"42");
  // Control 2 comes just before 101 in the tab order, so one Tab lands on the edit with "old
  // words" selected.
  SetFocus(Item(2));
  ASSERT_TRUE(Keystroke(VK_TAB, 0));
  ASSERT_EQ(GetFocus(), Item(101));
  // The Shift modifier gives an uppercase N; 'O' without it types a lowercase o.
  ASSERT_TRUE(Keystroke('N', kShiftKey));
  ASSERT_TRUE(Keystroke('O', 0));
  EXPECT_EQ(WindowText(Item(101)), u"No");
  ASSERT_TRUE(Keystroke(VK_BACK, 0));
  EXPECT_EQ(WindowText(Item(101)), u"N");
  ASSERT_TRUE(Keystroke(VK_TAB, 0));
  ASSERT_EQ(GetFocus(), Item(102));
  // Tab into 102 selected "42", so the paste replaces it instead of inserting.
  SetClipboardText(u"7");
  ASSERT_TRUE(Keystroke('V', kControlKey));
  EXPECT_EQ(WindowText(Item(102)), u"7");
  // Shift+Tab back: the first field's text is selected again.
  ASSERT_TRUE(Keystroke(VK_TAB, kShiftKey));
  ASSERT_TRUE(Keystroke('1', 0));
  EXPECT_EQ(WindowText(Item(101)), u"1");
}

// Uses no dialog fixture, so g_dialogSeen stays null here and nothing is recorded.
class ModalTest : public UserTest {};

TEST_F(ModalTest, ScriptAnswersTheDialogAndTheOwnerIsDisabledMeanwhile) {
  HWND owner = CreateDialogParamW(resources_, MAKEINTRESOURCEW(200), nullptr, RecordingProc, 0);
  ASSERT_NE(owner, nullptr);
  bool owner_enabled_inside = true;
  // The script runs with the modal dialog once template 100 is up, inside the modal loop, while
  // the owner is disabled.
  ScriptDialog(100, [&](HWND dialog) {
    owner_enabled_inside = IsWindowEnabled(owner);
    Type(dialog, 101, u"hello");
    Click(dialog, IDOK);
  });
  // Clicking OK makes RecordingProc call EndDialog with IDOK, which becomes the return value; the
  // owner is enabled again afterwards.
  EXPECT_EQ(DialogBoxParamW(resources_, MAKEINTRESOURCEW(100), owner, RecordingProc, 5), IDOK);
  EXPECT_FALSE(owner_enabled_inside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

TEST_F(ModalTest, UnansweredDialogIsCancelled) {
  // With no script and no user, the modal dialog ends as cancelled.
  EXPECT_EQ(DialogBoxParamW(resources_, MAKEINTRESOURCEW(200), nullptr, RecordingProc, 0), IDCANCEL);
  // A missing template and an invalid owner fail as on Windows.
  EXPECT_EQ(DialogBoxParamW(resources_, MAKEINTRESOURCEW(4321), nullptr, RecordingProc, 0), -1);
  EXPECT_EQ(DialogBoxParamW(resources_, MAKEINTRESOURCEW(200), reinterpret_cast<HWND>(0x1234), RecordingProc, 0), 0);
}

TEST_F(ModalTest, QuitDuringAModalLoopIsLeftForTheMainLoop) {
  // The quit arrives inside the modal loop; the loop ends and leaves WM_QUIT queued, so the next
  // GetMessageW returns FALSE with exit code 7.
  ScriptDialog(200, [](HWND) { PostQuitMessage(7); });
  DialogBoxParamW(resources_, MAKEINTRESOURCEW(200), nullptr, RecordingProc, 0);
  MSG m{};
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
}

TEST_F(ModalTest, NestedDialogsEachReturnTheirOwnResult) {
  INT_PTR inner = 0;
  ScriptDialog(100, [&](HWND outer) {
    // The inner script is registered inside the outer one, just before the inner dialog starts, so
    // it applies to the inner dialog only.
    ScriptDialog(200, [](HWND d) { Click(d, IDCANCEL); });
    inner = DialogBoxParamW(resources_, MAKEINTRESOURCEW(200), outer, RecordingProc, 0);
    Click(outer, IDOK);
  });
  EXPECT_EQ(DialogBoxParamW(resources_, MAKEINTRESOURCEW(100), nullptr, RecordingProc, 0), IDOK);
  EXPECT_EQ(inner, IDCANCEL);
}

}  // namespace
