/*
 * Unit tests for the trap tree's parts, checked without any network traffic. They cover identifier
 * prefix matching and the three filters: prefix, client type by printer host, and transport with
 * port. They also cover the base handler node's refusals, the trap target's defaults and clone,
 * the shared manager's argument checks, and the library's exports by name and by ordinal. The last
 * test covers the log lines, which take outside text only as arguments.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "filters.h"
#include "kernel/ordinals.h"
#include "log.h"
#include "logkit/log.h"
#include "trap_oid_handler.h"
#include "trapwatch/trapwatch.h"

namespace {

using NVrcResult::ECode;

// The caller owns the returned agent; the helper releases only its own reference to the address.
IVraAgent* printer_at(const char* ip, uint16_t port, const char* community = "public") {
  IVrcAddress* address = nullptr;
  EXPECT_EQ(vrc_create_ip_address(ip, port, &address), NVrcResult::eOk);
  IVraAgent* agent = nullptr;
  EXPECT_EQ(vra_create_agent(address, community, 0, 200, 0, &agent), NVrcResult::eOk);
  address->release();
  return agent;
}

IVrcAddress* ip(const char* text, uint16_t port) {
  IVrcAddress* address = nullptr;
  EXPECT_EQ(vrc_create_ip_address(text, port, &address), NVrcResult::eOk);
  return address;
}

// A registration entry for a target, as the manager makes it.
struct Entry {
  std::unique_ptr<CVrtTrapEntry> entry;
  // Port -1 leaves the target without a port. The entry holds a clone, so the local target is
  // released at once. The client is null because these tests never deliver a trap.
  Entry(const char* printer, int mib_id, const char* text, int port = -1, int client_type = 3) {
    IVrtTrapTarget* target = vrt_create_trap_target();
    target->set_printer(printer_at(printer, 161));
    target->set_mib_id(mib_id);
    target->set_oid_text(text);
    target->set_client_type(client_type);
    if (port >= 0) target->set_port(static_cast<uint16_t>(port));
    CVrtTrapEntry* made = nullptr;
    EXPECT_EQ(vrt_make_trap_entry(nullptr, target, &made), NVrcResult::eOk);
    target->release();
    entry.reset(made);
  }
  CVrtTrapEntry* get() const { return entry.get(); }
};

// A prefix matches only whole components. For identifier ...1.90.0.12 and prefix ...1.9, the
// character after the prefix is '0', not '.', so it is not under. An identical string counts as
// under. A prefix longer than the identifier, an empty identifier, or a null identifier does not
// match.
TEST(OidPrefix, AnIdentifierContinuesThePrefixOnlyAtADot) {
  struct Case {
    const char* identifier;
    const char* prefix;
    bool under;
  };
  const Case cases[] = {
      {"1.3.6.1.4.1.9.0.12", "1.3.6.1.4.1.9", true},
      {"1.3.6.1.4.1.9.0.12", "1.3.6.1.4.1.9.0.12", true},
      {"1.3.6.1.4.1.9.0.12", "1.3.6.1.4.1.90", false},
      {"1.3.6.1.4.1.90.0.12", "1.3.6.1.4.1.9", false},
      {"1.3.6.1.4.1.9.0.12", "1.3.6.1.4.1.9.0.1", false},
      {"1.3.6.1.4.1.9.0.12", "1.3.6.1.4.1.9.0.12.0", false},
      {"1.3.6.1.4.1.9", "1.3.6.1.4.1.9.0", false},
      {"", "1.3", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vrt_identifier_under(c.identifier, c.prefix), c.under) << c.identifier << " under " << c.prefix;
  }
  EXPECT_FALSE(vrt_identifier_under(nullptr, "1.3"));
}

// The filter's prefix is the MIB node's identifier followed by the entry's text: eEnterprises with
// "9" gives 1.3.6.1.4.1.9. Any identifier that continues the prefix at a dot is accepted.
TEST(OidPrefix, TheFilterPrefixIsTheNodeAndItsInstance) {
  struct Case {
    int mib_id;
    const char* text;
    const char* prefix;
    bool shared;  // a second entry for the same target joins the handler
  };
  const Case cases[] = {
      {NVraMibId::eEnterprises, "9", "1.3.6.1.4.1.9", true},
      {NVraMibId::eEnterprises, "9.0.12", "1.3.6.1.4.1.9.0.12", true},
      {NVraMibId::eGenericTraps, "0.1", "1.3.6.1.6.3.1.1.5.0.1", true},
      // Without an instance every entry gets a handler of its own.
      {NVraMibId::eEnterprises, "", "1.3.6.1.4.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    Entry first("127.0.0.2", c.mib_id, c.text);
    Entry second("127.0.0.2", c.mib_id, c.text);
    Entry other("127.0.0.2", c.mib_id, "11");
    CVrtOidPrefixFilter filter;
    ASSERT_EQ(filter.init_from(first.get()), NVrcResult::eOk);
    EXPECT_EQ(filter.prefix(), c.prefix);
    EXPECT_EQ(filter.covers(second.get()), c.shared);
    EXPECT_FALSE(filter.covers(other.get()));
    EXPECT_TRUE(filter.accepts(nullptr, (std::string(c.prefix) + ".0.7").c_str()));
  }
  // An id that names no MIB object gives no prefix, so init_from refuses it.
  Entry unknown("127.0.0.2", 999999, "9");
  CVrtOidPrefixFilter filter;
  EXPECT_EQ(filter.init_from(unknown.get()), NVrcResult::eBadArgument) << "no such MIB object";
}

// The filter takes the entry's client type, 3 by default, and matches printers by host alone.
TEST(ClientTypeFilter, ThePrinterIsItsHostWhateverThePort) {
  Entry entry("127.0.0.2", NVraMibId::eEnterprises, "9");
  CVrtClientTypeFilter filter;
  ASSERT_EQ(filter.init_from(entry.get()), NVrcResult::eOk);
  EXPECT_EQ(filter.client_type(), 3);

  // Registrations: the printer is reached on its agent port, whichever
  // port a target's agent names.
  Entry same_host_other_port("127.0.0.2", NVraMibId::eEnterprises, "9");
  IVrtTrapTarget* target = same_host_other_port.get()->target;
  target->set_printer(printer_at("127.0.0.2", 16161));
  EXPECT_TRUE(filter.covers(same_host_other_port.get()));
  Entry other_host("127.0.0.3", NVraMibId::eEnterprises, "9");
  EXPECT_FALSE(filter.covers(other_host.get()));

  // Traps: the sender's text, without its (ephemeral) port.
  struct Case {
    const char* sender;
    uint16_t port;
    bool accepted;
  };
  for (const Case& c : {Case{"127.0.0.2", 161, true}, Case{"127.0.0.2", 40123, true}, Case{"127.0.0.3", 161, false},
                        Case{"127.0.0.20", 161, false}}) {
    IVrcAddress* sender = ip(c.sender, c.port);
    EXPECT_EQ(filter.accepts(sender, "1.3.6.1.4.1.9.0.1"), c.accepted) << c.sender << ":" << c.port;
    sender->release();
  }
  EXPECT_FALSE(filter.accepts(nullptr, "1.3.6.1.4.1.9.0.1")) << "a trap without sender";
}

// The port filter accepts every trap. It covers an entry whose port equals its own, is 0, or is
// not set, but only on its own transport.
TEST(PortFilter, ATransportAndAPortOrAnyPort) {
  CVrtPortFilter filter;
  filter.init(NVrcSocket::eIp, 16200);
  EXPECT_TRUE(filter.accepts(nullptr, "1.3"));
  struct Case {
    int port;  // -1: not set
    bool covered;
  };
  for (const Case& c : {Case{16200, true}, Case{0, true}, Case{-1, true}, Case{16201, false}}) {
    Entry entry("127.0.0.2", NVraMibId::eEnterprises, "9", c.port);
    EXPECT_EQ(filter.covers(entry.get()), c.covered) << c.port;
  }

  IVrcAddress* ipx = nullptr;
  ASSERT_EQ(vrc_create_ipx_address("0000ABCD:00001B2C3D4E", 0x4000, &ipx), NVrcResult::eOk);
  IVraAgent* ipx_printer = nullptr;
  ASSERT_EQ(vra_create_agent(ipx, "public", 0, 100, 0, &ipx_printer), NVrcResult::eOk);
  ipx->release();
  Entry entry("127.0.0.2", NVraMibId::eEnterprises, "9", 0);
  // The entry now has port 0 but an IPX printer, so the IP filter does not cover it even though
  // port 0 matches any port.
  entry.get()->target->set_printer(ipx_printer);
  EXPECT_FALSE(filter.covers(entry.get())) << "another transport";

  // init_from takes the transport and port from the entry itself, so the filter covers the entry
  // it was made from.
  CVrtPortFilter from_entry;
  ASSERT_EQ(from_entry.init_from(entry.get()), NVrcResult::eOk);
  EXPECT_TRUE(from_entry.covers(entry.get()));
  EXPECT_EQ(from_entry.init_from(nullptr), NVrcResult::eBadArgument);
}

// The common node with nothing of its own.
class PlainNode final : public CVrtTrapHandler {};

// The base node offers no filter, entries or children. Nodes are ended through release.
TEST(HandlerNodes, OperationsANodeKindDoesNotOfferAndSecondInitialisations) {
  Entry entry("127.0.0.2", NVraMibId::eEnterprises, "9");
  auto* plain = new PlainNode();
  EXPECT_EQ(plain->init(entry.get()), NVrcResult::eNodeNotSupported) << "no filter of its own";
  EXPECT_EQ(plain->attach_mib(), NVrcResult::eAlreadySet);
  EXPECT_EQ(plain->create_child_list(), NVrcResult::eAlreadySet);
  EXPECT_EQ(plain->add(entry.get()), NVrcResult::eNodeNotSupported);
  EXPECT_EQ(plain->remove(nullptr), NVrcResult::eNodeNotSupported);
  EXPECT_EQ(plain->subscribe(nullptr, 1), NVrcResult::eNodeNotSupported);
  EXPECT_EQ(plain->unsubscribe(nullptr, 1), NVrcResult::eNodeNotSupported);
  ECode rc = NVrcResult::eOk;
  EXPECT_EQ(plain->create_child(entry.get(), &rc), nullptr);
  EXPECT_EQ(rc, NVrcResult::eNodeNotSupported);
  EXPECT_FALSE(plain->covers(entry.get())) << "no filter";
  EXPECT_EQ(plain->child_count(), 0u);
  plain->release();

  // The prefix handler builds its filter prefix from the entry in init. After that, a second init
  // or set_prefix is refused, and its subscription index follows the rule tested in the client
  // index tests.
  auto* prefix = new CVrtTrapOidHandler();
  EXPECT_EQ(prefix->add(entry.get()), NVrcResult::eAlreadySet) << "no entry list yet";
  ASSERT_EQ(prefix->init(entry.get()), NVrcResult::eOk);
  EXPECT_EQ(prefix->prefix(), "1.3.6.1.4.1.9");
  EXPECT_EQ(prefix->set_prefix("1.3"), NVrcResult::eAlreadySet);
  EXPECT_EQ(prefix->init(entry.get()), NVrcResult::eAlreadySet);
  EXPECT_EQ(prefix->add(nullptr), NVrcResult::eBadArgument);
  EXPECT_EQ(prefix->remove(nullptr), NVrcResult::eNotRegistered);
  EXPECT_EQ(prefix->subscription_index(3), "3.7.1.3.6.1.4.1.9");
  prefix->release();
}

// A fresh target has no printer, no port, MIB id 0, empty text and client type 3. Clone needs a
// printer and somewhere to write.
TEST(TrapTarget, DefaultsSettersAndClone) {
  ECode rc = NVrcResult::eAlreadySet;
  IVrtTrapTarget* target = vrt_create_trap_target(&rc);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(rc, NVrcResult::eOk);
  EXPECT_EQ(target->get_printer(), nullptr);
  EXPECT_EQ(target->get_port(), 0);
  EXPECT_FALSE(target->has_port());
  EXPECT_EQ(target->get_mib_id(), 0);
  EXPECT_STREQ(target->get_oid_text(), "");
  EXPECT_EQ(target->get_client_type(), 3);
  EXPECT_TRUE(target->is_valid());
  EXPECT_EQ(target->set_printer(nullptr), NVrcResult::eBadArgument);
  EXPECT_EQ(target->set_oid_text(nullptr), NVrcResult::eBadArgument);
  IVrtTrapTarget* copy = nullptr;
  EXPECT_EQ(target->clone(&copy), NVrcResult::eBadArgument) << "a target without printer";
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(target->clone(nullptr), NVrcResult::eBadArgument);

  target->set_printer(printer_at("127.0.0.2", 161));
  target->set_printer(printer_at("127.0.0.3", 161));  // the first is released
  target->set_mib_id(NVraMibId::eEnterprises);
  target->set_oid_text("9");
  target->set_client_type(2);
  ASSERT_EQ(target->clone(&copy), NVrcResult::eOk);
  EXPECT_NE(copy->get_printer(), target->get_printer()) << "the agent clones itself";
  EXPECT_TRUE(copy->get_printer()->get_address()->equals(target->get_printer()->get_address()));
  EXPECT_FALSE(copy->has_port());
  EXPECT_EQ(copy->get_mib_id(), NVraMibId::eEnterprises);
  EXPECT_STREQ(copy->get_oid_text(), "9");
  EXPECT_EQ(copy->get_client_type(), 2);
  copy->release();
  // Setting port 0 marks the port as set, and the clone keeps that mark.
  target->set_port(0);
  ASSERT_EQ(target->clone(&copy), NVrcResult::eOk);
  EXPECT_TRUE(copy->has_port());
  copy->release();
  target->release();
}

// Releases each notification it is given; nothing is registered here, so it is never notified.
class NoClient final : public IVrtTrapClient {
 public:
  void notify(IVraNotification* n) override { n->release(); }
};

// The factory hands back the same pointer after the release, and the manager is used afterwards.
// The release did not end the shared manager.
TEST(TrapManager, OneManagerAndItsArgumentChecks) {
  ECode rc = NVrcResult::eAlreadySet;
  IVrtTrapManager* manager = vrt_create_trap_manager(&rc);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(rc, NVrcResult::eOk);
  manager->release();
  EXPECT_EQ(vrt_create_trap_manager(), manager);

  NoClient client;
  IVrtTrapTarget* target = vrt_create_trap_target();
  EXPECT_EQ(manager->register_client(nullptr, target), NVrcResult::eBadArgument);
  EXPECT_EQ(manager->register_client(&client, nullptr), NVrcResult::eBadArgument);
  EXPECT_EQ(manager->register_client(&client, target), NVrcResult::eBadArgument) << "no printer";
  EXPECT_EQ(manager->unregister_client(&client), NVrcResult::eNotRegistered);
  EXPECT_EQ(manager->unregister_client(nullptr), NVrcResult::eBadArgument);
  target->release();
}

// Each factory must resolve by ordinal and by name to the same function the test links against. An
// ordinal outside the library's own exports resolves to nothing.
TEST(TrapManager, TheFactoriesByNameAndByOrdinal) {
  void* library = dlopen(TRAPWATCH_PATH, RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();
  struct Export {
    unsigned ordinal;
    const char* name;
    void* address;
  };
  for (const Export& e : {Export{1, "vrt_create_trap_target", reinterpret_cast<void*>(&vrt_create_trap_target)},
                          Export{2, "vrt_create_trap_manager", reinterpret_cast<void*>(&vrt_create_trap_manager)}}) {
    EXPECT_EQ(PxlProcByOrdinal(library, e.ordinal), e.address) << e.name;
    EXPECT_EQ(dlsym(library, e.name), e.address) << e.name;
  }
  EXPECT_EQ(PxlProcByOrdinal(library, 101), nullptr) << "the engine's ordinals are not this library's";
  dlclose(library);
}

// The mutex serialises appends to g_lines made through keep_line.
std::mutex g_lines_mutex;
std::vector<std::string> g_lines;

// Each line is recorded as module|level|text, the form the delivery tests search for.
void keep_line(const char* module, int level, const char* text) {
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  g_lines.push_back(std::string(module) + "|" + std::to_string(level) + "|" + text);
}

// Text containing format directives must appear verbatim, which shows it is passed as an argument
// and never used as the format. A null sender prints as [**Unknown**]. Values print in hex without
// a prefix, and the error code prints in decimal. The previous sink is restored before checking,
// so a failed expectation does not leave this sink installed.
TEST(LogLines, OutsideTextsAreArgumentsNeverTheFormat) {
  VrcLogSink previous = vrc_log_set_sink(keep_line);
  g_lines.clear();
  vrt_log_trap("%s%n%x", "1.3.6.1.4.1.9.0.12");
  vrt_log_trap(nullptr, "%n");
  vrt_log_info("Kick ClientEntry Register", 0x1a2b);
  vrt_log_error("Regist Client Entry", NVrcResult::eMibSetFailed, 0xff);
  vrc_log_set_sink(previous);
  EXPECT_EQ(g_lines, (std::vector<std::string>{
                         "VrtTrapHandler|4|[TRAP] Recieved From %s%n%x : OID[1.3.6.1.4.1.9.0.12]",
                         "VrtTrapHandler|4|[TRAP] Recieved From [**Unknown**] : OID[%n]",
                         "VrtTrapHandler|4|[THREAD:Kick ClientEntry Register] on 1a2b",
                         "VrtTrapHandler|1|[THREAD:Regist Client Entry] by [-109] on ff",
                     }));
}

}  // namespace
