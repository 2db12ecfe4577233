// Tooltips: a pop-up with the tools of its owner's windows. The pointer
// resting on a tool (relayed with TTM_RELAYEVENT, as the test driver's hover
// does) shows the tool's text below it at once: headless, there is no
// pointer that waits out the initial delay. A callback text is asked of the
// tool's window each time it shows (TTN_GETDISPINFOW).
#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "control_look.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "gdi/screen.h"
#include "user/resources.h"

namespace pxl::commctrl {
namespace {

// Counts every Tool in existence across all tips through its constructors and destructor;
// LiveTooltipTools reads it.
std::atomic<std::size_t> g_live_tools{0};

// Every tooltip window, added at WM_NCCREATE and removed at WM_NCDESTROY, for ShownTip to search.
struct Tips {
  std::mutex lock;
  std::set<HWND> windows;
};
Tips& AllTips() {
  static Tips* t = new Tips;
  return *t;
}

// One registered tool, identified by its owner window and id together.
struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  std::u16string text;
  // When set, the text is asked of the owner with TTN_GETDISPINFOW each time the tool shows.
  bool callback = false;
  UINT resource = 0;  // a string of hinst in place of the text
  LPARAM param = 0;

  Tool() { ++g_live_tools; }
  ~Tool() { --g_live_tools; }
  // Written out so a copy also counts; assignment leaves the number of objects unchanged, so the
  // defaulted one is enough.
  Tool(const Tool& o) : flags(o.flags), hwnd(o.hwnd), id(o.id), rect(o.rect), hinst(o.hinst), text(o.text),
                        callback(o.callback), resource(o.resource), param(o.param) {
    ++g_live_tools;
  }
  Tool& operator=(const Tool&) = default;
};

// One tooltip window's state, kept in its extra bytes at offset 0.
struct Tip {
  std::vector<Tool> tools;
  bool active = true;
  // Negative keeps the text on one line; zero or more wraps it at that width.
  int max_width = -1;
  // Indexed by the TTDT_ values; only stored and returned here, no timer reads them.
  int delays[4] = {500, 100, 5000, 500};  // automatic, reshow, auto-pop, initial
  // An index into tools, or -1; kept pointing at the same tool when an earlier one is erased.
  int current = -1;                       // the tool shown
};

constexpr int kMarginX = 4;
constexpr int kMarginY = 2;
constexpr int kBelowPointer = 20;  // the pointer's height: the tip shows under it
// Records shorter than this are refused; lParam is read or written only when cbSize is larger.
constexpr std::size_t kInfoSizeWithoutParam = offsetof(TOOLINFOW, lParam);

Tip* TipOf(HWND hwnd) { return reinterpret_cast<Tip*>(GetWindowLongPtrW(hwnd, 0)); }

bool SameTool(const Tool& t, const TOOLINFOW& info) { return t.hwnd == info.hwnd && t.id == info.uId; }

// The first tool with the record's hwnd and uId; a short record and no match both give -1.
int FindTool(const Tip& tip, const TOOLINFOW* info) {
  if (!info || info->cbSize < kInfoSizeWithoutParam) return -1;
  for (std::size_t i = 0; i < tip.tools.size(); ++i) {
    if (SameTool(tip.tools[i], *info)) return static_cast<int>(i);
  }
  return -1;
}

void TakeText(Tool* tool, const TOOLINFOW& info) {
  // All three sources are reset, then at most one is set: callback, a resource id (only with
  // hinst), or a copied string. A null text or a resource id without hinst leaves the text empty,
  // and Show then shows nothing.
  tool->callback = info.lpszText == LPSTR_TEXTCALLBACKW;
  tool->resource = 0;
  tool->text.clear();
  if (tool->callback) return;
  if (info.hinst && info.lpszText && IS_INTRESOURCE_W(info.lpszText)) {
    tool->resource = LOWORD(reinterpret_cast<ULONG_PTR>(info.lpszText));
  } else if (info.lpszText && !IS_INTRESOURCE_W(info.lpszText)) {
    tool->text = info.lpszText;
  }
}

std::u16string LoadString(HINSTANCE module, UINT id) {
  WCHAR buffer[1024] = {};
  // Up to 1023 characters fit; a failed load gives an empty string.
  const int n = LoadStringW(module, id, buffer, 1024);
  return std::u16string(buffer, static_cast<std::size_t>(std::max(n, 0)));
}

// The text the tool shows now: its own, or what its window answers.
std::u16string TextOf(HWND hwnd, Tool* tool) {
  // A resource id takes precedence over the stored text, and the stored text over asking the
  // owner.
  if (tool->resource) return LoadString(tool->hinst, tool->resource);
  if (!tool->callback) return tool->text;
  NMTTDISPINFOW di{};
  di.hdr.hwndFrom = hwnd;
  di.hdr.idFrom = tool->id;
  di.hdr.code = TTN_GETDISPINFOW;
  // Pointing lpszText at szText lets an owner simply write into the buffer.
  di.lpszText = di.szText;
  di.uFlags = tool->flags;
  di.lParam = tool->param;
  // Kept in locals: the owner's handler may add or delete tools, and tool may point into the tip's
  // own vector.
  const HWND owner = tool->hwnd;
  const UINT_PTR id = tool->id;
  SendMessageW(owner, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&di));
  std::u16string text;
  // A resource id with hinst is loaded, szText or null is read up to its first terminator, another
  // string is copied, and LPSTR_TEXTCALLBACKW gives an empty text.
  if (di.hinst && di.lpszText && IS_INTRESOURCE_W(di.lpszText)) {
    text = LoadString(di.hinst, LOWORD(reinterpret_cast<ULONG_PTR>(di.lpszText)));
  } else if (di.lpszText == di.szText || di.lpszText == nullptr) {
    // The buffer holds at most 80 characters, its terminator among them.
    const auto* end = std::find(std::begin(di.szText), std::end(di.szText) - 1, u'\0');
    text.assign(static_cast<const WCHAR*>(di.szText), end);
  } else if (di.lpszText != LPSTR_TEXTCALLBACKW) {
    text = di.lpszText;
  }
  // The window may have changed the tools meanwhile: keep the text only if
  // the tool is still there.
  if (di.uFlags & TTF_DI_SETITEM) {
    // The tip is read again, as the owner may have destroyed the window; every tool with the key
    // gets the text and stops calling back, so later shows use it.
    if (Tip* tip = TipOf(hwnd)) {
      for (Tool& t : tip->tools) {
        if (t.hwnd == owner && t.id == id) {
          t.text = text;
          t.callback = false;
        }
      }
    }
  }
  return text;
}

void Notify(HWND hwnd, const Tool& tool, UINT code) {
  // The owner gets a bare NMHDR naming the tip as sender and the tool's id.
  NMHDR n{hwnd, tool.id, code};
  SendMessageW(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&n));
}

UINT Format(HWND hwnd, const Tip& tip) {
  // TTS_NOPREFIX with a max width of 200 gives DT_NOPREFIX with DT_WORDBREAK; without that style
  // an ampersand is taken as a prefix.
  const UINT prefix = (GetWindowLongW(hwnd, GWL_STYLE) & TTS_NOPREFIX) ? DT_NOPREFIX : 0;
  return prefix | (tip.max_width >= 0 ? DT_WORDBREAK : DT_SINGLELINE);
}

void Hide(HWND hwnd) {
  Tip* tip = TipOf(hwnd);
  if (!tip || tip->current < 0) return;
  // The copy keeps the TTN_POP target valid even if the owner's handler deletes tools; the window
  // is hidden before the owner hears of it.
  const Tool tool = tip->tools[static_cast<std::size_t>(tip->current)];
  tip->current = -1;
  ShowWindow(hwnd, SW_HIDE);
  Notify(hwnd, tool, TTN_POP);
}

// The tool's area on the screen.
RECT ToolArea(const Tool& tool) {
  RECT r{};
  // A TTF_IDISHWND tool's id is a window, whose rectangle is already on the screen; any other
  // tool's rect is in its owner's client coordinates and is mapped.
  if (tool.flags & TTF_IDISHWND) {
    GetWindowRect(reinterpret_cast<HWND>(tool.id), &r);
    return r;
  }
  r = tool.rect;
  MapWindowPoints(tool.hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Shows tool `index` with the pointer at `pointer` (screen).
void Show(HWND hwnd, int index, POINT pointer) {
  Tip* tip = TipOf(hwnd);
  if (!tip || !tip->active) return;
  // A copy, since asking the owner for text may change the vector; the tip is read again
  // afterwards because the window may have been destroyed meanwhile.
  Tool tool = tip->tools[static_cast<std::size_t>(index)];
  const std::u16string text = TextOf(hwnd, &tool);
  tip = TipOf(hwnd);
  if (!tip) return;
  if (text.empty()) {
    Hide(hwnd);
    return;
  }
  // The index is found again by key, as tools may have moved; a tool removed meanwhile shows
  // nothing, and current stays -1.
  tip->current = -1;
  for (std::size_t i = 0; i < tip->tools.size(); ++i) {
    if (tip->tools[i].hwnd == tool.hwnd && tip->tools[i].id == tool.id) tip->current = static_cast<int>(i);
  }
  if (tip->current < 0) return;
  // DT_CALCRECT only measures, bounded by the max width or else by the screen's width.
  RECT extent{0, 0, tip->max_width >= 0 ? tip->max_width : gdi::kScreenWidth, 0};
  if (HDC hdc = GetDC(hwnd)) {
    HGDIOBJ old = SelectObject(hdc, FontOf(hwnd));
    DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &extent, Format(hwnd, *tip) | DT_CALCRECT);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
  }
  // Margins plus one pixel on each side for the frame line: text measuring 60 by 13 gives a 70 by
  // 19 tip.
  const int width = extent.right - extent.left + 2 * kMarginX + 2;
  const int height = extent.bottom - extent.top + 2 * kMarginY + 2;
  POINT at{pointer.x, pointer.y + kBelowPointer};
  // TTF_CENTERTIP centres the tip below the tool: an area from 100 to 200 and a width of 70 give x
  // 115.
  if (tool.flags & TTF_CENTERTIP) {
    const RECT area = ToolArea(tool);
    at = POINT{(area.left + area.right) / 2 - width / 2, area.bottom};
  }
  // Kept on the screen: x 1000 with width 70 on a screen 1024 wide becomes 954.
  at.x = std::clamp<LONG>(at.x, 0, std::max(0, gdi::kScreenWidth - width));
  at.y = std::clamp<LONG>(at.y, 0, std::max(0, gdi::kScreenHeight - height));
  // Paint reads the text back from the window text.
  SetWindowTextW(hwnd, text.c_str());
  MoveWindow(hwnd, at.x, at.y, width, height, FALSE);
  // TTN_SHOW goes out before the tip is visible; SW_SHOWNA shows it without activating it.
  Notify(hwnd, tool, TTN_SHOW);
  ShowWindow(hwnd, SW_SHOWNA);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// The pointer moved to `pt` of window `over`: the tool under it shows,
// another one's tip goes.
void PointerAt(HWND hwnd, HWND over, POINT pt) {
  Tip* tip = TipOf(hwnd);
  if (!tip) return;
  // Hit testing uses pt in the client coordinates of over; the screen point only places the tip.
  POINT screen = pt;
  ClientToScreen(over, &screen);
  int found = -1;
  // The first matching tool in the order added wins.
  for (std::size_t i = 0; i < tip->tools.size() && found < 0; ++i) {
    const Tool& t = tip->tools[i];
    const bool hit = (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) == over
                                              : t.hwnd == over && PtInRect(&t.rect, pt);
    if (hit) found = static_cast<int>(i);
  }
  if (found < 0) {
    Hide(hwnd);
  } else if (found != tip->current) {
    Hide(hwnd);
    Show(hwnd, found, screen);
  }
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT r;
  GetClientRect(hwnd, &r);
  // Background, a one-pixel frame, then the text inside the margins and the frame, drawn with the
  // same format it was measured with so the lines break alike.
  FillRect(hdc, &r, GetSysColorBrush(COLOR_INFOBK));
  FrameRect(hdc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  Tip* tip = TipOf(hwnd);
  WCHAR text[1024] = {};
  const int n = GetWindowTextW(hwnd, text, 1024);
  HGDIOBJ old = SelectObject(hdc, FontOf(hwnd));
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, GetSysColor(COLOR_INFOTEXT));
  InflateRect(&r, -(kMarginX + 1), -(kMarginY + 1));
  if (tip) DrawTextW(hdc, text, n, &r, Format(hwnd, *tip));
  SelectObject(hdc, old);
  EndPaint(hwnd, &ps);
}

}  // namespace

std::size_t LiveTooltipTools() { return g_live_tools.load(); }

// Returns the first visible tip of the calling thread, in handle order, with its text when asked.
// The handles are copied under the lock and examined after it is released, so no window call runs
// while it is held.
HWND ShownTip(std::u16string* text) {
  std::vector<HWND> tips;
  {
    std::lock_guard guard(AllTips().lock);
    tips.assign(AllTips().windows.begin(), AllTips().windows.end());
  }
  for (HWND h : tips) {
    DWORD pid = 0;
    // Compares the owning thread id; pid itself is not used.
    if (GetWindowThreadProcessId(h, &pid) != GetCurrentThreadId() || !IsWindowVisible(h)) continue;
    if (text) {
      WCHAR buffer[1024] = {};
      const int n = GetWindowTextW(h, buffer, 1024);
      text->assign(buffer, static_cast<std::size_t>(std::max(n, 0)));
    }
    return h;
  }
  if (text) text->clear();
  return nullptr;
}

LRESULT TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // The Tip exists from WM_NCCREATE on, so every later message finds it.
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new Tip));
    // A tip is a pop-up whatever it was made as, and starts hidden.
    const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>((style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP));
    std::lock_guard guard(AllTips().lock);
    AllTips().windows.insert(hwnd);
    return TRUE;
  }
  Tip* tip = TipOf(hwnd);
  if (!tip) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const auto* info = reinterpret_cast<const TOOLINFOW*>(lParam);
  switch (msg) {
    case WM_NCDESTROY: {
      // The pointer is cleared before the Tip is deleted, so any later message goes to
      // DefWindowProcW.
      SetWindowLongPtrW(hwnd, 0, 0);
      delete tip;
      std::lock_guard guard(AllTips().lock);
      AllTips().windows.erase(hwnd);
      return 0;
    }
    case WM_PAINT: Paint(hwnd); return 0;
    // Paint fills the whole client area, so erasing is skipped.
    case WM_ERASEBKGND: return 1;
    case TTM_ADDTOOLW: {
      // Short records fail; duplicates are not checked, and FindTool then finds the first of them.
      if (!info || info->cbSize < kInfoSizeWithoutParam) return FALSE;
      Tool tool;
      tool.flags = info->uFlags;
      tool.hwnd = info->hwnd;
      tool.id = info->uId;
      tool.rect = info->rect;
      tool.hinst = info->hinst;
      // lParam is read only when the record is long enough to carry it.
      if (info->cbSize > kInfoSizeWithoutParam) tool.param = info->lParam;
      TakeText(&tool, *info);
      tip->tools.push_back(tool);
      return TRUE;
    }
    case TTM_DELTOOLW: {
      const int at = FindTool(*tip, info);
      if (at < 0) return 0;
      // Hide sends TTN_POP, whose handler may destroy the tip, so it is read again.
      if (at == tip->current) Hide(hwnd);
      if ((tip = TipOf(hwnd)) == nullptr) return 0;
      // Keeps current on the same tool: with current 3 and tool 1 erased, current becomes 2.
      if (tip->current > at) --tip->current;
      tip->tools.erase(tip->tools.begin() + at);
      return 0;
    }
    case TTM_UPDATETIPTEXTW: {
      const int at = FindTool(*tip, info);
      if (at < 0) return 0;
      TakeText(&tip->tools[static_cast<std::size_t>(at)], *info);
      if (at == tip->current) {
        // A shown tip takes the new text where it stands.
        RECT r;
        GetWindowRect(hwnd, &r);
        tip->current = -1;
        // Show places the tip kBelowPointer under the point given, so its top returns to r.top
        // unless it is clamped or centred.
        Show(hwnd, at, POINT{r.left, r.top - kBelowPointer});
      }
      return 0;
    }
    case TTM_NEWTOOLRECTW: {
      const int at = FindTool(*tip, info);
      // Only the rectangle changes; the next relayed move tests against it.
      if (at >= 0) tip->tools[static_cast<std::size_t>(at)].rect = info->rect;
      return 0;
    }
    case TTM_GETTOOLINFOW: {
      const int at = FindTool(*tip, info);
      if (at < 0) return FALSE;
      auto* out = reinterpret_cast<TOOLINFOW*>(lParam);
      const Tool& t = tip->tools[static_cast<std::size_t>(at)];
      // The text pointer is changed only for a callback tool; otherwise the caller's lpszText is
      // left as it was.
      out->uFlags = t.flags;
      out->rect = t.rect;
      out->hinst = t.hinst;
      if (out->cbSize > kInfoSizeWithoutParam) out->lParam = t.param;
      if (t.callback) out->lpszText = LPSTR_TEXTCALLBACKW;
      return TRUE;
    }
    case TTM_GETTEXTW: {
      // wParam: the buffer's size in characters (80 when not given).
      const int at = FindTool(*tip, info);
      auto* out = reinterpret_cast<TOOLINFOW*>(lParam);
      if (!out || !out->lpszText || out->lpszText == LPSTR_TEXTCALLBACKW) return 0;
      const std::size_t chars = wParam ? wParam : 80;
      std::u16string text = at >= 0 ? TextOf(hwnd, &TipOf(hwnd)->tools[static_cast<std::size_t>(at)]) : std::u16string();
      // Without wParam a 100-character text becomes 79 characters and a terminator, and 79 is
      // returned; an unknown tool writes an empty string.
      if (text.size() >= chars) text.resize(chars - 1);
      text.copy(out->lpszText, text.size());
      out->lpszText[text.size()] = u'\0';
      return static_cast<LRESULT>(text.size());
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(tip->tools.size());
    case TTM_ACTIVATE:
      tip->active = wParam != 0;
      if (!tip->active) Hide(hwnd);
      return 0;
    case TTM_SETDELAYTIME: {
      // The low word is read as signed, so -1 restores a default.
      const int ms = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
      if (wParam == TTDT_AUTOMATIC) {
        const int base = ms < 0 ? 500 : ms;
        // A base of 400 gives automatic and initial 400, reshow 80 and auto-pop 4000; a negative
        // base uses 500.
        tip->delays[TTDT_AUTOMATIC] = tip->delays[TTDT_INITIAL] = base;
        tip->delays[TTDT_RESHOW] = base / 5;
        tip->delays[TTDT_AUTOPOP] = base * 10;
      } else if (wParam <= TTDT_INITIAL) {
        static const int kDefaults[4] = {500, 100, 5000, 500};
        tip->delays[wParam] = ms < 0 ? kDefaults[wParam] : ms;
      }
      return 0;
    }
    case TTM_GETDELAYTIME: return wParam <= TTDT_INITIAL ? tip->delays[wParam] : 0;
    case TTM_SETMAXTIPWIDTH: {
      const int old = tip->max_width;
      // Returns the previous width; a negative value returns to one-line tips.
      tip->max_width = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return tip->max_width;
    case TTM_POP: Hide(hwnd); return 0;
    case TTM_RELAYEVENT: {
      const auto* m = reinterpret_cast<const MSG*>(lParam);
      if (!m) return 0;
      // Moves are hit-tested, a click or key press hides the tip, and any other message is
      // ignored.
      if (m->message == WM_MOUSEMOVE) PointerAt(hwnd, m->hwnd, PointOf(m->lParam));
      else if (m->message == WM_LBUTTONDOWN || m->message == WM_KEYDOWN) Hide(hwnd);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace pxl::commctrl
