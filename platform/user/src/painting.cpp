// The paint cycle as Windows runs it: update regions per window, WM_PAINT
// when the queue is otherwise empty, BeginPaint and EndPaint with
// WM_NCPAINT and WM_ERASEBKGND, the DCs of windows, and the default
// handling of the painting messages.
//
// Pixels: every top-level window has a surface, its frame and caption
// around its client area; its child windows draw into it at their place,
// within their visible part (inside their ancestors' client areas, less
// the siblings that lie over them with WS_CLIPSIBLINGS and their own
// children with WS_CLIPCHILDREN). Later siblings lie over earlier ones, as
// they are painted after them.
#include <algorithm>
#include <map>

#include "gdi/dc.h"
#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "gdi/dc_text.h"
#include "kernel/last_error.h"
#include "window_state.h"

namespace pxl::user {
namespace {

using gdi::Region;

// The desktop: a window token and the screen's surface.
HWND const kDesktop = reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x5C0));
// A single screen-sized surface shared by every thread, created on first use and never freed. DCs
// for the desktop draw on it.
gdi::SurfacePtr ScreenSurface() {
  static auto* screen = new gdi::SurfacePtr(std::make_shared<gdi::Surface>(gdi::kScreenWidth, gdi::kScreenHeight));
  return *screen;
}

// Windows treated as shown while a picture of them is painted.
thread_local HWND t_shown_root = nullptr;
// The picture of a hidden window: it and its shown children are painted as
// if it were shown in its place and nothing else were, onto a surface of
// the picture's own, so that what the shown windows painted stays.
thread_local HWND t_alone_root = nullptr;
// While set, SurfaceOf hands out this surface for the top-level window of t_alone_root instead of
// that window's own surface.
thread_local gdi::SurfacePtr t_alone_surface;

// A window's rect is its client rectangle, relative to its parent's client area for children.
// Frame sizes are added outside it (see NonClientOf).
Region ClientRegion(const Window& w) {
  return Region::FromRect(0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top);
}

bool IsTopLevel(const Window& w) { return !(w.style & WS_CHILD); }

// Normally a window counts as shown when it has WS_VISIBLE, or when it is t_shown_root or one of
// that window's ancestors up to its top level. Ancestors' visibility is checked by VisibleRegion,
// not here.
bool Shown(const std::shared_ptr<Window>& w) {
  if (t_alone_root) {
    // The hidden window and the windows it lies in are shown; below it, its
    // shown children; nothing else is.
    for (auto v = Find(t_alone_root); v; v = Find(v->parent)) {
      if (v == w) return true;
      if (IsTopLevel(*v)) break;
    }
    if (!(w->style & WS_VISIBLE)) return false;
    for (auto up = Find(w->parent); up; up = Find(up->parent)) {
      if (up->handle == t_alone_root) return true;
      if (IsTopLevel(*up)) break;
    }
    return false;
  }
  if (w->style & WS_VISIBLE) return true;
  for (auto v = Find(t_shown_root); v; v = Find(v->parent)) {
    if (v == w) return true;
    if (IsTopLevel(*v)) break;
  }
  return false;
}

// Region shorthands: difference, intersection, union.
Region Minus(const Region& a, const Region& b) { return Region::Combine(a, b, Region::Op::kDiff); }
Region And(const Region& a, const Region& b) { return Region::Combine(a, b, Region::Op::kAnd); }
Region Or(const Region& a, const Region& b) { return Region::Combine(a, b, Region::Op::kOr); }

RECT RectOf(const RECTL& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// What a window may draw on, in its client coordinates (or, for the whole
// window, with (0, 0) at the window's top-left).
Region VisibleRegion(const std::shared_ptr<Window>& w, bool client) {
  // The table lock is held for the whole walk, since it reads the rects and child lists of several
  // windows.
  std::lock_guard guard(TableLock());
  const NonClient nc = NonClientOf(*w);
  const LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  Region visible = client ? ClientRegion(*w)
                          : Region::FromRect(0, 0, width + nc.left + nc.right, height + nc.top + nc.bottom);
  // Where the window's client (0, 0) lies in the coordinates used.
  const LONG cx = client ? 0 : nc.left, cy = client ? 0 : nc.top;
  // Children's rects are relative to this client area, so they can be subtracted as they are.
  if (client && (w->style & WS_CLIPCHILDREN)) {
    for (HWND c : w->children) {
      auto child = Find(c);
      if (child && Shown(child)) {
        visible = Minus(visible, Region::FromRect(child->rect.left, child->rect.top, child->rect.right, child->rect.bottom));
      }
    }
  }
  // Up the tree: each ancestor's client area bounds it; siblings over it
  // take their part with WS_CLIPSIBLINGS.
  LONG dx = cx, dy = cy;  // the client (0, 0) of `c`'s parent, in the coordinates used
  std::shared_ptr<Window> c = w;
  while (c) {
    // A hidden window or a hidden ancestor, or a child whose parent can't be found, has nothing to
    // draw on.
    if (!Shown(c)) return Region{};
    if (IsTopLevel(*c)) break;
    auto parent = Find(c->parent);
    if (!parent) return Region{};
    // Example: for a child at (10, 20) in client coordinates, dx and dy become -10 and -20, and
    // the parent's client area maps to (-10, -20) onward in the child's coordinates.
    dx -= c->rect.left;
    dy -= c->rect.top;
    visible = And(visible, ClientRegion(*parent).Offset(dx, dy));
    // Only siblings after c in the list lie over it, so the scan starts at c itself and skips it.
    if (c->style & WS_CLIPSIBLINGS) {
      auto& kin = parent->children;
      for (auto it = std::find(kin.begin(), kin.end(), c->handle); it != kin.end(); ++it) {
        auto sibling = Find(*it);
        if (!sibling || sibling == c || !Shown(sibling)) continue;
        const RECT& r = sibling->rect;
        visible = Minus(visible, Region::FromRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy));
      }
    }
    c = parent;
  }
  return visible;
}

// A DC drawing on the window (client area or whole window).
HDC WindowDc(const std::shared_ptr<Window>& w, bool client) {
  // The DC draws on the top-level window's surface at the window's origin, clipped to its visible
  // region. It is null when no top-level ancestor is found.
  auto top = TopLevelOf(w);
  if (!top) return nullptr;
  return gdi::CreateSurfaceDc(SurfaceOf(top), OriginOnSurface(w, client), VisibleRegion(w, client));
}

// Sets the last error and returns false, which callers return as FALSE.
bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

// The caption and frame of a top-level window (DefWindowProc's WM_NCPAINT).
void PaintFrame(const std::shared_ptr<Window>& w) {
  // Nothing is drawn without a frame. The frame is one pixel wide. A caption exists only when
  // nc.top exceeds nc.left: with WS_CAPTION the caption strip runs from (1, 1) to (width - 1, 1 +
  // kCaptionHeight). The text is copied under the table lock because it may change concurrently.
  const NonClient nc = NonClientOf(*w);
  if (nc.left == 0 && nc.top == 0) return;
  HDC hdc = WindowDc(w, false);
  if (!hdc) return;
  const LONG width = w->rect.right - w->rect.left + nc.left + nc.right;
  const LONG height = w->rect.bottom - w->rect.top + nc.top + nc.bottom;
  RECT all{0, 0, width, height};
  FrameRect(hdc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
  if (nc.top > nc.left) {
    RECT caption{nc.left, nc.left, width - nc.right, nc.top};
    FillRect(hdc, &caption, GetSysColorBrush(COLOR_ACTIVECAPTION));
    LOGFONTW lf{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    HGDIOBJ old = SelectObject(hdc, gdi::StockFontOf(lf));
    SetTextColor(hdc, GetSysColor(COLOR_CAPTIONTEXT));
    SetBkMode(hdc, TRANSPARENT);
    std::u16string text;
    {
      std::lock_guard guard(TableLock());
      text = w->text;
    }
    caption.left += 5;
    caption.right -= 4;
    DrawTextW(hdc, text.c_str(), int(text.size()), &caption,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(hdc, old);
  }
  gdi::DeleteSurfaceDc(hdc);
}

// The brush a window class erases with: a brush, or a colour index + 1.
HBRUSH ClassBrush(const Window& w) {
  // Values 1..31 are a system colour index plus one: (HBRUSH)(COLOR_WINDOW + 1) becomes
  // GetSysColorBrush(COLOR_WINDOW). A null brush means no erasing.
  HBRUSH b = w.cls->background;
  const auto value = reinterpret_cast<ULONG_PTR>(b);
  if (value > 0 && value <= 31) return GetSysColorBrush(int(value) - 1);
  return b;
}

// Sends WM_PAINT directly, not through the queue, and only when the window has something to paint
// and counts as shown.
void PaintWindowNow(const std::shared_ptr<Window>& w) {
  if (!NeedsPaint(*w) || !Shown(w)) return;
  Deliver(w, WM_PAINT, 0, 0, false);
}

// Parents paint before their children, and children in list order, so later siblings paint over
// earlier ones. Only shown children are descended into.
void PaintDescendants(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return;
  PaintWindowNow(w);
  for (HWND c : Children(hwnd)) {
    auto child = Find(c);
    if (child && Shown(child)) PaintDescendants(c);
  }
}

// Applies RedrawWindow's invalidation or validation to one window and, as
// the flags say, its children.
void Redraw(const std::shared_ptr<Window>& w, const Region* region, UINT flags) {
  // RDW_ALLCHILDREN wins over RDW_NOCHILDREN.
  ChildPaint children = (flags & RDW_ALLCHILDREN) ? ChildPaint::kAll
                      : (flags & RDW_NOCHILDREN) ? ChildPaint::kNone
                                                 : ChildPaint::kDefault;
  if (flags & RDW_INVALIDATE) {
    Invalidate(w, region, (flags & RDW_ERASE) != 0, children);
    // Only top-level windows have a frame to mark.
    if ((flags & RDW_FRAME) && IsTopLevel(*w)) w->frame = true;
    if (flags & RDW_INTERNALPAINT) w->internal_paint = true;
  }
  if (flags & RDW_VALIDATE) {
    // A null region validates the whole client area. Each child gets the part of the area over it,
    // in its own coordinates. Example: area (0, 0, 100, 100) and a child at (50, 50, 150, 150)
    // give (0, 0, 50, 50). RDW_INVALIDATE is removed so children are only validated.
    const Region area = region ? *region : ClientRegion(*w);
    w->update = Minus(w->update, area);
    if (flags & RDW_NOERASE) w->erase = false;
    if (flags & RDW_NOFRAME) w->frame = false;
    if (flags & RDW_NOINTERNALPAINT) w->internal_paint = false;
    if (children == ChildPaint::kAll || (children == ChildPaint::kDefault && !(w->style & WS_CLIPCHILDREN))) {
      for (HWND c : Children(w->handle)) {
        auto child = Find(c);
        if (!child) continue;
        const Region under = And(area, Region::FromRect(child->rect.left, child->rect.top, child->rect.right,
                                                         child->rect.bottom))
                                 .Offset(-child->rect.left, -child->rect.top);
        Redraw(child, &under, flags & ~RDW_INVALIDATE);
      }
    }
  }
  // Erases at once with a DC limited to the update region. The erase flag is cleared before
  // WM_ERASEBKGND, so a later BeginPaint doesn't erase again.
  if (flags & RDW_ERASENOW && w->erase && !w->update.empty()) {
    HDC hdc = WindowDc(w, true);
    gdi::LimitSurfaceDc(hdc, w->update);
    w->erase = false;
    Deliver(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0, false);
    gdi::DeleteSurfaceDc(hdc);
  }
}

}  // namespace

// Child windows have no frame. A top-level window with a caption or any border style gets a
// 1-pixel border on each side. WS_CAPTION is compared whole because it combines two bits. Example:
// with WS_CAPTION, left = right = bottom = 1 and top = 1 + kCaptionHeight.
NonClient NonClientOf(const Window& w) {
  NonClient nc;
  if (!IsTopLevel(w)) return nc;
  const bool caption = (w.style & WS_CAPTION) == WS_CAPTION;
  const int border = caption || (w.style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) || (w.style & DS_MODALFRAME) ? 1 : 0;
  nc.left = nc.right = nc.bottom = border;
  nc.top = border + (caption ? kCaptionHeight : 0);
  return nc;
}

// Returns null when the parent chain breaks before it reaches a top-level window.
std::shared_ptr<Window> TopLevelOf(const std::shared_ptr<Window>& w) {
  std::shared_ptr<Window> c = w;
  while (c && !IsTopLevel(*c)) c = Find(c->parent);
  return c;
}

// Adds up the children's offsets, then the top-level window's left and top frame sizes, except
// when the whole-window origin of a top-level window itself is asked for. Example: a child at (10,
// 20) in a captioned window has its client origin at (11, 21 + kCaptionHeight).
POINT OriginOnSurface(const std::shared_ptr<Window>& w, bool client) {
  POINT p{0, 0};
  std::shared_ptr<Window> c = w;
  while (c && !IsTopLevel(*c)) {
    p.x += c->rect.left;
    p.y += c->rect.top;
    c = Find(c->parent);
  }
  if (c && (client || c != w)) {
    const NonClient nc = NonClientOf(*c);
    p.x += nc.left;
    p.y += nc.top;
  }
  return p;
}

// A top-level window's surface is recreated empty whenever its size changes, clamped to at most
// 8192 by 8192.
gdi::SurfacePtr SurfaceOf(const std::shared_ptr<Window>& top) {
  if (t_alone_root && t_alone_surface) {
    if (auto root = Find(t_alone_root); root && TopLevelOf(root) == top) return t_alone_surface;
  }
  const NonClient nc = NonClientOf(*top);
  const int width = top->rect.right - top->rect.left + nc.left + nc.right;
  const int height = top->rect.bottom - top->rect.top + nc.top + nc.bottom;
  if (!top->surface || top->surface->width() != width || top->surface->height() != height) {
    top->surface = std::make_shared<gdi::Surface>(std::clamp(width, 0, 8192), std::clamp(height, 0, 8192));
  }
  return top->surface;
}

// An update region, a pending frame, or an internal paint each make the window need WM_PAINT.
bool NeedsPaint(const Window& w) { return !w.update.empty() || w.frame || w.internal_paint; }

// The region is clipped to the client area. An empty result changes nothing, children included.
// Each visible child is invalidated over the part of the area under it, in its own coordinates,
// unless `children` or WS_CLIPCHILDREN rules children out.
void Invalidate(const std::shared_ptr<Window>& w, const Region* region, bool erase, ChildPaint children) {
  const Region client = ClientRegion(*w);
  const Region area = region ? And(*region, client) : client;
  if (area.empty()) return;
  w->update = Or(w->update, area);
  if (erase) w->erase = true;
  // A window that invalidates itself while it paints is not asked again
  // until other messages come: no endless repainting.
  if (!w->in_paint) w->offered = 0;
  if (children == ChildPaint::kNone || (children == ChildPaint::kDefault && (w->style & WS_CLIPCHILDREN))) return;
  for (HWND c : Children(w->handle)) {
    auto child = Find(c);
    if (!child || !(child->style & WS_VISIBLE)) continue;
    const RECT& r = child->rect;
    const Region under = And(area, Region::FromRect(r.left, r.top, r.right, r.bottom)).Offset(-r.left, -r.top);
    if (!under.empty()) Invalidate(child, &under, erase, children);
  }
}

// Invalidates the whole client area with erasing, under the default child rule.
void Redraw(const std::shared_ptr<Window>& w) { Invalidate(w, nullptr, true); }

// A top-level window that shows is repainted whole, frame included, while one that hides needs
// nothing. A child that shows is repainted with its children. A child that hides makes its parent
// repaint the rectangle it covered.
void ShownOrHidden(const std::shared_ptr<Window>& w, bool shown) {
  if (IsTopLevel(*w)) {
    if (shown) {
      w->frame = true;
      Invalidate(w, nullptr, true, ChildPaint::kAll);
    }
    return;
  }
  if (shown) {
    Invalidate(w, nullptr, true, ChildPaint::kAll);
  } else if (auto parent = Find(w->parent)) {
    const RECT& r = w->rect;
    const Region under = Region::FromRect(r.left, r.top, r.right, r.bottom);
    Invalidate(parent, &under, true);
  }
}

// A moved top-level window is repainted whole, since its surface may have been recreated. A
// visible child makes its parent repaint its old place, then repaints itself.
void Moved(const std::shared_ptr<Window>& w, const RECT& before) {
  if (IsTopLevel(*w)) {
    w->frame = true;
    Invalidate(w, nullptr, true, ChildPaint::kAll);
    return;
  }
  if (auto parent = Find(w->parent); parent && (w->style & WS_VISIBLE)) {
    const Region old = Region::FromRect(before.left, before.top, before.right, before.bottom);
    Invalidate(parent, &old, true);
  }
  Invalidate(w, nullptr, true, ChildPaint::kAll);
}

// Returns the first window in ThreadWindows order that needs painting, isn't being destroyed, is
// visible and hasn't been offered at the current generation. A filter accepts the window itself or
// windows below it, and -1 filters nothing.
HWND NextPaintWindow(const std::shared_ptr<ThreadQueue>& q, HWND filter) {
  for (HWND hwnd : ThreadWindows(q)) {
    auto w = Find(hwnd);
    if (!w || w->destroying || !NeedsPaint(*w) || w->offered == q->generation || !IsWindowVisible(hwnd)) continue;
    if (filter && filter != reinterpret_cast<HWND>(-1) && hwnd != filter) {
      bool below = false;
      for (auto up = Find(w->parent); up && !below; up = Find(up->parent)) below = up->handle == filter;
      if (!below) continue;
    }
    return hwnd;
  }
  return nullptr;
}

// Paints synchronously the whole top-level tree that holds hwnd, counting hwnd and its ancestors
// as shown even when hidden, then the pop-ups the top-level window owns. This only works on the
// window's own thread. The previous root is restored so nested calls work.
void PaintTree(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w || w->queue != CurrentQueue()) return;
  auto top = TopLevelOf(w);
  if (!top) return;
  const HWND previous = t_shown_root;
  t_shown_root = hwnd;
  PaintDescendants(top->handle);
  // The pop-ups it owns (a dropped list, a tip) show over it.
  for (const auto& popup : OwnedPopups(top)) PaintDescendants(popup->handle);
  t_shown_root = previous;
}

// The window is marked fully invalid before painting, so every part is drawn onto `surface`. The
// previous root and surface are restored afterwards.
void PaintHidden(HWND hwnd, const gdi::SurfacePtr& surface) {
  auto w = Find(hwnd);
  if (!w || w->queue != CurrentQueue()) return;
  const HWND previous_root = t_alone_root;
  gdi::SurfacePtr previous_surface = t_alone_surface;
  t_alone_root = hwnd;
  t_alone_surface = surface;
  // All of it is painted anew; it is painted whole again when it shows.
  Invalidate(w, nullptr, true, ChildPaint::kAll);
  if (IsTopLevel(*w)) w->frame = true;
  PaintDescendants(hwnd);
  t_alone_root = previous_root;
  t_alone_surface = std::move(previous_surface);
}

// Collects the visible top-level windows of the same thread whose chain of owners, taken through
// their top-level windows, reaches `top`. The depth limit of 64 stops owner cycles.
std::vector<std::shared_ptr<Window>> OwnedPopups(const std::shared_ptr<Window>& top) {
  std::vector<std::shared_ptr<Window>> out;
  for (HWND other : ThreadWindows(top->queue)) {
    auto o = Find(other);
    if (!o || !IsTopLevel(*o) || !(o->style & WS_VISIBLE) || o == top) continue;
    int depth = 0;
    for (auto owner = Find(o->owner); owner && depth < 64; ++depth) {
      auto ownerTop = TopLevelOf(owner);
      if (!ownerTop) break;
      if (ownerTop == top) {
        out.push_back(o);
        break;
      }
      owner = Find(ownerTop->owner);
    }
  }
  return out;
}

// Returns true when it handled the message, leaving the result in *result. WM_ERASEBKGND answers 1
// only when a class brush filled the client area, so BeginPaint sets fErase for classes without
// one. The control colour messages answer with a system brush: window colour for edits and lists,
// scroll bar colour for scroll bars, 3D face colour for the rest.
bool DefaultPaintMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto w = Find(hwnd);
  if (!w) return false;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
      *result = 0;
      return true;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = ClassBrush(*w);
      *result = 0;
      if (brush) {
        RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        *result = 1;
      }
      return true;
    }
    case WM_NCPAINT:
      PaintFrame(w);
      *result = 0;
      return true;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HDC hdc = reinterpret_cast<HDC>(wParam);
      const int back = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW
                       : msg == WM_CTLCOLORSCROLLBAR                          ? COLOR_SCROLLBAR
                                                                              : COLOR_3DFACE;
      SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(hdc, GetSysColor(back));
      *result = reinterpret_cast<LRESULT>(GetSysColorBrush(back));
      return true;
    }
    default: (void)lParam; return false;
  }
}

}  // namespace pxl::user

using namespace pxl::user;

// The desktop is a token that only GetDC and GetWindowDC recognise here.
HWND GetDesktopWindow() { return kDesktop; }

// A null hwnd or the desktop gives a DC on the shared screen surface, with the whole screen
// visible.
HDC GetDC(HWND hwnd) {
  if (hwnd == nullptr || hwnd == kDesktop) {
    auto screen = ScreenSurface();
    return gdi::CreateSurfaceDc(screen, POINT{0, 0}, gdi::Region::FromRect(0, 0, screen->width(), screen->height()));
  }
  auto w = Check(hwnd);
  return w ? WindowDc(w, true) : nullptr;
}

HDC GetWindowDC(HWND hwnd) {
  if (hwnd == nullptr || hwnd == kDesktop) return GetDC(nullptr);
  auto w = Check(hwnd);
  return w ? WindowDc(w, false) : nullptr;
}

// The window is not used; only the DC is freed.
int ReleaseDC(HWND, HDC hdc) { return gdi::DeleteSurfaceDc(hdc) ? 1 : 0; }

// The frame is painted first if pending. The update region is then taken and cleared before
// erasing and painting, so invalidations made during WM_PAINT become a new update region. rcPaint
// can be empty when only the frame or an internal paint was due.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  auto w = Check(hwnd);
  if (!w || !ps) {
    if (w) SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  w->in_paint = true;
  if (w->frame) {
    w->frame = false;
    Deliver(w, WM_NCPAINT, 1, 0, false);
  }
  const gdi::Region update = And(w->update, ClientRegion(*w));
  w->update = gdi::Region{};
  w->internal_paint = false;
  HDC hdc = WindowDc(w, true);
  if (!hdc) {
    w->in_paint = false;
    return nullptr;
  }
  gdi::LimitSurfaceDc(hdc, update);
  bool erased = true;
  if (w->erase) {
    w->erase = false;
    erased = Deliver(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0, false) != 0;
  }
  *ps = PAINTSTRUCT{};
  ps->hdc = hdc;
  ps->fErase = erased ? FALSE : TRUE;
  ps->rcPaint = RectOf(update.Bounds());
  return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  // in_paint is cleared even when ps is null.
  if (auto w = Find(hwnd)) w->in_paint = false;
  if (!ps) return FALSE;
  ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

// A null hwnd invalidates every top-level window of the calling thread together with all their
// children. A rectangle is in client coordinates.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (!hwnd) {
    // Every window of the thread.
    for (HWND h : ThreadWindows(CurrentQueue())) {
      auto w = Find(h);
      if (w && !(w->style & WS_CHILD)) Invalidate(w, nullptr, erase != FALSE, ChildPaint::kAll);
    }
    return TRUE;
  }
  auto w = Check(hwnd);
  if (!w) return FALSE;
  if (rect) {
    const gdi::Region area = gdi::Region::FromRect(rect->left, rect->top, rect->right, rect->bottom);
    Invalidate(w, &area, erase != FALSE);
  } else {
    Invalidate(w, nullptr, erase != FALSE);
  }
  return TRUE;
}

// A null region invalidates the whole client area. A handle that doesn't name a region fails with
// ERROR_INVALID_HANDLE.
BOOL InvalidateRgn(HWND hwnd, HRGN hrgn, BOOL erase) {
  if (!hrgn) return InvalidateRect(hwnd, nullptr, erase);
  auto w = Check(hwnd);
  gdi::Region area;
  if (!w) return FALSE;
  if (!gdi::RegionOfHandle(hrgn, &area)) return Fail(ERROR_INVALID_HANDLE);
  Invalidate(w, &area, erase != FALSE);
  return TRUE;
}

// Validates only this window. Without a rectangle, pending erasing and internal paint are cleared
// as well; with a rectangle they stay.
BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto w = Check(hwnd);
  if (!w) return FALSE;
  if (rect) {
    const gdi::Region area = gdi::Region::FromRect(rect->left, rect->top, rect->right, rect->bottom);
    Redraw(w, &area, RDW_VALIDATE | RDW_NOCHILDREN);
  } else {
    Redraw(w, nullptr, RDW_VALIDATE | RDW_NOCHILDREN | RDW_NOERASE | RDW_NOINTERNALPAINT);
  }
  return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN hrgn) {
  if (!hrgn) return ValidateRect(hwnd, nullptr);
  auto w = Check(hwnd);
  gdi::Region area;
  if (!w) return FALSE;
  if (!gdi::RegionOfHandle(hrgn, &area)) return Fail(ERROR_INVALID_HANDLE);
  Redraw(w, &area, RDW_VALIDATE | RDW_NOCHILDREN);
  return TRUE;
}

// Reports the bounds of the update region and returns TRUE when it isn't empty. Asking for erasing
// sends WM_ERASEBKGND now when it is pending.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  auto w = Check(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = RectOf(w->update.Bounds());
  if (erase && w->erase && !w->update.empty()) Redraw(w, nullptr, RDW_ERASENOW | RDW_NOCHILDREN);
  return w->update.empty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN hrgn, BOOL erase) {
  auto w = Check(hwnd);
  if (!w) return RGN_ERROR;
  if (!gdi::SetRegionOfHandle(hrgn, w->update)) return RGN_ERROR;
  // The region is classed by its rectangle count: zero is NULLREGION, one is SIMPLEREGION, more is
  // COMPLEXREGION.
  const int kind = w->update.empty() ? NULLREGION : w->update.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
  if (erase && w->erase && !w->update.empty()) Redraw(w, nullptr, RDW_ERASENOW | RDW_NOCHILDREN);
  return kind;
}

// Paints the window and its shown descendants now. This only works on the window's own thread.
BOOL UpdateWindow(HWND hwnd) {
  auto w = Check(hwnd);
  if (!w) return FALSE;
  if (w->queue != CurrentQueue()) return Fail(ERROR_WINDOW_OF_OTHER_THREAD);
  PaintDescendants(hwnd);
  return TRUE;
}

// A null hwnd or the desktop targets every top-level window of the calling thread and forces
// RDW_ALLCHILDREN. A region takes precedence over a rectangle. With RDW_UPDATENOW, the targets are
// painted right after being marked.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN hrgn, UINT flags) {
  std::vector<HWND> targets;
  if (!hwnd || hwnd == kDesktop) {
    for (HWND h : ThreadWindows(CurrentQueue())) {
      auto w = Find(h);
      if (w && !(w->style & WS_CHILD)) targets.push_back(h);
    }
    flags |= RDW_ALLCHILDREN;
  } else {
    if (!Check(hwnd)) return FALSE;
    targets.push_back(hwnd);
  }
  gdi::Region area;
  const gdi::Region* region = nullptr;
  if (hrgn) {
    if (!gdi::RegionOfHandle(hrgn, &area)) return Fail(ERROR_INVALID_HANDLE);
    region = &area;
  } else if (rect) {
    area = gdi::Region::FromRect(rect->left, rect->top, rect->right, rect->bottom);
    region = &area;
  }
  for (HWND h : targets) {
    auto w = Find(h);
    if (!w) continue;
    Redraw(w, region, flags);
    if (flags & RDW_UPDATENOW) {
      if (flags & RDW_NOCHILDREN) {
        PaintWindowNow(w);
      } else {
        PaintDescendants(h);
      }
    }
  }
  return TRUE;
}
