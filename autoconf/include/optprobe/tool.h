// The program: its state, the job of command 260, the search through the
// plug-in with its worker steps, the search dialogs and identity mode.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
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

// The waiting dialogs and the search dialogs (the program's resources).
inline constexpr int kSearchingDialog = 3006;
inline constexpr int kAcquiringDialog = 1004;
inline constexpr int kMethodDialog = 3007;
inline constexpr int kBroadcastDialog = 3004;
inline constexpr int kAddressDialog = 3005;
inline constexpr UINT kJobCommand = 260;

// What the surroundings decide: the program's folder and its time limits.
struct Settings {
  // The folder the plug-in must be opened from: the program's own.
  std::string own_folder;
  // A worker step's limit: its waiting dialog's timer.
  int step_timeout_ms = 20000;
  // How long the handshake waits for the sheet's box to appear and show.
  int handshake_timeout_ms = 60000;
  // How long the end of the program waits for a worker still inside a
  // plug-in call after its step was cancelled or timed out.
  int stuck_worker_ms = 120000;
  // Called at each turn of a waiting dialog's loop, where a person could
  // press its Cancel (tests act there).
  std::function<void(int dialog, HWND window)> while_waiting;
};

// The choices of the search dialogs, kept for the whole run.
struct SearchChoices {
  bool broadcast = true;  // the last search method
  bool broadcast_ipx = false;
  bool user_broadcast = false;
  std::string broadcast_octets[4] = {"255", "255", "255", "255"};
  bool address_ipx = false;
  std::string address_octets[4];
  std::string ipx_network, ipx_node;
};

// A worker thread that was still running when its step ended.
struct Worker;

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
  SearchChoices choices;
  // The worker of a cancelled or timed-out step that has not ended yet: the
  // plug-in is not called again before it has.
  std::shared_ptr<Worker> lingering;
  // What the program's exit code says: an answer (or the identity values)
  // was written.
  bool written = false;
  // The request folder, locked while this run has its turn (-1: none).
  int folder_lock = -1;
};

// The program: the command line as one text; answers the exit code (0 when
// an answer, or the identity values, were written; 1 otherwise). *stuck is
// set when a worker never came back from the plug-in: the caller must end
// the process without running the library's clean-up under it.
int RunProgram(const std::string& command_line, const Settings& settings, bool* stuck = nullptr);

// The job of command 260 (the program's window is tool.main_window).
void RunJob(Tool& tool, const CommandLine& line);
// The computer and user names into the registry; false when either could
// not be written.
bool RunIdentityMode();

// ---- The device query ------------------------------------------------------

// One worker step: runs work on a worker thread while the waiting dialog
// waits; the first of the worker's result, Cancel and the time-out decides
// the state. The worker's claim() takes the decision early (true when it
// got it), and cancelled() tells it to stop. Whether any model is accepted
// is decided when the step starts.
class StepControl {
 public:
  explicit StepControl(bool any_model) : any_model_(any_model) {}
  // Takes the step's decision for the worker: from then on Cancel and the
  // time-out are ignored and the worker's result is the step's state.
  bool claim();
  // Cancel or the time-out decided the step: the worker stops.
  bool cancelled() const;
  // The waiting dialog's Cancel or timer: decides while the step runs.
  bool decide_from_dialog(int32_t state);
  // The worker's end: its result decides unless the dialog came first.
  void finish(int32_t result);
  // The decided state; kRunning or kClaimed while undecided.
  int32_t decided() const { return decided_.load(); }
  bool any_model() const { return any_model_; }
  static constexpr int32_t kRunning = -1;
  static constexpr int32_t kClaimed = -2;

 private:
  // One atomic decision: kRunning, then kClaimed or a final state.
  bool decide(int32_t from, int32_t state);
  std::atomic<int32_t> decided_{kRunning};
  const bool any_model_;
};
using StepWork = std::function<int32_t(StepControl&)>;
// The step's state. The work owns what it uses (it may outlive the step
// when its plug-in call does not come back in time).
int32_t RunWorkerStep(Tool& tool, int dialog, StepWork work);
// Waits for a lingering worker at most limit_ms; true when none runs.
bool AwaitWorker(Tool& tool, int limit_ms);
// Gives up a lingering worker that never came back from the plug-in.
void LeaveWorker(Tool& tool);

// What a worker is given: copies, so that a worker left in a plug-in call
// after its step ended shares nothing with the dialogs.
struct Query {
  uint32_t plugin = 0;
  std::string address;  // the address being queried (or broadcast to)
  std::string model_oid;
  std::string request_path;
  bool address_mode = false;
  HWND main_window = nullptr;
};
Query QueryOf(const Tool& tool);

// Answers 1 when the request was answered.
int KEVAutoSearch(Tool& tool, const std::string& port, const std::string& folder, const std::string& oid);
int32_t KEVHasOption(Tool& tool);
// The state MarkOptions leaves (kOk when found, accepted and read).
int32_t MarkOptions(const Query& query, StepControl& step, int32_t protocol);
int32_t AcquirDeviceThread(const Query& query, StepControl& step, int32_t protocol);
// The lines for the result list (the dialog fills it after the step);
// protocol 0 IP, 1 IPX.
int32_t BroadcastSearchThread(const Query& query, StepControl& step, int protocol, std::vector<std::string>* lines);
// True when the address may reach the answer: dotted decimal IPv4 or IPX.
bool IsAnswerAddress(const std::string& address);

// Delivers the thread's waiting messages; false once the quit message came
// (it is kept aside for the end of the job: QuitCame).
bool DeliverMessages();
bool QuitCame();
void ForgetQuit();

// ---- The search dialogs ----------------------------------------------------

// The method choice and the two searches, until a search answered the
// request (kOk), the user cancelled (kCancelled) or a dialog closed
// otherwise; the final state.
int32_t RunSearchDialogs(Tool& tool);

// ---- Boxes -----------------------------------------------------------------

// Error and question boxes, texts from the string table; "%s" of a text is
// the printer's display name.
void ErrorBox(const Tool& tool);
int QuestionBox(const std::string& text, const std::string& caption, UINT type);
void MessageOf(const Tool& tool, int text, int caption, UINT type);
std::string FormatText(int id, const std::string& name);

}  // namespace optprobe
