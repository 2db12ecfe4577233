// Community targets: where and how an agent is reached.
#include <cstring>

#include "basekit/memory.h"
#include "snmpeng/objects.h"
#include "target_impl.h"

using NVrcResult::ECode;

// Puts every common field back to the same defaults that target_impl.h gives at construction, and
// gives up the held address.
void CVrsSnmpTarget::reset() {
  version_ = NVrsVersion::eUnset;
  timeout_ = -1;
  retries_ = 0;
  max_size_ = 0;
  if (address_ != nullptr) address_->release();
  address_ = nullptr;
}

// The address is copied first, so a failed clone returns before any other field changes; the other
// four fields are then taken through the source's getters, whatever its class.
ECode CVrsSnmpTarget::copy_common(const IVrsSnmpTarget* target) {
  ECode rc = set_address(target->get_address());
  if (rc != NVrcResult::eOk) return rc;
  version_ = target->get_version();
  timeout_ = target->get_timeout();
  retries_ = target->get_retries();
  max_size_ = target->get_max_size();
  return NVrcResult::eOk;
}

// The clone is made before the old address is released, so a failure keeps the old one, and
// passing this target's own address still works. A null address clears the field.
ECode CVrsSnmpTarget::set_address(const IVrcAddress* address) {
  IVrcAddress* copy = nullptr;
  if (address != nullptr) {
    ECode rc = address->clone(&copy);
    if (rc != NVrcResult::eOk) return rc;
  }
  if (address_ != nullptr) address_->release();
  address_ = copy;
  return NVrcResult::eOk;
}

CVrsSnmpTarget::~CVrsSnmpTarget() {
  if (address_ != nullptr) address_->release();
}

namespace {

class CVrsSnmpCTarget final : public IVrsSnmpCTarget, public CVrsSnmpTarget, public vrc::Cached {
 public:
  // A null visitor is refused rather than called.
  ECode accept(IVrsTargetVisitor* visitor) override {
    if (visitor == nullptr) return NVrcResult::eBadArgument;
    return visitor->visit_target(this);
  }

  // The target is deleted here, and its destructor frees the community.
  void release() override { delete this; }

  // Clears the community as well as the common fields.
  void reset() override {
    CVrsSnmpTarget::reset();
    free_community();
  }

  // A new target is filled by copy_from; if that fails, the half-filled copy is released and the
  // error is reported through err.
  IVrsSnmpTarget* clone(ECode* err) const override {
    ECode rc = NVrcResult::eOk;
    CVrsSnmpCTarget* c = vrc::create<CVrsSnmpCTarget>();
    if (c == nullptr) {
      rc = NVrcResult::eOutOfMemory;
    } else if ((rc = c->copy_from(this)) != NVrcResult::eOk) {
      c->release();
      c = nullptr;
    }
    vrc_set_result(err, rc);
    return c != nullptr ? static_cast<IVrsSnmpCTarget*>(c) : nullptr;
  }

  // The common fields are copied before the community view is asked for, so a source without that
  // view leaves them already overwritten when eBadArgument comes back.
  ECode copy_from(const IVrsSnmpTarget* target) override {
    if (target == nullptr) return NVrcResult::eBadArgument;
    ECode rc = copy_common(target);
    if (rc != NVrcResult::eOk) return rc;
    void* view = nullptr;
    const_cast<IVrsSnmpTarget*>(target)->query_interface(NVrsTarget::eCommunity2, &view);
    if (view == nullptr) return NVrcResult::eBadArgument;
    return set_community(static_cast<IVrsSnmpCTarget*>(view)->get_community());
  }

  // Only the communities are compared: address, version and the other common fields play no part.
  // Two null communities are equal, and a null one never equals a non-null one.
  bool equals(const IVrsSnmpTarget* target) const override {
    if (target == nullptr) return false;
    void* view = nullptr;
    const_cast<IVrsSnmpTarget*>(target)->query_interface(NVrsTarget::eCommunity2, &view);
    if (view == nullptr) return false;
    const char* other = static_cast<IVrsSnmpCTarget*>(view)->get_community();
    if (community_ == nullptr || other == nullptr) return community_ == other;
    return std::strcmp(community_, other) == 0;
  }

  int get_type() const override { return NVrsTarget::kCommunityTarget; }

  // Both community ids give the same view. Any unknown id sets out to null, which copy_from and
  // equals take as "not a community target".
  void query_interface(int id, void** out) override {
    if (out == nullptr) return;
    switch (id) {
      case NVrsTarget::eTarget: *out = static_cast<IVrsSnmpTarget*>(this); break;
      case NVrsTarget::eTargetPart: *out = static_cast<CVrsSnmpTarget*>(this); break;
      case NVrsTarget::eCommunity: case NVrsTarget::eCommunity2: *out = static_cast<IVrsSnmpCTarget*>(this); break;
      default: *out = nullptr; break;
    }
  }

  // Each setter stores the value as given, with no range check, and returns what it stored.
  int set_version(int version) override { return version_ = version; }
  int set_timeout(int ms) override { return timeout_ = ms; }
  int set_retries(int retries) override { return retries_ = retries; }
  unsigned set_max_size(unsigned bytes) override { return max_size_ = bytes; }
  int get_version() const override { return version_; }
  int get_timeout() const override { return timeout_; }
  int get_retries() const override { return retries_; }
  unsigned get_max_size() const override { return max_size_; }
  ECode set_address(const IVrcAddress* address) override { return CVrsSnmpTarget::set_address(address); }
  IVrcAddress* get_address() const override { return address_; }

  // The pointer check lets a caller pass back what get_community returned. A null text frees the
  // community.
  ECode set_community(const char* text) override {
    if (text == community_) return NVrcResult::eOk;
    if (text == nullptr) {
      free_community();
      return NVrcResult::eOk;
    }
    // A short community (the usual case) is kept in the target itself.
    const size_t n = std::strlen(text) + 1;
    // n counts the terminator, so up to 23 characters fit in the 24-byte buffer.
    if (n <= sizeof short_) {
      // The text may lie in the old community: moved before that is freed.
      std::memmove(short_, text, n);
      if (community_ != short_) vrc::block_free(reinterpret_cast<uint8_t*>(community_));
      community_ = short_;
      return NVrcResult::eOk;
    }
    // The new copy is made before the old community is freed, so text inside the old block is
    // still readable, and a failed allocation keeps the old community.
    char* copy = reinterpret_cast<char*>(vrc::block_allocate(n));
    if (copy == nullptr) return NVrcResult::eOutOfMemory;
    std::memcpy(copy, text, n);
    free_community();
    community_ = copy;
    return NVrcResult::eOk;
  }

  const char* get_community() const override { return community_; }

  ~CVrsSnmpCTarget() override { free_community(); }

 private:
  // Only heap storage is freed: the inline buffer belongs to the object itself.
  void free_community() {
    if (community_ != short_) vrc::block_free(reinterpret_cast<uint8_t*>(community_));
    community_ = nullptr;
  }

  char* community_ = nullptr;
  char short_[24];
};

}  // namespace

// The community target is the only type made here; any other type reports eBadArgument.
IVrsSnmpTarget* vrs_create_snmp_target(int type, ECode* err) {
  if (type != NVrsTarget::kCommunityTarget) {
    vrc_set_result(err, NVrcResult::eBadArgument);
    return nullptr;
  }
  return vrs_create_snmp_c_target(err);
}

IVrsSnmpCTarget* vrs_create_snmp_c_target(ECode* err) {
  return vrc::create_reporting<CVrsSnmpCTarget>(err);
}
