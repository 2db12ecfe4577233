// Programs started as processes of their own, as WinExec and CreateProcess
// start them: from an argument vector (never through a shell), with the
// caller's environment and standard streams and none of its other
// descriptors. A process's handle is a kernel object: WaitForSingleObject
// waits for its end, GetExitCodeProcess tells how it ended, and
// RegisterWaitForSingleObject calls back once it has ended, so that a
// caller waiting in a message loop can be told. The stand-in reaps every
// process it started: one whose handle was closed runs on and leaves
// nothing behind when it ends.
#pragma once

#include <string>
#include <vector>

#include "kernel/handles.h"
#include "kernel/named_mutex.h"
#include "win/base.h"

using BOOLEAN = BYTE;

// GetExitCodeProcess of a process that still runs.
inline constexpr DWORD STILL_ACTIVE = 259;
// GetExitCodeProcess of a process ended by signal N (killed, or crashed):
// this value plus N, which no exit status can be.
inline constexpr DWORD EXIT_CODE_SIGNAL_BASE = 0xC0000000;
inline constexpr ULONG WT_EXECUTEONLYONCE = 0x00000008;

using WAITORTIMERCALLBACK = void (*)(PVOID context, BOOLEAN timedOut);

namespace pxl {
// Starts the program (a path) with these arguments after its name. The new
// process's handle (CloseHandle lets it go; the program runs on), or null
// with the last error: ERROR_FILE_NOT_FOUND when there is no such program,
// ERROR_ACCESS_DENIED when it cannot be run, ERROR_NOT_ENOUGH_MEMORY when no
// process can be made.
HANDLE StartProcess(const std::string& program, const std::vector<std::string>& arguments);
}  // namespace pxl

// STILL_ACTIVE while the process runs, then its exit status, or
// EXIT_CODE_SIGNAL_BASE plus the signal that ended it.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
DWORD GetProcessId(HANDLE process);
// Calls callback(context, FALSE) once, on a thread of the stand-in, when the
// process has ended (at once when it has already). Only process handles,
// INFINITE and WT_EXECUTEONLYONCE are supported; *wait is the registration,
// which UnregisterWaitEx ends.
BOOL RegisterWaitForSingleObject(PHANDLE wait, HANDLE object, WAITORTIMERCALLBACK callback, PVOID context,
                                 ULONG milliseconds, ULONG flags);
// Ends the registration: its callback does not run after this returns (a
// callback already running is waited for, as with INVALID_HANDLE_VALUE for
// completionEvent, the only kind of completion supported; null is taken the
// same way).
BOOL UnregisterWaitEx(HANDLE wait, HANDLE completionEvent);
