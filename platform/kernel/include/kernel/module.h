// Libraries loaded at run time: LoadLibraryW, GetProcAddress (by name, or by
// ordinal through the library's ordinal table) and FreeLibrary over dlopen.
// A library that exports DllMain (or, as driver libraries do, DllInitialize)
// has it called with DLL_PROCESS_ATTACH at its first load and
// DLL_PROCESS_DETACH at its last free, as on Windows.
#pragma once

#include <cstddef>
#include <string>

#include "win/base.h"
#include "win/errors.h"

// Declared returning void so that casts to the real signatures are the
// compiler's accepted generic function-pointer casts.
using FARPROC = void (*)();

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;

// The signature of an exported DllMain.
using PFN_DllMain = BOOL (*)(HINSTANCE hinst, DWORD reason, LPVOID reserved);

// Names an export by its ordinal for GetProcAddress.
inline LPCSTR MAKEINTRESOURCEA(WORD ordinal) {
  return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(ordinal));
}
inline bool IS_INTRESOURCE(const void* p) {
  return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0;
}

// The path is a file path (UTF-16). Failure: NULL with ERROR_MOD_NOT_FOUND,
// or the DllMain's refusal (ERROR_DLL_INIT_FAILED).
HMODULE LoadLibraryW(LPCWSTR lpLibFileName);
// The same for a path in the ANSI code page.
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
BOOL FreeLibrary(HMODULE hLibModule);
// lpProcName is a name or an ordinal (MAKEINTRESOURCEA). Failure: NULL with
// ERROR_PROC_NOT_FOUND (ERROR_INVALID_HANDLE for an unknown module).
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// The path the module was loaded from, cut to nSize - 1 characters.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

namespace pxl {
// A UTF-16 file path as the UTF-8 path the system calls take.
std::string PathToUtf8(const char16_t* path);
}  // namespace pxl

namespace pxl::module {
// Distinct libraries loaded through LoadLibraryW and not yet freed.
std::size_t LiveModules();
// The next LoadLibraryW fails once with ERROR_MOD_NOT_FOUND.
void FailNextLoad();
}  // namespace pxl::module
