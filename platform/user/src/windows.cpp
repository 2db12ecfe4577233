// Classes and windows: the handle table, creation and destruction, the
// window words, text, geometry and the tree.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include <unistd.h>

#include "kernel/last_error.h"
#include "window_state.h"

namespace pxl::user {
namespace {

// Process-wide record of every live window and registered class. The mutex is recursive because
// code that holds it calls Find, which locks it again: Unlink, GetWindow and GetDlgItem all do
// this.
struct Table {
  std::recursive_mutex lock;
  std::map<ULONG_PTR, std::shared_ptr<Window>> windows;
  std::map<std::u16string, std::shared_ptr<ClassRecord>> classes;
  // Last handle given out. Handles start above it, so the first window is 0x10004 and the map
  // never holds a null handle.
  ULONG_PTR next = 0x10000;
};
Table& State() {
  // Made once and never deleted, so the table is never destroyed at exit and stays usable by
  // anything that runs late.
  static Table* table = new Table;
  return *table;
}

// Must be called with the table lock held, as CreateWindowExW does. Each call adds 4, so handles
// go 0x10004, 0x10008 and so on. Ordering the map by handle therefore also orders it by creation.
HWND NewHandle() {
  // Handles grow and are never given out twice in a process.
  State().next += 4;
  return reinterpret_cast<HWND>(State().next);
}

// Returns false, which becomes FALSE for the BOOL entry points, after recording the error.
bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

// Drops the window from its parent's child list and from the table, so Find returns null for it
// afterwards. A top-level window has a null parent, and Find never matches null, so only the table
// entry goes.
void Unlink(const std::shared_ptr<Window>& w) {
  std::lock_guard guard(State().lock);
  if (auto parent = Find(w->parent)) {
    auto& c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), w->handle), c.end());
  }
  State().windows.erase(reinterpret_cast<ULONG_PTR>(w->handle));
}

}  // namespace

std::recursive_mutex& TableLock() { return State().lock; }

// The shared pointer keeps the record alive for the caller even if the window is unlinked
// meanwhile.
std::shared_ptr<Window> Find(HWND hwnd) {
  std::lock_guard guard(State().lock);
  auto it = State().windows.find(reinterpret_cast<ULONG_PTR>(hwnd));
  return it == State().windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> Check(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Folds only ASCII a to z to upper case and leaves every other unit as it is. For example, "Edit"
// and "eDiT" both become "EDIT", which is how class names match.
std::u16string FoldName(std::u16string_view name) {
  std::u16string folded(name);
  for (auto& c : folded) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return folded;
}

bool EqualFolded(std::u16string_view a, std::u16string_view b) { return FoldName(a) == FoldName(b); }

std::u16string TextOf(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// Copies at most chars - 1 units and always terminates. It returns the count copied, without the
// terminator. For example, "Hello" with chars 3 writes "He" and returns 2. A null buffer or chars
// <= 0 writes nothing and returns 0.
int CopyText(const std::u16string& text, LPWSTR buffer, int chars) {
  if (!buffer || chars <= 0) return 0;
  int n = std::min<int>(static_cast<int>(text.size()), chars - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

// Walks the map in handle order, which is creation order because NewHandle only grows.
std::vector<HWND> ThreadWindows(const std::shared_ptr<ThreadQueue>& queue) {
  std::lock_guard guard(State().lock);
  std::vector<HWND> out;
  for (const auto& [handle, w] : State().windows) {
    if (w->queue == queue) out.push_back(w->handle);
  }
  return out;
}

std::size_t LiveWindowCount() {
  std::lock_guard guard(State().lock);
  return State().windows.size();
}

std::u16string WindowText(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return {};
  // Text is read under the lock because WM_SETTEXT in DefWindowProcW writes it under the same
  // lock.
  std::lock_guard guard(State().lock);
  return w->text;
}

std::u16string ClassName(HWND hwnd) {
  auto w = Find(hwnd);
  return w ? w->cls->name : std::u16string();
}

std::vector<HWND> Children(HWND hwnd) {
  auto w = Find(hwnd);
  if (!w) return {};
  std::lock_guard guard(State().lock);
  return w->children;
}

std::vector<std::u16string> ItemTexts(HWND control) {
  std::vector<std::u16string> texts;
  if (auto w = Find(control)) {
    std::lock_guard guard(State().lock);
    for (const auto& item : w->items) texts.push_back(item.text);
  }
  return texts;
}

}  // namespace pxl::user

using namespace pxl::user;

ATOM pxl::user::AddClass(const WNDCLASSW* wc) {
  // A negative extra size, or a missing name or procedure, is refused before anything is stored.
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto key = FoldName(wc->lpszClassName);
  std::lock_guard guard(State().lock);
  // Duplicates are judged on the folded name, so "Edit" collides with "EDIT".
  if (State().classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto record = std::make_shared<ClassRecord>();
  record->name = wc->lpszClassName;
  record->style = wc->style;
  record->proc = wc->lpfnWndProc;
  record->wnd_extra = wc->cbWndExtra;
  record->instance = wc->hInstance;
  record->background = wc->hbrBackground;
  record->icon = wc->hIcon;
  record->cursor = wc->hCursor;
  State().classes[key] = record;
  // The atom is 0xC000 plus the class count after insertion. The first class registered gets
  // 0xC001.
  return static_cast<ATOM>(0xC000 + State().classes.size());
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  // Built-in classes are registered before the new one, on every call.
  RegisterBuiltinClasses();
  return AddClass(wc);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (!className) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard guard(State().lock);
  auto it = State().classes.find(FoldName(className));
  if (it == State().classes.end()) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
  // A class is kept while any live window still points at its record; the instance argument plays
  // no part.
  for (const auto& [handle, w] : State().windows) {
    if (w->cls == it->second) return Fail(ERROR_CLASS_HAS_WINDOWS);
  }
  State().classes.erase(it);
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* wc) {
  RegisterBuiltinClasses();
  if (!className || !wc) return Fail(ERROR_INVALID_PARAMETER);
  std::lock_guard guard(State().lock);
  auto it = State().classes.find(FoldName(className));
  if (it == State().classes.end()) return Fail(ERROR_CLASS_DOES_NOT_EXIST);
  const ClassRecord& c = *it->second;
  *wc = WNDCLASSW{c.style, c.proc, 0, c.wnd_extra, c.instance, c.icon, c.cursor, c.background, nullptr, className};
  return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  RegisterBuiltinClasses();
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::shared_ptr<ClassRecord> cls;
  {
    // The class is looked up under the lock. The lock is then released, and the shared record
    // stays usable without it.
    std::lock_guard guard(State().lock);
    auto it = State().classes.find(FoldName(className));
    if (it != State().classes.end()) cls = it->second;
  }
  if (!cls) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  std::shared_ptr<Window> up;
  if (parent) {
    up = Check(parent);
    if (!up) return nullptr;
  } else if (style & WS_CHILD) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  auto w = std::make_shared<Window>();
  w->cls = cls;
  w->proc = cls->proc;
  w->style = style;
  w->exstyle = exStyle;
  w->text = TextOf(windowName);
  // Negative sizes are clamped to 0. For example, x 10 and width -5 give left 10 and right 10.
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  w->instance = instance;
  w->queue = CurrentQueue();
  w->extra.assign(static_cast<std::size_t>(cls->wnd_extra), 0);
  w->is_dialog = cls->proc == DialogClassProc();
  // For a child, the parent argument is the parent and the menu argument is its control id. For a
  // top-level window, the same argument becomes the owner.
  if (style & WS_CHILD) {
    w->parent = parent;
    w->id = reinterpret_cast<LONG_PTR>(menu);
  } else {
    w->owner = parent;
  }
  {
    // The handle is assigned and linked before WM_NCCREATE, so the procedure can already use it
    // and Find it.
    std::lock_guard guard(State().lock);
    w->handle = NewHandle();
    State().windows[reinterpret_cast<ULONG_PTR>(w->handle)] = w;
    if (up && (style & WS_CHILD)) up->children.push_back(w->handle);
  }
  // Carries the size exactly as requested, before the clamping applied to rect.
  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                   className, exStyle};
  // Refusal in either creation message destroys the half-made window, so it receives WM_DESTROY
  // and WM_NCDESTROY and leaves the table.
  if (!Deliver(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs), false) ||
      Deliver(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs), false) == -1) {
    DestroyWindow(w->handle);
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  // A new window is painted whole when it shows.
  w->frame = !(w->style & WS_CHILD);
  Invalidate(w, nullptr, true, ChildPaint::kNone);
  return w->handle;
}

BOOL DestroyWindow(HWND hwnd) {
  auto w = Check(hwnd);
  if (!w) return FALSE;
  // Only the thread that owns the window's queue may destroy it.
  if (w->queue != CurrentQueue()) return Fail(ERROR_ACCESS_DENIED);
  // The flag makes nested calls return at once. An example is DestroyWindow reached again from
  // inside WM_DESTROY.
  if (w->destroying) return TRUE;
  w->destroying = true;
  // Owned top-level windows go first, as on Windows.
  std::vector<HWND> owned;
  {
    // Owned windows are collected under the lock and destroyed after it is released, because each
    // destruction erases from the map being walked.
    std::lock_guard guard(State().lock);
    for (const auto& [handle, other] : State().windows) {
      if (other->owner == hwnd) owned.push_back(other->handle);
    }
  }
  for (HWND o : owned) DestroyWindow(o);
  auto queue = w->queue;
  // What it covered shows its parent again.
  if ((w->style & WS_CHILD) && (w->style & WS_VISIBLE)) ShownOrHidden(w, false);
  // The thread's focus, active and capture slots are cleared before WM_DESTROY, so the procedure
  // no longer sees itself there.
  if (queue->focus == hwnd) queue->focus = nullptr;
  if (queue->active == hwnd) queue->active = nullptr;
  if (queue->capture == hwnd) queue->capture = nullptr;
  Deliver(w, WM_DESTROY, 0, 0, false);
  std::vector<HWND> children;
  {
    std::lock_guard guard(State().lock);
    // The child list is copied because each child's Unlink erases itself from w->children.
    children = w->children;
  }
  for (HWND c : children) DestroyWindow(c);
  Deliver(w, WM_NCDESTROY, 0, 0, false);
  {
    std::lock_guard guard(queue->lock);
    auto& t = queue->timers;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd; }), t.end());
  }
  // Unlinking comes last, so Find still reaches the window through WM_NCDESTROY.
  Unlink(w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

BOOL IsWindowEnabled(HWND hwnd) {
  auto w = Check(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// Every window up the parent chain must have WS_VISIBLE. A chain that reaches a dead parent counts
// as hidden. The owner plays no part.
BOOL IsWindowVisible(HWND hwnd) {
  for (auto w = Find(hwnd); w; w = Find(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->parent) return TRUE;
  }
  return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto w = Check(hwnd);
  if (!w) return FALSE;
  const BOOL was_disabled = (w->style & WS_DISABLED) != 0;
  // Changes state only when it differs. For example, a disabled window (was_disabled TRUE) given
  // enable TRUE is enabled and gets WM_ENABLE. The previous disabled state is returned.
  if (enable == was_disabled) {
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
      if (w->queue->focus == hwnd) SetFocus(nullptr);
    }
    Deliver(w, WM_ENABLE, enable ? TRUE : FALSE, 0, false);
    Redraw(w);
  }
  return was_disabled;
}

BOOL ShowWindow(HWND hwnd, int command) {
  auto w = Check(hwnd);
  if (!w) return FALSE;
  const BOOL was_visible = (w->style & WS_VISIBLE) != 0;
  // Any command other than SW_HIDE shows the window.
  const bool show = command != SW_HIDE;
  if (show != (was_visible != 0)) {
    // WM_SHOWWINDOW arrives before the style bit changes, so the procedure still sees the old
    // visibility.
    Deliver(w, WM_SHOWWINDOW, show, 0, false);
    if (show) {
      w->style |= WS_VISIBLE;
    } else {
      w->style &= ~WS_VISIBLE;
      if (w->queue->focus == hwnd) SetFocus(nullptr);
    }
    ShownOrHidden(w, show);
  }
  return was_visible;
}

HWND GetParent(HWND hwnd) {
  auto w = Check(hwnd);
  if (!w) return nullptr;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT command) {
  auto w = Check(hwnd);
  if (!w) return nullptr;
  std::lock_guard guard(State().lock);
  // GW_CHILD and GW_OWNER need no parent. Sibling queries read the parent's child list in creation
  // order, so a top-level window has no siblings here.
  if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (command == GW_OWNER) return w->owner;
  auto up = Find(w->parent);
  if (!up) return nullptr;
  const auto& s = up->children;
  auto it = std::find(s.begin(), s.end(), hwnd);
  switch (command) {
    case GW_HWNDFIRST: return s.front();
    case GW_HWNDLAST: return s.back();
    case GW_HWNDNEXT: return it + 1 < s.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return it > s.begin() ? *(it - 1) : nullptr;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetDlgItem(HWND dialog, int id) {
  auto w = Check(dialog);
  if (!w) return nullptr;
  std::lock_guard guard(State().lock);
  // Looks only at direct children and returns the first one, in creation order, whose id matches
  // after truncation to int.
  for (HWND c : w->children) {
    auto child = Find(c);
    if (child && static_cast<int>(child->id) == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  auto w = Check(hwnd);
  return w ? static_cast<int>(w->id) : 0;
}

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  auto w = Check(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // Gives the parent of a child, or else the owner.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    // Going through LONG sign-extends styles with the top bit set.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exstyle));
    case GWLP_USERDATA: return w->userdata;
    default: break;
  }
  // Dialog slots are checked before the extra bytes, so for a dialog they take these offsets.
  if (w->is_dialog && index == DWLP_MSGRESULT) return w->msg_result;
  if (w->is_dialog && index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dlg_proc);
  if (w->is_dialog && index == DWLP_USER) return w->dlg_user;
  // Any other non-negative offset must fit a whole LONG_PTR. For example, with 16 extra bytes and
  // an 8-byte LONG_PTR, offset 8 reads bytes 8 to 15 and offset 9 fails.
  if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
    LONG_PTR v;
    std::memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  auto w = Check(hwnd);
  if (!w) return 0;
  // The old value is read first, through the same index rules.
  LONG_PTR old = GetWindowLongPtrW(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWLP_ID: w->id = value; return old;
    // The style is replaced with no message and no repaint.
    case GWL_STYLE: w->style = static_cast<DWORD>(value); return old;
    case GWL_EXSTYLE: w->exstyle = static_cast<DWORD>(value); return old;
    case GWLP_USERDATA: w->userdata = value; return old;
    default: break;
  }
  if (w->is_dialog && index == DWLP_MSGRESULT) return w->msg_result = value, old;
  if (w->is_dialog && index == DWLP_DLGPROC) return w->dlg_proc = reinterpret_cast<DLGPROC>(value), old;
  if (w->is_dialog && index == DWLP_USER) return w->dlg_user = value, old;
  if (index >= 0 && static_cast<std::size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
    std::memcpy(w->extra.data() + index, &value, sizeof value);
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Keeps only the low 32 bits of the pointer-sized value.
LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int chars) {
  auto w = Check(hwnd);
  return w ? CopyText(w->cls->name, buffer, chars) : 0;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int chars) {
  if (!Check(hwnd)) return 0;
  // Text goes through WM_GETTEXT, so a procedure that answers it supplies the text; otherwise
  // DefWindowProcW copies the stored text.
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(chars), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
  if (!Check(hwnd)) return 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  if (!Check(hwnd)) return FALSE;
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  auto w = Check(hwnd);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  auto w = Check(hwnd);
  if (!w || !rect) return FALSE;
  RECT r = w->rect;
  // Adds each ancestor's offset, since a child's rect is in its parent's client coordinates. For
  // example, a child at (5, 7) in a top-level window at (100, 200) lands at (105, 207). The frame
  // margins are not added.
  for (auto up = Find(w->parent); up; up = Find(up->parent)) {
    r.left += up->rect.left;
    r.right += up->rect.left;
    r.top += up->rect.top;
    r.bottom += up->rect.top;
  }
  *rect = r;
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  auto w = Check(hwnd);
  if (!w) return FALSE;
  const RECT before = w->rect;
  // Both messages are sent even if nothing changed. Coordinates are packed as 16-bit words, and
  // the repaint flag is ignored.
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  Deliver(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)), false);
  Deliver(w, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)), false);
  // Moved receives the old rect to settle what the move uncovered and what it covers.
  Moved(w, before);
  return TRUE;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  std::lock_guard guard(State().lock);
  for (const auto& [handle, w] : State().windows) {
    // Only top-level windows are searched. The first match is returned in creation order, a null
    // filter matches any window, and the text must match case included.
    if (w->style & WS_CHILD) continue;
    if (className && !EqualFolded(w->cls->name, className)) continue;
    if (windowName && w->text != windowName) continue;
    return w->handle;
  }
  return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  auto w = Check(hwnd);
  if (!w) return 0;
  // Every window reports this process's id; the thread id comes from the window's queue.
  if (processId) *processId = static_cast<DWORD>(::getpid());
  return w->queue->thread_id;
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT: {
      {
        std::lock_guard guard(State().lock);
        w->text = TextOf(reinterpret_cast<LPCWSTR>(lParam));
      }
      if (w->style & WS_CHILD) {
        // A child is repainted whole. For a top-level window, only the frame is invalidated and
        // the children are left alone.
        Redraw(w);
      } else {
        // A top-level window's text is its caption.
        RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      std::lock_guard guard(State().lock);
      return CopyText(w->text, reinterpret_cast<LPWSTR>(lParam), static_cast<int>(wParam));
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard guard(State().lock);
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      // Repaints only when lParam asks for it.
      if (lParam) Redraw(w);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    // WM_CLOSE destroys the window.
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    default: {
      LRESULT result = 0;
      // Painting messages are handled by DefaultPaintMessage; any other message yields 0.
      if (DefaultPaintMessage(hwnd, msg, wParam, lParam, &result)) return result;
      return 0;
    }
  }
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null procedure yields 0 without a call.
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

// Negative amounts shrink the rectangle. For example, (10,10,20,20) inflated by -2 becomes
// (12,12,18,18).
BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  *rect = RECT{rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
  return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  *rect = RECT{rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
  return TRUE;
}

// A null rect, or one with no width or height, counts as empty.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
               std::min(a->bottom, b->bottom)};
  // An empty overlap zeroes dst and returns FALSE. For example, (0,0,5,5) and (5,0,9,5) touch but
  // do not overlap.
  if (IsRectEmpty(&r)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Empty inputs are ignored, so the union of an empty rect and b is b.
  if (IsRectEmpty(a) && IsRectEmpty(b)) return SetRectEmpty(dst), FALSE;
  if (IsRectEmpty(a)) return *dst = *b, TRUE;
  if (IsRectEmpty(b)) return *dst = *a, TRUE;
  *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* rect, POINT pt) {
  // Left and top are inside, while right and bottom are outside.
  return rect && pt.x >= rect->left && pt.x < rect->right && pt.y >= rect->top && pt.y < rect->bottom;
}

namespace {
// Where a window's client (0, 0) lies on the screen.
bool ClientOrigin(HWND hwnd, POINT* out) {
  auto w = Check(hwnd);
  if (!w) return false;
  RECT r{};
  if (!GetWindowRect(hwnd, &r)) return false;
  *out = POINT{r.left, r.top};
  return true;
}
}  // namespace

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  POINT o{0, 0};
  if (!pt || !ClientOrigin(hwnd, &o)) return FALSE;
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  POINT o{0, 0};
  if (!pt || !ClientOrigin(hwnd, &o)) return FALSE;
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  // A null window stands for the screen, with origin (0, 0).
  if ((from && !ClientOrigin(from, &a)) || (to && !ClientOrigin(to, &b))) return 0;
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) points[i].x += dx, points[i].y += dy;
  // Clearing the error lets a caller tell a zero offset from a failure.
  SetLastError(0);
  // The offset is packed as low and high words. For example, mapping from a client origin at (105,
  // 207) to the screen returns dx 105 and dy 207.
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}
