// Trap sessions: receiver and dispatcher threads over the socket and
// thread kits.
#include "snmpeng/trap_session.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "basekit/locks.h"
#include "basekit/memory.h"
#include "logkit/log.h"
#include "snmpeng/translator.h"

using NVrcResult::ECode;

namespace {

// Traps are read whole, whatever their size.
constexpr size_t kReceiveBuffer = 65535;
// The receiver looks for a stop this often.
constexpr int kReceiveSliceMs = 1000;
constexpr const char* kLogModule = "VrsTrapSession";

// What a queued packet counts against the queue's budget: what it holds.
uint64_t queue_cost(IVrsSnmpPacket* packet) {
  const IVrsPdu* pdu = packet->get_pdu();
  uint64_t cost = kVrsTrapQueuedPacketBytes + vrc_asn_value_heap_bytes(pdu->get_enterprise()) +
                  vrc_asn_value_heap_bytes(pdu->get_timestamp());
  if (const IVrsSnmpCTarget* target = packet->get_target()->community_view()) {
    if (const char* community = target->get_community()) cost += vrc::heap_block_bytes(std::strlen(community) + 1);
  }
  if (const IVrsVarBindList* list = pdu->get_var_bind_list()) {
    for (size_t i = 0; i < list->count(); ++i) {
      const IVrsVarBind* binding = list->get(i);
      cost += kVrsTrapQueuedBindingBytes + vrc_asn_value_heap_bytes(binding->get_oid()) +
              vrc_asn_value_heap_bytes(binding->get_value());
    }
  }
  return cost;
}

class CVrsTrapDispatcher final : public CVrcThread {
 public:
  ~CVrsTrapDispatcher() override {
    // Messages left behind (an exit by cancellation) are released.
    for (const Message& m : queue_) {
      if (m.packet != nullptr) m.packet->release();
    }
  }

  // Queues a trap within the budget and counts it on the semaphore. False
  // when the trap is not taken (over the budget, closed, out of memory): the
  // caller keeps it. The queue has its own lock, so a slow listener never
  // holds up the receiver.
  bool post_trap(IVrsSnmpPacket* packet, uint64_t cost) {
    uint64_t ended_run = 0;
    bool first_drop = false;
    bool taken = false;
    {
      std::lock_guard<std::mutex> lock(queue_mutex_);
      if (closed_) return false;
      // An empty queue takes any one trap, so that none is too big ever to pass.
      if (queued_bytes_ != 0 && queued_bytes_ + cost > kVrsTrapQueueBudget) {
        ++dropped_;
        first_drop = run_of_drops_++ == 0;
      } else if (push(Message{packet, cost})) {
        queued_bytes_ += cost;
        ended_run = std::exchange(run_of_drops_, 0);
        taken = true;
        ready_.notify_one();
      }
    }
    if (first_drop) {
      vrc_log_write(kLogModule, NVrcLogging::eError,
                    "trap queue over its budget of %llu bytes: dropping traps until the listeners catch up",
                    static_cast<unsigned long long>(kVrsTrapQueueBudget));
    }
    if (ended_run != 0) log_drops(ended_run);
    return taken;
  }

  // Releases every queued trap and takes no more, so that no listener is
  // called after a delivery under way; the dispatcher itself runs on until
  // shut_down. Called on the thread that stops the session.
  void close() {
    std::deque<Message> left;
    uint64_t ended_run = 0;
    {
      std::lock_guard<std::mutex> lock(queue_mutex_);
      if (closed_) return;
      closed_ = true;
      for (const Message& m : queue_) queued_bytes_ -= m.cost;
      left.swap(queue_);
      ended_run = std::exchange(run_of_drops_, 0);
    }
    for (const Message& m : left) {
      if (m.packet != nullptr) m.packet->release();
    }
    if (ended_run != 0) log_drops(ended_run);
  }

  // Ends the dispatcher after the messages queued so far (none once closed);
  // when even the stop message cannot be queued, it ends at its next wake-up
  // instead. The dispatcher destroys itself once it sees the stop, so the
  // wake-up is given under the queue's lock and nothing of the dispatcher is
  // touched after that lock is let go.
  void shut_down() {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (!push(Message{nullptr, 0})) stopping_ = true;
    ready_.notify_one();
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

  // The queue's part of the statistics.
  void fill(VrsTrapSessionStatistics* st) const {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    st->queued = queue_.size();
    st->dropped = dropped_;
    st->queued_bytes = queued_bytes_;
  }

  void run() override {
    for (;;) {
      Message m{nullptr, 0};
      {
        std::unique_lock<std::mutex> lock(queue_mutex_);
        ready_.wait(lock, [this] { return !queue_.empty() || stopping_; });
        if (queue_.empty()) return;  // stopping without a stop message
        m = queue_.front();
        queue_.pop_front();
      }
      if (m.packet == nullptr) return;  // the stop message
      deliver(m.packet);
      m.packet->release();
      {
        std::lock_guard<std::mutex> lock(queue_mutex_);
        queued_bytes_ -= m.cost;
      }
      dispatched_.fetch_add(1);
    }
  }

 private:
  // A trap, or the stop message (no packet).
  struct Message {
    IVrsSnmpPacket* packet;
    uint64_t cost;
  };

  // Under queue_mutex_.
  bool push(const Message& m) {
    try {
      queue_.push_back(m);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  static void log_drops(uint64_t n) {
    vrc_log_write(kLogModule, NVrcLogging::eError, "dropped %llu traps while the trap queue was over its budget",
                  static_cast<unsigned long long>(n));
  }

  void deliver(IVrsSnmpPacket* packet) {
    std::lock_guard<CVrcCriticalSection> lock(listeners_cs_);
    delivering_ = true;
    for (next_ = 0; next_ < listeners_.size();) listeners_[next_++]->on_packet(packet);
    delivering_ = false;
  }

  mutable std::mutex queue_mutex_;
  std::deque<Message> queue_;   // under queue_mutex_, as are the four below
  uint64_t queued_bytes_ = 0;   // the queue's and the delivery's costs
  uint64_t dropped_ = 0;
  uint64_t run_of_drops_ = 0;   // drops since the last trap taken
  bool closed_ = false;
  std::condition_variable ready_;  // a message queued, or stopping_, under queue_mutex_
  bool stopping_ = false;          // under queue_mutex_: end without a stop message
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

  // The queued traps go at once; the receiver ends within a receive slice
  // and the session destroys itself. Nothing of the session is touched once
  // the receiver may have seen the stop.
  ECode stop() override {
    dispatcher_->close();
    return CVrcThread::stop();
  }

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
      IVrsSnmpPacket* packet = decode(translator, buffer.data(), length, from);
      from->release();
      if (packet == nullptr) {
        undecodable_.fetch_add(1);
      } else if (!dispatcher_->post_trap(packet, queue_cost(packet))) {
        packet->release();
      }
      // Counted once its fate is known, so that the statistics always add up.
      received_.fetch_add(1);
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
    VrsTrapSessionStatistics st{received_.load(), undecodable_.load(), dispatcher_->dispatched(), 0, 0, 0};
    dispatcher_->fill(&st);
    return st;
  }

  int get_receive_buffer() const override {
    int granted = 0;
    return socket_->get_option(NVrcSocket::eReceiveBuffer, &granted) == NVrcResult::eOk ? granted : 0;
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
  // Best effort: the system's default buffer still works, only a burst
  // overflows it sooner (get_receive_buffer tells what was granted).
  socket->set_option(NVrcSocket::eReceiveBuffer, kVrsTrapReceiveBuffer);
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
