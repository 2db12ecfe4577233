// The tree view: items under items, with handles that are checked and never
// reused, expanded and collapsed, one of them selected (the caret); the
// parent is asked before and told after each change as Windows does. It
// paints its visible rows with lines, buttons and the selection.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commctrl/commctrl.h"
#include "control_look.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_state.h"
#include "gdi/dc_text.h"
#include "user/test_driver.h"

namespace pxl::commctrl {
namespace {

// Counts Node objects alive. Tree's constructor and destructor offset its root node, so the count
// covers items only, and LiveTreeItems reads it.
std::atomic<std::size_t> g_live_items{0};
// Handles come from one process-wide counter that only rises through fetch_add. A deleted item's
// handle is never handed out again, so a stale handle fails Lookup.
std::atomic<ULONG_PTR> g_next_handle{0x1000};

// One item. It owns its children through kids; parent is a plain back pointer that the tree walks
// and Level rely on.
struct Node {
  HTREEITEM handle = nullptr;
  std::u16string text;
  LPARAM param = 0;
  UINT state = 0;
  int children = -1;  // cChildren as set; -1: by its items
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> kids;

  Node() { ++g_live_items; }
  ~Node() { --g_live_items; }
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // True if it has items or its cChildren is positive. A cChildren of 0 or -1 with no items means
  // no button and no expanding.
  bool HasChildren() const { return !kids.empty() || children > 0; }
  bool Expanded() const { return (state & TVIS_EXPANDED) != 0; }
};

// Per-window state, kept in the window's extra bytes at offset 0 from WM_NCCREATE until
// WM_NCDESTROY.
struct Tree {
  Node root;  // not an item: the roots are its kids
  // Every live item by handle. Insert adds and Forget removes, and every handle from a caller is
  // checked through this map before use.
  std::map<HTREEITEM, Node*> items;
  // The selected item, or null. Select changes it, while Delete and a full delete may clear it
  // directly without notifications.
  HTREEITEM caret = nullptr;
  // The drop-highlight item, set by TVM_SELECTITEM with TVGN_DROPHILITE. It is painted like a
  // focused selection and is cleared when Forget drops its item.
  HTREEITEM drop = nullptr;
  int top = 0;  // the first visible row shown
  int indent = 19;
  // The root member has already counted itself, so this takes it back. The destructor adds it back
  // before the root's own destructor subtracts it.
  Tree() { --g_live_items; }  // the root is no item
  ~Tree() { ++g_live_items; }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
};

// Reads the Tree pointer stored at extra byte offset 0; it is null before WM_NCCREATE and after
// WM_NCDESTROY.
Tree* TreeOf(HWND hwnd) { return reinterpret_cast<Tree*>(GetWindowLongPtrW(hwnd, 0)); }
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

Node* Lookup(Tree& t, HTREEITEM h) {
  auto it = t.items.find(h);
  return it == t.items.end() ? nullptr : it->second;
}

// Depth below the invisible root: a root item is 0 and its child 1, since the loop stops at the
// ancestor whose parent is null.
int Level(const Node* n) {
  int level = 0;
  for (const Node* p = n->parent; p && p->parent; p = p->parent) ++level;
  return level;
}

// The rows a user sees when scrolled to the top: roots, and the children of
// expanded items.
void Visible(const Node& under, std::vector<Node*>* out) {
  // Depth-first, parent before children, so row order matches screen order. A collapsed item hides
  // its whole subtree even if items inside are marked expanded.
  for (const auto& kid : under.kids) {
    out->push_back(kid.get());
    if (kid->Expanded()) Visible(*kid, out);
  }
}
std::vector<Node*> Rows(const Tree& t) {
  std::vector<Node*> rows;
  Visible(t.root, &rows);
  return rows;
}
// Linear search; -1 if the node is hidden under a collapsed ancestor.
int RowOf(const std::vector<Node*>& rows, const Node* n) {
  auto it = std::find(rows.begin(), rows.end(), n);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// rows is the area left for items after the border and any scroll bar, row the height of one row,
// shown how many whole rows fit, and bar whether a scroll bar is needed.
struct Geometry {
  RECT rows{};
  int row = 16;
  int shown = 1;
  bool bar = false;
};

Geometry Measure(HWND hwnd, std::size_t count) {
  Geometry g;
  const RECT r = InsideBorder(hwnd);
  g.row = RowHeight(hwnd, 3);
  // At least one row even if the window is shorter than a row. For example, 100 pixels of 16-pixel
  // rows gives 6, and the partial row is not counted.
  g.shown = std::max(1, static_cast<int>(r.bottom - r.top) / g.row);
  // With 7 rows and 6 shown, the bar appears and takes kScrollBarWidth off the right of the rows.
  g.bar = static_cast<int>(count) > g.shown;
  g.rows = RECT{r.left, r.top, r.right - (g.bar ? kScrollBarWidth : 0), r.bottom};
  return g;
}

// Where the label of a node begins: one indent a level, and one more for
// the roots' lines and buttons with TVS_LINESATROOT.
int LabelLeft(HWND hwnd, const Tree& t, const Geometry& g, const Node* n) {
  const bool atRoot = (StyleOf(hwnd) & TVS_LINESATROOT) && (StyleOf(hwnd) & (TVS_HASLINES | TVS_HASBUTTONS));
  // For example, indent 19, a level-1 item and lines at root give left + 19 * 2 + 2 = left + 40.
  return g.rows.left + t.indent * (Level(n) + (atRoot ? 1 : 0)) + 2;
}

int TextWidth(HWND hwnd, const std::u16string& text) {
  SIZE size{};
  // Measures in the control's own font through a window DC; the width is 0 if no DC can be had.
  if (HDC hdc = GetDC(hwnd)) {
    HGDIOBJ old = SelectObject(hdc, FontOf(hwnd));
    GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);
  }
  return size.cx;
}

RECT RowRect(const Tree& t, const Geometry& g, int row) {
  // Rows above top give negative offsets, so the rect can lie above the visible area.
  const LONG top = g.rows.top + (row - t.top) * g.row;
  return RECT{g.rows.left, top, g.rows.right, top + g.row};
}

RECT LabelRect(HWND hwnd, const Tree& t, const Geometry& g, const Node* n, int row) {
  RECT r = RowRect(t, g, row);
  r.left = LabelLeft(hwnd, t, g, n);
  // Four pixels wider than the text, matching the 2-pixel inset Paint uses when it draws the
  // label.
  r.right = r.left + TextWidth(hwnd, n->text) + 4;
  return r;
}

struct Hit {
  Node* node = nullptr;
  UINT flags = TVHT_NOWHERE;
};

// Finds the row under pt, then classifies x against that row's label rect. Points outside the rows
// area (border, scroll bar) or below the last row give no node and TVHT_NOWHERE.
Hit HitTest(HWND hwnd, Tree& t, POINT pt) {
  const std::vector<Node*> rows = Rows(t);
  const Geometry g = Measure(hwnd, rows.size());
  Hit hit;
  if (!PtInRect(&g.rows, pt)) return hit;
  // pt.y is inside rows here, so the division is non-negative; adding top turns the screen row
  // into a Rows index.
  const int row = t.top + static_cast<int>(pt.y - g.rows.top) / g.row;
  if (row < 0 || row >= static_cast<int>(rows.size())) return hit;
  hit.node = rows[static_cast<std::size_t>(row)];
  const RECT label = LabelRect(hwnd, t, g, hit.node, row);
  // Tests run right to left: right of the label, on it, within one indent left of it where a
  // button is drawn (the same condition Paint uses), and anything further left counts as indent.
  if (pt.x >= label.right) hit.flags = TVHT_ONITEMRIGHT;
  else if (pt.x >= label.left) hit.flags = TVHT_ONITEMLABEL;
  else if (pt.x >= label.left - t.indent && (StyleOf(hwnd) & TVS_HASBUTTONS) && hit.node->HasChildren() &&
           (hit.node->parent != &t.root || (StyleOf(hwnd) & TVS_LINESATROOT)))
    hit.flags = TVHT_ONITEMBUTTON;
  else hit.flags = TVHT_ONITEMINDENT;
  return hit;
}

void Clamp(HWND hwnd, Tree& t) {
  const std::size_t count = Rows(t).size();
  // Keeps top within 0 to count - shown; for example, 10 rows with 6 shown allows 0 to 4. With no
  // more rows than fit, top is 0.
  t.top = std::clamp(t.top, 0, std::max(0, static_cast<int>(count) - Measure(hwnd, count).shown));
}

void EnsureVisible(HWND hwnd, Tree& t, Node* n) {
  // Ancestors are opened by setting the flag directly, with no expand notifications. This must
  // come before Rows so that n gets a row.
  for (Node* p = n->parent; p && p != &t.root; p = p->parent) p->state |= TVIS_EXPANDED;
  const std::vector<Node*> rows = Rows(t);
  const int row = RowOf(rows, n);
  const int shown = Measure(hwnd, rows.size()).shown;
  // Scrolls as little as needed: up to put n on the first row, or down to put it on the last shown
  // row.
  if (row < t.top) t.top = row;
  if (row >= t.top + shown) t.top = row - shown + 1;
  Clamp(hwnd, t);
  InvalidateRect(hwnd, nullptr, TRUE);
}

// Fills a notification item from a node. A null node leaves it zeroed, which is how a missing old
// or new selection is reported.
void Describe(const Node* n, TVITEMW* item) {
  *item = TVITEMW{};
  if (!n) return;
  item->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
  item->hItem = n->handle;
  item->state = n->state;
  item->stateMask = 0xFFFF;
  item->lParam = n->param;
}

// Re-checks after a notification, whose handler may have destroyed the window or deleted items. A
// null handle stands for no item and passes.
bool Alive(HWND hwnd, HTREEITEM h) {
  Tree* t = TreeOf(hwnd);
  return t && (h == nullptr || Lookup(*t, h));
}

// Moves the caret to `to` (null: none) as the parent allows.
bool Select(HWND hwnd, HTREEITEM to, UINT action) {
  Tree* t = TreeOf(hwnd);
  // Selecting the current caret again succeeds with no notifications; a window without a tree
  // fails.
  if (!t || t->caret == to) return t != nullptr;
  const HTREEITEM from = t->caret;
  NMTREEVIEWW n{};
  n.action = action;
  Describe(Lookup(*t, from), &n.itemOld);
  Describe(Lookup(*t, to), &n.itemNew);
  // A nonzero reply to TVN_SELCHANGING vetoes the change and leaves everything as it was.
  if (NotifyParent(hwnd, &n.hdr, TVN_SELCHANGINGW)) return false;
  if (!Alive(hwnd, from) || !Alive(hwnd, to)) return false;
  // The tree and nodes are looked up again because the parent's handler ran in between.
  t = TreeOf(hwnd);
  if (Node* old = Lookup(*t, from)) old->state &= ~TVIS_SELECTED;
  t->caret = to;
  if (Node* now = Lookup(*t, to)) {
    now->state |= TVIS_SELECTED;
    // The new selection is scrolled into view, which may expand its ancestors.
    EnsureVisible(hwnd, *t, now);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  // The notification is rebuilt so the old and new items report their states after the change.
  n = NMTREEVIEWW{};
  n.action = action;
  Describe(Lookup(*t, from), &n.itemOld);
  Describe(Lookup(*t, to), &n.itemNew);
  NotifyParent(hwnd, &n.hdr, TVN_SELCHANGEDW);
  return true;
}

// True if under is n or one of n's ancestors; a null n gives false.
bool Contains(const Node* under, const Node* n) {
  for (const Node* p = n; p; p = p->parent) {
    if (p == under) return true;
  }
  return false;
}

// Expands, collapses or toggles an item; a user's doing (a click, a key)
// is asked of the parent first and told after, TVM_EXPAND's is not.
bool Expand(HWND hwnd, HTREEITEM h, UINT code, bool byUser) {
  Tree* t = TreeOf(hwnd);
  Node* n = t ? Lookup(*t, h) : nullptr;
  if (!n) return false;
  // TVE_TOGGLE is TVE_EXPAND | TVE_COLLAPSE, so masking keeps only the action bits and drops any
  // other flag bits.
  const UINT how = code & TVE_TOGGLE;
  // Toggling picks the opposite of the current state; for example, TVE_TOGGLE on an expanded item
  // gives expand = false.
  const bool expand = how == TVE_TOGGLE ? !n->Expanded() : how == TVE_EXPAND;
  // No action, or nothing to open, fails. An item with a positive cChildren but no items can still
  // expand.
  if (how == 0 || !n->HasChildren()) return false;
  // Asking for the state it already has succeeds without notifications or a repaint.
  if (expand == n->Expanded()) return true;
  NMTREEVIEWW note{};
  note.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
  Describe(n, &note.itemNew);
  // Only a user's action is asked of the parent; a nonzero reply to TVN_ITEMEXPANDING cancels.
  if (byUser && NotifyParent(hwnd, &note.hdr, TVN_ITEMEXPANDINGW)) return false;
  if (!Alive(hwnd, h)) return false;
  t = TreeOf(hwnd);
  n = Lookup(*t, h);
  if (expand) {
    // TVIS_EXPANDEDONCE stays set after later collapses.
    n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  } else {
    n->state &= ~TVIS_EXPANDED;
    // A selection hidden by the collapse moves up to the collapsed item.
    if (Node* caret = Lookup(*t, t->caret); caret && caret != n && Contains(n, caret)) Select(hwnd, h, TVC_UNKNOWN);
    // Select ran the parent's handlers, which may have deleted this item or the window.
    if (!Alive(hwnd, h)) return false;
    t = TreeOf(hwnd);
    n = Lookup(*t, h);
  }
  // The row count changed, so the scroll position may now be past the end.
  Clamp(hwnd, *t);
  InvalidateRect(hwnd, nullptr, TRUE);
  if (byUser) {
    // itemNew is described again so TVN_ITEMEXPANDED carries the new state.
    Describe(n, &note.itemNew);
    NotifyParent(hwnd, &note.hdr, TVN_ITEMEXPANDEDW);
  }
  return true;
}

// Case-insensitive only for ASCII A to Z; other characters compare by code unit. A shorter string
// that is a prefix of the other sorts first, so "ab" comes before "AbC".
int CompareFolded(const std::u16string& a, const std::u16string& b) {
  auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

HTREEITEM Insert(HWND hwnd, Tree& t, const TVINSERTSTRUCTW* in) {
  // Null and TVI_ROOT both mean a root item. A handle that is not alive fails with null, and
  // nothing is inserted.
  Node* parent = in->hParent == nullptr || in->hParent == TVI_ROOT ? &t.root : Lookup(t, in->hParent);
  if (!parent) return nullptr;
  auto node = std::make_unique<Node>();
  const TVITEMW& item = in->item;
  // A text callback pointer is not stored, so such an item keeps empty text.
  if ((item.mask & TVIF_TEXT) && item.pszText && item.pszText != LPSTR_TEXTCALLBACKW) node->text = item.pszText;
  if (item.mask & TVIF_PARAM) node->param = item.lParam;
  // Only the bits in stateMask are taken, and never TVIS_SELECTED, since the caret is set only
  // through Select.
  if (item.mask & TVIF_STATE) node->state = item.state & item.stateMask & ~TVIS_SELECTED;
  if (item.mask & TVIF_CHILDREN) node->children = item.cChildren;
  node->parent = parent;
  node->handle = reinterpret_cast<HTREEITEM>(g_next_handle.fetch_add(1));
  auto& kids = parent->kids;
  auto at = kids.end();
  // Placement rules. TVI_FIRST goes to the front. TVI_SORT goes before the first sibling whose
  // text compares greater, so equal texts go after existing ones. A sibling's handle places it
  // right after that sibling. TVI_LAST, null or a handle that is not a sibling place it at the
  // end.
  if (in->hInsertAfter == TVI_FIRST) {
    at = kids.begin();
  } else if (in->hInsertAfter == TVI_SORT) {
    at = std::find_if(kids.begin(), kids.end(),
                      [&](const std::unique_ptr<Node>& k) { return CompareFolded(k->text, node->text) > 0; });
  } else if (in->hInsertAfter != TVI_LAST && in->hInsertAfter != nullptr) {
    auto after = std::find_if(kids.begin(), kids.end(),
                              [&](const std::unique_ptr<Node>& k) { return k->handle == in->hInsertAfter; });
    if (after != kids.end()) at = after + 1;
  }
  const HTREEITEM h = node->handle;
  // The map gets the raw pointer before the unique_ptr moves into kids; the node's address does
  // not change.
  t.items[h] = node.get();
  kids.insert(at, std::move(node));
  InvalidateRect(hwnd, nullptr, TRUE);
  return h;
}

// Removes n's subtree from the handle map, children before their parent, and appends each handle
// and lParam to gone in that order. The nodes themselves stay owned by their kids vectors.
void Forget(Tree& t, Node* n, std::vector<std::pair<HTREEITEM, LPARAM>>* gone) {
  for (auto& kid : n->kids) Forget(t, kid.get(), gone);
  gone->emplace_back(n->handle, n->param);
  t.items.erase(n->handle);
  // A forgotten drop target is cleared here; the caret is left to the caller.
  if (t.drop == n->handle) t.drop = nullptr;
}

// Deletes an item and its children (TVI_ROOT: every item). A deleted
// selection moves to the next item beside it, the one before, or the parent.
bool Delete(HWND hwnd, HTREEITEM h, bool notify) {
  Tree* t = TreeOf(hwnd);
  if (!t) return false;
  // Both null and TVI_ROOT delete every item.
  const bool all = h == nullptr || h == TVI_ROOT;
  Node* n = all ? &t->root : Lookup(*t, h);
  if (!n) return false;
  if (!all) {
    if (Node* caret = Lookup(*t, t->caret); caret && Contains(n, caret)) {
      auto& kin = n->parent->kids;
      auto self = std::find_if(kin.begin(), kin.end(), [&](const std::unique_ptr<Node>& k) { return k.get() == n; });
      // The successor of a deleted selection is the next sibling, else the previous one, else the
      // parent unless that is the invisible root, else no selection.
      Node* next = self + 1 != kin.end() ? (self + 1)->get() : self != kin.begin() ? (self - 1)->get()
                   : n->parent != &t->root                  ? n->parent
                                                             : nullptr;
      // This sends the selection notifications while the subtree is still intact and readable.
      Select(hwnd, next ? next->handle : nullptr, TVC_UNKNOWN);
      if (!Alive(hwnd, h)) return false;
      t = TreeOf(hwnd);
      n = Lookup(*t, h);
      // If the parent vetoed, the caret is still inside the subtree and is dropped with no
      // notification.
      if (t->caret && Contains(n, Lookup(*t, t->caret))) t->caret = nullptr;  // the parent refused
    }
  }
  std::vector<std::pair<HTREEITEM, LPARAM>> gone;
  if (all) {
    for (auto& kid : n->kids) Forget(*t, kid.get(), &gone);
    // Deleting everything drops the caret without notifications.
    t->caret = nullptr;
  } else {
    Forget(*t, n, &gone);
  }
  // The parent hears of each item while its handle is still good to read.
  if (notify) {
    // Notifications go children first, then their parent, in Forget's order.
    for (const auto& [handle, param] : gone) {
      NMTREEVIEWW note{};
      note.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
      note.itemOld.hItem = handle;
      note.itemOld.lParam = param;
      NotifyParent(hwnd, &note.hdr, TVN_DELETEITEMW);
    }
  }
  if (all) {
    // Freeing happens only after all notifications; clearing kids destroys every node recursively.
    t->root.kids.clear();
  } else {
    auto& kin = n->parent->kids;
    // Erasing destroys n's subtree with its unique_ptr, so n must not be used after this.
    kin.erase(std::find_if(kin.begin(), kin.end(), [&](const std::unique_ptr<Node>& k) { return k.get() == n; }));
  }
  Clamp(hwnd, *t);
  InvalidateRect(hwnd, nullptr, TRUE);
  return true;
}

// The neighbor step places away in the parent's kids. It is null past either end, for a null node,
// or for the invisible root.
HTREEITEM Sibling(const Node* n, int step) {
  if (!n || !n->parent) return nullptr;
  const auto& kin = n->parent->kids;
  auto self = std::find_if(kin.begin(), kin.end(), [&](const std::unique_ptr<Node>& k) { return k.get() == n; });
  const auto at = (self - kin.begin()) + step;
  return at >= 0 && at < static_cast<std::ptrdiff_t>(kin.size()) ? kin[static_cast<std::size_t>(at)]->handle : nullptr;
}

HTREEITEM NextItem(Tree& t, UINT code, HTREEITEM from) {
  Node* n = Lookup(t, from);
  const std::vector<Node*> rows = Rows(t);
  auto handleAt = [&](int row) {
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)]->handle : nullptr;
  };
  switch (code) {
    case TVGN_ROOT: return t.root.kids.empty() ? nullptr : t.root.kids.front()->handle;
    case TVGN_NEXT: return Sibling(n, 1);
    case TVGN_PREVIOUS: return Sibling(n, -1);
    case TVGN_PARENT: return n && n->parent != &t.root ? n->parent->handle : nullptr;
    case TVGN_CHILD: {
      // Null or TVI_ROOT ask for the first root item; an unknown handle gives null.
      const Node* under = from == nullptr || from == TVI_ROOT ? &t.root : n;
      return under && !under->kids.empty() ? under->kids.front()->handle : nullptr;
    }
    // The item at the scroll position, regardless of from.
    case TVGN_FIRSTVISIBLE: return handleAt(t.top);
    // A hidden item has no next visible one; without the -1 check it would get row 0.
    case TVGN_NEXTVISIBLE: return n ? handleAt(RowOf(rows, n) < 0 ? -1 : RowOf(rows, n) + 1) : nullptr;
    // A hidden item gives RowOf -1, so row -2, which handleAt turns into null.
    case TVGN_PREVIOUSVISIBLE: return n ? handleAt(RowOf(rows, n) - 1) : nullptr;
    case TVGN_LASTVISIBLE: return handleAt(static_cast<int>(rows.size()) - 1);
    case TVGN_CARET: return t.caret;
    case TVGN_DROPHILITE: return t.drop;
    default: return nullptr;
  }
}

// The lines to a node from its parent and past it to its next siblings,
// and through its row for each ancestor that has siblings still to come.
void DrawLines(HDC hdc, HWND hwnd, const Tree& t, const Geometry& g, const Node* n, const RECT& row) {
  const bool atRoot = (StyleOf(hwnd) & TVS_LINESATROOT) != 0;
  const int mid = (row.top + row.bottom) / 2;
  // x is the middle of the indent column just left of the label, where the button is also
  // centered.
  const int x = LabelLeft(hwnd, t, g, n) - 2 - t.indent / 2;
  const bool isRoot = n->parent == &t.root;
  // Without TVS_LINESATROOT, root items get no lines at all.
  if (isRoot && !atRoot) return;
  MoveToEx(hdc, x, mid, nullptr);
  LineTo(hdc, x + t.indent / 2, mid);
  const bool first = Sibling(n, -1) == nullptr;
  // The vertical starts at the row's top to join the sibling above, except on the first root,
  // which has nothing above. It runs to the bottom when a sibling follows, else stops just past
  // the middle, giving an L shape.
  MoveToEx(hdc, x, first && isRoot ? mid : row.top, nullptr);
  LineTo(hdc, x, Sibling(n, 1) ? row.bottom : mid + 1);
  int ax = x;
  // Each ancestor's column, one indent further left, gets a full-height line when that ancestor
  // has a later sibling, joining it to that sibling's row below.
  for (const Node* a = n->parent; a && a != &t.root; a = a->parent) {
    ax -= t.indent;
    // A root ancestor's column has no line when lines at root are off.
    if (a->parent == &t.root && !atRoot) break;
    if (Sibling(a, 1)) {
      MoveToEx(hdc, ax, row.top, nullptr);
      LineTo(hdc, ax, row.bottom);
    }
  }
}

void DrawButton(HDC hdc, HWND hwnd, const Tree& t, const Geometry& g, const Node* n, const RECT& row) {
  const int cx = LabelLeft(hwnd, t, g, n) - 2 - t.indent / 2;
  const int cy = (row.top + row.bottom) / 2;
  // A 9 by 9 box is centered on the line column. The 5-pixel bar is the minus, and a collapsed
  // item adds a 5-pixel upright to make a plus.
  RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
  FillRect(hdc, &box, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(hdc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
  RECT bar{cx - 2, cy, cx + 3, cy + 1};
  FillRect(hdc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
  if (!n->Expanded()) {
    RECT upright{cx, cy - 2, cx + 1, cy + 3};
    FillRect(hdc, &upright, GetSysColorBrush(COLOR_WINDOWTEXT));
  }
}

void Paint(HWND hwnd, Tree& t) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (!hdc) return;
  RECT client;
  GetClientRect(hwnd, &client);
  // The background is filled here because WM_ERASEBKGND does nothing.
  FillRect(hdc, &client, GetSysColorBrush(COLOR_WINDOW));
  DrawBorder(hdc, hwnd, client);
  const std::vector<Node*> rows = Rows(t);
  const Geometry g = Measure(hwnd, rows.size());
  HGDIOBJ oldFont = SelectObject(hdc, FontOf(hwnd));
  HPEN dots = CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldPen = SelectObject(hdc, dots);
  SetBkMode(hdc, TRANSPARENT);
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  const bool focused = GetFocus() == hwnd;
  const DWORD style = StyleOf(hwnd);
  const int clipSave = SaveDC(hdc);
  // Clipping keeps rows and lines off the border and scroll bar. SaveDC lets RestoreDC drop the
  // clip before the bar is painted.
  IntersectClipRect(hdc, g.rows.left, g.rows.top, g.rows.right, g.rows.bottom);
  // Draws up to shown + 1 rows, the last one a partial row cut by the clip.
  for (int i = t.top; i < static_cast<int>(rows.size()) && i <= t.top + g.shown; ++i) {
    const Node* n = rows[static_cast<std::size_t>(i)];
    const RECT row = RowRect(t, g, i);
    if (style & TVS_HASLINES) DrawLines(hdc, hwnd, t, g, n, row);
    if ((style & TVS_HASBUTTONS) && n->HasChildren() && (n->parent != &t.root || (style & TVS_LINESATROOT)))
      DrawButton(hdc, hwnd, t, g, n, row);
    RECT label = LabelRect(hwnd, t, g, n, i);
    // The drop target is drawn as selected too.
    const bool selected = n->handle == t.caret || n->handle == t.drop;
    // Without focus, the caret's highlight shows only with TVS_SHOWSELALWAYS, and then in
    // COLOR_3DFACE. The focused caret and the drop target use COLOR_HIGHLIGHT.
    const bool marked = selected && (focused || n->handle == t.drop || (style & TVS_SHOWSELALWAYS));
    const bool strong = marked && (focused || n->handle == t.drop);
    if (marked) FillRect(hdc, &label, GetSysColorBrush(strong ? COLOR_HIGHLIGHT : COLOR_3DFACE));
    SetTextColor(hdc, !enabled ? GetSysColor(COLOR_GRAYTEXT)
                      : strong ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                               : GetSysColor(COLOR_WINDOWTEXT));
    RECT text = label;
    text.left += 2;
    DrawTextW(hdc, n->text.c_str(), static_cast<int>(n->text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The focus rectangle goes on the caret only while the control has focus.
    if (focused && n->handle == t.caret) DrawFocusRect(hdc, &label);
  }
  RestoreDC(hdc, clipSave);
  // The bar sits in the strip that Measure took off the right of the rows.
  if (g.bar) {
    RECT bar{g.rows.right, g.rows.top, g.rows.right + kScrollBarWidth, g.rows.bottom};
    DrawRowScrollBar(hdc, bar, t.top, static_cast<int>(rows.size()), g.shown, !enabled);
  }
  SelectObject(hdc, oldPen);
  // The pen is deselected before it is deleted.
  DeleteObject(dots);
  SelectObject(hdc, oldFont);
  EndPaint(hwnd, &ps);
}

void Key(HWND hwnd, Tree& t, int vk) {
  const std::vector<Node*> rows = Rows(t);
  if (rows.empty()) return;
  Node* caret = Lookup(t, t.caret);
  // With no caret, row is -1: Up and Home go to the first row, Down to the first, and Page Down to
  // row shown - 1 after clamping.
  const int row = caret ? RowOf(rows, caret) : -1;
  const int shown = Measure(hwnd, rows.size()).shown;
  // Every target row is clamped into range. Up on the first row or Down on the last reselects the
  // same item, which Select treats as a success with no notifications.
  auto to = [&](int r) { Select(hwnd, rows[static_cast<std::size_t>(std::clamp(r, 0, static_cast<int>(rows.size()) - 1))]->handle, TVC_BYKEYBOARD); };
  switch (vk) {
    case VK_UP: to(row < 0 ? 0 : row - 1); break;
    case VK_DOWN: to(row + 1); break;
    case VK_PRIOR: to(row - shown); break;
    case VK_NEXT: to(row + shown); break;
    case VK_HOME: to(0); break;
    case VK_END: to(static_cast<int>(rows.size()) - 1); break;
    case VK_LEFT:
      if (!caret) break;
      // Left collapses an open item, else moves to the parent. Right expands a closed item, else
      // moves to its first child. Both notify the parent as a user's doing.
      if (caret->Expanded()) Expand(hwnd, caret->handle, TVE_COLLAPSE, true);
      else if (caret->parent != &t.root) Select(hwnd, caret->parent->handle, TVC_BYKEYBOARD);
      break;
    case VK_RIGHT:
      if (!caret || !caret->HasChildren()) break;
      if (!caret->Expanded()) Expand(hwnd, caret->handle, TVE_EXPAND, true);
      else if (!caret->kids.empty()) Select(hwnd, caret->kids.front()->handle, TVC_BYKEYBOARD);
      break;
    default: break;
  }
}

}  // namespace

std::size_t LiveTreeItems() { return g_live_items.load(); }

LRESULT TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // The Tree is created here, before WM_CREATE. Any message arriving without one goes to
    // DefWindowProcW.
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new Tree));
    return TRUE;
  }
  Tree* t = TreeOf(hwnd);
  if (!t) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const auto handle = reinterpret_cast<HTREEITEM>(lParam);
  switch (msg) {
    case WM_NCDESTROY:
      // Going with its window, the items are not told of one by one.
      SetWindowLongPtrW(hwnd, 0, 0);
      // Forget empties the handle map before deletion. gone is discarded, so TVN_DELETEITEM is not
      // sent.
      for (auto& kid : t->root.kids) {
        std::vector<std::pair<HTREEITEM, LPARAM>> gone;
        Forget(*t, kid.get(), &gone);
      }
      delete t;
      return 0;
    case WM_PAINT: Paint(hwnd, *t); return 0;
    // Returning 1 reports the erase as done; Paint fills the background itself.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    // Focus and the enabled state change the selection and text colors, so everything is
    // repainted.
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      const Hit hit = HitTest(hwnd, *t, PointOf(lParam));
      // A button click toggles without selecting; a click on the label selects. TVHT_ONITEM does
      // not include TVHT_ONITEMRIGHT or TVHT_ONITEMINDENT, so those clicks select nothing.
      if (hit.flags == TVHT_ONITEMBUTTON) Expand(hwnd, hit.node->handle, TVE_TOGGLE, true);
      else if (hit.flags & TVHT_ONITEM) Select(hwnd, hit.node->handle, TVC_BYMOUSE);
      NMHDR click{};
      // NM_CLICK is sent for every click, including clicks on empty space.
      NotifyParent(hwnd, &click, NM_CLICK);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      const Hit hit = HitTest(hwnd, *t, PointOf(lParam));
      NMHDR click{};
      // A nonzero reply to NM_DBLCLK suppresses the toggle.
      if (!NotifyParent(hwnd, &click, NM_DBLCLK) && (hit.flags & TVHT_ONITEM))
        Expand(hwnd, hit.node->handle, TVE_TOGGLE, true);
      return 0;
    }
    case WM_KEYDOWN: Key(hwnd, *t, static_cast<int>(wParam)); return 0;
    case WM_VSCROLL: {
      const std::size_t count = Rows(*t).size();
      // ScrolledTop works out the new top from the scroll code and thumb position, given count and
      // shown.
      const int top = ScrolledTop(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), t->top, static_cast<int>(count),
                                  Measure(hwnd, count).shown);
      if (top != t->top) {
        t->top = top;
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case TVM_INSERTITEMW: {
      const auto* in = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      return in ? reinterpret_cast<LRESULT>(Insert(hwnd, *t, in)) : 0;
    }
    // Deleting sends TVN_DELETEITEM for each removed item.
    case TVM_DELETEITEM: return Delete(hwnd, handle, true) ? TRUE : FALSE;
    // A programmatic expand sends no expand notifications.
    case TVM_EXPAND: return Expand(hwnd, handle, static_cast<UINT>(wParam), false) ? TRUE : FALSE;
    case TVM_SELECTITEM: {
      // A non-null handle must be alive; null passes through to clear the caret or the drop
      // target.
      if (handle && !Lookup(*t, handle)) return FALSE;
      switch (static_cast<UINT>(wParam)) {
        case TVGN_CARET: return Select(hwnd, handle, TVC_UNKNOWN) ? TRUE : FALSE;
        case TVGN_DROPHILITE:
          t->drop = handle;
          InvalidateRect(hwnd, nullptr, TRUE);
          return TRUE;
        case TVGN_FIRSTVISIBLE: {
          if (!handle) return FALSE;
          // Ancestors are expanded first so the item has a row, and it is then made the top row.
          // Clamp may pull top back when the item is near the end.
          EnsureVisible(hwnd, *t, Lookup(*t, handle));
          t->top = RowOf(Rows(*t), Lookup(*t, handle));
          Clamp(hwnd, *t);
          return TRUE;
        }
        default: return FALSE;
      }
    }
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(NextItem(*t, static_cast<UINT>(wParam), handle));
    // Counts items at every level, collapsed ones included.
    case TVM_GETCOUNT: return static_cast<LRESULT>(t->items.size());
    case TVM_GETINDENT: return t->indent;
    // The count does not matter here: the scroll bar only narrows the width, not the row height or
    // shown.
    case TVM_GETITEMHEIGHT: return Measure(hwnd, 0).row;
    case TVM_GETVISIBLECOUNT: return Measure(hwnd, 0).shown;
    case TVM_ENSUREVISIBLE: {
      Node* n = Lookup(*t, handle);
      if (!n) return FALSE;
      EnsureVisible(hwnd, *t, n);
      return TRUE;
    }
    case TVM_GETITEMW: {
      auto* item = reinterpret_cast<TVITEMW*>(lParam);
      Node* n = item ? Lookup(*t, item->hItem) : nullptr;
      if (!n) return FALSE;
      // Only text, state, lParam and cChildren are filled. cChildren reports 1 or 0, not the
      // stored value.
      if (item->mask & TVIF_TEXT) CopyText(n->text, item->pszText, item->cchTextMax);
      if (item->mask & TVIF_STATE) item->state = n->state & item->stateMask;
      if (item->mask & TVIF_PARAM) item->lParam = n->param;
      if (item->mask & TVIF_CHILDREN) item->cChildren = n->HasChildren() ? 1 : 0;
      return TRUE;
    }
    case TVM_SETITEMW: {
      const auto* item = reinterpret_cast<const TVITEMW*>(lParam);
      Node* n = item ? Lookup(*t, item->hItem) : nullptr;
      if (!n) return FALSE;
      if ((item->mask & TVIF_TEXT) && item->pszText && item->pszText != LPSTR_TEXTCALLBACKW) n->text = item->pszText;
      if (item->mask & TVIF_PARAM) n->param = item->lParam;
      // The selection moves with TVM_SELECTITEM only.
      if (item->mask & TVIF_STATE) {
        const UINT mask = item->stateMask & ~TVIS_SELECTED;
        // Bits outside stateMask keep their value. For example, stateMask TVIS_EXPANDED with state
        // 0 collapses the item without notifications and without moving the caret.
        n->state = (n->state & ~mask) | (item->state & mask);
      }
      if (item->mask & TVIF_CHILDREN) n->children = item->cChildren;
      // Changing TVIS_EXPANDED through the state bits changes the row count.
      Clamp(hwnd, *t);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      HTREEITEM h{};
      // The item handle arrives in the first bytes of the RECT itself, which the result then
      // overwrites.
      std::memcpy(&h, r, sizeof h);
      Node* n = Lookup(*t, h);
      const std::vector<Node*> rows = Rows(*t);
      const int row = n ? RowOf(rows, n) : -1;
      // An item under a collapsed ancestor has no row, so the call fails.
      if (row < 0) return FALSE;
      const Geometry g = Measure(hwnd, rows.size());
      *r = wParam ? LabelRect(hwnd, *t, g, n, row) : RowRect(*t, g, row);
      return TRUE;
    }
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
      if (!info) return 0;
      const Hit hit = HitTest(hwnd, *t, info->pt);
      info->flags = hit.flags;
      info->hItem = hit.node ? hit.node->handle : nullptr;
      // The hit item is also the return value; it is null when nothing is hit.
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case pxl::user::kItemPointMessage: {
      // Item `wParam` of the rows a user sees (from the top, unscrolled).
      auto* pt = reinterpret_cast<POINT*>(lParam);
      std::vector<Node*> rows = Rows(*t);
      // wParam counts rows as they are before this call; EnsureVisible then scrolls so the point
      // lands inside the window.
      if (!pt || wParam >= rows.size()) return 0;
      Node* n = rows[wParam];
      EnsureVisible(hwnd, *t, n);
      rows = Rows(*t);
      // Rows is recomputed because EnsureVisible may have expanded ancestors.
      const RECT r = LabelRect(hwnd, *t, Measure(hwnd, rows.size()), n, RowOf(rows, n));
      *pt = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      return 1;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace pxl::commctrl
