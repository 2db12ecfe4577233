// The device-option plug-in stand-in. One table of open handles; each handle
// holds the settings read from <folder>/optplug.ini, the discovery filters,
// the devices of the last discovery and the selected device.
//
// Settings file, one entry a line ("#" starts a comment):
//   mode=snmp | fixture
//   community=public   port=161   timeout_ms=1000   retries=0
//   probe=<address> ...          addresses a broadcast discovery asks (snmp)
// Fixture entries:
//   device <address> <oid> <name...>     a printer (its name may hold blanks)
//   discover <address> <result> <count>  overrides a discovery's outcome
//   call <Operation> <result> [delay_ms|hold]
//                                        overrides an operation's result;
//                                        "hold" keeps the call (it logs
//                                        "<Operation> held") until a file
//                                        "release-<Operation>" is in the
//                                        folder
//   option <bit>                         an installed option
//   value <Name> int|uint|bool|string|error <value...>
// The environment's OPTPLUG_PORT, when set, stands for the port= setting
// (an agent on a port of its own for one run, with the settings of the
// driver's folder left as they are).
// Every call is appended to <folder>/optplug-calls.log as it is made (a
// held call with the process's id, for a test that acts on its process). A
// setting that cannot be read (a port that is no number or too large, an
// unknown mode) makes VmqPluginInit fail; no exception ever leaves the
// library. Dotted addresses are read as decimal, leading zeros included.
#include "optplug/optplug.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "snmpeng/request_session.h"
#include "sockkit/socket.h"

#define OPTPLUG_API extern "C" __attribute__((visibility("default")))

namespace {

struct Device {
  std::string address, oid, name;
};

struct Value {
  std::string type;  // int, uint, bool, string, error
  std::string text;
};

struct Plugin {
  std::string folder;
  bool snmp = false;
  std::string community = "public";
  uint16_t port = 161;
  int timeout_ms = 1000;
  int retries = 0;
  std::vector<std::string> probes;
  std::vector<Device> devices;  // fixture printers
  std::map<std::string, std::pair<int32_t, uint32_t>> discover;
  struct Call {
    int32_t result = 0;
    int delay_ms = 0;
    bool hold = false;
  };
  std::map<std::string, Call> calls;
  uint32_t option_bits = 0;
  std::map<std::string, Value> values;

  std::vector<std::string> filters;  // empty: every model
  std::vector<Device> found;
  size_t next = 0;
  Device selected;
  bool has_selected = false;
  std::mutex log_lock;
};

std::mutex g_lock;
std::map<uint32_t, std::shared_ptr<Plugin>> g_plugins;
uint32_t g_next_handle = 1;

std::shared_ptr<Plugin> Get(uint32_t h) {
  std::lock_guard<std::mutex> l(g_lock);
  auto it = g_plugins.find(h);
  return it == g_plugins.end() ? nullptr : it->second;
}

void Log(Plugin& p, const std::string& line) {
  std::lock_guard<std::mutex> l(p.log_lock);
  std::ofstream out(p.folder + "/optplug-calls.log", std::ios::app);
  out << line << "\n";
}

// How long a held call waits for its release at the most.
constexpr auto kHoldLimit = std::chrono::minutes(2);

// The fixture's result for an operation (after its delay or hold), or
// `otherwise`.
int32_t Outcome(Plugin& p, const std::string& op, int32_t otherwise) {
  auto it = p.calls.find(op);
  if (it == p.calls.end()) return otherwise;
  if (it->second.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(it->second.delay_ms));
  if (it->second.hold) {
    Log(p, op + " held " + std::to_string(getpid()));
    const std::string release = p.folder + "/release-" + op;
    const auto until = std::chrono::steady_clock::now() + kHoldLimit;
    struct stat st {};
    while (stat(release.c_str(), &st) != 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return it->second.result;
}

// A whole decimal or 0x-hexadecimal number within [low, high].
template <typename T>
bool Number(const std::string& text, T low, T high, T* out) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* first = text.data() + (hex ? 2 : 0);
  const char* last = text.data() + text.size();
  long long value = 0;
  const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
  if (first == last || error != std::errc() || end != last || value < static_cast<long long>(low) ||
      value > static_cast<long long>(high))
    return false;
  *out = static_cast<T>(value);
  return true;
}

// A dotted address of four decimal numbers written without leading zeros
// ("010.0.0.002" is 10.0.0.2); any other text as it is.
std::string DecimalAddress(const std::string& a) {
  unsigned octets[4] = {};
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t dot = i < 3 ? a.find('.', at) : a.size();
    if (dot == std::string::npos || dot == at || dot - at > 3 || !Number(a.substr(at, dot - at), 0u, 255u, &octets[i]))
      return a;
    at = dot + 1;
  }
  return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) + "." +
         std::to_string(octets[3]);
}

void CopyOut(char* out, size_t room, const std::string& s) {
  const size_t n = std::min(room - 1, s.size());
  std::memcpy(out, s.data(), n);
  out[n] = 0;
}

enum class Loaded { kOk, kMissing, kBad };

Loaded Load(Plugin& p) {
  std::ifstream in(p.folder + "/optplug.ini");
  if (!in) return Loaded::kMissing;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string key;
    words >> key;
    const size_t eq = key.find('=');
    if (eq != std::string::npos) {
      const std::string name = key.substr(0, eq), value = key.substr(eq + 1);
      bool good = true;
      if (name == "mode") good = value == "snmp" || value == "fixture", p.snmp = value == "snmp";
      else if (name == "community") p.community = value;
      else if (name == "port") good = Number<uint16_t>(value, 1, 65535, &p.port);
      else if (name == "timeout_ms") good = Number(value, 1, 3600000, &p.timeout_ms);
      else if (name == "retries") good = Number(value, 0, 10, &p.retries);
      else if (name == "probe") {
        p.probes.push_back(value);
        for (std::string more; words >> more;) p.probes.push_back(more);
      }
      if (!good) return Loaded::kBad;
      continue;
    }
    if (key == "device") {
      Device d;
      words >> d.address >> d.oid;
      std::getline(words >> std::ws, d.name);
      p.devices.push_back(d);
    } else if (key == "discover") {
      std::string address;
      int32_t result = 0;
      uint32_t count = 0;
      words >> address >> result >> count;
      p.discover[address] = {result, count};
    } else if (key == "call") {
      std::string op, after;
      Plugin::Call call;
      words >> op >> call.result >> after;
      call.hold = after == "hold";
      if (!call.hold && !after.empty() && !Number(after, 0, 600000, &call.delay_ms)) return Loaded::kBad;
      p.calls[op] = call;
    } else if (key == "option") {
      std::string text;
      uint32_t bit = 0;
      words >> text;
      if (!Number(text, 0u, 0xFFFFFFFFu, &bit)) return Loaded::kBad;
      p.option_bits |= bit;
    } else if (key == "value") {
      std::string name;
      Value v;
      words >> name >> v.type;
      std::getline(words >> std::ws, v.text);
      // "\x02" in a fixture string stands for the byte 0x02.
      for (size_t at; (at = v.text.find("\\x02")) != std::string::npos;) v.text.replace(at, 4, "\x02");
      p.values[name] = v;
    }
  }
  if (const char* port = std::getenv("OPTPLUG_PORT"); port && *port && !Number<uint16_t>(port, 1, 65535, &p.port))
    return Loaded::kBad;
  return Loaded::kOk;
}

bool IsBroadcast(const std::string& a) {
  return a == "00000000:ffffffffffff" || (a.size() > 4 && a.compare(a.size() - 4, 4, ".255") == 0);
}

bool PassesFilters(const Plugin& p, const std::string& oid) {
  return p.filters.empty() || std::find(p.filters.begin(), p.filters.end(), oid) != p.filters.end();
}

// ---- SNMP ------------------------------------------------------------------

// GETs the names from the agent at address; the answered values' texts (and
// types), or false when nothing usable came back.
bool SnmpGet(const Plugin& p, const std::string& address, const std::vector<std::string>& names,
             std::vector<std::pair<int, std::string>>* values) {
  IVrcAddress* a = nullptr;
  if (vrc_create_ip_address(address.c_str(), p.port, &a) != NVrcResult::eOk) return false;
  IVrsSnmpCTarget* t = vrs_create_snmp_c_target();
  t->set_version(1);
  t->set_community(p.community.c_str());
  t->set_timeout(p.timeout_ms);
  t->set_retries(p.retries);
  t->set_max_size(1472);
  t->set_address(a);
  a->release();
  IVrsPdu* pdu = vrs_create_pdu();
  pdu->set_type(NVrsPdu::eGet);
  for (const std::string& n : names) pdu->add(vrc_create_asn_object_id(n.c_str()), nullptr);
  IVrsSnmpRequestSession* s = vrs_create_snmp_request_session();
  const NVrcResult::ECode rc = s ? s->request(pdu, t) : NVrcResult::ECode(-1);
  bool ok = rc == NVrcResult::eOk && pdu->get_error_status() == 0;
  if (ok) {
    const IVrsVarBindList* l = pdu->get_var_bind_list();
    for (size_t i = 0; l && i < l->count(); ++i) {
      const IVrcAsnValue* v = l->get(i)->get_value();
      std::string text;
      CVrsOctetBuffer* b = nullptr;
      if (v && v->get_text(&b) == NVrcResult::eOk) {
        text.assign(b->c_str(), b->length());
        b->release();
      }
      values->emplace_back(v ? static_cast<int>(v->type()) : 0, text);
    }
    ok = values->size() == names.size();
  }
  if (s) s->release();
  pdu->release();
  t->release();
  return ok;
}

bool SnmpDevice(const Plugin& p, const std::string& address, Device* d) {
  std::vector<std::pair<int, std::string>> v;
  if (!SnmpGet(p, address, {"1.3.6.1.2.1.1.2.0", "1.3.6.1.2.1.1.5.0"}, &v)) return false;
  if (v[0].first != NVrcAsnValue::eObjectId) return false;
  *d = Device{address, v[0].second, v[1].second};
  return true;
}

int ValueIndex(const char* name) {
  int i = 1;
  for (const char* n : kOptplugValueNames) {
    if (std::strcmp(n, name) == 0) return i;
    ++i;
  }
  return 0;
}

// One option value as text and kind; false on failure.
bool ReadValue(Plugin& p, const char* name, Value* out) {
  if (!p.snmp) {
    auto it = p.values.find(name);
    if (it == p.values.end() || it->second.type == "error") return false;
    *out = it->second;
    return true;
  }
  const int index = ValueIndex(name);
  if (!index || !p.has_selected) return false;
  std::vector<std::pair<int, std::string>> v;
  const std::string oid = std::string(kOptplugOptionArc) + ".2." + std::to_string(index) + ".0";
  if (!SnmpGet(p, p.selected.address, {oid}, &v)) return false;
  if (v[0].first == NVrcAsnValue::eInteger) *out = Value{"int", v[0].second};
  else if (v[0].first == NVrcAsnValue::eOctetString) *out = Value{"string", v[0].second};
  else return false;
  return true;
}

// Runs an entry point's body: an exception (out of memory, a setting or
// an answer that cannot be read) is the entry point's failure, never the
// caller's.
template <typename Body>
int32_t Guarded(int32_t failure, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

}  // namespace

OPTPLUG_API int32_t VmqPluginInit(const char* folder, const char* version, uint32_t* handle) {
  return Guarded(-1, [&]() -> int32_t {
    if (!folder || !version || !handle) return -1;
    auto p = std::make_shared<Plugin>();
    p->folder = folder;
    const Loaded loaded = Load(*p);
    int32_t r = loaded == Loaded::kMissing ? 2
                : loaded == Loaded::kBad ? 4
                : std::strcmp(version, "Vmq112") != 0 ? 3
                                                      : Outcome(*p, "Init", 0);
    if (loaded != Loaded::kMissing) Log(*p, "Init " + std::string(version) + " -> " + std::to_string(r));
    if (r != 0) return r;
    std::lock_guard<std::mutex> l(g_lock);
    *handle = g_next_handle++;
    g_plugins[*handle] = p;
    return 0;
  });
}

OPTPLUG_API int32_t VmqPluginUnInit(uint32_t handle) {
  return Guarded(-1, [&]() -> int32_t {
    auto p = Get(handle);
    if (!p) return -1;
    Log(*p, "UnInit");
    std::lock_guard<std::mutex> l(g_lock);
    g_plugins.erase(handle);
    return 0;
  });
}

OPTPLUG_API int32_t VmqPluginFindClearFilter(uint32_t handle) {
  return Guarded(-1, [&]() -> int32_t {
    auto p = Get(handle);
    if (!p) return -1;
    p->filters.clear();
    Log(*p, "FindClearFilter");
    return 0;
  });
}

OPTPLUG_API int32_t VmqPluginFindAddFilter(uint32_t handle, const char* oid) {
  return Guarded(-1, [&]() -> int32_t {
    auto p = Get(handle);
    if (!p || !oid) return -1;
    p->filters.push_back(oid);
    Log(*p, std::string("FindAddFilter ") + oid);
    return 0;
  });
}

OPTPLUG_API int32_t VmqPluginFindDeviceSNMP(uint32_t handle, const char* address, int32_t protocol, uint32_t* count) {
  return Guarded(-1, [&]() -> int32_t {
    auto p = Get(handle);
    if (!p || !address || !count) return -1;
    *count = 0;
    p->found.clear();
    p->next = 0;
    const std::string a = protocol == 1 ? DecimalAddress(address) : std::string(address);
    int32_t r = 0;
    if (p->snmp && protocol == 1) {
      std::vector<std::string> targets = IsBroadcast(a) ? p->probes : std::vector<std::string>{a};
      for (const std::string& t : targets) {
        Device d;
        if (SnmpDevice(*p, t, &d) && PassesFilters(*p, d.oid)) p->found.push_back(d);
      }
    } else {
      for (const Device& d : p->devices)
        if ((IsBroadcast(a) || DecimalAddress(d.address) == a) && PassesFilters(*p, d.oid)) p->found.push_back(d);
    }
    *count = static_cast<uint32_t>(p->found.size());
    auto over = p->discover.find(a);
    if (over != p->discover.end()) r = over->second.first, *count = over->second.second;
    r = Outcome(*p, "FindDeviceSNMP", r);
    Log(*p, "FindDeviceSNMP " + a + " " + std::to_string(protocol) + " -> " + std::to_string(r) + " " +
                std::to_string(*count));
    return r;
  });
}

OPTPLUG_API int32_t VmqPluginGetDeviceNext(uint32_t handle, char address[32], char name[256], char third[256],
                                           char oid[256]) {
  return Guarded(0, [&]() -> int32_t {
    auto p = Get(handle);
    if (!p || !address || !name || !third || !oid) return 0;
    if (p->next >= p->found.size()) return 0;
    const Device& d = p->found[p->next++];
    CopyOut(address, 32, d.address);
    CopyOut(name, 256, d.name);
    CopyOut(third, 256, "");
    CopyOut(oid, 256, d.oid);
    Log(*p, "GetDeviceNext " + d.address + " " + d.oid);
    return 1;
  });
}

OPTPLUG_API int32_t VmqPluginInitDevice(uint32_t handle, const char* address, const char* oid, int32_t protocol) {
  return Guarded(-1, [&]() -> int32_t {
    auto p = Get(handle);
    if (!p || !address || !oid) return -1;
    const int32_t r = Outcome(*p, "InitDevice", 0);
    if (r == 0) p->selected = Device{protocol == 1 ? DecimalAddress(address) : address, oid, ""}, p->has_selected = true;
    Log(*p, "InitDevice " + std::string(address) + " " + oid + " " + std::to_string(protocol) + " -> " +
                std::to_string(r));
    return r;
  });
}

namespace {
int32_t RefreshBody(uint32_t handle, const char* op) {
  auto p = Get(handle);
  if (!p) return -1;
  int32_t r = p->has_selected ? 0 : 1;
  if (r == 0 && p->snmp) {
    // The options refresh reads the option bits; the others ask the system group.
    std::vector<std::pair<int, std::string>> v;
    const std::string name = std::strcmp(op, "RefreshOptions") == 0 ? std::string(kOptplugOptionArc) + ".1.0"
                                                                     : std::string("1.3.6.1.2.1.1.2.0");
    const bool options = std::strcmp(op, "RefreshOptions") == 0;
    if (!SnmpGet(*p, p->selected.address, {name}, &v)) r = 1;
    else if (options && v[0].first != NVrcAsnValue::eInteger) r = 1;
    else if (options && !Number(v[0].second, INT32_MIN, INT32_MAX, reinterpret_cast<int32_t*>(&p->option_bits))) r = 1;
  }
  r = Outcome(*p, op, r);
  Log(*p, std::string(op) + " -> " + std::to_string(r));
  return r;
}
int32_t Refresh(uint32_t handle, const char* op) {
  return Guarded(-1, [&] { return RefreshBody(handle, op); });
}
}  // namespace

OPTPLUG_API int32_t VmqPluginRefreshSystemAttributes(uint32_t h) { return Refresh(h, "RefreshSystemAttributes"); }
OPTPLUG_API int32_t VmqPluginRefreshInternetSalutation(uint32_t h) { return Refresh(h, "RefreshInternetSalutation"); }
OPTPLUG_API int32_t VmqPluginRefreshOptions(uint32_t h) { return Refresh(h, "RefreshOptions"); }

OPTPLUG_API int32_t VmqPluginHasOption(uint32_t handle, uint32_t bit) {
  return Guarded(-1, [&]() -> int32_t {
    auto p = Get(handle);
    if (!p) return -1;
    const int32_t r = Outcome(*p, "HasOption", (p->option_bits & bit) ? 1 : 0);
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", bit);
    Log(*p, "HasOption " + std::string(b) + " -> " + std::to_string(r));
    return r;
  });
}

namespace {
// A number value of the type's range; a text that is none fails the call.
template <typename T>
int32_t NumberValue(uint32_t handle, const char* name, T* value, const char* op, T low, T high) {
  return Guarded(-1, [&]() -> int32_t {
    auto p = Get(handle);
    if (!p || !name || !value) return -1;
    Value v;
    int32_t r = ReadValue(*p, name, &v) && v.type != "string" && Number(v.text, low, high, value) ? 0 : 1;
    r = Outcome(*p, op, r);
    Log(*p, std::string(op) + " " + name + " -> " + std::to_string(r));
    return r;
  });
}
}  // namespace

OPTPLUG_API int32_t VmqPluginGetOptionValueBoolean(uint32_t h, const char* name, uint32_t* value) {
  return NumberValue<uint32_t>(h, name, value, "GetOptionValueBoolean", 0, UINT32_MAX);
}
OPTPLUG_API int32_t VmqPluginGetOptionValueInteger(uint32_t h, const char* name, int32_t* value) {
  return NumberValue<int32_t>(h, name, value, "GetOptionValueInteger", INT32_MIN, INT32_MAX);
}
OPTPLUG_API int32_t VmqPluginGetOptionValueUInteger(uint32_t h, const char* name, uint32_t* value) {
  return NumberValue<uint32_t>(h, name, value, "GetOptionValueUInteger", 0, UINT32_MAX);
}

OPTPLUG_API int32_t VmqPluginGetOptionValueString(uint32_t handle, const char* name, char* value) {
  return Guarded(-1, [&]() -> int32_t {
    auto p = Get(handle);
    if (!p || !name || !value) return -1;
    Value v;
    int32_t r = ReadValue(*p, name, &v) && v.type == "string" ? 0 : 1;
    // A plug-in hands out its 64 bytes as they are: a 64-byte text arrives
    // without its terminator.
    if (r == 0) std::memcpy(value, v.text.c_str(), std::min<size_t>(64, v.text.size() + 1));
    r = Outcome(*p, "GetOptionValueString", r);
    Log(*p, std::string("GetOptionValueString ") + name + " -> " + std::to_string(r));
    return r;
  });
}
