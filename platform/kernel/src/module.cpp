/*
 * Emulates Windows module loading over dlopen. LoadLibrary keeps a reference count per dlopen
 * handle and, on the first load, calls DllMain or DllInitialize with DLL_PROCESS_ATTACH.
 * FreeLibrary calls it with DLL_PROCESS_DETACH when the count reaches zero. The HMODULE is the
 * dlopen handle itself. A mutex-guarded map from that handle to its count and path lets
 * GetProcAddress and GetModuleFileNameW refuse unknown modules. A test hook makes the next load
 * fail.
 */
#include "kernel/module.h"

#include <dlfcn.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "kernel/code_page.h"
#include "kernel/last_error.h"
#include "kernel/utf.h"
#include "win/errors.h"

#if __has_include("kernel/ordinals.h")
#include "kernel/ordinals.h"
// Ordinal lookups in GetProcAddress are compiled in only when this header exists; otherwise an
// ordinal finds nothing.
#define PXL_HAVE_ORDINAL_TABLE 1
#endif

namespace {

struct Loaded {
  std::size_t references = 0;
  std::u16string path;
};

struct Modules {
  std::mutex lock;
  std::map<void*, Loaded> loaded;  // dlopen handle -> state
};
Modules& State() {
  static Modules* modules = new Modules;
  return *modules;
}

std::atomic<bool> g_fail_load{false};

}  // namespace

std::string pxl::PathToUtf8(const char16_t* text) { return Utf16ToUtf8(text, LoneSurrogate::kKeep); }

namespace {

// The library's entry point: DllMain, or the DllInitialize of a driver
// library that exports its entry point under that name.
PFN_DllMain EntryOf(void* dl) {
  // DllInitialize is used only when DllMain is absent.
  void* entry = dlsym(dl, "DllMain");
  if (entry == nullptr) entry = dlsym(dl, "DllInitialize");
  return reinterpret_cast<PFN_DllMain>(entry);
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) {
  // Thanks to short-circuiting, the load fault is used up only by a call with a non-empty name.
  if (lpLibFileName == nullptr || *lpLibFileName == 0 || g_fail_load.exchange(false)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // RTLD_NOW resolves every symbol here, so a missing symbol fails the load. RTLD_LOCAL keeps the
  // library's symbols out of global lookup.
  void* dl = dlopen(pxl::PathToUtf8(lpLibFileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (dl == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto* module = static_cast<HMODULE>(dl);
  std::unique_lock guard(State().lock);
  Loaded& entry = State().loaded[dl];
  // dlopen returns the same handle for a library that is already open, so a repeat load only
  // raises the count and keeps the first path. Each extra dlopen reference is dropped by the
  // matching FreeLibrary's dlclose.
  if (entry.references++ > 0) return module;
  entry.path = lpLibFileName;
  guard.unlock();
  // First load: the library's own start-up, outside the registry lock so it
  // may load libraries of its own.
  if (PFN_DllMain entry_point = EntryOf(dl);
      entry_point && !entry_point(module, DLL_PROCESS_ATTACH, nullptr)) {
    // When the entry point returns FALSE, the library is unloaded and never receives a detach
    // call.
    guard.lock();
    State().loaded.erase(dl);
    guard.unlock();
    dlclose(dl);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return module;
}

HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
  std::optional<std::u16string> wide = pxl::AnsiToWide(lpLibFileName);
  if (!wide) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return LoadLibraryW(wide->c_str());
}

BOOL FreeLibrary(HMODULE hLibModule) {
  void* dl = hLibModule;
  std::unique_lock guard(State().lock);
  auto it = State().loaded.find(dl);
  if (it == State().loaded.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The count drops under the lock, and detach runs after the lock is released. dlclose runs on
  // every successful call to balance its dlopen.
  const bool last = --it->second.references == 0;
  if (last) State().loaded.erase(it);
  guard.unlock();
  if (last) {
    if (PFN_DllMain entry_point = EntryOf(dl)) entry_point(hLibModule, DLL_PROCESS_DETACH, nullptr);
  }
  dlclose(dl);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  void* dl = hModule;
  {
    std::lock_guard guard(State().lock);
    if (State().loaded.count(dl) == 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
  }
  void* symbol = nullptr;
  // A null name fails with ERROR_PROC_NOT_FOUND.
  if (lpProcName == nullptr) {
    symbol = nullptr;
  } else if (IS_INTRESOURCE(lpProcName)) {
#ifdef PXL_HAVE_ORDINAL_TABLE
    // The ordinal is the small integer carried in the pointer value.
    symbol = reinterpret_cast<void*>(
        PxlProcByOrdinal(dl, static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(lpProcName))));
#endif
  } else {
    symbol = dlsym(dl, lpProcName);
  }
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  std::u16string path;
  {
    std::lock_guard guard(State().lock);
    auto it = State().loaded.find(static_cast<void*>(hModule));
    if (it == State().loaded.end()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = it->second.path;
  }
  // A null or empty buffer fails even for a known module.
  if (lpFilename == nullptr || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  DWORD n = static_cast<DWORD>(path.size());
  // For example, a 20-character path with nSize 10 copies 9 characters, puts the NUL at index 9,
  // returns 9 and sets ERROR_INSUFFICIENT_BUFFER. A path that fits leaves the last error
  // unchanged.
  if (n >= nSize) {
    n = nSize - 1;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  }
  path.copy(lpFilename, n);
  lpFilename[n] = 0;
  return n;
}

namespace pxl::module {
std::size_t LiveModules() {
  std::lock_guard guard(State().lock);
  return State().loaded.size();
}
void FailNextLoad() { g_fail_load = true; }
}  // namespace pxl::module
