// Finding, loading and binding the document-monitor client. See
// model/docmon_loader.h for the rules a caller relies on.
#include "model/docmon_loader.h"

#include <cstring>
#include <mutex>

#include "kernel/file.h"
#include "kernel/module.h"
#include "kernel/os_version.h"
#include "win/winreg.h"

namespace {

// The entry points in the order they are bound; the first 14 are required.
struct WENDLETABLE {
  PFN_VtqSetGroupStyle setGroupStyle;
  PFN_VtqCreateJobId createJobId;
  PFN_VtqSetJobId setJobId;
  PFN_VtqUnInitializeWendle uninitialize;
  PFN_VtqInitializeWendle initialize;
  PFN_VtqSetDestinationCount setDestinationCount;
  PFN_VtqSetPortName setPortName;
  PFN_VtqSetFriendlyName setFriendlyName;
  PFN_VtqSetParamStyle setParamStyle;
  PFN_VtqCreateClientId createClientId;
  PFN_VtqExecWendle exec;
  PFN_VtqExecWendlePreferences execPreferences;
  PFN_VtqSetJobDestinations setJobDestinations;
  PFN_VtqSetVtqData setVtqData;
  PFN_VtqExecWendleWithStatus execWithStatus;
  PFN_VtqExecWendlePreferencesWithStatus execPreferencesWithStatus;
  PFN_VtqSetVtqDataEx setVtqDataEx;
};

constexpr int kEntries = VTQ_ENTRY_COUNT;
constexpr int kRequiredEntries = VTQ_REQUIRED_ENTRY_COUNT;
static_assert(sizeof(WENDLETABLE) == kEntries * sizeof(FARPROC));

struct Loader {
  std::mutex lock;
  WENDLETABLE table{};
  HMODULE module = nullptr;
  LONG loads = 0;
  bool hasVtqDataEx = false;
};

Loader& State() {
  static Loader loader;
  return loader;
}

FARPROC* Slots(WENDLETABLE& table) { return reinterpret_cast<FARPROC*>(&table); }

void ClearTable(Loader& l) {
  l.table = WENDLETABLE{};
  l.module = nullptr;
  l.hasVtqDataEx = false;
}

// Binds the table from a freshly loaded module (lock held); false, with the
// table cleared, at the first required entry point that is missing.
bool BindTable(Loader& l, HMODULE module) {
  FARPROC* slots = Slots(l.table);
  for (int i = 0; i < kEntries; ++i) {
    slots[i] = GetProcAddress(module, VTQ_ENTRY_NAMES[i]);
    if (slots[i] == nullptr && i < kRequiredEntries) {
      ClearTable(l);
      return false;
    }
  }
  l.hasVtqDataEx = l.table.setVtqDataEx != nullptr;
  l.module = module;
  return true;
}

// Gives back one load of the library; the last clears the table.
void ReleaseLoad(Loader& l) {
  std::lock_guard guard(l.lock);
  if (l.loads == 0) return;
  HMODULE module = l.module;
  if (--l.loads == 0) ClearTable(l);
  FreeLibrary(module);
}

// An entry point read under the lock, for a caller holding a connection.
template <class F>
F Entry(F WENDLETABLE::*slot) {
  Loader& l = State();
  std::lock_guard guard(l.lock);
  return l.loads > 0 ? l.table.*slot : nullptr;
}

// A registry text value of at most `bytes` bytes, terminated here since the
// registry does not promise a NUL.
bool ReadText(HKEY key, const char* name, DWORD bytes, std::string* out) {
  std::string buffer(bytes + 1, '\0');
  DWORD size = bytes;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return false;
  }
  buffer.resize(strnlen(buffer.data(), size));
  *out = buffer;
  return !out->empty();
}

std::string HostSeparators(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

}  // namespace

int CheckWendleOsKind() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return WENDLE_OS_UNKNOWN;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) return WENDLE_OS_NT;
  if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return WENDLE_OS_9X;
  return WENDLE_OS_UNKNOWN;
}

bool ReadWendleRegistry(std::string* library) {
  // Only reads are needed: a key opened with write rights would be refused
  // to every user who may not change the machine's settings.
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, WENDLE_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  std::string installed, name;
  bool ok = ReadText(key, nullptr, WENDLE_INSTALLED_FILE_BYTES, &installed) &&
            ReadText(key, WENDLE_LIBRARY_VALUE, WENDLE_LIBRARY_NAME_BYTES, &name);
  RegCloseKey(key);
  if (!ok) return false;
  DWORD attributes = GetFileAttributesA(installed.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  // The library is loaded into the rendering process: a bare or relative
  // name would be searched for, and a library planted on the search path
  // would run there. Only a path that names one place is loaded.
  installed = HostSeparators(installed);
  name = HostSeparators(name);
  std::string path;
  if (name.front() == '/') {
    path = name;
  } else if (installed.front() == '/') {
    path = installed.substr(0, installed.find_last_of('/') + 1) + name;
  } else {
    return false;
  }
  if (library) *library = path;
  return true;
}

int CheckWendleInstalled(int osKind) {
  if (osKind != WENDLE_OS_9X && osKind != WENDLE_OS_NT) return 0;
  return ReadWendleRegistry() ? WENDLE_OS_9X : 0;
}

HANDLE VtqLoadWendle(DWORD argument) {
  // CheckWendleInstalled's test, keeping the library's path.
  std::string library;
  int kind = CheckWendleOsKind();
  if ((kind != WENDLE_OS_9X && kind != WENDLE_OS_NT) || !ReadWendleRegistry(&library)) return nullptr;
  Loader& l = State();
  PFN_VtqInitializeWendle initialize = nullptr;
  {
    std::lock_guard guard(l.lock);
    HMODULE module = LoadLibraryA(library.c_str());
    if (module == nullptr) return nullptr;
    if (l.loads == 0) {
      if (!BindTable(l, module)) {
        FreeLibrary(module);
        return nullptr;
      }
    } else if (module != l.module) {
      // Another client than the one in use: the bound table stays as it is.
      FreeLibrary(module);
      return nullptr;
    }
    ++l.loads;
    initialize = l.table.initialize;
  }
  HANDLE session = initialize(argument);
  if (session == nullptr) ReleaseLoad(l);
  return session;
}

BOOL VtqUnloadWendle(HANDLE session) {
  if (session == nullptr) return FALSE;
  PFN_VtqUnInitializeWendle uninitialize = Entry(&WENDLETABLE::uninitialize);
  if (uninitialize == nullptr) return FALSE;
  BOOL result = uninitialize(session);
  ReleaseLoad(State());
  return result;
}

BOOL ProbeDocumentMonitor() {
  HANDLE session = VtqLoadWendle(0);
  return session != nullptr ? VtqUnloadWendle(session) : FALSE;
}

BOOL WendleCreateClientId(HANDLE session, LPSTR buffer) {
  auto fn = Entry(&WENDLETABLE::createClientId);
  return fn ? fn(session, buffer) : FALSE;
}

BOOL WendleCreateJobId(HANDLE session, LPSTR buffer) {
  auto fn = Entry(&WENDLETABLE::createJobId);
  return fn ? fn(session, buffer) : FALSE;
}

BOOL WendleSetVtqDataEx(HANDLE session, const VTQJOBDATA* record) {
  auto fn = Entry(&WENDLETABLE::setVtqDataEx);
  return fn ? fn(session, record) : FALSE;
}

BOOL WendleSetVtqData(HANDLE session, const VTQJOBDATA_V1* record) {
  auto fn = Entry(&WENDLETABLE::setVtqData);
  return fn ? fn(session, record) : FALSE;
}

BOOL WendleExec(HANDLE session) {
  auto fn = Entry(&WENDLETABLE::exec);
  return fn ? fn(session) : FALSE;
}

bool WendleHasVtqDataEx() {
  Loader& l = State();
  std::lock_guard guard(l.lock);
  return l.loads > 0 && l.hasVtqDataEx;
}

WENDLESTATE GetWendleState() {
  Loader& l = State();
  std::lock_guard guard(l.lock);
  WENDLESTATE state{l.module, l.loads, 0, l.hasVtqDataEx};
  for (int i = 0; i < kEntries; ++i) state.boundEntries += Slots(l.table)[i] != nullptr;
  return state;
}
