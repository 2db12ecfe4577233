// The up-down control: a position in a range, moved by its arrows (the
// arrow keys), told to its parent first as UDN_DELTAPOS and then as a
// scroll message, and written into its buddy window as a number.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "commctrl/commctrl.h"

namespace {

// State of one control, kept in the window's extra bytes at offset 0. lower may exceed upper, and
// each use takes the min and max, so a reversed range works.
struct UpDown {
  int lower = 100;  // the Windows default range runs from 100 down to 0
  int upper = 0;
  int pos = 0;
  HWND buddy = nullptr;
};

UpDown* StateOf(HWND hwnd) { return reinterpret_cast<UpDown*>(GetWindowLongPtrW(hwnd, 0)); }

int Clamp(const UpDown& u, int pos) {
  // Keeps pos in the range whichever end is larger; lower 100 and upper 0 keep pos within 0 to
  // 100.
  return std::clamp(pos, std::min(u.lower, u.upper), std::max(u.lower, u.upper));
}

void ShowInBuddy(HWND hwnd, const UpDown& u) {
  // Acts only with UDS_SETBUDDYINT and a buddy set; the text is plain decimal with a leading minus
  // for negatives.
  if (!u.buddy || !(GetWindowLongW(hwnd, GWL_STYLE) & UDS_SETBUDDYINT)) return;
  std::string text = std::to_string(u.pos);
  // Digits and the minus sign are ASCII, so widening each char is enough.
  std::u16string wide(text.begin(), text.end());
  SetWindowTextW(u.buddy, wide.c_str());
}

// An arrow press: +1 toward the upper end, -1 toward the lower end.
void Step(HWND hwnd, UpDown& u, int direction) {
  // When upper is below lower, the up arrow lowers pos so it still moves toward upper; with the
  // default 100 to 0 range, up gives delta -1.
  const int delta = (u.upper >= u.lower ? 1 : -1) * direction;
  NMUPDOWN nm{{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), UDN_DELTAPOS}, u.pos, delta};
  HWND parent = GetParent(hwnd);
  // A nonzero reply cancels. The parent may also change iDelta, which is read back below.
  if (SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm))) return;
  const int low = std::min(u.lower, u.upper), high = std::max(u.lower, u.upper);
  int next = u.pos + nm.iDelta;
  // With UDS_WRAP, passing one end jumps to the other: range 0 to 10, pos 10, step +1 gives 11,
  // then 0. Without it, the clamp stops at the end.
  if (GetWindowLongW(hwnd, GWL_STYLE) & UDS_WRAP) {
    if (next > high) next = low;
    if (next < low) next = high;
  }
  u.pos = std::clamp(next, low, high);
  ShowInBuddy(hwnd, u);
  const UINT message = (GetWindowLongW(hwnd, GWL_STYLE) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  // The parent hears SB_THUMBPOSITION and then SB_ENDSCROLL, with pos in the high word of wParam
  // cut to 16 bits.
  SendMessageW(parent, message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(u.pos)), reinterpret_cast<LPARAM>(hwnd));
  SendMessageW(parent, message, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(u.pos)), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // Messages before this or after WM_NCDESTROY go to DefWindowProcW.
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new UpDown));
    return TRUE;
  }
  UpDown* u = StateOf(hwnd);
  if (!u) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      // UDS_AUTOBUDDY takes the window just before this one in z-order.
      if (GetWindowLongW(hwnd, GWL_STYLE) & UDS_AUTOBUDDY) u->buddy = GetWindow(hwnd, GW_HWNDPREV);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, 0, 0);
      delete u;
      return 0;
    case UDM_SETRANGE:
      // The low word is the upper end and the high word the lower end, each sign-extended from 16
      // bits; UDM_GETRANGE packs them the same way.
      u->upper = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
      u->lower = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
      u->pos = Clamp(*u, u->pos);
      return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(u->upper), static_cast<WORD>(u->lower));
    case UDM_SETRANGE32:
      u->lower = static_cast<int>(wParam);
      u->upper = static_cast<int>(lParam);
      // pos is clamped to the new range, but the buddy text is not rewritten.
      u->pos = Clamp(*u, u->pos);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = u->lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = u->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = u->pos;
      u->pos = Clamp(*u, msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)))
                                          : static_cast<int>(lParam));
      ShowInBuddy(hwnd, *u);
      // Returns the previous position.
      return old;
    }
    // The high word is zero, which reports success.
    case UDM_GETPOS: return MAKELONG(static_cast<WORD>(u->pos), 0);
    case UDM_GETPOS32:
      // No error is written through the optional pointer.
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = FALSE;
      return u->pos;
    case UDM_SETBUDDY: {
      HWND old = u->buddy;
      u->buddy = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(u->buddy);
    case WM_KEYDOWN:
      // Up and Right step toward upper; Down and Left step toward lower.
      if (wParam == static_cast<WPARAM>(VK_UP) || wParam == static_cast<WPARAM>(VK_RIGHT)) Step(hwnd, *u, +1);
      if (wParam == static_cast<WPARAM>(VK_DOWN) || wParam == static_cast<WPARAM>(VK_LEFT)) Step(hwnd, *u, -1);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_PAINT: {
      // Its two arrows, one above the other (side by side with UDS_HORZ).
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      if (!hdc) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      const bool horizontal = (GetWindowLongW(hwnd, GWL_STYLE) & UDS_HORZ) != 0;
      const UINT inactive = IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE;
      RECT first = r, second = r;
      if (horizontal) {
        // Splits in half: left and right with UDS_HORZ, else top and bottom.
        first.right = second.left = (r.left + r.right) / 2;
      } else {
        first.bottom = second.top = (r.top + r.bottom) / 2;
      }
      DrawFrameControl(hdc, &first, DFC_SCROLL, (horizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | inactive);
      DrawFrameControl(hdc, &second, DFC_SCROLL, (horizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | inactive);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // WM_PAINT covers the whole client area with the two arrows.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace pxl::commctrl {
LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
}  // namespace pxl::commctrl

void InitCommonControls() {
  // call_once makes repeated calls, from the load-time constructor and from callers, register only
  // once.
  static std::once_flag once;
  std::call_once(once, [] {
    // Each class reserves one pointer of extra bytes for its state pointer at offset 0.
    // CS_GLOBALCLASS makes the class usable from any module.
    WNDCLASSW updown{CS_GLOBALCLASS, UpDownProc, 0, sizeof(void*), nullptr, nullptr, nullptr, nullptr, nullptr,
                     UPDOWN_CLASSW};
    RegisterClassW(&updown);
    const std::pair<WNDPROC, LPCWSTR> kClasses[] = {{pxl::commctrl::ListViewProc, WC_LISTVIEWW},
                                                    {pxl::commctrl::TreeViewProc, WC_TREEVIEWW},
                                                    {pxl::commctrl::TooltipProc, TOOLTIPS_CLASSW}};
    for (const auto& [proc, name] : kClasses) {
      WNDCLASSW wc{CS_GLOBALCLASS, proc, 0, sizeof(void*), nullptr, nullptr, nullptr, nullptr, nullptr, name};
      RegisterClassW(&wc);
    }
  });
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // Only dwSize is checked; every class is registered regardless of dwICC.
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  InitCommonControls();
  return TRUE;
}

// Loading the library registers its classes, as the system's loader does.
__attribute__((constructor)) static void RegisterAtLoad() { InitCommonControls(); }
