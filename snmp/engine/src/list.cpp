// Ordered lists of items with traits that say how items are kept and dropped.
#include <list>

#include "basekit/memory.h"
#include "snmpeng/objects.h"

using NVrcResult::ECode;

// An iterator at the list's end position is exhausted: get yields nullptr and next and erase do
// nothing.
struct IVrsList::Iterator {
  std::list<void*>* items;
  std::list<void*>::iterator at;
};

namespace {

// Owning traits keep the caller's pointer as is, and dispose releases it as a T, so the list takes
// over the item.
template <class T>
class COwningTraits final : public IVrsListTraits {
 public:
  void* copy(void* item) override { return item; }
  void dispose(void* item) override { static_cast<T*>(item)->release(); }
};

// Borrowing traits neither copy nor free: the list only holds pointers the caller keeps alive.
class CBorrowingTraits final : public IVrsListTraits {
 public:
  void* copy(void* item) override { return item; }
  void dispose(void*) override {}
};

class CVrsList final : public IVrsList {
 public:
  explicit CVrsList(IVrsListTraits* traits) : traits_(traits) {}

  ECode push_front(void* item) override { return insert(items_.begin(), item); }
  ECode push_back(void* item) override { return insert(items_.end(), item); }

  // Popping an empty list is not an error and returns eOk.
  ECode pop_front() override {
    if (!items_.empty()) {
      void* item = items_.front();
      items_.pop_front();
      traits_->dispose(item);
    }
    return NVrcResult::eOk;
  }

  ECode pop_back() override {
    if (!items_.empty()) {
      void* item = items_.back();
      items_.pop_back();
      traits_->dispose(item);
    }
    return NVrcResult::eOk;
  }

  // Each item goes through pop_front, so the traits dispose every one.
  void clear() override {
    while (!items_.empty()) pop_front();
  }

  size_t size() const override { return items_.size(); }

  // The iterator is heap-allocated and must be handed back through free_iterator.
  Iterator* begin(ECode* err) override {
    return vrc::create_reporting<Iterator>(err, Iterator{&items_, items_.begin()});
  }

  void free_iterator(Iterator* it) override { delete it; }

  // Since insert refuses null items, a nullptr here only means the end was reached.
  void* get(const Iterator* it) const override {
    return it != nullptr && it->at != items_.end() ? *it->at : nullptr;
  }

  void next(Iterator* it) override {
    if (it != nullptr && it->at != items_.end()) ++it->at;
  }

  // The iterator moves on to the item after the erased one.
  void erase(Iterator* it) override {
    if (it != nullptr && it->at != items_.end()) it->at = items_.erase(it->at);
  }

  IVrsListTraits* traits() const override { return traits_; }

  void release() override {
    clear();
    delete this;
  }

 private:
  // Null items are refused with eBadArgument. A failed list allocation is reported as eOutOfMemory
  // rather than thrown.
  ECode insert(std::list<void*>::iterator at, void* item) {
    if (item == nullptr) return NVrcResult::eBadArgument;
    void* stored = traits_->copy(item);
    if (stored == nullptr || !vrc::allocation_allowed()) return NVrcResult::eOutOfMemory;
    try {
      items_.insert(at, stored);
    } catch (const std::bad_alloc&) {
      return NVrcResult::eOutOfMemory;
    }
    return NVrcResult::eOk;
  }

  std::list<void*> items_;
  IVrsListTraits* traits_;
};

IVrsList* make_list(IVrsListTraits* traits, ECode* err) {
  return vrc::create_reporting<CVrsList>(err, traits);
}

// One traits object per kind, shared by every list of that kind.
COwningTraits<IVrsSnmpPacket> g_packet_traits;
COwningTraits<IVrsPdu> g_pdu_traits;
CBorrowingTraits g_borrowing_traits;

}  // namespace

IVrsList* vrs_create_snmp_packet_list(ECode* err) { return make_list(&g_packet_traits, err); }
IVrsList* vrs_create_pdu_list(ECode* err) { return make_list(&g_pdu_traits, err); }
IVrsList* vrs_create_borrowing_list(ECode* err) { return make_list(&g_borrowing_traits, err); }
