// The program shell: the hidden main window, command 260 with the caption
// handshake and the request, and identity mode.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstring>
#include <thread>

#include "kernel/last_error.h"
#include "kernel/system_identity.h"
#include "kernel/utf.h"
#include "optprobe/tables.h"
#include "optprobe/tool.h"
#include "user/published_windows.h"
#include "win/winreg.h"

namespace optprobe {
namespace {

constexpr const char16_t* kMainClass = u"MainWndClass";
constexpr const char16_t* kAppName = u"optprobe";
constexpr int kPauseMs = 20;

// About 20 ms with the thread's messages delivered (the hidden pause dialog).
void Pause() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPauseMs);
  while (std::chrono::steady_clock::now() < until) {
    if (!DeliverMessages()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// The sheet's waiting box: found by the request path as its caption, then
// waited for until visible, then hidden; all within the handshake limit,
// and only while the request is there (a sheet that gave up on it took its
// request away).
bool Handshake(const Tool& tool, const std::string& caption) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(tool.settings.handshake_timeout_ms);
  const std::u16string wide = pxl::Utf8ToUtf16(caption);
  auto waits = [&] { return std::chrono::steady_clock::now() < deadline && Exists(caption); };
  std::optional<pxl::user::RemoteWindow> box;
  while (!(box = pxl::user::FindPublishedWindow(wide))) {
    if (!waits()) return false;
    Pause();
  }
  while (!pxl::user::IsRemoteWindowVisible(*box)) {
    if (!waits() || !pxl::user::IsRemoteWindow(*box)) return false;
    Pause();
  }
  pxl::user::ShowRemoteWindow(*box, SW_HIDE);
  return true;
}

// Shows the sheet's box again and closes it: the sheet then reads the answer.
void ReleaseSheet(const std::string& caption) {
  if (auto box = pxl::user::FindPublishedWindow(pxl::Utf8ToUtf16(caption))) {
    pxl::user::ShowRemoteWindow(*box, SW_SHOWNORMAL);
    pxl::user::BringRemoteWindowToTop(*box);
    pxl::user::CloseRemoteWindow(*box);
  }
}

void CloseMain(const Tool& tool) { PostMessageW(tool.main_window, WM_CLOSE, 0, 0); }

// False when the subkey or its value could not be written.
bool SetIdentityValue(HKEY key, const char* subkey, const std::string& value) {
  HKEY sub = nullptr;
  if (RegCreateKeyExA(key, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &sub, nullptr) !=
      ERROR_SUCCESS)
    return false;
  // The length is the text's without its NUL.
  const bool written = RegSetValueExA(sub, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                      static_cast<DWORD>(value.size())) == ERROR_SUCCESS;
  RegCloseKey(sub);
  return written;
}

// One run at a time for a request folder: a run whose plug-in call outlived
// its step keeps the folder until that call has come back and the run has
// ended, so that two runs never ask through the plug-in side by side. The
// folder itself is locked (flock), and the kernel lets the lock go when the
// process ends, however it ends.
enum class Turn { kTaken, kCancelled, kRequestGone, kNoLock };

INT_PTR TurnDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    if (auto* cancelled = reinterpret_cast<bool*>(GetWindowLongPtrW(dialog, DWLP_USER))) *cancelled = true;
    return TRUE;
  }
  return FALSE;
}

// Takes the request folder's turn, waiting for the run that has it in the
// "Searching for a Printer" dialog: its Cancel gives the request up, and a
// request the sheet took away ends the wait.
Turn TakeTurn(Tool& tool, const std::string& request_path) {
  const size_t slash = request_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : request_path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Turn::kNoLock;
  auto take = [&] { return flock(fd, LOCK_EX | LOCK_NB) == 0; };
  if (take()) {
    tool.folder_lock = fd;
    return Turn::kTaken;
  }
  if (errno != EWOULDBLOCK) {
    close(fd);
    return Turn::kNoLock;
  }
  bool cancelled = false;
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(kSearchingDialog)), nullptr,
                                   TurnDlgProc, reinterpret_cast<LPARAM>(&cancelled));
  if (dialog) {
    ShowWindow(dialog, SW_SHOW);
    pxl::user::PublishWindow(dialog);
  }
  Turn turn = Turn::kTaken;
  while (!take()) {
    if (cancelled) turn = Turn::kCancelled;
    else if (!Exists(request_path)) turn = Turn::kRequestGone;
    if (turn != Turn::kTaken) break;
    if (tool.settings.while_waiting) tool.settings.while_waiting(kSearchingDialog, dialog);
    Pause();
  }
  if (dialog) {
    pxl::user::UnpublishWindow(dialog);
    DestroyWindow(dialog);
  }
  if (turn == Turn::kTaken) tool.folder_lock = fd;
  else close(fd);
  return turn;
}

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

struct Running {
  Tool* tool;
  const CommandLine* line;
};
thread_local Running g_running{};

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE: PostQuitMessage(0); return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == kJobCommand && g_running.tool) {
        if (g_running.line->identity) {
          g_running.tool->written = RunIdentityMode();
          CloseMain(*g_running.tool);
        } else {
          RunJob(*g_running.tool, *g_running.line);
        }
      }
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

bool RunIdentityMode() {
  const char* key_name = "System\\CurrentControlSet\\Control\\ComputerName\\COmputerName";
  char16_t computer[16] = {};
  DWORD n = 16;
  const std::string computer_name = GetComputerNameW(computer, &n) ? pxl::Utf16ToUtf8(computer) : "";
  char16_t user[257] = {};
  DWORD u = 257;
  const std::string user_name = GetUserNameW(user, &u) ? pxl::Utf16ToUtf8(user) : "";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_name, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return false;
  // Both are tried; the run wrote its values only when both were written.
  const bool computer_written = SetIdentityValue(key, "ForQZPCLDrv", computer_name);
  const bool user_written = SetIdentityValue(key, "ForQZPCLDrv1", user_name);
  RegCloseKey(key);
  return computer_written && user_written;
}

void RunJob(Tool& tool, const CommandLine& line) {
  tool.address_mode = line.address_mode;
  tool.request_path = line.path;
  if (!Handshake(tool, line.path)) {
    // No sheet waits for this request: nobody reads an answer.
    ErrorBox(tool);
    CloseMain(tool);
    return;
  }
  // Only a ".TXT" request in an owner-only folder is read, replaced or deleted.
  if (!IsRequestPath(line.path) || !IsOwnerOnlyFolderOf(line.path)) {
    ErrorBox(tool);
    ReleaseSheet(line.path);
    CloseMain(tool);
    return;
  }
  switch (TakeTurn(tool, line.path)) {
    case Turn::kTaken: break;
    case Turn::kNoLock: ErrorBox(tool); [[fallthrough]];
    case Turn::kCancelled:
      // Given up as a cancelled search is: without an answer.
      ReleaseSheet(line.path);
      unlink(line.path.c_str());
      [[fallthrough]];
    case Turn::kRequestGone: CloseMain(tool); return;
  }
  Request request;
  const RequestError read = ReadRequestFile(line.path, &request);
  if (read == RequestError::kUnreadable) {
    ErrorBox(tool);
    ReleaseSheet(line.path);
    CloseMain(tool);
    return;
  }
  if (read != RequestError::kNone || ModelStringId(request.oid) == 0) ErrorBox(tool);
  else KEVAutoSearch(tool, request.port, request.folder, request.oid);
  ReleaseSheet(line.path);
  // After an answer the request no longer exists under its name; the answer
  // has a name of its own and stays.
  unlink(line.path.c_str());
  tool.written = !tool.answer_path.empty() && Exists(tool.answer_path);
  CloseMain(tool);
}

int RunProgram(const std::string& command_line, const Settings& settings, bool* stuck) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = MainWndProc;
  wc.cbWndExtra = 4;
  wc.lpszClassName = kMainClass;
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 1;
  Tool tool;
  tool.settings = settings;
  tool.main_window = CreateWindowExW(0, kMainClass, kAppName, WS_OVERLAPPED, 0, 0, 320, 200, nullptr, nullptr,
                                     nullptr, nullptr);
  if (!tool.main_window) return 1;
  ShowWindow(tool.main_window, SW_HIDE);
  const CommandLine line = ParseCommandLine(command_line);
  g_running = Running{&tool, &line};
  ForgetQuit();
  SendMessageW(tool.main_window, WM_COMMAND, kJobCommand, 0);
  MSG m;
  while (!QuitCame()) {
    const BOOL got = GetMessageW(&m, nullptr, 0, 0);
    if (got <= 0) break;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  ForgetQuit();
  g_running = Running{};
  // After an answer the plug-in stays open to the end of the program. A
  // worker still inside a plug-in call is waited for (its call ends with
  // the plug-in's own time-out); one that never comes back is left.
  const bool left = !AwaitWorker(tool, tool.settings.stuck_worker_ms);
  if (left) {
    LeaveWorker(tool);
    if (stuck) *stuck = true;
  }
  // The folder's turn goes with the last plug-in call (a worker left
  // inside one keeps it to the end of the process).
  if (tool.folder_lock >= 0 && !left) close(tool.folder_lock);
  DestroyWindow(tool.main_window);
  return tool.written ? 0 : 1;
}

}  // namespace optprobe
