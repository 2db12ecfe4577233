// The process-wide trap manager: its receivers, one per transport and local
// port, and the one lock that serialises registrations.
#include <new>
#include <vector>

#include "basekit/locks.h"
#include "basekit/memory.h"
#include "trap_receiver.h"
#include "write_locked.h"

using NVrcResult::ECode;

namespace {

CVrcReadWriteLock& process_lock() {
  static CVrcReadWriteLock lock;
  return lock;
}

class CVrtTrapManager final : public IVrtTrapManager {
 public:
  void release() override {}

  ECode register_client(IVrtTrapClient* client, const IVrtTrapTarget* target) override {
    if (client == nullptr || target == nullptr) return NVrcResult::eBadArgument;
    CVrtWriteLocked locked(process_lock());
    CVrtTrapEntry* entry = nullptr;
    ECode rc = vrt_make_trap_entry(client, target, &entry);
    if (rc != NVrcResult::eOk) return rc;
    if (entry->printer_address() == nullptr) {
      delete entry;
      return NVrcResult::eBadArgument;
    }
    for (CVrtTrapReceiver* receiver : receivers_) {
      if (!receiver->covers(entry)) continue;
      if ((rc = receiver->add(entry)) != NVrcResult::eOk) delete entry;
      return rc;
    }
    try {
      receivers_.reserve(receivers_.size() + 1);
    } catch (const std::bad_alloc&) {
      delete entry;
      return NVrcResult::eOutOfMemory;
    }
    auto* receiver = new (std::nothrow) CVrtTrapReceiver();
    if (receiver == nullptr) {
      delete entry;
      return NVrcResult::eOutOfMemory;
    }
    rc = receiver->init(entry);
    if (rc == NVrcResult::eOk) rc = receiver->add(entry);
    if (rc != NVrcResult::eOk) {
      // add holds no lock of the receiver once it returns: its session may go now.
      receiver->release();
      delete entry;
      return rc;
    }
    receivers_.push_back(receiver);  // room was reserved above
    return NVrcResult::eOk;
  }

  ECode unregister_client(const IVrtTrapClient* client) override {
    if (client == nullptr) return NVrcResult::eBadArgument;
    CVrtWriteLocked locked(process_lock());
    for (auto at = receivers_.begin(); at != receivers_.end(); ++at) {
      CVrtTrapReceiver* receiver = *at;
      if (receiver->remove(client) != NVrcResult::eOk) continue;
      if (receiver->child_count() == 0) {
        // remove holds no lock of the receiver once it returns, so a delivery waiting
        // for its read side can finish and removing the listener returns.
        receivers_.erase(at);
        receiver->release();
      }
      return NVrcResult::eOk;
    }
    return NVrcResult::eNotRegistered;
  }

 private:
  // Receivers live until their last registration goes; those left at
  // process exit stay (their threads may still run).
  std::vector<CVrtTrapReceiver*> receivers_;
};

}  // namespace

IVrtTrapManager* vrt_create_trap_manager(ECode* err) {
  static CVrtTrapManager* manager = nullptr;
  CVrtWriteLocked locked(process_lock());
  if (manager == nullptr) manager = new (std::nothrow) CVrtTrapManager();
  vrc_set_result(err, manager != nullptr ? NVrcResult::eOk : NVrcResult::eOutOfMemory);
  return manager;
}
