// Plays the property sheet's side of the handshake in a process of its
// own: a visible top-level window captioned with the request path,
// published for optprobe. It prints "hidden" when optprobe hides it and
// "closed" when optprobe closes it, then ends (code 0); after the limit in
// milliseconds (second argument) it ends with code 3.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "kernel/utf.h"
#include "user/published_windows.h"
#include "user/winuser.h"

namespace {
bool g_closed = false;
bool g_hidden = false;
LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    g_closed = true;
    return 0;
  }
  // Every hide is seen, however soon the window is shown again.
  if (msg == WM_SHOWWINDOW && !wParam && !g_hidden) {
    g_hidden = true;
    std::printf("hidden\n");
    std::fflush(stdout);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int limit_ms = argc > 2 ? std::atoi(argv[2]) : 20000;
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = u"SheetDouble";
  RegisterClassW(&wc);
  const std::u16string caption = pxl::Utf8ToUtf16(argv[1]);
  HWND box = CreateWindowExW(0, u"SheetDouble", caption.c_str(), WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
  ShowWindow(box, SW_SHOWNORMAL);
  if (!pxl::user::PublishWindow(box)) return 2;
  std::printf("published\n");
  std::fflush(stdout);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!g_closed && std::chrono::steady_clock::now() < deadline) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  pxl::user::UnpublishWindow(box);
  if (!g_closed) return 3;
  std::printf("closed %s\n", IsWindowVisible(box) ? "visible" : "invisible");
  return 0;
}
