// Named mutexes shared by every process of the machine (CreateMutexW,
// OpenMutexW, WaitForSingleObject, ReleaseMutex, CloseHandle). A mutex is
// owned by one thread at a time and may be taken again by its owner (each
// wait counted, each release undoing one). When the owning process ends
// without releasing it, the next waiter gets it with WAIT_ABANDONED: the
// data it guards may be half written.
//
// Stand-in: one lock file per name in <state>/mutex, locked with flock (the
// kernel drops the lock when its owner dies) and holding one byte that the
// owner sets on taking and clears on releasing; a set byte found by the next
// owner is an abandoned mutex.
#pragma once

#include "win/base.h"

struct SECURITY_ATTRIBUTES;

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD ERROR_NOT_OWNER = 288;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;

// A handle to the mutex of that name, created when missing (then
// GetLastError is 0, else ERROR_ALREADY_EXISTS); with initial_owner the
// calling thread waits for it and owns it. A name is required: unnamed
// mutexes are not supported by the stand-in. Names may hold any character;
// "Global\" and "Local\" prefixes name the same mutex as without them.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* attributes, BOOL initial_owner, LPCWSTR name);
// Only an existing mutex (one created and not yet forgotten by the state
// folder); null with ERROR_FILE_NOT_FOUND otherwise.
HANDLE OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name);
// WAIT_OBJECT_0, WAIT_ABANDONED (owned now; the last owner died holding
// it), WAIT_TIMEOUT, or WAIT_FAILED for a handle that is no mutex. A
// process's handle (kernel/process.h) is waited for until the process ends.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE handle);

namespace pxl {
// Waits of this process that ended in WAIT_TIMEOUT, so that a test can
// count how often a caller waited for a mutex it could not have.
unsigned long MutexWaitTimeouts();
}  // namespace pxl
