// A document sheet of the library's own objects, running as the spooler
// runs it, with a dialog of every control kind that a page opens as its
// sub-dialog (template 40000 of the fixture resources, dialog index 5).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "controls/controls.h"
#include "kernel/module.h"
#include "sheets/sheet_session.h"
#include "testing/state_dir.h"
#include "ui/pxlui.h"
#include "ui_fixture.h"
#include "user/test_driver.h"
#include "win/winspool.h"

namespace kindstest {

// The control ids below match the rows of kFixtureRows and kNestedRows.
inline constexpr int kFixtureDialog = 5;   // an index whose own table is empty
inline constexpr int kNestedDialog = 16;   // the nested page's index
inline constexpr int kFixtureTemplate = 40000, kNestedTemplate = 40001;
inline constexpr int kOrientationList = 401, kSettingsList = 402, kPortrait = 403, kLandscape = 404;
inline constexpr int kCopiesBar = 405, kDescription = 406, kCopiesEdit = 407, kCopiesSpin = 408;
inline constexpr int kCheck = 409, kAgain = 410, kMore = 411, kWeb = 412, kPictured = 413, kNestedCombo = 501;
inline constexpr int kOutputSize = 430, kPaperSource = 431, kTenthsEdit = 432, kShiftEdit = 433;

INT_PTR FixtureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR NestedFixtureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Each binding pairs an item number with a phase. kSettings binds two items, 7 and 16, and
// kJobType alone uses PHASE_SHOW.
inline constexpr BINDINGDEF kOrientation[] = {{7, PHASE_BOTH}};
inline constexpr BINDINGDEF kSettings[] = {{7, PHASE_BOTH}, {16, PHASE_BOTH}};
inline constexpr BINDINGDEF kCopies[] = {{12, PHASE_BOTH}};
inline constexpr BINDINGDEF kDuplex[] = {{16, PHASE_BOTH}};
inline constexpr BINDINGDEF kCollate[] = {{334, PHASE_BOTH}};
inline constexpr BINDINGDEF kJobType[] = {{413, PHASE_SHOW}};
inline constexpr BINDINGDEF kOutputSizes[] = {{261, PHASE_BOTH}};
inline constexpr BINDINGDEF kPaperSources[] = {{264, PHASE_BOTH}};
// The job types with a picture by value: off (0) and on.
inline const LISTPARAMS kPicturedLines{1, 0, 0, PICTURE_ICON};
// The settings list shows each line with both its name and its option.
inline const LISTPARAMS kSettingLines{0, LINE_NAME | LINE_OPTION, 60, 0};
inline constexpr int kOrientationButtons[] = {kPortrait, kLandscape};
// Both radio rows share this one description of the two buttons, portrait and landscape, and both
// bind item 7.
inline const RADIOPARAMS kRadio{2, kOrientationButtons};
inline const SCROLLPARAMS kBar{1, 0, 10};
inline const EDITPARAMS kCopiesText{EDIT_NUMBER | EDIT_LIVE, 0, 4};
// Copies in tenths, typed with one decimal place.
inline const EDITPARAMS kTenthsText{EDIT_NUMBER | EDIT_DECIMAL, 1, 5};
// The image shift's front length, in the unit shown.
inline constexpr BINDINGDEF kShiftFront[] = {{269, PHASE_BOTH}};
inline const EDITPARAMS kShiftText{EDIT_NUMBER | EDIT_DECIMAL, 1, 6};
inline const DESCPARAMS kFollowsList{kSettingsList};
// The sub-dialog reopens the fixture's own template through FixtureProc under index 5, so kAgain
// opens this same dialog again.
inline const SUBDIALOGDESC kAgainDialog{static_cast<WORD>(kFixtureTemplate), FixtureProc, kFixtureDialog, -1};
inline const BUTTONPARAMS kAgainButton{BUTTON_SUBDIALOG, &kAgainDialog, 1};
// One nested page, template 40001, run by NestedFixtureProc under index 16. kMoreButton passes it
// with a count of 1.
inline const NESTEDPAGEDESC kNestedPages[] = {{static_cast<WORD>(kNestedTemplate), NestedFixtureProc, kNestedDialog, -1, 0}};
inline const BUTTONPARAMS kMoreButton{BUTTON_NESTED, kNestedPages, 1, kNestedTemplate};
inline const BUTTONPARAMS kWebButton{BUTTON_SHELL, nullptr, 1839};

// Each row gives a control id, the count of bindings and their array, the control kind, and its
// parameters. Each count matches its array's length, and buttons have 0 with null. kDescription
// shares kSettings and names kSettingsList as the list it follows. Only kAgain and kWeb carry
// kKeepEnabled.
inline const CONTROLENTRY kFixtureRows[] = {
    {kOrientationList, 1, kOrientation, CTL_LIST, nullptr, &kDefaultListParams, 420, -1, nullptr},
    {kSettingsList, 2, kSettings, CTL_LIST, nullptr, &kSettingLines, -1, -1, nullptr},
    {kDescription, 2, kSettings, CTL_DESCRIPTION, nullptr, &kFollowsList, -1, -1, nullptr},
    {kPortrait, 1, kOrientation, CTL_RADIO, nullptr, &kRadio, -1, -1, nullptr},
    {kLandscape, 1, kOrientation, CTL_RADIO, nullptr, &kRadio, -1, -1, nullptr},
    {kCopiesBar, 1, kCopies, CTL_SCROLL, nullptr, &kBar, -1, -1, nullptr},
    {kCopiesEdit, 1, kCopies, CTL_EDIT, nullptr, &kCopiesText, 421, -1, nullptr},
    {kCopiesSpin, 1, kCopies, CTL_SPIN, nullptr, nullptr, -1, -1, nullptr},
    {kCheck, 1, kCollate, CTL_CHECK, nullptr, nullptr, -1, -1, nullptr},
    {422, 1, kCopies, CTL_LABEL, nullptr, nullptr, -1, -1, nullptr},
    {kAgain, 0, nullptr, CTL_BUTTON, nullptr, &kAgainButton, -1, -1, &kKeepEnabled},
    {kMore, 0, nullptr, CTL_BUTTON, nullptr, &kMoreButton, -1, -1, nullptr},
    {kWeb, 0, nullptr, CTL_BUTTON, nullptr, &kWebButton, -1, -1, &kKeepEnabled},
    {kPictured, 1, kJobType, CTL_LIST, nullptr, &kPicturedLines, -1, -1, nullptr},
    {kOutputSize, 1, kOutputSizes, CTL_COMBO, nullptr, &kDefaultListParams, -1, -1, nullptr},
    {kPaperSource, 1, kPaperSources, CTL_COMBO, nullptr, &kDefaultListParams, -1, -1, nullptr},
    {kTenthsEdit, 1, kCopies, CTL_EDIT, nullptr, &kTenthsText, -1, -1, nullptr},
    {kShiftEdit, 1, kShiftFront, CTL_EDIT, nullptr, &kShiftText, -1, -1, nullptr},
};
// The help table pairs control ids with help ids and ends with a 0, 0 pair.
inline constexpr DWORD kFixtureHelp[] = {kOrientationList, 4001, kCopiesEdit, 4002, 0, 0};
// The row count is derived from the array size, so adding a row needs no other change.
inline const DIALOGDESC kFixture{kFixtureRows, static_cast<int>(sizeof kFixtureRows / sizeof kFixtureRows[0]), 4000,
                                 kFixtureHelp};
inline const CONTROLENTRY kNestedRows[] = {
    {kNestedCombo, 1, kDuplex, CTL_COMBO, nullptr, &kDefaultListParams, -1, -1, nullptr},
};
inline const DIALOGDESC kNested{kNestedRows, 1, 4100};

// On WM_INITDIALOG the lParam is the sheet context. The table is bound under index 5 before
// CommonDlgProc handles the message, so the table is in place when the common handling runs.
inline INT_PTR FixtureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) BindDialogTable(reinterpret_cast<SHEETCONTEXT*>(lParam), kFixtureDialog, &kFixture);
  return CommonDlgProc(window, message, wParam, lParam, kFixtureDialog);
}

// For a property-sheet page the lParam is the PROPSHEETPAGEW, and the context travels in that
// page's own lParam.
inline INT_PTR NestedFixtureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    BindDialogTable(reinterpret_cast<SHEETCONTEXT*>(page->lParam), kNestedDialog, &kNested);
  }
  return NestedPageProc(window, message, wParam, lParam, kNestedDialog);
}

inline HWND CurrentPage(HWND frame) {
  // Asks the sheet frame for the window of the page now shown.
  return reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
}
inline SHEETCONTEXT* ContextOf(HWND window) {
  // The context pointer is read from the dialog's DWLP_USER slot.
  return reinterpret_cast<SHEETCONTEXT*>(GetWindowLongPtrW(window, DWLP_USER));
}
inline LONG Number(HWND window, ITEMID item) {
  SHEETCONTEXT* c = ContextOf(window);
  // Reads the item's number from the context's pdm and ppd.
  return ReadNumber(item, c->pdm, c->ppd);
}

// The library's objects attached to the fixture resources for each test, a
// printer on the sample model, and sheets run on it.
class KindsTest : public ::testing::Test {
 protected:
  // Loads the fixture resources and attaches the library's objects to them. It then clears the
  // boxes and help requests left by earlier tests.
  void SetUp() override {
    resources_ = LoadLibraryW(uitest::Wide(UI_FIXTURE_RESOURCES).c_str());
    ASSERT_NE(resources_, nullptr);
    ASSERT_TRUE(DllInitialize(resources_, DLL_PROCESS_ATTACH, nullptr));
    pxl::user::ClearMessageBoxes();
    pxl::user::ClearHelpRequests();
    // Every box the sheet shows says something.
    pxl::user::SetMessageBoxHandler([this](const pxl::user::MessageBoxCall& box) {
      EXPECT_FALSE(box.text.empty()) << "an empty box";
      boxes_.push_back(box);
      return pxl::user::DefaultMessageBoxAnswer(box.type);
    });
  }
  void TearDown() override {
    // Detaching and freeing mirror SetUp in reverse, after the printers opened through AddPrinter
    // are closed.
    for (HANDLE h : opened_) ClosePrinter(h);
    pxl::user::ClearMessageBoxes();
    pxl::user::ClearDialogScripts();
    DllInitialize(resources_, DLL_PROCESS_DETACH, nullptr);
    FreeLibrary(resources_);
  }
  HANDLE AddPrinter(const char16_t* name, const std::string& model) {
    // The driver is named after the printer plus " Driver". The handle is recorded in opened_ so
    // TearDown closes it.
    const std::u16string driver = std::u16string(name) + u" Driver";
    uitest::AddDriverAndPrinter(name, driver.c_str(), model, uitest::Wide(PXLUI_LIBRARY));
    return uitest::OpenPrinterFor(name, PRINTER_ALL_ACCESS, &opened_);
  }
  // Runs the document sheet of the library's own objects; `script` acts on
  // its first page.
  LONG RunSheet(HANDLE printer, const char16_t* name, std::vector<BYTE>* out, DWORD extra,
                std::function<void(HWND frame, HWND page)> script) {
    // The sheet runs through DrvDocumentProperties, with the DEVMODE written to out.
    return uitest::RunDocumentSheet(DrvDocumentProperties, printer, name, out, extra, std::move(script));
  }
  // Opens the fixture dialog from a page as its button would; `script` acts
  // on it. The dialog's answer.
  static INT_PTR OpenFixture(HWND page, std::function<void(HWND dialog)> script) {
    // The script is registered for template 40000 before the dialog opens, so it acts once the
    // dialog is up.
    pxl::user::ScriptDialog(kFixtureTemplate, std::move(script));
    PAGECALL call;
    EXPECT_TRUE(InitPageCall(&call, page, 0));
    // Same parameters as kAgainButton.
    static const BUTTONPARAMS open{BUTTON_SUBDIALOG, &kAgainDialog, 1};
    return OpenDialogFor(&call, &open);
  }
  static std::vector<std::u16string> Lines(HWND dialog, int id) { return pxl::user::ItemTexts(GetDlgItem(dialog, id)); }
  // LB_GETCURSEL gives LB_ERR (-1) when no line is selected.
  static LRESULT Selected(HWND dialog, int id) { return SendDlgItemMessageW(dialog, id, LB_GETCURSEL, 0, 0); }

  pxltest::ScopedStateDir state_;
  HMODULE resources_ = nullptr;
  std::vector<HANDLE> opened_;
  std::vector<pxl::user::MessageBoxCall> boxes_;
};

}  // namespace kindstest
