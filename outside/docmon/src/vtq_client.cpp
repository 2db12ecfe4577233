// The document-monitor client stand-in. It keeps nothing but a log: every
// call it receives is appended as one line to the file named by
// PXL_DOCMON_LOG (else <state folder>/docmon.log), with the records it was
// handed in hexadecimal, so that tests read back what the driver told it.
//
// It is deterministic: sessions are numbered from 1 in each load of the
// library, the client id is PXL_DOCMON_CLIENT_ID (else "WDL01") and the job
// id of session n is "J" and n in four digits. PXL_DOCMON_FAIL names calls
// that answer failure: a comma list of init, uninit, clientid, jobid, data,
// exec.
//
// Built three ways: whole; without the optional entry points
// (VTQ_WITHOUT_OPTIONAL); and without the required VtqSetJobId
// (VTQ_WITHOUT_SETJOBID).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "docmon/vtq_api.h"
#include "kernel/state_dir.h"

#define VTQ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr char kDefaultClientId[] = "WDL01";

std::mutex g_lock;
unsigned g_sessions = 0;

std::string LogPath() {
  const char* path = std::getenv("PXL_DOCMON_LOG");
  return path && *path ? path : pxl::StateDir() + "/docmon.log";
}

bool Fails(const char* call) {
  const char* list = std::getenv("PXL_DOCMON_FAIL");
  if (list == nullptr) return false;
  std::string names = std::string(",") + list + ",";
  return names.find(std::string(",") + call + ",") != std::string::npos;
}

void Log(const std::string& line) {
  std::lock_guard guard(g_lock);
  int fd = ::open(LogPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string text = line + "\n";
  ssize_t written = ::write(fd, text.data(), text.size());
  (void)written;
  ::close(fd);
}

std::string Session(HANDLE session) { return " session=" + std::to_string(reinterpret_cast<uintptr_t>(session)); }

std::string Hex(const void* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    BYTE b = static_cast<const BYTE*>(bytes)[i];
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Logs a call and answers TRUE unless the call is told to fail.
BOOL Answer(const char* call, const std::string& details, const char* failName = nullptr) {
  bool fail = failName != nullptr && Fails(failName);
  Log(std::string(call) + details + (fail ? " -> 0" : " -> 1"));
  return fail ? FALSE : TRUE;
}

BOOL WriteId(const char* call, HANDLE session, LPSTR buffer, const std::string& id, const char* failName) {
  if (session == nullptr || buffer == nullptr) return Answer(call, Session(session) + " bad", call);
  if (Fails(failName)) return Answer(call, Session(session), failName);
  size_t n = id.size() < VTQ_ID_BUFFER_BYTES - 1 ? id.size() : VTQ_ID_BUFFER_BYTES - 1;
  std::memcpy(buffer, id.data(), n);
  buffer[n] = '\0';
  return Answer(call, Session(session) + " id=" + std::string(buffer, n));
}

std::string Text(LPCSTR text) { return text ? text : "(null)"; }

}  // namespace

VTQ_EXPORT HANDLE VtqInitializeWendle(DWORD argument) {
  if (Fails("init")) {
    Log("VtqInitializeWendle argument=" + std::to_string(argument) + " -> 0");
    return nullptr;
  }
  unsigned n;
  {
    std::lock_guard guard(g_lock);
    n = ++g_sessions;
  }
  HANDLE session = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(n));
  Log("VtqInitializeWendle argument=" + std::to_string(argument) + " -> " + std::to_string(n));
  return session;
}

VTQ_EXPORT BOOL VtqUnInitializeWendle(HANDLE session) {
  return Answer("VtqUnInitializeWendle", Session(session), "uninit");
}

VTQ_EXPORT BOOL VtqCreateClientId(HANDLE session, LPSTR buffer) {
  const char* configured = std::getenv("PXL_DOCMON_CLIENT_ID");
  return WriteId("VtqCreateClientId", session, buffer, configured ? configured : kDefaultClientId, "clientid");
}

VTQ_EXPORT BOOL VtqCreateJobId(HANDLE session, LPSTR buffer) {
  char id[16];
  std::snprintf(id, sizeof id, "J%04u", unsigned(reinterpret_cast<uintptr_t>(session) % 10000));
  const char* configured = std::getenv("PXL_DOCMON_JOB_ID");
  return WriteId("VtqCreateJobId", session, buffer, configured ? configured : id, "jobid");
}

VTQ_EXPORT BOOL VtqSetGroupStyle(HANDLE session, DWORD style) {
  return Answer("VtqSetGroupStyle", Session(session) + " style=" + std::to_string(style));
}

#ifndef VTQ_WITHOUT_SETJOBID
VTQ_EXPORT BOOL VtqSetJobId(HANDLE session, LPCSTR jobId) {
  return Answer("VtqSetJobId", Session(session) + " id=" + Text(jobId));
}
#endif

VTQ_EXPORT BOOL VtqSetDestinationCount(HANDLE session, DWORD count) {
  return Answer("VtqSetDestinationCount", Session(session) + " count=" + std::to_string(count));
}

VTQ_EXPORT BOOL VtqSetPortName(HANDLE session, LPCSTR port) {
  return Answer("VtqSetPortName", Session(session) + " port=" + Text(port));
}

VTQ_EXPORT BOOL VtqSetFriendlyName(HANDLE session, LPCSTR name) {
  return Answer("VtqSetFriendlyName", Session(session) + " name=" + Text(name));
}

VTQ_EXPORT BOOL VtqSetParamStyle(HANDLE session, DWORD style) {
  return Answer("VtqSetParamStyle", Session(session) + " style=" + std::to_string(style));
}

VTQ_EXPORT BOOL VtqExecWendle(HANDLE session) { return Answer("VtqExecWendle", Session(session), "exec"); }

VTQ_EXPORT BOOL VtqExecWendlePreferences(HANDLE session) {
  return Answer("VtqExecWendlePreferences", Session(session));
}

VTQ_EXPORT BOOL VtqSetJobDestinations(HANDLE session, const VTQDESTINATION* entries, DWORD count) {
  if (entries == nullptr) return Answer("VtqSetJobDestinations", Session(session) + " bad", "");
  return Answer("VtqSetJobDestinations",
                Session(session) + " count=" + std::to_string(count) +
                    " bytes=" + Hex(entries, count * sizeof *entries));
}

// The older record: a 532-byte header whose entries follow it directly.
VTQ_EXPORT BOOL VtqSetVtqData(HANDLE session, const VTQJOBDATA_V1* record) {
  if (record == nullptr || record->dwFirstDestination != sizeof(VTQJOBDATA_V1) || record->cDestinations == 0) {
    Log("VtqSetVtqData" + Session(session) + " bad record -> 0");
    return FALSE;
  }
  size_t size = sizeof *record + record->cDestinations * sizeof(VTQDESTINATION_V1);
  return Answer("VtqSetVtqData", Session(session) + " size=" + std::to_string(size) + " bytes=" + Hex(record, size),
                "data");
}

#ifndef VTQ_WITHOUT_OPTIONAL
VTQ_EXPORT BOOL VtqExecWendleWithStatus(HANDLE session, DWORD* status) {
  if (status) *status = 0;
  return Answer("VtqExecWendleWithStatus", Session(session), "exec");
}

VTQ_EXPORT BOOL VtqExecWendlePreferencesWithStatus(HANDLE session, DWORD* status) {
  if (status) *status = 0;
  return Answer("VtqExecWendlePreferencesWithStatus", Session(session));
}

// The current record: 600 bytes whose entries of 812 follow it directly.
VTQ_EXPORT BOOL VtqSetVtqDataEx(HANDLE session, const VTQJOBDATA* record) {
  if (record == nullptr || record->cbSize != sizeof(VTQJOBDATA) ||
      record->dwFirstDestination != sizeof(VTQJOBDATA) || record->cDestinations == 0) {
    Log("VtqSetVtqDataEx" + Session(session) + " bad record -> 0");
    return FALSE;
  }
  size_t size = sizeof *record + record->cDestinations * sizeof(VTQDESTINATION);
  return Answer("VtqSetVtqDataEx", Session(session) + " size=" + std::to_string(size) + " bytes=" + Hex(record, size),
                "data");
}
#endif
