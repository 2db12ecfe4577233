// The job's session with the document-monitor client: registered at the
// first page with the job record the client keeps, run at the end of the
// document, or only released when the job was aborted or failed. A client
// that is missing or refuses leaves the job without a JOBCLIENTID and
// printing goes on.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "driver/renderer_hooks.h"
#include "job/job_identity.h"
#include "kernel/clock.h"
#include "layout/imposition_hooks.h"
#include "model/docmon_loader.h"
#include "model/item_ids.h"

namespace {

// Values the client keeps with the job; their meaning is the client's.
constexpr uint32_t kJobStyle = 3;
constexpr uint32_t kJobParam = 11;
constexpr uint32_t kDestinationKind = 0;

// Copies a text into a zero-filled field, always leaving its NUL.
template <size_t N>
void Field(char (&field)[N], const char* text) {
  const size_t length = strnlen(text, N - 1);
  std::memcpy(field, text, length);
  std::memset(field + length, 0, N - length);
}

uint32_t SecondsSince1970() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  std::tm tm{};
  tm.tm_year = now.wYear - 1900;
  tm.tm_mon = now.wMonth - 1;
  tm.tm_mday = now.wDay;
  tm.tm_hour = now.wHour;
  tm.tm_min = now.wMinute;
  tm.tm_sec = now.wSecond;
  return uint32_t(timegm(&tm));
}

// An id of the client, from a zeroed buffer larger than any id, so that an
// id the client makes too long can neither run past the buffer nor be taken.
bool ClientText(BOOL (*call)(HANDLE, LPSTR), HANDLE session, std::string* text) {
  std::vector<char> buffer(VTQ_ID_BUFFER_BYTES, '\0');
  if (!call(session, buffer.data())) return false;
  size_t length = strnlen(buffer.data(), WENDLE_ID_LIMIT);
  if (length >= WENDLE_ID_LIMIT) return false;
  text->assign(buffer.data(), length);
  return true;
}

bool HandOverJobRecord(HANDLE session, const std::string& jobId, const char* port, const char* document,
                       const char* tray, const char* printer, const char* user) {
  VTQJOBRECORD record{};
  record.job.cbSize = sizeof record.job;
  record.job.cDestinations = 1;
  record.job.dwStyle = kJobStyle;
  record.job.dwParam = kJobParam;
  Field(record.job.szPortName, port);
  Field(record.job.szPrinterName, printer);
  Field(record.job.szUserName, user);
  record.job.dwFirstDestination = offsetof(VTQJOBRECORD, destination);
  VTQDESTINATION& entry = record.destination;
  entry.cbSize = sizeof entry;
  entry.dwKind = kDestinationKind;
  entry.dwSubmitted = SecondsSince1970();
  Field(entry.szPortName, port);
  Field(entry.szJobId, jobId.c_str());
  Field(entry.szDocName, document);
  Field(entry.szTrayName, tray);
  if (WendleHasVtqDataEx()) return WendleSetVtqDataEx(session, &record.job);
  std::vector<BYTE> older(sizeof(VTQJOBDATA_V1) + record.job.cDestinations * sizeof(VTQDESTINATION_V1), 0);
  ConvertVtqJobData(&record.job, reinterpret_cast<VTQJOBDATA_V1*>(older.data()));
  return WendleSetVtqData(session, reinterpret_cast<const VTQJOBDATA_V1*>(older.data()));
}

// The text of the saved client id (ANSI item), or empty.
std::string SavedClientId(PDEV* pdev) {
  WORD type = 0;
  LONG size = 0;
  ITEMVALUE value{};
  if (GetItemValue(kItemSavedClientId, &pdev->dmJob, nullptr, &type, &size, &value) != ITEM_OK ||
      value.pszA == nullptr) {
    return {};
  }
  return std::string(value.pszA, strnlen(value.pszA, size_t(size)));
}

void ClearSavedClientId(PDEV* pdev) {
  ITEMVALUE empty{};
  empty.pszA = "";
  SetItemValue(kItemSavedClientId, &pdev->dmJob, nullptr, ITEMTYPE_WTEXT, 1, &empty);
}

}  // namespace

void ConvertVtqJobData(const VTQJOBDATA* job, VTQJOBDATA_V1* older) {
  older->cDestinations = job->cDestinations;
  older->dwStyle = job->dwStyle == 3 ? 2 : 0;
  older->dwParam = job->dwParam;
  Field(older->szPortName, job->szPortName);
  Field(older->szPrinterName, job->szPrinterName);
  older->dwFirstDestination = sizeof *older;
  const auto* from = reinterpret_cast<const VTQDESTINATION*>(reinterpret_cast<const BYTE*>(job) +
                                                             job->dwFirstDestination);
  auto* to = reinterpret_cast<VTQDESTINATION_V1*>(older + 1);
  for (uint32_t i = 0; i < job->cDestinations; ++i, ++from, ++to) {
    to->cbSize = sizeof *to;
    to->dwKind = from->dwKind == 6 ? 1 : 0;
    to->dwSubmitted = from->dwSubmitted;
    Field(to->szPortName, from->szPortName);
    Field(to->szJobId, from->szJobId);
    Field(to->szDocName, from->szDocName);
    std::memcpy(to->szReserved1, from->szReserved1, sizeof to->szReserved1);
    std::memcpy(to->szReserved2, from->szReserved2, sizeof to->szReserved2);
  }
}

int CreateWendleJob(HANDLE* session, char* jobClientId, const char* port, const char* document, const char* tray,
                    const char* printer, const char* user) {
  if (session) *session = nullptr;
  if (jobClientId) jobClientId[0] = '\0';
  if (!session || !jobClientId || !port || !document || !tray || !printer || !user) return WENDLE_MISSING_ARGUMENT;
  if (std::strlen(port) >= WENDLE_DOCUMENT_LIMIT || std::strlen(document) >= WENDLE_DOCUMENT_LIMIT || std::strlen(tray) >= 80 ||
      std::strlen(printer) >= 256 || std::strlen(user) >= 64) {
    return WENDLE_TEXT_TOO_LONG;
  }
  HANDLE opened = VtqLoadWendle(0);
  if (opened == nullptr) return WENDLE_NOT_LOADED;
  std::string clientId, jobId;
  bool ok = ClientText(WendleCreateClientId, opened, &clientId) && ClientText(WendleCreateJobId, opened, &jobId);
  std::string combined = clientId + "." + jobId;
  ok = ok && combined.size() < JOBCLIENTID_BYTES &&
       HandOverJobRecord(opened, jobId, port, document, tray, printer, user);
  if (!ok) {
    VtqUnloadWendle(opened);
    return WENDLE_CLIENT_FAILED;
  }
  *session = opened;
  std::memcpy(jobClientId, combined.c_str(), combined.size() + 1);
  return WENDLE_OK;
}

void RegisterJobWithWendle(PDEV* pdev, const char* user, const char* printer, const char* tray, const char* document,
                           const char* port, char* jobClientId) {
  jobClientId[0] = '\0';
  // A session left from before holds a load of the client: give it back.
  if (pdev->hWendleJob != nullptr) ReleaseWendle(pdev->hWendleJob);
  pdev->hWendleJob = nullptr;
  const bool forThisJob = PdevGetItemFlag(pdev, kItemMonitorThisJob) == 1;
  if (PdevGetItemFlag(pdev, kItemMonitorEnabled) == 1 && forThisJob &&
      CheckWendleInstalled(CheckWendleOsKind()) != 0) {
    HANDLE session = nullptr;
    CreateWendleJob(&session, jobClientId, port, document, tray, printer, user);
    pdev->hWendleJob = session;
    return;
  }
  std::string saved = SavedClientId(pdev);
  if (forThisJob || saved.empty()) return;
  // The monitor is off for this job, but the settings carry the id of an
  // earlier registration: the header names it once, and it is used up.
  saved.resize(std::min(saved.size(), JOBCLIENTID_BYTES - 1));
  std::memcpy(jobClientId, saved.c_str(), saved.size() + 1);
  ClearSavedClientId(pdev);
}

int RunWendleAndRelease(HANDLE session) {
  if (session == nullptr) return WENDLE_MISSING_ARGUMENT;
  bool ran = WendleExec(session) != FALSE;
  bool released = VtqUnloadWendle(session) != FALSE;
  return ran && released ? WENDLE_OK : WENDLE_CLIENT_FAILED;
}

int ReleaseWendle(HANDLE session) {
  if (session == nullptr) return WENDLE_MISSING_ARGUMENT;
  return VtqUnloadWendle(session) ? WENDLE_OK : WENDLE_CLIENT_FAILED;
}

void RunMonitorJob(PDEV* pdev) {
  RunWendleAndRelease(pdev->hWendleJob);
  pdev->hWendleJob = nullptr;
}

void ReleaseMonitorJob(PDEV* pdev) {
  if (pdev->hWendleJob != nullptr) ReleaseWendle(pdev->hWendleJob);
  pdev->hWendleJob = nullptr;
}
