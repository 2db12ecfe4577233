// Request sessions over the socket kit.
#include "snmpeng/request_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "basekit/memory.h"
#include "snmpeng/diagnostics.h"
#include "snmpeng/translator.h"

using NVrcResult::ECode;

namespace {

// Request ids: one process-wide counter; the first id handed out is 0.
std::atomic<uint32_t> g_next_request_id{0};

int next_request_id() { return static_cast<int>(g_next_request_id.fetch_add(1)); }

// Datagrams are received whole: nothing an agent may send is cut.
constexpr size_t kReceiveBuffer = 65535;

int socket_kind(const IVrcAddress* address) {
  switch (address->get_transport()) {
    case NVrcSocket::eIp: return NVrcSocket::eUdp;
    case NVrcSocket::eIpxTransport: return NVrcSocket::eIpx;
    default: return 0;
  }
}

template <class T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p != nullptr) p->release();
  }
  T* operator->() const { return p; }
};

size_t binding_count(const IVrsPdu* pdu) {
  const IVrsVarBindList* l = pdu->get_var_bind_list();
  return l != nullptr ? l->count() : 0;
}

// Moves every binding of `from` to the end of `to`; false when out of memory
// (what is not moved stays in `from`).
bool move_bindings(IVrsVarBindList* from, IVrsPdu* to) {
  while (from != nullptr && from->count() != 0) {
    IVrsVarBind* b = from->get(0);
    if (to->push_back(b) != NVrcResult::eOk) return false;
    from->pop_front();
  }
  return true;
}

class CVrsSnmpRequestSession final : public IVrsSnmpRequestSession {
 public:
  ~CVrsSnmpRequestSession() { drop_socket(); }

  void release() override { delete this; }

  ECode request(IVrsPdu* pdu, IVrsSnmpTarget* target) override {
    if (pdu == nullptr || target == nullptr || target->get_address() == nullptr) return NVrcResult::eBadArgument;
    ECode rc = open_socket(target->get_address());
    if (rc != NVrcResult::eOk) return rc;
    // A request to a broadcast address takes the first agent's answer.
    if (target->get_address()->is_broadcast() &&
        (rc = socket_->set_option(NVrcSocket::eBroadcast, 1)) != NVrcResult::eOk) {
      return rc;
    }
    return request_with_fragments(pdu, target);
  }

  ECode request_packet(IVrsSnmpPacket* packet) override {
    if (packet == nullptr) return NVrcResult::eBadArgument;
    IVrsPdu* pdu = packet->detach_pdu();
    IVrsSnmpTarget* target = packet->detach_target();
    ECode rc = request(pdu, target);
    packet->set_pdu(pdu);
    packet->set_target(target);
    return rc;
  }

  ECode collect_packet(IVrsSnmpPacket* packet, IVrsList** list_out) override {
    if (packet == nullptr) return NVrcResult::eBadArgument;
    IVrsPdu* pdu = packet->detach_pdu();
    IVrsSnmpTarget* target = packet->detach_target();
    ECode rc = collect(pdu, target, list_out);
    packet->set_pdu(pdu);
    packet->set_target(target);
    return rc;
  }

  ECode collect(IVrsPdu* pdu, IVrsSnmpTarget* target, IVrsList** list_out) override {
    if (pdu == nullptr || target == nullptr || list_out == nullptr || target->get_address() == nullptr) {
      return NVrcResult::eBadArgument;
    }
    *list_out = nullptr;
    const IVrcAddress* to = target->get_address();
    ECode rc = open_socket(to);
    if (rc != NVrcResult::eOk) return rc;
    if ((rc = socket_->set_option(NVrcSocket::eBroadcast, 1)) != NVrcResult::eOk) return rc;
    Released<IVrsRawPacket> message;
    if ((message.p = vrs_create_raw_packet(&rc)) == nullptr) return rc;
    pdu->set_request_id(next_request_id());
    if ((rc = vrs_get_snmp_translator()->encode_pdu(pdu, target, message.p, nullptr)) != NVrcResult::eOk) return rc;
    IVrsList* list = vrs_create_snmp_packet_list(&rc);
    if (list == nullptr) return rc;
    IVrcSocketAddress* sa = nullptr;
    if ((rc = vrc_create_socket_address(to, &sa)) != NVrcResult::eOk) {
      list->release();
      return rc;
    }
    // Each try ends when its time-out runs out; only an error ends the collection early.
    for (int attempt = 0; attempt <= target->get_retries() && (rc == NVrcResult::eOk || rc == NVrcResult::eTimeout);
         ++attempt) {
      rc = socket_->send_to(message->get_cursor(), message->remaining(), sa);
      if (rc == NVrcResult::eOk) rc = gather(target, list);
    }
    sa->release();
    if (rc != NVrcResult::eOk && rc != NVrcResult::eTimeout) {
      list->release();
      return rc;
    }
    *list_out = list;
    return NVrcResult::eOk;
  }

  ECode unsupported(void*, void*, void*, void*) override { return NVrcResult::eNotSupported; }

 private:
  void drop_socket() {
    if (socket_ != nullptr) socket_->release();
    socket_ = nullptr;
  }

  ECode open_socket(const IVrcAddress* address) {
    drop_socket();
    int kind = socket_kind(address);
    if (kind == 0) return NVrcResult::eBadArgument;
    return vrc_create_socket(kind, &socket_);
  }

  // Milliseconds left until deadline (0 when passed).
  static int left_ms(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

  // One datagram into a raw packet of exactly its length (heap, owner kind 2).
  static IVrsRawPacket* wrap(const uint8_t* bytes, size_t n, ECode* rc) {
    IVrsRawPacket* raw = vrs_create_raw_packet(rc);
    if (raw == nullptr) return nullptr;
    auto* block = static_cast<uint8_t*>(vrc::heap_allocate(n));
    if (block == nullptr) {
      raw->release();
      *rc = NVrcResult::eOutOfMemory;
      return nullptr;
    }
    if (n != 0) std::memcpy(block, bytes, n);
    raw->attach(block, n, NVrsRawPacket::eHeap);
    return raw;
  }

  // Whether an answer from sender can be the answer to a request sent to `to`.
  static bool from_the_agent(const IVrcAddress* to, bool broadcast, const IVrcAddress* sender) {
    if (sender == nullptr) return false;
    if (broadcast) return sender->get_transport() == to->get_transport() && sender->get_port() == to->get_port();
    return to->equals(sender);
  }

  ECode request_with_fragments(IVrsPdu* pdu, IVrsSnmpTarget* target) {
    int fragments = 0;
    ECode rc = exchange(pdu, target, &fragments);
    if (fragments > 0) rc = fragment(pdu, target, fragments);
    return rc;
  }

  // One request and its answer. *fragments is set when the request has to
  // be split: after -211 (too large to encode) and -210 (tooBig answered).
  ECode exchange(IVrsPdu* pdu, IVrsSnmpTarget* target, int* fragments) {
    *fragments = 0;
    ECode rc = NVrcResult::eOk;
    Released<IVrsRawPacket> message;
    if ((message.p = vrs_create_raw_packet(&rc)) == nullptr) return rc;
    size_t count = binding_count(pdu);
    size_t written = 0;
    pdu->set_request_id(next_request_id());
    rc = vrs_get_snmp_translator()->encode_pdu(pdu, target, message.p, &written);
    if (rc == NVrcResult::eTooLarge) {
      // w = c: the bindings fit, the header did not; w = 0: not even one binding fits.
      if (written == count) {
        *fragments = 2;
      } else if (written != 0) {
        *fragments = static_cast<int>((count + written - 1) / written);
      }
      return rc;
    }
    if (rc != NVrcResult::eOk) return rc;
    // No time to wait or no try to make: never a success without an answer.
    if (target->get_retries() < 0 || target->get_timeout() <= 0) return NVrcResult::eTimeout;

    const IVrcAddress* to = target->get_address();
    bool broadcast = to->is_broadcast();
    Released<IVrcSocketAddress> dest;
    if ((rc = vrc_create_socket_address(to, &dest.p)) != NVrcResult::eOk) return rc;
    std::vector<uint8_t> buffer(kReceiveBuffer);
    int id = pdu->get_request_id();
    ECode result = NVrcResult::eTimeout;
    for (int attempt = 0; attempt <= target->get_retries(); ++attempt) {
      if ((rc = socket_->send_to(message->get_cursor(), message->remaining(), dest.p)) != NVrcResult::eOk) return rc;
      result = NVrcResult::eTimeout;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(target->get_timeout());
      for (;;) {
        size_t length = 0;
        IVrcSocketAddress* from = nullptr;
        rc = socket_->receive_from(buffer.data(), buffer.size(), left_ms(deadline), &length, &from);
        if (rc == NVrcResult::eTimeout) break;
        if (rc != NVrcResult::eOk) return rc;
        IVrcAddress* sender = nullptr;
        ECode made = from->make_address(&sender);
        from->release();
        if (made != NVrcResult::eOk) return made;
        bool ours = from_the_agent(to, broadcast, sender);
        sender->release();
        // A datagram from anyone else is no answer at all.
        if (!ours) continue;
        ECode answer = take_answer(buffer.data(), length, pdu, target, id);
        if (answer == NVrcResult::eOk) return NVrcResult::eOk;
        if (answer == NVrcResult::eTooBig) {
          *fragments = 2;
          return answer;
        }
        if (answer != NVrcResult::eOtherRequest && answer != NVrcResult::eUndecodable) return answer;
        result = answer;
      }
    }
    return result;
  }

  // 0 when the datagram was the answer and now fills the PDU; -251 (another
  // request's), -250 (undecodable), -210 (tooBig) or an error.
  ECode take_answer(const uint8_t* bytes, size_t length, IVrsPdu* pdu, IVrsSnmpTarget* target, int id) {
    ECode rc = NVrcResult::eOk;
    Released<IVrsRawPacket> raw;
    if ((raw.p = wrap(bytes, length, &rc)) == nullptr) return rc;
    int status = 0, received = 0;
    IVrsSnmpTranslator* translator = vrs_get_snmp_translator();
    rc = translator->peek(raw.p, &status, &received, target->get_type());
    if (rc == NVrcResult::eNoTranslator) return rc;
    if (rc != NVrcResult::eOk || received != id) {
      vrs_report_error(NVrsDiagnostics::eInformation, "request id not match. sended packet[%u]:received packet[%u].",
                       static_cast<unsigned>(id), static_cast<unsigned>(received));
      return NVrcResult::eOtherRequest;
    }
    if (status == 1) return NVrcResult::eTooBig;
    // The answer's version, community and sender never reach the caller's target.
    Released<IVrsSnmpTarget> scratch;
    if ((scratch.p = vrs_create_snmp_target(target->get_type(), &rc)) == nullptr) return rc;
    return translator->decode_pdu(raw.p, pdu, scratch.p, -1);
  }

  // Splits the PDU's bindings into n parts, requests them one after the
  // other and merges the answers back. On failure the PDU gets its bindings
  // back in their order (those of parts already answered hold the answers).
  ECode fragment(IVrsPdu* pdu, IVrsSnmpTarget* target, int n) {
    IVrsVarBindList* list = pdu->detach_var_bind_list();
    size_t count = list != nullptr ? list->count() : 0;
    size_t share = count / static_cast<size_t>(n);
    size_t extra = count % static_cast<size_t>(n);
    if (share == 0) {
      vrs_report_error(NVrsDiagnostics::eError, "can not fragment a packet[%d] any more.", pdu->get_request_id());
      pdu->set_var_bind_list(list);
      return NVrcResult::eCannotSplit;
    }
    vrs_report_error(NVrsDiagnostics::eInformation, "packet[%d] is fragmented to %d.", pdu->get_request_id(), n);
    std::vector<IVrsPdu*> parts;
    ECode rc = NVrcResult::eOk;
    for (int i = 0; i < n && rc == NVrcResult::eOk; ++i) {
      IVrsPdu* part = vrs_create_pdu(&rc);
      if (part == nullptr) break;
      parts.push_back(part);
      if ((rc = part->copy_header(pdu)) != NVrcResult::eOk) break;
      IVrsVarBindList* share_list = list->split_front(share + (static_cast<size_t>(i) < extra ? 1 : 0), &rc);
      if (share_list != nullptr) part->set_var_bind_list(share_list);
    }
    for (size_t i = 0; i < parts.size() && rc == NVrcResult::eOk; ++i) rc = request_with_fragments(parts[i], target);
    if (rc == NVrcResult::eOk) {
      merge(pdu, parts);
    } else {
      // The bindings go back in order: the parts', then what was not split off.
      for (IVrsPdu* part : parts) move_bindings(part->get_var_bind_list(), pdu);
      move_bindings(list, pdu);
    }
    for (IVrsPdu* part : parts) part->release();
    if (list != nullptr) list->release();
    return rc;
  }

  static void merge(IVrsPdu* pdu, const std::vector<IVrsPdu*>& parts) {
    pdu->set_type(parts.front()->get_type());
    pdu->set_error_status(0);
    pdu->set_error_index(0);
    int before = 0;
    for (IVrsPdu* part : parts) {
      if (pdu->get_error_status() == 0 && part->get_error_status() != 0) {
        pdu->set_error_status(part->get_error_status());
        // An index of 0 names no binding, in the part as in the whole.
        pdu->set_error_index(part->get_error_index() != 0 ? part->get_error_index() + before : 0);
      }
      before += static_cast<int>(binding_count(part));
      move_bindings(part->get_var_bind_list(), pdu);
    }
  }

  // Receives until the try's time-out: -203 when it ran out, or an error.
  ECode gather(IVrsSnmpTarget* target, IVrsList* list) {
    const IVrcAddress* to = target->get_address();
    std::vector<uint8_t> buffer(kReceiveBuffer);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(target->get_timeout(), 0));
    for (;;) {
      size_t length = 0;
      IVrcSocketAddress* from = nullptr;
      ECode rc = socket_->receive_from(buffer.data(), buffer.size(), left_ms(deadline), &length, &from);
      if (rc != NVrcResult::eOk) return rc;
      IVrcAddress* sender = nullptr;
      rc = from->make_address(&sender);
      from->release();
      if (rc != NVrcResult::eOk) return rc;
      // Agents answer from the port the request went to.
      if (sender->get_port() == to->get_port() && vrs_collect_accepts(to, sender) && !already_in(list, sender)) {
        keep_answer(buffer.data(), length, target, sender, list);
      }
      sender->release();
    }
  }

  static bool already_in(IVrsList* list, const IVrcAddress* sender) {
    bool found = false;
    IVrsList::Iterator* it = list->begin();
    if (it == nullptr) return false;
    for (void* item; !found && (item = list->get(it)) != nullptr; list->next(it)) {
      const IVrcAddress* a = static_cast<IVrsSnmpPacket*>(item)->get_target()->get_address();
      found = a != nullptr && a->equals(sender);
    }
    list->free_iterator(it);
    return found;
  }

  // Decodes one answer into a new packet at the end of the list; an answer
  // that does not decode is dropped.
  static void keep_answer(const uint8_t* bytes, size_t length, IVrsSnmpTarget* target, const IVrcAddress* sender,
                          IVrsList* list) {
    ECode rc = NVrcResult::eOk;
    Released<IVrsRawPacket> raw;
    if ((raw.p = wrap(bytes, length, &rc)) == nullptr) return;
    IVrsSnmpPacket* packet = vrs_create_snmp_packet(&rc);
    IVrsPdu* pdu = vrs_create_pdu(&rc);
    IVrsSnmpTarget* from = vrs_create_snmp_target(target->get_type(), &rc);
    if (packet == nullptr || pdu == nullptr || from == nullptr) {
      if (packet != nullptr) packet->release();
      if (pdu != nullptr) pdu->release();
      if (from != nullptr) from->release();
      return;
    }
    packet->set_pdu(pdu);
    packet->set_target(from);
    if (vrs_get_snmp_translator()->decode_pdu(raw.p, pdu, from, -1) != NVrcResult::eOk ||
        from->set_address(sender) != NVrcResult::eOk || list->push_back(packet) != NVrcResult::eOk) {
      packet->release();
    }
  }

  IVrcSocket* socket_ = nullptr;
};

}  // namespace

IVrsSnmpRequestSession* vrs_create_snmp_request_session(ECode* err) {
  return vrc::create_reporting<CVrsSnmpRequestSession>(err);
}

bool vrs_collect_accepts(const IVrcAddress* target, const IVrcAddress* sender) {
  if (target == nullptr || sender == nullptr) return false;
  if (target->get_transport() == NVrcSocket::eIp) return true;
  CVrsOctetBuffer* a = nullptr;
  CVrsOctetBuffer* b = nullptr;
  bool accepted = false;
  if (target->get_text(&a) == NVrcResult::eOk && sender->get_text(&b) == NVrcResult::eOk && a->length() >= 8 &&
      b->length() >= 8) {
    accepted = std::memcmp(a->data(), "00000000", 8) == 0 || std::memcmp(a->data(), b->data(), 8) == 0;
  }
  if (a != nullptr) a->release();
  if (b != nullptr) b->release();
  return accepted;
}
