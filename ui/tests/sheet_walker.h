// Walks what a person can reach in the running sheets: every page, in the
// states its rules give it, and every dialog and nested sheet its buttons
// open, each handed to a check as it is shown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commctrl/commctrl.h"
#include "commctrl/prsht.h"
#include "controls/controls.h"
#include "kinds_fixture.h"
#include "sheets/sheet_session.h"
#include "ui/pxlui.h"
#include "ui_fixture.h"
#include "user/test_driver.h"
#include "win/winspool.h"

namespace sheetwalk {

using kindstest::CurrentPage;

inline constexpr int kLayoutTemplate = 408;

// The dialog index of each template with a control table.
inline const std::map<int, int> kDialogOfTemplate = {
    {101, 0},   {505, 1},    {12010, 2},  {33, 3},     {502, 4},    {501, 6},   {503, 7},
    {515, 8},   {520, 9},    {521, 10},   {522, 11},   {510, 12},   {511, 13},  {509, 14},
    {506, 15},  {504, 16},   {508, 17},   {408, 18},   {1802, 19},  {12360, 20}, {12380, 21},
    {12400, 22}, {12420, 23}, {519, 24},  {12709, 25},
};

inline const DIALOGDESC* TableOf(int templateId) {
  const auto found = kDialogOfTemplate.find(templateId);
  return found == kDialogOfTemplate.end() ? nullptr : DialogTable(found->second);
}

// Writes a setting as the page's rules would and refreshes the sheet.
inline void Set(HWND page, int dialog, ITEMID item, LONG value) {
  PAGECALL call;
  ASSERT_TRUE(InitPageCall(&call, page, dialog));
  ASSERT_TRUE(WriteNumber(item, call.pdm, call.ppd, value)) << "item " << item;
  NotifySettingsChanged(nullptr, nullptr, &call);
}

// A state of a page or dialog: what is done to reach it, and its name.
struct State {
  const char* name;
  std::function<void(HWND window)> reach;
};

// Walks what a person can reach in a sheet: every page, in the states its
// rules give it, and every dialog and nested sheet its buttons open, each
// checked as it is shown.
class Walker {
 public:
  // What is done to each page and dialog in each of its states: the window,
  // its template, where it was met, and the sheet's frame when it is a page.
  using Visit = std::function<void(HWND window, int templateId, const std::string& where, HWND frame)>;

  Walker(std::string model, Visit visit) : model_(std::move(model)), visit_(std::move(visit)) {}

  // Whatever a sheet's pages open from now on is walked too: nested sheets
  // and dialogs are taken by the walker, each putting it back for the next.
  void Start() {
    TakeDialogs();
    TakeNestedSheets();
  }

  // The pages of a sheet; its pages' buttons open what they open.
  void WalkSheet(HWND frame, const std::string& sheet) {
    for (int n = 0; n < pxl::commctrl::PageCount(frame); ++n) {
      ASSERT_TRUE(pxl::commctrl::SelectPage(frame, n)) << sheet << " page " << n;
      HWND page = CurrentPage(frame);
      Walk(page, pxl::user::DialogTemplateId(page), model_ + ", " + sheet + " page " + std::to_string(n), frame);
    }
  }

  // The templates met.
  const std::set<int>& met() const { return met_; }

 private:
  void TakeDialogs() {
    pxl::user::ScriptDialog(0, [this](HWND dialog) {
      TakeDialogs();
      const int id = pxl::user::DialogTemplateId(dialog);
      Walk(dialog, id, model_ + ", dialog " + std::to_string(id), nullptr);
      // Returning leaves the dialog to its Cancel.
    });
  }
  void TakeNestedSheets() {
    pxl::commctrl::ScriptPropertySheet([this](HWND frame) {
      TakeNestedSheets();
      WalkSheet(frame, "nested sheet");
      pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
    });
  }

  // Checks a page or dialog in each of its states and opens what its
  // buttons open, each button once.
  void Walk(HWND window, int templateId, const std::string& where, HWND frame) {
    met_.insert(templateId);
    std::set<int> opened;
    visit_(window, templateId, where, frame);
    OpenEach(window, templateId, &opened);
    for (const State& s : StatesOf(templateId, frame)) {
      s.reach(window);
      visit_(window, templateId, where + ", " + s.name, frame);
      OpenEach(window, templateId, &opened);
    }
  }

  // Clicks each button of the table that opens a dialog or a sheet (the job
  // types' buttons among them) while it can be clicked.
  static void OpenEach(HWND window, int templateId, std::set<int>* opened) {
    const DIALOGDESC* table = TableOf(templateId);
    for (int i = 0; table != nullptr && i < table->count; ++i) {
      const CONTROLENTRY& e = table->table[i];
      if (e.kind != CTL_BUTTON || opened->count(e.id) != 0) continue;
      const auto* params = static_cast<const BUTTONPARAMS*>(e.params);
      const bool opens = params != nullptr &&
                         (((params->action == BUTTON_SUBDIALOG || params->action == BUTTON_NESTED) && params->count > 0) ||
                          (e.id >= 12002 && e.id <= 12004));
      HWND button = GetDlgItem(window, e.id);
      if (!opens || !IsWindowVisible(button) || !IsWindowEnabled(button)) continue;
      opened->insert(e.id);
      EXPECT_TRUE(pxl::user::Click(button)) << "button " << e.id << ": " << pxl::user::LastRefusal();
    }
  }

  // The states the rules of a page or dialog give it beyond its first.
  std::vector<State> StatesOf(int templateId, HWND frame) {
    auto set = [](int dialog, ITEMID item, LONG value) {
      return [=](HWND page) { Set(page, dialog, item, value); };
    };
    auto click = [](int id) { return [=](HWND window) { pxl::user::Click(window, id); }; };
    switch (templateId) {
      case 101:  // the job types' buttons; the debug button, once it is found
        return {{"job type 2", set(0, 413, 2)},
                {"job type 3", set(0, 413, 3)},
                {"job type 4", set(0, 413, 4)},
                {"normal print", set(0, 413, 0)},
                {"with the debug button", [](HWND page) { ShowWindow(GetDlgItem(page, 1653), SW_SHOW); }}};
      case 12010:
        return {{"with a separator sheet", set(2, 414, 1)}, {"without", set(2, 414, 0)}};
      case 503:
        return {{"options read from the printer", set(7, 1093, 1)}, {"options set here", set(7, 1093, 0)}};
      case 501:
        return {{"each setting with each of its choices", [this, frame](HWND page) { EveryDeviceChoice(page, frame); }}};
      case kLayoutTemplate:
        return {{"columns and rows", click(5002)},
                {"repeat", click(5003)},
                {"poster", click(5004)},
                {"booklet", click(5005)}};
      case 12360:
        return {{"a job of its own name", [](HWND d) { pxl::user::Choose(d, 12364, 1); }}};
      case 12380:
        return {{"a job of its own name", [](HWND d) { pxl::user::Choose(d, 12384, 1); }}};
      case 12400:
        return {{"a job of its own name", [](HWND d) { pxl::user::Choose(d, 12408, 1); }}};
      case 506:
        return {{"colours adjusted together", click(1317)}, {"colours adjusted apart", click(1311)}};
      case 520:
        return {{"a set of the user's own shown", [](HWND page) { SaveOwnSet(page); }}};
      default:
        return {};
    }
  }

  // The device page: each setting of the list, each of its choices in turn
  // (the entries that belong to a choice show with it), then its first
  // choice again.
  void EveryDeviceChoice(HWND page, HWND frame) {
    const int lines = static_cast<int>(pxl::user::ItemTexts(GetDlgItem(page, 1032)).size());
    for (int line = 0; line < lines; ++line) {
      if (!pxl::user::Choose(page, 1032, line)) continue;
      const auto first = static_cast<int>(SendDlgItemMessageW(page, 1061, CB_GETCURSEL, 0, 0));
      const int choices = static_cast<int>(pxl::user::ItemTexts(GetDlgItem(page, 1061)).size());
      for (int choice = 0; choice < choices; ++choice) {
        if (!pxl::user::Choose(page, 1061, choice)) continue;
        visit_(page, 501, model_ + ", device page, line " + std::to_string(line) + ", choice " + std::to_string(choice),
               frame);
      }
      if (first >= 0) pxl::user::Choose(page, 1061, first);
    }
  }

  // The saved settings page: a set saved under a name of the user's, then
  // shown (only such a set can be edited).
  static void SaveOwnSet(HWND page) {
    pxl::user::ScriptDialog(521, [](HWND dialog) {
      EXPECT_TRUE(pxl::user::Type(dialog, 1410, u"Walked")) << pxl::user::LastRefusal();
      EXPECT_TRUE(pxl::user::Click(dialog, 1092)) << pxl::user::LastRefusal();
    });
    EXPECT_TRUE(pxl::user::Click(page, 1401)) << pxl::user::LastRefusal();
    const int lines = static_cast<int>(pxl::user::ItemTexts(GetDlgItem(page, 1400)).size());
    EXPECT_TRUE(pxl::user::Choose(page, 1400, lines - 1)) << pxl::user::LastRefusal();
  }

  std::string model_;
  Visit visit_;
  std::set<int> met_;
};

// Walks the printer's document sheet, then does `more` on its first page
// before it is cancelled, and walks its printer sheet.
inline void WalkBothSheets(Walker& walker, HANDLE printer, const char16_t* name,
                           const std::function<void(HWND frame, HWND page)>& more = nullptr) {
  std::vector<BYTE> out;
  uitest::RunDocumentSheet(DrvDocumentProperties, printer, name, &out, 0, [&](HWND frame, HWND page) {
    walker.Start();
    walker.WalkSheet(frame, "document sheet");
    if (more) more(frame, page);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  pxl::user::ClearDialogScripts();
  pxl::commctrl::ClearPropertySheetScripts();
  pxl::commctrl::ScriptPropertySheet([&](HWND frame) {
    walker.Start();
    walker.WalkSheet(frame, "printer sheet");
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  PrinterProperties(nullptr, printer);
  pxl::user::ClearDialogScripts();
  pxl::commctrl::ClearPropertySheetScripts();
}

}  // namespace sheetwalk
