// The document-monitor client: an outside library that follows the jobs the
// driver sends. It is found through the machine's registry, loaded at run
// time and bound by name into one process-wide table; each connection to it
// holds one load of the library, and the table is cleared when the last
// connection ends. When the client is missing the driver works without it.
//
// Jobs of several printers render on different threads of one process, so
// the table, the module and the load count are kept under one lock. A caller
// that holds a connection may call through the table without further care:
// its load keeps the library mapped and the table bound.
#pragma once

#include <string>

#include "docmon/vtq_api.h"
#include "win/base.h"

// HKEY_LOCAL_MACHINE key of the client: its default value names an installed
// file of the client (which must exist), "VtqApi" the library to load.
inline constexpr char WENDLE_KEY[] = "SOFTWARE\\Ardel\\Linmarsh\\Client\\Wendle";
inline constexpr char WENDLE_LIBRARY_VALUE[] = "VtqApi";
inline constexpr DWORD WENDLE_INSTALLED_FILE_BYTES = 260;
inline constexpr DWORD WENDLE_LIBRARY_NAME_BYTES = 128;

// Operating-system kinds for the client.
inline constexpr int WENDLE_OS_UNKNOWN = 0;
inline constexpr int WENDLE_OS_9X = 2;
inline constexpr int WENDLE_OS_NT = 3;

// Starts a connection: loads and binds the client (or takes one more load of
// the bound one) and answers VtqInitializeWendle(argument), or null when the
// client is absent, does not bind or refuses. A refused connection leaves no
// load behind.
HANDLE VtqLoadWendle(DWORD argument);
// Ends a connection VtqLoadWendle started: VtqUnInitializeWendle's answer,
// and one load of the library given back. A null session holds no load:
// FALSE, nothing changes.
BOOL VtqUnloadWendle(HANDLE session);
// Non-zero when the client is installed, loads, binds and ends a connection.
BOOL ProbeDocumentMonitor();
// WENDLE_OS_9X when the kind is 9X or NT and the registry names the client,
// else 0.
int CheckWendleInstalled(int osKind);
// True when the key opens for reading, its default value names an existing
// file and "VtqApi" can be read. `library` gets the library's path: an
// absolute name as it stands, a relative one resolved against the folder of
// the installed file; a name that cannot be made absolute fails.
bool ReadWendleRegistry(std::string* library = nullptr);
int CheckWendleOsKind();

// Calls through the table for a caller that holds a connection; each answers
// FALSE when its entry point is not bound.
BOOL WendleCreateClientId(HANDLE session, LPSTR buffer);
BOOL WendleCreateJobId(HANDLE session, LPSTR buffer);
BOOL WendleSetVtqDataEx(HANDLE session, const VTQJOBDATA* record);
BOOL WendleSetVtqData(HANDLE session, const VTQJOBDATA_V1* record);
BOOL WendleExec(HANDLE session);
// Whether the bound client has VtqSetVtqDataEx.
bool WendleHasVtqDataEx();

// The loader's process-wide state, for checks.
struct WENDLESTATE {
  HMODULE module;
  LONG loads;
  int boundEntries;  // entry points of the table that are bound
  bool hasVtqDataEx;
};
WENDLESTATE GetWendleState();
