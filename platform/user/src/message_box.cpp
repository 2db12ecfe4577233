// Message boxes: logged, and answered by the test's handler, the queued
// answers, or the default button when nobody is there.
#include <algorithm>
#include <deque>
#include <mutex>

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
  if (handler) return handler(call);
  return answer ? answer : DefaultMessageBoxAnswer(type);
}

BOOL MessageBeep(UINT) { return TRUE; }
