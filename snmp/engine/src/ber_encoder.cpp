// Packet to BER.
#include <cstring>

#include "basekit/memory.h"
#include "ber_writer.h"
#include "snmpeng/diagnostics.h"
#include "trans_stream.h"

using NVrcResult::ECode;

namespace {

// Accepts the types from eGet through eInform, plus eReport; any other type makes process_pdu fail
// with eBadArgument.
bool valid_pdu_type(int type) {
  return (type >= NVrsPdu::eGet && type <= NVrsPdu::eInform) || type == NVrsPdu::eReport;
}

// Encodes a packet into the raw packet's buffer from back to front, each element written after its
// contents. process therefore writes the PDU, then the target's fields, then the outer header, the
// reverse of their order in the message.
class CVrsTransStreamEncoder final : public IVrsSnmpEncoder, public IVrsAsnVisitor, public vrc::Cached {
 public:
  // Writes community, then version, so that they read version, community; the community ends at
  // its first 0 byte, because its length comes from strlen.
  ECode visit_target(IVrsSnmpCTarget* target) override {
    if (target == nullptr) return NVrcResult::eBadArgument;
    const char* community = target->get_community();
    if (community == nullptr) return NVrcResult::eBadArgument;
    size_t n = std::strlen(community);
    w_.put_bytes(reinterpret_cast<const uint8_t*>(community), n);
    w_.put_header(0x04, n);
    w_.put_signed(0x02, version_);
    return NVrcResult::eOk;
  }

  void release() override { delete this; }

  ECode process(IVrsSnmpPacket* packet) override {
    if (packet == nullptr || raw_ == nullptr) return NVrcResult::eBadArgument;
    IVrsPdu* pdu = packet->get_pdu();
    IVrsSnmpTarget* target = packet->get_target();
    if (pdu == nullptr || target == nullptr) return NVrcResult::eBadArgument;
    version_ = target->get_version();
    // The buffer is sized by the target's maximum message size; a message that overflows it gives
    // eTooLarge.
    if (!raw_->allocate(target->get_max_size())) return NVrcResult::eOutOfMemory;
    w_ = CVrsBerWriter(raw_->get_buffer(), raw_->get_size());
    size_t end = w_.mark();
    ECode rc = process_pdu(pdu);
    if (rc != NVrcResult::eOk) return rc;
    if ((rc = target->accept(this)) != NVrcResult::eOk) return rc;
    // The outer length is the distance from the end mark to the current mark, that is, everything
    // written so far.
    w_.put_header(0x30, end - w_.mark());
    if (w_.overflow()) return NVrcResult::eTooLarge;
    // The cursor is left at the first byte of the finished message, which sits at the end of the
    // buffer.
    raw_->set_cursor(w_.mark());
    return NVrcResult::eOk;
  }

  ECode process_pdu(IVrsPdu* pdu) override {
    if (pdu == nullptr) return NVrcResult::eBadArgument;
    int type = pdu->get_type();
    if (!valid_pdu_type(type)) return NVrcResult::eBadArgument;
    IVrsVarBindList* list = pdu->get_var_bind_list();
    if (list == nullptr) {
      ECode rc = NVrcResult::eOk;
      if ((list = vrs_create_var_bind_list(&rc)) == nullptr) return rc;
      pdu->set_var_bind_list(list);
    }
    // Like every length here, the PDU length is the difference between the mark taken before its
    // contents and the mark after them.
    size_t end = w_.mark();
    ECode rc = process_var_bind_list(list);
    if (rc != NVrcResult::eOk) return rc;
    if (w_.overflow()) return NVrcResult::eTooLarge;
    // The fixed fields are written after the bindings, since writing backwards puts them in front.
    // Non-trap PDUs get request fields, traps the v1 layout only under v1, and other traps return
    // eNotSupported.
    if (type != NVrsPdu::eTrap) {
      rc = process_request_fields(pdu);
    } else if (version_ == NVrsVersion::eV1) {
      rc = process_trap_fields(pdu);
    } else {
      rc = process_v2_trap_fields(pdu);
    }
    if (rc != NVrcResult::eOk) return rc;
    // The tag is 0xA0 with the PDU type in its low bits.
    w_.put_header(static_cast<uint8_t>(0xA0 | (type & 0xFF)), end - w_.mark());
    return w_.overflow() ? NVrcResult::eTooLarge : NVrcResult::eOk;
  }

  // Bindings are written from last to first so they read in list order. written_ counts the
  // bindings that fit, from the end: with 10 bindings where 9, 8 and 7 fit and 6 overflows, it is
  // 3. On overflow the list header is skipped, and process_pdu turns the overflow into eTooLarge.
  ECode process_var_bind_list(IVrsVarBindList* list) override {
    if (list == nullptr) return NVrcResult::eBadArgument;
    size_t end = w_.mark();
    size_t count = list->count();
    for (size_t i = count; i-- > 0;) {
      ECode rc = process_var_bind(list->get(i));
      if (rc != NVrcResult::eOk) return rc;
      // What does not fit now cannot fit later: bindings before it are no shorter.
      if (w_.overflow()) return NVrcResult::eOk;
      written_ = count - i;
    }
    w_.put_header(0x30, end - w_.mark());
    return NVrcResult::eOk;
  }

  // The value goes in before the OID so that the binding reads OID, value; the SEQUENCE header
  // then covers both.
  ECode process_var_bind(IVrsVarBind* binding) override {
    if (binding == nullptr || binding->get_oid() == nullptr || binding->get_value() == nullptr) {
      return NVrcResult::eBadArgument;
    }
    size_t end = w_.mark();
    ECode rc = binding->get_value()->accept(this);
    if (rc != NVrcResult::eOk) return rc;
    if ((rc = visit_object_id(binding->get_oid())) != NVrcResult::eOk) return rc;
    w_.put_header(0x30, end - w_.mark());
    return NVrcResult::eOk;
  }

  // Written in reverse so that they read request id, error status, error index.
  ECode process_request_fields(IVrsPdu* pdu) override {
    w_.put_signed(0x02, pdu->get_error_index());
    w_.put_signed(0x02, pdu->get_error_status());
    w_.put_signed(0x02, pdu->get_request_id());
    return NVrcResult::eOk;
  }

  // Expects the enterprise object to hold the trap identity prefix.0.n, as the decoder builds it,
  // and splits it back. A prefix equal to kGenericTrapPrefix gives generic n-1 and specific 0, so
  // prefix.0.3 gives generic 2; any other prefix is written as the enterprise, with generic 6 and
  // specific n.
  ECode process_trap_fields(IVrsPdu* pdu) override {
    IVrcAsnValue* timestamp = pdu->get_timestamp();
    IVrcAsnObjectID* enterprise = pdu->get_enterprise();
    if (timestamp == nullptr || enterprise == nullptr) return NVrcResult::eBadArgument;
    // The trap identity has the form prefix.0.n.
    size_t count = enterprise->count();
    const uint32_t* subids = enterprise->subids();
    // Fewer than two sub-identifiers, or a next-to-last one other than 0, cannot be split and give
    // eBadArgument.
    if (count < 2 || subids[count - 2] != 0) return NVrcResult::eBadArgument;
    uint32_t n = subids[count - 1];
    size_t prefix = count - 2;
    bool generic = prefix == kGenericTrapPrefixLength &&
                   std::memcmp(subids, kGenericTrapPrefix, sizeof kGenericTrapPrefix) == 0;
    // Written so that they read: enterprise, agent-addr, generic, specific, time-stamp.
    ECode rc = timestamp->accept(this);
    if (rc != NVrcResult::eOk) return rc;
    if (generic) {
      w_.put_signed(0x02, 0);
      w_.put_signed(0x02, static_cast<int32_t>(n - 1));
    } else {
      // put_unsigned adds a leading 00 when the top bit of n is set, so a large specific number
      // still reads as a non-negative integer.
      w_.put_unsigned(0x02, n);
      w_.put_signed(0x02, 6);
    }
    // The agent-addr element is always these fixed bytes, whatever the packet holds.
    static const uint8_t kNoAgentAddress[] = {0x40, 0x04, 0, 0, 0, 0};
    w_.put_bytes(kNoAgentAddress, sizeof kNoAgentAddress);
    // Only the prefix, without .0.n, is written as the enterprise.
    return write_object_id(subids, prefix);
  }

  ECode process_v2_trap_fields(IVrsPdu*) override { return NVrcResult::eNotSupported; }

  void set_raw_packet(IVrsRawPacket* raw) override { raw_ = raw; }
  size_t get_written_count() const override { return written_; }

  // The value visitor.
  ECode visit_object_id(IVrcAsnObjectID* oid) override { return write_object_id(oid->subids(), oid->count()); }
  // Content first, then header, so the header carries the content length; the value's own type is
  // the tag.
  ECode visit_octets(IVrcAsnValue* v) override {
    w_.put_bytes(v->get_bytes(), v->get_length());
    w_.put_header(static_cast<uint8_t>(v->type()), v->get_length());
    return NVrcResult::eOk;
  }
  ECode visit_integer(IVrcAsnValue* v) override {
    w_.put_signed(0x02, v->get_int32());
    return NVrcResult::eOk;
  }
  // Null always uses tag 0x05 with empty content, while exception values keep their own tag.
  ECode visit_null(IVrcAsnValue*) override {
    w_.put_header(0x05, 0);
    return NVrcResult::eOk;
  }
  ECode visit_counter(IVrcAsnValue* v) override { return visit_unsigned(v); }
  ECode visit_unsigned(IVrcAsnValue* v) override {
    w_.put_unsigned(static_cast<uint8_t>(v->type()), v->get_uint32());
    return NVrcResult::eOk;
  }
  ECode visit_time_ticks(IVrcAsnValue* v) override { return visit_unsigned(v); }
  ECode visit_counter64(IVrcAsnValue* v) override {
    // The two halves are joined into one 64-bit number, written with the fewest bytes under tag
    // 0x46 and a leading 00 when the top bit is set.
    w_.put_unsigned(0x46, (static_cast<uint64_t>(v->get_high()) << 32) | v->get_low());
    return NVrcResult::eOk;
  }
  ECode visit_address(IVrcAsnValue* v) override { return visit_octets(v); }
  ECode visit_unsupported_1(IVrcAsnValue*) override { return NVrcResult::eNotSupported; }
  ECode visit_unsupported_2(IVrcAsnValue*) override { return NVrcResult::eNotSupported; }
  ECode visit_exception(IVrcAsnValue* v) override {
    w_.put_header(static_cast<uint8_t>(v->type()), 0);
    return NVrcResult::eOk;
  }

 private:
  // put_object_id refuses only a single sub-identifier, and that case is reported and returned as
  // eBadArgument; zero sub-identifiers encode as an empty OID.
  ECode write_object_id(const uint32_t* subids, size_t n) {
    if (!w_.put_object_id(subids, n)) {
      vrs_report_error(NVrsDiagnostics::eError, "encode error:oid size is 1.");
      return NVrcResult::eBadArgument;
    }
    return NVrcResult::eOk;
  }

  IVrsRawPacket* raw_ = nullptr;
  int version_ = NVrsVersion::eUnset;
  // Read through get_written_count after process; it is set only as bindings are written.
  size_t written_ = 0;
  CVrsBerWriter w_;
};

}  // namespace

// Hands the encoder out through its interface; its release deletes it.
IVrsSnmpEncoder* vrs_make_trans_stream_encoder(ECode* err) {
  return vrc::create_reporting<CVrsTransStreamEncoder>(err);
}
