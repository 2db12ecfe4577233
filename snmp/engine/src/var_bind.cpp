// Variable bindings and their lists.
#include <typeinfo>
#include <vector>

#include "basekit/memory.h"
#include "snmpeng/objects.h"
#include "var_bind_impl.h"

using NVrcResult::ECode;

namespace {

// Two nulls count as equal; a null never equals a non-null value.
bool same_value(const IVrcAsnValue* a, const IVrcAsnValue* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->equals(b);
}

class CVrsVarBind final : public IVrsVarBind, public vrc::Cached {
 public:
  // home: the shared block the binding was made in, NULL when made alone;
  // oid: its identifier (owned), if any.
  explicit CVrsVarBind(vrc::SharedBlock* home = nullptr, IVrcAsnObjectID* oid = nullptr) : oid_(oid), home_(home) {}

  void release() override { delete this; }
  // A delete (release's or anyone's) gives the storage back where it came from.
  static void operator delete(CVrsVarBind* binding, std::destroying_delete_t) noexcept {
    vrc::SharedBlock* home = binding->home_;
    binding->~CVrsVarBind();
    vrc::free_object(binding, sizeof(CVrsVarBind), home);
  }

  // The copy is always made alone, never in a shared block. The oid and value are deep clones, and
  // the status is not copied. If either clone fails, the partial copy is released and the clone's
  // error code is reported.
  IVrsVarBind* clone(ECode* err) const override {
    CVrsVarBind* c = vrc::create<CVrsVarBind>();
    ECode rc = c != nullptr ? NVrcResult::eOk : NVrcResult::eOutOfMemory;
    if (c != nullptr && oid_ != nullptr && (c->oid_ = oid_->clone(&rc)) == nullptr) {
      c->release();
      c = nullptr;
    }
    if (c != nullptr && value_ != nullptr && (c->value_ = value_->clone(&rc)) == nullptr) {
      c->release();
      c = nullptr;
    }
    vrc_set_result(err, rc);
    return c;
  }

  bool equals(const IVrsVarBind* other) const override {
    return other != nullptr && same_value(value_, other->get_value()) && same_value(oid_, other->get_oid()) &&
           status_ == other->get_status();
  }

  // A null value becomes an ASN Null value. If making it fails, nothing has been taken, so the
  // caller still owns oid. Otherwise the binding owns both, and whatever it held before is
  // released.
  ECode set(IVrcAsnObjectID* oid, IVrcAsnValue* value) override {
    if (value == nullptr) {
      ECode rc = NVrcResult::eOk;
      value = vrc_create_asn_value(NVrcAsnValue::eNull, &rc);
      if (value == nullptr) return rc;
    }
    set_oid(oid);
    set_value(value);
    return NVrcResult::eOk;
  }

  ECode assign(IVrcAsnObjectID* oid, IVrcAsnValue* value) override { return set(oid, value); }

  // Each part goes to its out-pointer, or is released when that pointer is null. Both fields end
  // up null in either case, so nothing is released twice.
  void detach(IVrcAsnObjectID** oid_out, IVrcAsnValue** value_out) override {
    if (oid_out != nullptr) {
      *oid_out = oid_;
    } else if (oid_ != nullptr) {
      oid_->release();
    }
    if (value_out != nullptr) {
      *value_out = value_;
    } else if (value_ != nullptr) {
      value_->release();
    }
    oid_ = nullptr;
    value_ = nullptr;
  }

  // Handing back the pointer already held keeps it rather than releasing it.
  void set_oid(IVrcAsnObjectID* oid) override {
    if (oid_ != nullptr && oid_ != oid) oid_->release();
    oid_ = oid;
  }
  void set_value(IVrcAsnValue* value) override {
    if (value_ != nullptr && value_ != value) value_->release();
    value_ = value;
  }
  IVrcAsnObjectID* get_oid() const override { return oid_; }
  IVrcAsnValue* get_value() const override { return value_; }
  int get_status() const override { return status_; }
  void set_status(int status) override { status_ = status; }

  // Releases the owned oid and value.
  ~CVrsVarBind() override { detach(nullptr, nullptr); }

 private:
  IVrcAsnObjectID* oid_ = nullptr;
  IVrcAsnValue* value_ = nullptr;
  vrc::SharedBlock* home_;
  int status_ = 0;
};

// Owns every binding it holds and releases them on destruction.
class CVrsVarBindList final : public IVrsVarBindList, public vrc::Cached {
 public:
  // Room for n bindings in all (an allocation only when there is less).
  bool reserve(size_t n) {
    try {
      items_.reserve(n);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  void release() override { delete this; }

  // An empty list is made directly, because sublist rejects from 0 on an empty list.
  IVrsVarBindList* clone(ECode* err) const override {
    if (!items_.empty()) return sublist(0, items_.size(), err);
    return vrc::create_reporting<CVrsVarBindList>(err);
  }

  bool equals(const IVrsVarBindList* other) const override {
    if (other == nullptr || other->count() != items_.size()) return false;
    for (size_t i = 0; i < items_.size(); ++i) {
      if (!items_[i]->equals(other->get(i))) return false;
    }
    return true;
  }

  size_t count() const override { return items_.size(); }

  ECode add(IVrcAsnObjectID* oid, IVrcAsnValue* value) override { return insert(items_.size(), oid, value); }
  ECode add_front(IVrcAsnObjectID* oid, IVrcAsnValue* value) override { return insert(0, oid, value); }
  ECode push_back(IVrsVarBind* binding) override { return place(items_.size(), binding); }
  ECode push_front(IVrsVarBind* binding) override { return place(0, binding); }

  // An out-of-range index is refused and leaves the list unchanged. With out, the binding goes to
  // the caller; otherwise it is released.
  ECode remove(size_t index, IVrsVarBind** out) override {
    if (index >= items_.size()) return NVrcResult::eBadArgument;
    IVrsVarBind* b = items_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    if (out != nullptr) {
      *out = b;
    } else {
      b->release();
    }
    return NVrcResult::eOk;
  }

  // Both outputs are nulled first, so an empty list hands back two nulls.
  void take_front(IVrcAsnObjectID** oid_out, IVrcAsnValue** value_out) override {
    if (oid_out != nullptr) *oid_out = nullptr;
    if (value_out != nullptr) *value_out = nullptr;
    IVrsVarBind* b = pop_front();
    if (b == nullptr) return;
    b->detach(oid_out, value_out);
    b->release();
  }

  // The caller owns the binding that is returned.
  IVrsVarBind* pop_front() override {
    if (items_.empty()) return nullptr;
    IVrsVarBind* b = items_.front();
    items_.erase(items_.begin());
    return b;
  }

  IVrsVarBind* get(size_t index) const override { return index < items_.size() ? items_[index] : nullptr; }

  // n is clamped to what remains: with 5 items, from 3 and n 10, room for 2 is reserved and items
  // 3 and 4 are cloned. Any failed clone discards the whole new list.
  IVrsVarBindList* sublist(size_t from, size_t n, ECode* err) const override {
    if (from >= items_.size()) {
      vrc_set_result(err, NVrcResult::eBadArgument);
      return nullptr;
    }
    CVrsVarBindList* l = vrc::create<CVrsVarBindList>();
    if (l == nullptr || !l->reserve(n < items_.size() - from ? n : items_.size() - from)) {
      if (l != nullptr) l->release();
      vrc_set_result(err, NVrcResult::eOutOfMemory);
      return nullptr;
    }
    for (size_t i = from; i < items_.size() && i - from < n; ++i) {
      ECode rc = NVrcResult::eOk;
      IVrsVarBind* c = items_[i]->clone(&rc);
      if (c == nullptr) {
        l->release();
        vrc_set_result(err, rc);
        return nullptr;
      }
      l->items_.push_back(c);
    }
    vrc_set_result(err, NVrcResult::eOk);
    return l;
  }

  // The first n pointers move to the new list without being cloned, so ownership moves with them.
  // With 3 items and n 5, all 3 move and this list becomes empty.
  IVrsVarBindList* split_front(size_t n, ECode* err) override {
    CVrsVarBindList* l = vrc::create<CVrsVarBindList>();
    if (n > items_.size()) n = items_.size();
    if (l == nullptr || !l->reserve(n)) {
      if (l != nullptr) l->release();
      vrc_set_result(err, NVrcResult::eOutOfMemory);
      return nullptr;
    }
    l->items_.assign(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(n));
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(n));
    vrc_set_result(err, NVrcResult::eOk);
    return l;
  }

  // index counts from 1: with 3 items and index 2, the second binding gets status and the other
  // two get kOtherBindingStatus. An index of 0 or one past the end marks them all as other.
  void mark_error(int status, int index) override {
    for (size_t i = 0; i < items_.size(); ++i) {
      items_[i]->set_status(static_cast<long>(i) + 1 == index ? status : NVrsPdu::kOtherBindingStatus);
    }
  }

  void set_all_status(int status) override {
    for (IVrsVarBind* b : items_) b->set_status(status);
  }

  ~CVrsVarBindList() override {
    for (IVrsVarBind* b : items_) b->release();
  }

 private:
  // Grows the capacity to at least 16, or to double the size, before an insert, so the insert
  // itself cannot fail to allocate.
  bool ensure_room() { return items_.size() < items_.capacity() || reserve(items_.size() < 16 ? 16 : items_.size() * 2); }

  ECode place(size_t at, IVrsVarBind* binding) {
    if (binding == nullptr) return NVrcResult::eBadArgument;
    // At the end with room left (a decoder's appends): no more to it.
    if (at == items_.size() && at < items_.capacity()) {
      items_.push_back(binding);
      return NVrcResult::eOk;
    }
    return place_making_room(at, binding);
  }

  // The path that needs room is kept out of line; once ensure_room succeeds, the insert cannot
  // fail to allocate.
  [[gnu::noinline]] ECode place_making_room(size_t at, IVrsVarBind* binding) {
    if (!ensure_room()) return NVrcResult::eOutOfMemory;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), binding);
    return NVrcResult::eOk;
  }

  // Room is made first, so that a failure leaves the caller owning oid and value.
  ECode insert(size_t at, IVrcAsnObjectID* oid, IVrcAsnValue* value) {
    // A null oid is refused, while a null value becomes an ASN Null value in set.
    if (oid == nullptr) return NVrcResult::eBadArgument;
    if (!ensure_room()) return NVrcResult::eOutOfMemory;
    ECode rc = NVrcResult::eOk;
    IVrsVarBind* b = vrs_create_var_bind(&rc);
    if (b == nullptr) return rc;
    if ((rc = b->set(oid, value)) != NVrcResult::eOk) {
      b->release();
      return rc;
    }
    // Room was reserved above, so this insert cannot fail once the binding owns oid and value.
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), b);
    return NVrcResult::eOk;
  }

  std::vector<IVrsVarBind*, vrc::CachedAllocator<IVrsVarBind*>> items_;
};

}  // namespace

IVrsVarBind* vrs_create_var_bind(ECode* err) {
  return vrc::create_reporting<CVrsVarBind>(err);
}

IVrsVarBindList* vrs_create_var_bind_list(ECode* err) {
  return vrc::create_reporting<CVrsVarBindList>(err);
}

// The room one binding takes inside a shared block.
size_t vrs_var_bind_room() { return vrc::SharedBlock::room_for(sizeof(CVrsVarBind)); }

// Builds the binding in the block's storage, with an identifier also made in that block. The
// binding records the block as its home, so its destroying delete returns the storage there.
IVrsVarBind* vrs_make_var_bind_in(vrc::SharedBlock* block) {
  static_assert(alignof(CVrsVarBind) <= vrc::SharedBlock::kAlign);
  void* room = block->take(sizeof(CVrsVarBind));
  if (room == nullptr) return nullptr;
  return ::new (room) CVrsVarBind(block, vrc_create_asn_object_id_in(block));
}

// Only this file's list class is reserved, and a failed reservation is ignored; any other list is
// left untouched.
void vrs_reserve_var_binds(IVrsVarBindList* list, size_t n) {
  if (list != nullptr && typeid(*list) == typeid(CVrsVarBindList)) static_cast<CVrsVarBindList*>(list)->reserve(n);
}
