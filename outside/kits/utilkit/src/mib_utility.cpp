/*
 * Keeps the gets, sets and trap definition ids of one MIB request, builds responses that read
 * INTEGER values back from a result PDU, and names received traps. The MIB reads a utility's
 * entries and records each id's object identifier through set_resolution, which also stores its
 * dotted text. A response copies those resolutions and the entries' instance texts when it is
 * created, so it stays readable after the utility is released. A trap name holds its own copy of
 * the packet and picks its trap definition once, in init, by comparing dotted texts.
 */
#include "utilkit/mib_utility.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "basekit/memory.h"

using NVrcResult::ECode;

namespace {

// Yields "" both for a null value and when the value cannot be turned into text, so callers cannot
// tell these apart from an empty identifier.
std::string dotted(const IVrcAsnValue* v) {
  CVrsOctetBuffer* b = nullptr;
  if (v == nullptr || v->get_text(&b) != NVrcResult::eOk) return "";
  std::string s = b->c_str();
  b->release();
  return s;
}

// Object identifiers by MIB id, owned.
class Resolutions {
 public:
  Resolutions() = default;
  Resolutions(const Resolutions&) = delete;
  Resolutions& operator=(const Resolutions&) = delete;
  ~Resolutions() {
    for (auto& [id, oid] : map_) oid->release();
  }
  // Stores a clone, so the caller keeps its oid; setting an id a second time releases the earlier
  // clone and keeps the new one.
  ECode set(int id, const IVrcAsnObjectID* oid) {
    if (oid == nullptr) return NVrcResult::eBadArgument;
    ECode rc = NVrcResult::eOk;
    IVrcAsnObjectID* copy = oid->clone(&rc);
    if (copy == nullptr) return rc;
    auto [at, fresh] = map_.emplace(id, copy);
    if (!fresh) {
      at->second->release();
      at->second = copy;
    }
    return NVrcResult::eOk;
  }
  const IVrcAsnObjectID* get(int id) const {
    auto at = map_.find(id);
    return at != map_.end() ? at->second : nullptr;
  }
  ECode copy_from(const IVraMibUtility* utility, const std::vector<int>& ids);

 private:
  std::map<int, IVrcAsnObjectID*> map_;
};

class CVraMibNode final : public IVraMibNode {
 public:
  // Takes over both identifiers; the instance may be null, the object identifier may not, since
  // the destructor releases it unchecked.
  CVraMibNode(int id, IVrcAsnObjectID* oid, IVrcAsnObjectID* instance) : id_(id), oid_(oid), instance_(instance) {}
  ~CVraMibNode() {
    oid_->release();
    if (instance_ != nullptr) instance_->release();
  }
  void release() override { delete this; }
  int get_mib_id() const override { return id_; }
  const IVrcAsnObjectID* get_object_id() const override { return oid_; }
  const IVrcAsnObjectID* get_instance() const override { return instance_; }

 private:
  int id_;
  IVrcAsnObjectID* oid_;
  IVrcAsnObjectID* instance_;
};

class CVraMibUtility final : public IVraMibUtility {
 public:
  void release() override { delete this; }

  // A get carries value 0; only the is_set flag tells it apart from a set.
  ECode add_get(int id, const char* instance) override { return add(id, instance, false, 0); }

  ECode add_set(int id, const char* instance, int value_type, long value) override {
    // Only INTEGER sets are accepted; every other value type is refused before anything is stored.
    if (value_type != NVrcAsnValue::eInteger) return NVrcResult::eNotSupported;
    return add(id, instance, true, value);
  }

  ECode add_trap_definitions(const int* ids) override {
    if (ids == nullptr) return NVrcResult::eBadArgument;
    // The 0 terminator is not stored, so 0 never appears among the trap definitions and can mean
    // "no match" elsewhere.
    for (; *ids != 0; ++ids) traps_.push_back(*ids);
    return NVrcResult::eOk;
  }

  ECode node(int id, int, IVraMibNode** out) const override {
    if (out == nullptr) return NVrcResult::eBadArgument;
    *out = nullptr;
    // An id that was never resolved fails here, even when it was added as a get or set.
    const IVrcAsnObjectID* oid = resolutions_.get(id);
    if (oid == nullptr) return NVrcResult::eBadArgument;
    const char* instance = "";
    // When an id was added more than once, the instance of its first entry is used.
    for (const Stored& e : entries_) {
      if (e.id == id) {
        instance = e.instance.c_str();
        break;
      }
    }
    ECode rc = NVrcResult::eOk;
    IVrcAsnObjectID* copy = oid->clone(&rc);
    if (copy == nullptr) return rc;
    IVrcAsnObjectID* inst = nullptr;
    // An empty instance leaves inst null, giving a node without an instance.
    if (*instance != 0 && (inst = vrc_create_asn_object_id(instance, &rc)) == nullptr) {
      copy->release();
      return rc;
    }
    // The node now owns both copies; on failure they are released here instead.
    CVraMibNode* n = vrc::create<CVraMibNode>(id, copy, inst);
    if (n == nullptr) {
      copy->release();
      if (inst != nullptr) inst->release();
      return NVrcResult::eOutOfMemory;
    }
    *out = n;
    return NVrcResult::eOk;
  }

  size_t entry_count() const override { return entries_.size(); }
  Entry entry(size_t index) const override {
    // Throws std::out_of_range for an index at or past entry_count; the returned instance points
    // into this utility's stored text.
    const Stored& e = entries_.at(index);
    return Entry{e.id, e.instance.c_str(), e.is_set, e.value};
  }
  size_t trap_definition_count() const override { return traps_.size(); }
  int trap_definition(size_t index) const override { return traps_.at(index); }
  ECode set_resolution(int id, const IVrcAsnObjectID* oid) override {
    // The identifier is stored before its text, so when building the text runs out of memory the
    // id is resolved but has no dotted text.
    ECode rc = resolutions_.set(id, oid);
    if (rc != NVrcResult::eOk) return rc;
    try {
      texts_[id] = dotted(oid);
    } catch (const std::bad_alloc&) {
      return NVrcResult::eOutOfMemory;
    }
    return NVrcResult::eOk;
  }
  // The pointer is into the map's string; a later set_resolution for the same id replaces that
  // text.
  const char* resolved_text(int id) const override {
    auto at = texts_.find(id);
    return at != texts_.end() ? at->second.c_str() : nullptr;
  }

 private:
  struct Stored {
    int id;
    std::string instance;
    bool is_set;
    long value;
  };

  ECode add(int id, const char* instance, bool is_set, long value) {
    // The instance is checked only by building an identifier from it and releasing it at once; the
    // text itself is copied into the entry, so the caller's buffer need not outlive the call.
    if (instance == nullptr) return NVrcResult::eBadArgument;
    // The instance must read as an identifier.
    if (*instance != 0) {
      IVrcAsnObjectID* check = vrc_create_asn_object_id(instance);
      if (check == nullptr) return NVrcResult::eBadArgument;
      check->release();
    }
    entries_.push_back(Stored{id, instance, is_set, value});
    return NVrcResult::eOk;
  }

  std::vector<Stored> entries_;
  std::vector<int> traps_;
  Resolutions resolutions_;
  std::map<int, std::string> texts_;  // the dotted text of each resolution
};

ECode Resolutions::copy_from(const IVraMibUtility* utility, const std::vector<int>& ids) {
  for (int id : ids) {
    IVraMibNode* n = nullptr;
    // Ids that do not resolve are skipped, not reported; read_integer later answers them as not
    // found. Only a failed copy stops the loop.
    if (utility->node(id, 0, &n) != NVrcResult::eOk) continue;
    ECode rc = set(id, n->get_object_id());
    n->release();
    if (rc != NVrcResult::eOk) return rc;
  }
  return NVrcResult::eOk;
}

class CVraMibResponse final : public IVraMibResponse {
 public:
  explicit CVraMibResponse(IVrsPdu* pdu) : pdu_(pdu) {}
  ~CVraMibResponse() {
    if (pdu_ != nullptr) pdu_->release();
  }
  // Gives the PDU back to the caller (a failed creation).
  void forget_pdu() { pdu_ = nullptr; }

  ECode init(const IVraMibUtility* utility) {
    std::vector<int> ids;
    for (size_t i = 0; i < utility->entry_count(); ++i) {
      IVraMibUtility::Entry e = utility->entry(i);
      ids.push_back(e.id);
      // emplace keeps the first instance of a repeated id, matching the entry node() picks.
      instances_.emplace(e.id, e.instance);
    }
    return resolutions_.copy_from(utility, ids);
  }

  void release() override { delete this; }

  ECode read_integer(int id, int, long* out, int, int) const override {
    if (out == nullptr) return NVrcResult::eBadArgument;
    const IVrcAsnObjectID* oid = resolutions_.get(id);
    auto instance = instances_.find(id);
    if (oid == nullptr || instance == instances_.end()) return NVrcResult::eBadArgument;
    // Any error status in the PDU fails every read, whichever binding caused it.
    if (pdu_->get_error_status() != 0) return NVrcResult::eMibSetFailed;
    std::string name = dotted(oid);
    // The binding's name is the object identifier plus its instance: oid "1.3.6.1.2.1.1" with
    // instance "3.0" is looked up as "1.3.6.1.2.1.1.3.0"; with no instance the oid text alone is
    // compared.
    if (!instance->second.empty()) name += "." + instance->second;
    const IVrsVarBindList* list = pdu_->get_var_bind_list();
    for (size_t i = 0; list != nullptr && i < list->count(); ++i) {
      const IVrsVarBind* b = list->get(i);
      if (b->get_oid() == nullptr || b->get_oid()->compare(name.c_str()) != 0) continue;
      if (b->get_value() == nullptr || b->get_value()->type() != NVrcAsnValue::eInteger) {
        return NVrcResult::eUndecodable;
      }
      *out = b->get_value()->get_int32();
      return NVrcResult::eOk;
    }
    // No binding with that name was in the response.
    return NVrcResult::eBadArgument;
  }

  IVrsPdu* get_result_pdu() const override { return pdu_; }

 private:
  IVrsPdu* pdu_;
  Resolutions resolutions_;
  std::map<int, std::string> instances_;
};

class CVraNotification final : public IVraNotification {
 public:
  // Takes over the packet copy and releases it when the notification is released.
  CVraNotification(std::string sender, std::string oid, int definition, IVrsSnmpPacket* packet)
      : sender_(std::move(sender)), oid_(std::move(oid)), definition_(definition), packet_(packet) {}
  ~CVraNotification() { packet_->release(); }
  void release() override { delete this; }
  const char* get_sender_text() const override { return sender_.c_str(); }
  const char* get_trap_oid_text() const override { return oid_.c_str(); }
  int get_trap_definition() const override { return definition_; }
  IVrsSnmpPacket* get_packet() const override { return packet_; }

 private:
  std::string sender_, oid_;
  int definition_;
  IVrsSnmpPacket* packet_;
};

class CVraTrapName final : public IVraTrapName {
 public:
  explicit CVraTrapName(IVrsSnmpPacket* packet) : packet_(packet) {}
  ~CVraTrapName() { packet_->release(); }

  void init(const IVraMibUtility* utility) {
    const IVrsPdu* pdu = packet_->get_pdu();
    // A packet without a PDU, or an enterprise with no text, leaves oid_ empty, and then no
    // definition can match.
    oid_ = pdu != nullptr ? dotted(pdu->get_enterprise()) : "";
    if (const IVrcAddress* a = get_sender()) {
      CVrsOctetBuffer* b = nullptr;
      if (a->get_text(&b) == NVrcResult::eOk) {
        sender_ = b->c_str();
        b->release();
      }
    }
    // The trap definition whose identifier is the trap's or a prefix of it.
    for (size_t i = 0; utility != nullptr && i < utility->trap_definition_count() && definition_ == 0; ++i) {
      int id = utility->trap_definition(i);
      const char* prefix = utility->resolved_text(id);
      if (prefix == nullptr || oid_.empty()) continue;
      size_t n = std::strlen(prefix);
      // The prefix must end at a dot: "1.3.6.1.4.1.9" matches "1.3.6.1.4.1.9" and
      // "1.3.6.1.4.1.9.2", not "1.3.6.1.4.1.99".
      if (oid_.compare(0, n, prefix) == 0 && (oid_.size() == n || oid_[n] == '.')) definition_ = id;
    }
  }

  void release() override { delete this; }

  const IVrcAddress* get_sender() const override {
    const IVrsSnmpTarget* t = packet_->get_target();
    return t != nullptr ? t->get_address() : nullptr;
  }

  ECode new_notification(IVraNotification** out) const override {
    if (out == nullptr) return NVrcResult::eBadArgument;
    *out = nullptr;
    ECode rc = NVrcResult::eOk;
    // Each notification gets its own clone, so clients can release theirs independently of the
    // trap name and of each other.
    IVrsSnmpPacket* copy = packet_->clone(&rc);
    if (copy == nullptr) return rc;
    CVraNotification* n = nullptr;
    try {
      // create may signal failure by null or by bad_alloc, and both end in the same path.
      n = vrc::create<CVraNotification>(sender_, oid_, definition_, copy);
    } catch (const std::bad_alloc&) {
      n = nullptr;
    }
    if (n == nullptr) {
      copy->release();
      return NVrcResult::eOutOfMemory;
    }
    *out = n;
    return NVrcResult::eOk;
  }

 private:
  IVrsSnmpPacket* packet_;
  std::string sender_, oid_;
  int definition_ = 0;
};

}  // namespace

IVraMibUtility* vra_create_mib_utility(ECode* err) {
  return vrc::create_reporting<CVraMibUtility>(err);
}

IVraTrapName* vra_get_trap_name(const IVraMibUtility* utility, const IVrsSnmpPacket* packet, ECode* err) {
  if (packet == nullptr) {
    vrc_set_result(err, NVrcResult::eBadArgument);
    return nullptr;
  }
  ECode rc = NVrcResult::eOk;
  IVrsSnmpPacket* copy = packet->clone(&rc);
  if (copy == nullptr) {
    vrc_set_result(err, rc);
    return nullptr;
  }
  // The trap name takes over the packet copy; if it cannot be made, the copy is released here.
  CVraTrapName* name = vrc::create<CVraTrapName>(copy);
  if (name == nullptr) {
    copy->release();
    vrc_set_result(err, NVrcResult::eOutOfMemory);
    return nullptr;
  }
  // A null utility is allowed: the trap name is still made, with definition 0.
  name->init(utility);
  vrc_set_result(err, NVrcResult::eOk);
  return name;
}

IVraMibResponse* vra_create_mib_response(IVrsPdu* pdu, const IVraMibUtility* utility, ECode* err) {
  if (pdu == nullptr || utility == nullptr) {
    vrc_set_result(err, NVrcResult::eBadArgument);
    return nullptr;
  }
  // The response owns the PDU from here; only the failure path below hands it back.
  CVraMibResponse* r = vrc::create<CVraMibResponse>(pdu);
  if (r == nullptr) {
    vrc_set_result(err, NVrcResult::eOutOfMemory);
    return nullptr;
  }
  ECode rc = r->init(utility);
  if (rc != NVrcResult::eOk) {
    // forget_pdu must come before release, or the destructor would release the PDU that the caller
    // still owns after a failure.
    r->forget_pdu();
    r->release();
    vrc_set_result(err, rc);
    return nullptr;
  }
  vrc_set_result(err, NVrcResult::eOk);
  return r;
}
