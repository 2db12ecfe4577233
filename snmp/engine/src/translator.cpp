// The translator registry and the "TransStream" factory it starts with.
#include <atomic>
#include <cstring>

#include "basekit/memory.h"
#include "trans_stream.h"

using NVrcResult::ECode;

namespace {

// A packet over a caller's PDU and target for one call: it releases only
// what the translator itself put into it.
class CTemporaryPacket final : public IVrsSnmpPacket {
 public:
  // Both objects are borrowed: the ownership flags start false, so the destructor leaves them
  // alone.
  CTemporaryPacket(IVrsPdu* pdu, IVrsSnmpTarget* target) : pdu_(pdu), target_(target) {}
  ~CTemporaryPacket() override {
    if (own_pdu_ && pdu_ != nullptr) pdu_->release();
    if (own_target_ && target_ != nullptr) target_->release();
  }

  // Nothing to do, because the packet lives on the caller's stack and ends with its scope.
  void release() override {}
  IVrsSnmpPacket* clone(ECode* err) const override {
    vrc_set_result(err, NVrcResult::eNotSupported);
    return nullptr;
  }
  bool equals(const IVrsSnmpPacket*) const override { return false; }
  // The new target becomes owned even when the caller passed it in. The old one is released only
  // if the packet owned it and it is a different object.
  void set_target(IVrsSnmpTarget* target) override {
    if (own_target_ && target_ != nullptr && target_ != target) target_->release();
    target_ = target;
    own_target_ = true;
  }
  void set_pdu(IVrsPdu* pdu) override {
    if (own_pdu_ && pdu_ != nullptr && pdu_ != pdu) pdu_->release();
    pdu_ = pdu;
    own_pdu_ = true;
  }
  // Ownership goes to the caller together with the pointer, so the destructor no longer releases
  // it.
  IVrsSnmpTarget* detach_target() override {
    IVrsSnmpTarget* t = target_;
    target_ = nullptr;
    own_target_ = false;
    return t;
  }
  IVrsPdu* detach_pdu() override {
    IVrsPdu* p = pdu_;
    pdu_ = nullptr;
    own_pdu_ = false;
    return p;
  }
  IVrsSnmpTarget* get_target() const override { return target_; }
  IVrsPdu* get_pdu() const override { return pdu_; }

 private:
  IVrsPdu* pdu_;
  IVrsSnmpTarget* target_;
  bool own_pdu_ = false;
  bool own_target_ = false;
};

class CVrsTransStreamFactory final : public IVrsTranslatorFactory {
 public:
  const char* get_name() const override { return "TransStream"; }
  IVrsSnmpEncoder* create_encoder(ECode* err) override { return vrs_make_trans_stream_encoder(err); }
  IVrsSnmpDecoder* create_decoder(ECode* err) override { return vrs_make_trans_stream_decoder(err); }
};

class CVrsSnmpTranslator final : public IVrsSnmpTranslator {
 public:
  CVrsSnmpTranslator() : factories_(vrs_create_borrowing_list()) {}
  ~CVrsSnmpTranslator() {
    if (factories_ != nullptr) factories_->release();
  }

  // A null name deselects, after which encode, decode and peek report eNoTranslator. An unknown
  // name leaves the current factory unchanged.
  ECode select(const char* name) override {
    if (name == nullptr) {
      current_.store(nullptr);
      return NVrcResult::eOk;
    }
    IVrsTranslatorFactory* found = find(name);
    if (found == nullptr) return NVrcResult::eBadArgument;
    current_.store(found);
    return NVrcResult::eOk;
  }

  const char* get_current_name() const override {
    IVrsTranslatorFactory* f = current_.load();
    return f != nullptr ? f->get_name() : nullptr;
  }

  // The caller keeps ownership of pdu and target unless the encoder replaces them through set_pdu
  // or set_target.
  ECode encode_pdu(IVrsPdu* pdu, IVrsSnmpTarget* target, IVrsRawPacket* raw, size_t* written_out) override {
    CTemporaryPacket packet(pdu, target);
    return encode(&packet, raw, written_out);
  }

  // The count is zeroed first, so every early return reports 0 bytes. The factory is read once, so
  // a concurrent select cannot change it during the call. Each call uses a new encoder, and its
  // count is read even when process fails.
  ECode encode(IVrsSnmpPacket* packet, IVrsRawPacket* raw, size_t* written_out) override {
    if (written_out != nullptr) *written_out = 0;
    IVrsTranslatorFactory* f = current_.load();
    if (f == nullptr) return NVrcResult::eNoTranslator;
    if (packet == nullptr || raw == nullptr) return NVrcResult::eBadArgument;
    ECode rc = NVrcResult::eOk;
    IVrsSnmpEncoder* e = f->create_encoder(&rc);
    if (e == nullptr) return rc;
    e->set_raw_packet(raw);
    rc = e->process(packet);
    if (written_out != nullptr) *written_out = e->get_written_count();
    e->release();
    return rc;
  }

  ECode decode_pdu(IVrsRawPacket* raw, IVrsPdu* pdu, IVrsSnmpTarget* target, int ttype) override {
    CTemporaryPacket packet(pdu, target);
    return decode(&packet, raw, ttype, false);
  }

  // Forwards to the private overload, whose parameters come in a different order.
  ECode decode(IVrsRawPacket* raw, IVrsSnmpPacket* packet, int ttype) override {
    return decode(packet, raw, ttype, false);
  }

  // The packet starts empty, and the header-only decode must supply a PDU through set_pdu. That
  // PDU is then owned by the packet and is released when the packet goes out of scope.
  ECode peek(IVrsRawPacket* raw, int* status_out, int* rid_out, int ttype) override {
    if (current_.load() == nullptr) return NVrcResult::eNoTranslator;
    if (raw == nullptr || status_out == nullptr || rid_out == nullptr) return NVrcResult::eBadArgument;
    CTemporaryPacket packet(nullptr, nullptr);
    ECode rc = decode(&packet, raw, ttype, true);
    if (rc == NVrcResult::eOk) {
      *status_out = packet.get_pdu()->get_error_status();
      *rid_out = packet.get_pdu()->get_request_id();
    }
    return rc;
  }

  // The factory is added to the list and nothing here ever releases it, so it must outlive the
  // registry.
  ECode register_factory(IVrsTranslatorFactory* factory) override {
    if (factory == nullptr || factories_ == nullptr) return NVrcResult::eBadArgument;
    return factories_->push_back(factory);
  }

 private:
  // header_only is true only for peek.
  ECode decode(IVrsSnmpPacket* packet, IVrsRawPacket* raw, int ttype, bool header_only) {
    IVrsTranslatorFactory* f = current_.load();
    if (f == nullptr) return NVrcResult::eNoTranslator;
    if (packet == nullptr || raw == nullptr) return NVrcResult::eBadArgument;
    ECode rc = NVrcResult::eOk;
    IVrsSnmpDecoder* d = f->create_decoder(&rc);
    if (d == nullptr) return rc;
    d->set_raw_packet(raw);
    d->set_translate_type(ttype);
    d->set_header_only(header_only);
    rc = d->process(packet);
    d->release();
    return rc;
  }

  // Returns the first factory with that name, so a later duplicate is never chosen. The loop also
  // ends at the first null item.
  IVrsTranslatorFactory* find(const char* name) {
    if (factories_ == nullptr) return nullptr;
    IVrsTranslatorFactory* found = nullptr;
    IVrsList::Iterator* it = factories_->begin();
    if (it == nullptr) return nullptr;
    for (void* item; found == nullptr && (item = factories_->get(it)) != nullptr; factories_->next(it)) {
      auto* f = static_cast<IVrsTranslatorFactory*>(item);
      if (std::strcmp(f->get_name(), name) == 0) found = f;
    }
    factories_->free_iterator(it);
    return found;
  }

  IVrsList* factories_;
  std::atomic<IVrsTranslatorFactory*> current_{nullptr};
};

CVrsTransStreamFactory g_trans_stream;

// Registers "TransStream" and makes it current when the library loads.
struct Registration {
  // The registry is a function-local static, so it exists before this runs, whatever the order in
  // which translation units start up. g_trans_stream is defined earlier in this file and so is
  // already built.
  Registration() {
    IVrsSnmpTranslator* t = vrs_get_snmp_translator();
    t->register_factory(&g_trans_stream);
    t->select(g_trans_stream.get_name());
  }
} g_registration;

}  // namespace

IVrsSnmpTranslator* vrs_get_snmp_translator() {
  static CVrsSnmpTranslator registry;
  return &registry;
}
