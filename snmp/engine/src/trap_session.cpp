// Trap sessions: receiver and dispatcher threads over the socket and
// thread kits.
#include "snmpeng/trap_session.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "basekit/locks.h"
#include "basekit/memory.h"
#include "snmpeng/translator.h"

using NVrcResult::ECode;

namespace {

// Traps are read whole, whatever their size.
constexpr size_t kReceiveBuffer = 65535;
// Room in the kernel for a burst of traps while the receiver decodes.
constexpr int kSocketBuffer = 8 << 20;
// The receiver looks for a stop this often.
constexpr int kReceiveSliceMs = 1000;

class CVrsTrapDispatcher final : public CVrcThread {
 public:
  enum Kind { kStop = 0, kTrap = 1 };

  ~CVrsTrapDispatcher() override {
    // Messages left behind (an exit by cancellation) are released.
    for (const Message& m : queue_) {
      if (m.packet != nullptr) m.packet->release();
    }
  }

  // Appends a message and counts it on the semaphore. The queue has its
  // own lock, so a slow listener never holds up the receiver.
  ECode post(Kind kind, IVrsSnmpPacket* packet) {
    {
      std::lock_guard<std::mutex> lock(queue_mutex_);
      try {
        queue_.push_back(Message{kind, packet});
      } catch (const std::bad_alloc&) {
        return NVrcResult::eOutOfMemory;
      }
    }
    // The count has no practical limit: every queued message gets a wake-up.
    ready_.release(1);
    return NVrcResult::eOk;
  }

  // Ends the dispatcher after the messages queued so far; when even the stop
  // message cannot be queued, it ends at its next wake-up instead.
  void shut_down() {
    if (post(kStop, nullptr) != NVrcResult::eOk) {
      stop();
      ready_.release(1);
    }
  }

  ECode add_listener(IVrsSnmpTrapListener* listener) {
    std::lock_guard<CVrcCriticalSection> lock(listeners_cs_);
    try {
      listeners_.push_back(listener);
    } catch (const std::bad_alloc&) {
      return NVrcResult::eOutOfMemory;
    }
    return NVrcResult::eOk;
  }

  // Under the listeners' lock, which a delivery holds throughout: from
  // another thread this waits for the delivery; from a listener (the same
  // thread) the delivery in progress skips what was removed.
  void remove_listener(IVrsSnmpTrapListener* listener) {
    std::lock_guard<CVrcCriticalSection> lock(listeners_cs_);
    for (size_t i = listeners_.size(); i-- > 0;) {
      if (listeners_[i] != listener) continue;
      listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
      if (delivering_ && i < next_) --next_;
    }
  }

  uint64_t dispatched() const { return dispatched_.load(); }
  uint64_t queued() const {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    return queue_.size();
  }

  void run() override {
    for (;;) {
      if (ready_.get(CVrcSemaphore::kInfinite) != NVrcResult::eOk || is_cancelation()) return;
      Message m{kStop, nullptr};
      {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        if (queue_.empty()) continue;
        m = queue_.front();
        queue_.pop_front();
      }
      if (m.kind == kStop) {
        if (m.packet != nullptr) m.packet->release();
        return;
      }
      deliver(m.packet);
      m.packet->release();
      dispatched_.fetch_add(1);
    }
  }

 private:
  struct Message {
    Kind kind;
    IVrsSnmpPacket* packet;
  };

  void deliver(IVrsSnmpPacket* packet) {
    std::lock_guard<CVrcCriticalSection> lock(listeners_cs_);
    delivering_ = true;
    for (next_ = 0; next_ < listeners_.size();) listeners_[next_++]->on_packet(packet);
    delivering_ = false;
  }

  mutable std::mutex queue_mutex_;
  std::deque<Message> queue_;
  CVrcSemaphore ready_{0, LONG_MAX};
  CVrcCriticalSection listeners_cs_;
  std::vector<IVrsSnmpTrapListener*> listeners_;
  bool delivering_ = false;  // under listeners_cs_
  size_t next_ = 0;          // the next listener of the delivery in progress
  std::atomic<uint64_t> dispatched_{0};
};

class CVrsSnmpTrapSession final : public IVrsSnmpTrapSession, public CVrcThread {
 public:
  CVrsSnmpTrapSession(IVrcSocket* socket, CVrsTrapDispatcher* dispatcher) : socket_(socket), dispatcher_(dispatcher) {}

  ~CVrsSnmpTrapSession() override {
    // A running dispatcher ends after the messages queued before the stop
    // message, then destroys itself; one that never ran goes at once.
    if (dispatcher_->get_status() != 0) {
      dispatcher_->shut_down();
    } else {
      dispatcher_->release();
    }
    socket_->release();
  }

  void release() override { delete this; }

  void run() override {
    std::vector<uint8_t> buffer(kReceiveBuffer);
    IVrsSnmpTranslator* translator = vrs_get_snmp_translator();
    while (!is_cancelation()) {
      size_t length = 0;
      IVrcSocketAddress* from = nullptr;
      ECode rc = socket_->receive_from(buffer.data(), buffer.size(), kReceiveSliceMs, &length, &from);
      if (is_cancelation()) {
        if (from != nullptr) from->release();
        break;
      }
      if (rc != NVrcResult::eOk) continue;
      received_.fetch_add(1);
      IVrsSnmpPacket* packet = decode(translator, buffer.data(), length, from);
      from->release();
      if (packet == nullptr) {
        undecodable_.fetch_add(1);
        continue;
      }
      if (dispatcher_->post(CVrsTrapDispatcher::kTrap, packet) != NVrcResult::eOk) packet->release();
    }
  }

  ECode get_local_address(IVrcAddress** out) override {
    if (out == nullptr) return NVrcResult::eBadArgument;
    *out = nullptr;
    IVrcSocketAddress* local = nullptr;
    ECode rc = socket_->get_local_address(&local);
    if (rc != NVrcResult::eOk) return rc;
    rc = local->make_address(out);
    local->release();
    return rc;
  }

  ECode add_listener(IVrsSnmpTrapListener* listener) override {
    if (listener == nullptr) return NVrcResult::eBadArgument;
    return dispatcher_->add_listener(listener);
  }

  ECode remove_listener(IVrsSnmpTrapListener* listener) override {
    if (listener == nullptr) return NVrcResult::eBadArgument;
    dispatcher_->remove_listener(listener);
    return NVrcResult::eOk;
  }

  ECode get_local_address_toward(const IVrcAddress* peer, IVrcAddress** out) override {
    if (out == nullptr || peer == nullptr) return NVrcResult::eBadArgument;
    *out = nullptr;
    IVrcSocketAddress* local = nullptr;
    ECode rc = socket_->get_local_address_toward(peer, &local);
    if (rc != NVrcResult::eOk) return rc;
    rc = local->make_address(out);
    local->release();
    return rc;
  }

  VrsTrapSessionStatistics get_statistics() const override {
    return VrsTrapSessionStatistics{received_.load(), undecodable_.load(), dispatcher_->dispatched(),
                                    dispatcher_->queued()};
  }

 private:
  // The datagram as a packet whose target holds the sender; NULL when it
  // is not a message this engine reads (an SNMPv2c trap included).
  static IVrsSnmpPacket* decode(IVrsSnmpTranslator* translator, const uint8_t* bytes, size_t length,
                                IVrcSocketAddress* from) {
    IVrsRawPacket* raw = vrs_create_raw_packet();
    if (raw == nullptr) return nullptr;
    IVrsSnmpPacket* packet = nullptr;
    if (auto* block = static_cast<uint8_t*>(vrc::heap_allocate(length))) {
      if (length != 0) std::memcpy(block, bytes, length);
      raw->attach(block, length, NVrsRawPacket::eHeap);
      packet = vrs_create_snmp_packet();
    }
    IVrcAddress* sender = nullptr;
    if (packet != nullptr &&
        (translator->decode(raw, packet, NVrsTarget::kCommunityTarget) != NVrcResult::eOk ||
         from->make_address(&sender) != NVrcResult::eOk ||
         packet->get_target()->set_address(sender) != NVrcResult::eOk)) {
      packet->release();
      packet = nullptr;
    }
    if (sender != nullptr) sender->release();
    raw->release();
    return packet;
  }

  IVrcSocket* socket_;
  CVrsTrapDispatcher* dispatcher_;
  std::atomic<uint64_t> received_{0};
  std::atomic<uint64_t> undecodable_{0};
};

}  // namespace

IVrsSnmpTrapSession* vrs_create_snmp_trap_session(int transport, int port, ECode* err) {
  int kind = transport == NVrcSocket::eIp ? NVrcSocket::eUdp : transport == NVrcSocket::eIpxTransport ? NVrcSocket::eIpx : 0;
  if (kind == 0) {
    vrc_set_result(err, NVrcResult::eBadArgument);
    return nullptr;
  }
  IVrcSocket* socket = nullptr;
  ECode rc = vrc_create_bound_socket(kind, static_cast<uint16_t>(port & 0xFFFF), &socket);
  if (rc != NVrcResult::eOk) {
    vrc_set_result(err, rc);
    return nullptr;
  }
  // Best effort: the system's default buffer still works.
  socket->set_option(NVrcSocket::eReceiveBuffer, kSocketBuffer);
  CVrsTrapDispatcher* dispatcher = vrc::create<CVrsTrapDispatcher>();
  if (dispatcher == nullptr) {
    socket->release();
    vrc_set_result(err, NVrcResult::eOutOfMemory);
    return nullptr;
  }
  if (dispatcher->_initialize(nullptr, IVrcThread::eDestroySelf) != NVrcResult::eOk) {
    dispatcher->release();
    socket->release();
    vrc_set_result(err, NVrcResult::eThreadNotInitialized);
    return nullptr;
  }
  CVrsSnmpTrapSession* session = vrc::create<CVrsSnmpTrapSession>(socket, dispatcher);
  if (session == nullptr) {
    dispatcher->release();
    socket->release();
    vrc_set_result(err, NVrcResult::eOutOfMemory);
    return nullptr;
  }
  // From here the session owns the socket and the dispatcher.
  if ((rc = dispatcher->start()) != NVrcResult::eOk ||
      (rc = session->_initialize(nullptr, IVrcThread::eDestroySelf)) != NVrcResult::eOk) {
    session->release();
    vrc_set_result(err, rc == NVrcResult::eAlreadySet ? NVrcResult::eThreadNotInitialized : rc);
    return nullptr;
  }
  vrc_set_result(err, NVrcResult::eOk);
  return session;
}
