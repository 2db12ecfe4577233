// Packets (a PDU with its target) and raw packets (the bytes of one message).
#include <cstdlib>
#include <utility>

#include "basekit/memory.h"
#include "snmpeng/objects.h"

using NVrcResult::ECode;

namespace {

// A packet owns its target and PDU: the setters release what they replace, the detach calls hand
// ownership back without releasing, and the destructor releases both.
class CVrsSnmpPacket final : public IVrsSnmpPacket, public vrc::Cached {
 public:
  void release() override { delete this; }

  // Deep copy: a null target or PDU stays null in the copy. On any failed allocation or child
  // clone, the partial copy is released, nullptr is returned and *err gets that step's code.
  IVrsSnmpPacket* clone(ECode* err) const override {
    ECode rc = NVrcResult::eOk;
    CVrsSnmpPacket* c = vrc::create<CVrsSnmpPacket>();
    if (c == nullptr) rc = NVrcResult::eOutOfMemory;
    if (c != nullptr && target_ != nullptr && (c->target_ = target_->clone(&rc)) == nullptr) {
      c->release();
      c = nullptr;
    }
    if (c != nullptr && pdu_ != nullptr && (c->pdu_ = pdu_->clone(&rc)) == nullptr) {
      c->release();
      c = nullptr;
    }
    vrc_set_result(err, rc);
    return c;
  }

  bool equals(const IVrsSnmpPacket* packet) const override {
    if (packet == nullptr) return false;
    const IVrsPdu* pdu = packet->get_pdu();
    const IVrsSnmpTarget* target = packet->get_target();
    // Two nulls compare equal and one null equals only null; otherwise comparison goes to the
    // PDU's own equals, and likewise for targets.
    bool pdus = pdu_ == nullptr || pdu == nullptr ? pdu_ == pdu : pdu_->equals(pdu);
    bool targets = target_ == nullptr || target == nullptr ? target_ == target : target_->equals(target);
    return pdus && targets;
  }

  // Setting the pointer already held does not release it.
  void set_target(IVrsSnmpTarget* target) override {
    if (target_ != nullptr && target_ != target) target_->release();
    target_ = target;
  }
  void set_pdu(IVrsPdu* pdu) override {
    if (pdu_ != nullptr && pdu_ != pdu) pdu_->release();
    pdu_ = pdu;
  }
  IVrsSnmpTarget* detach_target() override { return std::exchange(target_, nullptr); }
  IVrsPdu* detach_pdu() override { return std::exchange(pdu_, nullptr); }
  IVrsSnmpTarget* get_target() const override { return target_; }
  IVrsPdu* get_pdu() const override { return pdu_; }

  ~CVrsSnmpPacket() override {
    set_target(nullptr);
    set_pdu(nullptr);
  }

 private:
  IVrsPdu* pdu_ = nullptr;
  IVrsSnmpTarget* target_ = nullptr;
};

class CVrsRawPacket final : public IVrsRawPacket, public vrc::Cached {
 public:
  void release() override { delete this; }

  // Frees the current buffer according to its owner kind before taking the new one; the cursor
  // restarts at the beginning and a null buffer forces the size to 0.
  void attach(uint8_t* buffer, size_t size, int owner_kind) override {
    free_buffer();
    buffer_ = buffer;
    cursor_ = buffer;
    size_ = buffer != nullptr ? size : 0;
    owner_ = owner_kind;
  }

  // The buffer goes to the caller unfreed, and the owner kind falls back to eBlock.
  uint8_t* detach(size_t* size_out) override {
    uint8_t* b = buffer_;
    if (size_out != nullptr) *size_out = size_;
    buffer_ = cursor_ = nullptr;
    size_ = 0;
    owner_ = NVrsRawPacket::eBlock;
    return b;
  }

  // eBlock buffers return to the block allocator with their size, eHeap ones go to std::free, and
  // any other kind is left to its owner. The owner kind itself is kept.
  void free_buffer() override {
    if (owner_ == NVrsRawPacket::eBlock) {
      vrc::block_free(buffer_, size_);
    } else if (owner_ == NVrsRawPacket::eHeap) {
      std::free(buffer_);
    }
    buffer_ = cursor_ = nullptr;
    size_ = 0;
  }

  uint8_t* get_buffer() const override { return buffer_; }
  // Like get_buffer, this returns the start of the buffer, whatever the cursor.
  uint8_t* get_data() const override { return buffer_; }
  size_t get_size() const override { return size_; }

  // If the block cannot be had, the current buffer stays attached.
  bool allocate(size_t n) override {
    uint8_t* block = vrc::block_allocate(n);
    if (block == nullptr) return false;
    attach(block, n, NVrsRawPacket::eBlock);
    return true;
  }

  uint8_t* get_cursor() const override { return cursor_; }

  // An offset equal to the size is allowed and leaves nothing remaining; a larger one returns
  // nullptr and keeps the cursor.
  uint8_t* set_cursor(size_t offset) override {
    if (buffer_ == nullptr || offset > size_) return nullptr;
    cursor_ = buffer_ + offset;
    return cursor_;
  }

  size_t remaining() const override {
    // Bytes from the cursor to the end, e.g. size 10 with the cursor at offset 4 gives 6.
    return buffer_ != nullptr ? size_ - static_cast<size_t>(cursor_ - buffer_) : 0;
  }

  ~CVrsRawPacket() override { free_buffer(); }

  int get_owner_kind() const override { return owner_; }

 private:
  uint8_t* buffer_ = nullptr;
  uint8_t* cursor_ = nullptr;
  size_t size_ = 0;
  int owner_ = NVrsRawPacket::eBlock;
};

}  // namespace

IVrsSnmpPacket* vrs_create_snmp_packet(ECode* err) {
  return vrc::create_reporting<CVrsSnmpPacket>(err);
}

IVrsRawPacket* vrs_create_raw_packet(ECode* err) {
  return vrc::create_reporting<CVrsRawPacket>(err);
}
