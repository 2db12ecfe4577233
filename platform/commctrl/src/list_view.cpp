// The list view: columns (title and width) and items with subitem texts, a
// parameter and a state, as a report view keeps and draws them. Every
// change of an item's state is asked of the parent first and told after;
// clicks and the arrow keys select as a user expects. It describes itself
// to tests as a grid of its columns and rows too.
#include <algorithm>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "control_look.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "user/test_driver.h"
#include "user/window_picture.h"

namespace pxl::commctrl {
namespace {

// Width is in pixels and stays 0 unless the column was inserted with LVCF_WIDTH.
struct Column {
  std::u16string title;
  int width = 0;
};
// `state` holds only kStates bits. `texts` grows when a later subitem is set, so it may be shorter
// than the column count.
struct Item {
  std::vector<std::u16string> texts;  // item text, then subitems
  UINT state = 0;
  LPARAM param = 0;
};
// Owned by the window through extra-bytes slot 0: made on WM_NCCREATE and deleted on WM_NCDESTROY.
// `top` is the index of the first item shown.
struct ListView {
  std::vector<Column> columns;
  std::vector<Item> items;
  int top = 0;
  DWORD exstyle = 0;
};

// The only state bits kept; any other bits in a requested state are dropped.
constexpr UINT kStates = LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED;
constexpr int kCellPadding = 4;

// Null before WM_NCCREATE and after WM_NCDESTROY. Code that notifies the parent fetches it again
// afterwards, because the parent's handler may change or destroy the control.
ListView* StateOf(HWND hwnd) { return reinterpret_cast<ListView*>(GetWindowLongPtrW(hwnd, 0)); }

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
bool IsReport(HWND hwnd) { return (StyleOf(hwnd) & LVS_TYPEMASK) == LVS_REPORT; }

// Where the header, the rows and the scroll bar lie.
struct Geometry {
  RECT rows{};    // the area of the rows (without the scroll bar)
  RECT header{};  // empty without one
  int row = 16;
  int shown = 1;
  bool bar = false;
};

// The header is a text row plus 6 pixels, and each item row is a text row plus 3; `shown` counts
// the whole rows that fit, at least 1. With 200 pixels inside the border, a header of 22 and rows
// of 19, shown is 178/19 = 9. Ten items then need the bar, which takes 17 pixels from the width of
// the rows.
Geometry Measure(HWND hwnd, const ListView& v) {
  Geometry g;
  const RECT r = InsideBorder(hwnd);
  const bool header = IsReport(hwnd) && !(StyleOf(hwnd) & LVS_NOCOLUMNHEADER);
  const int headerHeight = header ? RowHeight(hwnd, 6) : 0;
  g.header = RECT{r.left, r.top, r.right, r.top + headerHeight};
  g.row = RowHeight(hwnd, 3);
  g.shown = std::max(1, static_cast<int>(r.bottom - r.top - headerHeight) / g.row);
  g.bar = static_cast<int>(v.items.size()) > g.shown;
  g.rows = RECT{r.left, r.top + headerHeight, r.right - (g.bar ? kScrollBarWidth : 0), r.bottom};
  return g;
}

int TotalWidth(const ListView& v) {
  int total = 0;
  for (const Column& c : v.columns) total += c.width;
  return total;
}

// The item's row (LVIR_BOUNDS) or its label, the first column (LVIR_LABEL),
// in client coordinates; rows above the top lie above the area.
RECT ItemRect(HWND hwnd, const ListView& v, const Geometry& g, int index, int part) {
  // The offset is measured from `top`. With rows starting at 22, rows of 19, top 3 and index 5,
  // the row starts at 60.
  const LONG top = g.rows.top + (index - v.top) * g.row;
  RECT r{g.rows.left, top, g.rows.right, top + g.row};
  // In report view a row ends at the sum of the column widths, and LVIR_LABEL ends at the first
  // column. Outside report view, or without columns, the row spans the whole row area.
  if (IsReport(hwnd) && !v.columns.empty()) {
    r.right = r.left + (part == LVIR_LABEL ? v.columns[0].width : TotalWidth(v));
  }
  return r;
}

// With LVS_EX_FULLROWSELECT a point anywhere on the row counts; otherwise only the first column
// does, so a point over a subitem misses.
int HitTest(HWND hwnd, const ListView& v, POINT pt) {
  const Geometry g = Measure(hwnd, v);
  if (!PtInRect(&g.rows, pt)) return -1;
  const int index = v.top + static_cast<int>(pt.y - g.rows.top) / g.row;
  if (index < 0 || index >= static_cast<int>(v.items.size())) return -1;
  const int part = (v.exstyle & LVS_EX_FULLROWSELECT) ? LVIR_BOUNDS : LVIR_LABEL;
  RECT hit = ItemRect(hwnd, v, g, index, part);
  return PtInRect(&hit, pt) ? index : -1;
}

// Scrolls as little as needed: an item above the view becomes the top row, and one below becomes
// the last row shown. With shown 9 and index 20 from top 0, top becomes 12. The window is
// repainted only if top moved.
void EnsureVisible(HWND hwnd, ListView& v, int index) {
  const Geometry g = Measure(hwnd, v);
  const int before = v.top;
  if (index < v.top) v.top = index;
  if (index >= v.top + g.shown) v.top = index - g.shown + 1;
  v.top = std::clamp(v.top, 0, std::max(0, static_cast<int>(v.items.size()) - g.shown));
  if (v.top != before) InvalidateRect(hwnd, nullptr, TRUE);
}

// Changes one item's state as the parent allows; false when it refused or
// the item went meanwhile.
bool ChangeState(HWND hwnd, int index, UINT state, UINT mask) {
  ListView* v = StateOf(hwnd);
  if (!v || index < 0 || index >= static_cast<int>(v->items.size())) return false;
  Item& item = v->items[static_cast<std::size_t>(index)];
  const UINT old = item.state;
  // Bits outside `mask` are kept and bits inside it are taken from `state`, limited to kStates. A
  // request that changes nothing answers true without notifying the parent.
  const UINT next = (old & ~mask) | (state & mask & kStates);
  if (next == old) return true;
  NMLISTVIEW n{};
  n.iItem = index;
  n.uNewState = next;
  n.uOldState = old;
  n.uChanged = LVIF_STATE;
  n.lParam = item.param;
  // A nonzero answer to LVN_ITEMCHANGING refuses the change.
  if (NotifyParent(hwnd, &n.hdr, LVN_ITEMCHANGING)) return false;
  // Fetched again because the parent's handler may have deleted items or destroyed the control.
  v = StateOf(hwnd);
  if (!v || index >= static_cast<int>(v->items.size())) return false;
  v->items[static_cast<std::size_t>(index)].state = next;
  InvalidateRect(hwnd, nullptr, TRUE);
  // Built again, and `param` read again from the item, for the LVN_ITEMCHANGED notice.
  n = NMLISTVIEW{};
  n.iItem = index;
  n.uNewState = next;
  n.uOldState = old;
  n.uChanged = LVIF_STATE;
  n.lParam = v->items[static_cast<std::size_t>(index)].param;
  NotifyParent(hwnd, &n.hdr, LVN_ITEMCHANGED);
  return true;
}

// Sets the state of an item (or of every item, -1), keeping one focused
// item and, with LVS_SINGLESEL, one selected item.
bool SetState(HWND hwnd, int index, UINT state, UINT mask) {
  ListView* v = StateOf(hwnd);
  if (!v) return false;
  // Index -1 applies the change to every item, but focus is never given to all of them. A refusal
  // on one item does not stop the others; the answer is true only if none refused.
  if (index == -1) {
    bool all = true;
    for (int i = 0; v && i < static_cast<int>(v->items.size()); ++i, v = StateOf(hwnd)) {
      all = ChangeState(hwnd, i, state, mask & ~LVIS_FOCUSED) && all;
    }
    return all;
  }
  if (index < 0 || index >= static_cast<int>(v->items.size())) return false;
  UINT exclusive = 0;
  // Focus is always exclusive, while selection is exclusive only with LVS_SINGLESEL. Other holders
  // lose the bit first, each through ChangeState, so the parent sees and may refuse each change.
  if (mask & state & LVIS_FOCUSED) exclusive |= LVIS_FOCUSED;
  if ((mask & state & LVIS_SELECTED) && (StyleOf(hwnd) & LVS_SINGLESEL)) exclusive |= LVIS_SELECTED;
  for (int i = 0; exclusive && v && i < static_cast<int>(v->items.size()); ++i, v = StateOf(hwnd)) {
    if (i != index && (v->items[static_cast<std::size_t>(i)].state & exclusive)) ChangeState(hwnd, i, 0, exclusive);
  }
  return ChangeState(hwnd, index, state, mask);
}

// A click or a key on item `index` (-1: none): it alone is selected and
// focused, or with `toggle` its selection flips.
void SelectByUser(HWND hwnd, int index, bool toggle) {
  ListView* v = StateOf(hwnd);
  if (!v) return;
  // Ctrl-click in a multi-select list flips only the target's selection and moves focus to it,
  // leaving the other items as they are. A toggle with index -1 falls through to the plain path.
  if (toggle && index >= 0 && !(StyleOf(hwnd) & LVS_SINGLESEL)) {
    const bool selected = (v->items[static_cast<std::size_t>(index)].state & LVIS_SELECTED) != 0;
    SetState(hwnd, index, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return;
  }
  // Every other item is deselected first. A click on nothing (-1) therefore only deselects, and
  // focus stays where it was.
  for (int i = 0; v && i < static_cast<int>(v->items.size()); ++i, v = StateOf(hwnd)) {
    if (i != index) ChangeState(hwnd, i, 0, LVIS_SELECTED);
  }
  if (index >= 0) {
    SetState(hwnd, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if ((v = StateOf(hwnd))) EnsureVisible(hwnd, *v, index);
  }
}

// Searches from the item after `start` (before it with LVNI_ABOVE) for one that has every wanted
// bit. With start -1 the search begins at 0, and with no wanted flags the first item reached
// matches. Answers -1 when none matches.
int NextItem(const ListView& v, int start, UINT flags) {
  const UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED);
  const int count = static_cast<int>(v.items.size());
  const int step = (flags & LVNI_ABOVE) ? -1 : 1;
  for (int i = start + step; i >= 0 && i < count; i += step) {
    if ((v.items[static_cast<std::size_t>(i)].state & want) == want) return i;
  }
  return -1;
}

void Paint(HWND hwnd, ListView& v) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW));
  DrawBorder(hdc, hwnd, client);
  const Geometry g = Measure(hwnd, v);
  HGDIOBJ oldFont = SelectObject(hdc, FontOf(hwnd));
  SetBkMode(hdc, TRANSPARENT);
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  const bool focused = GetFocus() == hwnd;
  const UINT cellFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  // The header is drawn only when Measure gave it a height.
  if (g.header.bottom > g.header.top) {
    RECT bar = g.header;
    FillRect(hdc, &bar, GetSysColorBrush(COLOR_3DFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    LONG x = g.header.left;
    for (const Column& c : v.columns) {
      // A column is clipped at the right edge, and a column starting past the edge is skipped.
      RECT cell{x, g.header.top, std::min<LONG>(x + c.width, g.header.right), g.header.bottom};
      x += c.width;
      if (cell.right <= cell.left) continue;
      DrawEdge(hdc, &cell, EDGE_RAISED, BF_RECT | BF_ADJUST);
      cell.left += kCellPadding;
      DrawTextW(hdc, c.title.c_str(), static_cast<int>(c.title.size()), &cell, cellFormat);
    }
  }
  // Outside report view the selection mark covers the whole row. In report view without
  // LVS_EX_FULLROWSELECT it covers only the first column.
  const bool fullRow = (v.exstyle & LVS_EX_FULLROWSELECT) != 0 || !IsReport(hwnd);
  // One row more than `shown` is drawn so that a partly visible last row appears; the loop stops
  // at the bottom of the row area.
  for (int i = v.top; i < static_cast<int>(v.items.size()) && i < v.top + g.shown + 1; ++i) {
    const Item& item = v.items[static_cast<std::size_t>(i)];
    RECT row = ItemRect(hwnd, v, g, i, LVIR_BOUNDS);
    row.right = std::min(row.right, g.rows.right);
    if (row.top >= g.rows.bottom) break;
    const bool selected = (item.state & LVIS_SELECTED) != 0;
    // The selection is drawn when the control has focus or has LVS_SHOWSELALWAYS. An unfocused
    // selection is filled with COLOR_3DFACE.
    const bool showSelection = selected && (focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS));
    RECT mark = fullRow ? row : ItemRect(hwnd, v, g, i, LVIR_LABEL);
    mark.right = std::min(mark.right, g.rows.right);
    if (showSelection) FillRect(hdc, &mark, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_3DFACE));
    LONG x = row.left;
    // A report view without columns still draws the item text, in one cell as wide as the row.
    const std::size_t cells = IsReport(hwnd) ? std::max<std::size_t>(v.columns.size(), 1) : 1;
    for (std::size_t c = 0; c < cells; ++c) {
      const int width = IsReport(hwnd) && c < v.columns.size() ? v.columns[c].width : static_cast<int>(row.right - row.left);
      // Each cell is inset 4 pixels on the left and 2 on the right, and clipped to the row area.
      RECT cell{x + kCellPadding, row.top, std::min<LONG>(x + width, g.rows.right) - kCellPadding / 2, row.bottom};
      x += width;
      const bool inMark = showSelection && (fullRow || c == 0);
      SetTextColor(hdc, !enabled ? GetSysColor(COLOR_GRAYTEXT)
                        : inMark && focused ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                            : GetSysColor(COLOR_WINDOWTEXT));
      if (c < item.texts.size() && cell.right > cell.left)
        DrawTextW(hdc, item.texts[c].c_str(), static_cast<int>(item.texts[c].size()), &cell, cellFormat);
    }
    if (v.exstyle & LVS_EX_GRIDLINES) {
      RECT line{row.left, row.bottom - 1, row.right, row.bottom};
      FillRect(hdc, &line, GetSysColorBrush(COLOR_3DLIGHT));
    }
    // The focus rectangle follows the selection mark and appears only while the control has focus.
    if (focused && (item.state & LVIS_FOCUSED)) DrawFocusRect(hdc, &mark);
  }
  if (g.bar) {
    // The bar fills the 17 pixels Measure took from the rows, from the bottom of the header down.
    RECT bar{g.rows.right, g.header.bottom, g.rows.right + kScrollBarWidth, g.rows.bottom};
    DrawRowScrollBar(hdc, bar, v.top, static_cast<int>(v.items.size()), g.shown, !enabled);
  }
  SelectObject(hdc, oldFont);
  EndPaint(hwnd, &ps);
}

void NotifyDeleted(HWND hwnd, int index, LPARAM param) {
  NMLISTVIEW n{};
  n.iItem = index;
  n.lParam = param;
  NotifyParent(hwnd, &n.hdr, LVN_DELETEITEM);
}

void NotifyClick(HWND hwnd, UINT code, int index, POINT pt) {
  NMITEMACTIVATE n{};
  n.iItem = index;
  n.ptAction = pt;
  NotifyParent(hwnd, &n.hdr, code);
}

}  // namespace

LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The state is made at WM_NCCREATE, before any other message needs it.
  if (msg == WM_NCCREATE) {
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new ListView));
    return TRUE;
  }
  ListView* v = StateOf(hwnd);
  // Messages that arrive before the state exists, or after it is deleted, go to the default
  // procedure.
  if (!v) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const int count = static_cast<int>(v->items.size());
  // wParam is read as signed, so -1 passed in wParam stays -1.
  const auto index = static_cast<int>(static_cast<INT_PTR>(wParam));
  switch (msg) {
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, 0, 0);
      delete v;
      return 0;
    case WM_PAINT: Paint(hwnd, *v); return 0;
    // Paint fills the whole client area itself, so the erase is reported as done.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    // Asks for the arrow keys so that they reach the control inside a dialog.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      const POINT pt = PointOf(lParam);
      const int hit = HitTest(hwnd, *v, pt);
      // Ctrl toggles. A click on empty space deselects every item, and NM_CLICK then carries -1.
      SelectByUser(hwnd, hit, (wParam & MK_CONTROL) != 0);
      NotifyClick(hwnd, NM_CLICK, hit, pt);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      const POINT pt = PointOf(lParam);
      NotifyClick(hwnd, NM_DBLCLK, HitTest(hwnd, *v, pt), pt);
      return 0;
    }
    case WM_KEYDOWN: {
      if (count == 0) return 0;
      // Keys move from the focused item. With none focused, VK_UP and VK_DOWN both land on 0. With
      // 30 items, focus 25 and shown 9, VK_NEXT gives 34, clamped to 29.
      const int focus = NextItem(*v, -1, LVNI_FOCUSED);
      const int shown = Measure(hwnd, *v).shown;
      int next = focus;
      switch (static_cast<int>(wParam)) {
        case VK_UP: next = focus < 0 ? 0 : focus - 1; break;
        case VK_DOWN: next = focus + 1; break;
        case VK_PRIOR: next = focus - shown; break;
        case VK_NEXT: next = focus + shown; break;
        case VK_HOME: next = 0; break;
        case VK_END: next = count - 1; break;
        default: return 0;
      }
      next = std::clamp(next, 0, count - 1);
      // A key that lands on the focused item reselects it only when it is not selected, so a
      // repeated Home on item 0 sends no notifications.
      if (next != focus || !(v->items[static_cast<std::size_t>(next)].state & LVIS_SELECTED))
        SelectByUser(hwnd, next, false);
      return 0;
    }
    case WM_VSCROLL: {
      // The thumb position is the signed high word of wParam.
      const int top = ScrolledTop(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), v->top, count,
                                  Measure(hwnd, *v).shown);
      if (top != v->top) {
        v->top = top;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case LVM_GETITEMCOUNT: return count;
    case LVM_DELETEITEM: {
      if (index < 0 || index >= count) return FALSE;
      NotifyDeleted(hwnd, index, v->items[static_cast<std::size_t>(index)].param);
      // The parent's LVN_DELETEITEM handler may have destroyed the control or removed items, so
      // both are checked before erasing.
      if (!(v = StateOf(hwnd)) || index >= static_cast<int>(v->items.size())) return FALSE;
      v->items.erase(v->items.begin() + index);
      // top is clamped to the last index, not to count - shown.
      v->top = std::clamp(v->top, 0, std::max(0, static_cast<int>(v->items.size()) - 1));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      NMLISTVIEW n{};
      n.iItem = -1;
      // A parent that answers TRUE wants no notice of each item.
      if (!NotifyParent(hwnd, &n.hdr, LVN_DELETEALLITEMS)) {
        // Copied so that the parent can change the list while being notified about each item.
        const std::vector<Item> items = v->items;
        for (int i = 0; i < static_cast<int>(items.size()); ++i) NotifyDeleted(hwnd, i, items[static_cast<std::size_t>(i)].param);
      }
      // The control may be gone after the notifications.
      if ((v = StateOf(hwnd))) {
        v->items.clear();
        v->top = 0;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_INSERTCOLUMNW: {
      const auto* c = reinterpret_cast<const LVCOLUMNW*>(lParam);
      if (!c) return -1;
      // wParam is the position, and a position past the end appends; the answer is the index
      // actually used.
      std::size_t at = std::min(static_cast<std::size_t>(wParam), v->columns.size());
      Column column;
      if ((c->mask & LVCF_TEXT) && c->pszText) column.title = c->pszText;
      if (c->mask & LVCF_WIDTH) column.width = c->cx;
      v->columns.insert(v->columns.begin() + static_cast<std::ptrdiff_t>(at), column);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case LVM_GETCOLUMNW: {
      auto* c = reinterpret_cast<LVCOLUMNW*>(lParam);
      // wParam is unsigned here, so a negative index arrives as a huge value and fails.
      if (!c || wParam >= v->columns.size()) return FALSE;
      if (c->mask & LVCF_WIDTH) c->cx = v->columns[wParam].width;
      if (c->mask & LVCF_TEXT) CopyText(v->columns[wParam].title, c->pszText, c->cchTextMax);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: return wParam < v->columns.size() ? v->columns[wParam].width : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (wParam >= v->columns.size()) return FALSE;
      // The width comes from the signed low word of lParam; negative widths become 0.
      v->columns[wParam].width = std::max(0, static_cast<int>(static_cast<short>(LOWORD(static_cast<DWORD>(lParam)))));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      // Only the item text can be inserted; subitems are set afterwards with LVM_SETITEMTEXTW.
      if (!item || item->iItem < 0 || item->iSubItem != 0) return -1;
      // An index past the end appends: with 3 items and iItem 10, the item goes in at 3.
      const int at = std::min(item->iItem, count);
      Item row;
      row.texts.resize(1);
      // A pszText of -1 is never read and leaves the text empty.
      if ((item->mask & LVIF_TEXT) && item->pszText && item->pszText != reinterpret_cast<LPWSTR>(-1))
        row.texts[0] = item->pszText;
      if (item->mask & LVIF_PARAM) row.param = item->lParam;
      // The starting state is stored without notifications and without clearing focus or selection
      // on other items.
      if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask & kStates;
      v->items.insert(v->items.begin() + at, std::move(row));
      InvalidateRect(hwnd, nullptr, TRUE);
      NMLISTVIEW n{};
      n.iItem = at;
      n.lParam = v->items[static_cast<std::size_t>(at)].param;
      NotifyParent(hwnd, &n.hdr, LVN_INSERTITEM);
      return at;
    }
    case LVM_SETITEMTEXTW: {
      const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (!item || index < 0 || index >= count || item->iSubItem < 0) return FALSE;
      auto& texts = v->items[static_cast<std::size_t>(index)].texts;
      const auto sub = static_cast<std::size_t>(item->iSubItem);
      // Subitems grow on demand: setting subitem 3 of an item that has only its item text leaves
      // subitems 1 and 2 empty.
      if (texts.size() <= sub) texts.resize(sub + 1);
      texts[sub] = item->pszText ? item->pszText : u"";
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item) return 0;
      // An index out of range still clears the caller's buffer, and the answer is 0.
      if (index < 0 || index >= count || item->iSubItem < 0) return CopyText(u"", item->pszText, item->cchTextMax);
      const auto& texts = v->items[static_cast<std::size_t>(index)].texts;
      const auto sub = static_cast<std::size_t>(item->iSubItem);
      return CopyText(sub < texts.size() ? texts[sub] : std::u16string(), item->pszText, item->cchTextMax);
    }
    case LVM_GETITEMW: {
      auto* item = reinterpret_cast<LVITEMW*>(lParam);
      if (!item || item->iItem < 0 || item->iItem >= count || item->iSubItem < 0) return FALSE;
      const Item& it = v->items[static_cast<std::size_t>(item->iItem)];
      if (item->mask & LVIF_TEXT) {
        const auto sub = static_cast<std::size_t>(item->iSubItem);
        CopyText(sub < it.texts.size() ? it.texts[sub] : std::u16string(), item->pszText, item->cchTextMax);
      }
      // Only the bits the caller asked for in stateMask are returned.
      if (item->mask & LVIF_STATE) item->state = it.state & item->stateMask;
      if (item->mask & LVIF_PARAM) item->lParam = it.param;
      return TRUE;
    }
    case LVM_SETITEMW: {
      const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (!item || item->iItem < 0 || item->iItem >= count || item->iSubItem < 0) return FALSE;
      Item& it = v->items[static_cast<std::size_t>(item->iItem)];
      if ((item->mask & LVIF_TEXT) && item->pszText) {
        const auto sub = static_cast<std::size_t>(item->iSubItem);
        if (it.texts.size() <= sub) it.texts.resize(sub + 1);
        it.texts[sub] = item->pszText;
      }
      if (item->mask & LVIF_PARAM) it.param = item->lParam;
      // Text and param are stored before the state, so when the parent refuses the state change
      // the call answers FALSE with the text and param already changed.
      InvalidateRect(hwnd, nullptr, TRUE);
      if (item->mask & LVIF_STATE) return SetState(hwnd, item->iItem, item->state, item->stateMask) ? TRUE : FALSE;
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
      if (!item) return FALSE;
      // The index comes from wParam, so -1 changes every item.
      return SetState(hwnd, index, item->state, item->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE:
      if (index < 0 || index >= count) return 0;
      // lParam is the mask of the bits wanted.
      return static_cast<LRESULT>(v->items[static_cast<std::size_t>(index)].state & static_cast<UINT>(lParam));
    case LVM_GETNEXTITEM: return NextItem(*v, index, static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(v->items.begin(), v->items.end(), [](const Item& i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r || index < 0 || index >= count) return FALSE;
      *r = ItemRect(hwnd, *v, Measure(hwnd, *v), index, r->left == LVIR_LABEL ? LVIR_LABEL : LVIR_BOUNDS);
      return TRUE;
    }
    case LVM_HITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
      if (!info) return -1;
      info->iItem = HitTest(hwnd, *v, info->pt);
      info->iSubItem = 0;
      // Every hit reports subitem 0 and the label, even in full-row mode.
      info->flags = info->iItem >= 0 ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
      return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
      if (index < 0 || index >= count) return FALSE;
      EnsureVisible(hwnd, *v, index);
      return TRUE;
    case LVM_GETTOPINDEX: return v->top;
    case LVM_GETCOUNTPERPAGE: return Measure(hwnd, *v).shown;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = v->exstyle;
      // A mask of 0 replaces every bit with lParam. The answer is the previous extended style.
      const auto mask = wParam ? static_cast<DWORD>(wParam) : ~DWORD{0};
      v->exstyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(v->exstyle);
    // For the test driver: scrolls the item into view and gives the centre of its label.
    case pxl::user::kItemPointMessage: {
      auto* pt = reinterpret_cast<POINT*>(lParam);
      if (!pt || index < 0 || index >= count) return 0;
      EnsureVisible(hwnd, *v, index);
      const RECT r = ItemRect(hwnd, *v, Measure(hwnd, *v), index, LVIR_LABEL);
      *pt = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      return 1;
    }
    // For the test driver: columns give titles and widths, and each item gives its item text then
    // its subitems, possibly fewer than there are columns.
    case pxl::user::kDescribeGridMessage: {
      auto* grid = reinterpret_cast<pxl::user::WindowGrid*>(lParam);
      if (!grid) return 0;
      for (const Column& c : v->columns) {
        grid->titles.push_back(c.title);
        grid->widths.push_back(c.width);
      }
      for (const Item& item : v->items) grid->rows.push_back(item.texts);
      return 1;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace pxl::commctrl
