#include "printer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "logkit/log.h"

namespace trapprinter {

namespace {

constexpr const char kTables[] = ".1.3.6.1.4.1.32473.1";
constexpr const char kClientColumns[] = ".1.3.6.1.4.1.32473.1.1.1.";
constexpr const char kSubscriptions[] = ".1.3.6.1.4.1.32473.1.2.1.1.";

// The printer's tables behind snmpd's pass_persist. snmpd asks "get" for an
// object before it sets it; an empty answer (rather than NONE) lets a set
// create the object while a get still finds nothing there. snmpd starts the
// handler again after such an answer, so the tables live in the state file
// (as a printer keeps them across restarts of its agent).
constexpr const char kHandlerScript[] = R"PY(
import os, sys

CLIENT = ".1.3.6.1.4.1.32473.1.1.1."
SUBSCRIPTION = ".1.3.6.1.4.1.32473.1.2.1.1."
state_path, log_path = sys.argv[1], sys.argv[2]
clients = {}          # row index -> [client id, client type]
subscriptions = set()
next_id = 1

if os.path.exists(state_path):
    with open(state_path) as f:
        for line in f:
            words = line.split()
            if words[0] == "client":
                clients[words[1]] = [int(words[2]), int(words[3])]
            elif words[0] == "subscription":
                subscriptions.add(words[1])
            elif words[0] == "next":
                next_id = int(words[1])

def note(line):
    with open(log_path, "a") as f:
        f.write(line + "\n")

def save():
    with open(state_path + ".new", "w") as f:
        for index, (cid, ctype) in sorted(clients.items()):
            f.write("client %s %d %d\n" % (index, cid, ctype))
        for index in sorted(subscriptions):
            f.write("subscription %s\n" % index)
        f.write("next %d\n" % next_id)
    os.rename(state_path + ".new", state_path)

def row(oid):
    if oid.startswith(CLIENT):
        column, _, index = oid[len(CLIENT):].partition(".")
        return "client", int(column), index
    if oid.startswith(SUBSCRIPTION):
        return "subscription", 1, oid[len(SUBSCRIPTION):]
    return None, 0, ""

def get(oid):
    table, column, index = row(oid)
    if table == "client" and index in clients:
        return {1: 1, 2: clients[index][0], 3: clients[index][1]}.get(column)
    if table == "subscription" and index in subscriptions:
        return 1
    return None

def set_value(oid, kind, value):
    global next_id
    table, column, index = row(oid)
    if kind != "integer":
        return "wrong-type"
    value = int(value)
    if table == "client" and column == 1 and value == 4:
        if index not in clients:
            clients[index] = [next_id, 3]
            next_id += 1
    elif table == "client" and column == 1 and value == 6:
        gone = clients.pop(index, None)
        if gone is not None:
            mine = "%d." % gone[0]
            subscriptions.difference_update([s for s in subscriptions if s.startswith(mine)])
    elif table == "client" and column == 3 and index in clients:
        clients[index][1] = value
    elif table == "subscription" and value == 4:
        subscriptions.add(index)
    elif table == "subscription" and value == 6:
        subscriptions.discard(index)
    else:
        return "wrong-value"
    save()
    return "DONE"

save()
for line in sys.stdin:
    command = line.strip()
    if command == "PING":
        print("PONG")
    elif command in ("get", "getnext"):
        oid = sys.stdin.readline().strip()
        value = get(oid) if command == "get" else None
        if command == "get":
            note("get %s" % oid)
        print("" if value is None else "%s\ninteger\n%d" % (oid, value))
    elif command == "set":
        oid = sys.stdin.readline().strip()
        kind, _, value = sys.stdin.readline().strip().partition(" ")
        note("set %s %s" % (oid, value))
        print(set_value(oid, kind, value))
    sys.stdout.flush()
)PY";

// net-snmp's programs without MIB files and the user's settings.
std::vector<std::string> quiet_env(const std::string& dir) {
  return {"MIBS=", "MIBDIRS=/nonexistent", "SNMPCONFPATH=" + dir, "SNMP_PERSISTENT_DIR=" + dir + "/persist",
          "HOME=" + dir};
}

std::string python() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

std::string shorter(const std::string& oid) {
  if (oid.rfind(kClientColumns, 0) == 0) return "client." + oid.substr(sizeof kClientColumns - 1);
  if (oid.rfind(kSubscriptions, 0) == 0) return "subscription." + oid.substr(sizeof kSubscriptions - 1);
  return oid;
}

}  // namespace

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

Printer::Printer(const char* ip, const char* community) : ip_(ip), community_(community) {
  if (!snmptest::have_program("snmpd")) return;
  ::mkdir(dir_.file("persist").c_str(), 0700);
  dir_.write("tables.py", kHandlerScript);
  dir_.write("snmpd.conf", "rwcommunity " + community_ + " 127.0.0.0/8\n" + "pass_persist " + kTables + " " +
                               python() + " " + dir_.file("tables.py") + " " + dir_.file("state") + " " +
                               dir_.file("requests") + "\n");
  for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
    child_.reset();
    port_ = snmptest::free_udp_port();
    child_ = std::make_unique<snmptest::Child>(
        std::vector<std::string>{"snmpd", "-f", "-Lo", "-C", "-c", dir_.file("snmpd.conf"), "-I", "-smux",
                                 "udp:" + ip_ + ":" + std::to_string(port_)},
        quiet_env(dir_.path()), dir_.file("snmpd.log"));
    // Ready once it answers and its handler has saved its (empty) tables.
    std::string at = ip_ + ":" + std::to_string(port_);
    ready_ = child_->started() && eventually(
                                      [&] {
                                        return snmptest::run_tool({"snmpget", "-v1", "-c", community_, "-t", "0.2",
                                                                   "-r", "0", at, "1.3.6.1.2.1.1.3.0"}) == 0;
                                      },
                                      5s);
  }
  ready_ = ready_ && eventually([&] {
             snmptest::run_tool({"snmpget", "-v1", "-c", community_, "-t", "0.5", "-r", "0",
                                 ip_ + ":" + std::to_string(port_), std::string(kClientColumns) + "2.1"});
             return ::access(dir_.file("state").c_str(), R_OK) == 0;
           });
  forget_requests();
}

Printer::~Printer() = default;

IVraAgent* Printer::agent() const {
  IVrcAddress* address = nullptr;
  if (vrc_create_ip_address(ip_.c_str(), port_, &address) != NVrcResult::eOk) return nullptr;
  IVraAgent* agent = nullptr;
  vra_create_agent(address, community_.c_str(), 0, 1000, 1, &agent);
  address->release();
  return agent;
}

Tables Printer::tables() const {
  Tables t;
  std::istringstream in(dir_.read("state"));
  std::string kind, index;
  while (in >> kind >> index) {
    if (kind == "client") {
      int id = 0, type = 0;
      in >> id >> type;
      t.clients[index] = {id, type};
    } else if (kind == "subscription") {
      t.subscriptions.insert(index);
    }
  }
  return t;
}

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

void Printer::forget_requests() const { dir_.write("requests", ""); }

bool Printer::set_client_row(const std::string& index, int status) const {
  return snmptest::run_tool({"snmpset", "-v1", "-c", community_, "-t", "1", "-r", "1",
                             ip_ + ":" + std::to_string(port_), std::string(kClientColumns) + "1." + index, "i",
                             std::to_string(status)}) == 0;
}

bool send_trap_from(const std::string& from_ip, uint16_t to_port, const std::string& enterprise, int generic,
                    int specific, int tag) {
  return snmptest::run_tool({"snmptrap", "-v", "1", "-c", kTrapCommunity, "--clientaddr=" + from_ip,
                             "127.0.0.1:" + std::to_string(to_port), enterprise, from_ip, std::to_string(generic),
                             std::to_string(specific), "", "1.3.6.1.4.1.32473.9.1", "i", std::to_string(tag)}) == 0;
}

bool Printer::send_trap(uint16_t to_port, const std::string& enterprise, int generic, int specific, int tag) const {
  return send_trap_from(ip_, to_port, enterprise, generic, specific, tag);
}

namespace {
std::mutex g_log_mutex;
std::vector<std::string> g_log_lines;
VrcLogSink g_previous_sink = nullptr;

void keep_line(const char* module, int level, const char* text) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  g_log_lines.push_back(std::string(module) + "|" + std::to_string(level) + "|" + text);
}
}  // namespace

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

bool RecordingClient::wait_for(size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return notices_.size() >= n; });
}

IVrtTrapTarget* make_target(IVraAgent* printer, int mib_id, const char* text, int port, int client_type) {
  IVrtTrapTarget* target = vrt_create_trap_target();
  target->set_printer(printer);
  target->set_mib_id(mib_id);
  target->set_oid_text(text);
  target->set_client_type(client_type);
  if (port >= 0) target->set_port(static_cast<uint16_t>(port));
  return target;
}

std::string loopback_row(uint16_t port) {
  return "1.6.127.0.0.1." + std::to_string(port >> 8) + "." + std::to_string(port & 0xFF);
}

}  // namespace trapprinter
