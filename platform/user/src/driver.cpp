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

// The buttons and keys held, as the mouse's messages carry them.
WPARAM HeldMouseKeys() {
  const BYTE* keys = CurrentQueue()->keys;
  return (keys[VK_SHIFT] ? MK_SHIFT : 0) | (keys[VK_CONTROL] ? MK_CONTROL : 0) | (keys[VK_RBUTTON] ? MK_RBUTTON : 0) |
         (keys[VK_MBUTTON] ? MK_MBUTTON : 0);
}

// The character a key makes (US layout) as TranslateMessage gives it, or 0.
char16_t KeyCharacter(int vk, unsigned modifiers) {
  const bool shift = (modifiers & kShiftKey) != 0, control = (modifiers & kControlKey) != 0;
  if (vk >= 'A' && vk <= 'Z') {
    if (control) return static_cast<char16_t>(vk - 'A' + 1);
    return static_cast<char16_t>(shift ? vk : vk - 'A' + 'a');
  }
  if (vk >= '0' && vk <= '9' && !control) return shift ? u")!@#$%^&*("[vk - '0'] : static_cast<char16_t>(vk);
  switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_BACK: return 0x08;
    case VK_ESCAPE: return 0x1B;
    case VK_TAB: return u'\t';
    default: return 0;
  }
}

// The dialog whose manager sees a key first: the nearest dialog the focus
// lies in (a page of a sheet is one), else the active window.
HWND KeyDialog(HWND target, HWND active) {
  for (HWND w = target; w; w = GetParent(w)) {
    auto win = Find(w);
    if (win && win->is_dialog) return w;
  }
  return active;
}

// A key stroke on the focused window: down through the queue, its
// character when `characters` and the dialog did not take the key, up; the
// key and the modifiers are down meanwhile.
bool Stroke(int virtual_key, unsigned modifiers, bool characters) {
  auto q = CurrentQueue();
  HWND target = q->focus ? q->focus : q->active;
  if (!target) {
    SetRefusal("key: no window has the focus");
    return false;
  }
  if (virtual_key <= 0 || virtual_key >= 256) {
    SetRefusal("key: no such key");
    return false;
  }
  const int mods[3] = {VK_SHIFT, VK_CONTROL, VK_MENU};
  const unsigned bits[3] = {kShiftKey, kControlKey, kAltKey};
  BYTE before[3];
  for (int i = 0; i < 3; ++i) {
    before[i] = q->keys[mods[i]];
    if (modifiers & bits[i]) q->keys[mods[i]] = 1;
  }
  const BYTE key_before = q->keys[virtual_key];
  q->keys[virtual_key] = 1;
  // Alt held makes them the system's keys.
  const bool alt = q->keys[VK_MENU] != 0;
  const unsigned held = (q->keys[VK_SHIFT] ? kShiftKey : 0) | (q->keys[VK_CONTROL] ? kControlKey : 0);
  const UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN, up = alt ? WM_SYSKEYUP : WM_KEYUP;
  // Keys go through the queue as a keyboard delivers them, so the dialog
  // manager sees them first.
  PostMessageW(target, down, static_cast<WPARAM>(virtual_key), 1);
  HWND dialog = KeyDialog(target, q->active);
  bool released = false;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    const bool ours = m.message == down && m.hwnd == target && m.wParam == static_cast<WPARAM>(virtual_key) && !released;
    const bool taken = dialog && IsWindow(dialog) && IsDialogMessageW(dialog, &m);
    if (!taken) DispatchMessageW(&m);
    if (ours) {
      released = true;
      const char16_t c = characters ? KeyCharacter(virtual_key, held) : 0;
      if (c && !taken && IsWindow(target)) PostMessageW(target, alt ? WM_SYSCHAR : WM_CHAR, c, 1);
      if (IsWindow(target)) PostMessageW(target, up, static_cast<WPARAM>(virtual_key), static_cast<LPARAM>(0xC0000001u));
      q->keys[virtual_key] = key_before;
    }
  }
  q->keys[virtual_key] = key_before;
  for (int i = 0; i < 3; ++i) q->keys[mods[i]] = before[i];
  Pump();
  return true;
}

}  // namespace

void SetRefusal(std::string reason) { t_refusal = std::move(reason); }
std::string LastRefusal() { return t_refusal; }

bool Click(HWND control) {
  if (!Reachable(control, "click")) return false;
  const WPARAM keys = HeldMouseKeys();
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON | keys, 0);
  SendMessageW(control, WM_LBUTTONUP, keys, 0);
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
  const WPARAM keys = HeldMouseKeys() | (control_key ? MK_CONTROL : 0);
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
  HWND item = Find(dialog) ? GetDlgItem(dialog, id) : nullptr;
  if (item && !IsWindowVisible(item) && IsWindowVisible(dialog)) {
    // A hidden control takes no mouse: the double-click lands on the dialog
    // under it, at the control's middle.
    RECT r{};
    GetWindowRect(item, &r);
    POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(dialog, &middle);
    return DoubleClickAt(dialog, middle);
  }
  item = Item(dialog, id, "double-click");
  if (!item) return false;
  if (Is(item, WC_LISTBOX)) {
    auto w = Find(item);
    if (w->style & LBS_NOTIFY) NotifyParent(item, LBN_DBLCLK);
  } else if (Is(item, WC_COMBOBOX)) {
    NotifyParent(item, CBN_DBLCLK);
  } else {
    SendMessageW(item, WM_LBUTTONDBLCLK, MK_LBUTTON | HeldMouseKeys(), 0);
  }
  Pump();
  return true;
}

bool DoubleClickAt(HWND window, POINT point) {
  if (!Reachable(window, "double-click")) return false;
  SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON | HeldMouseKeys(),
               MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
  Pump();
  return true;
}

bool Focus(HWND dialog, int id) {
  HWND item = Item(dialog, id, "focus");
  if (!item) return false;
  SetFocus(item);
  Pump();
  HWND now = GetFocus();
  if (now == item) return true;
  // The control that kept it (an edit that refused to be left), or none.
  const int kept = now ? GetDlgCtrlID(now) : 0;
  SetRefusal(now ? "focus: the focus stayed on control " + std::to_string(kept)
                 : "focus: the control did not take the focus");
  return false;
}

// An edit, or a combo box with an edit of its own (a drop-down list has none).
bool TakesText(HWND item) {
  if (Is(item, WC_EDIT)) return true;
  if (!Is(item, WC_COMBOBOX)) return false;
  const DWORD kind = static_cast<DWORD>(GetWindowLongW(item, GWL_STYLE)) & 3;
  return kind == CBS_SIMPLE || kind == CBS_DROPDOWN;
}

bool Type(HWND dialog, int id, std::u16string_view text) {
  HWND item = Item(dialog, id, "type");
  if (!item) return false;
  if (!TakesText(item)) {
    SetRefusal(Is(item, WC_COMBOBOX) ? "type: the combo box takes no typed text (choose one of its items)"
                                     : "type: the control takes no text");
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
  if (!TakesText(item)) return Type(dialog, id, text);
  if (GetFocus() != item) SetFocus(item);
  if (Is(item, WC_EDIT)) {
    SendMessageW(item, EM_SETSEL, 0, -1);
    if (text.empty()) SendMessageW(item, WM_CHAR, VK_BACK, 1);
  } else {
    for (int n = GetWindowTextLengthW(item), before = n + 1; n > 0 && n < before; before = n, n = GetWindowTextLengthW(item))
      SendMessageW(item, WM_CHAR, VK_BACK, 1);
  }
  Pump();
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
  if (!Is(item, u"msctls_updown32")) {
    SetRefusal("spin: the control is no up-down control");
    return false;
  }
  // An up-down control takes the arrow keys as its arrows.
  SendMessageW(item, WM_KEYDOWN, static_cast<WPARAM>(delta > 0 ? VK_UP : VK_DOWN), 1);
  Pump();
  return true;
}

bool PressKey(int virtual_key, bool shift, bool control) {
  return Stroke(virtual_key, (shift ? kShiftKey : 0) | (control ? kControlKey : 0), false);
}

bool Keystroke(int virtual_key, unsigned modifiers) { return Stroke(virtual_key, modifiers, true); }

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
