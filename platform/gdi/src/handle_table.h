// A set of live engine objects behind opaque handles: a handle is the
// object's address, accepted only while the object is in the table, so a
// stale or foreign handle is refused instead of dereferenced.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace gdi::detail {

template <typename Object>
class HandleTable {
 public:
  template <typename Handle>
  Handle Add(std::unique_ptr<Object> object) {
    std::lock_guard guard(lock_);
    Object* raw = object.get();
    objects_.emplace(raw, std::move(object));
    return reinterpret_cast<Handle>(raw);
  }
  // The object, or null; the caller's use must not race its removal.
  template <typename Handle>
  Object* Find(Handle handle) {
    std::lock_guard guard(lock_);
    auto it = objects_.find(reinterpret_cast<Object*>(handle));
    return it == objects_.end() ? nullptr : it->second.get();
  }
  // Takes the object out of the table; null for an unknown handle.
  template <typename Handle>
  std::unique_ptr<Object> Remove(Handle handle) {
    std::lock_guard guard(lock_);
    auto it = objects_.find(reinterpret_cast<Object*>(handle));
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<Object> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }
  std::size_t size() {
    std::lock_guard guard(lock_);
    return objects_.size();
  }

 private:
  std::mutex lock_;
  std::unordered_map<Object*, std::unique_ptr<Object>> objects_;
};

// Leaked on purpose: engine objects may be released from static destructors
// of a driver library after this library's statics are gone.
template <typename Object>
HandleTable<Object>& TableOf() {
  static auto* table = new HandleTable<Object>;
  return *table;
}

}  // namespace gdi::detail
