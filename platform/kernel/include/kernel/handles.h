// Kernel object handles of the stand-in: every object that CloseHandle ends
// (files, file mappings, ...) derives from KernelObject and is entered in one
// process-wide table, so a stale or foreign handle is refused rather than
// followed.
#pragma once

#include <memory>

#include "win/base.h"

namespace pxl {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// An object WaitForSingleObject waits for by itself (a process); mutexes
// are waited for by their own rules.
class WaitableObject : public KernelObject {
 public:
  // WAIT_OBJECT_0 once signalled, WAIT_TIMEOUT after the milliseconds.
  virtual DWORD Wait(DWORD milliseconds) = 0;
};

// Enters the object in the table and returns its handle (never null, never
// INVALID_HANDLE_VALUE).
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);

// The object behind a live handle, or null when the handle is unknown.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Number of live handles (for leak checks in tests).
std::size_t LiveHandleCount();

}  // namespace pxl

// Removes the handle from the table; the object ends when its last user lets
// go of it. FALSE with ERROR_INVALID_HANDLE for an unknown handle.
BOOL CloseHandle(HANDLE handle);
