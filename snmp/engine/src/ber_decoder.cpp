// BER to packet.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "basekit/memory.h"
#include "ber_reader.h"
#include "snmpeng/diagnostics.h"
#include "trans_stream.h"
#include "var_bind_impl.h"

using NVrcResult::ECode;

namespace {

// The highest error status accepted; process_request_fields refuses anything outside 0 to this
// value as undecodable.
constexpr int kMaxErrorStatus = 18;
// The most bindings of a message made in its shared block: the rest are
// made alone, so that a message of many tiny (or bogus) elements never asks
// for a block out of proportion to its size.
constexpr size_t kMostBlockBindings = 256;

// PDU tag to type; -1 for tags that are not PDUs.
int pdu_type_of(uint8_t tag) {
  // Both 0xA4 and 0xA7 map to eTrap, so process_pdu cannot tell them apart afterwards; any other
  // tag gives eUnset, which process_pdu still sets on the PDU before failing.
  switch (tag) {
    case 0xA0: return NVrsPdu::eGet;
    case 0xA1: return NVrsPdu::eGetNext;
    case 0xA2: return NVrsPdu::eResponse;
    case 0xA3: return NVrsPdu::eSet;
    case 0xA4: case 0xA7: return NVrsPdu::eTrap;
    case 0xA5: return NVrsPdu::eGetBulk;
    case 0xA6: return NVrsPdu::eInform;
    case 0xA8: return NVrsPdu::eReport;
    default: return NVrsPdu::eUnset;
  }
}

// Decoding failures go through here: a non-null text is reported as an error diagnostic, a null
// one reports nothing, and the result is always eUndecodable.
ECode undecodable(const char* text) {
  if (text != nullptr) vrs_report_error(NVrsDiagnostics::eError, "%s", text);
  return NVrcResult::eUndecodable;
}

// Decodes one message per process call by walking the packet as a visitor: the target calls back
// into visit_target, each value into its visit_* method, and all of them read from the one reader
// r_. State carries between calls: version_ from the target steers the PDU layout, and block_
// stays until the decoder is destroyed.
class CVrsTransStreamDecoder final : public IVrsSnmpDecoder, public IVrsAsnVisitor, public vrc::Cached {
 public:
  // Reads version, then community, in message order; only v1 and v2c pass. The version is kept in
  // version_ because process_pdu picks the v1 trap layout from it, so the target must be visited
  // before the PDU.
  ECode visit_target(IVrsSnmpCTarget* target) override {
    if (target == nullptr) return NVrcResult::eBadArgument;
    int32_t version = 0;
    if (!read_int32(0x02, &version)) return undecodable(nullptr);
    if (version != NVrsVersion::eV1 && version != NVrsVersion::eV2c) {
      return undecodable("decode error: unsupported snmp version.");
    }
    target->set_version(version);
    version_ = version;
    size_t n = 0;
    // read_header has already checked n against the bytes left, so take cannot return null here.
    if (!r_.read_header(0x04, &n)) return undecodable(nullptr);
    const uint8_t* bytes = r_.take(n);
    // The community ends at an inner 0 byte, if any.
    char local[64];
    // Communities shorter than 64 bytes are copied to the stack with a terminating 0, and longer
    // ones go through a std::string; either way set_community receives a C string.
    if (n < sizeof local) {
      std::memcpy(local, bytes, n);
      local[n] = 0;
      return target->set_community(local);
    }
    std::string community(reinterpret_cast<const char*>(bytes), n);
    return target->set_community(community.c_str());
  }

  void release() override { delete this; }

  // The bindings made in the message's block go with their last release.
  ~CVrsTransStreamDecoder() {
    if (block_ != nullptr) block_->seal();
  }

  // The message is read from the raw packet's cursor to its end. It must begin with tag 0x30 and a
  // length that fits in what was received; otherwise the packet is reported as short.
  ECode process(IVrsSnmpPacket* packet) override {
    if (packet == nullptr || raw_ == nullptr) return NVrcResult::eBadArgument;
    const uint8_t* start = raw_->get_cursor();
    if (start == nullptr) return undecodable("decode error: lack of received packet. can't go on decoding any more.");
    r_ = CVrsBerReader(start, start + raw_->remaining());
    uint8_t tag = 0;
    size_t length = 0;
    if (!r_.read_byte(&tag) || tag != 0x30) return undecodable(nullptr);
    size_t header = r_.consumed();
    if (!r_.read_length(&length)) {
      return undecodable("decode error: lack of received packet. can't go on decoding any more.");
    }
    header = r_.consumed();
    // Example: 100 bytes received with header 30 81 5A (3 bytes) give a total of 93, so the reader
    // is limited to 93 bytes and the 7 trailing bytes are never read; a total past the received
    // bytes was already refused by read_length.
    size_t total = header + length;
    if (total < raw_->remaining()) {
      vrs_report_error(NVrsDiagnostics::eInformation, "received packet is redundancy. be cut down.");
      r_.limit(total);
    }
    // A packet without a target gets one made for the translate type set earlier; if ttype_ is
    // still -1, nothing can be made and the call fails. An empty PDU slot is likewise filled with
    // a new PDU.
    if (packet->get_target() == nullptr) {
      if (ttype_ == -1) {
        vrs_report_error(NVrsDiagnostics::eError, "decode error: unknown translate type.");
        return NVrcResult::eBadArgument;
      }
      ECode rc = NVrcResult::eOk;
      IVrsSnmpTarget* target = vrs_create_snmp_target(ttype_, &rc);
      if (target == nullptr) return rc;
      packet->set_target(target);
    }
    if (packet->get_pdu() == nullptr) {
      ECode rc = NVrcResult::eOk;
      IVrsPdu* pdu = vrs_create_pdu(&rc);
      if (pdu == nullptr) return rc;
      packet->set_pdu(pdu);
    }
    // accept calls back into visit_target, which consumes version and community and leaves the
    // reader at the PDU.
    ECode rc = packet->get_target()->accept(this);
    if (rc != NVrcResult::eOk) return rc;
    return process_pdu(packet->get_pdu());
  }

  // Reads the PDU tag and length, then the type's fixed fields, then the binding list unless
  // header_only_ is set. The PDU length must equal exactly what is left, so nothing may follow the
  // PDU inside the message.
  ECode process_pdu(IVrsPdu* pdu) override {
    if (pdu == nullptr) return NVrcResult::eBadArgument;
    uint8_t tag = 0;
    if (!r_.read_byte(&tag)) return undecodable(nullptr);
    int type = pdu_type_of(tag);
    pdu->set_type(type);
    if (type == NVrsPdu::eUnset) return undecodable("decode error: unknown pdu type.");
    size_t length = 0;
    if (!r_.read_length(&length) || length != r_.left()) return undecodable("decode error: pdu length is wrong.");
    ECode rc;
    // Non-trap PDUs carry request id, error status and error index; traps use the v1 layout only
    // when the message version was v1, and other traps return eNotSupported.
    if (type != NVrsPdu::eTrap) {
      rc = process_request_fields(pdu);
    } else if (version_ == NVrsVersion::eV1) {
      rc = process_trap_fields(pdu);
    } else {
      rc = process_v2_trap_fields(pdu);
    }
    // With header_only_ the PDU keeps whatever binding list it already had, and the reader stops
    // before the bindings.
    if (rc != NVrcResult::eOk || header_only_) return rc;
    IVrsVarBindList* list = pdu->get_var_bind_list();
    if (list == nullptr) {
      if ((list = vrs_create_var_bind_list(&rc)) == nullptr) return rc;
      pdu->set_var_bind_list(list);
    }
    if ((rc = process_var_bind_list(list)) != NVrcResult::eOk) return rc;
    // On a non-trap PDU, a non-zero error status marks the list at the reported index. Otherwise,
    // when bindings were reused from an earlier message, all statuses are cleared to match the
    // freshly made ones; with held_ at zero every binding is new and needs no reset.
    if (type != NVrsPdu::eTrap && pdu->get_error_status() != 0) {
      list->mark_error(pdu->get_error_status(), pdu->get_error_index());
    } else if (held_ != 0) {
      list->set_all_status(0);  // bindings made here start with 0
    }
    return NVrcResult::eOk;
  }

  // Reuses the list's bindings in place, slot by slot, and makes new ones only for the extra
  // elements the message brings.
  ECode process_var_bind_list(IVrsVarBindList* list) override {
    if (list == nullptr) return NVrcResult::eBadArgument;
    size_t length = 0;
    if (!r_.read_header(0x30, &length) || length != r_.left()) {
      return undecodable("decode error: length of var bind list is wrong.");
    }
    // The bindings the message brings beyond those the list holds are made
    // with their names and values in one block, and so are the values that
    // replace those of the bindings reused.
    const size_t arriving = r_.count_elements(kMostBlockBindings);
    const size_t held = list->count();
    // Room is reserved for the counted total before any push_back; the count is a hint capped at
    // kMostBlockBindings, and elements beyond it are still read.
    if (arriving > held) vrs_reserve_var_binds(list, arriving);
    const size_t reused = arriving < held ? arriving : held;
    // A new binding needs room for itself plus two ASN objects, its name and value, while a reused
    // one may need only a replacement value. Example: the list holds 3 and the message brings 5,
    // so 3 are reused and the room is 2*(binding + 2*value) + 3*value.
    block_room_ = (arriving - reused) * (vrs_var_bind_room() + 2 * vrc_asn_value_room()) + reused * vrc_asn_value_room();
    // held_ records how many bindings predate this message, for the status reset in process_pdu.
    held_ = held;
    size_t k = 0;
    // Reads until the list's bytes run out, not up to the counted hint; slot k reuses binding k
    // while the list has one. Afterwards, bindings past the last one read are removed from the
    // end, so the list holds exactly the message's bindings.
    for (; r_.left() != 0; ++k) {
      IVrsVarBind* binding = k < held ? list->get(k) : nullptr;
      if (binding == nullptr) {
        ECode rc = NVrcResult::eOk;
        if ((binding = new_var_bind(&rc)) == nullptr) return rc;
        if ((rc = list->push_back(binding)) != NVrcResult::eOk) {
          // A binding the list refused is released here, since nothing else holds it.
          binding->release();
          return rc;
        }
      }
      ECode rc = process_var_bind(binding);
      if (rc != NVrcResult::eOk) return rc;
    }
    while (list->count() > k) list->remove(list->count() - 1, nullptr);
    return NVrcResult::eOk;
  }

  // A binding is a SEQUENCE of an OID and a value. The OID object is reused or made; then the
  // value's tag is peeked to keep or replace the value object before the value reads itself.
  ECode process_var_bind(IVrsVarBind* binding) override {
    if (binding == nullptr) return NVrcResult::eBadArgument;
    size_t length = 0;
    if (!r_.read_header(0x30, &length)) return undecodable("decode error: length of var bind is wrong.");
    size_t before = r_.consumed();
    IVrcAsnObjectID* oid = binding->get_oid();
    if (oid == nullptr) {
      ECode rc = NVrcResult::eOk;
      if ((oid = new_object_id(&rc)) == nullptr) return rc;
      binding->set_oid(oid);
    }
    ECode rc = read_object_id(oid);
    if (rc != NVrcResult::eOk) return rc;
    uint8_t tag = 0;
    if (!r_.peek_byte(&tag) || !NVrcAsnValue::is_known_type(tag)) return undecodable("decode error: unknown asn type.");
    IVrcAsnValue* value = binding->get_value();
    // A value is reused only when its type equals the incoming tag; otherwise a new one of the
    // tag's type is made and set on the binding.
    if (value == nullptr || value->type() != tag) {
      if ((value = new_value(static_cast<NVrcAsnValue::EAsnType>(tag), &rc)) == nullptr) return rc;
      binding->set_value(value);
    }
    // accept calls back the visit_* method for the value's type, which reads the element under the
    // value's own tag.
    if ((rc = value->accept(this)) != NVrcResult::eOk) return rc;
    // The OID and value must fill the binding's length exactly; content that is shorter, or that
    // runs past it into the next element, is undecodable even though each element parsed.
    if (r_.consumed() - before != length) return undecodable("decode error: length of var bind is wrong.");
    return NVrcResult::eOk;
  }

  // Reads the three integers in message order: request id, error status, error index. Only the
  // status is range-checked, against 0 to kMaxErrorStatus.
  ECode process_request_fields(IVrsPdu* pdu) override {
    int32_t id = 0, status = 0, index = 0;
    if (!read_int32(0x02, &id)) return undecodable(nullptr);
    pdu->set_request_id(id);
    if (!read_int32(0x02, &status)) return undecodable(nullptr);
    if (status < 0 || status > kMaxErrorStatus) return undecodable("decode error: error_status's value is wrong.");
    pdu->set_error_status(status);
    if (!read_int32(0x02, &index)) return undecodable(nullptr);
    pdu->set_error_index(index);
    return NVrcResult::eOk;
  }

  // Reads the v1 trap fields in order: the enterprise OID, an agent address under tag 0x40 that is
  // skipped, the generic and specific numbers, and the time stamp under tag 0x43. The two numbers
  // are folded into the enterprise object, which ends up holding the trap identity.
  ECode process_trap_fields(IVrsPdu* pdu) override {
    ECode rc = NVrcResult::eOk;
    IVrcAsnObjectID* enterprise = pdu->get_enterprise();
    if (enterprise == nullptr) {
      if ((enterprise = vrc_create_asn_object_id(&rc)) == nullptr) return rc;
      pdu->set_enterprise(enterprise);
    }
    if ((rc = read_object_id(enterprise)) != NVrcResult::eOk) return rc;
    size_t n = 0;
    if (!r_.read_header(0x40, &n) || r_.take(n) == nullptr) return undecodable(nullptr);
    int32_t generic = 0, specific = 0;
    if (!read_int32(0x02, &generic) || !read_int32(0x02, &specific)) return undecodable(nullptr);
    // Generic 6 appends .0.specific, so enterprise E with specific 17 becomes E.0.17. Generic 0 to
    // 5 replaces the enterprise with kGenericTrapPrefix.0.(generic+1), so generic 2 gives
    // prefix.0.3. Negative or larger values are refused.
    if (generic == 6) {
      if ((rc = enterprise->append(0)) != NVrcResult::eOk ||
          (rc = enterprise->append(static_cast<uint32_t>(specific))) != NVrcResult::eOk) {
        return rc;
      }
    } else if (generic >= 0 && generic <= 5) {
      uint32_t identity[kGenericTrapPrefixLength + 2];
      std::copy(kGenericTrapPrefix, kGenericTrapPrefix + kGenericTrapPrefixLength, identity);
      identity[kGenericTrapPrefixLength] = 0;
      identity[kGenericTrapPrefixLength + 1] = static_cast<uint32_t>(generic + 1);
      if ((rc = enterprise->assign(identity, kGenericTrapPrefixLength + 2)) != NVrcResult::eOk) return rc;
    } else {
      return undecodable("decode error: generic trap No. > 6. ");
    }
    IVrcAsnValue* timestamp = pdu->get_timestamp();
    if (timestamp == nullptr) {
      if ((timestamp = vrc_create_asn_value(NVrcAsnValue::eTimeTicks, &rc)) == nullptr) return rc;
      pdu->set_timestamp(timestamp);
    }
    uint32_t ticks = 0;
    if (!read_uint32(0x43, &ticks)) return undecodable(nullptr);
    timestamp->set_uint32(ticks);
    return NVrcResult::eOk;
  }

  ECode process_v2_trap_fields(IVrsPdu*) override { return NVrcResult::eNotSupported; }

  // The raw packet must be set before process, which otherwise returns eBadArgument.
  void set_raw_packet(IVrsRawPacket* raw) override { raw_ = raw; }
  void set_translate_type(int ttype) override { ttype_ = ttype; }
  void set_header_only(bool header_only) override { header_only_ = header_only; }

  // The value visitor: each reads its value under the value's own tag.
  ECode visit_object_id(IVrcAsnObjectID* oid) override { return read_object_id(oid); }
  ECode visit_octets(IVrcAsnValue* v) override {
    size_t n = 0;
    // The content is taken as it is, under the value's own type tag; read_header has bounded n, so
    // take returns valid bytes.
    if (!r_.read_header(static_cast<uint8_t>(v->type()), &n)) return undecodable(nullptr);
    return v->set_bytes(r_.take(n), n);
  }
  ECode visit_integer(IVrcAsnValue* v) override {
    int32_t x = 0;
    if (!read_int32(0x02, &x)) return undecodable(nullptr);
    v->set_int32(x);
    return NVrcResult::eOk;
  }
  ECode visit_null(IVrcAsnValue* v) override {
    size_t n = 0;
    // Null values, and exception values through visit_null, must have empty content.
    if (!r_.read_header(static_cast<uint8_t>(v->type()), &n) || n != 0) return undecodable(nullptr);
    return NVrcResult::eOk;
  }
  ECode visit_counter(IVrcAsnValue* v) override { return visit_unsigned(v); }
  // Counter, time-ticks and unsigned values share the 32-bit reading used for integers, under
  // their own tags; a 5-byte content with a leading 00 reaches values with the top bit set.
  ECode visit_unsigned(IVrcAsnValue* v) override {
    uint32_t x = 0;
    if (!read_uint32(static_cast<uint8_t>(v->type()), &x)) return undecodable(nullptr);
    v->set_uint32(x);
    return NVrcResult::eOk;
  }
  ECode visit_time_ticks(IVrcAsnValue* v) override { return visit_unsigned(v); }
  ECode visit_counter64(IVrcAsnValue* v) override {
    size_t n = 0;
    // Up to 8 value bytes plus an optional leading 00; 9 bytes are accepted only when the first is
    // 00.
    if (!r_.read_header(static_cast<uint8_t>(v->type()), &n) || n > 9) {
      return undecodable("decode error: counter64 format is wrong.");
    }
    const uint8_t* bytes = r_.take(n);
    if (n == 9 && bytes[0] != 0) return undecodable("decode error: counter64 format is wrong.");
    uint64_t x = 0;
    // Bytes are accumulated big-endian, then split into high and low 32-bit halves; for example,
    // 01 00 00 00 00 gives high 1 and low 0.
    for (size_t i = 0; i < n; ++i) x = (x << 8) | bytes[i];
    v->set_counter64(static_cast<uint32_t>(x >> 32), static_cast<uint32_t>(x));
    return NVrcResult::eOk;
  }
  ECode visit_address(IVrcAsnValue* v) override { return visit_octets(v); }
  ECode visit_unsupported_1(IVrcAsnValue*) override { return NVrcResult::eNotSupported; }
  ECode visit_unsupported_2(IVrcAsnValue*) override { return NVrcResult::eNotSupported; }
  ECode visit_exception(IVrcAsnValue* v) override { return visit_null(v); }

 private:
  // Big-endian with the sign of the first byte; 5 bytes only with a
  // leading 0 (an unsigned value with its top bit set); longer is too large.
  bool read_bits32(uint8_t tag, uint32_t* out) {
    size_t n = 0;
    if (!r_.read_header(tag, &n) || n > 5) return false;
    const uint8_t* bytes = r_.take(n);
    if (n == 0) {
      *out = 0;
      return true;
    }
    if (n == 5) {
      if (bytes[0] != 0) return false;
      ++bytes;
      --n;
    }
    // The four bytes that end with the value (a tag and a length always
    // come before it), big-endian, cut to its n bytes with their sign.
    if (static_cast<size_t>(bytes - r_.start()) + n >= 4) {
      uint32_t word;
      std::memcpy(&word, bytes + n - 4, 4);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap32(word);
      // Example with n 2 and bytes FF 85: the word is tag, length, FF, 85. A shift of 16 moves
      // FF85 to the top, and the arithmetic shift back gives 0xFFFFFF85, that is -123. With n 4
      // the shift is 0 and the word is the value.
      const unsigned shift = static_cast<unsigned>(32 - 8 * n);
      *out = static_cast<uint32_t>(static_cast<int32_t>(word << shift) >> shift);
      return true;
    }
    // Used when the value lies too close to the reader's start to load a whole word: the result
    // starts from all ones when the first byte is negative and each byte is shifted in, so a
    // single 80 gives 0xFFFFFF80.
    uint32_t v = (bytes[0] & 0x80) != 0 ? 0xFFFFFFFFu : 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | bytes[i];
    *out = v;
    return true;
  }
  bool read_int32(uint8_t tag, int32_t* out) {
    uint32_t v = 0;
    if (!read_bits32(tag, &v)) return false;
    *out = static_cast<int32_t>(v);
    return true;
  }
  bool read_uint32(uint8_t tag, uint32_t* out) { return read_bits32(tag, out); }

  // The shared block of the message's new objects, made when the first is
  // needed; without one (none planned, or out of memory) they are made alone.
  vrc::SharedBlock* block() {
    // A block is attempted only while none exists. block_room_ is zeroed whether or not create
    // succeeds, so a failed create is not retried and later objects are made alone.
    if (block_ == nullptr && block_room_ != 0) {
      block_ = vrc::SharedBlock::create(block_room_);
      block_room_ = 0;
    }
    return block_;
  }
  // Each maker tries the shared block first and falls back to a separate allocation, whose failure
  // is reported through rc; only that fallback can fail the decode.
  IVrsVarBind* new_var_bind(ECode* rc) {
    if (vrc::SharedBlock* b = block()) {
      if (IVrsVarBind* made = vrs_make_var_bind_in(b)) return made;
    }
    return vrs_create_var_bind(rc);
  }
  IVrcAsnObjectID* new_object_id(ECode* rc) {
    if (vrc::SharedBlock* b = block()) {
      if (IVrcAsnObjectID* made = vrc_create_asn_object_id_in(b)) return made;
    }
    return vrc_create_asn_object_id(rc);
  }
  IVrcAsnValue* new_value(NVrcAsnValue::EAsnType type, ECode* rc) {
    if (vrc::SharedBlock* b = block()) {
      if (IVrcAsnValue* made = vrc_create_asn_value_in(b, type)) return made;
    }
    return vrc_create_asn_value(type, rc);
  }

  // Reads an OID element and parses its content into oid. An undecodable content is reported with
  // a message; other failures of the setter are returned unchanged.
  ECode read_object_id(IVrcAsnObjectID* oid) {
    size_t n = 0;
    if (!r_.read_header(0x06, &n)) return undecodable("decode error. oid format is wrong.");
    ECode rc = vrc_asn_object_id_set_ber(oid, r_.take(n), n);
    return rc == NVrcResult::eUndecodable ? undecodable("decode error. oid format is wrong.") : rc;
  }

  IVrsRawPacket* raw_ = nullptr;
  // Set by visit_target and read by process_pdu to pick the trap layout.
  int version_ = NVrsVersion::eUnset;
  // Stays -1 until set_translate_type is called; process needs it only when the packet has no
  // target.
  int ttype_ = -1;
  bool header_only_ = false;
  // Rebuilt by each process call over the received bytes.
  CVrsBerReader r_;
  // Made at most once and sealed in the destructor.
  vrc::SharedBlock* block_ = nullptr;
  // Room planned by process_var_bind_list and consumed by block().
  size_t block_room_ = 0;
  // The bindings the list held before the message's were read into it.
  size_t held_ = 0;
};

}  // namespace

// Hands the decoder out through its interface; its release deletes it.
IVrsSnmpDecoder* vrs_make_trans_stream_decoder(ECode* err) {
  return vrc::create_reporting<CVrsTransStreamDecoder>(err);
}
