/*
 * Keeps one process-wide table, guarded by a mutex, that maps HANDLE values to shared kernel
 * objects. RegisterHandle stores an object under a new value. LookupHandle hands out another
 * shared reference to the stored object. CloseHandle removes the entry, and any reference taken
 * earlier keeps the object alive after that.
 */
#include "kernel/handles.h"

#include <mutex>
#include <unordered_map>

#include "kernel/last_error.h"
#include "win/errors.h"

namespace pxl {
namespace {
struct HandleTable {
  std::mutex lock;
  std::unordered_map<UINT_PTR, std::shared_ptr<KernelObject>> objects;
  // The counter is raised before each use, so the first handle given out is 0x1004 and the next is
  // 0x1008.
  UINT_PTR next = 0x1000;
};
HandleTable& Table() {
  static HandleTable table;
  return table;
}
}  // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  // Handles are multiples of 4, as on Windows, and never reused soon.
  t.next += 4;
  t.objects.emplace(t.next, std::move(object));
  return reinterpret_cast<HANDLE>(t.next);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.objects.find(reinterpret_cast<UINT_PTR>(handle));
  // An unknown or closed handle gives null. A found one returns a copy of the shared pointer,
  // which keeps the object alive once the lock is released.
  return it == t.objects.end() ? nullptr : it->second;
}

std::size_t LiveHandleCount() {
  HandleTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.objects.size();
}
}  // namespace pxl

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<pxl::KernelObject> object;
  {
    pxl::HandleTable& t = pxl::Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<UINT_PTR>(handle));
    if (it == t.objects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // The reference is moved out before the erase, so erase destroys only an empty pointer while
    // the lock is held.
    object = std::move(it->second);
    t.objects.erase(it);
  }
  // The object ends here, outside the table's lock.
  return TRUE;
}
