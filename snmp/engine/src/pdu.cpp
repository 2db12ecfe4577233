// PDUs: type, request fields, trap fields and the binding list.
#include <utility>

#include "basekit/memory.h"
#include "snmpeng/objects.h"

using NVrcResult::ECode;

namespace {

// Releases the object and nulls the caller's pointer so it cannot be released twice.
template <class T>
void drop(T*& p) {
  if (p != nullptr) p->release();
  p = nullptr;
}

class CVrsPdu final : public IVrsPdu, public vrc::Cached {
 public:
  void release() override { delete this; }

  // The error status returns to -1, unlike the 0 a new PDU starts with, and the request id is left
  // as it was.
  void reset() override {
    drop(list_);
    drop(timestamp_);
    drop(enterprise_);
    type_ = NVrsPdu::eUnset;
    status_ = -1;
    index_ = 0;
  }

  // Built as a fresh PDU filled by copy_from; if that fails, the copy is released and *err gets
  // the code.
  IVrsPdu* clone(ECode* err) const override {
    ECode rc = NVrcResult::eOk;
    IVrsPdu* c = vrs_create_pdu(&rc);
    if (c != nullptr && (rc = c->copy_from(this)) != NVrcResult::eOk) {
      c->release();
      c = nullptr;
    }
    vrc_set_result(err, rc);
    return c;
  }

  // When the source has no binding list this PDU's own list is dropped. If cloning the list fails,
  // the header has already been copied and the old list stays.
  ECode copy_from(const IVrsPdu* pdu) override {
    if (pdu == nullptr) return NVrcResult::eBadArgument;
    ECode rc = copy_header(pdu);
    if (rc != NVrcResult::eOk) return rc;
    IVrsVarBindList* copy = nullptr;
    if (const IVrsVarBindList* source = pdu->get_var_bind_list()) {
      copy = source->clone(&rc);
      if (copy == nullptr) return rc;
    }
    set_var_bind_list(copy);
    return NVrcResult::eOk;
  }

  // Both clones are made before any field changes, so a failed clone leaves this PDU untouched. A
  // source without a timestamp or enterprise leaves this PDU's own ones in place.
  ECode copy_header(const IVrsPdu* pdu) override {
    if (pdu == nullptr) return NVrcResult::eBadArgument;
    ECode rc = NVrcResult::eOk;
    IVrcAsnValue* timestamp = nullptr;
    IVrcAsnObjectID* enterprise = nullptr;
    if (pdu->get_timestamp() != nullptr && (timestamp = pdu->get_timestamp()->clone(&rc)) == nullptr) return rc;
    if (pdu->get_enterprise() != nullptr && (enterprise = pdu->get_enterprise()->clone(&rc)) == nullptr) {
      drop(timestamp);
      return rc;
    }
    type_ = pdu->get_type();
    request_id_ = pdu->get_request_id();
    status_ = pdu->get_error_status();
    index_ = pdu->get_error_index();
    if (timestamp != nullptr) {
      drop(timestamp_);
      timestamp_ = timestamp;
    }
    if (enterprise != nullptr) {
      drop(enterprise_);
      enterprise_ = enterprise;
    }
    return NVrcResult::eOk;
  }

  // A PDU of unset type equals nothing, not even itself. Traps compare timestamp and enterprise,
  // and other types compare request id, error index and error status; the binding lists must then
  // match too, with two missing lists counting as equal.
  bool equals(const IVrsPdu* pdu) const override {
    if (type_ == NVrsPdu::eUnset || pdu == nullptr || pdu->get_type() != type_) return false;
    if (type_ == NVrsPdu::eTrap) {
      if (!same(timestamp_, pdu->get_timestamp()) || !same(enterprise_, pdu->get_enterprise())) return false;
    } else if (request_id_ != pdu->get_request_id() || index_ != pdu->get_error_index() ||
               status_ != pdu->get_error_status()) {
      return false;
    }
    const IVrsVarBindList* other = pdu->get_var_bind_list();
    if (list_ == nullptr || other == nullptr) return list_ == other;
    return list_->equals(other);
  }

  int get_type() const override { return type_; }
  void set_type(int type) override { type_ = type; }
  IVrsVarBindList* get_var_bind_list() const override { return list_; }
  // Handing back the list already held keeps it; any other list replaces and releases the old one.
  void set_var_bind_list(IVrsVarBindList* list) override {
    if (list != list_) drop(list_);
    list_ = list;
  }
  IVrsVarBindList* detach_var_bind_list() override { return std::exchange(list_, nullptr); }

  // The binding list is created on first use; if that fails its code is returned and nothing is
  // added. The other adders work the same way.
  ECode add(IVrcAsnObjectID* oid, IVrcAsnValue* value) override {
    ECode rc = ensure_list();
    return rc != NVrcResult::eOk ? rc : list_->add(oid, value);
  }
  ECode push_back(IVrsVarBind* binding) override {
    ECode rc = ensure_list();
    return rc != NVrcResult::eOk ? rc : list_->push_back(binding);
  }
  ECode add_front(IVrcAsnObjectID* oid, IVrcAsnValue* value) override {
    ECode rc = ensure_list();
    return rc != NVrcResult::eOk ? rc : list_->add_front(oid, value);
  }
  ECode push_front(IVrsVarBind* binding) override {
    ECode rc = ensure_list();
    return rc != NVrcResult::eOk ? rc : list_->push_front(binding);
  }

  // Without a list both outputs are set to nullptr.
  void take_front(IVrcAsnObjectID** oid_out, IVrcAsnValue** value_out) override {
    if (list_ != nullptr) {
      list_->take_front(oid_out, value_out);
      return;
    }
    if (oid_out != nullptr) *oid_out = nullptr;
    if (value_out != nullptr) *value_out = nullptr;
  }
  IVrsVarBind* pop_front() override { return list_ != nullptr ? list_->pop_front() : nullptr; }

  int get_request_id() const override { return request_id_; }
  int get_error_status() const override { return status_; }
  int get_error_index() const override { return index_; }
  void set_request_id(int id) override { request_id_ = id; }
  void set_error_status(int status) override { status_ = status; }
  void set_error_index(int index) override { index_ = index; }
  IVrcAsnValue* get_timestamp() const override { return timestamp_; }
  IVrcAsnObjectID* get_enterprise() const override { return enterprise_; }
  IVrcAsnValue* detach_timestamp() override { return std::exchange(timestamp_, nullptr); }
  IVrcAsnObjectID* detach_enterprise() override { return std::exchange(enterprise_, nullptr); }

  // Only a TimeTicks value is accepted; a rejected value is not taken over and the current
  // timestamp stays.
  ECode set_timestamp(IVrcAsnValue* value) override {
    if (value == nullptr || value->type() != NVrcAsnValue::eTimeTicks) return NVrcResult::eBadArgument;
    if (value != timestamp_) drop(timestamp_);
    timestamp_ = value;
    return NVrcResult::eOk;
  }

  // The value must be an object id, and what is stored is the object-id interface obtained through
  // query, not the pointer passed in.
  ECode set_enterprise(IVrcAsnValue* value) override {
    if (value == nullptr || value->type() != NVrcAsnValue::eObjectId) return NVrcResult::eBadArgument;
    IVrcAsnObjectID* oid = value->query(NVrcAsnValue::eObjectId);
    if (oid == nullptr) return NVrcResult::eBadArgument;
    if (oid != enterprise_) drop(enterprise_);
    enterprise_ = oid;
    return NVrcResult::eOk;
  }

  ~CVrsPdu() override {
    drop(list_);
    drop(timestamp_);
    drop(enterprise_);
  }

 private:
  // A null value equals only another null.
  static bool same(const IVrcAsnValue* a, const IVrcAsnValue* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return a->equals(b);
  }

  // The creation code is returned as is; list_ holds whatever the factory returned.
  ECode ensure_list() {
    if (list_ != nullptr) return NVrcResult::eOk;
    ECode rc = NVrcResult::eOk;
    list_ = vrs_create_var_bind_list(&rc);
    return rc;
  }

  int type_ = NVrsPdu::eUnset;
  IVrsVarBindList* list_ = nullptr;
  int request_id_ = 0;
  int status_ = 0;
  int index_ = 0;
  IVrcAsnValue* timestamp_ = nullptr;
  IVrcAsnObjectID* enterprise_ = nullptr;
};

}  // namespace

IVrsPdu* vrs_create_pdu(ECode* err) {
  return vrc::create_reporting<CVrsPdu>(err);
}
