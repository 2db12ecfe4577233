// The help viewer's entry: no viewer runs here, so a request is only
// recorded for the tests and answered FALSE.
#include <mutex>

#include "window_state.h"

namespace pxl::user {
namespace {

struct Help {
  std::mutex lock;
  std::vector<HelpRequest> log;
};
Help& HelpState() {
  static Help* h = new Help;
  return *h;
}

}  // namespace

std::vector<HelpRequest> HelpRequests() {
  std::lock_guard<std::mutex> guard(HelpState().lock);
  return HelpState().log;
}

void ClearHelpRequests() {
  std::lock_guard<std::mutex> guard(HelpState().lock);
  HelpState().log.clear();
}

}  // namespace pxl::user

BOOL WinHelpW(HWND hwnd, LPCWSTR helpFile, UINT command, ULONG_PTR data) {
  std::lock_guard<std::mutex> guard(pxl::user::HelpState().lock);
  pxl::user::HelpState().log.push_back({hwnd, helpFile ? helpFile : u"", command, data});
  return FALSE;
}
