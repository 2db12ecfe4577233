/*
 * Runs a real snmpd per test printer, whose pass_persist handler is the shell script below,
 * keeping its client and subscription rows as files in the printer's temporary folder. The
 * constructor writes the script and the snmpd config, starts snmpd and waits until both answer.
 * Tests then read the handler's files directly through tables() and requests(). A registry of live
 * printers lets stop_all_printers end them all before an abort. The helpers below it capture log
 * lines through one process-wide sink, record each client notification under a mutex while waking
 * waiters, and build trap targets and loopback row indexes.
 */
#include "printer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "kernel/clock.h"
#include "logkit/log.h"

namespace trapprinter {

namespace {

// snmpd hands every OID under kTables to the handler; the other two end in a dot so that what
// shorter() leaves begins with the column or the row index.
constexpr const char kTables[] = ".1.3.6.1.4.1.32473.1";
constexpr const char kClientColumns[] = ".1.3.6.1.4.1.32473.1.1.1.";
constexpr const char kSubscriptions[] = ".1.3.6.1.4.1.32473.1.2.1.1.";

// The printer's tables behind snmpd's pass_persist, one file per row in the
// state folder (client/<index> holds "<client id> <client type>",
// subscription/<index> is empty). snmpd asks "get" for an object before it
// sets it; an empty answer (rather than NONE) lets a set create the object
// while a get still finds nothing there. snmpd starts the handler again
// after such an answer, so the handler is a shell script, quick to start,
// and the rows live in files, as a printer keeps them across restarts.
constexpr const char kHandlerScript[] = R"SH(
dir=$1
log=$2
CLIENT=.1.3.6.1.4.1.32473.1.1.1.
SUBSCRIPTION=.1.3.6.1.4.1.32473.1.2.1.1.
mkdir -p "$dir/client" "$dir/subscription"
[ -f "$dir/next" ] || echo 1 > "$dir/next"

# Replaces a file whole, so that a reader never sees it half written.
put() { echo "$2" > "$dir/new" && mv "$dir/new" "$1"; }

while read -r command; do
  case $command in
  PING) echo PONG ;;
  get|getnext)
    read -r oid
    value=
    if [ "$command" = get ]; then
      echo "get $oid" >> "$log"
      case $oid in
      "$CLIENT"*)
        rest=${oid#"$CLIENT"}
        column=${rest%%.*}
        index=${rest#*.}
        if [ -f "$dir/client/$index" ]; then
          read -r id type < "$dir/client/$index"
          case $column in 1) value=1 ;; 2) value=$id ;; 3) value=$type ;; esac
          # Armed by the test: the row goes (as in a restart) right after
          # this read of its client id has been answered.
          if [ "$column" = 2 ] && [ -f "$dir/drop-after-read" ]; then drop="$index $id"; fi
        fi ;;
      "$SUBSCRIPTION"*)
        [ -f "$dir/subscription/${oid#"$SUBSCRIPTION"}" ] && value=1 ;;
      esac
    fi
    if [ -n "$value" ]; then printf '%s\ninteger\n%s\n' "$oid" "$value"; else echo; fi
    if [ -n "$drop" ]; then
      set -- $drop
      rm -f "$dir/drop-after-read" "$dir/client/$1" "$dir/subscription/$2".*
      drop=
    fi ;;
  set)
    read -r oid
    read -r kind value
    echo "set $oid $value" >> "$log"
    reply=DONE
    case $kind:$value:$oid in
    integer:4:"$CLIENT"1.*)
      index=${oid#"$CLIENT"1.}
      if [ ! -f "$dir/client/$index" ]; then
        read -r id < "$dir/next"
        put "$dir/client/$index" "$id 3"
        put "$dir/next" $((id + 1))
      fi ;;
    integer:6:"$CLIENT"1.*)
      index=${oid#"$CLIENT"1.}
      if [ -f "$dir/client/$index" ]; then
        read -r id type < "$dir/client/$index"
        rm -f "$dir/client/$index" "$dir/subscription/$id".*
      fi ;;
    integer:*:"$CLIENT"3.*)
      index=${oid#"$CLIENT"3.}
      if [ -f "$dir/client/$index" ]; then
        read -r id type < "$dir/client/$index"
        put "$dir/client/$index" "$id $value"
      else
        reply=wrong-value
      fi ;;
    integer:4:"$SUBSCRIPTION"*) : > "$dir/subscription/${oid#"$SUBSCRIPTION"}" ;;
    integer:6:"$SUBSCRIPTION"*) rm -f "$dir/subscription/${oid#"$SUBSCRIPTION"}" ;;
    integer:*) reply=wrong-value ;;
    *) reply=wrong-type ;;
    esac
    echo "$reply" ;;
  esac
done
)SH";

// net-snmp's programs without MIB files and the user's settings.
std::vector<std::string> quiet_env(const std::string& dir) {
  return {"MIBS=", "MIBDIRS=/nonexistent", "SNMPCONFPATH=" + dir, "SNMP_PERSISTENT_DIR=" + dir + "/persist",
          "HOME=" + dir};
}

// rfind(prefix, 0) == 0 is a prefix test, and sizeof minus one drops the terminating NUL;
// ".1.3.6.1.4.1.32473.1.1.1.2.5" becomes "client.2.5", and any OID outside both prefixes comes
// back unchanged.
std::string shorter(const std::string& oid) {
  if (oid.rfind(kClientColumns, 0) == 0) return "client." + oid.substr(sizeof kClientColumns - 1);
  if (oid.rfind(kSubscriptions, 0) == 0) return "subscription." + oid.substr(sizeof kSubscriptions - 1);
  return oid;
}

// Guards the registry: the constructor adds each Printer and the destructor removes it, both under
// this mutex.
std::mutex g_printers_mutex;
std::set<Printer*> g_printers;

}  // namespace

// The registry lock is held while stopping, and the destructor takes the same lock, so no printer
// can be destroyed halfway through this walk.
void stop_all_printers() {
  std::lock_guard<std::mutex> lock(g_printers_mutex);
  for (Printer* printer : g_printers) printer->stop();
}

// Freezes the settable clock at the present local time and tick count until the destructor
// switches back to the real clock.
HeldClock::HeldClock() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  pxl::FreezeClock(now, GetTickCount64());
}

HeldClock::~HeldClock() { pxl::UseRealClock(); }

// done() runs before any time check, so a condition that already holds returns true even with a
// zero limit; otherwise it is polled every 5 ms.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Registration comes first, so even a printer whose snmpd never starts is listed and later removed
// by its destructor.
Printer::Printer(const char* ip, const char* community) : ip_(ip), community_(community) {
  {
    std::lock_guard<std::mutex> lock(g_printers_mutex);
    g_printers.insert(this);
  }
  // Without snmpd the printer stays not ready, and the fixtures' ready() assertions stop the test.
  if (!snmptest::have_program("snmpd")) return;
  ::mkdir(dir_.file("persist").c_str(), 0700);
  ::mkdir(dir_.file("state").c_str(), 0700);
  dir_.write("tables.sh", kHandlerScript);
  dir_.write("snmpd.conf", "rwcommunity " + community_ + " 127.0.0.0/8\n" + "pass_persist " + kTables +
                               " /bin/sh " + dir_.file("tables.sh") + " " + dir_.file("state") + " " +
                               dir_.file("requests") + "\n");
  // Each attempt first ends the previous snmpd and takes a new free port, since a port found free
  // can be taken before snmpd binds to it.
  for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
    child_.reset();
    port_ = snmptest::free_udp_port();
    child_ = std::make_unique<snmptest::Child>(
        std::vector<std::string>{"snmpd", "-f", "-Lo", "-C", "-c", dir_.file("snmpd.conf"), "-I", "-smux",
                                 "udp:" + ip_ + ":" + std::to_string(port_)},
        quiet_env(dir_.path()), dir_.file("snmpd.log"));
    // Ready once it answers and its handler has made its (empty) tables.
    std::string at = ip_ + ":" + std::to_string(port_);
    // Ready means snmpd answers a sysUpTime get within 5 s, each try waiting 0.2 s and never
    // retried.
    ready_ = child_->started() && eventually(
                                      [&] {
                                        return snmptest::run_tool({"snmpget", "-v1", "-c", community_, "-t", "0.2",
                                                                   "-r", "0", at, "1.3.6.1.2.1.1.3.0"}) == 0;
                                      },
                                      5s);
  }
  // A get under the client columns makes snmpd start the handler, which creates state/next; the
  // get's own result is ignored, and only the file counts.
  ready_ = ready_ && eventually([&] {
             snmptest::run_tool({"snmpget", "-v1", "-c", community_, "-t", "0.5", "-r", "0",
                                 ip_ + ":" + std::to_string(port_), std::string(kClientColumns) + "2.1"});
             return ::access(dir_.file("state/next").c_str(), R_OK) == 0;
           });
  // Clears the readiness gets from the log so that requests() shows only what the test caused.
  forget_requests();
}

// Leaves the registry before ending snmpd, both under the lock, so stop_all_printers never reaches
// a printer being torn down.
Printer::~Printer() {
  std::lock_guard<std::mutex> lock(g_printers_mutex);
  g_printers.erase(this);
  child_.reset();
}

// Resetting an already empty child_ does nothing, so stop() followed by the destructor ends snmpd
// once.
void Printer::stop() { child_.reset(); }

IVraAgent* Printer::agent() const {
  IVrcAddress* address = nullptr;
  // No agent is made when the address cannot be built; the caller then gets nullptr.
  if (vrc_create_ip_address(ip_.c_str(), port_, &address) != NVrcResult::eOk) return nullptr;
  IVraAgent* agent = nullptr;
  // The tables' handler is a shell script behind snmpd: under a sanitizer on
  // a busy machine an answer can take over a second, and a retried set would
  // reach the tables twice, so the printer is given time rather than retries.
  vra_create_agent(address, community_.c_str(), 0, 5000, 1, &agent);
  address->release();
  return agent;
}

// Passing ec turns a missing folder into empty tables instead of an exception; a client file that
// does not hold two integers is skipped.
Tables Printer::tables() const {
  Tables t;
  std::error_code ec;
  for (const auto& row : std::filesystem::directory_iterator(dir_.file("state/client"), ec)) {
    std::ifstream in(row.path());
    int id = 0, type = 0;
    if (in >> id >> type) t.clients[row.path().filename().string()] = {id, type};
  }
  for (const auto& row : std::filesystem::directory_iterator(dir_.file("state/subscription"), ec)) {
    // Subscription files are named by their index, which the handler's destroy treats as starting
    // with the client id, so "7.x" goes with client id 7.
    t.subscriptions.insert(row.path().filename().string());
  }
  return t;
}

// Only a set line carries a third token, so a get line yields two words; "set
// .1.3.6.1.4.1.32473.1.1.1.1.3 4" becomes "set client.1.3 4".
std::vector<std::string> Printer::requests() const {
  std::vector<std::string> lines;
  std::istringstream in(dir_.read("requests"));
  std::string verb, oid, rest;
  while (in >> verb >> oid) {
    std::string line = verb + " " + shorter(oid);
    if (verb == "set" && in >> rest) line += " " + rest;
    lines.push_back(line);
  }
  return lines;
}

// Truncates the handler's log by writing it empty; the handler keeps appending to it.
void Printer::forget_requests() const { dir_.write("requests", ""); }

// The marker is removed by the handler together with the row once a get of column 2 has been
// answered, so it works only for the next such read.
void Printer::drop_client_row_after_next_read() const { dir_.write("state/drop-after-read", ""); }

// Writes column 1 of the row: 4 makes the handler create the row with the next client id and type
// 3, and 6 removes it and its subscriptions; true only when snmpset exits 0.
bool Printer::set_client_row(const std::string& index, int status) const {
  return snmptest::run_tool({"snmpset", "-v1", "-c", community_, "-t", "1", "-r", "1",
                             ip_ + ":" + std::to_string(port_), std::string(kClientColumns) + "1." + index, "i",
                             std::to_string(status)}) == 0;
}

bool send_trap_from(const std::string& from_ip, uint16_t to_port, const std::string& enterprise, int generic,
                    int specific, int tag) {
  // --clientaddr makes the datagram leave from from_ip, which also fills the v1 agent-address
  // field, and the single binding carries the tag as an INTEGER.
  return snmptest::run_tool({"snmptrap", "-v", "1", "-c", kTrapCommunity, "--clientaddr=" + from_ip,
                             "127.0.0.1:" + std::to_string(to_port), enterprise, from_ip, std::to_string(generic),
                             std::to_string(specific), "", "1.3.6.1.4.1.32473.9.1", "i", std::to_string(tag)}) == 0;
}

bool Printer::send_trap(uint16_t to_port, const std::string& enterprise, int generic, int specific, int tag) const {
  return send_trap_from(ip_, to_port, enterprise, generic, specific, tag);
}

namespace {
// The previous sink lives in one global, so only one LogCapture can be alive at a time.
std::mutex g_log_mutex;
std::vector<std::string> g_log_lines;
VrcLogSink g_previous_sink = nullptr;

void keep_line(const char* module, int level, const char* text) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  g_log_lines.push_back(std::string(module) + "|" + std::to_string(level) + "|" + text);
}
}  // namespace

// Clearing and installing happen under the lock so no line from an earlier capture is left behind;
// the destructor restores the sink that was set before.
LogCapture::LogCapture() {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  g_log_lines.clear();
  g_previous_sink = vrc_log_set_sink(keep_line);
}

LogCapture::~LogCapture() { vrc_log_set_sink(g_previous_sink); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  return g_log_lines;
}

size_t LogCapture::count() const {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  return g_log_lines.size();
}

// The tag is read from the first binding's value only when the packet, PDU, list and value all
// exist, otherwise it stays -1; the notification is released before the lock is taken.
void RecordingClient::notify(IVraNotification* notification) {
  Notice n{notification->get_sender_text(), notification->get_trap_oid_text(), -1};
  const IVrsPdu* pdu = notification->get_packet() != nullptr ? notification->get_packet()->get_pdu() : nullptr;
  const IVrsVarBindList* list = pdu != nullptr ? pdu->get_var_bind_list() : nullptr;
  if (list != nullptr && list->count() > 0 && list->get(0)->get_value() != nullptr) {
    n.tag = list->get(0)->get_value()->get_int32();
  }
  notification->release();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back(std::move(n));
  }
  // Waiters are woken after the lock is dropped, so they do not wake only to block on it again.
  changed_.notify_all();
}

std::vector<Notice> RecordingClient::notices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notices_;
}

std::vector<int> RecordingClient::tags() const {
  std::vector<int> tags;
  for (const Notice& n : notices()) tags.push_back(n.tag);
  return tags;
}

size_t RecordingClient::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return notices_.size();
}

// The predicate is checked under the lock, so notices that came before the call count too; false
// means the limit ran out.
bool RecordingClient::wait_for(size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return notices_.size() >= n; });
}

// Counting against seen lets a test that already saw a tag k times wait for its k+1-th arrival.
bool RecordingClient::wait_for_tag(int tag, size_t seen, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] {
    return size_t(std::count_if(notices_.begin(), notices_.end(), [&](const Notice& n) { return n.tag == tag; })) > seen;
  });
}

IVrtTrapTarget* make_target(IVraAgent* printer, int mib_id, const char* text, int port, int client_type) {
  IVrtTrapTarget* target = vrt_create_trap_target();
  target->set_printer(printer);
  target->set_mib_id(mib_id);
  target->set_oid_text(text);
  target->set_client_type(client_type);
  // A negative port leaves the target's port as vrt_create_trap_target set it.
  if (port >= 0) target->set_port(static_cast<uint16_t>(port));
  return target;
}

std::string loopback_row(uint16_t port) {
  // The port is split into high and low byte: 16200 gives "1.6.127.0.0.1.63.72", since 63 × 256 +
  // 72 = 16200.
  return "1.6.127.0.0.1." + std::to_string(port >> 8) + "." + std::to_string(port & 0xFF);
}

}  // namespace trapprinter
