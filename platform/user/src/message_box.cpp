// Message boxes: logged, and answered by the test's handler, the queued
// answers, or the default button when nobody is there (then written to
// standard error, so that an unattended program's boxes are seen). A box
// left open is a real window that waits for its buttons or for WM_CLOSE.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>

#include "kernel/utf.h"
#include "user/published_windows.h"
#include "window_state.h"

namespace pxl::user {
namespace {

struct Boxes {
  std::mutex lock;
  std::deque<int> answers;
  std::function<int(const MessageBoxCall&)> handler;
  std::vector<MessageBoxCall> log;
};
Boxes& BoxState() {
  static Boxes* b = new Boxes;
  return *b;
}

struct Button {
  int id;
  const char16_t* text;
};
// The buttons of each button set (MB_OK ... MB_CANCELTRYCONTINUE).
constexpr Button kButtonSets[7][3] = {
    {{IDOK, u"OK"}, {0, nullptr}, {0, nullptr}},
    {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}, {0, nullptr}},
    {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}},
    {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}},
    {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {0, nullptr}},
    {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}, {0, nullptr}},
    {{IDCANCEL, u"Cancel"}, {IDTRYAGAIN, u"&Try Again"}, {IDCONTINUE, u"&Continue"}},
};
const Button* ButtonsOf(UINT type) {
  const UINT set = type & MB_TYPEMASK;
  return kButtonSets[set > 6 ? 0 : set];
}

// What closing the box answers: Cancel when it has one, OK when OK is its
// only button, else nothing (0: it stays).
int CloseAnswer(UINT type) {
  const Button* buttons = ButtonsOf(type);
  for (int i = 0; i < 3; ++i)
    if (buttons[i].id == IDCANCEL) return IDCANCEL;
  return buttons[0].id == IDOK && buttons[1].id == 0 ? IDOK : 0;
}

std::string OneLine(const std::u16string& text) {
  std::string s = pxl::Utf16ToUtf8(text);
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

INT_PTR CALLBACK_OpenBoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) != 0) EndDialog(box, LOWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      if (const int answer = CloseAnswer(static_cast<UINT>(GetWindowLongPtrW(box, DWLP_USER)))) EndDialog(box, answer);
      return TRUE;
    default: return FALSE;
  }
}

// The box as a window: its text and buttons, published under its caption,
// and a modal loop until a button or WM_CLOSE ends it.
int RunOpenBox(const MessageBoxCall& call) {
  constexpr int kWidth = 360, kButtonWidth = 80, kButtonHeight = 24;
  HWND box = CreateWindowExW(0, WC_DIALOG, call.caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                             200, 200, kWidth, 140, call.owner, nullptr, nullptr, nullptr);
  if (!box) return 0;
  SetWindowLongPtrW(box, DWLP_USER, static_cast<LONG_PTR>(call.type));
  SetWindowLongPtrW(box, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&CALLBACK_OpenBoxProc));
  CreateWindowExW(0, WC_STATIC, call.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 16, 16, kWidth - 32, 48, box,
                  reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(0xFFFF)), nullptr, nullptr);
  const Button* buttons = ButtonsOf(call.type);
  const int def = DefaultMessageBoxAnswer(call.type);
  for (int i = 0, x = 16; i < 3 && buttons[i].id != 0; ++i, x += kButtonWidth + 8) {
    const DWORD kind = buttons[i].id == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    CreateWindowExW(0, WC_BUTTON, buttons[i].text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, x, 76, kButtonWidth,
                    kButtonHeight, box, reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(buttons[i].id)), nullptr,
                    nullptr);
  }
  const bool owner_was_enabled = call.owner && IsWindowEnabled(call.owner);
  if (owner_was_enabled) EnableWindow(call.owner, FALSE);
  ShowWindow(box, SW_SHOW);
  HWND previous_active = SetActiveWindow(box);
  PublishWindow(box);
  auto w = Find(box);
  MSG m;
  while (w && !w->ended && IsWindow(box)) {
    const BOOL got = GetMessageW(&m, nullptr, 0, 0);
    if (got == 0) {
      // The quit belongs to the thread's own loop.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (got < 0) break;
    if (!IsDialogMessageW(box, &m)) DispatchMessageW(&m);
  }
  const int answer = w && w->ended ? static_cast<int>(w->end_result) : 0;
  UnpublishWindow(box);
  if (owner_was_enabled && IsWindow(call.owner)) EnableWindow(call.owner, TRUE);
  SetActiveWindow(previous_active);
  if (IsWindow(box)) DestroyWindow(box);
  return answer;
}

}  // namespace

int DefaultMessageBoxAnswer(UINT type) {
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},              // MB_OK
      {IDOK, IDCANCEL, IDCANCEL},      // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
      {IDYES, IDNO, IDNO},             // MB_YESNO
      {IDRETRY, IDCANCEL, IDCANCEL},   // MB_RETRYCANCEL
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
  };
  const UINT set = type & MB_TYPEMASK;
  if (set > 6) return IDOK;
  const UINT button = std::min<UINT>((type & MB_DEFMASK) >> 8, 2);
  return kButtons[set][button];
}

void ScriptMessageBoxAnswers(std::vector<int> answers) {
  std::lock_guard guard(BoxState().lock);
  BoxState().answers.assign(answers.begin(), answers.end());
}

void SetMessageBoxHandler(std::function<int(const MessageBoxCall&)> handler) {
  std::lock_guard guard(BoxState().lock);
  BoxState().handler = std::move(handler);
}

std::vector<MessageBoxCall> MessageBoxLog() {
  std::lock_guard guard(BoxState().lock);
  return BoxState().log;
}

void ClearMessageBoxes() {
  std::lock_guard guard(BoxState().lock);
  BoxState().answers.clear();
  BoxState().handler = nullptr;
  BoxState().log.clear();
}

}  // namespace pxl::user

using namespace pxl::user;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  MessageBoxCall call{owner, TextOf(text), caption ? std::u16string(caption) : u"Error", type};
  std::function<int(const MessageBoxCall&)> handler;
  int answer = 0;
  {
    std::lock_guard guard(BoxState().lock);
    BoxState().log.push_back(call);
    handler = BoxState().handler;
    if (!handler && !BoxState().answers.empty()) {
      answer = BoxState().answers.front();
      BoxState().answers.pop_front();
    }
  }
  if (handler) answer = handler(call);
  if (answer == kBoxStaysOpen) return RunOpenBox(call);
  if (handler || answer != 0) return answer;
  // Nobody is there to read the box: it goes to standard error instead.
  answer = DefaultMessageBoxAnswer(type);
  std::fprintf(stderr, "message box \"%s\": %s [answered %d]\n", OneLine(call.caption).c_str(),
               OneLine(call.text).c_str(), answer);
  return answer;
}

BOOL MessageBeep(UINT) { return TRUE; }
