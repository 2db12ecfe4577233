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

#include "kernel/clock.h"
#include "kernel/utf.h"
#include "optplug/optplug.h"
#include "optprobe/tables.h"
#include "optprobe/tool.h"
#include "prtaddr32/prtaddr32.h"
#include "user/published_windows.h"

namespace optprobe {

// ---- Boxes -----------------------------------------------------------------

namespace {
std::u16string Wide(const std::string& s) { return pxl::Utf8ToUtf16(s); }

void ErrorBoxOf(bool address_mode) {
  const std::string text = LoadText(address_mode ? 64 : 18);
  const std::string caption = LoadText(address_mode ? 63 : 17);
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), MB_ICONERROR | MB_OK);
}
}  // namespace

std::string FormatText(int id, const std::string& name) {
  // The message buffer's 255 characters at the most.
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, LoadText(id), name.c_str());
  return buffer;
}

void ErrorBox(const Tool& tool) { ErrorBoxOf(tool.address_mode); }

int QuestionBox(const std::string& text, const std::string& caption, UINT type) {
  return MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), type);
}

void MessageOf(const Tool& tool, int text, int caption, UINT type) {
  QuestionBox(FormatText(text, tool.printer_name), LoadText(caption), type);
}

// ---- Worker steps ----------------------------------------------------------

namespace {
// A quit that came while a dialog of the job waited: it ends the program's
// loop once the job is over.
thread_local bool t_quit = false;
}  // namespace

bool DeliverMessages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // Kept aside, not queued again: a quit in the queue would hide the
      // timers of the dialogs that still wait.
      t_quit = true;
      return false;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return !t_quit;
}

bool QuitCame() { return t_quit; }
void ForgetQuit() { t_quit = false; }

bool StepControl::decide(int32_t from, int32_t state) { return decided_.compare_exchange_strong(from, state); }
bool StepControl::claim() { return decide(kRunning, kClaimed); }
bool StepControl::cancelled() const {
  const int32_t d = decided_.load();
  return d != kRunning && d != kClaimed;
}
bool StepControl::decide_from_dialog(int32_t state) { return decide(kRunning, state); }
void StepControl::finish(int32_t result) {
  if (!decide(kRunning, result)) decide(kClaimed, result);
}

struct Worker {
  std::thread thread;
  std::mutex lock;
  std::condition_variable done;
  bool ended = false;
};

namespace {

struct Waiting {
  StepControl* step;
  UINT_PTR timer;
};

// The waiting dialog: Cancel and its timer each try to decide the step.
INT_PTR WaitingDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* w = reinterpret_cast<Waiting*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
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
    default: return FALSE;
  }
}

bool Ended(Worker& w) {
  std::lock_guard<std::mutex> l(w.lock);
  return w.ended;
}

// Joins the lingering workers that have ended.
void ReapWorkers(Tool& tool) {
  if (tool.lingering && Ended(*tool.lingering)) {
    tool.lingering->thread.join();
    tool.lingering.reset();
  }
}

}  // namespace

bool AwaitWorker(Tool& tool, int limit_ms) {
  if (!tool.lingering) return true;
  Worker& w = *tool.lingering;
  {
    std::unique_lock<std::mutex> l(w.lock);
    if (!w.done.wait_for(l, std::chrono::milliseconds(limit_ms), [&] { return w.ended; })) return false;
  }
  ReapWorkers(tool);
  return true;
}

void LeaveWorker(Tool& tool) {
  if (!tool.lingering) return;
  tool.lingering->thread.detach();
  tool.lingering.reset();
}

int32_t RunWorkerStep(Tool& tool, int dialog_id, StepWork work) {
  ReapWorkers(tool);
  tool.step_finished = false;
  // Shift and Ctrl held as the step starts, or address mode: any model.
  const bool keys = (GetKeyState(VK_SHIFT) & 0x8000) != 0 && (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  auto step = std::make_shared<StepControl>(tool.address_mode || keys);
  Waiting waiting{step.get(), static_cast<UINT_PTR>(dialog_id == kSearchingDialog ? 2 : 3)};
  // The waiting dialog belongs to this (the user-interface) thread, and
  // another process finds it by its caption as a person sees it; without
  // its template the step waits the same way with no window.
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(dialog_id)), nullptr, WaitingDlgProc,
                                   reinterpret_cast<LPARAM>(&waiting));
  if (dialog) {
    SetTimer(dialog, waiting.timer, static_cast<UINT>(tool.settings.step_timeout_ms), nullptr);
    ShowWindow(dialog, SW_SHOW);
    pxl::user::PublishWindow(dialog);
  }
  tool.waiting_dialog = dialog;
  // A worker of an earlier step may still be inside the plug-in: this
  // step's worker starts once that one has ended.
  std::shared_ptr<Worker> worker;
  auto start = [&] {
    worker = std::make_shared<Worker>();
    worker->thread = std::thread([w = worker, step, work = std::move(work)] {
      step->finish(step->cancelled() ? kCancelled : work(*step));
      std::lock_guard<std::mutex> l(w->lock);
      w->ended = true;
      w->done.notify_all();
    });
  };
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(tool.settings.step_timeout_ms);
  auto decided = [&] { return step->decided() != StepControl::kRunning && step->decided() != StepControl::kClaimed; };
  while (!decided()) {
    DeliverMessages();
    if (tool.settings.while_waiting && !decided()) tool.settings.while_waiting(dialog_id, dialog);
    if (!dialog && GetTickCount64() >= deadline) step->decide_from_dialog(kTimedOut);
    if (!worker) {
      ReapWorkers(tool);
      if (!tool.lingering) {
        start();
      } else {
        std::unique_lock<std::mutex> l(tool.lingering->lock);
        tool.lingering->done.wait_for(l, std::chrono::milliseconds(2));
      }
      continue;
    }
    std::unique_lock<std::mutex> l(worker->lock);
    worker->done.wait_for(l, std::chrono::milliseconds(2), [&] { return worker->ended; });
  }
  tool.waiting_dialog = nullptr;
  if (dialog) {
    KillTimer(dialog, waiting.timer);
    pxl::user::UnpublishWindow(dialog);
    DestroyWindow(dialog);
  }
  // The step ends now, within its limit. A worker whose plug-in call has
  // not come back is left to end on its own.
  if (worker) {
    tool.lingering = worker;
    if (step->decided() != kTimedOut && step->decided() != kCancelled) AwaitWorker(tool, INT_MAX);
    else ReapWorkers(tool);
  }
  tool.state = step->decided();
  tool.step_finished = true;
  return tool.state;
}

Query QueryOf(const Tool& tool) {
  return Query{tool.plugin, tool.search_address, tool.model_oid, tool.request_path, tool.address_mode,
               tool.main_window};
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

std::string Field(const char* buffer, size_t room) { return std::string(buffer, strnlen(buffer, room - 1)); }

// The request answered through the plug-in (the worker of KEVHasOption).
int32_t HasOptionThread(const Query& q, StepControl& step) {
  Request request;
  const RequestError read = ReadRequestFile(q.request_path, &request);
  if (read != RequestError::kNone) {
    ErrorBoxOf(q.address_mode);
    PostMessageW(q.main_window, WM_CLOSE, 0, 0);
    // Without its option lines an options request cannot be answered: an
    // answer with the address alone would read as "no options installed".
    if (!q.address_mode) return kNoResult;
    request.options.clear();
  }
  OptionSource plugin = PluginOptions(q.plugin);
  // Each plug-in call first looks at the step's cancel flag.
  OptionSource source;
  source.has_option = [&](uint32_t bit) { return step.cancelled() ? -1 : plugin.has_option(bit); };
  source.boolean = [&](const char* n, uint32_t* v) { return step.cancelled() ? -1 : plugin.boolean(n, v); };
  source.integer = [&](const char* n, int32_t* v) { return step.cancelled() ? -1 : plugin.integer(n, v); };
  source.uinteger = [&](const char* n, uint32_t* v) { return step.cancelled() ? -1 : plugin.uinteger(n, v); };
  source.string = [&](const char* n, char v[64]) { return step.cancelled() ? -1 : plugin.string(n, v); };
  const std::string answer = BuildAnswer(q.address, request.options, source);
  // From here the step is the worker's: a late Cancel or time-out cannot
  // report a failure for an answer that exists.
  if (!step.claim()) return kCancelled;
  if (!WriteAnswerFile(q.request_path, AnswerPath(q.request_path), answer)) {
    ErrorBoxOf(q.address_mode);
    PostMessageW(q.main_window, WM_CLOSE, 0, 0);
    return kNoResult;
  }
  return kOk;
}

int32_t AutoSearchThread(const Query& q, StepControl& step, const std::string& port, std::string* found) {
  if (step.cancelled()) return kCancelled;
  char address[32] = {};
  const int32_t kind = GetAddressFromPort(port.c_str(), address);
  address[31] = 0;
  // The port's reader takes "IP_127.077.001.002" as 127.77.1.2: the printer
  // is asked at, and the answer names, that decimal form, which every
  // reader of the answer takes the same way.
  *found = kind == 0 || kind == 1 ? Canonical(address) : std::string(address);
  Query at = q;
  at.address = *found;
  switch (kind) {
    case 0: return MarkOptions(at, step, 1);
    case 1: return MarkOptions(at, step, 2);
    case 3: return MarkOptions(at, step, 3);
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

// Closes the plug-in, unless a worker is still inside one of its calls:
// then it stays open to the end of the program, as after an answer.
void ClosePlugin(Tool& tool) {
  ReapWorkers(tool);
  if (tool.lingering) return;
  VmqPluginUnInit(tool.plugin);
  tool.plugin = 0;
}
}  // namespace

int32_t MarkOptions(const Query& q, StepControl& step, int32_t protocol) {
  uint32_t count = 0;
  if (step.cancelled()) return kCancelled;
  if (VmqPluginFindDeviceSNMP(q.plugin, q.address.c_str(), protocol, &count) != 0) return kDiscoveryFailed;
  if ((count & 0xFFFF) == 0) return kNoAcceptedPrinter;
  const std::string wanted = Canonical(q.address);
  std::string device_oid;
  bool accepted = false;
  char address[32], name[256], third[256], oid[256];
  while (!accepted) {
    if (step.cancelled()) return kCancelled;
    if (VmqPluginGetDeviceNext(q.plugin, address, name, third, oid) != 1) break;
    device_oid = Field(oid, sizeof oid);
    accepted = Canonical(Field(address, sizeof address)) == wanted &&
               (SameFamily(q.model_oid, device_oid) || device_oid == q.model_oid || step.any_model());
  }
  // No device handed out, or none accepted: nobody of the model is there.
  if (!accepted) return kNoAcceptedPrinter;
  if (step.cancelled()) return kCancelled;
  const std::string select = step.any_model() ? device_oid : q.model_oid;
  if (VmqPluginInitDevice(q.plugin, q.address.c_str(), select.c_str(), protocol) != 0) return kSelectFailed;
  if (step.cancelled()) return kCancelled;
  VmqPluginRefreshSystemAttributes(q.plugin);
  if (step.cancelled()) return kCancelled;
  VmqPluginRefreshInternetSalutation(q.plugin);
  if (step.cancelled()) return kCancelled;
  return VmqPluginRefreshOptions(q.plugin) == 0 ? kOk : kOptionsFailed;
}

int32_t AcquirDeviceThread(const Query& q, StepControl& step, int32_t protocol) {
  return MarkOptions(q, step, protocol);
}

int32_t BroadcastSearchThread(const Query& q, StepControl& step, int protocol, std::vector<std::string>* lines) {
  lines->clear();
  if (step.cancelled()) return kCancelled;
  if (step.any_model()) {
    VmqPluginFindClearFilter(q.plugin);
  } else {
    for (const char* filter : kDiscoveryFilters) {
      if (step.cancelled()) return kCancelled;
      VmqPluginFindAddFilter(q.plugin, filter);
    }
  }
  if (step.cancelled()) return kCancelled;
  uint32_t count = 0;
  const int32_t r = protocol == 0 ? VmqPluginFindDeviceSNMP(q.plugin, q.address.c_str(), 1, &count)
                                  : VmqPluginFindDeviceSNMP(q.plugin, "00000000:ffffffffffff", 2, &count);
  if (r != 0) return kDiscoveryFailed;
  if ((count & 0xFFFF) == 0) return kNoBroadcastAnswer;
  char address[32], name[256], third[256], oid[256];
  while (!step.cancelled() && VmqPluginGetDeviceNext(q.plugin, address, name, third, oid) == 1) {
    const std::string a = Field(address, sizeof address);
    // Only a well-formed address of the protocol searched may be chosen
    // and reach the answer: the list of one protocol never offers a printer
    // that could only be asked over the other.
    if (!(protocol == 0 ? prtaddr::IsDottedIPv4(a) : prtaddr::IsIpxAddress(a))) continue;
    lines->push_back((a + "      " + Field(name, sizeof name)).substr(0, 255));
  }
  if (step.cancelled()) return kCancelled;
  // Devices reported, none of them one to offer: nothing was found.
  return lines->empty() ? kNoBroadcastAnswer : kOk;
}

int32_t KEVHasOption(Tool& tool) {
  // The answer names the printer by an IPv4 or IPX address; one found at
  // an address of another kind (the third kind of port) cannot be answered.
  if (!IsAnswerAddress(tool.search_address)) {
    ErrorBox(tool);
    return kNoResult;
  }
  const Query q = QueryOf(tool);
  const int32_t state = RunWorkerStep(tool, kAcquiringDialog, [q](StepControl& step) { return HasOptionThread(q, step); });
  if (state == kOk) tool.answer_path = AnswerPath(tool.request_path);
  return state;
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
  auto found = std::make_shared<std::string>();
  const Query q = QueryOf(tool);
  int32_t state = RunWorkerStep(tool, kSearchingDialog, [q, port, found](StepControl& step) {
    return AutoSearchThread(q, step, port, found.get());
  });
  // The worker's own findings count only when the worker decided the step.
  if (state != kTimedOut && state != kCancelled) tool.search_address = *found;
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
    case kNoAcceptedPrinter: text = FormatText(2, tool.printer_name), caption = LoadText(1), type = MB_YESNO; break;
    case kNotNetworkPort: text = LoadText(tool.address_mode ? 60 : 12), caption = LoadText(11); break;
    default: text = LoadText(16), caption = LoadText(15); break;
  }
  text += FormatText(tool.address_mode ? 65 : 21, tool.printer_name);
  if (QuestionBox(text, caption, type) != IDYES) {
    ClosePlugin(tool);
    return 0;
  }
  if (RunSearchDialogs(tool) == kOk) return 1;
  unlink(tool.request_path.c_str());
  ClosePlugin(tool);
  return 0;
}

}  // namespace optprobe
