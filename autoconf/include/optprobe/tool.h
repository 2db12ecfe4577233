// The program: its state, the job of command 260, the search through the
// plug-in with its worker steps, and identity mode.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "optprobe/exchange_files.h"
#include "user/winuser.h"

namespace optprobe {

// State codes of a step.
enum State : int32_t {
  kOk = 0,
  kTimedOut = 11,
  kCancelled = 12,
  kNoBroadcastAnswer = 13,
  kOptionsFailed = 14,
  kNetworkInfoFailed = 15,
  kSystemAttributesFailed = 16,
  kSelectFailed = 17,
  kNoAcceptedPrinter = 18,
  kDiscoveryFailed = 19,
  kNotNetworkPort = 20,
  kNoResult = 21,
};

// The waiting dialogs.
inline constexpr int kSearchingDialog = 3006;
inline constexpr int kAcquiringDialog = 1004;
inline constexpr UINT kJobCommand = 260;

// What the surroundings decide: folders, time limits, the keys held, the
// user's Cancel and the search dialogs. Tests inject short limits.
struct Settings {
  // The folder the plug-in must be opened from: the program's own.
  std::string own_folder;
  int step_timeout_ms = 20000;
  // How long the handshake waits for the sheet's box to appear and show.
  int handshake_timeout_ms = 60000;
  // Shift and Ctrl both held (read when a worker starts).
  std::function<bool()> shift_and_ctrl_held = [] { return false; };
  // Polled while a waiting dialog is open: true presses its Cancel.
  std::function<bool(int dialog)> cancel_pressed = [](int) { return false; };
  // The search dialogs, run after the user chose to search another way;
  // their final state (only kOk means answered).
  std::function<int32_t()> search_dialogs = [] { return kCancelled; };
};

// One run of the program's state (the Part's globals).
struct Tool {
  Settings settings;
  HWND main_window = nullptr;
  bool address_mode = false;
  std::string request_path;  // never changes once read from the command line
  std::string answer_path;   // set once the answer exists
  std::string model_oid;
  std::string printer_name;
  std::string search_address;
  uint32_t plugin = 0;
  std::atomic<int32_t> state{kNoResult};
  std::atomic<bool> step_finished{false};
  // The waiting dialog of the step that runs (user-interface thread only).
  HWND waiting_dialog = nullptr;
};

// The program: the command line as one text; answers the exit code.
int RunProgram(const std::string& command_line, const Settings& settings);

// The job of command 260 (the program's window is tool.main_window).
void RunJob(Tool& tool, const CommandLine& line);
void RunIdentityMode();

// ---- The device query ------------------------------------------------------

// One worker step: runs work on a worker thread while the waiting dialog
// waits; the first of the worker's result, Cancel and the time-out decides
// the state. The worker's claim() takes the decision early (true when it
// got it), and cancelled() tells it to stop.
class StepControl {
 public:
  // Takes the step's decision for the worker: from then on Cancel and the
  // time-out are ignored and the worker's result is the step's state.
  bool claim();
  // Cancel or the time-out decided the step: the worker stops.
  bool cancelled() const;
  // The waiting dialog's Cancel or timer: decides while the step runs.
  bool decide_from_dialog(int32_t state);

 private:
  friend int32_t RunWorkerStep(Tool&, int, const std::function<int32_t(StepControl&)>&);
  static constexpr int32_t kRunning = -1;
  static constexpr int32_t kClaimed = -2;
  // One atomic decision: kRunning, then kClaimed or a final state.
  bool decide(int32_t from, int32_t state);
  std::atomic<int32_t> decided_{kRunning};
};
int32_t RunWorkerStep(Tool& tool, int dialog, const std::function<int32_t(StepControl&)>& work);

// Answers 1 when the request was answered.
int KEVAutoSearch(Tool& tool, const std::string& port, const std::string& folder, const std::string& oid);
int32_t KEVHasOption(Tool& tool);
// The state MarkOptions leaves (kOk when found, accepted and read).
int32_t MarkOptions(Tool& tool, StepControl& step, int32_t protocol, bool any_model);
int32_t AcquirDeviceThread(Tool& tool, StepControl& step, int32_t protocol);
// The lines for the result list (the caller fills it after the step).
int32_t BroadcastSearchThread(Tool& tool, StepControl& step, int protocol, bool any_model,
                              std::vector<std::string>* lines);
// True when the address may reach the answer: dotted decimal IPv4 or IPX.
bool IsAnswerAddress(const std::string& address);

// Delivers the thread's waiting messages; false when the quit message came
// (it stays queued for the main loop).
bool DeliverMessages();

// Error and question boxes, texts from the string table.
void ErrorBox(const Tool& tool);
int QuestionBox(const std::string& text, const std::string& caption, UINT type);

}  // namespace optprobe
