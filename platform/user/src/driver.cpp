// Acting as a user: clicks, typing, choosing, scrolling and keys, each
// refused on a control that a user could not reach.
#include <string>

#include "kernel/clock.h"
#include "window_state.h"

namespace pxl::user {
namespace {

thread_local std::string t_refusal;

// A user reaches only a live, visible and enabled control of a window that
// is itself enabled.
HWND Reachable(HWND control, const char* action) {
  if (!Find(control)) {
    SetRefusal(std::string(action) + ": no such window");
    return nullptr;
  }
  if (!IsWindowVisible(control)) {
    SetRefusal(std::string(action) + ": the control is hidden");
    return nullptr;
  }
  for (HWND w = control; w; w = GetParent(w)) {
    if (!IsWindowEnabled(w)) {
      SetRefusal(std::string(action) + ": the control is disabled");
      return nullptr;
    }
    if (!(GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) break;
  }
  return control;
}

HWND Item(HWND dialog, int id, const char* action) {
  HWND item = Find(dialog) ? GetDlgItem(dialog, id) : nullptr;
  if (!item) {
    SetRefusal(std::string(action) + ": no control " + std::to_string(id));
    return nullptr;
  }
  return Reachable(item, action);
}

bool Is(HWND hwnd, LPCWSTR cls) { return EqualFolded(ClassName(hwnd), cls); }

void SendKey(HWND target, int vk) {
  // Keys go through the queue as a keyboard delivers them, so the dialog
  // manager sees them first.
  PostMessageW(target, WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
  PostMessageW(target, WM_KEYUP, static_cast<WPARAM>(vk), static_cast<LPARAM>(0xC0000001u));
}

}  // namespace

void SetRefusal(std::string reason) { t_refusal = std::move(reason); }
std::string LastRefusal() { return t_refusal; }

bool Click(HWND control) {
  if (!Reachable(control, "click")) return false;
  SendMessageW(control, WM_LBUTTONDOWN, 1, 0);
  SendMessageW(control, WM_LBUTTONUP, 0, 0);
  Pump();
  return true;
}

bool Click(HWND dialog, int id) {
  HWND item = Item(dialog, id, "click");
  return item && Click(item);
}

bool ClickAt(HWND control, POINT point, bool control_key) {
  if (!Reachable(control, "click")) return false;
  const LPARAM at = MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
  const WPARAM keys = control_key ? MK_CONTROL : 0;
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
  SendMessageW(control, WM_LBUTTONUP, keys, at);
  Pump();
  return true;
}

bool Hover(HWND control) {
  if (!Reachable(control, "hover")) return false;
  RECT r;
  GetClientRect(control, &r);
  const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const LPARAM at = MAKELPARAM(static_cast<WORD>(middle.x), static_cast<WORD>(middle.y));
  SendMessageW(control, WM_MOUSEMOVE, 0, at);
  POINT screen = middle;
  ClientToScreen(control, &screen);
  const MSG move{control, WM_MOUSEMOVE, 0, at, GetTickCount(), screen};
  // The tooltips of the thread see the pointer as TTM_RELAYEVENT tells it.
  constexpr UINT kRelayEvent = WM_USER + 7;
  for (HWND h : ThreadWindows(CurrentQueue())) {
    if (Find(h) && Is(h, u"tooltips_class32")) SendMessageW(h, kRelayEvent, 0, reinterpret_cast<LPARAM>(&move));
  }
  Pump();
  return true;
}

bool Hover(HWND dialog, int id) {
  HWND item = Item(dialog, id, "hover");
  return item && Hover(item);
}

bool DoubleClick(HWND dialog, int id) {
  HWND item = Item(dialog, id, "double-click");
  if (!item) return false;
  if (Is(item, WC_LISTBOX)) {
    auto w = Find(item);
    if (w->style & LBS_NOTIFY) NotifyParent(item, LBN_DBLCLK);
  } else if (Is(item, WC_COMBOBOX)) {
    NotifyParent(item, CBN_DBLCLK);
  } else {
    SendMessageW(item, WM_LBUTTONDBLCLK, 1, 0);
  }
  Pump();
  return true;
}

bool Focus(HWND dialog, int id) {
  HWND item = Item(dialog, id, "focus");
  if (!item) return false;
  SetFocus(item);
  Pump();
  return GetFocus() == item;
}

bool Type(HWND dialog, int id, std::u16string_view text) {
  HWND item = Item(dialog, id, "type");
  if (!item) return false;
  if (!Is(item, WC_EDIT) && !Is(item, WC_COMBOBOX)) {
    SetRefusal("type: the control takes no text");
    return false;
  }
  if (GetFocus() != item) SetFocus(item);
  for (char16_t c : text) {
    SendMessageW(item, WM_CHAR, c, 1);
    Pump();
  }
  return true;
}

bool Retype(HWND dialog, int id, std::u16string_view text) {
  HWND item = Item(dialog, id, "type");
  if (!item) return false;
  if (GetFocus() != item) SetFocus(item);
  if (Is(item, WC_EDIT)) {
    SendMessageW(item, EM_SETSEL, 0, -1);
    if (text.empty()) SendMessageW(item, WM_CHAR, VK_BACK, 1);
  } else if (Is(item, WC_COMBOBOX)) {
    while (GetWindowTextLengthW(item) > 0) SendMessageW(item, WM_CHAR, VK_BACK, 1);
  }
  return Type(dialog, id, text);
}

bool Choose(HWND dialog, int id, int index) {
  HWND item = Item(dialog, id, "choose");
  if (!item) return false;
  auto w = Find(item);
  const bool builtin = Is(item, WC_LISTBOX) || Is(item, WC_COMBOBOX);
  if (builtin && (index < 0 || index >= static_cast<int>(w->items.size()))) {
    SetRefusal("choose: no item " + std::to_string(index));
    return false;
  }
  if (builtin && GetFocus() != item) SetFocus(item);
  if (Is(item, WC_LISTBOX)) {
    SendMessageW(item, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (w->style & LBS_NOTIFY) NotifyParent(item, LBN_SELCHANGE);
  } else if (Is(item, WC_COMBOBOX)) {
    SendMessageW(item, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageW(item, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    NotifyParent(item, CBN_SELCHANGE);
    NotifyParent(item, CBN_SELENDOK);
    SendMessageW(item, CB_SHOWDROPDOWN, FALSE, 0);
  } else {
    POINT at{};
    if (index < 0 ||
        !SendMessageW(item, kItemPointMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&at))) {
      SetRefusal("choose: the control has no item " + std::to_string(index));
      return false;
    }
    return ClickAt(item, at);
  }
  Pump();
  return true;
}

bool Scroll(HWND dialog, int id, WORD code, int pos) {
  HWND item = Item(dialog, id, "scroll");
  if (!item) return false;
  if (!Is(item, WC_SCROLLBAR)) {
    SetRefusal("scroll: the control is no scroll bar");
    return false;
  }
  const UINT message = (GetWindowLongW(item, GWL_STYLE) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  SendMessageW(GetParent(item), message, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(item));
  if (code != SB_ENDSCROLL && code != SB_THUMBTRACK)
    SendMessageW(GetParent(item), message, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(item));
  Pump();
  return true;
}

bool Spin(HWND dialog, int id, int delta) {
  HWND item = Item(dialog, id, "spin");
  if (!item) return false;
  // An up-down control takes the arrow keys as its arrows.
  SendMessageW(item, WM_KEYDOWN, static_cast<WPARAM>(delta > 0 ? VK_UP : VK_DOWN), 1);
  Pump();
  return true;
}

bool PressKey(int virtual_key, bool shift, bool control) {
  auto q = CurrentQueue();
  HWND target = q->focus ? q->focus : q->active;
  if (!target) {
    SetRefusal("key: no window has the focus");
    return false;
  }
  const BYTE held_shift = q->keys[VK_SHIFT], held_control = q->keys[VK_CONTROL];
  q->keys[VK_SHIFT] = shift || held_shift;
  q->keys[VK_CONTROL] = control || held_control;
  SendKey(target, virtual_key);
  // The active dialog's manager handles Tab, Enter and Escape first.
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    HWND dialog = q->active;
    if (dialog && IsWindow(dialog) && IsDialogMessageW(dialog, &m)) continue;
    DispatchMessageW(&m);
  }
  q->keys[VK_SHIFT] = held_shift;
  q->keys[VK_CONTROL] = held_control;
  Pump();
  return true;
}

void HoldKey(int virtual_key, bool held) {
  if (virtual_key >= 0 && virtual_key < 256) CurrentQueue()->keys[virtual_key] = held ? 1 : 0;
}

namespace {

// One mouse message at a point of `control`'s client area: to the window
// holding the capture (in its own client coordinates), else to the control.
void SendMouse(HWND control, UINT msg, WPARAM buttons, POINT at) {
  HWND target = GetCapture();
  if (!target || !IsWindow(target)) target = control;
  if (target != control) MapWindowPoints(control, target, &at, 1);
  PostMessageW(target, msg, buttons, MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
  Pump();
}

}  // namespace

bool MouseMove(HWND control, POINT at) {
  if (!Reachable(control, "mouse move")) return false;
  SendMouse(control, WM_MOUSEMOVE, 0, at);
  return true;
}

bool Drag(HWND control, const std::vector<POINT>& path) {
  if (path.empty()) {
    SetRefusal("drag: no points");
    return false;
  }
  if (!Reachable(control, "drag")) return false;
  SendMouse(control, WM_LBUTTONDOWN, MK_LBUTTON, path.front());
  for (size_t i = 1; i < path.size(); ++i) SendMouse(control, WM_MOUSEMOVE, MK_LBUTTON, path[i]);
  SendMouse(control, WM_LBUTTONUP, 0, path.back());
  return true;
}

}  // namespace pxl::user
