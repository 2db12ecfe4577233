/*
 * Gives each test three private temporary folders (exchange files, runtime, state), points the
 * program's environment at the last two and stops the clock in SetUp; TearDown undoes each global
 * switch a test may set and deletes the folders. A run writes the request, publishes a window
 * captioned like the sheet's box, runs the program in this process, then moves the clock in poll
 * steps so the box's timer can deliver its close. Results are read back from files in the folder:
 * the plug-in's call log, release markers and outputs.
 */
#include "tool_fixture.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kernel/clock.h"
#include "kernel/utf.h"
#include "registry/platform_control.h"
#include "user/published_windows.h"

namespace optprobe::test {
namespace {

// mkdtemp makes the folder readable only by its owner; on failure the test is marked failed and
// the path is empty.
std::string MakeDir() {
  char name[] = "/tmp/optprobe-test-XXXXXX";
  const char* made = mkdtemp(name);
  EXPECT_NE(made, nullptr);
  return made ? made : "";
}

// Set when the program closes the box; the handler swallows WM_CLOSE, so the window lives on until
// RunCommandLine destroys it.
bool g_box_closed = false;
LRESULT RecordingBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    g_box_closed = true;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

std::string RequestBytes(const std::string& port, const std::string& folder, const std::string& oid,
                         const std::vector<std::string>& options) {
  // The two-character strings are built with an explicit length because a plain literal would end
  // at its NUL. For port P, folder F, oid O and options {A}: P NUL LF F NUL LF O NUL LF A LF NUL;
  // with no options the bytes end at the oid's NUL.
  std::string r = port + std::string("\0\n", 2) + folder + std::string("\0\n", 2) + oid + std::string(1, '\0');
  if (!options.empty()) {
    r += "\n";
    for (const std::string& o : options) r += o + "\n";
    r += std::string(1, '\0');
  }
  return r;
}

void ToolTest::SetUp() {
  dir_ = MakeDir();
  runtime_ = MakeDir();
  state_ = MakeDir();
  // The third argument overwrites values left by an earlier test.
  setenv("PXL_RUNTIME_DIR", runtime_.c_str(), 1);
  setenv("PXL_STATE_DIR", state_.c_str(), 1);
  settings.own_folder = dir_;
  // Boxes() then reports only this test's message boxes.
  pxl::user::ClearMessageBoxes();
  // Time-outs happen when a test says so, never because the machine is slow.
  pxl::FreezeClock(SYSTEMTIME{2026, 3, 2, 9, 14, 30, 5, 0}, GetTickCount64());
}

void ToolTest::TearDown() {
  // Each reset undoes a global a test may have changed, so none leaks into the next test.
  HoldShiftAndCtrl(false);
  pxl::ResetUserIsAdministrator();
  pxl::ClearFailures();
  pxl::UseRealClock();
  pxl::user::ClearMessageBoxes();
  pxl::user::SetMessageBoxHandler(nullptr);
  pxl::user::ClearDialogScripts();
  for (const std::string& d : {dir_, runtime_, state_}) std::filesystem::remove_all(d);
}

void ToolTest::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path(name), std::ios::binary | std::ios::trunc) << bytes;
}

// A missing file reads as an empty string.
std::string ToolTest::Read(const std::string& name) const {
  std::ifstream in(path(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ToolTest::Exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }

std::vector<std::string> ToolTest::Calls() const {
  std::vector<std::string> calls;
  std::istringstream in(Read("optplug-calls.log"));
  // No log yet gives an empty list.
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

bool ToolTest::Called(const std::string& prefix) const {
  const auto calls = Calls();
  // rfind at 0 tests only for a prefix.
  return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}

bool ToolTest::Returned(const std::string& op) const {
  const auto calls = Calls();
  return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) {
    // A line counts when it begins with the operation and a space and shows a result after " -> ".
    return c.rfind(op + " ", 0) == 0 && c.find(" -> ") != std::string::npos;
  });
}

int ToolTest::RunRequest(const std::vector<std::string>& options, bool address_mode, const std::string& port,
                         const std::string& oid) {
  Write("REQ.TXT", RequestBytes(port, dir_, oid, options));
  // " s" on the command line selects address mode.
  return RunCommandLine(path("REQ.TXT") + (address_mode ? " s" : ""));
}

int ToolTest::RunCommandLine(const std::string& command_line, bool publish_box) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingBoxProc;
  wc.lpszClassName = u"TestSheetBox";
  RegisterClassW(&wc);
  g_box_closed = false;
  HWND box = nullptr;
  if (publish_box) {
    std::string caption = command_line;
    // The caption drops the address-mode suffix so it equals the request path, as the sheet's box
    // does.
    if (caption.size() >= 2 && caption.substr(caption.size() - 2) == " s") caption.resize(caption.size() - 2);
    box = CreateWindowExW(0, u"TestSheetBox", pxl::Utf8ToUtf16(caption).c_str(), WS_OVERLAPPED, 0, 0, 100, 50,
                          nullptr, nullptr, nullptr, nullptr);
    ShowWindow(box, SW_SHOWNORMAL);
    EXPECT_TRUE(pxl::user::PublishWindow(box));
  }
  const int code = RunProgram(command_line, settings);
  // Let the box carry out the requests made at the end of the job: its
  // timer comes round each time the clock moves.
  for (int i = 0; i < 10 && box && !g_box_closed; ++i) {
    // Each step moves the stopped clock by one poll period so the box's timer fires; ten steps at
    // most, ending early once the box is closed.
    pxl::AdvanceClock(pxl::user::kPublishedPollMs);
    pxl::user::Pump();
  }
  box_closed = g_box_closed;
  if (box) {
    pxl::user::UnpublishWindow(box);
    DestroyWindow(box);
  }
  return code;
}

std::vector<std::string> ToolTest::Boxes() const {
  std::vector<std::string> out;
  for (const auto& b : pxl::user::MessageBoxLog())
    out.push_back(pxl::Utf16ToUtf8(b.caption) + "|" + pxl::Utf16ToUtf8(b.text) + "|" + std::to_string(b.type));
  return out;
}

void ToolTest::HoldShiftAndCtrl(bool held) {
  pxl::user::HoldKey(VK_SHIFT, held);
  pxl::user::HoldKey(VK_CONTROL, held);
}

// Moves the clock by exactly settings.step_timeout_ms, enough to expire a waiting dialog.
void ToolTest::TimeOut() const { pxl::AdvanceClock(static_cast<ULONGLONG>(settings.step_timeout_ms)); }

}  // namespace optprobe::test
