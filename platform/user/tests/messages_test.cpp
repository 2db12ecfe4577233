// Windows, handles and the queues: checked handles that are never reused,
// messages sent and posted in order across threads, timers on the settable
// clock, message boxes and resources.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "gdi/dc_bitmaps.h"
#include "gdi/dc_draw.h"
#include "kernel/clock.h"
#include "kernel/last_error.h"
#include "user_fixture.h"

using namespace pxl::user;

namespace {

// messages and threads grow together: threads[i] is the thread that handled messages[i]; both are
// guarded by lock.
struct Seen {
  std::mutex lock;
  std::vector<UINT> messages;
  std::vector<DWORD> threads;
};
Seen g_seen;

// Records every message at or above WM_USER with the thread that handled it and answers wParam ×
// 2. WM_USER + 50 instead answers the nested send's result plus one: WM_USER + 51 carries wParam
// 0, so it answers 0 and the caller gets 1.
LRESULT RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER) {
    {
      std::lock_guard guard(g_seen.lock);
      g_seen.messages.push_back(msg);
      g_seen.threads.push_back(GetCurrentThreadId());
    }
    if (msg == WM_USER + 50) {
      // Sends back to the window of the thread that is waiting on us.
      return SendMessageW(reinterpret_cast<HWND>(lParam), WM_USER + 51, 0, 0) + 1;
    }
    return static_cast<LRESULT>(wParam) * 2;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterRecorder() {
  static std::once_flag once;
  // call_once registers the class once for the whole test run, because a second RegisterClassW of
  // the same name in a later test would fail.
  std::call_once(once, [] {
    WNDCLASSW wc{0, RecorderProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"Recorder"};
    ASSERT_NE(RegisterClassW(&wc), 0);
  });
}

HWND MakeRecorder() {
  RegisterRecorder();
  return CreateWindowExW(0, u"Recorder", u"rec", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Clears the recorder's log so each test sees only its own messages.
class MessagesTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    std::lock_guard guard(g_seen.lock);
    g_seen.messages.clear();
    g_seen.threads.clear();
  }
};

TEST_F(MessagesTest, HandlesAreCheckedAndNeverReused) {
  HWND first = MakeRecorder();
  ASSERT_NE(first, nullptr);
  // windows_before_ is the live count the fixture took; this checks that exactly one window was
  // added.
  EXPECT_EQ(LiveWindowCount(), windows_before_ + 1);
  EXPECT_TRUE(DestroyWindow(first));
  EXPECT_FALSE(IsWindow(first));
  SetLastError(0);
  // A stale handle answers 0 and sets ERROR_INVALID_WINDOW_HANDLE instead of reaching a window.
  EXPECT_EQ(SendMessageW(first, WM_USER + 1, 1, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostMessageW(first, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(first));
  HWND second = MakeRecorder();
  // A new window never gets a freed handle back, so a stale handle cannot reach it.
  EXPECT_NE(second, first);
  DestroyWindow(second);
  // Unknown classes and child windows without a parent are refused.
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  // A WS_CHILD window needs a parent; with none it is refused.
  EXPECT_EQ(CreateWindowExW(0, WC_BUTTON, u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(MessagesTest, DestroyingAParentDestroysItsChildren) {
  HWND parent = MakeRecorder();
  HWND child = CreateWindowExW(0, WC_EDIT, u"x", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, parent,
                               reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetDlgItem(parent, 7), child);
  DestroyWindow(parent);
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(MessagesTest, PostedAndSentMessagesArriveInOrderAcrossThreads) {
  std::atomic<HWND> remote{nullptr};
  std::atomic<DWORD> remote_thread{0};
  std::thread owner([&] {
    HWND w = MakeRecorder();
    // The thread id is stored before the handle, so once the main thread sees remote set,
    // remote_thread is already valid.
    remote_thread = GetCurrentThreadId();
    remote = w;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    DestroyWindow(w);
  });
  while (!remote) std::this_thread::yield();
  HWND local = MakeRecorder();
  // The posts are queued before the sends; the test checks the order within each kind, not how the
  // two interleave.
  for (UINT i = 0; i < 5; ++i) ASSERT_TRUE(PostMessageW(remote, WM_USER + i, 0, 0));
  // A sent message runs on the owner's thread and its answer comes back.
  EXPECT_EQ(SendMessageW(remote, WM_USER + 10, 21, 0), 42);
  EXPECT_EQ(SendMessageW(remote, WM_USER + 11, 5, 0), 10);
  // While this thread waits, the owner's send back to it is answered here.
  EXPECT_EQ(SendMessageW(remote, WM_USER + 50, 0, reinterpret_cast<LPARAM>(local)), 1);
  // Ends the owner's loop.
  ASSERT_TRUE(PostThreadMessageW(remote_thread, WM_QUIT, 0, 0));
  owner.join();
  // The owner thread destroyed its window after its loop ended.
  EXPECT_FALSE(IsWindow(remote));
  DestroyWindow(local);

  std::lock_guard guard(g_seen.lock);
  std::vector<UINT> posted, sent;
  for (std::size_t i = 0; i < g_seen.messages.size(); ++i) {
    const UINT m = g_seen.messages[i];
    // Posts are WM_USER..WM_USER + 4; the range below WM_USER + 99 also catches the nested WM_USER
    // + 51.
    if (m < WM_USER + 5) posted.push_back(m);
    if (m >= WM_USER + 10 && m < WM_USER + 99) sent.push_back(m);
    // Only the nested send ran on this thread, while it was blocked in SendMessageW; every other
    // message ran on the owner's thread.
    if (m == WM_USER + 51) {
      EXPECT_EQ(g_seen.threads[i], GetCurrentThreadId());
    } else {
      EXPECT_EQ(g_seen.threads[i], remote_thread.load());
    }
  }
  EXPECT_EQ(posted, (std::vector<UINT>{WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4}));
  EXPECT_EQ(sent, (std::vector<UINT>{WM_USER + 10, WM_USER + 11, WM_USER + 50, WM_USER + 51}));
}

TEST_F(MessagesTest, TimersFireWhenTheSettableClockPassesThem) {
  pxl::FreezeClock(SYSTEMTIME{2026, 1, 4, 1, 12, 0, 0, 0}, 1000000);
  HWND w = MakeRecorder();
  int fired = 0;
  StartMessageLog();
  // SetTimer with a window returns the id it was given.
  ASSERT_EQ(SetTimer(w, 9, 100, nullptr), 9u);
  // At 99 ms the timer is not yet due; the next 1 ms reaches 100 and it fires.
  pxl::AdvanceClock(99);
  Pump();
  pxl::AdvanceClock(1);
  Pump();
  // These 250 ms pass the due times at 200 and 300, yet only one more WM_TIMER arrives.
  pxl::AdvanceClock(250);
  Pump();
  for (const auto& m : StopMessageLog()) fired += m.msg == WM_TIMER && m.wParam == 9;
  EXPECT_EQ(fired, 2);  // once at 100, once more for the time that passed after it
  EXPECT_TRUE(KillTimer(w, 9));
  // The timer is already gone, so a second kill fails.
  EXPECT_FALSE(KillTimer(w, 9));
  DestroyWindow(w);
  // Restores the real clock so later tests do not run on the frozen one.
  pxl::UseRealClock();
}

TEST_F(MessagesTest, MessageBoxesAnswerFromTheScriptOrTheirDefaultButton) {
  struct Case {
    UINT type;
    int answer;
  };
  // With no script, each box answers its default button: the first unless MB_DEFBUTTON2 or
  // MB_DEFBUTTON3 chooses another.
  for (const Case c : {Case{MB_OK, IDOK}, Case{MB_OKCANCEL, IDOK}, Case{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                       Case{MB_YESNO, IDYES}, Case{MB_YESNO | MB_DEFBUTTON2, IDNO},
                       Case{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL}, Case{MB_RETRYCANCEL, IDRETRY}}) {
    EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.type), c.answer) << c.type;
  }
  // Scripted answers are used in order; when they run out, the third box falls back to its
  // default, IDOK.
  ScriptMessageBoxAnswers({IDNO, IDCANCEL});
  EXPECT_EQ(MessageBoxW(nullptr, u"one", nullptr, MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"two", u"c", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"three", u"c", MB_OKCANCEL), IDOK);
  auto log = MessageBoxLog();
  // 7 table cases plus 3 scripted calls, so log[7] is the first scripted call.
  ASSERT_EQ(log.size(), 10u);
  EXPECT_EQ(log[7].text, u"one");
  // A null caption is logged as "Error".
  EXPECT_EQ(log[7].caption, u"Error");
}

TEST_F(MessagesTest, ResourcesAreFoundByKindAndName) {
  WCHAR text[8];
  // The count excludes the terminator; the buffer of 8 holds these 7 characters plus it.
  EXPECT_EQ(LoadStringW(resources_, 2, text, 8), 7);
  EXPECT_EQ(std::u16string(text), u"Second ");
  // A missing string returns 0 and still leaves an empty, terminated buffer.
  EXPECT_EQ(LoadStringW(resources_, 3, text, 8), 0);
  EXPECT_EQ(text[0], 0);
  const WCHAR* direct = nullptr;
  // A buffer size of 0 returns a pointer into the resource instead of a copy, so the text is read
  // with its length rather than up to a terminator.
  EXPECT_EQ(LoadStringW(resources_, 1, reinterpret_cast<LPWSTR>(&direct), 0), 5);
  EXPECT_EQ(std::u16string(direct, 5), u"First");

  HRSRC data = FindResourceW(resources_, MAKEINTRESOURCEW(300), u"TESTDATA");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(SizeofResource(resources_, data), 4u + 10u);
  const auto* words = static_cast<const WORD*>(LockResource(LoadResource(resources_, data)));
  EXPECT_EQ(words[0], 3);
  EXPECT_EQ(words[1], 2);
  // A missing name and a missing type are reported as different errors.
  EXPECT_EQ(FindResourceW(resources_, MAKEINTRESOURCEW(301), u"TESTDATA"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceW(resources_, MAKEINTRESOURCEW(300), u"OTHER"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);

  const std::size_t pictures = LivePictureCount();
  const std::size_t objects = gdi::LiveGdiObjects();
  HICON icon = LoadIconW(resources_, MAKEINTRESOURCEW(10));
  HBITMAP bitmap = LoadBitmapW(resources_, MAKEINTRESOURCEW(11));
  HCURSOR cursor = LoadCursorW(resources_, MAKEINTRESOURCEW(12));
  ASSERT_TRUE(icon && bitmap && cursor);
  EXPECT_EQ(LoadIconW(resources_, MAKEINTRESOURCEW(11)), nullptr);  // a bitmap is no icon
  Picture p;
  ASSERT_TRUE(PictureOf(icon, &p));
  EXPECT_EQ(p.width, 32);
  EXPECT_EQ(p.height, 32);
  // A bitmap is a GDI bitmap of the screen's format.
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(bitmap, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 16);
  EXPECT_EQ(bm.bmHeight, 8);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  // The icon and the cursor are counted as pictures; the bitmap is a GDI object, checked through
  // GetObjectW instead.
  EXPECT_EQ(LivePictureCount(), pictures + 2);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  // A bitmap handle is not a cursor, so DestroyCursor refuses it and the bitmap is left for
  // DeleteObject.
  EXPECT_FALSE(DestroyCursor(reinterpret_cast<HCURSOR>(bitmap)));
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DestroyCursor(cursor));
  EXPECT_EQ(LivePictureCount(), pictures);
  EXPECT_EQ(gdi::LiveGdiObjects(), objects) << "the icon's bitmaps go with it";
}

}  // namespace

namespace {

// The mouse's messages a window received, with their points.
struct MouseSeen {
  // The window that received the message.
  HWND hwnd;
  UINT msg;
  // The MK_ button flags from wParam.
  WPARAM buttons;
  // The point in the receiving window's client coordinates, taken from lParam.
  POINT at;
};
std::vector<MouseSeen> g_mouse;

LRESULT MouseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN || msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP || msg == WM_CAPTURECHANGED) {
    const auto l = static_cast<DWORD>(lParam);
    // Going through SHORT keeps negative coordinates negative instead of turning them into large
    // unsigned values.
    g_mouse.push_back({hwnd, msg, wParam, {static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))}});
    // The left window takes the mouse while its button is held.
    if (msg == WM_LBUTTONDOWN && GetWindowLongPtrW(hwnd, GWLP_ID) == 1) SetCapture(hwnd);
    // Releasing only when this window holds the capture makes the release send WM_CAPTURECHANGED,
    // the fifth message the drag test expects.
    if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// A drag goes to the window under its first point; once a window holds the
// capture, the moves and the release go to it, in its own coordinates.
TEST_F(MessagesTest, TheMouseGoesToTheWindowThatHoldsTheCapture) {
  WNDCLASSW wc{0, MouseProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, u"MouseRecorder"};
  // Registered per test and unregistered at its end, so the name is free again the next time the
  // test runs.
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND top = CreateWindowExW(0, u"MouseRecorder", u"top", WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                             nullptr);
  HWND left = CreateWindowExW(0, u"MouseRecorder", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top,
                              reinterpret_cast<HMENU>(1), nullptr, nullptr);
  HWND right = CreateWindowExW(0, u"MouseRecorder", u"", WS_CHILD | WS_VISIBLE, 100, 0, 50, 50, top,
                               reinterpret_cast<HMENU>(2), nullptr, nullptr);
  g_mouse.clear();
  ASSERT_TRUE(Drag(left, {{10, 10}, {20, 15}, {120, 20}}));
  // Down at (10,10), moves to (20,15) and (120,20), up, then WM_CAPTURECHANGED from the release:
  // five in all.
  ASSERT_EQ(g_mouse.size(), 5u);
  EXPECT_EQ(g_mouse[0].hwnd, left);
  EXPECT_EQ(g_mouse[0].buttons, MK_LBUTTON);
  EXPECT_EQ(g_mouse[2].hwnd, left);
  EXPECT_EQ(g_mouse[2].at.x, 120) << "outside it, still the capturing window's";
  EXPECT_EQ(g_mouse[3].msg, WM_LBUTTONUP);
  EXPECT_EQ(g_mouse[4].msg, WM_CAPTURECHANGED);
  EXPECT_EQ(GetCapture(), nullptr);

  // Without a capture each window has its own moves; one that holds it
  // gets another's, mapped into its own client area.
  g_mouse.clear();
  // Without a capture, right gets its own move at (5,5).
  ASSERT_TRUE(MouseMove(right, {5, 5}));
  SetCapture(left);
  ASSERT_TRUE(MouseMove(right, {5, 5}));
  ReleaseCapture();
  ASSERT_EQ(g_mouse.size(), 3u);
  EXPECT_EQ(g_mouse[0].hwnd, right);
  EXPECT_EQ(g_mouse[1].hwnd, left);
  // Right's (5,5) is (105,5) in top's client area; left sits at top's origin, so in left's
  // coordinates the move is at x = 105.
  EXPECT_EQ(g_mouse[1].at.x, 105);

  // The pointer's shape is what a window set last; the system's arrow is
  // shared and outlives DestroyCursor.
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  // The system arrow is one shared handle, returned by every load.
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
  SetCursor(arrow);
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_TRUE(DestroyCursor(arrow));
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
  // Clears the cursor so no later test sees the arrow set here.
  SetCursor(nullptr);
  DestroyWindow(top);
  UnregisterClassW(u"MouseRecorder", nullptr);
}
