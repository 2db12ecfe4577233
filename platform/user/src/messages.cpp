// Messages: the per-thread queues, sending (at once on the window's thread,
// or through the owner thread's queue with the sender waiting), posting and
// the pump, timers on the settable clock, focus and the keyboard state.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "kernel/clock.h"
#include "kernel/last_error.h"
#include "window_state.h"

namespace pxl::user {
namespace {

// Deliver counts how deeply window procedures are nested on this thread in t_depth; a depth of 256
// is allowed, and the 257th nested delivery aborts with a message on standard error.
constexpr int kMaxSendDepth = 256;
thread_local int t_depth = 0;

struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    // Senders waiting on this thread get 0 rather than waiting forever.
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
      // The sends are swapped out under the queue lock, and after that no send can be added. Each
      // sender is then woken under its own queue's lock, never while this queue's lock is held.
      // Its result stays 0, the value SendMessageW gave it.
      std::lock_guard guard(queue->lock);
      queue->alive = false;
      pending.swap(queue->sent);
    }
    for (auto& m : pending) {
      std::lock_guard guard(m->sender->lock);
      m->done = true;
      m->sender->wake.notify_all();
    }
  }
};
thread_local QueueHolder t_queue;

// Message log kept between StartMessageLog and StopMessageLog. `on` is atomic, so Deliver can test
// it without the lock and takes the lock only to append.
struct Log {
  std::mutex lock;
  std::atomic<bool> on{false};
  std::vector<LoggedMessage> entries;
};
// Allocated once and never destroyed, so it stays valid for threads that still deliver messages
// while the program exits.
Log& MessageLogState() {
  static Log* log = new Log;
  return *log;
}

// Filter rules: hwnd -1 matches only messages without a window (thread messages), null matches any
// window, and any other hwnd matches that window or a window below it. A range of 0..0 means every
// message; otherwise the range is inclusive at both ends.
bool Matches(const MSG& m, HWND hwnd, UINT min, UINT max) {
  if (hwnd == reinterpret_cast<HWND>(-1)) {
    if (m.hwnd) return false;
  } else if (hwnd && m.hwnd != hwnd) {
    // Also the filter window's children.
    auto w = Find(m.hwnd);
    // Walks up from the message's window until a parent equals the filter or a lookup fails at the
    // top of the tree.
    bool child = false;
    while (w && !child) {
      child = w->parent == hwnd;
      w = Find(w->parent);
    }
    if (!child) return false;
  }
  if (min == 0 && max == 0) return true;
  return m.message >= min && m.message <= max;
}

// Takes the next message of the queue for Get/PeekMessage: posted messages
// first, then WM_QUIT, paint requests (parents first; a window that left its
// last one unvalidated waits for new messages) and timers that are due.
bool TakeMessage(const std::shared_ptr<ThreadQueue>& q, LPMSG out, HWND hwnd, UINT min, UINT max, bool remove) {
  // Messages sent from other threads are delivered first, on every Get or Peek, even when the
  // filter then matches nothing.
  ProcessSentMessages(q);
  std::unique_lock guard(q->lock);
  // The first matching posted message is taken, not necessarily the front one, so a filtered call
  // leaves earlier messages that don't match in place. Without remove, the message stays queued.
  for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
    if (Matches(*it, hwnd, min, max)) {
      *out = *it;
      if (remove) q->posted.erase(it);
      return true;
    }
  }
  // WM_QUIT comes only once no posted message matches, and it ignores the window and range filter.
  // A peek without remove leaves the flag set.
  if (q->quit) {
    *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q->quit_code), 0, GetTickCount(), {}};
    if (remove) q->quit = false;
    return true;
  }
  // The queue lock is released while paint windows are searched. The generation read before
  // unlocking is stored on the painted window, and NextPaintWindow skips that window until a post
  // or send raises the generation. A WM_PAINT handler that never validates is then not offered
  // WM_PAINT again and again.
  if ((min == 0 && max == 0) || (min <= WM_PAINT && WM_PAINT <= max)) {
    const unsigned long long generation = q->generation;
    guard.unlock();
    HWND painted = NextPaintWindow(q, hwnd);
    if (painted) {
      *out = MSG{painted, WM_PAINT, 0, 0, GetTickCount(), {}};
      if (remove) {
        if (auto w = Find(painted)) w->offered = generation;
      }
      return true;
    }
    // Locked again for the timer scan.
    guard.lock();
  }
  // A taken timer is next due at now + elapse, not at due + elapse, so missed periods don't pile
  // up. Example: a 100 ms timer read 350 ms late fires once and is due again 100 ms later. lParam
  // carries the TIMERPROC for DispatchMessageW.
  const ULONGLONG now = GetTickCount64();
  for (auto& t : q->timers) {
    MSG m{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), {}};
    if (t.due <= now && Matches(m, hwnd, min, max)) {
      *out = m;
      if (remove) t.due = now + t.elapse;
      return true;
    }
  }
  return false;
}

// Thread ids map to queues through weak pointers, so the registry doesn't keep an exited thread's
// queue alive. PostThreadMessageW fails once the pointer has expired.
struct QueueRegistry {
  std::mutex lock;
  std::map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};
QueueRegistry& Queues() {
  static QueueRegistry* registry = new QueueRegistry;
  return *registry;
}

}  // namespace

// The queue is created on the thread's first use. Its id is the kernel thread id, the same value
// GetCurrentThreadId returns, so ids handed to PostThreadMessageW find it.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!t_queue.queue) {
    t_queue.queue = std::make_shared<ThreadQueue>();
    t_queue.queue->thread_id = static_cast<DWORD>(::syscall(SYS_gettid));
    // A thread that starts while keys are held finds them down.
    TakeDesktopKeys(t_queue.queue->keys);
    std::lock_guard guard(Queues().lock);
    Queues().queues[t_queue.queue->thread_id] = t_queue.queue;
  }
  return t_queue.queue;
}

// Calls the window procedure directly on the calling thread, logging the message first when the
// log is on. `posted` records whether the call came through DispatchMessageW. A window without a
// procedure yields 0.
LRESULT Deliver(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam, bool posted) {
  Log& log = MessageLogState();
  if (log.on) {
    std::lock_guard guard(log.lock);
    log.entries.push_back(LoggedMessage{w->handle, msg, wParam, lParam, posted});
  }
  // The depth is raised before the check, so procedures nested 256 deep still run.
  if (++t_depth > kMaxSendDepth) {
    std::fprintf(stderr, "window system: messages nested deeper than %d (message 0x%x); a window procedure "
                 "sends to itself without end\n", kMaxSendDepth, msg);
    std::abort();
  }
  WNDPROC proc = w->proc;
  LRESULT r = proc ? proc(w->handle, msg, wParam, lParam) : 0;
  --t_depth;
  return r;
}

// Drains this queue's sent messages one at a time, releasing the queue lock before each delivery
// so the procedure can send or post to this same queue. A message whose window is gone gets 0. The
// result and done flag are written under the sender's lock, which the waiting sender holds while
// it checks them.
void ProcessSentMessages(const std::shared_ptr<ThreadQueue>& q) {
  for (;;) {
    std::shared_ptr<SentMessage> m;
    {
      std::lock_guard guard(q->lock);
      if (q->sent.empty()) return;
      m = q->sent.front();
      q->sent.pop_front();
    }
    LRESULT r = 0;
    if (auto w = Find(m->hwnd)) r = Deliver(w, m->msg, m->wParam, m->lParam, false);
    std::lock_guard guard(m->sender->lock);
    m->result = r;
    m->done = true;
    m->sender->wake.notify_all();
  }
}

// Clears earlier entries before logging starts again.
void StartMessageLog() {
  Log& log = MessageLogState();
  std::lock_guard guard(log.lock);
  log.entries.clear();
  log.on = true;
}

// Turns logging off and hands the entries to the caller. The next StartMessageLog clears whatever
// is left.
std::vector<LoggedMessage> StopMessageLog() {
  Log& log = MessageLogState();
  std::lock_guard guard(log.lock);
  log.on = false;
  return std::move(log.entries);
}

// Dispatches every message available now without waiting and returns how many it dispatched. A
// WM_QUIT it meets is posted again for the caller's own loop and is not counted.
std::size_t Pump() {
  std::size_t n = 0;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // The quit stays for the thread's own loop.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
    ++n;
  }
  return n;
}

}  // namespace pxl::user

using namespace pxl::user;

// Creates the thread's queue if it doesn't exist yet.
DWORD GetCurrentThreadId() { return CurrentQueue()->thread_id; }

// On the window's own thread the procedure is called directly. Otherwise the message is queued on
// the window's thread and this thread waits for the result. While it waits it handles messages
// sent to itself, so two threads that send to each other don't deadlock.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Check(hwnd);
  if (!w) return 0;
  auto self = CurrentQueue();
  if (w->queue == self) return Deliver(w, msg, wParam, lParam, false);
  auto m = std::make_shared<SentMessage>();
  *m = SentMessage{hwnd, msg, wParam, lParam, 0, false, self};
  {
    std::lock_guard guard(w->queue->lock);
    if (!w->queue->alive) return 0;
    w->queue->sent.push_back(m);
    // Raising the generation makes windows already offered WM_PAINT eligible again (see
    // TakeMessage).
    ++w->queue->generation;
    w->queue->wake.notify_all();
  }
  // The wait is on this thread's own queue: the target writes the result under self->lock and
  // notifies self->wake, because m->sender is self.
  std::unique_lock guard(self->lock);
  while (!m->done) {
    if (!self->sent.empty()) {
      guard.unlock();
      ProcessSentMessages(self);
      guard.lock();
      continue;
    }
    self->wake.wait_for(guard, std::chrono::milliseconds(50));
    // If the window is gone and its thread never took the message, the message is withdrawn and 0
    // is returned. If the thread already took it, the wait goes on for the result.
    if (!m->done && !IsWindow(hwnd)) {
      // The window went away before its thread looked at the message.
      std::lock_guard target(w->queue->lock);
      auto& s = w->queue->sent;
      if (std::find(s.begin(), s.end(), m) != s.end()) {
        s.erase(std::find(s.begin(), s.end(), m));
        return 0;
      }
    }
  }
  return m->result;
}

// A null hwnd posts a thread message to the calling thread's own queue. Any other window posts to
// its owning thread's queue.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> q;
  if (!hwnd) {
    q = CurrentQueue();
  } else {
    auto w = Check(hwnd);
    if (!w) return FALSE;
    q = w->queue;
  }
  std::lock_guard guard(q->lock);
  q->posted.push_back(MSG{hwnd, msg, wParam, lParam, GetTickCount(), {}});
  ++q->generation;
  q->wake.notify_all();
  return TRUE;
}

// Fails with ERROR_INVALID_THREAD_ID when the thread never created a queue, when its queue has
// expired, or when its queue is marked not alive.
BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> q;
  {
    std::lock_guard guard(Queues().lock);
    auto it = Queues().queues.find(threadId);
    if (it != Queues().queues.end()) q = it->second.lock();
  }
  if (!q || !q->alive) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  std::lock_guard guard(q->lock);
  q->posted.push_back(MSG{nullptr, msg, wParam, lParam, GetTickCount(), {}});
  ++q->generation;
  q->wake.notify_all();
  return TRUE;
}

// Only sets a flag, so repeated calls leave one WM_QUIT carrying the latest code.
void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  std::lock_guard guard(q->lock);
  q->quit = true;
  q->quit_code = exitCode;
  q->wake.notify_all();
}

// Returns -1 for a null MSG or a window that fails Check, and 0 when it takes WM_QUIT. The wait is
// short because due timers and paint requests don't signal `wake`: up to 100 ms, or 5 ms while
// timers exist.
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !Check(hwnd)) return -1;
  auto q = CurrentQueue();
  for (;;) {
    if (TakeMessage(q, msg, hwnd, filterMin, filterMax, true)) return msg->message != WM_QUIT;
    std::unique_lock guard(q->lock);
    if (q->sent.empty() && q->posted.empty() && !q->quit)
      q->wake.wait_for(guard, std::chrono::milliseconds(q->timers.empty() ? 100 : 5));
  }
}

// Never waits. Only the PM_REMOVE bit of `remove` is looked at.
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove) {
  if (!msg) return FALSE;
  return TakeMessage(CurrentQueue(), msg, hwnd, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Does nothing, so key messages here produce no character messages.
BOOL TranslateMessage(const MSG*) { return FALSE; }

// A WM_TIMER carrying a TIMERPROC calls that procedure instead of the window procedure. Thread
// messages (null hwnd) are dropped with 0. A window of another thread is refused with
// ERROR_WINDOW_OF_OTHER_THREAD.
LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto w = Check(msg->hwnd);
  if (!w) return 0;
  if (w->queue != CurrentQueue()) {
    SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
    return 0;
  }
  return Deliver(w, msg->message, msg->wParam, msg->lParam, true);
}

// The interval is clamped to 10..0x7FFFFFFF ms, so 0 becomes 10. A timer with the same window and
// id replaces the old one and restarts its interval. Thread timers ignore the id passed in and get
// ids counting up from 0x7001.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> q = CurrentQueue();
  if (hwnd) {
    auto w = Check(hwnd);
    if (!w) return 0;
    q = w->queue;
  }
  elapse = std::clamp<UINT>(elapse, 10, 0x7FFFFFFF);
  std::lock_guard guard(q->lock);
  if (!hwnd) {
    // Thread timers get their own identifiers.
    static std::atomic<UINT_PTR> next{0x7000};
    id = ++next;
  }
  auto& t = q->timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; }), t.end());
  t.push_back(Timer{hwnd, id, elapse, proc, GetTickCount64() + elapse});
  q->wake.notify_all();
  return id;
}

// Searches the window's queue, or the caller's queue for thread timers, and fails with
// ERROR_INVALID_PARAMETER when no timer matches.
BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> q = CurrentQueue();
  if (hwnd) {
    auto w = Check(hwnd);
    if (!w) return FALSE;
    q = w->queue;
  }
  std::lock_guard guard(q->lock);
  auto& t = q->timers;
  auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
  if (it == t.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t.erase(it);
  return TRUE;
}

// Focus is per thread. A window of another thread or a disabled window is refused with null and
// leaves focus unchanged. WM_KILLFOCUS goes first, and WM_SETFOCUS follows only if focus is still
// hwnd after it. A null hwnd just clears focus.
HWND SetFocus(HWND hwnd) {
  auto q = CurrentQueue();
  HWND old = q->focus;
  if (hwnd) {
    auto w = Check(hwnd);
    if (!w) return nullptr;
    if (w->queue != q || (w->style & WS_DISABLED)) return nullptr;
  }
  if (old == hwnd) return old;
  q->focus = hwnd;
  if (auto o = Find(old)) Deliver(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0, false);
  if (auto n = Find(hwnd); n && q->focus == hwnd) Deliver(n, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0, false);
  return old;
}

HWND GetFocus() { return CurrentQueue()->focus; }

HWND GetActiveWindow() { return CurrentQueue()->active; }

// Only records the window; no activation messages are sent.
HWND SetActiveWindow(HWND hwnd) {
  auto q = CurrentQueue();
  HWND old = q->active;
  if (hwnd && !Check(hwnd)) return nullptr;
  q->active = hwnd;
  return old;
}

// Reports only the down bit 0x8000, never a toggle bit. Keys outside 0..255 read as up.
SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  return CurrentQueue()->keys[virtualKey] ? static_cast<SHORT>(0x8000) : 0;
}

// The previous capture window is told of the change, with the new window in lParam.
HWND SetCapture(HWND hwnd) {
  auto q = CurrentQueue();
  HWND old = q->capture;
  if (hwnd) {
    auto w = Check(hwnd);
    if (!w || w->queue != q) return nullptr;
  }
  q->capture = hwnd;
  if (old && old != hwnd) {
    if (auto o = Find(old)) Deliver(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd), false);
  }
  return old;
}

HWND GetCapture() { return CurrentQueue()->capture; }

// Always returns TRUE, even when there was no capture to release.
BOOL ReleaseCapture() {
  auto q = CurrentQueue();
  HWND old = q->capture;
  q->capture = nullptr;
  if (auto o = Find(old)) Deliver(o, WM_CAPTURECHANGED, 0, 0, false);
  return TRUE;
}

// Only stored per thread; nothing is drawn.
HCURSOR SetCursor(HCURSOR cursor) {
  auto q = CurrentQueue();
  HCURSOR old = q->cursor;
  q->cursor = cursor;
  return old;
}

HCURSOR GetCursor() { return CurrentQueue()->cursor; }
