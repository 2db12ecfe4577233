// The shell's open request: recorded for the tests, opened nowhere.
#include <mutex>

#include "user/shellapi.h"
#include "window_state.h"

namespace pxl::user {
namespace {

constexpr INT_PTR kOpened = 42;

struct Shell {
  std::mutex lock;
  std::vector<ShellRequest> log;
  INT_PTR answer = kOpened;
};
Shell& ShellState() {
  static Shell* s = new Shell;
  return *s;
}

}  // namespace

std::vector<ShellRequest> ShellRequests() {
  std::lock_guard guard(ShellState().lock);
  return ShellState().log;
}

void SetShellAnswer(INT_PTR answer) {
  std::lock_guard guard(ShellState().lock);
  ShellState().answer = answer;
}

void ClearShellRequests() {
  std::lock_guard guard(ShellState().lock);
  ShellState().log.clear();
  ShellState().answer = kOpened;
}

}  // namespace pxl::user

HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT show) {
  using namespace pxl::user;
  std::lock_guard guard(ShellState().lock);
  ShellState().log.push_back({hwnd, TextOf(operation), TextOf(file), TextOf(parameters), TextOf(directory), show});
  // Nothing to open is a file that is not there, whatever the tests set.
  const INT_PTR answer = file == nullptr || *file == u'\0' ? SE_ERR_FNF : ShellState().answer;
  return reinterpret_cast<HINSTANCE>(answer);
}
