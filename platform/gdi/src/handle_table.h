// Sets of live objects behind opaque handles, accepted only while the
// object is in the table, so a stale or foreign handle is refused instead
// of dereferenced. The engine's objects (which a driver reads through their
// records) are handed out by address; the handles an application holds
// (DCs and GDI objects) are numbers never given out twice in a process.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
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

// Application handles: one counter for every kind, so no two live
// objects of any kinds share a handle and a closed handle never comes back.
inline std::uintptr_t NextApplicationHandle() {
  static std::atomic<std::uintptr_t> next{0x40000000};
  return next.fetch_add(4) + 4;
}

template <typename Object>
class SerialHandleTable {
 public:
  template <typename Handle>
  Handle Add(std::unique_ptr<Object> object) {
    std::lock_guard guard(lock_);
    const std::uintptr_t handle = NextApplicationHandle();
    objects_.emplace(handle, std::move(object));
    return reinterpret_cast<Handle>(handle);
  }
  template <typename Handle>
  Object* Find(Handle handle) {
    std::lock_guard guard(lock_);
    auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == objects_.end() ? nullptr : it->second.get();
  }
  template <typename Handle>
  std::unique_ptr<Object> Remove(Handle handle) {
    std::lock_guard guard(lock_);
    auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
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
  std::unordered_map<std::uintptr_t, std::unique_ptr<Object>> objects_;
};

// Leaked on purpose: engine objects may be released from static destructors
// of a driver library after this library's statics are gone.
template <typename Object>
HandleTable<Object>& TableOf() {
  static auto* table = new HandleTable<Object>;
  return *table;
}

template <typename Object>
SerialHandleTable<Object>& ApplicationTableOf() {
  static auto* table = new SerialHandleTable<Object>;
  return *table;
}

}  // namespace gdi::detail
