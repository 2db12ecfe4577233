// The device query: worker steps under the waiting dialogs, the automatic
// search behind the request's port, the model check and the answer writer.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "kernel/utf.h"
#include "optplug/optplug.h"
#include "optprobe/tables.h"
#include "optprobe/tool.h"
#include "prtaddr32/prtaddr32.h"

namespace optprobe {

// ---- Boxes -----------------------------------------------------------------

namespace {
std::u16string Wide(const std::string& s) { return pxl::Utf8ToUtf16(s); }

// The text with the display name for its one "%s", bounded to the
// message buffer's 255 characters.
std::string Format(const char* text, const std::string& name) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, text, name.c_str());
  return buffer;
}
}  // namespace

void ErrorBox(const Tool& tool) {
  const std::string text = LoadText(tool.address_mode ? 64 : 18);
  const std::string caption = LoadText(tool.address_mode ? 63 : 17);
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), MB_ICONERROR | MB_OK);
}

int QuestionBox(const std::string& text, const std::string& caption, UINT type) {
  return MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), type);
}

// ---- Worker steps ----------------------------------------------------------

bool DeliverMessages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // The quit belongs to the program's main loop: leave it there.
      PostQuitMessage(static_cast<int>(m.wParam));
      return false;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return true;
}

bool StepControl::decide(int32_t from, int32_t state) { return decided_.compare_exchange_strong(from, state); }
bool StepControl::claim() { return decide(kRunning, kClaimed); }
bool StepControl::cancelled() const {
  const int32_t d = decided_.load();
  return d != kRunning && d != kClaimed;
}

namespace {

// The worker has ended: the waiting dialog stops its timer.
constexpr UINT kWorkerDone = WM_APP + 1;

struct Waiting {
  StepControl* step;
  UINT_PTR timer;
  int timeout_ms;
};

// The waiting dialog: Cancel and its timer each try to decide the step.
INT_PTR WaitingDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* w = reinterpret_cast<Waiting*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      w = reinterpret_cast<Waiting*>(lParam);
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      SetTimer(dialog, w->timer, static_cast<UINT>(w->timeout_ms), nullptr);
      return TRUE;
    case WM_TIMER:
      if (w && wParam == w->timer) {
        KillTimer(dialog, w->timer);
        w->step->decide_from_dialog(kTimedOut);
      }
      return TRUE;
    case WM_COMMAND:
      if (w && LOWORD(wParam) == IDCANCEL) {
        KillTimer(dialog, w->timer);
        w->step->decide_from_dialog(kCancelled);
      }
      return TRUE;
    case kWorkerDone:
      if (w) KillTimer(dialog, w->timer);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

bool StepControl::decide_from_dialog(int32_t state) { return decide(kRunning, state); }

int32_t RunWorkerStep(Tool& tool, int dialog_id, const std::function<int32_t(StepControl&)>& work) {
  tool.step_finished = false;
  StepControl step;
  Waiting waiting{&step, static_cast<UINT_PTR>(dialog_id == kSearchingDialog ? 2 : 3), tool.settings.step_timeout_ms};
  // The waiting dialog belongs to this (the user-interface) thread; without
  // its template the step waits the same way with no window.
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(dialog_id)), nullptr, WaitingDlgProc,
                                   reinterpret_cast<LPARAM>(&waiting));
  if (dialog) ShowWindow(dialog, SW_SHOW);
  tool.waiting_dialog = dialog;
  std::mutex lock;
  std::condition_variable done;
  bool worker_ended = false;
  std::thread worker([&] {
    const int32_t result = work(step);
    // The worker's result decides unless Cancel or the time-out came first.
    if (!step.decide(StepControl::kRunning, result)) step.decide(StepControl::kClaimed, result);
    if (dialog) PostMessageW(dialog, kWorkerDone, 0, 0);
    std::lock_guard<std::mutex> l(lock);
    worker_ended = true;
    done.notify_all();
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(tool.settings.step_timeout_ms);
  auto decided = [&] {
    const int32_t d = step.decided_.load();
    return d != StepControl::kRunning && d != StepControl::kClaimed;
  };
  while (!decided()) {
    DeliverMessages();
    if (tool.settings.cancel_pressed(dialog_id)) {
      // As if the user pressed the dialog's Cancel button.
      if (dialog) SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      else step.decide(StepControl::kRunning, kCancelled);
    } else if (!dialog && std::chrono::steady_clock::now() >= deadline) {
      step.decide(StepControl::kRunning, kTimedOut);
    }
    std::unique_lock<std::mutex> l(lock);
    done.wait_for(l, std::chrono::milliseconds(2), [&] { return worker_ended; });
  }
  // A worker stops at its next check; its plug-in call is never interrupted.
  worker.join();
  tool.waiting_dialog = nullptr;
  if (dialog) {
    DeliverMessages();
    DestroyWindow(dialog);
  }
  tool.state = step.decided_.load();
  tool.step_finished = true;
  return tool.state;
}

// ---- Addresses -------------------------------------------------------------

bool IsAnswerAddress(const std::string& address) {
  return prtaddr::IsDottedIPv4(address) || prtaddr::IsIpxAddress(address);
}

namespace {
// Addresses compare by value: decimal octets, IPX digits in any case.
std::string Canonical(const std::string& a) {
  if (prtaddr::IsDottedIPv4(a)) {
    unsigned o[4] = {};
    std::sscanf(a.c_str(), "%u.%u.%u.%u", &o[0], &o[1], &o[2], &o[3]);
    char b[16];
    std::snprintf(b, sizeof b, "%u.%u.%u.%u", o[0], o[1], o[2], o[3]);
    return b;
  }
  std::string s = a;
  if (prtaddr::IsIpxAddress(a))
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool AnyModel(const Tool& tool) { return tool.address_mode || tool.settings.shift_and_ctrl_held(); }

std::string Field(const char* buffer, size_t room) { return std::string(buffer, strnlen(buffer, room - 1)); }

// The request answered through the plug-in (the worker of KEVHasOption).
int32_t HasOptionThread(Tool& tool, StepControl& step) {
  Request request;
  const RequestError read = ReadRequestFile(tool.request_path, &request);
  if (read != RequestError::kNone) {
    ErrorBox(tool);
    PostMessageW(tool.main_window, WM_CLOSE, 0, 0);
    // Without its option lines an options request cannot be answered: an
    // answer with the address alone would read as "no options installed".
    if (!tool.address_mode) return kNoResult;
    request.options.clear();
  }
  if (!IsAnswerAddress(tool.search_address)) return kNoResult;
  OptionSource plugin = PluginOptions(tool.plugin);
  // Each plug-in call first looks at the step's cancel flag.
  OptionSource source;
  source.has_option = [&](uint32_t bit) { return step.cancelled() ? -1 : plugin.has_option(bit); };
  source.boolean = [&](const char* n, uint32_t* v) { return step.cancelled() ? -1 : plugin.boolean(n, v); };
  source.integer = [&](const char* n, int32_t* v) { return step.cancelled() ? -1 : plugin.integer(n, v); };
  source.uinteger = [&](const char* n, uint32_t* v) { return step.cancelled() ? -1 : plugin.uinteger(n, v); };
  source.string = [&](const char* n, char v[64]) { return step.cancelled() ? -1 : plugin.string(n, v); };
  const std::string answer = BuildAnswer(tool.search_address, request.options, source);
  // From here the step is the worker's: a late Cancel or time-out cannot
  // report a failure for an answer that exists.
  if (!step.claim()) return kCancelled;
  const std::string answer_path = AnswerPath(tool.request_path);
  if (!WriteAnswerFile(tool.request_path, answer_path, answer)) {
    ErrorBox(tool);
    PostMessageW(tool.main_window, WM_CLOSE, 0, 0);
    return kNoResult;
  }
  tool.answer_path = answer_path;
  return kOk;
}

int32_t AutoSearchThread(Tool& tool, StepControl& step, const std::string& port) {
  if (step.cancelled()) return kCancelled;
  char address[32] = {};
  const int32_t kind = GetAddressFromPort(port.c_str(), address);
  address[31] = 0;
  tool.search_address = address;
  switch (kind) {
    case 0: return MarkOptions(tool, step, 1, AnyModel(tool));
    case 1: return MarkOptions(tool, step, 2, AnyModel(tool));
    case 3: return MarkOptions(tool, step, 3, AnyModel(tool));
    case 4: return kNotNetworkPort;
    default: return kNoResult;
  }
}

bool SameFamily(const std::string& a, const std::string& b) {
  const int fa = ModelFamily(a);
  return fa != 0 && fa == ModelFamily(b);
}

// Whether the request's driver folder is the program's own folder.
bool IsOwnFolder(const Tool& tool, const std::string& folder) {
  char a[PATH_MAX], b[PATH_MAX];
  if (!realpath(folder.c_str(), a) || !realpath(tool.settings.own_folder.c_str(), b)) return false;
  return std::strcmp(a, b) == 0;
}

void ClosePlugin(Tool& tool) {
  VmqPluginUnInit(tool.plugin);
  tool.plugin = 0;
}
}  // namespace

int32_t MarkOptions(Tool& tool, StepControl& step, int32_t protocol, bool any_model) {
  uint32_t count = 0;
  if (step.cancelled()) return kCancelled;
  if (VmqPluginFindDeviceSNMP(tool.plugin, tool.search_address.c_str(), protocol, &count) != 0)
    return kDiscoveryFailed;
  if ((count & 0xFFFF) == 0) return kNoAcceptedPrinter;
  const std::string wanted = Canonical(tool.search_address);
  std::string device_oid;
  bool accepted = false;
  char address[32], name[256], third[256], oid[256];
  while (!accepted) {
    if (step.cancelled()) return kCancelled;
    if (VmqPluginGetDeviceNext(tool.plugin, address, name, third, oid) != 1) break;
    device_oid = Field(oid, sizeof oid);
    accepted = Canonical(Field(address, sizeof address)) == wanted &&
               (SameFamily(tool.model_oid, device_oid) || device_oid == tool.model_oid || any_model);
  }
  // No device handed out, or none accepted: nobody of the model is there.
  if (!accepted) return kNoAcceptedPrinter;
  if (step.cancelled()) return kCancelled;
  const std::string select = any_model ? device_oid : tool.model_oid;
  if (VmqPluginInitDevice(tool.plugin, tool.search_address.c_str(), select.c_str(), protocol) != 0) return kSelectFailed;
  if (step.cancelled()) return kCancelled;
  VmqPluginRefreshSystemAttributes(tool.plugin);
  if (step.cancelled()) return kCancelled;
  VmqPluginRefreshInternetSalutation(tool.plugin);
  if (step.cancelled()) return kCancelled;
  return VmqPluginRefreshOptions(tool.plugin) == 0 ? kOk : kOptionsFailed;
}

int32_t AcquirDeviceThread(Tool& tool, StepControl& step, int32_t protocol) {
  return MarkOptions(tool, step, protocol, AnyModel(tool));
}

int32_t BroadcastSearchThread(Tool& tool, StepControl& step, int protocol, bool any_model,
                              std::vector<std::string>* lines) {
  lines->clear();
  if (step.cancelled()) return kCancelled;
  if (any_model) {
    VmqPluginFindClearFilter(tool.plugin);
  } else {
    for (const char* filter : kDiscoveryFilters) {
      if (step.cancelled()) return kCancelled;
      VmqPluginFindAddFilter(tool.plugin, filter);
    }
  }
  if (step.cancelled()) return kCancelled;
  uint32_t count = 0;
  const int32_t r = protocol == 0 ? VmqPluginFindDeviceSNMP(tool.plugin, tool.search_address.c_str(), 1, &count)
                                  : VmqPluginFindDeviceSNMP(tool.plugin, "00000000:ffffffffffff", 2, &count);
  if (r != 0) return kDiscoveryFailed;
  if ((count & 0xFFFF) == 0) return kNoBroadcastAnswer;
  char address[32], name[256], third[256], oid[256];
  while (!step.cancelled() && VmqPluginGetDeviceNext(tool.plugin, address, name, third, oid) == 1) {
    const std::string a = Field(address, sizeof address);
    // Only a well-formed address may be chosen and reach the answer.
    if (!IsAnswerAddress(a)) continue;
    lines->push_back((a + "      " + Field(name, sizeof name)).substr(0, 255));
  }
  return step.cancelled() ? kCancelled : kOk;
}

int32_t KEVHasOption(Tool& tool) {
  return RunWorkerStep(tool, kAcquiringDialog, [&](StepControl& step) { return HasOptionThread(tool, step); });
}

int KEVAutoSearch(Tool& tool, const std::string& port, const std::string& folder, const std::string& oid) {
  tool.step_finished = false;
  tool.model_oid = oid;
  tool.printer_name = LoadText(tool.address_mode ? kFamilyNameString : ModelStringId(oid));
  // The plug-in's files come from the program's own folder only: the
  // request must not choose where code and settings are loaded from.
  if (!IsOwnFolder(tool, folder) || VmqPluginInit(folder.c_str(), "Vmq112", &tool.plugin) != 0) {
    ErrorBox(tool);
    return 0;
  }
  int32_t state = RunWorkerStep(tool, kSearchingDialog,
                                [&](StepControl& step) { return AutoSearchThread(tool, step, port); });
  if (state == kOk) {
    state = KEVHasOption(tool);
    if (state == kOk) return 1;
    if (state != kTimedOut) {
      ClosePlugin(tool);
      return 0;
    }
  }
  if (state == kCancelled) {
    ClosePlugin(tool);
    return 0;
  }
  std::string text, caption;
  UINT type = MB_YESNO | MB_ICONQUESTION;
  switch (state) {
    case kTimedOut: text = LoadText(10), caption = LoadText(9); break;
    case kNoAcceptedPrinter:
      text = Format(LoadText(2), tool.printer_name), caption = LoadText(1), type = MB_YESNO;
      break;
    case kNotNetworkPort: text = LoadText(tool.address_mode ? 60 : 12), caption = LoadText(11); break;
    default: text = LoadText(16), caption = LoadText(15); break;
  }
  text += Format(LoadText(tool.address_mode ? 65 : 21), tool.printer_name);
  if (QuestionBox(text, caption, type) != IDYES) {
    ClosePlugin(tool);
    return 0;
  }
  if (tool.settings.search_dialogs() == kOk) return 1;
  unlink(tool.request_path.c_str());
  ClosePlugin(tool);
  return 0;
}

}  // namespace optprobe
