// The built-in control classes: buttons (push, check, radio, group box),
// edits, list boxes, combo boxes, statics and scroll bars, with the
// notifications Windows sends for each.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "gdi/dc_draw.h"
#include "kernel/last_error.h"
#include "user/resources.h"
#include "window_state.h"

namespace pxl::user {
namespace {

// The low bits of the style (masked by BS_TYPEMASK) pick the button kind, and every kind test
// below compares against this value, so extra style bits never change the kind.
DWORD Kind(const Window& w) { return w.style & BS_TYPEMASK; }
bool IsRadio(const Window& w) { return Kind(w) == BS_RADIOBUTTON || Kind(w) == BS_AUTORADIOBUTTON; }
bool IsCheck(const Window& w) {
  DWORD k = Kind(w);
  return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE;
}

// A redraw is requested only when the state really differs; the new state is stored either way, so
// setting the same state twice repaints once.
void SetCheck(const std::shared_ptr<Window>& w, WPARAM state) {
  if (w->check != state) Redraw(w);
  w->check = state;
}

// An auto radio button checks itself and unchecks the other auto radio
// buttons of its group.
void CheckInGroup(const std::shared_ptr<Window>& w) {
  // Scans the parent's children around this button for its group. The start goes back to the
  // nearest window with WS_GROUP, that window included, and the end goes forward to the next one,
  // which is left out. Example: children A(WS_GROUP), B, C, D(WS_GROUP); clicking C gives A..C. A
  // button that has WS_GROUP itself starts its own group.
  HWND parent = w->parent;
  std::vector<HWND> all = Children(parent);
  auto it = std::find(all.begin(), all.end(), w->handle);
  // A button not found among its parent's children changes nothing, not even itself.
  if (it == all.end()) return;
  auto start = it;
  while (start != all.begin() && !(GetWindowLongW(*start, GWL_STYLE) & WS_GROUP)) --start;
  auto end = it + 1;
  while (end != all.end() && !(GetWindowLongW(*end, GWL_STYLE) & WS_GROUP)) ++end;
  for (auto g = start; g != end; ++g) {
    auto other = Find(*g);
    // Within the group only auto radio buttons of the button class are touched; plain radio
    // buttons and other controls keep their state.
    if (other && other->cls->name == WC_BUTTON && Kind(*other) == BS_AUTORADIOBUTTON)
      SetCheck(other, other == w ? BST_CHECKED : BST_UNCHECKED);
  }
}

// Releases a picture a control loaded for itself.
void ReleaseImage(HANDLE image, UINT type) {
  // A null handle, or a type other than icon or bitmap, releases nothing.
  if (!image) return;
  if (type == IMAGE_ICON) {
    DestroyIcon(static_cast<HICON>(image));
  } else if (type == IMAGE_BITMAP) {
    DeleteObject(image);
  }
}

// The class of the pop-up that ShowDropList creates; RegisterBuiltinClasses registers it with
// ComboListProc so that creation can find it.
constexpr LPCWSTR kComboListClass = u"ComboLBox";

// Shows the dropped list of a combo box below its field (or takes it away).
void ShowDropList(const std::shared_ptr<Window>& w, bool show) {
  // Hiding destroys the pop-up and clears drop_list in the same step, so a later hide or
  // WM_DESTROY finds nothing to destroy twice.
  if (!show) {
    if (w->drop_list) DestroyWindow(std::exchange(w->drop_list, nullptr));
    return;
  }
  RECT r;
  GetWindowRect(w->handle, &r);
  const int n = static_cast<int>(w->items.size());
  // The list is one row per item plus 2 for the border, kept between one row and drop_height. The
  // upper bound is raised to at least one row so std::clamp always gets low <= high. Example with
  // item_height 16 and drop_height 100: 3 items give 50, 10 items give 162 and are cut to 100, 0
  // items give 18.
  const int height = std::clamp(n * w->item_height + 2, w->item_height + 2, std::max(w->drop_height, w->item_height + 2));
  auto top = TopLevelOf(w);
  // The pop-up sits at the combo's screen left and bottom with the combo's width. It is owned by
  // the top-level window, or by none when TopLevelOf finds none.
  w->drop_list = CreateWindowExW(0, kComboListClass, u"", WS_POPUP | WS_BORDER | WS_VISIBLE, r.left, r.bottom,
                                 r.right - r.left, height, top ? top->handle : nullptr, nullptr, w->instance, nullptr);
  // The pop-up's userdata records the handle of the combo that dropped it.
  if (auto list = Find(w->drop_list)) list->userdata = reinterpret_cast<LONG_PTR>(w->handle);
}

// Auto kinds change their own state before BN_CLICKED goes out, so the parent reads the new state.
// The auto 3-state kind cycles 0, 1, 2, 0, which is unchecked, checked, indeterminate; other kinds
// only notify.
void ButtonClicked(const std::shared_ptr<Window>& w) {
  switch (Kind(*w)) {
    case BS_AUTOCHECKBOX: SetCheck(w, w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
    case BS_AUTO3STATE: SetCheck(w, (w->check + 1) % 3); break;
    case BS_AUTORADIOBUTTON: CheckInGroup(w); break;
    default: break;
  }
  NotifyParent(w->handle, BN_CLICKED);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    // Push buttons, group boxes and owner-draw buttons always report unchecked, whatever check
    // holds.
    case BM_GETCHECK: return (IsRadio(*w) || IsCheck(*w)) ? static_cast<LRESULT>(w->check) : BST_UNCHECKED;
    case BM_SETCHECK:
      if (IsRadio(*w) || IsCheck(*w)) {
        WPARAM state = wParam;
        // Only 3-state kinds keep the indeterminate value; other kinds take it as checked. Any
        // value above indeterminate also becomes checked, so wParam 5 stores BST_CHECKED.
        if (state == BST_INDETERMINATE && Kind(*w) != BS_3STATE && Kind(*w) != BS_AUTO3STATE) state = BST_CHECKED;
        SetCheck(w, state > BST_INDETERMINATE ? BST_CHECKED : state);
        // Checking a radio button gives it the group's tab stop.
        if (IsRadio(*w)) w->style = state ? (w->style | WS_TABSTOP) : (w->style & ~WS_TABSTOP);
      }
      return 0;
    // The check state sits in the low bits, with the pushed flag in bit 0x4 and focus in bit 0x8.
    case BM_GETSTATE: return static_cast<LRESULT>(w->check) | (w->pushed ? 0x4 : 0) | (GetFocus() == hwnd ? 0x8 : 0);
    case BM_SETSTATE: w->pushed = wParam != 0; Redraw(w); return 0;
    // Only the low 16 style bits are replaced with the low word of wParam; the high word, which
    // holds the WS_ flags, is kept.
    case BM_SETSTYLE: w->style = (w->style & ~0xFFFFu) | static_cast<DWORD>(wParam & 0xFFFF); Redraw(w); return 0;
    case BM_CLICK:
      // A disabled button ignores BM_CLICK and sends no notification.
      if (!(w->style & WS_DISABLED)) ButtonClicked(w);
      return 0;
    // The old handle is handed back and is not released here, and the new one is stored without
    // any ownership flag.
    case BM_SETIMAGE: {
      HANDLE old = w->image;
      w->image = reinterpret_cast<HANDLE>(lParam);
      w->image_type = static_cast<UINT>(wParam);
      Redraw(w);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(w->image);
    case WM_LBUTTONDOWN:
      // Group boxes never press, so the button-up that follows is ignored as well.
      if (Kind(*w) == BS_GROUPBOX) return 0;
      w->pushed = true;
      Redraw(w);
      // Owner-draw buttons press without taking the focus.
      if (Kind(*w) != BS_OWNERDRAW) SetFocus(hwnd);
      return 0;
    case WM_LBUTTONUP:
      // A release clicks only when pushed is set, that is after a press on this button or after
      // BM_SETSTATE.
      if (!w->pushed) return 0;
      w->pushed = false;
      Redraw(w);
      ButtonClicked(w);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus rectangle (and a push button's default frame) changes.
      Redraw(w);
      return 0;
    case WM_PAINT: PaintButton(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDBLCLK:
      // Only radio and owner-draw kinds report double-clicks to the parent.
      if (Kind(*w) == BS_RADIOBUTTON || Kind(*w) == BS_AUTORADIOBUTTON || Kind(*w) == BS_OWNERDRAW)
        NotifyParent(hwnd, BN_DBLCLK);
      return 0;
    case WM_KEYUP:
      // Releasing the space key clicks without any matching press, so a key-up alone is enough.
      if (wParam == VK_SPACE) ButtonClicked(w);
      return 0;
    case WM_GETDLGCODE:
      // Dialog navigation uses these codes to tell default from non-default push buttons and to
      // move between radio buttons.
      switch (Kind(*w)) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- Edit --------------------------------------------------------------------

// The clipboard holds one text.
struct Clipboard {
  // Guards text; ClipboardText and SetClipboardText both take it.
  std::mutex lock;
  std::u16string text;
};
Clipboard& ClipboardState() {
  // Built once on first use (function-local statics are initialised once, even across threads) and
  // never destroyed, so calls made during shutdown still find it.
  static Clipboard* c = new Clipboard;
  return *c;
}
// Hands back a copy made under the lock, so the caller holds no lock while it uses the text.
std::u16string ClipboardText() {
  std::lock_guard guard(ClipboardState().lock);
  return ClipboardState().text;
}

// Sends EN_UPDATE and then EN_CHANGE, both after the text has already changed.
void EditChanged(HWND hwnd) {
  NotifyParent(hwnd, EN_UPDATE);
  NotifyParent(hwnd, EN_CHANGE);
}

// Replaces the selection with `text` as far as the limit allows; false when
// nothing of it fitted.
bool ReplaceSelection(const std::shared_ptr<Window>& w, std::u16string text) {
  // a and b put the selection in order. kept is the length that stays outside it. Example: limit
  // 10, text 8, selection 2..4 and inserting "abcdef": kept is 6, and 6 + 6 > 10, so the insert is
  // cut to 4 characters and EN_MAXTEXT is sent. When kept already reaches the limit, nothing is
  // inserted.
  const DWORD a = std::min(w->sel_start, w->sel_end), b = std::max(w->sel_start, w->sel_end);
  const std::size_t kept = w->text.size() - (b - a);
  bool clipped = false;
  if (kept + text.size() > w->limit) {
    text.resize(w->limit > kept ? w->limit - kept : 0);
    clipped = true;
  }
  if (clipped) NotifyParent(w->handle, EN_MAXTEXT);
  // With nothing to insert and nothing selected, the text, caret and modified flag stay as they
  // are, though EN_MAXTEXT may already have gone out.
  if (text.empty() && a == b) return false;
  {
    // The text is changed only while TableLock is held.
    std::lock_guard guard(TableLock());
    w->text.replace(a, b - a, text);
  }
  // The caret collapses to just after the inserted text.
  w->sel_start = w->sel_end = a + static_cast<DWORD>(text.size());
  w->modified = true;
  Redraw(w);
  EditChanged(w->handle);
  // The result tells only whether inserted text remained; a deletion with empty text still changes
  // the text and notifies.
  return !text.empty();
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  // The length is taken before the message is handled, so the key handlers clamp against the
  // length at entry.
  const auto size = static_cast<DWORD>(w->text.size());
  switch (msg) {
    case WM_SETTEXT:
      // The default procedure stores the new text; then the caret goes to 0 and the modified flag
      // is cleared.
      DefWindowProcW(hwnd, msg, wParam, lParam);
      w->sel_start = w->sel_end = 0;
      w->modified = false;
      // A programmatic change notifies as typing does.
      EditChanged(hwnd);
      return TRUE;
    case EM_GETSEL: {
      // The optional pointers receive full 32-bit positions. The return value packs both into
      // 16-bit halves, so a position past 65535 reads as 0xFFFF there; 70000, for example, reads
      // as 65535.
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = w->sel_start;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = w->sel_end;
      return MAKELONG(static_cast<WORD>(std::min<DWORD>(w->sel_start, 0xFFFF)),
                      static_cast<WORD>(std::min<DWORD>(w->sel_end, 0xFFFF)));
    }
    case EM_SETSEL: {
      LONG start = static_cast<LONG>(wParam), end = static_cast<LONG>(lParam);
      // A start of -1 drops the selection onto its end and does not redraw.
      if (start == -1) {
        w->sel_start = w->sel_end;  // no selection, caret stays
        return 0;
      }
      // An end that is negative or past the text means the end of the text; then the start is
      // clamped and the two are put in order. Example with length 5: (4, 1) selects 1..4, and (2,
      // -1) selects 2..5.
      if (end < 0 || static_cast<DWORD>(end) > size) end = static_cast<LONG>(size);
      start = std::clamp<LONG>(start, 0, static_cast<LONG>(size));
      w->sel_start = static_cast<DWORD>(std::min(start, end));
      w->sel_end = static_cast<DWORD>(std::max(start, end));
      Redraw(w);
      return 0;
    }
    // A limit of zero means the largest limit, 0x7FFFFFFE.
    case EM_LIMITTEXT: w->limit = wParam ? static_cast<UINT>(wParam) : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return w->limit;
    case EM_GETMODIFY: return w->modified;
    case EM_SETMODIFY: w->modified = wParam != 0; return 0;
    case EM_SETREADONLY:
      w->style = wParam ? (w->style | ES_READONLY) : (w->style & ~ES_READONLY);
      Redraw(w);
      return TRUE;
    // EM_REPLACESEL goes through the limit and notifications but not the read-only check, and it
    // ignores wParam.
    case EM_REPLACESEL: ReplaceSelection(w, TextOf(reinterpret_cast<LPCWSTR>(lParam))); return 0;
    case WM_PASTE:
      if (!(w->style & ES_READONLY)) ReplaceSelection(w, ClipboardText());
      return 0;
    case WM_CHAR: {
      if (w->style & ES_READONLY) return 0;
      auto c = static_cast<char16_t>(wParam);
      // Ctrl+V.
      if (c == 0x16) return SendMessageW(hwnd, WM_PASTE, 0, 0);
      if (c == VK_BACK) {
        // Backspace with no selection first widens it one character to the left, then deletes it
        // through ReplaceSelection. At position 0 with nothing selected, nothing happens.
        if (w->sel_start == w->sel_end && w->sel_start > 0) --w->sel_start;
        if (w->sel_start != w->sel_end) ReplaceSelection(w, u"");
        return 0;
      }
      // Other control characters, such as tab and return, are dropped.
      if (c < 0x20) return 0;
      // ES_NUMBER admits ASCII digits only, and the case styles convert ASCII letters only.
      if ((w->style & ES_NUMBER) && (c < u'0' || c > u'9')) return 0;
      if ((w->style & ES_UPPERCASE) && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
      if ((w->style & ES_LOWERCASE) && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
      ReplaceSelection(w, std::u16string(1, c));
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_DELETE:
          if (w->style & ES_READONLY) return 0;
          // Delete with no selection widens it one character to the right unless the caret is at
          // the end.
          if (w->sel_start == w->sel_end && w->sel_end < size) ++w->sel_end;
          if (w->sel_start != w->sel_end) ReplaceSelection(w, u"");
          return 0;
        // Arrows collapse any selection: left steps back from sel_start and right steps on from
        // sel_end. Example with selection 2..5 in a text of length 5: left gives 1, right gives 5.
        case VK_LEFT: w->sel_start = w->sel_end = w->sel_start > 0 ? w->sel_start - 1 : 0; Redraw(w); return 0;
        case VK_RIGHT: w->sel_start = w->sel_end = std::min(w->sel_end + 1, size); Redraw(w); return 0;
        case VK_HOME: w->sel_start = w->sel_end = 0; Redraw(w); return 0;
        case VK_END: w->sel_start = w->sel_end = size; Redraw(w); return 0;
        default: return 0;
      }
    case WM_SETFOCUS: Redraw(w); NotifyParent(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: Redraw(w); NotifyParent(hwnd, EN_KILLFOCUS); return 0;
    // A click only takes the focus; the caret does not move.
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_PAINT: PaintEdit(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- List and combo boxes -----------------------------------------------------

struct ListMessages {
  // Each field holds one control's message number for a shared operation, so ListMessage serves
  // list boxes and combo boxes with one body.
  UINT add, insert, remove, reset, count, setcur, getcur, gettext, gettextlen, getdata, setdata, find, findexact,
      select, setheight, getheight;
  // The values returned for a bad index and for a full list.
  LRESULT err, errspace;
};
constexpr ListMessages kListBox{LB_ADDSTRING,  LB_INSERTSTRING,   LB_DELETESTRING,   LB_RESETCONTENT, LB_GETCOUNT,
                                LB_SETCURSEL,  LB_GETCURSEL,      LB_GETTEXT,        LB_GETTEXTLEN,   LB_GETITEMDATA,
                                LB_SETITEMDATA, LB_FINDSTRING,    LB_FINDSTRINGEXACT, LB_SELECTSTRING, LB_SETITEMHEIGHT,
                                LB_GETITEMHEIGHT, LB_ERR,         LB_ERRSPACE};
constexpr ListMessages kComboBox{CB_ADDSTRING,  CB_INSERTSTRING, CB_DELETESTRING,    CB_RESETCONTENT, CB_GETCOUNT,
                                 CB_SETCURSEL,  CB_GETCURSEL,    CB_GETLBTEXT,       CB_GETLBTEXTLEN, CB_GETITEMDATA,
                                 CB_SETITEMDATA, CB_FINDSTRING,  CB_FINDSTRINGEXACT, CB_SELECTSTRING, CB_SETITEMHEIGHT,
                                 CB_GETITEMHEIGHT, CB_ERR,       CB_ERRSPACE};

// Non-owner-draw lists always keep item text; owner-draw ones keep it only with the HASSTRINGS
// style. Otherwise the lParam of an add is stored as the item's data.
bool HasStrings(const Window& w, bool combo) {
  if (combo) return !(w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (w.style & CBS_HASSTRINGS);
  return !(w.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (w.style & LBS_HASSTRINGS);
}
bool Sorted(const Window& w, bool combo) { return (w.style & (combo ? CBS_SORT : LBS_SORT)) != 0; }

// The search starts just after `after` and wraps round, so all n items are tried once. Example
// with n = 4 and after = 2: it checks 3, 0, 1, 2. An after that is out of range starts at item 0.
// Both sides are compared through FoldName, as a prefix unless exact is set, so an empty key
// matches the first item tried.
int FindItem(const Window& w, int after, std::u16string_view text, bool exact) {
  const int n = static_cast<int>(w.items.size());
  if (n == 0) return -1;
  const std::u16string key = FoldName(text);
  int start = (after < -1 || after >= n) ? -1 : after;
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    std::u16string item = FoldName(w.items[static_cast<std::size_t>(i)].text);
    if (exact ? item == key : item.compare(0, key.size(), key) == 0) return i;
  }
  return -1;
}

// Scrolls a list box so that its caret item shows.
void ShowCaretItem(const std::shared_ptr<Window>& w) {
  // The visible rows are the height minus a 2-pixel border, divided by the row height, and never
  // fewer than 1. top then moves as little as it must. Example: height 102 and rows of 20 give 5
  // rows; with top 0 and caret 7, top becomes 3.
  const int shown = std::max(1, (w->rect.bottom - w->rect.top - 2) / std::max(1, w->item_height));
  if (w->caret < w->top) w->top = w->caret;
  if (w->caret >= w->top + shown) w->top = w->caret - shown + 1;
  w->top = std::max(0, w->top);
}

// The messages list and combo boxes share; answers true when handled.
bool ListMessage(const std::shared_ptr<Window>& w, const ListMessages& m, bool combo, UINT msg, WPARAM wParam,
                 LPARAM lParam, LRESULT* result) {
  auto& items = w->items;
  const int n = static_cast<int>(items.size());
  // The index is taken as signed, so -1 passed as a WPARAM counts as out of range.
  auto item_at = [&](WPARAM i) -> ListItem* {
    return static_cast<INT_PTR>(i) >= 0 && static_cast<INT_PTR>(i) < n ? &items[i] : nullptr;
  };
  auto text_of = [&](LPARAM l) {
    return HasStrings(*w, combo) ? TextOf(reinterpret_cast<LPCWSTR>(l)) : std::u16string();
  };
  // A full list sends ERRSPACE and changes nothing. A position outside 0..n appends. A selection
  // at or after the new slot shifts down one to stay on the same item. The result is the index
  // used.
  auto insert = [&](int at, LPARAM l) -> LRESULT {
    if (items.size() >= w->capacity) {
      NotifyParent(w->handle, combo ? CBN_ERRSPACE : LBN_ERRSPACE);
      return m.errspace;
    }
    ListItem item{text_of(l), HasStrings(*w, combo) ? 0 : l, false};
    if (at < 0 || at > n) at = n;
    {
      std::lock_guard guard(TableLock());
      items.insert(items.begin() + at, std::move(item));
    }
    if (w->cursel >= at) ++w->cursel;
    MeasureItems(w, at);
    Redraw(w);
    return at;
  };
  if (msg == m.add) {
    int at = n;
    // The insertion point goes after any equal keys (<=), so equal items keep the order they
    // arrived in. Unsorted lists, and owner-draw lists without strings, append.
    if (Sorted(*w, combo) && HasStrings(*w, combo)) {
      const std::u16string key = FoldName(text_of(lParam));
      at = 0;
      while (at < n && FoldName(items[static_cast<std::size_t>(at)].text) <= key) ++at;
    }
    *result = insert(at, lParam);
  } else if (msg == m.insert) {
    // -1 reaches insert as a negative position and appends, and n also appends; anything above n
    // is an error.
    const int at = static_cast<int>(static_cast<INT_PTR>(wParam));
    *result = at > n ? m.err : insert(at, lParam);
  } else if (msg == m.remove) {
    // The comma sets the result and still answers true, so the caller returns the error.
    if (!item_at(wParam)) return *result = m.err, true;
    const int at = static_cast<int>(wParam);
    {
      std::lock_guard guard(TableLock());
      items.erase(items.begin() + at);
    }
    // Removing the selected item clears the selection; a selection after it moves up one. caret
    // and top are left as they were.
    if (w->cursel == at) {
      w->cursel = -1;
    } else if (w->cursel > at) {
      --w->cursel;
    }
    Redraw(w);
    *result = static_cast<LRESULT>(items.size());
  } else if (msg == m.reset) {
    std::lock_guard guard(TableLock());
    items.clear();
    w->cursel = -1;
    w->top = 0;
    Redraw(w);
    *result = combo ? CB_OKAY : 0;
  } else if (msg == m.count) {
    *result = n;
  } else if (msg == m.setcur) {
    const int at = static_cast<int>(static_cast<INT_PTR>(wParam));
    // Any index out of range, including -1, clears the selection and then returns the error value.
    // The caret follows only a valid selection. A list box scrolls to the caret, while a combo
    // copies the item's text into its own text.
    w->cursel = (at >= 0 && at < n) ? at : -1;
    if (w->cursel >= 0) w->caret = w->cursel;
    if (!combo) ShowCaretItem(w);
    if (combo) {
      std::lock_guard guard(TableLock());
      w->text = w->cursel >= 0 ? items[static_cast<std::size_t>(w->cursel)].text : u"";
    }
    Redraw(w);
    *result = w->cursel >= 0 ? w->cursel : m.err;
  } else if (msg == m.getcur) {
    *result = w->cursel >= 0 ? w->cursel : m.err;
  } else if (msg == m.gettext) {
    ListItem* item = item_at(wParam);
    if (!item || !lParam) return *result = m.err, true;
    // For items without strings, the raw data value is copied into the caller's buffer and its
    // size is returned. For strings, the buffer must hold gettextlen + 1 characters, since the
    // terminator is written after the text.
    if (!HasStrings(*w, combo)) {
      std::memcpy(reinterpret_cast<void*>(lParam), &item->data, sizeof item->data);
      return *result = sizeof item->data, true;
    }
    auto* out = reinterpret_cast<LPWSTR>(lParam);
    std::copy(item->text.begin(), item->text.end(), out);
    out[item->text.size()] = 0;
    *result = static_cast<LRESULT>(item->text.size());
  } else if (msg == m.gettextlen) {
    ListItem* item = item_at(wParam);
    *result = !item ? m.err : HasStrings(*w, combo) ? static_cast<LRESULT>(item->text.size()) : sizeof(LPARAM);
  } else if (msg == m.getdata) {
    ListItem* item = item_at(wParam);
    *result = item ? item->data : m.err;
  } else if (msg == m.setdata) {
    ListItem* item = item_at(wParam);
    if (item) item->data = lParam;
    *result = item ? 0 : m.err;
  } else if (msg == m.find || msg == m.findexact || msg == m.select) {
    // Find, exact find and select share FindItem, and select uses the prefix match. A found item
    // is selected by sending setcur, so the combo's text and the list box's scroll follow.
    const int found = FindItem(*w, static_cast<int>(static_cast<INT_PTR>(wParam)),
                               TextOf(reinterpret_cast<LPCWSTR>(lParam)), msg == m.findexact);
    if (msg == m.select && found >= 0) SendMessageW(w->handle, m.setcur, static_cast<WPARAM>(found), 0);
    *result = found >= 0 ? found : m.err;
  } else if (msg == m.setheight) {
    // Only the low word of lParam is used. wParam is ignored, and items are not measured again
    // here.
    w->item_height = LOWORD(static_cast<DWORD>(lParam));
    *result = 0;
  } else if (msg == m.getheight) {
    *result = w->item_height;
  } else {
    return false;
  }
  return true;
}

// Moves a list box's selection as the arrow and paging keys do.
void MoveSelection(const std::shared_ptr<Window>& w, int to) {
  // The target is clamped to 0..n-1 and becomes both the selection and the caret. LBN_SELCHANGE
  // goes out only for a real change and only with LBS_NOTIFY; LB_SETCURSEL does not pass through
  // here and never notifies.
  const int n = static_cast<int>(w->items.size());
  if (n == 0) return;
  to = std::clamp(to, 0, n - 1);
  const bool changed = to != w->cursel;
  w->cursel = w->caret = to;
  ShowCaretItem(w);
  Redraw(w);
  if (changed && (w->style & LBS_NOTIFY)) NotifyParent(w->handle, LBN_SELCHANGE);
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  LRESULT result = 0;
  // The shared list messages are answered first; only the rest reach the switch.
  if (ListMessage(w, kListBox, false, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case LB_SETTABSTOPS: {
      w->tab_stops.clear();
      const auto* stops = reinterpret_cast<const int*>(lParam);
      // Copies wParam stops; a null array leaves the list of stops empty.
      for (WPARAM i = 0; stops && i < wParam; ++i) w->tab_stops.push_back(stops[i]);
      return TRUE;
    }
    case LB_GETTOPINDEX: return w->top;
    case LB_SETTOPINDEX:
      // An index past the last item is refused unless the list is empty, in which case any top is
      // stored.
      if (static_cast<std::size_t>(wParam) >= w->items.size() && !w->items.empty()) return LB_ERR;
      w->top = static_cast<int>(wParam);
      Redraw(w);
      return 0;
    case LB_GETCARETINDEX: return w->caret;
    case LB_SETCARETINDEX: w->caret = static_cast<int>(wParam); Redraw(w); return 0;
    case LB_GETSEL: {
      const auto i = static_cast<std::size_t>(wParam);
      if (i >= w->items.size()) return LB_ERR;
      // With LBS_MULTIPLESEL each item's flag is reported; otherwise the answer is whether the
      // item is the current selection.
      return (w->style & LBS_MULTIPLESEL) ? w->items[i].selected : w->cursel == static_cast<int>(i);
    }
    case LB_SETSEL: {
      if (!(w->style & LBS_MULTIPLESEL)) return LB_ERR;
      const auto i = static_cast<INT_PTR>(lParam);
      for (std::size_t k = 0; k < w->items.size(); ++k) {
        // An lParam of -1 applies the new state to every item.
        if (i == -1 || static_cast<INT_PTR>(k) == i) w->items[k].selected = wParam != 0;
      }
      Redraw(w);
      return 0;
    }
    case WM_KEYDOWN: {
      if (w->style & LBS_WANTKEYBOARDINPUT) {
        // The parent gets the key in the low word and the caret in the high word. An answer of -2
        // means it handled the key, an answer of 0 or more is the item to select, and any other
        // negative answer lets the default keys run.
        const LRESULT answer = SendMessageW(w->parent, WM_VKEYTOITEM,
                                            MAKEWPARAM(static_cast<WORD>(wParam), static_cast<WORD>(w->caret)),
                                            reinterpret_cast<LPARAM>(hwnd));
        if (answer == -2) return 0;
        if (answer >= 0) return MoveSelection(w, static_cast<int>(answer)), 0;
      }
      // A page is the full height divided by the row height, at least 1 row. Example: 100 pixels
      // with rows of 20 give 5.
      const int page = std::max(1, (w->rect.bottom - w->rect.top) / std::max(1, w->item_height));
      const int at = w->cursel < 0 ? 0 : w->cursel;
      switch (wParam) {
        // With no selection, up and down both go to item 0, and the paging keys count from item 0.
        case VK_UP: MoveSelection(w, w->cursel < 0 ? 0 : at - 1); break;
        case VK_DOWN: MoveSelection(w, w->cursel < 0 ? 0 : at + 1); break;
        case VK_HOME: MoveSelection(w, 0); break;
        case VK_END: MoveSelection(w, static_cast<int>(w->items.size()) - 1); break;
        case VK_PRIOR: MoveSelection(w, at - page); break;
        case VK_NEXT: MoveSelection(w, at + page); break;
        default: break;
      }
      return 0;
    }
    case WM_SETFOCUS:
      Redraw(w);
      if (w->style & LBS_NOTIFY) NotifyParent(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      Redraw(w);
      if (w->style & LBS_NOTIFY) NotifyParent(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_CREATE: MeasureItems(w, -1); return 0;
    case WM_PAINT: PaintListBox(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The low two style bits give the combo type; only the simple and drop-down types have an edit
// field.
bool HasEdit(const Window& w) { return (w.style & 3) == CBS_SIMPLE || (w.style & 3) == CBS_DROPDOWN; }

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  LRESULT result = 0;
  if (ListMessage(w, kComboBox, true, msg, wParam, lParam, &result)) return result;
  switch (msg) {
    case CB_SHOWDROPDOWN:
      // Only a real change acts. CBN_DROPDOWN goes out before the list appears, and CBN_CLOSEUP
      // after it is gone.
      if ((wParam != 0) != w->dropped) {
        w->dropped = wParam != 0;
        if (w->dropped) NotifyParent(hwnd, CBN_DROPDOWN);
        ShowDropList(w, w->dropped);
        if (!w->dropped) NotifyParent(hwnd, CBN_CLOSEUP);
        Redraw(w);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return w->dropped;
    case CB_LIMITTEXT: w->limit = wParam ? static_cast<UINT>(wParam) : 0x7FFFFFFE; return TRUE;
    case WM_SETTEXT: {
      // A combo with an edit field takes any text. One without it only accepts text that exactly
      // matches an item (compared through FoldName), which is then selected.
      if (HasEdit(*w)) return DefWindowProcW(hwnd, msg, wParam, lParam);
      const int found = FindItem(*w, -1, TextOf(reinterpret_cast<LPCWSTR>(lParam)), true);
      if (found < 0) return CB_ERR;
      SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
      return TRUE;
    }
    case WM_CHAR: {
      // Typing into the combo box's edit.
      if (!HasEdit(*w)) return 0;
      auto c = static_cast<char16_t>(wParam);
      {
        std::lock_guard guard(TableLock());
        // Typing only appends at the end or removes the last character, and it stops at the limit.
        // Any change clears the selection.
        if (c == VK_BACK) {
          if (!w->text.empty()) w->text.pop_back();
        } else if (c >= 0x20 && w->text.size() < w->limit) {
          w->text.push_back(c);
        } else {
          // Returning here leaves the lock scope, so the guard releases TableLock.
          return 0;
        }
      }
      w->cursel = -1;
      Redraw(w);
      NotifyParent(hwnd, CBN_EDITUPDATE);
      NotifyParent(hwnd, CBN_EDITCHANGE);
      return 0;
    }
    case WM_KEYDOWN: {
      const int n = static_cast<int>(w->items.size());
      // With no selection (-1), up gives max(0, -2) = 0 and down gives min(n-1, 0) = 0, so both
      // select the first item. An empty list changes nothing.
      int to = w->cursel;
      if (wParam == VK_UP) to = std::max(0, to - 1);
      else if (wParam == VK_DOWN) to = std::min(n - 1, to + 1);
      else if (wParam == VK_HOME) to = 0;
      else if (wParam == VK_END) to = n - 1;
      else return 0;
      if (n > 0 && to != w->cursel) {
        SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(to), 0);
        NotifyParent(hwnd, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_SETFOCUS: Redraw(w); NotifyParent(hwnd, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // Losing the focus closes the list first, so CBN_CLOSEUP goes out before CBN_KILLFOCUS.
      if (w->dropped) SendMessageW(hwnd, CB_SHOWDROPDOWN, FALSE, 0);
      Redraw(w);
      NotifyParent(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_CREATE: {
      // The window is its selection field; the list drops below it.
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      MeasureItems(w, -1);
      // The height given at creation covers field and list together. A non-simple combo shrinks to
      // its field and keeps the rest, at least one row, as the list height. Example: cy 200, field
      // 24 and rows of 16 give drop_height 176 and a 24-pixel window.
      const int whole = cs ? cs->cy : w->rect.bottom - w->rect.top;
      if ((w->style & 3) != CBS_SIMPLE) {
        w->drop_height = std::max(whole - w->field_height, w->item_height + 2);
        w->rect.bottom = w->rect.top + w->field_height;
      }
      return 0;
    }
    case WM_DESTROY:
      // The pop-up is owned by the top-level window, not the combo, so it is destroyed here
      // together with the combo.
      if (w->drop_list) DestroyWindow(std::exchange(w->drop_list, nullptr));
      return 0;
    case WM_PAINT: PaintComboBox(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- Static ------------------------------------------------------------------

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case STM_SETIMAGE:
    case STM_SETICON: {
      // STM_SETICON passes the icon in wParam. STM_SETIMAGE passes the type in wParam and the
      // handle in lParam. After either, the control owns no picture.
      HANDLE old = w->image;
      // A picture the control loaded itself goes with it; one given to it
      // stays its giver's.
      if (w->owns_image) ReleaseImage(old, w->image_type);
      w->owns_image = false;
      w->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? static_cast<LPARAM>(wParam) : lParam);
      w->image_type = msg == STM_SETICON ? IMAGE_ICON : static_cast<UINT>(wParam);
      Redraw(w);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON: return reinterpret_cast<LRESULT>(w->image);
    case WM_LBUTTONUP:
      // Clicks are reported only with SS_NOTIFY.
      if (w->style & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_DESTROY:
      // Only a picture the control owns is released, and the handle is cleared so nothing uses it
      // afterwards.
      if (w->owns_image) ReleaseImage(std::exchange(w->image, nullptr), w->image_type);
      w->owns_image = false;
      return 0;
    case WM_PAINT: PaintStatic(hwnd); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- Scroll bar ----------------------------------------------------------------

int ClampPos(const ScrollState& s, int pos) {
  // The highest position is max minus (page - 1), so the last page ends at max. Example: range
  // 0..99 with page 10 allows 0..90, and page 0 allows 0..99. When the page exceeds the range, the
  // position stays at min.
  const int top = s.max - std::max<int>(static_cast<int>(s.page) - 1, 0);
  return std::clamp(pos, s.min, std::max(s.min, top));
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  // A scroll bar control keeps its own state in the SB_CTL slot of its scroll array.
  ScrollState& s = w->scroll[SB_CTL];
  switch (msg) {
    case SBM_SETPOS: {
      const int old = s.pos;
      s.pos = ClampPos(s, static_cast<int>(wParam));
      Redraw(w);
      // Returns the position held before the change.
      return old;
    }
    case SBM_GETPOS: return s.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      const int old = s.pos;
      s.min = static_cast<int>(wParam);
      s.max = static_cast<int>(lParam);
      // A new range clamps the current position again. SBM_SETRANGE and SBM_SETRANGEREDRAW both
      // redraw.
      s.pos = ClampPos(s, s.pos);
      Redraw(w);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = s.min;
      if (lParam) *reinterpret_cast<int*>(lParam) = s.max;
      return 0;
    case SBM_SETSCROLLINFO: {
      const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (!info) return s.pos;
      if (info->fMask & SIF_RANGE) s.min = info->nMin, s.max = info->nMax;
      // The range is applied first, so the page is capped to the new range size, max - min + 1;
      // with 0..99, a page of 150 becomes 100. Then the position is clamped.
      if (info->fMask & SIF_PAGE) s.page = std::min<UINT>(info->nPage, static_cast<UINT>(s.max - s.min + 1));
      if (info->fMask & SIF_POS) s.pos = info->nPos;
      s.pos = ClampPos(s, s.pos);
      Redraw(w);
      return s.pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!info) return FALSE;
      if (info->fMask & SIF_RANGE) info->nMin = s.min, info->nMax = s.max;
      if (info->fMask & SIF_PAGE) info->nPage = s.page;
      if (info->fMask & SIF_POS) info->nPos = s.pos;
      // No separate drag position is kept, so the track position reports the current position.
      if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s.pos;
      return TRUE;
    }
    case WM_KEYDOWN: {
      WORD code;
      switch (wParam) {
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
      }
      // Keys become a scroll code for the parent, followed by SB_ENDSCROLL; the bar does not
      // change its own position here.
      const UINT message = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
      SendMessageW(w->parent, message, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(hwnd));
      SendMessageW(w->parent, message, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_PAINT: PaintScrollBar(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The dropped list of a combo box: a pop-up below its field, over what
// lies there.
LRESULT ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Paints and erases through shared helpers and does not look up its window.
  switch (msg) {
    case WM_PAINT: PaintComboList(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// The holder keeps the window alive while the caller uses the returned pointer into its scroll
// array. bar must lie between SB_HORZ and SB_CTL.
ScrollState* BarOf(HWND hwnd, int bar, std::shared_ptr<Window>* holder) {
  *holder = Check(hwnd);
  if (!*holder || bar < SB_HORZ || bar > SB_CTL) return nullptr;
  return &(*holder)->scroll[bar];
}

// Makes RegisterBuiltinClasses register the classes only once.
std::once_flag g_builtin_once;

}  // namespace

// Sent synchronously with the control id in the low word and the code in the high word; a control
// without a parent notifies no one.
void NotifyParent(HWND control, WORD code) {
  auto w = Find(control);
  if (!w || !w->parent) return;
  SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

// Replaces the shared text under the same lock that ClipboardText takes.
void SetClipboardText(std::u16string text) {
  std::lock_guard guard(ClipboardState().lock);
  ClipboardState().text = std::move(text);
}

void RegisterBuiltinClasses() {
  // Concurrent or repeated calls register once. The combo's pop-up class is registered together
  // with the visible classes, all with CS_GLOBALCLASS.
  std::call_once(g_builtin_once, [] {
    struct Builtin {
      LPCWSTR name;
      WNDPROC proc;
    };
    const Builtin builtins[] = {{WC_DIALOG, DialogClassProc()}, {WC_BUTTON, ButtonProc},   {WC_EDIT, EditProc},
                                {WC_LISTBOX, ListBoxProc},      {WC_COMBOBOX, ComboBoxProc}, {WC_STATIC, StaticProc},
                                {WC_SCROLLBAR, ScrollBarProc},  {kComboListClass, ComboListProc}};
    for (const auto& b : builtins) {
      WNDCLASSW wc{CS_GLOBALCLASS, b.proc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, b.name};
      AddClass(&wc);
    }
  });
}

}  // namespace pxl::user

using namespace pxl::user;

// SB_CTL goes to the control's own procedure. The window's own bars are set directly, without a
// redraw (the last argument is ignored). An invalid window or bar returns 0.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL) {
  if (bar == SB_CTL) return static_cast<int>(SendMessageW(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), 0));
  std::shared_ptr<Window> w;
  ScrollState* s = BarOf(hwnd, bar, &w);
  if (!s) return 0;
  const int old = s->pos;
  s->pos = ClampPos(*s, pos);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  // A window's own bars read their stored position; an invalid window or bar reads 0.
  if (bar == SB_CTL) return static_cast<int>(SendMessageW(hwnd, SBM_GETPOS, 0, 0));
  std::shared_ptr<Window> w;
  ScrollState* s = BarOf(hwnd, bar, &w);
  return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL) {
  // Only the range is set. The comma discards SetScrollInfo's result, so the answer only tells
  // whether the window exists.
  SCROLLINFO info{sizeof info, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  return SetScrollInfo(hwnd, bar, &info, FALSE), IsWindow(hwnd);
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
  // Fails whenever GetScrollInfo fails, and leaves both outputs untouched then.
  if (!GetScrollInfo(hwnd, bar, &info)) return FALSE;
  if (minPos) *minPos = info.nMin;
  if (maxPos) *maxPos = info.nMax;
  return TRUE;
}

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL) {
  if (!info) return 0;
  if (bar == SB_CTL) return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(info)));
  std::shared_ptr<Window> w;
  ScrollState* s = BarOf(hwnd, bar, &w);
  if (!s) return 0;
  if (info->fMask & SIF_RANGE) s->min = info->nMin, s->max = info->nMax;
  // For a window's own bars the page is stored as given, not capped to the range; ClampPos still
  // keeps the position in bounds.
  if (info->fMask & SIF_PAGE) s->page = info->nPage;
  if (info->fMask & SIF_POS) s->pos = info->nPos;
  s->pos = ClampPos(*s, s->pos);
  return s->pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!info) return FALSE;
  // A scroll bar control fills the structure in its SBM_GETSCROLLINFO handler, which reads the
  // same fields.
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  std::shared_ptr<Window> w;
  ScrollState* s = BarOf(hwnd, bar, &w);
  if (!s) return FALSE;
  if (info->fMask & SIF_RANGE) info->nMin = s->min, info->nMax = s->max;
  if (info->fMask & SIF_PAGE) info->nPage = s->page;
  if (info->fMask & SIF_POS) info->nPos = s->pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->pos;
  return TRUE;
}
