/*
 * Holds a process-wide table from MIB ids to dotted identifiers, guarded by one mutex, together
 * with the agent and MIB objects. A get or set first resolves every id of the utility, entries and
 * trap definitions, into object identifiers stored on the utility. It then builds one PDU from the
 * entries of that kind, makes a target from the agent, sends the PDU on a new request session and
 * wraps the answered PDU in a response. vra_mib_define may change the table at any time, and every
 * lookup copies the text out under the lock.
 */
#include "mibkit/mib.h"

#include <map>
#include <mutex>
#include <string>

#include "basekit/memory.h"
#include "snmpeng/request_session.h"

using NVrcResult::ECode;

namespace {

constexpr const char* kEnterprise = "1.3.6.1.4.1.32473";
// load_group only checks a group against this list and reads nothing.
const int kGroups[] = {7, 41, 279, 280, 1514, 1759, 1907, 1213};

// The database: id to dotted identifier.
struct Database {
  std::mutex mutex;
  std::map<int, std::string> oids = {
      {NVraMibId::eEnterprises, "1.3.6.1.4.1"},
      {NVraMibId::eGenericTraps, "1.3.6.1.6.3.1.1.5"},
      {NVraMibId::eClientRowStatus, std::string(kEnterprise) + ".1.1.1.1"},
      {NVraMibId::eClientId, std::string(kEnterprise) + ".1.1.1.2"},
      {NVraMibId::eClientType, std::string(kEnterprise) + ".1.1.1.3"},
      {NVraMibId::eSubscriptionRowStatus, std::string(kEnterprise) + ".1.2.1.1"},
  };
};

// A function-local static is built once on first use with thread-safe initialisation, so every
// thread sees the built-in entries.
Database& database() {
  static Database db;
  return db;
}

// The identifier of an id; trap definitions and other unknown ids in the
// trap-definition range fall under the enterprise's trap branch.
std::string lookup(int id, bool trap_definition) {
  Database& db = database();
  std::lock_guard<std::mutex> lock(db.mutex);
  auto at = db.oids.find(id);
  if (at != db.oids.end()) return at->second;
  // Unknown ids resolve only as trap definitions: id 42 becomes the enterprise text plus ".2.42".
  // An unknown entry id, or a trap definition id of 0 or below, gives the empty text that callers
  // treat as unknown.
  if (trap_definition && id > 0) return std::string(kEnterprise) + ".2." + std::to_string(id);
  return "";
}

// Owns its address, the clone made by vra_create_agent and released in the destructor, and its own
// copy of the community.
class CVraAgent final : public IVraAgent {
 public:
  CVraAgent(IVrcAddress* address, std::string community, int version, int timeout, int retries)
      : address_(address), community_(std::move(community)), version_(version), timeout_(timeout),
        retries_(retries) {}
  ~CVraAgent() { address_->release(); }

  void release() override { delete this; }
  const IVrcAddress* get_address() const override { return address_; }

  // Cloning goes back through vra_create_agent, so the new agent gets its own address clone.
  ECode clone(IVraAgent** out) const override {
    if (out == nullptr) return NVrcResult::eBadArgument;
    return vra_create_agent(address_, community_.c_str(), version_, timeout_, retries_, out);
  }

  // Builds a community target with the agent's version, time-out and retries. When setting the
  // address or community fails, the target is released and *out is left untouched.
  ECode make_target(IVrsSnmpTarget** out) const override {
    if (out == nullptr) return NVrcResult::eBadArgument;
    ECode rc = NVrcResult::eOk;
    IVrsSnmpCTarget* t = vrs_create_snmp_c_target(&rc);
    if (t == nullptr) return rc;
    t->set_version(version_);
    t->set_timeout(timeout_);
    t->set_retries(retries_);
    t->set_max_size(1472);
    if ((rc = t->set_address(address_)) != NVrcResult::eOk || (rc = t->set_community(community_.c_str())) != NVrcResult::eOk) {
      t->release();
      return rc;
    }
    *out = t;
    return NVrcResult::eOk;
  }

 private:
  IVrcAddress* address_;
  std::string community_;
  int version_, timeout_, retries_;
};

class CVraMib final : public IVraMib {
 public:
  void release() override { delete this; }

  ECode load_group(int group) override {
    for (int g : kGroups) {
      if (g == group) return NVrcResult::eOk;
    }
    return NVrcResult::eBadArgument;
  }

  ECode get(const IVraAgent* agent, IVraMibUtility* utility, IVraMibResponse** response, int) override {
    return send(agent, utility, response, NVrsPdu::eGet);
  }

  ECode set(const IVraAgent* agent, IVraMibUtility* utility, IVraMibResponse** response) override {
    return send(agent, utility, response, NVrsPdu::eSet);
  }

  ECode resolve(IVraMibUtility* utility) override {
    if (utility == nullptr) return NVrcResult::eBadArgument;
    for (size_t i = 0; i < utility->entry_count(); ++i) {
      // Entries come first, then trap definitions. The first id that fails stops the loop, and
      // resolutions already set on the utility stay.
      ECode rc = resolve_one(utility, utility->entry(i).id, false);
      if (rc != NVrcResult::eOk) return rc;
    }
    for (size_t i = 0; i < utility->trap_definition_count(); ++i) {
      ECode rc = resolve_one(utility, utility->trap_definition(i), true);
      if (rc != NVrcResult::eOk) return rc;
    }
    return NVrcResult::eOk;
  }

 private:
  // The oid is released after set_resolution whatever that returned, and its result is passed on.
  static ECode resolve_one(IVraMibUtility* utility, int id, bool trap_definition) {
    std::string text = lookup(id, trap_definition);
    if (text.empty()) return NVrcResult::eBadArgument;
    ECode rc = NVrcResult::eOk;
    IVrcAsnObjectID* oid = vrc_create_asn_object_id(text.c_str(), &rc);
    if (oid == nullptr) return rc;
    rc = utility->set_resolution(id, oid);
    oid->release();
    return rc;
  }

  // The request for the utility's entries of one kind.
  ECode send(const IVraAgent* agent, IVraMibUtility* utility, IVraMibResponse** response, int type) {
    if (agent == nullptr || utility == nullptr || response == nullptr) return NVrcResult::eBadArgument;
    *response = nullptr;
    // Every request resolves all ids again, so ids defined since the last call are used, and an
    // unknown id fails before a PDU is made.
    ECode rc = resolve(utility);
    if (rc != NVrcResult::eOk) return rc;
    IVrsPdu* pdu = vrs_create_pdu(&rc);
    if (pdu == nullptr) return rc;
    pdu->set_type(type);
    // The loop stops at the first failure. That rc then skips the target and session below, and
    // the PDU is released.
    for (size_t i = 0; i < utility->entry_count() && rc == NVrcResult::eOk; ++i) {
      IVraMibUtility::Entry e = utility->entry(i);
      // A get sends only entries not marked as sets, and a set sends only marked ones: two gets
      // and one set give two variables on a get.
      if (e.is_set != (type == NVrsPdu::eSet)) continue;
      std::string name = lookup(e.id, false);
      // A non-empty instance follows a dot: id 3881 with instance "5" gives the table text plus
      // ".5".
      if (*e.instance != 0) name += std::string(".") + e.instance;
      IVrcAsnObjectID* oid = vrc_create_asn_object_id(name.c_str(), &rc);
      IVrcAsnValue* value = nullptr;
      // Set values are always sent as INTEGER.
      if (oid != nullptr && e.is_set) value = vrc_create_asn_value(e.value, NVrcAsnValue::eInteger, &rc);
      if (oid != nullptr && (!e.is_set || value != nullptr)) {
        // oid and value are released here only after a failed add; after a successful one they are
        // left to the PDU.
        rc = pdu->add(oid, value);
        if (rc != NVrcResult::eOk) {
          oid->release();
          if (value != nullptr) value->release();
        }
      } else if (oid != nullptr) {
        oid->release();
      }
    }
    IVrsSnmpTarget* target = nullptr;
    IVrsSnmpRequestSession* session = nullptr;
    if (rc == NVrcResult::eOk) rc = agent->make_target(&target);
    // Each session serves one request, and the same pdu object then goes to
    // vra_create_mib_response.
    if (rc == NVrcResult::eOk && (session = vrs_create_snmp_request_session(&rc)) != nullptr) {
      rc = session->request(pdu, target);
      session->release();
    }
    if (target != nullptr) target->release();
    if (rc != NVrcResult::eOk) {
      pdu->release();
      return rc;
    }
    *response = vra_create_mib_response(pdu, utility, &rc);
    // The PDU is released here only when no response could be made; otherwise it is left with the
    // response.
    if (*response == nullptr) pdu->release();
    return rc;
  }
};

}  // namespace

IVraMib* vra_create_mib(ECode* err) {
  return vrc::create_reporting<CVraMib>(err);
}

ECode vra_create_agent(const IVrcAddress* address, const char* community, int version, int timeout_ms, int retries,
                       IVraAgent** out) {
  // *out is cleared once out itself is known to be usable, so every later failure leaves it NULL.
  if (out == nullptr) return NVrcResult::eBadArgument;
  *out = nullptr;
  if (address == nullptr || community == nullptr) return NVrcResult::eBadArgument;
  IVrcAddress* copy = nullptr;
  ECode rc = address->clone(&copy);
  if (rc != NVrcResult::eOk) return rc;
  CVraAgent* a = nullptr;
  // Building std::string(community) can throw bad_alloc. The catch turns that into eOutOfMemory
  // and releases the address clone, as for a NULL from create.
  try {
    a = vrc::create<CVraAgent>(copy, std::string(community), version, timeout_ms, retries);
  } catch (const std::bad_alloc&) {
    a = nullptr;
  }
  if (a == nullptr) {
    copy->release();
    return NVrcResult::eOutOfMemory;
  }
  *out = a;
  return NVrcResult::eOk;
}

ECode vra_mib_define(int id, const char* dotted) {
  if (dotted == nullptr) return NVrcResult::eBadArgument;
  // The text is checked by parsing it into an object identifier, which is then thrown away. When
  // none is made, the table stays unchanged.
  IVrcAsnObjectID* check = vrc_create_asn_object_id(dotted);
  if (check == nullptr) return NVrcResult::eBadArgument;
  check->release();
  Database& db = database();
  std::lock_guard<std::mutex> lock(db.mutex);
  // Any existing entry is replaced, built-in ones included, and the next request sees the change
  // because each resolution reads the table again.
  db.oids[id] = dotted;
  return NVrcResult::eOk;
}
