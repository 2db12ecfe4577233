// Property sheets as their pages see them: initialisation on first visit,
// the PSN_ notifications in order, refusals that keep the user on a page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commctrl/prsht.h"
#include "kernel/module.h"
#include "user/test_driver.h"

namespace {

// Ordered record of what a page saw; the defaulted == lets whole vectors be compared, and
// operator<< prints a mismatch as "1:init".
struct Event {
  int page;
  std::string what;
  bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Event& e) { return os << e.page << ":" << e.what; }

// Shared by PageProc and the tests, and reset in SetUp so each test starts with no events, no
// refusal and applies accepted.
std::vector<Event> g_events;
bool g_refuse_leave = false;
LRESULT g_apply_answer = PSNRET_NOERROR;

INT_PTR PageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
  // Read before the switch; at WM_INITDIALOG it is not yet stored, so that case takes the number
  // from the page record itself.
  const int id = static_cast<int>(GetWindowLongPtrW(page, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      const auto* psp = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
      // Each page's lParam is its number, 1 or 2 from SetUp, kept in DWLP_USER for later
      // notifications.
      SetWindowLongPtrW(page, DWLP_USER, psp->lParam);
      g_events.push_back({static_cast<int>(psp->lParam), "init"});
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMHDR*>(lParam);
      LRESULT answer = 0;
      switch (n->code) {
        case PSN_SETACTIVE: g_events.push_back({id, "active"}); break;
        // A TRUE answer to PSN_KILLACTIVE keeps the sheet on this page, for both page changes and
        // OK.
        case PSN_KILLACTIVE: g_events.push_back({id, "leave"}); answer = g_refuse_leave; break;
        case PSN_APPLY: g_events.push_back({id, "apply"}); answer = g_apply_answer; break;
        case PSN_RESET: g_events.push_back({id, "reset"}); break;
        case PSN_HELP: g_events.push_back({id, "help"}); break;
        default: return FALSE;
      }
      // A dialog procedure answers a notification through DWLP_MSGRESULT and returns TRUE to say
      // it handled it; unlisted codes return FALSE and are not recorded.
      SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
      return TRUE;
    }
    case WM_COMMAND:
      // Any command from a control marks this page changed with its frame, which ChangedPages then
      // reports.
      SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
      return TRUE;
    default: return FALSE;
  }
}

class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = USER_TEST_RESOURCES;
    resources_ = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(resources_, nullptr);
    g_events.clear();
    g_refuse_leave = false;
    g_apply_answer = PSNRET_NOERROR;
    for (int i = 0; i < 2; ++i) {
      pages_[i] = PROPSHEETPAGEW{sizeof(PROPSHEETPAGEW), PSP_DEFAULT, resources_,
                                 MAKEINTRESOURCEW(static_cast<WORD>(i == 0 ? 300 : 310)), nullptr, nullptr, PageProc,
                                 i + 1, nullptr, nullptr};
    }
    // PSH_PROPSHEETPAGE makes the sheet build its pages from the pages_ records; PSH_NOAPPLYNOW
    // leaves only OK, Cancel and Help.
    header_ = PROPSHEETHEADERW{sizeof header_, PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW, nullptr, resources_, nullptr,
                               u"Settings", 2, 0, {pages_}, nullptr};
    // Counted after loading resources, so TearDown requires every sheet and page window to be
    // destroyed.
    windows_ = pxl::user::LiveWindowCount();
  }
  void TearDown() override {
    EXPECT_EQ(pxl::user::LiveWindowCount(), windows_);
    FreeLibrary(resources_);
  }
  HMODULE resources_ = nullptr;
  PROPSHEETPAGEW pages_[2];
  PROPSHEETHEADERW header_;
  std::size_t windows_ = 0;
};

TEST_F(PropertySheetTest, OkAppliesEveryVisitedPage) {
  pxl::commctrl::ScriptPropertySheet([](HWND frame) {
    HWND first = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
    pxl::user::Click(first, 302);
    EXPECT_EQ(pxl::commctrl::ChangedPages(frame), std::vector<HWND>{first});
    EXPECT_TRUE(pxl::commctrl::SelectPage(frame, 1));
    EXPECT_TRUE(pxl::commctrl::SelectPage(frame, 0));  // created once only
    pxl::commctrl::PressButton(frame, PSBTN_OK);
  });
  EXPECT_EQ(PropertySheetW(&header_), 1);
  // Page 1 is initialised only on its first visit; OK sends a leave to the current page and then
  // applies every visited page in order.
  EXPECT_EQ(g_events, (std::vector<Event>{{1, "init"}, {1, "active"}, {1, "leave"}, {2, "init"}, {2, "active"},
                                          {2, "leave"}, {1, "active"}, {1, "leave"}, {1, "apply"}, {2, "apply"}}));
}

TEST_F(PropertySheetTest, APageThatRefusesKeepsTheUserOnIt) {
  pxl::commctrl::ScriptPropertySheet([](HWND frame) {
    g_refuse_leave = true;
    EXPECT_FALSE(pxl::commctrl::SelectPage(frame, 1));
    pxl::commctrl::PressButton(frame, PSBTN_OK);  // refused as well
    g_refuse_leave = false;
    g_apply_answer = PSNRET_INVALID_NOCHANGEPAGE;
    pxl::commctrl::PressButton(frame, PSBTN_OK);  // the apply is refused
    g_apply_answer = PSNRET_NOERROR;
    pxl::commctrl::PressButton(frame, PSBTN_HELP);
    pxl::commctrl::PressButton(frame, PSBTN_CANCEL);
  });
  EXPECT_EQ(PropertySheetW(&header_), 0);
  // The refused page change and the refused OK each end at a leave; the next OK gets a leave and a
  // refused apply; Cancel then resets without a leave.
  EXPECT_EQ(g_events, (std::vector<Event>{{1, "init"}, {1, "active"}, {1, "leave"}, {1, "leave"}, {1, "leave"},
                                          {1, "apply"}, {1, "help"}, {1, "reset"}}));
}

TEST_F(PropertySheetTest, UnattendedSheetIsCancelledAndBadSheetsFail) {
  header_.nStartPage = 1;
  EXPECT_EQ(PropertySheetW(&header_), 0);
  // With no script the sheet opens on the start page, here the second, and is cancelled, returning
  // 0 with a reset.
  EXPECT_EQ(g_events, (std::vector<Event>{{2, "init"}, {2, "active"}, {2, "reset"}}));
  header_.nPages = 0;
  // No pages, or a template the resources lack, fail with -1.
  EXPECT_EQ(PropertySheetW(&header_), -1);
  header_.nPages = 1;
  pages_[0].pszTemplate = MAKEINTRESOURCEW(9999);
  EXPECT_EQ(PropertySheetW(&header_), -1);
}

TEST_F(PropertySheetTest, PageHandlesAreCheckedAndReleased) {
  const std::size_t live = pxl::commctrl::LivePageHandles();
  HPROPSHEETPAGE h = CreatePropertySheetPageW(&pages_[0]);
  ASSERT_NE(h, nullptr);
  HPROPSHEETPAGE hs[] = {h};
  PROPSHEETHEADERW by_handle = header_;
  // Without PSH_PROPSHEETPAGE the sheet takes its pages from phpage handles.
  by_handle.dwFlags = 0;
  by_handle.nPages = 1;
  by_handle.phpage = hs;
  EXPECT_EQ(PropertySheetW(&by_handle), 0);
  EXPECT_TRUE(DestroyPropertySheetPage(h));
  // A handle can be destroyed once; the second call reports failure.
  EXPECT_FALSE(DestroyPropertySheetPage(h));
  EXPECT_EQ(PropertySheetW(&by_handle), -1);  // a page handle that is gone
  EXPECT_EQ(pxl::commctrl::LivePageHandles(), live);
}

}  // namespace
