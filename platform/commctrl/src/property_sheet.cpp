// Property sheets: the page records, the frame that holds the pages and
// sends them their notifications, and the modal sheet with its script.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "commctrl/prsht.h"
#include "kernel/last_error.h"
#include "user/test_driver.h"

// The record behind an HPROPSHEETPAGE: the caller's page stored at full size, whatever dwSize it
// came with.
struct PROPSHEETPAGE_HANDLE {
  PROPSHEETPAGEW page{};
};

namespace {

constexpr char16_t kFrameClass[] = u"PxlPropertySheetFrame";

// Process-wide state under one mutex: the handles CreatePropertySheetPageW has made and
// DestroyPropertySheetPage has not yet freed, and the queue of scripts from which each
// PropertySheetW call takes one.
struct Pages {
  std::mutex lock;
  std::set<PROPSHEETPAGE_HANDLE*> live;
  std::deque<std::function<void(HWND)>> scripts;
};
Pages& State() {
  // Allocated once and never deleted, so no destructor runs at exit and later calls still find it.
  static Pages* p = new Pages;
  return *p;
}

// PropertySheetW checks membership here before reading through a handle, so a destroyed or unknown
// handle is refused rather than read.
bool IsLive(HPROPSHEETPAGE h) {
  std::lock_guard guard(State().lock);
  return State().live.count(h) != 0;
}

// One open sheet, reached through the frame window's extra bytes at offset 0; pages and windows
// are parallel, with one entry per page.
struct Sheet {
  std::vector<PROPSHEETPAGEW> pages;  // the frame's own copies
  std::vector<HWND> windows;          // null until a page is first shown
  // Page windows that sent PSM_CHANGED and no PSM_UNCHANGED since the last Apply that succeeded.
  std::set<HWND> changed;
  // Stays -1 until Show first succeeds.
  int current = -1;
  // Set by End; PropertySheetW reads it to stop and returns result.
  bool ended = false;
  INT_PTR result = 0;
};

// Null before PropertySheetW stores the Sheet and after it clears it again, so FrameProc hands
// those messages to DefWindowProcW.
Sheet* SheetOf(HWND frame) { return reinterpret_cast<Sheet*>(GetWindowLongPtrW(frame, 0)); }

LRESULT Notify(HWND frame, HWND page, UINT code, LPARAM lParam = 0) {
  // The header names the frame as sender with id 0; the caller gets back whatever SendMessageW
  // returns for the page.
  PSHNOTIFY n{{frame, 0, code}, lParam};
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// The frame grows to hold a page larger than it, as a sheet takes the size
// of its largest page: nothing of a page is cut off.
void FitFrameToPage(HWND frame, HWND page) {
  RECT f{}, p{};
  GetClientRect(frame, &f);
  GetClientRect(page, &p);
  // Client rectangles start at 0,0, so right and bottom are width and height: a 392 by 350 frame
  // and a 420 by 300 page give MoveWindow 420 by 350.
  if (p.right <= f.right && p.bottom <= f.bottom) return;
  RECT at{};
  GetWindowRect(frame, &at);
  // The frame's screen position is taken relative to its parent's window origin before it is
  // passed to MoveWindow.
  if (HWND parent = GetParent(frame)) {
    RECT up{};
    GetWindowRect(parent, &up);
    at.left -= up.left;
    at.top -= up.top;
  }
  MoveWindow(frame, at.left, at.top, std::max(f.right, p.right), std::max(f.bottom, p.bottom), TRUE);
}

// Makes the page's dialog on its first visit, passing a pointer to the frame's own copy of the
// record as lParam; s.pages is not resized after PropertySheetW fills it, so that pointer stays
// put. An index out of range or a failed creation returns false before anything is hidden, so the
// shown page stays. Showing the current index again hides it, shows it, and sends PSN_SETACTIVE
// again.
bool Show(HWND frame, Sheet& s, int index) {
  if (index < 0 || index >= static_cast<int>(s.pages.size())) return false;
  if (!s.windows[static_cast<std::size_t>(index)]) {
    PROPSHEETPAGEW& p = s.pages[static_cast<std::size_t>(index)];
    HWND page = CreateDialogParamW(p.hInstance, p.pszTemplate, frame, p.pfnDlgProc, reinterpret_cast<LPARAM>(&p));
    if (!page) return false;
    s.windows[static_cast<std::size_t>(index)] = page;
    FitFrameToPage(frame, page);
  }
  // The old page is hidden only once the new one exists, and PSN_SETACTIVE goes out after the new
  // page is visible.
  if (s.current >= 0) ShowWindow(s.windows[static_cast<std::size_t>(s.current)], SW_HIDE);
  s.current = index;
  HWND page = s.windows[static_cast<std::size_t>(index)];
  ShowWindow(page, SW_SHOW);
  Notify(frame, page, PSN_SETACTIVE);
  return true;
}

bool Leave(HWND frame, Sheet& s) {
  // A page that answers TRUE to PSN_KILLACTIVE keeps the user on it.
  return s.current < 0 || !Notify(frame, s.windows[static_cast<std::size_t>(s.current)], PSN_KILLACTIVE);
}

void End(Sheet& s, INT_PTR result) {
  // Only records the outcome; the frame stays until PropertySheetW sees ended.
  s.ended = true;
  s.result = result;
}

bool Apply(HWND frame, Sheet& s) {
  // Only pages created so far get PSN_APPLY, in index order. The first invalid answer stops the
  // loop, so later pages get nothing and changed is kept; PSNRET_INVALID also moves to that page
  // without asking the old one with PSN_KILLACTIVE.
  for (std::size_t i = 0; i < s.windows.size(); ++i) {
    if (!s.windows[i]) continue;
    const LRESULT answer = Notify(frame, s.windows[i], PSN_APPLY);
    if (answer == PSNRET_INVALID || answer == PSNRET_INVALID_NOCHANGEPAGE) {
      if (answer == PSNRET_INVALID) Show(frame, s, static_cast<int>(i));
      return false;
    }
  }
  s.changed.clear();
  return true;
}

LRESULT FrameProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam) {
  Sheet* s = SheetOf(frame);
  // Until PropertySheetW stores the Sheet pointer, every message goes to DefWindowProcW.
  if (!s) return DefWindowProcW(frame, msg, wParam, lParam);
  switch (msg) {
    case PSM_SETCURSEL:
      // A page that refuses to be left keeps its place, and the call answers FALSE.
      if (!Leave(frame, *s)) return FALSE;
      return Show(frame, *s, static_cast<int>(wParam));
    // wParam is the page window; the set keeps repeated notices to one entry.
    case PSM_CHANGED: s->changed.insert(reinterpret_cast<HWND>(wParam)); return 0;
    case PSM_UNCHANGED: s->changed.erase(reinterpret_cast<HWND>(wParam)); return 0;
    case PSM_GETCURRENTPAGEHWND:
      return s->current >= 0 ? reinterpret_cast<LRESULT>(s->windows[static_cast<std::size_t>(s->current)]) : 0;
    case PSM_PRESSBUTTON:
      switch (static_cast<int>(wParam)) {
        case PSBTN_OK:
          // OK ends with 1 only if the current page lets go and every page applies; otherwise the
          // sheet stays open. Every known button answers TRUE either way.
          if (Leave(frame, *s) && Apply(frame, *s)) End(*s, 1);
          return TRUE;
        case PSBTN_APPLYNOW:
          if (Leave(frame, *s)) Apply(frame, *s);
          return TRUE;
        case PSBTN_CANCEL:
          // Cancel asks no page with PSN_KILLACTIVE, so no page can refuse it: each created page
          // gets PSN_RESET and the sheet ends with 0.
          for (HWND page : s->windows) {
            if (page) Notify(frame, page, PSN_RESET);
          }
          End(*s, 0);
          return TRUE;
        case PSBTN_HELP:
          if (s->current >= 0) Notify(frame, s->windows[static_cast<std::size_t>(s->current)], PSN_HELP);
          return TRUE;
        default: return FALSE;
      }
    default: return DefWindowProcW(frame, msg, wParam, lParam);
  }
}

void RegisterFrame() {
  static std::once_flag once;
  std::call_once(once, [] {
    // cbWndExtra of one pointer holds the Sheet; call_once registers the class once per process.
    WNDCLASSW wc{0, FrameProc, 0, sizeof(void*), nullptr, nullptr, nullptr, nullptr, nullptr, kFrameClass};
    RegisterClassW(&wc);
  });
}

}  // namespace

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW page) {
  // A record only needs to reach pfnCallback, so shorter, older records are taken. Copying
  // min(dwSize, full size) leaves every field past the caller's dwSize zero from the
  // value-initialized handle.
  if (!page || page->dwSize < offsetof(PROPSHEETPAGEW, pfnCallback)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* h = new PROPSHEETPAGE_HANDLE;
  std::memcpy(&h->page, page, std::min<std::size_t>(page->dwSize, sizeof(PROPSHEETPAGEW)));
  h->page.dwSize = sizeof(PROPSHEETPAGEW);
  // With PSP_USECALLBACK the page gets ADDREF, then CREATE; a CREATE answer of 0 releases it and
  // returns null without recording the handle.
  if ((h->page.dwFlags & PSP_USECALLBACK) && h->page.pfnCallback) {
    h->page.pfnCallback(nullptr, PSPCB_ADDREF, &h->page);
    if (!h->page.pfnCallback(nullptr, PSPCB_CREATE, &h->page)) {
      h->page.pfnCallback(nullptr, PSPCB_RELEASE, &h->page);
      delete h;
      return nullptr;
    }
  }
  // The handle counts as live only once the callback has accepted it.
  std::lock_guard guard(State().lock);
  State().live.insert(h);
  return h;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
  {
    // Erasing under the lock before the callback runs makes a second destroy of the same handle
    // fail with ERROR_INVALID_HANDLE instead of releasing it twice.
    std::lock_guard guard(State().lock);
    if (!State().live.erase(page)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  if ((page->page.dwFlags & PSP_USECALLBACK) && page->page.pfnCallback)
    page->page.pfnCallback(nullptr, PSPCB_RELEASE, &page->page);
  delete page;
  return TRUE;
}

// Runs a sheet to its end without waiting for the user: copies the pages, makes the frame,
// disables an enabled owner, shows the start page, runs one queued script, cancels whatever is
// still open, and returns 1 for OK, 0 for Cancel, -1 on failure.
INT_PTR PropertySheetW(LPCPROPSHEETHEADERW header) {
  if (!header || header->nPages == 0 || !header->ppsp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  RegisterFrame();
  auto sheet = std::make_unique<Sheet>();
  for (UINT i = 0; i < header->nPages; ++i) {
    if (header->dwFlags & PSH_PROPSHEETPAGE) {
      // Pages follow each other at their own dwSize.
      const auto* bytes = reinterpret_cast<const BYTE*>(header->ppsp);
      // Records are stepped at the first record's dwSize: with 100-byte records, page 2 starts 200
      // bytes past ppsp.
      const auto* p = reinterpret_cast<const PROPSHEETPAGEW*>(bytes + static_cast<std::size_t>(i) * header->ppsp->dwSize);
      PROPSHEETPAGEW copy{};
      // A short record leaves the rest of copy zeroed; records given this way get no PSPCB_ADDREF
      // or PSPCB_CREATE.
      std::memcpy(&copy, p, std::min<std::size_t>(p->dwSize, sizeof copy));
      sheet->pages.push_back(copy);
    } else {
      HPROPSHEETPAGE h = header->phpage[i];
      // A single unknown handle fails the whole call before any window exists.
      if (!IsLive(h)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
      }
      sheet->pages.push_back(h->page);
    }
  }
  sheet->windows.assign(sheet->pages.size(), nullptr);
  HWND frame = CreateWindowExW(0, kFrameClass, header->pszCaption ? header->pszCaption : u"",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 400, 380, header->hwndParent,
                               nullptr, header->hInstance, nullptr);
  if (!frame) return -1;
  SetWindowLongPtrW(frame, 0, reinterpret_cast<LONG_PTR>(sheet.get()));
  // Only an owner that was enabled is disabled, and only that one is enabled again afterwards.
  const bool owner_enabled = header->hwndParent && IsWindowEnabled(header->hwndParent);
  if (owner_enabled) EnableWindow(header->hwndParent, FALSE);
  INT_PTR result = -1;
  // A start page out of range falls back to 0: nStartPage 5 with 3 pages shows page 0.
  const UINT start = header->nStartPage < header->nPages ? header->nStartPage : 0;
  // If the start page cannot be made, result stays -1.
  if (Show(frame, *sheet, static_cast<int>(start))) {
    std::function<void(HWND)> script;
    {
      std::lock_guard guard(State().lock);
      if (!State().scripts.empty()) {
        script = std::move(State().scripts.front());
        State().scripts.pop_front();
      }
    }
    // Pending messages are handled first; a sheet already ended by then runs no script.
    pxl::user::Pump();
    if (script && !sheet->ended) script(frame);
    pxl::user::Pump();
    // A sheet still open after the script is cancelled, so the call always returns.
    if (!sheet->ended) SendMessageW(frame, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    result = sheet->result;
  }
  // The owner may have been destroyed while the sheet ran; IsWindow keeps EnableWindow away from a
  // dead handle.
  if (owner_enabled && IsWindow(header->hwndParent)) EnableWindow(header->hwndParent, TRUE);
  // Clearing the pointer first sends the messages of destruction to DefWindowProcW instead of a
  // Sheet that the unique_ptr frees on return.
  SetWindowLongPtrW(frame, 0, 0);
  DestroyWindow(frame);
  return result;
}

namespace pxl::commctrl {

// Scripts run first in, first out, at most one per PropertySheetW call.
void ScriptPropertySheet(std::function<void(HWND)> script) {
  std::lock_guard guard(State().lock);
  State().scripts.push_back(std::move(script));
}

void ClearPropertySheetScripts() {
  std::lock_guard guard(State().lock);
  State().scripts.clear();
}

bool SelectPage(HWND frame, int index) {
  // False when the current page refuses to be left or the page cannot be shown; pumping afterwards
  // lets the messages this caused be handled before return.
  const bool ok = SendMessageW(frame, PSM_SETCURSEL, static_cast<WPARAM>(index), 0) != 0;
  pxl::user::Pump();
  return ok;
}

bool PressButton(HWND frame, int button) {
  const bool ok = SendMessageW(frame, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0) != 0;
  pxl::user::Pump();
  return ok;
}

std::vector<HWND> ChangedPages(HWND frame) {
  Sheet* s = SheetOf(frame);
  // Ordered by handle value in the set, not by page index.
  return s ? std::vector<HWND>(s->changed.begin(), s->changed.end()) : std::vector<HWND>{};
}

namespace {
// The sheet of a frame window; null for any other window.
Sheet* LiveSheet(HWND frame) {
  WCHAR name[64] = {};
  // Checking the class keeps extra bytes of any other window from being read as a Sheet.
  if (GetClassNameW(frame, name, 64) <= 0 || std::u16string_view(name) != kFrameClass) return nullptr;
  return SheetOf(frame);
}
}  // namespace

int PageCount(HWND frame) {
  Sheet* s = LiveSheet(frame);
  return s ? static_cast<int>(s->pages.size()) : 0;
}

int CurrentPageIndex(HWND frame) {
  Sheet* s = LiveSheet(frame);
  return s ? s->current : -1;
}

HWND PageWindow(HWND frame, int index) {
  Sheet* s = LiveSheet(frame);
  if (!s || index < 0 || index >= static_cast<int>(s->windows.size())) return nullptr;
  return s->windows[static_cast<std::size_t>(index)];
}

bool SheetHasEnded(HWND frame, INT_PTR* result) {
  // True only while the frame still exists after End: PropertySheetW destroys it before returning,
  // so this answers from within a script.
  Sheet* s = LiveSheet(frame);
  if (!s || !s->ended) return false;
  if (result) *result = s->result;
  return true;
}

std::size_t LivePageHandles() {
  // Handles created and not yet destroyed.
  std::lock_guard guard(State().lock);
  return State().live.size();
}

}  // namespace pxl::commctrl
