// The window system's own records: classes, windows with the state of the
// built-in controls, and the per-thread queues. Every record is reached
// through the process-wide table, by handle, under its lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gdi/region.h"
#include "gdi/screen.h"
#include "user/test_driver.h"
#include "user/winuser.h"

namespace pxl::user {

struct ClassRecord {
  std::u16string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int wnd_extra = 0;
  HINSTANCE instance = nullptr;
  HBRUSH background = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
};

struct ListItem {
  std::u16string text;
  LPARAM data = 0;
  bool selected = false;
  int height = 0;  // owner-drawn lists of variable height: what WM_MEASUREITEM gave
};

struct ScrollState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
};

struct SentMessage;

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  ULONGLONG due;
};

struct ThreadQueue {
  DWORD thread_id = 0;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quit_code = 0;
  bool alive = true;
  // Grows with every message that arrives: a window that left a paint
  // unvalidated is offered WM_PAINT again only once it has grown.
  std::atomic<unsigned long long> generation{1};
  // Touched only by the owning thread.
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;    // the window the mouse's messages go to
  HCURSOR cursor = nullptr;  // the pointer's shape
  BYTE keys[256] = {};       // the thread's key state (GetKeyState)
};

struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<ClassRecord> cls;
  WNDPROC proc = nullptr;
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // top-level windows
  std::vector<HWND> children;
  DWORD style = 0;
  DWORD exstyle = 0;
  LONG_PTR id = 0;
  std::u16string text;
  RECT rect{};  // in the parent's client coordinates (screen for top-level)
  HINSTANCE instance = nullptr;
  std::shared_ptr<ThreadQueue> queue;
  LONG_PTR userdata = 0;
  std::vector<BYTE> extra;
  HFONT font = nullptr;
  bool destroying = false;

  // Painting: the update region (client coordinates) and what the next
  // paint owes besides it; the pixels of a top-level window.
  gdi::Region update;
  bool erase = false;           // WM_ERASEBKGND
  bool frame = false;           // WM_NCPAINT
  bool internal_paint = false;  // WM_PAINT with no update region
  bool in_paint = false;
  unsigned long long offered = 0;  // the queue's generation when WM_PAINT was last taken
  gdi::SurfacePtr surface;

  // Dialogs.
  bool is_dialog = false;
  DLGPROC dlg_proc = nullptr;
  LONG_PTR msg_result = 0;
  LONG_PTR dlg_user = 0;
  bool ended = false;
  INT_PTR end_result = 0;
  int template_id = 0;

  // Buttons.
  WPARAM check = BST_UNCHECKED;
  bool pushed = false;
  HANDLE image = nullptr;
  UINT image_type = IMAGE_BITMAP;
  bool owns_image = false;  // loaded by the dialog from its template: released with the control

  // Lists and combo boxes.
  std::vector<ListItem> items;
  int cursel = -1;
  int caret = 0;
  int top = 0;
  int item_height = 16;
  int field_height = 0;  // combo boxes: the selection field; the window is that high
  int drop_height = 0;   // combo boxes: the list's height when dropped
  HWND drop_list = nullptr;
  bool dropped = false;
  std::size_t capacity = static_cast<std::size_t>(-1);
  std::vector<int> tab_stops;

  // Edits (and a combo box's edit).
  DWORD sel_start = 0;
  DWORD sel_end = 0;
  UINT limit = 30000;
  bool modified = false;

  // Scroll bars: the control's own (SB_CTL), the window's horizontal and vertical.
  ScrollState scroll[3];
};

// The table: windows by handle, classes by folded name.
std::recursive_mutex& TableLock();
std::shared_ptr<Window> Find(HWND hwnd);  // null (no error set) for a dead handle
std::shared_ptr<Window> Check(HWND hwnd);  // null with ERROR_INVALID_WINDOW_HANDLE
std::shared_ptr<ThreadQueue> CurrentQueue();
// The windows of a thread, in creation order.
std::vector<HWND> ThreadWindows(const std::shared_ptr<ThreadQueue>& queue);
std::u16string FoldName(std::u16string_view name);

// Message delivery on the window's own thread, with the depth guard and the log.
LRESULT Deliver(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam, bool posted);
// Answers messages other threads have sent to this thread.
void ProcessSentMessages(const std::shared_ptr<ThreadQueue>& queue);

// Sends WM_COMMAND(id, code) from a control to its parent.
void NotifyParent(HWND control, WORD code);

// ---- Painting (painting.cpp) ----------------------------------------------
// Adds to the window's update region (client coordinates; null: all of it),
// and to its children's where they lie under it: always, never, or unless
// the window clips its children (WS_CLIPCHILDREN), as Windows does.
enum class ChildPaint { kDefault, kAll, kNone };
void Invalidate(const std::shared_ptr<Window>& w, const gdi::Region* region, bool erase,
                ChildPaint children = ChildPaint::kDefault);
// The whole window repainted: what a control does when its state changes.
void Redraw(const std::shared_ptr<Window>& w);
// What a window that appears, disappears, moves or goes owes its parent
// and itself.
void ShownOrHidden(const std::shared_ptr<Window>& w, bool shown);
void Moved(const std::shared_ptr<Window>& w, const RECT& before);
// The next window of the thread owed a WM_PAINT (filtered as
// Get/PeekMessage filter), or null.
HWND NextPaintWindow(const std::shared_ptr<ThreadQueue>& q, HWND filter);
// The window's update region and paint debts are settled.
bool NeedsPaint(const Window& w);
// DefWindowProc's painting messages: WM_PAINT, WM_ERASEBKGND, WM_NCPAINT
// and WM_CTLCOLOR*; false for others.
bool DefaultPaintMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
// The frame and caption of a top-level window: its picture's margins.
struct NonClient {
  int left = 0, top = 0, right = 0, bottom = 0;
};
NonClient NonClientOf(const Window& w);
inline constexpr int kCaptionHeight = 20;
// Paints now everything of the window's tree that needs it (the window and
// its ancestors counted as shown), then its owned pop-ups.
void PaintTree(HWND hwnd);
// Paints a hidden window and its shown children, as they would look shown
// in its place, onto `surface` (the size of its top-level window's) in
// place of the window tree's own; what the shown windows painted stays.
void PaintHidden(HWND hwnd, const gdi::SurfacePtr& surface);
// The shown top-level windows a top-level window owns (directly, or through
// one of its children or owned windows), in creation order.
std::vector<std::shared_ptr<Window>> OwnedPopups(const std::shared_ptr<Window>& top);
// The top-level window of a window.
std::shared_ptr<Window> TopLevelOf(const std::shared_ptr<Window>& w);
// The window's top-left on its top-level window's picture (client area or
// whole window).
POINT OriginOnSurface(const std::shared_ptr<Window>& w, bool client);
gdi::SurfacePtr SurfaceOf(const std::shared_ptr<Window>& top);

// ---- The built-in controls' painting (control_paint.cpp) -------------------
void PaintButton(HWND hwnd);
void PaintEdit(HWND hwnd);
void PaintListBox(HWND hwnd);
void PaintComboBox(HWND hwnd);
void PaintComboList(HWND hwnd);
void PaintStatic(HWND hwnd);
void PaintScrollBar(HWND hwnd);
// The font a control draws with: its own (WM_SETFONT) or the dialog font.
HFONT ControlFont(const Window& w);
// Owner-drawn lists and combo boxes: the height of their items.
bool OwnerDrawn(const Window& w);
void MeasureItems(const std::shared_ptr<Window>& w, int first);
// Registers the built-in classes once per process.
void RegisterBuiltinClasses();
ATOM AddClass(const WNDCLASSW* wc);
WNDPROC DialogClassProc();

// Text helpers.
std::u16string TextOf(LPCWSTR text);
int CopyText(const std::u16string& text, LPWSTR buffer, int chars);
bool EqualFolded(std::u16string_view a, std::u16string_view b);

// The desktop's keys down now, as a thread takes them when it starts.
void TakeDesktopKeys(BYTE (&keys)[256]);

// The modal state of a thread: its script and whether it runs unattended.
bool RunDialogScript(int template_id, HWND dialog);
void SetRefusal(std::string reason);

}  // namespace pxl::user
